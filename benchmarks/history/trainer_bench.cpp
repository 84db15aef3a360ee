// A simulated typist plays real courses through the course run and its recorder, and
// the analysis has to find the typist's weak kana; then the practice course made from
// that analysis must hold those kana far more often than the built-in courses do.
//
// The typist: every kana unit has its own chance of a wrong key before each of its
// keys (2 to 5 %) and its own pace (0.8 to 1.2 times the typist's 160 ms a key, with a
// spread of about 30 % from key to key); five units drawn per seed among those the two
// courses (normal and special) hold between --fewest (12) and --most times are weak:
// 12 % wrong keys, each time the same neighbouring key, and 1.5 times slower. A sentence's first key waits 600 ms more for
// the reading. The clock is a fake monotonic one that the typist moves on.
//
//   sorakey_trainer_bench [--seeds N] [--fewest N] [--most N] [--history FILE]
//
// --history FILE also keeps every run played in the history file FILE, a history.db to
// look at with the game's statistics window or `sorakey --report`.
//
// Prints the precision (the share of the five weak units among the analysis's top
// seven, averaged over the seeds) and, for each weak unit, how much more often the
// practice course holds it than the four built-in courses do.

#include "common/gamefiles.h"
#include "common/globals.h"
#include "history/analysis.h"
#include "history/historystore.h"
#include "history/practicecourse.h"
#include "input/kanaunits.h"
#include "play/courserun.h"
#include "play/questionfile.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kWeakUnits = 5;
constexpr int kTop = 7;
constexpr double kKeyMs = 160;
constexpr double kReadingMs = 600;
constexpr double kWeakMissChance = 0.12;
constexpr double kWeakSlowness = 1.5;
const QStringList kPlayedCourses{QStringLiteral("normal"), QStringLiteral("special")};
const QStringList kBuiltInCourses{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                                  QStringLiteral("mania")};

