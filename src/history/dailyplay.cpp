/*
 * Reads question files into CourseRecord lists, draws from them reproducibly, and writes the
 * results back as question files. SplitMix64 gives a sequence fixed by its seed. drawIndices uses
 * it for a partial Fisher-Yates shuffle that both randomDraw and dailyChallenge go through, the
 * latter seeded by dailySeed. dailyStreak counts completed days back from today. questionFileBytes
 * and writeQuestionFile produce the file the game loads as a course. The library file order, the
 * shuffle steps and the generator together fix which records a seed picks, so changing any of them
 * changes every day's challenge.
 */
#include "dailyplay.h"

#include "practicecourse.h"

#include "common/atomicfile.h"
#include "common/shiftjis.h"
#include "play/questionfile.h"
#include "play/questionlist.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <numeric>
#include <set>

namespace History {

namespace {

// The first count of the indices 0 .. size - 1 in a random order: a Fisher-Yates
// shuffle stopped after count steps, on the fixed generator.
std::vector<std::size_t> drawIndices(std::size_t size, std::size_t count, quint64 seed)
{
    std::vector<std::size_t> indices(size);
    std::iota(indices.begin(), indices.end(), std::size_t(0));
    // Clamping keeps resize from growing the list; for size 5 and count 2, step 0 swaps in any of
    // 0..4 and step 1 any of the remaining four positions, giving two distinct indices.
    count = std::min(count, size);
    SplitMix64 random(seed);
    for (std::size_t i = 0; i < count; ++i) {
        // i < count ≤ size here, so the bound is at least 1 and below never takes its zero case.
        const std::size_t j = i + std::size_t(random.below(quint64(size - i)));
        std::swap(indices[i], indices[j]);
    }
    indices.resize(count);
    return indices;
}

} // namespace

quint64 SplitMix64::next()
{
    // The state advances by a fixed step and only the mixed copy is returned; altering any
    // constant changes every draw already tied to a seed.
    m_state += 0x9E3779B97F4A7C15ull;
    quint64 z = m_state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

quint64 SplitMix64::below(quint64 bound)
{
    if (bound == 0)
        return 0;
    // The outputs under threshold are the ones that would make the low numbers more
    // likely: 2^64 mod bound of them. They are drawn again.
    const quint64 threshold = (0 - bound) % bound;
    for (;;) {
        const quint64 value = next();
        if (value >= threshold)
            return value % bound;
    }
}

std::vector<CourseRecord> readCourseRecords(const QString &path, QString *error)
{
    // The list is large: it lives on the heap.
    const auto list = std::make_unique<QuestionList>();
    const LoadResult loaded = FileLoad(*list, path);
    if (!loaded.ok()) {
        if (error)
            *error = loaded.message;
        return {};
    }
    std::vector<CourseRecord> records;
    for (int row = 0; row < list->intQuestionCount; ++row) {
        // Reading stops at the first end-marker row, which is itself left out along with any rows
        // after it.
        if (list->strQuestion[std::size_t(row)][0] == kEndMarker)
            break;
        records.push_back(CourseRecord{list->strQuestion[std::size_t(row)][0], list->strQuestion[std::size_t(row)][1]});
    }
    return records;
}

QStringList practiceLibraryFiles(const QString &folder)
{
    QStringList names = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
    // An explicit byte order, not the folder listing's own, because libraryRecords and thus the
    // daily draw depend on this order.
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    QStringList paths;
    for (const QString &name : names)
        paths.append(QDir(folder).filePath(name));
    return paths;
}

std::vector<CourseRecord> libraryRecords(const QString &folder)
{
    std::vector<CourseRecord> records;
    for (const QString &path : practiceLibraryFiles(folder)) {
        // A file that fails to load contributes nothing and raises no error.
        std::vector<CourseRecord> file = readCourseRecords(path);
        records.insert(records.end(), std::make_move_iterator(file.begin()), std::make_move_iterator(file.end()));
    }
    return records;
}

std::vector<CourseRecord> randomDraw(std::span<const CourseRecord> records, int count, quint64 seed)
{
    std::vector<CourseRecord> drawn;
    // A negative count is taken as 0 and gives an empty draw.
    for (const std::size_t index : drawIndices(records.size(), std::size_t(std::max(count, 0)), seed))
        drawn.push_back(records[index]);
    return drawn;
}

quint64 dailySeed(QDate day)
{
    // Month and day take the last four decimal digits without overlap, so different days give
    // different seeds.
    return quint64(day.year()) * 10000 + quint64(day.month()) * 100 + quint64(day.day());
}

std::vector<CourseRecord> dailyChallenge(std::span<const CourseRecord> library, QDate day)
{
    std::vector<std::size_t> fitting;
    for (std::size_t i = 0; i < library.size(); ++i) {
        // Filtering comes before the draw, so drawIndices picks among fitting positions and each
        // pick is mapped back to its library index.
        const int keys = keyCount(library[i]);
        if (keys >= 1 && keys <= kDailyMaxKeys)
            fitting.push_back(i);
    }
    std::vector<std::size_t> chosen;
    for (const std::size_t pick : drawIndices(fitting.size(), kDailyRecords, dailySeed(day)))
        chosen.push_back(fitting[pick]);
    // Ordering by key count, ties by library position, makes the result independent of the order
    // the draw produced.
    std::sort(chosen.begin(), chosen.end(), [&library](std::size_t a, std::size_t b) {
        const int keysA = keyCount(library[a]);
        const int keysB = keyCount(library[b]);
        return keysA != keysB ? keysA < keysB : a < b;
    });
    std::vector<CourseRecord> records;
    for (const std::size_t index : chosen)
        records.push_back(library[index]);
    return records;
}

int dailyStreak(std::span<const QDate> doneDays, QDate today)
{
    const std::set<QDate> done(doneDays.begin(), doneDays.end());
    // Repeats vanish in the set; with yesterday and the day before done but not today, counting
    // starts yesterday and gives 2.
    QDate day = done.contains(today) ? today : today.addDays(-1);
    int streak = 0;
    while (done.contains(day)) {
        ++streak;
        day = day.addDays(-1);
    }
    return streak;
}

QByteArray questionFileBytes(std::span<const CourseRecord> records)
{
    QString text;
    for (const CourseRecord &record : records)
        text += questionFileLine(record.sentence, record.romaji);
    // The end marker is written even when records is empty, so the file still loads as a course
    // with no questions.
    text += kEndMarker + QStringLiteral(",owari\r\n");
    // The whole text falls back to UTF-8 if any single character has no Shift-JIS form.
    if (const std::optional<QByteArray> shiftJis = ShiftJis::encodeReversibly(text))
        return *shiftJis;
    return text.toUtf8();
}

bool writeQuestionFile(std::span<const CourseRecord> records, const QString &path)
{
    // mkpath creates the target's folder and any missing parents, and fails only if they cannot be
    // made.
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")))
        return false;
    return writeFileAtomically(path, questionFileBytes(records));
}

} // namespace History
