#include "practicecourse.h"

#include "common/atomicfile.h"
#include "input/kanaunits.h"
#include "play/questionfile.h"
#include "play/questionlist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <random>

namespace History {

namespace {

enum class Length { Short, Medium, Long };

// The kana a course is taken to hold before its first record, each focus unit at its
// usual share: the first records are measured against a course of ratio 1, not against
// nothing.
constexpr double kKanaBefore = 10;
// The power of the mean of the ratios that stands for their smallest one: -kPower, 6
// (multiplied out in Ratios::of).
constexpr double kPower = 6;
// How many times as often as usual the course aims to hold its weakest units.
constexpr double kAim = 3;
// How much the seed may move a record's worth, either way.
constexpr double kJitter = 0.01;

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
    double kana = 0;              // its kana units
    bool used = false;
};

// The course's hold of the focus units against their usual shares.
class Ratios
{
public:
    // usual: per focus unit, its usual share times its aim (0: left out).
    explicit Ratios(std::vector<double> usual) : m_usual(std::move(usual)) {}

    // The smallest ratio and the power mean of the ratios of a course that holds held
    // of the focus units among kana kana units.
    std::pair<double, double> of(const std::vector<double> &held, double kana) const
    {
        double smallest = std::numeric_limits<double>::infinity();
        double sum = 0;
        int counted = 0;
        for (std::size_t f = 0; f < held.size(); ++f) {
            if (m_usual[f] <= 0)
                continue;
            const double ratio = kana > 0 ? held[f] / (kana * m_usual[f]) : 0;
            smallest = std::min(smallest, ratio);
            const double square = ratio * ratio;
            sum += ratio > 0 ? 1 / (square * square * square) : std::numeric_limits<double>::infinity();
            ++counted;
        }
        if (counted == 0) // nothing to aim at: every record alike, the seed chooses
            return {0, 1};
        return {smallest, std::isinf(sum) ? 0 : std::pow(sum / counted, -1 / kPower)};
    }

private:
    std::vector<double> m_usual;
};

// Picks the course's records, as composePracticeCourse says, for focus units aimed at
// the shares aimed (0: left out).
std::vector<Candidate *> compose(std::vector<Candidate> &candidates, const std::vector<double> &aimed, quint32 seed)
{
    for (Candidate &candidate : candidates)
        candidate.used = false;
    const Ratios ratios(aimed);
    std::mt19937 random(seed);
    // The same on every platform for a seed.
    const auto jitter = [&random] { return 1 + kJitter * (double(random() >> 8) / double(1 << 23) - 1); };

    std::vector<Candidate *> chosen;
    // The course so far, from the kana taken to be there before its first record.
    std::vector<double> held(aimed.size(), 0);
    for (std::size_t f = 0; f < aimed.size(); ++f)
        held[f] = kKanaBefore * aimed[f];
    double kana = kKanaBefore;
    std::vector<double> with(aimed.size());
    const auto add = [](std::vector<double> &into, const Candidate &candidate, double sign) {
        for (std::size_t f = 0; f < into.size(); ++f)
            into[f] += sign * candidate.focusCounts[f];
    };

    const Length order[] = {Length::Short, Length::Medium, Length::Long};
    for (int slot = 0; slot < kPracticeRecords; ++slot) {
        Candidate *best = nullptr;
        double bestScore = 0;
        // The slot's length first; any length when none of it is left.
        for (const bool anyLength : {false, true}) {
            for (Candidate &candidate : candidates) {
                if (candidate.used || (!anyLength && candidate.length != order[slot % 3]))
                    continue;
                with = held;
                add(with, candidate, 1);
                const double score = ratios.of(with, kana + candidate.kana).second * jitter();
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
        kana += best->kana;
        add(held, *best, 1);
        chosen.push_back(best);
    }

    // Swaps, each for a record of the same length, while one raises the smallest ratio of
    // the course itself (without the kana before it), or keeps it and raises the mean.
    kana -= kKanaBefore;
    for (std::size_t f = 0; f < aimed.size(); ++f)
        held[f] -= kKanaBefore * aimed[f];
    std::pair<double, double> now = ratios.of(held, kana);
    for (int round = 0; round < 8; ++round) {
        bool swapped = false;
        for (Candidate *&in : chosen) {
            Candidate *bestOut = nullptr;
            std::pair<double, double> bestThen = now;
            for (Candidate &out : candidates) {
                if (out.used || out.length != in->length)
                    continue;
                with = held;
                add(with, *in, -1);
                add(with, out, 1);
                const std::pair<double, double> then = ratios.of(with, kana - in->kana + out.kana);
                if (then.first > bestThen.first + 1e-9 ||
                    (then.first > bestThen.first - 1e-9 && then.second > bestThen.second + 1e-9)) {
                    bestThen = then;
                    bestOut = &out;
                }
            }
            if (!bestOut)
                continue;
            add(held, *in, -1);
            add(held, *bestOut, 1);
            kana += bestOut->kana - in->kana;
            in->used = false;
            bestOut->used = true;
            in = bestOut;
            now = bestThen;
            swapped = true;
        }
        if (!swapped)
            break;
    }

    return chosen;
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

QHash<QString, double> kanaShares(const QStringList &questionFiles)
{
    QHash<QString, double> shares;
    double total = 0;
    for (const QString &path : questionFiles) {
        QuestionList list;
        if (!FileLoad(list, path).ok())
            continue;
        for (int row = 0; row < list.intQuestionCount; ++row) {
            if (list.strQuestion[row][0] == kEndMarker)
                continue;
            for (const KanaUnit &unit : splitKanaUnits(list.strQuestion[row][1], list.strQuestion[row][0]))
                if (unit.isKana()) {
                    ++shares[unit.name];
                    ++total;
                }
        }
    }
    for (double &share : shares)
        share /= total;
    return shares;
}

QStringList builtInCourseFiles(const QString &dataFolder)
{
    QStringList files;
    for (const char *course : {"normal", "special", "apply", "mania"})
        files.append(dataFolder + u'/' + QLatin1String(course) + QStringLiteral(".txt"));
    return files;
}

std::vector<PracticeFocus> practiceFocus(const Analysis &analysis, int count,
                                         const QHash<QString, double> &usualShares)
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
        focus.push_back(
            PracticeFocus{chosen[i]->unit, double(count) - double(i), usualShares.value(chosen[i]->unit)});
    return focus;
}

PracticeCourse composePracticeCourse(std::span<const WordRecord> bank, std::span<const PracticeFocus> focus,
                                     quint32 seed)
{
    std::vector<Candidate> candidates;
    candidates.reserve(bank.size());
    std::vector<double> inBank(focus.size(), 0);
    double bankKana = 0;
    for (const WordRecord &record : bank) {
        Candidate candidate;
        candidate.record = &record;
        candidate.length = lengthOf(record);
        candidate.focusCounts.assign(focus.size(), 0);
        for (const KanaUnit &unit : splitKanaUnits(record.romaji, record.written)) {
            if (!unit.isKana())
                continue;
            ++candidate.kana;
            for (std::size_t f = 0; f < focus.size(); ++f)
                if (unit.name == focus[f].unit)
                    ++candidate.focusCounts[f];
        }
        for (std::size_t f = 0; f < focus.size(); ++f)
            inBank[f] += candidate.focusCounts[f];
        bankKana += candidate.kana;
        candidates.push_back(std::move(candidate));
    }
    // Each unit's usual share; a unit the bank never holds is left out.
    std::vector<double> usual(focus.size(), 0);
    for (std::size_t f = 0; f < focus.size(); ++f)
        if (inBank[f] > 0)
            usual[f] = focus[f].usualShare > 0 ? focus[f].usualShare : inBank[f] / bankKana;

    // The weakest units first: the most of them that all reach kAim, the rest aimed at
    // half of it.
    PracticeCourse course;
    course.focus.assign(focus.begin(), focus.end());
    const std::vector<Candidate *> even = compose(candidates, usual, seed);
    std::vector<Candidate *> chosen = even;
    for (std::size_t first = focus.size(); first >= 1; --first) {
        std::vector<double> aimed = usual;
        for (std::size_t f = first; f < focus.size(); ++f)
            aimed[f] /= 2;
        if (first < focus.size())
            chosen = compose(candidates, aimed, seed);
        std::vector<double> held(focus.size(), 0);
        double kana = 0;
        for (const Candidate *candidate : chosen) {
            kana += candidate->kana;
            for (std::size_t f = 0; f < focus.size(); ++f)
                held[f] += candidate->focusCounts[f];
        }
        std::vector<double> weakest(usual.begin(), usual.begin() + std::ptrdiff_t(first));
        weakest.resize(focus.size(), 0);
        if (Ratios(weakest).of(held, kana).first >= kAim)
            break;
        if (first == 1) // none reaches it: the most even course of all
            chosen = even;
    }
    for (const Candidate *candidate : chosen)
        course.records.push_back(*candidate->record);
    return course;
}

QString questionFileLine(const QString &sentence, const QString &romaji)
{
    // A field as the question file reader reads it back: in quotes when it holds a comma
    // or a quote mark.
    const auto field = [](const QString &text) {
        if (!text.contains(u',') && !text.contains(u'"'))
            return text;
        QString quoted = text;
        quoted.remove(u'"');
        return u'"' + quoted + u'"';
    };
    return field(sentence) + u',' + field(romaji) + QStringLiteral("\r\n");
}

QByteArray practiceCourseText(const PracticeCourse &course)
{
    QString text;
    for (const WordRecord &record : course.records)
        text += questionFileLine(record.written, record.romaji);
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
    const QHash<QString, double> usual = kanaShares(builtInCourseFiles(QFileInfo(wordBank).path()));
    const std::vector<PracticeFocus> focus = practiceFocus(analysis, kPracticeUnits, usual);
    result.course = composePracticeCourse(*bank, focus, seed);
    if (!writePracticeCourse(result.course, path)) {
        result.error = QStringLiteral("練習コースを書けません: %1").arg(path);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace History