GameFiles sourceFiles()
{
    return GameFiles(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/.."));
}

// The kana units of the courses' guides as the files spell them, with their counts.
QHash<QString, int> unitCounts(const QStringList &courses, int *total)
{
    QHash<QString, int> counts;
    *total = 0;
    for (const QString &course : courses) {
        QuestionList list;
        if (!FileLoad(list, sourceFiles().builtInCourse(course)).ok())
            continue;
        for (int row = 0; row < list.intQuestionCount; ++row) {
            if (list.strQuestion[row][0] == kEndMarker)
                continue;
            for (const KanaUnit &unit : splitKanaUnits(list.strQuestion[row][1], list.strQuestion[row][0])) {
                if (!unit.isKana())
                    continue;
                ++counts[unit.name];
                ++*total;
            }
        }
    }
    return counts;
}

struct UnitModel
{
    double missChance = 0.03;
    double pace = 1;
    QChar slip; // the key a weak unit is typed wrong with; null: any letter
};

// A neighbour on the keyboard, for the wrong key of a weak unit.
QChar neighbour(QChar key, std::mt19937 &random)
{
    static const QHash<QChar, QString> rows{
        {u'a', u"sq"_s}, {u'i', u"uo"_s}, {u'u', u"yi"_s}, {u'e', u"wr"_s}, {u'o', u"ip"_s},
        {u'k', u"jl"_s}, {u's', u"ad"_s}, {u't', u"ry"_s}, {u'n', u"bm"_s}, {u'h', u"gj"_s},
        {u'm', u"n,"_s}, {u'y', u"tu"_s}, {u'r', u"et"_s}, {u'w', u"qe"_s}, {u'g', u"fh"_s},
        {u'z', u"xa"_s}, {u'd', u"sf"_s}, {u'b', u"vn"_s}, {u'p', u"o-"_s}, {u'f', u"dg"_s},
        {u'j', u"hk"_s}, {u'c', u"xv"_s}, {u'l', u"k;"_s}, {u'x', u"zc"_s}, {u'v', u"cb"_s},
    };
    const QString near = rows.value(key, u"q"_s);
    return near[qsizetype(random() % quint32(near.size()))];
}

class Typist
{
public:
    // The weak units are drawn among the units that the played courses hold between
    // fewest and most times.
    Typist(quint32 seed, const QHash<QString, int> &playedCounts, int fewest, int most) : m_random(seed)
    {
        std::uniform_real_distribution<double> unit01(0, 1);
        QStringList eligible;
        for (const KanaSyllable &syllable : kanaSyllables()) {
            const QString name = syllable.kana.toString();
            m_units[name] = UnitModel{0.02 + 0.03 * unit01(m_random), 0.8 + 0.4 * unit01(m_random), QChar()};
            if (const int count = playedCounts.value(name); count >= fewest && count <= most)
                eligible.append(name);
        }
        std::shuffle(eligible.begin(), eligible.end(), m_random);
        for (int i = 0; i < kWeakUnits && i < eligible.size(); ++i) {
            UnitModel &model = m_units[eligible[i]];
            model.missChance = kWeakMissChance;
            model.pace = kWeakSlowness;
            const QString spelling = findKana(eligible[i])->spellings().front().toString();
            model.slip = neighbour(spelling.back(), m_random);
            m_weak.append(eligible[i]);
        }
    }

    const QStringList &weak() const { return m_weak; }

    // Plays course from Start to its end and returns its record.
    std::optional<History::RunRecord> play(const QString &course)
    {
        Globals g;
        g.strCourse = course;
        g.intInputView = 1;
        CourseRun run(g, sourceFiles(), [this] { return m_now; }, [] { return QTime(12, 0); });
        run.start();
        m_now += CourseRun::kCountDownMs;
        if (run.countDownTick().kind != CourseRun::CountDownStep::Kind::Ready)
            return std::nullopt;
        m_now += CourseRun::kCountDownMs;
        run.countDownTick();

        QString splitGuide;
        QList<KanaUnit> units;
        qint16 shownSentence = -1;
        int keys = 0;
        while (run.stage() == CourseRun::Stage::Playing && keys < 100000) {
            const QString &guide = run.guide();
            const qsizetype pos = run.typed().size();
            if (pos >= guide.size()) {
                run.sentenceCheck();
                continue;
            }
            if (guide != splitGuide) {
                splitGuide = guide;
                units = splitKanaUnits(guide, run.sentence());
            }
            const auto unit = std::find_if(units.begin(), units.end(), [pos](const KanaUnit &u) {
                return u.start <= pos && pos < u.start + u.length;
            });
            const UnitModel model = unit != units.end() && unit->isKana() ? m_units.value(unit->name) : UnitModel{};
            const QChar expected = guide[pos];

            if (run.questions().intQuestion != shownSentence) {
                shownSentence = run.questions().intQuestion;
                m_now += qint64(kReadingMs);
            }
            if (expected.isLower() && std::bernoulli_distribution(model.missChance)(m_random)) {
                QChar wrong = model.slip;
                if (wrong.isNull() || wrong == expected)
                    wrong = QChar(u'a' + char16_t(m_random() % 26));
                if (wrong != expected) {
                    advance(model);
                    run.key(qint16(wrong.unicode()));
                    ++keys;
                    continue;
                }
            }
            advance(model);
            run.key(qint16(expected.unicode()));
            ++keys;
        }
        return run.takeRecord();
    }

private:
    void advance(const UnitModel &model)
    {
        std::lognormal_distribution<double> spread(0, 0.3);
        m_now += std::max<qint64>(20, qint64(std::lround(kKeyMs * model.pace * spread(m_random))));
    }

    std::mt19937 m_random;
    QHash<QString, UnitModel> m_units;
    QStringList m_weak;
    qint64 m_now = 1000;
};

double share(const QHash<QString, int> &counts, int total, const QString &unit)
{
    return total > 0 ? double(counts.value(unit)) / total : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const auto option = [&arguments](QStringView name, int fallback) {
        const qsizetype at = arguments.indexOf(name);
        return at >= 0 && at + 1 < arguments.size() ? arguments[at + 1].toInt() : fallback;
    };
    const int seeds = option(u"--seeds", 20);
    const int fewest = option(u"--fewest", 12);
    const int most = option(u"--most", 1000000);
    std::optional<History::HistoryStore> store;
    if (const qsizetype at = arguments.indexOf(u"--history"_s); at >= 0 && at + 1 < arguments.size())
        store.emplace(arguments[at + 1]);

    const std::optional<std::vector<History::WordRecord>> bank =
        History::readWordBank(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/words.txt"));
    if (!bank) {
        std::fprintf(stderr, "cannot read data/words.txt\n");
        return 1;
    }
    int playedTotal = 0;
    const QHash<QString, int> played = unitCounts(kPlayedCourses, &playedTotal);
    int builtInTotal = 0;
    const QHash<QString, int> builtIn = unitCounts(kBuiltInCourses, &builtInTotal);
    // What the game measures the practice course against, as it does.
    const QHash<QString, double> usual =
        History::kanaShares(History::builtInCourseFiles(QStringLiteral(SORAKEY_SOURCE_DATA_DIR)));

    double precisionSum = 0;
    int allFound = 0;
    std::vector<double> ratios;
    std::printf("weak units drawn among the kana that normal and special hold %d to %d times\n", fewest, most);
    std::printf("seed  found  weak units: share in the built-in courses -> in the practice course, ratio\n");
    for (int seed = 1; seed <= seeds; ++seed) {
        Typist typist(quint32(seed), played, fewest, most);
        std::vector<History::RunRecord> runs;
        for (const QString &course : kPlayedCourses) {
            std::optional<History::RunRecord> run = typist.play(course);
            if (!run || !run->completed) {
                std::fprintf(stderr, "seed %d: the course %s did not finish\n", seed, qPrintable(course));
                return 1;
            }
            if (store && !store->addRun(*run)) {
                std::fprintf(stderr, "%s\n", qPrintable(store->error()));
                return 1;
            }
            runs.push_back(std::move(*run));
        }
        const History::Analysis analysis = History::analyse(runs);
        QSet<QString> top;
        for (const History::UnitFigures *unit : analysis.weakest(kTop))
            top.insert(unit->unit);
        int found = 0;
        for (const QString &unit : typist.weak())
            found += top.contains(unit) ? 1 : 0;
        precisionSum += double(found) / kWeakUnits;
        allFound += found == kWeakUnits ? 1 : 0;

        const History::PracticeCourse course =
            History::composePracticeCourse(*bank, History::practiceFocus(analysis, History::kPracticeUnits, usual),
                                           quint32(seed));
        QHash<QString, int> practice;
        int practiceTotal = 0;
        for (const History::WordRecord &record : course.records)
            for (const KanaUnit &unit : splitKanaUnits(record.romaji, record.written))
                if (unit.isKana()) {
                    ++practice[unit.name];
                    ++practiceTotal;
                }
        QString line;
        for (const QString &unit : typist.weak()) {
            const double ratio = share(practice, practiceTotal, unit) / share(builtIn, builtInTotal, unit);
            ratios.push_back(ratio);
            line += QStringLiteral(" %1%2 %3%→%4% %5x")
                        .arg(unit, top.contains(unit) ? u"" : u"(missed)")
                        .arg(100 * share(builtIn, builtInTotal, unit), 0, 'f', 1)
                        .arg(100 * share(practice, practiceTotal, unit), 0, 'f', 1)
                        .arg(ratio, 0, 'f', 1);
        }
        std::printf("%4d  %d/%d  %s\n", seed, found, kWeakUnits, qPrintable(line));
    }
    std::sort(ratios.begin(), ratios.end());
    const double meanRatio = std::accumulate(ratios.begin(), ratios.end(), 0.0) / double(ratios.size());
    std::printf("\nprecision (weak units among the top %d, %d seeds): %.3f (target >= 0.8); all five found in %d of %d\n",
                kTop, seeds, precisionSum / seeds, allFound, seeds);
    std::printf("practice course against the built-in courses, per weak unit: min %.1fx, median %.1fx, mean %.1fx "
                "(target >= 3x); below 3x: %ld of %zu\n",
                ratios.front(), ratios[ratios.size() / 2], meanRatio,
                long(std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < 3; })), ratios.size());
    return 0;
}
