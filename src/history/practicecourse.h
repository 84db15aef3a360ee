#pragma once

#include "analysis.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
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

// A unit the course should hold often.
struct PracticeFocus
{
    QString unit;
    double weight = 0; // how weak, for the report; the course goes by the units' order
    // The unit's share of the kana of the built-in courses, what the course should hold
    // it several times as often as; 0 when not known, and then its share of the word
    // bank stands in.
    double usualShare = 0;
};

inline constexpr int kPracticeRecords = 25;
// The weakest units a course is built around: the analysis finds a player's few weak
// kana among its first seven, not always in the first places.
inline constexpr int kPracticeUnits = 7;

// The share of each kana unit among the kana of the guides of the question files that
// load; files that do not load are left out.
QHash<QString, double> kanaShares(const QStringList &questionFiles);
// The question files of the four built-in courses in dataFolder.
QStringList builtInCourseFiles(const QString &dataFolder);

// The weakest kana units of the analysis, at most count, with the weights count,
// count - 1, ..., 1 in that order: the ranked units first, then, for a history too short
// to rank enough of them, the uncertain units typed at least once, weakest first. Each
// takes its usual share from usualShares.
std::vector<PracticeFocus> practiceFocus(const Analysis &analysis, int count = kPracticeUnits,
                                         const QHash<QString, double> &usualShares = {});

struct PracticeCourse
{
    std::vector<WordRecord> records;
    std::vector<PracticeFocus> focus;
};

// Picks kPracticeRecords records of bank (fewer when it holds fewer), no record twice,
// in turn a short one (up to 6 letters), a medium one (7 to 11) and a long one (12 or
// more), any length when none of that length is left. A focus unit's ratio is its share
// of the course's kana over its usual share, and the course aims to hold the focus units
// at least 3 times as often as usual, in the order given (weakest first): it aims all of
// them at that and, when the bank cannot give all of them 3 times, the most of the first
// ones that it can give it, the others at half of it. For an aim, each record taken is
// the one that makes the smallest ratio largest, in the smooth form of a power mean of
// the ratios; then records are swapped for others of the same length while that raises
// the smallest ratio. When not even the first unit reaches 3 times, the course is the
// most even one for all of them. The same bank, focus and seed give the same course; the
// seed varies the choice among records of about equal worth.
PracticeCourse composePracticeCourse(std::span<const WordRecord> bank, std::span<const PracticeFocus> focus,
                                     quint32 seed);

// One record as a line of a question file, CR LF included: a field that holds a comma or
// a quote mark goes in quotes, without its quote marks.
QString questionFileLine(const QString &sentence, const QString &romaji);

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
// weakest kana units, measured against the built-in courses beside the word bank, and
// writes it to path.
PracticeResult makePracticeCourse(const Analysis &analysis, const QString &wordBank, const QString &path,
                                  quint32 seed);

} // namespace History
