#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What becomes of a text in the settings file, character by character. The file is
// Shift-JIS: some characters have no code there, and a few share their code with
// another character, which is the one that reads back ("〜" and "～" are both 81 60).
namespace SavedText {

// A character that the file gives back as another one.
struct Replacement
{
    QString typed;
    QString saved;
};

struct Outcome
{
    QString text;                  // the text with every replacement made
    QStringList refused;           // characters the file cannot give back, each once, in order
    QList<Replacement> replaced;   // characters it gives back as another one, each once, in order

    bool savable() const { return refused.isEmpty(); }
};

// A character is refused when it has no Shift-JIS code, is dropped by the encoder, or
// reads back as another single-byte character ("¥" as "\", "‾" as "~": they would look
// different). A character whose double-byte code reads back as another character that
// looks the same ("〜" as "～", "−" as "－") is replaced by that one. A lone surrogate is
// a character of its own, and refused.
Outcome check(const QString &text);

// A character as the player can find it in a message: in brackets, or by its code
// when it shows nothing (a lone surrogate, a format character, a space).
QString shownCharacter(const QString &character);

// The full-width form of a refused character that the file can keep ("￥" for "¥"), or
// an empty text when there is none.
QString fullWidthForm(const QString &character);

// The words of a notice about one text: what the text is ("ニックネーム"), what cannot
// be done with a refused character ("設定ファイルに保存できません") and with its
// full-width form ("保存できます").
struct NoticeWords
{
    QString subject;
    QString refusal;
    QString fullWidthDone;
};

// The refused characters of outcome, each shown as the player can find it, with the
// full-width form that would do where there is one, and what to do about them.
QString refusedNotice(const Outcome &outcome, const NoticeWords &words);

} // namespace SavedText
