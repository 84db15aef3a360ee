/*
 * Judges whether a key log's timing could come from a person. Key moments are built as running
 * sums of the intervals, and a binary search over them finds each sentence's first key. From that,
 * the intervals within sentences and the reading delays are split out. problem() runs the window
 * checks on the within-sentence intervals, then the reading-delay check, and returns the first
 * that fails. The reason table maps each problem to its stored code and its Japanese text.
 */
#include "registration/keytiming.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KeyTiming {

namespace {

struct Reason
{
    Problem problem;
    const char16_t *code;
    const char16_t *text;
};

// Every Problem needs an entry here, because reasonOf dereferences its search result without
// testing for the end.
const Reason kReasons[] = {
    {Problem::RegularSpacing, u"regular-spacing", u"キーの間隔が機械のように一定です"},
    {Problem::ShortIntervals, u"short-intervals", u"15ミリ秒より短い間隔のキーが続いています"},
    {Problem::TooFast, u"too-fast", u"毎秒20打を超える速さが続いています"},
    {Problem::NoReadingDelay, u"no-reading-delay", u"文が出てから打ち始めるまでが短すぎます"},
};

const Reason &reasonOf(Problem problem)
{
    return *std::find_if(std::begin(kReasons), std::end(kReasons),
                         [problem](const Reason &r) { return r.problem == problem; });
}

// The moment of each key, in milliseconds since the course began.
std::vector<qint64> keyMoments(const std::vector<qint64> &intervals)
{
    std::vector<qint64> moments;
    moments.reserve(intervals.size());
    // Intervals 300, 120, 80 give moments 300, 420, 500.
    qint64 now = 0;
    for (const qint64 interval : intervals) {
        now += interval;
        moments.push_back(now);
    }
    return moments;
}

// The index of the first key after each sentence's appearance (moments.size() when
// none is). A key of the same millisecond is the one whose end brought the sentence.
std::vector<std::size_t> firstKeys(const std::vector<qint64> &moments, const std::vector<qint64> &shown)
{
    std::vector<std::size_t> first;
    first.reserve(shown.size());
    // upper_bound picks the first key strictly after the moment; with moments 300, 420, 500 and a
    // sentence shown at 420, the first key is index 2. The search needs the moments in
    // non-decreasing order.
    for (const qint64 at : shown)
        first.push_back(std::size_t(std::upper_bound(moments.begin(), moments.end(), at) - moments.begin()));
    return first;
}

} // namespace

std::vector<qint64> withinSentenceIntervals(const Timeline &timeline)
{
    const std::vector<qint64> moments = keyMoments(timeline.intervalsMs);
    // There is one flag more than there are keys, so the index moments.size() that firstKeys gives
    // for a sentence with no later key stays in bounds.
    std::vector<bool> opensSentence(timeline.intervalsMs.size() + 1, false);
    for (const std::size_t key : firstKeys(moments, timeline.sentenceShownMs))
        opensSentence[key] = true;
    std::vector<qint64> within;
    within.reserve(timeline.intervalsMs.size());
    // The first key of the course follows "GO!!", not another key.
    for (std::size_t key = 1; key < timeline.intervalsMs.size(); ++key) {
        if (!opensSentence[key])
            within.push_back(timeline.intervalsMs[key]);
    }
    return within;
}

std::vector<qint64> readingDelays(const Timeline &timeline)
{
    const std::vector<qint64> moments = keyMoments(timeline.intervalsMs);
    std::vector<qint64> delays;
    const std::vector<std::size_t> first = firstKeys(moments, timeline.sentenceShownMs);
    for (std::size_t sentence = 0; sentence < first.size(); ++sentence) {
        // A sentence shown after the last key has no first key and gives no delay.
        if (first[sentence] < moments.size())
            delays.push_back(moments[first[sentence]] - timeline.sentenceShownMs[sentence]);
    }
    return delays;
}

