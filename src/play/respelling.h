#pragma once

#include "common/globals.h"
#include "input/romajimatcher.h"
#include "questionlist.h"

#include <QString>

#include <optional>

// Whether the guide is respelled for the course and settings in g: every course but
// "mania", when the player has turned the respelling on.
bool respellingApplies(const Globals &g);

// Rewrites romaji to the spellings the player chose in g: zi/ji, ti/chi, tu/tsu,
// si/shi, fu/hu, la/xa, zya/jya/ja and tya/cha/cya, in that order, each step on the
// result of the one before. The replacements are plain substring replacements.
QString respellGuide(const QString &romaji, const Globals &g);

// Makes row list.intQuestion the current sentence: respells its romaji in place when
// respellingApplies(g), gives it to the matcher as the guide and returns the sentence
// to show. std::nullopt, and nothing changed, when the row is outside the list.
std::optional<QString> DataLoad(QuestionList &list, const Globals &g, RomajiMatcher &matcher);
