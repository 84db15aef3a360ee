/*
 * Tests MidiTimeline::parse on files built with MidiBuilder or assembled by hand with header and
 * trackChunk. They check tick to millisecond conversion both ways across tempo changes, the
 * default tempo when none is given, the skipping of every kind of event and of unknown chunks, and
 * the refusal of malformed or unsupported files, each of which makes parse return nothing.
 */
#include "platform/miditimeline.h"

#include "mediafiles.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Microseconds a quarter note at 120 and at 60 quarters a minute.
constexpr quint32 kQuarterAt120 = 500000;
constexpr quint32 kQuarterAt60 = 1000000;

QByteArray header(int format, int tracks, int division)
{
    // MThd and its length 6, then format, track count and division, each split into two bytes that
    // bytes() cuts to 8 bits.
    return QByteArray("MThd\0\0\0\x06", 8) + bytes({0, format, tracks >> 8, tracks, division >> 8, division});
}

QByteArray trackChunk(const QByteArray &body)
{
    const quint32 n = quint32(body.size());
    return QByteArray("MTrk") + bytes({int(n >> 24), int(n >> 16), int(n >> 8), int(n)}) + body;
}

// A delta of 0 and the end-of-track meta event.
const QByteArray kEndOfTrack("\x00\xFF\x2F\x00", 4);

TEST(MidiTimelineTest, TurnsTicksIntoMillisecondsAcrossTempoChanges)
{
    // 480 ticks a quarter: at 120 a minute a quarter lasts 500 ms, at 60 it lasts 1000 ms.
    // Tempo changes sit in the first track, the notes in the second, as in format 1 files.
    const QByteArray file = MidiBuilder(480)
                                .tempo(0, kQuarterAt120)
                                .tempo(960, kQuarterAt60)
                                .tempo(1440, kQuarterAt120)
                                .note(0, 100, 0, 60, 100, 1)
                                .note(1900, 20, 0, 64, 100, 1)
                                .endAt(1920)
                                .build();
    const std::optional<MidiTimeline> timeline = MidiTimeline::parse(file);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->ticksPerQuarter(), 480);
    EXPECT_EQ(timeline->lengthTicks(), 1920);
    // 960 ticks at 500 ms a quarter make 1000 ms, 480 at 1000 ms make 1000 more and the last 480
    // at 500 ms make 500, so 2500 in all.
    EXPECT_EQ(timeline->lengthMs(), 2500);

    const std::pair<qint64, qint64> tickAndMs[] = {
        {0, 0}, {480, 500}, {960, 1000}, {1200, 1500}, {1440, 2000}, {1680, 2250}, {1920, 2500},
    };
    for (const auto &[tick, ms] : tickAndMs) {
        SCOPED_TRACE(tick);
        EXPECT_EQ(timeline->tickToMs(tick), ms);
        EXPECT_EQ(timeline->msToTick(ms), tick);
    }
    // Negative input gives 0 both ways.
    EXPECT_EQ(timeline->msToTick(-1), 0);
    EXPECT_EQ(timeline->tickToMs(-1), 0);
}

TEST(MidiTimelineTest, UsesTheDefaultTempoAndTheLastOfTwoAtOneTick)
{
    // 192 ticks at 96 a quarter are two quarters, 1000 ms at 120 a minute; if the earlier tempo at
    // tick 0 won, it would be 2000 ms.
    const std::pair<const char *, std::function<MidiBuilder()>> cases[] = {
        {"no tempo event", [] { return MidiBuilder(96).endAt(192); }},
        {"two at tick 0", [] { return MidiBuilder(96).tempo(0, kQuarterAt60).tempo(0, kQuarterAt120).endAt(192); }},
    };
    for (const auto &[name, make] : cases) {
        SCOPED_TRACE(name);
        const std::optional<MidiTimeline> timeline = MidiTimeline::parse(make().build());
        ASSERT_TRUE(timeline);
        EXPECT_EQ(timeline->lengthMs(), 1000);
    }
}

TEST(MidiTimelineTest, ReadsEveryKindOfEvent)
{
    // Running status, a two-byte program change, a system-exclusive message, a text meta
    // event and a chunk of an unknown kind before the track.
    const QByteArray body = QByteArray("\x00\x90\x3C\x64", 4) + QByteArray("\x10\x3E\x64", 3) // running status
                            + QByteArray("\x10\xC0\x05", 3) + QByteArray("\x00\xF0\x03\x7E\x7F\xF7", 6)
                            + QByteArray("\x00\xFF\x01\x04text", 8) + QByteArray("\x00\xE0\x00\x40", 4)
                            + QByteArray("\x81\x00\x80\x3C\x00", 5) // 128 ticks later
                            + kEndOfTrack;
    // The unknown chunk of two bytes must be skipped by its length before the track is found.
    const QByteArray file = header(0, 1, 96) + QByteArray("XFIH\0\0\0\x02" "ab", 10) + trackChunk(body);
    const std::optional<MidiTimeline> timeline = MidiTimeline::parse(file);
    ASSERT_TRUE(timeline);
    EXPECT_EQ(timeline->lengthTicks(), 0x10 + 0x10 + 128);
}

TEST(MidiTimelineTest, RefusesWhatIsNoUsableMidiFile)
{
    const QByteArray track = trackChunk(kEndOfTrack);
    // Among the cases: text starts with MTh but not MThd, a division with its top bit set means
    // SMPTE time, a delta may take at most four bytes, and 0xF8 is a system message, not a track
    // event.
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("MThe quick brown fox")},
        {"a WAV file", makeWav(squareWave(1000, 100, 100))},
        {"header only", header(0, 1, 96)},
        {"header cut short", header(0, 1, 96).left(11)},
        {"no tracks", header(0, 0, 96) + track},
        {"format 3", header(3, 1, 96) + track},
        {"SMPTE time", header(0, 1, 0xE728) + track},
        {"division 0", header(0, 1, 0) + track},
        {"fewer tracks than announced", header(1, 2, 96) + track},
        {"track longer than the file", header(0, 1, 96) + track.left(track.size() - 1)},
        {"event cut short", header(0, 1, 96) + trackChunk(QByteArray("\x00\x90\x3C", 3))},
        {"running status without a status", header(0, 1, 96) + trackChunk(QByteArray("\x00\x3C\x64", 3) + kEndOfTrack)},
        {"delta time of five bytes", header(0, 1, 96) + trackChunk(QByteArray("\x81\x81\x81\x81\x01\xFF\x2F\x00", 8))},
        {"system message in a track", header(0, 1, 96) + trackChunk(QByteArray("\x00\xF8", 2) + kEndOfTrack)},
        {"tempo of zero", header(0, 1, 96) + trackChunk(QByteArray("\x00\xFF\x51\x03\x00\x00\x00", 7) + kEndOfTrack)},
        {"meta event longer than the track", header(0, 1, 96) + trackChunk(QByteArray("\x00\xFF\x01\x7F", 4))},
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MidiTimeline::parse(bytes));
    }
    // The same header and track put together right parse, so each failure above comes from its one
    // change.
    EXPECT_TRUE(MidiTimeline::parse(header(0, 1, 96) + track)); // the same pieces, put together right
}

} // namespace
