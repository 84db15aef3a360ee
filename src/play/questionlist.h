#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// The questions of one course: row k holds record k of the question file, column 0
// the sentence shown to the player and column 1 its romaji. The romaji of the current
// row is respelled in place when the row becomes current.
struct QuestionList
{
    static constexpr int kRows = 513; // rows 0 to 512, the end marker included

    std::array<std::array<QString, 2>, kRows> strQuestion;
    qint16 intQuestionCount = 0; // records read completely by the last load
    qint16 intQuestion = 0;      // the current row
};

// The sentence of the record that closes every question file.
inline const QString kEndMarker = QStringLiteral("終わり");
