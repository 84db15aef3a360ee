/*
 * Generates seeded key timelines. Draw turns one mt19937_64 stream into uniform, integer, chance
 * and log-normal draws; sentenceLengths picks a course; and typed() lays out the keys from two
 * callables, one for intervals inside a sentence and one for the wait before a sentence's first
 * key. person() and the bot kinds differ only in those callables, and the sped-up recording
 * rescales a person's timeline. Every figure comes from the one Draw, in the order of the calls,
 * so changing that order changes every run of a seed.
 */
#include "typistmodel.h"

#include <cmath>
#include <numbers>
#include <random>

namespace TypistModel {

namespace {

class Draw
{
public:
    explicit Draw(std::uint64_t seed) : m_bits(seed) {}

    // Uniform in [0, 1).
    double unit() { return double(m_bits() >> 11) * 0x1.0p-53; }
    double between(double low, double high) { return low + (high - low) * unit(); }
    // Both ends are included: whole(15, 30) can give any of 16 values.
    int whole(int low, int high) { return low + int(unit() * (high - low + 1)); }
    bool chance(double p) { return unit() < p; }
    // Log-normal with the given median (Box-Muller).
    double logNormal(double median, double sigma)
    {
        // 1 - unit() lies in (0, 1], so the logarithm is never taken of zero.
        const double u = 1.0 - unit();
        const double v = unit();
        const double normal = std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
        return median * std::exp(sigma * normal);
    }

private:
    std::mt19937_64 m_bits;
};

std::vector<int> sentenceLengths(Draw &draw)
{
    std::vector<int> lengths(std::size_t(draw.whole(15, 30)));
    for (int &length : lengths)
        length = draw.whole(15, 45);
    return lengths;
}

int atLeastOne(double ms)
{
    return std::max(1, int(std::lround(ms)));
}

// Lays out the keys of the sentences with interval(key in sentence) and the delay
// before each sentence's first key.
template<typename Interval, typename Reading>
KeyTiming::Timeline typed(Draw &draw, const std::vector<int> &lengths, Interval interval, Reading reading)
{
    KeyTiming::Timeline timeline;
    qint64 now = 0;
    qint64 shown = 0;
    for (const int length : lengths) {
        timeline.sentenceShownMs.push_back(shown);
        for (int key = 0; key < length; ++key) {
            // The first key waits for reading from the moment the sentence was shown, and each
            // interval is stored relative to the previous key, so it includes the gap since the
            // previous sentence. Example: last key at 3000, sentence shown at 3040, reading 500,
            // so the stored interval is 540.
            const qint64 at = key == 0 ? shown + reading() : now + interval();
            timeline.intervalsMs.push_back(at - now);
            now = at;
        }
        // The next sentence appears 0 to 100 ms after this one's last key.
        shown = now + draw.whole(0, 100);
    }
    return timeline;
}

KeyTiming::Timeline person(Draw &draw)
{
    const std::vector<int> lengths = sentenceLengths(draw);
    const double median = draw.between(110, 330);
    const double sigma = draw.between(0.35, 0.6);
    const double readingMedian = draw.between(480, 560);
    int burstLeft = 0;
    return typed(
        draw, lengths,
        [&] {
            // A burst starts only between bursts, with a chance of 1/8 at each key.
            if (burstLeft == 0 && draw.chance(1.0 / 8))
                burstLeft = draw.whole(3, 8);
            const double pace = burstLeft > 0 ? 0.6 : 1.0;
            if (burstLeft > 0)
                --burstLeft;
            return atLeastOne(draw.logNormal(median * pace, sigma));
        },
        [&] {
            // A reading ends any burst, so a burst never spans two sentences.
            burstLeft = 0;
            return atLeastOne(draw.logNormal(readingMedian, 0.2));
        });
}

} // namespace

std::string kindName(Kind kind)
{
    switch (kind) {
    case Kind::Person:
        return "person";
    case Kind::ConstantBot:
        return "constant-bot";
    case Kind::JitterBot:
        return "jitter-bot";
    case Kind::SpedUpRecording:
        return "sped-up-recording";
    }
    // Reached only for a value outside the enum.
    return {};
}

KeyTiming::Timeline run(Kind kind, std::uint64_t seed)
{
    Draw draw(seed);
    switch (kind) {
    case Kind::Person:
        return person(draw);
    case Kind::ConstantBot: {
        const std::vector<int> lengths = sentenceLengths(draw);
        const int interval = draw.whole(40, 200);
        // The reading uses the same interval, so a sentence's first key looks like any other key.
        return typed(draw, lengths, [&] { return interval; }, [&] { return interval; });
    }
    case Kind::JitterBot: {
        const std::vector<int> lengths = sentenceLengths(draw);
        const double interval = draw.between(40, 200);
        const double jitter = draw.between(0.0, 0.30);
        // Each call draws a new factor in [1 - jitter, 1 + jitter).
        const auto varied = [&] { return atLeastOne(interval * (1.0 + draw.between(-jitter, jitter))); };
        return typed(draw, lengths, varied, varied);
    }
    case Kind::SpedUpRecording: {
        const KeyTiming::Timeline recorded = person(draw);
        KeyTiming::Timeline sped;
        // Each moment divided, then the intervals between them, so that rounding does
        // not drift.
        qint64 recordedAt = 0;
        qint64 spedAt = 0;
        for (const qint64 interval : recorded.intervalsMs) {
            recordedAt += interval;
            // Example: intervals 100, 100, 100 give moments 100, 200 and 300, which divide to 67,
            // 133 and 200. The stored intervals are then 67, 66 and 67, summing to 200, whereas
            // dividing each interval would give 67 three times, summing to 201.
            const qint64 at = std::llround(double(recordedAt) / 1.5);
            sped.intervalsMs.push_back(at - spedAt);
            spedAt = at;
        }
        for (const qint64 shown : recorded.sentenceShownMs)
            sped.sentenceShownMs.push_back(std::llround(double(shown) / 1.5));
        return sped;
    }
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace TypistModel
