#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <span>
#include <vector>

// Two courses for a player who comes back every day, both written as ordinary question
// files that the game plays as course "file":
// - random order: N records drawn at random, no record twice, from a built-in course or
//   a file of the practice library (data/practice/*.txt);
// - the daily challenge (今日の課題): 15 records of the whole library chosen with the date
//   as the seed, so that every player meets the same ones that day, shortest first.
// The draws use a generator of their own, fixed here, so that a date gives the same
// records on every platform and in every later version of the game.
namespace History {

// One record of a question file, as the course shows it.
struct CourseRecord
{
    QString sentence;
    QString romaji;

    friend bool operator==(const CourseRecord &, const CourseRecord &) = default;
};

// splitmix64: a small generator whose every output is fixed by its seed.
class SplitMix64
{
public:
    explicit SplitMix64(quint64 seed) : m_state(seed) {}

    quint64 next();
    // A number in 0 .. bound - 1, every one as likely (no modulo bias); 0 when bound is 0.
    quint64 below(quint64 bound);

private:
    quint64 m_state;
};

inline constexpr int kDailyRecords = 15;
// Longer records are left out of the daily challenge: each of its sentences fits on the
// play screen at once.
inline constexpr int kDailyMaxKeys = 60;
inline constexpr int kDefaultRandomCount = 15;

// The keys a record asks for: the characters of its romaji.
inline int keyCount(const CourseRecord &record) { return int(record.romaji.size()); }

// The records of a question file before its end marker; empty when it does not load
// (error then says why).
std::vector<CourseRecord> readCourseRecords(const QString &path, QString *error = nullptr);

// The question files of the practice library in folder (*.txt), ordered by the UTF-8
// bytes of their names, so that every system orders them alike.
QStringList practiceLibraryFiles(const QString &folder);

// The records of every library file that loads, file by file in that order, each file's
// records in its own order.
std::vector<CourseRecord> libraryRecords(const QString &folder);

// count records of records drawn at random, no record twice (all of them, in a random
// order, when there are fewer).
std::vector<CourseRecord> randomDraw(std::span<const CourseRecord> records, int count, quint64 seed);

// The seed of a day: its date as the number YYYYMMDD.
quint64 dailySeed(QDate day);

// The day's challenge: kDailyRecords records of the library (fewer when it holds fewer)
// of 1 to kDailyMaxKeys keys, drawn with the day's seed, ordered by their keys, fewest
// first (records of as many keys in library order).
std::vector<CourseRecord> dailyChallenge(std::span<const CourseRecord> library, QDate day);

// The days in a row whose challenge was completed, ending today, or yesterday while
// today's is not done yet; 0 when neither is done. doneDays in any order, repeats allowed.
int dailyStreak(std::span<const QDate> doneDays, QDate today);

// The records as a question file: "sentence,romaji" lines ended by CR LF and the end
// marker record "終わり,owari"; in Shift-JIS (CP932), or in UTF-8 when some character has
// no Shift-JIS form.
QByteArray questionFileBytes(std::span<const CourseRecord> records);

// Writes that file to path, replacing any file there whole, and makes its folder when
// there is none. False when it could not be written.
bool writeQuestionFile(std::span<const CourseRecord> records, const QString &path);

} // namespace History