std::optional<double> lowestVariation(const std::vector<qint64> &intervals)
{
    if (intervals.size() < std::size_t(kWindow))
        return std::nullopt;
    double sum = 0;
    double squares = 0;
    std::optional<double> lowest;
    // A running sum and sum of squares over the last kWindow intervals drop the interval that
    // left, so each window costs constant time; the variance is the mean of the squares minus the
    // square of the mean.
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        sum += intervals[i];
        squares += double(intervals[i]) * intervals[i];
        if (i >= std::size_t(kWindow)) {
            const double out = intervals[i - kWindow];
            sum -= out;
            squares -= out * out;
        }
        if (i + 1 < std::size_t(kWindow))
            continue;
        const double mean = sum / kWindow;
        // The max with 0 absorbs small negative results of floating-point cancellation.
        const double variance = std::max(0.0, squares / kWindow - mean * mean);
        // Keys all at the same moment have no spread at all.
        const double variation = mean > 0 ? std::sqrt(variance) / mean : 0.0;
        lowest = std::min(lowest.value_or(variation), variation);
    }
    return lowest;
}

int longestShortRun(const std::vector<qint64> &intervals)
{
    int longest = 0;
    int run = 0;
    for (const qint64 interval : intervals) {
        // Any interval of kMinIntervalMs or more resets the run; 10, 12, 30, 5 give runs 1, 2, 0,
        // 1, longest 2.
        run = interval < kMinIntervalMs ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

std::optional<double> highestSpeed(const std::vector<qint64> &intervals)
{
    if (intervals.size() < std::size_t(kWindow))
        return std::nullopt;
    qint64 sum = 0;
    std::optional<qint64> shortest;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        sum += intervals[i];
        if (i >= std::size_t(kWindow))
            sum -= intervals[i - kWindow];
        // shortest is the least total time of any kWindow intervals in a row; 50 keys in 2000 ms
        // give 25 keys per second.
        if (i + 1 >= std::size_t(kWindow))
            shortest = std::min(shortest.value_or(sum), sum);
    }
    // The size check guarantees at least one window, so shortest is set. A window summing to 0 or
    // less counts as infinitely fast.
    if (*shortest <= 0)
        return std::numeric_limits<double>::infinity();
    return kWindow * 1000.0 / double(*shortest);
}

std::optional<Problem> problem(const Timeline &timeline)
{
    const std::vector<qint64> within = withinSentenceIntervals(timeline);
    if (const std::optional<double> variation = lowestVariation(within); variation && *variation < kMinVariation)
        return Problem::RegularSpacing;
    if (longestShortRun(within) >= kShortRun)
        return Problem::ShortIntervals;
    if (const std::optional<double> speed = highestSpeed(within); speed && *speed > kMaxKeysPerSecond)
        return Problem::TooFast;
    std::vector<qint64> delays = readingDelays(timeline);
    if (!delays.empty()) {
        const auto reflexes = std::count_if(delays.begin(), delays.end(),
                                            [](qint64 delay) { return delay < kMinReactionMs; });
        // For an even count this takes the upper of the two middle values; nth_element reorders
        // delays in place.
        const auto middle = delays.begin() + std::ptrdiff_t(delays.size() / 2);
        std::nth_element(delays.begin(), middle, delays.end());
        // Delays 50, 700, 800, 900 pass, with one reflex and a median of 800; adding 60 makes two
        // reflexes and fails.
        if (reflexes > 1 || *middle < kMinReadingMs)
            return Problem::NoReadingDelay;
    }
    return std::nullopt;
}

QString reasonCode(Problem problem)
{
    return QString::fromUtf16(reasonOf(problem).code);
}

// The match is exact and case-sensitive; an unknown code gives std::nullopt.
std::optional<Problem> problemOfCode(const QString &code)
{
    for (const Reason &reason : kReasons) {
        if (code == QString::fromUtf16(reason.code))
            return reason.problem;
    }
    return std::nullopt;
}

QString reasonText(Problem problem)
{
    return QString::fromUtf16(reasonOf(problem).text);
}

} // namespace KeyTiming
