#pragma once

#include "common/globals.h"
#include "input/romajimatcher.h"
#include "questionlist.h"

#include <QString>

#include <optional>

// The spellings the player chose for the guide: 0 the first choice of a group, 1 the
// second, 2 the third where a group has three (zya/jya/ja, tya/cha/cya). The members
// stand in the order of the rewrite's steps.
struct SpellingChoices
{
    qint16 intZi = 0;
    qint16 intTi = 0;
    qint16 intTu = 0;
    qint16 intSi = 0;
    qint16 intFu = 0;
    qint16 intLa = 0;
    qint16 intZya = 0;
    qint16 intTya = 0;
    qint16 intSya = 0;
};

// The choices to respell the guide with for the course and settings in g, or
// std::nullopt when the guide is shown as the file spells it: on "mania", and when the
// player has turned the respelling off.
std::optional<SpellingChoices> respellingFor(const Globals &g);

// Rewrites romaji to the chosen spellings: zi/ji, ti/chi, tu/tsu, si/shi, fu/hu, la/xa,
// zya/jya/ja, tya/cha/cya and sya/sha, in that order, each step on the result of the one
// before. The replacements are plain substring replacements, except that the letter of
// a っ before a replaced syllable follows its new first letter ("ttya" becomes "ccya",
// not "tcya"), so that the guide still reads as the same kana.
QString respellGuide(const QString &romaji, const SpellingChoices &choices);

// Makes row list.intQuestion the current sentence: respells its romaji in place when
// choices are given, gives it to the matcher as the guide and returns the sentence to
// show. std::nullopt, and nothing changed, when the row is outside the list.
std::optional<QString> DataLoad(QuestionList &list, const std::optional<SpellingChoices> &choices,
                                RomajiMatcher &matcher);
