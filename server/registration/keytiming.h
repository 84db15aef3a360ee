#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <vector>

// Whether the timing of a key log could come from a person at a keyboard. A result
// whose log re-plays to the values sent can still be typed by a program; these checks
// look at the spacing of its keys for what a hand and an eye cannot do.
//
// The keys of a run fall into sentences: the first key after a sentence appeared
// carries the time to read it, every other key only the time to reach it. The spacing
// checks look at the keys within sentences, over windows of kWindow of them, so that
// the pauses between sentences neither hide a machine's even pace nor slow its speed:
// - RegularSpacing: the spread of the intervals (their standard deviation over their
//   mean) is under kMinVariation in some window. People's intervals vary with the
//   letters, the hands and the reading; a script's barely do.
// - ShortIntervals: kShortRun intervals in a row each under kMinIntervalMs. Two keys
//   rolled over may come a few milliseconds apart, not a whole run of them.
// - TooFast: some window of keys typed at more than kMaxKeysPerSecond.
// - NoReadingDelay: the first keys of the sentences come, at the median, less than
//   kMinReadingMs after the sentence appeared, or more than one of them comes less
//   than kMinReactionMs after it. Nobody reads a new sentence and starts typing it
//   faster than that.
namespace KeyTiming {

inline constexpr int kWindow = 50;
inline constexpr double kMinVariation = 0.20;
inline constexpr int kMinIntervalMs = 15;
inline constexpr int kShortRun = 3;
inline constexpr double kMaxKeysPerSecond = 20.0;
inline constexpr int kMinReadingMs = 400;
inline constexpr int kMinReactionMs = 100;

// What a run's log tells of its timing.
struct Timeline
{
    // One per key that reached the matcher, in order: milliseconds since the previous
    // key (the first key: since the course began).
    std::vector<qint64> intervalsMs;
    // The moment each sentence appeared, in milliseconds since the course began, in order.
    std::vector<qint64> sentenceShownMs;
};

enum class Problem {
    RegularSpacing,
    ShortIntervals,
    TooFast,
    NoReadingDelay,
};

// The first check that the timeline fails, in the order above; std::nullopt when it
// passes them all.
std::optional<Problem> problem(const Timeline &timeline);

// The reason code stored with a held result ("regular-spacing", ...), and back.
QString reasonCode(Problem problem);
std::optional<Problem> problemOfCode(const QString &code);

// The reason for the player, in Japanese.
QString reasonText(Problem problem);

// The pieces of problem(), for tests and the detection figures.

// The smallest spread (standard deviation / mean) of any kWindow intervals in a row;
// std::nullopt when there are fewer.
std::optional<double> lowestVariation(const std::vector<qint64> &withinSentence);
// The length of the longest run of intervals in a row under kMinIntervalMs.
int longestShortRun(const std::vector<qint64> &withinSentence);
// The highest speed, in keys per second, of any kWindow intervals in a row;
// std::nullopt when there are fewer.
std::optional<double> highestSpeed(const std::vector<qint64> &withinSentence);
// The delay from each sentence's appearance to the first key after it, for the
// sentences that have a key after them.
std::vector<qint64> readingDelays(const Timeline &timeline);
// The intervals of the keys that are not the first after a sentence appeared.
std::vector<qint64> withinSentenceIntervals(const Timeline &timeline);

} // namespace KeyTiming
