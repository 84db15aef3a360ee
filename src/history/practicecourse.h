#pragma once

#include "analysis.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <optional>
#include <span>
#include <vector>

// The practice course made from the player's weak kana: 25 records of the word and
// phrase bank (data/words.txt) rich in the weakest units, written as an ordinary
// question file that the game plays as a course of its own ("file").
namespace History {

// One record of the word and phrase bank: "written,reading,romaji".
struct WordRecord
{
    QString written; // kanji and kana, shown as the sentence
    QString reading; // hiragana
    QString romaji;  // the keys, spelled as the built-in courses spell them
};

// The records of a word bank's text; comment lines (#), blank lines and lines without
// three fields are left out.
std::vector<WordRecord> parseWordBank(QStringView text);
// The records of the word bank file at path (UTF-8), or std::nullopt when it cannot be read.
std::optional<std::vector<WordRecord>> readWordBank(const QString &path);

// A unit the course should hold often, and how much.
struct PracticeFocus
{
    QString unit;
    double weight = 0;
};

inline constexpr int kPracticeRecords = 25;
// The weakest units a course is built around.
inline constexpr int kPracticeUnits = 6;

// The weakest kana units of the analysis, at most count, with the weights count,
// count - 1, ..., 1 in that order: the ranked units first, then, for a history too short
// to rank enough of them, the uncertain units typed at least once, weakest first.
std::vector<PracticeFocus> practiceFocus(const Analysis &analysis, int count = kPracticeUnits);

struct PracticeCourse
{
    std::vector<WordRecord> records;
    std::vector<PracticeFocus> focus;
};

// Picks kPracticeRecords records of bank (fewer when it holds fewer), no record twice,
// in turn a short one (up to 6 letters), a medium one (7 to 11) and a long one (12 or
// more). Each time it takes the record of that length that raises most
//   sum over focus units f of  weight_f * log(1 + occurrences of f so far)
//   - (sum of weights) * log(units of the course so far)
// that is, the weighted mean of the logarithms of the focus units' shares of the course:
// a record counts by how densely it holds the focus units, and a unit the course
// already holds often counts less than one it lacks. The same bank, focus and seed
// give the same course; the seed varies the choice among records of about equal worth.
PracticeCourse composePracticeCourse(std::span<const WordRecord> bank, std::span<const PracticeFocus> focus,
                                     quint32 seed);

// The course as a question file: "written,romaji" lines ended by CR LF and the end
// marker record "終わり,owari", in UTF-8.
QByteArray practiceCourseText(const PracticeCourse &course);

// Writes the course's question file to path, replacing any file there whole, and makes
// its folder when there is none. False when it could not be written.
bool writePracticeCourse(const PracticeCourse &course, const QString &path);

// The word and phrase bank of the program in programFolder: "data/words.txt".
QString wordBankPath(const QString &programFolder);

struct PracticeResult
{
    bool ok = false;
    QString error; // why no course was written, naming the file
    PracticeCourse course;
};

// The whole step: reads the word bank, composes the course around the analysis's
// weakest kana units and writes it to path.
PracticeResult makePracticeCourse(const Analysis &analysis, const QString &wordBank, const QString &path,
                                  quint32 seed);

} // namespace History
