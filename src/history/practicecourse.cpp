#include "practicecourse.h"

#include "common/atomicfile.h"
#include "input/kanaunits.h"
#include "play/questionlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <random>

namespace History {

namespace {

enum class Length { Short, Medium, Long };

// The units a course is taken to hold before its first record, so that the first
// record's share is not measured against nothing.
constexpr double kUnitsBefore = 10;

Length lengthOf(const WordRecord &record)
{
    if (record.romaji.size() <= 6)
        return Length::Short;
    if (record.romaji.size() <= 11)
        return Length::Medium;
    return Length::Long;
}

// What a record holds of the focus units.
struct Candidate
{
    const WordRecord *record = nullptr;
    Length length = Length::Short;
    std::vector<int> focusCounts; // per focus unit
    double units = 0;             // its kana and other units
    bool used = false;
};

// A field as the question file reader reads it back: in quotes when it holds a comma or
// a quote mark.
QString field(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"'))
        return text;
    QString quoted = text;
    quoted.remove(u'"');
    return u'"' + quoted + u'"';
}

} // namespace

std::vector<WordRecord> parseWordBank(QStringView text)
{
    std::vector<WordRecord> records;
    for (QStringView line : text.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QList<QStringView> fields = line.split(u',');
        if (fields.size() != 3 || fields[0].isEmpty() || fields[2].isEmpty())
            continue;
        records.push_back(WordRecord{fields[0].toString(), fields[1].toString(), fields[2].toString()});
    }
    return records;
}

std::optional<std::vector<WordRecord>> readWordBank(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseWordBank(QString::fromUtf8(file.readAll()));
}

std::vector<PracticeFocus> practiceFocus(const Analysis &analysis, int count)
{
    std::vector<const UnitFigures *> chosen;
    for (const bool uncertain : {false, true}) {
        for (const UnitFigures &unit : analysis.units) {
            if (int(chosen.size()) >= count)
                break;
            if (unit.isKana && unit.uncertain == uncertain && unit.typed > 0)
                chosen.push_back(&unit);
        }
    }
    std::vector<PracticeFocus> focus;
    for (std::size_t i = 0; i < chosen.size(); ++i)
        focus.push_back(PracticeFocus{chosen[i]->unit, double(count) - double(i)});
    return focus;
}

PracticeCourse composePracticeCourse(std::span<const WordRecord> bank, std::span<const PracticeFocus> focus,
                                     quint32 seed)
{
    std::vector<Candidate> candidates;
    candidates.reserve(bank.size());
    for (const WordRecord &record : bank) {
        Candidate candidate;
        candidate.record = &record;
        candidate.length = lengthOf(record);
        candidate.focusCounts.assign(focus.size(), 0);
        const QList<KanaUnit> units = splitKanaUnits(record.romaji, record.written);
        for (const KanaUnit &unit : units)
            for (std::size_t f = 0; f < focus.size(); ++f)
                if (unit.name == focus[f].unit)
                    ++candidate.focusCounts[f];
        candidate.units = double(units.size());
        candidates.push_back(std::move(candidate));
    }

    double totalWeight = 0;
    for (const PracticeFocus &f : focus)
        totalWeight += f.weight;
    std::mt19937 random(seed);
    // Up to an eightieth of the weights either way, the same on every platform for a
    // seed: enough to vary the course among records of about the same worth.
    const double spread = std::max(totalWeight, 1.0) / 80;
    const auto jitter = [&random, spread] { return spread * (double(random() >> 8) / double(1 << 23) - 1); };

    PracticeCourse course;
    course.focus.assign(focus.begin(), focus.end());
    std::vector<int> held(focus.size(), 0);
    double courseUnits = kUnitsBefore;
    const Length order[] = {Length::Short, Length::Medium, Length::Long};
    for (int slot = 0; slot < kPracticeRecords; ++slot) {
        Candidate *best = nullptr;
        double bestScore = 0;
        // The slot's length first; any length when none of it is left.
        for (const bool anyLength : {false, true}) {
            for (Candidate &candidate : candidates) {
                if (candidate.used || (!anyLength && candidate.length != order[slot % 3]))
                    continue;
                double gain = -totalWeight * (std::log(courseUnits + candidate.units) - std::log(courseUnits));
                for (std::size_t f = 0; f < focus.size(); ++f)
                    gain += focus[f].weight *
                            (std::log1p(held[f] + candidate.focusCounts[f]) - std::log1p(held[f]));
                const double score = gain + jitter();
                if (!best || score > bestScore) {
                    bestScore = score;
                    best = &candidate;
                }
            }
            if (best)
                break;
        }
        if (!best)
            break;
        best->used = true;
        courseUnits += best->units;
        for (std::size_t f = 0; f < focus.size(); ++f)
            held[f] += best->focusCounts[f];
        course.records.push_back(*best->record);
    }
    return course;
}

QByteArray practiceCourseText(const PracticeCourse &course)
{
    QString text;
    for (const WordRecord &record : course.records)
        text += field(record.written) + u',' + field(record.romaji) + QStringLiteral("\r\n");
    text += kEndMarker + QStringLiteral(",owari\r\n");
    return text.toUtf8();
}

bool writePracticeCourse(const PracticeCourse &course, const QString &path)
{
    if (!QFileInfo(path).dir().mkpath(QStringLiteral(".")))
        return false;
    return writeFileAtomically(path, practiceCourseText(course));
}

QString wordBankPath(const QString &programFolder)
{
    return programFolder + QStringLiteral("/data/words.txt");
}

PracticeResult makePracticeCourse(const Analysis &analysis, const QString &wordBank, const QString &path,
                                  quint32 seed)
{
    PracticeResult result;
    const std::optional<std::vector<WordRecord>> bank = readWordBank(wordBank);
    if (!bank || bank->empty()) {
        result.error = QStringLiteral("単語の一覧を読めません: %1").arg(wordBank);
        return result;
    }
    const std::vector<PracticeFocus> focus = practiceFocus(analysis);
    result.course = composePracticeCourse(*bank, focus, seed);
    if (!writePracticeCourse(result.course, path)) {
        result.error = QStringLiteral("練習コースを書けません: %1").arg(path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace History
