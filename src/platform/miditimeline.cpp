/*
 * Parses a standard MIDI file into a MidiTimeline and converts between ticks and milliseconds.
 * parse checks the header and walks each MTrk chunk with readTrack through a ByteReader bounded to
 * that chunk. It gathers every track's tempo changes and the latest end tick, then folds the
 * sorted changes into m_tempo with the microsecond at which each begins. tickToMs and msToTick
 * find the governing change by binary search, on tick or on start time, and interpolate linearly
 * within it. Both rely on m_tempo being sorted and beginning at tick 0.
 */
#include "miditimeline.h"

#include <algorithm>
#include <cmath>

namespace {

// Format, track count and division, two bytes each; a longer header's extra bytes are skipped.
constexpr int kHeaderLength = 6;
// Four bytes of chunk kind, then a four-byte big-endian length.
constexpr int kChunkHeaderBytes = 8;
constexpr quint8 kMetaEvent = 0xFF;
constexpr quint8 kSysEx = 0xF0;
constexpr quint8 kSysExContinuation = 0xF7;
constexpr quint8 kMetaEndOfTrack = 0x2F;
constexpr quint8 kMetaTempo = 0x51;
constexpr int kTempoDataBytes = 3;
// Four bytes of seven bits each give at most 28 bits, so the value always fits a quint32.
constexpr int kMaxVariableLengthBytes = 4;
constexpr int kMaxFormat = 2;

// Reads big-endian numbers and variable-length quantities, remembering whether the data
// ran out.
class ByteReader
{
public:
    ByteReader(const QByteArray &bytes, qsizetype begin, qsizetype end)
        : m_bytes(bytes), m_pos(begin), m_end(end)
    {
    }

    // Once m_ok turns false it stays false, and reads past m_end return 0, so a caller can read a
    // whole field and check ok() once.
    bool atEnd() const { return m_pos >= m_end; }
    bool ok() const { return m_ok; }
    qsizetype pos() const { return m_pos; }

    quint32 byte()
    {
        if (atEnd()) {
            m_ok = false;
            return 0;
        }
        return static_cast<quint8>(m_bytes[m_pos++]);
    }

    // Example: the bytes 01 E0 give 0x01 << 8 | 0xE0 = 480.
    quint32 bigEndian(int count)
    {
        quint32 value = 0;
        for (int i = 0; i < count; ++i)
            value = value << 8 | byte();
        return value;
    }

    // Each byte adds seven bits, and a set top bit means another follows. Example: 81 00 gives 1
    // << 7 | 0 = 128.
    quint32 variableLength()
    {
        quint32 value = 0;
        for (int i = 0; i < kMaxVariableLengthBytes; ++i) {
            const quint32 b = byte();
            value = value << 7 | (b & 0x7F);
            if ((b & 0x80) == 0)
                return value;
        }
        m_ok = false; // longer than four bytes
        return 0;
    }

    void skip(quint32 count)
    {
        // Compared as an unsigned 64-bit number, so a huge count cannot wrap. On overrun it moves
        // to the end and marks the failure.
        if (count > static_cast<quint64>(m_end - m_pos)) {
            m_ok = false;
            m_pos = m_end;
            return;
        }
        m_pos += count;
    }

private:
    // A reference: the byte array must outlive the reader.
    const QByteArray &m_bytes;
    qsizetype m_pos;
    qsizetype m_end;
    bool m_ok = true;
};

// A tempo change as read from a track, before its start time is known.
struct TrackTempo
{
    qint64 tick;
    quint32 microsecondsPerQuarter;
};

// The number of data bytes after a channel message's status byte.
int channelDataBytes(quint32 status)
{
    // Program change (0xC0) and channel pressure (0xD0) carry one data byte; the other channel
    // messages carry two.
    const quint32 kind = status & 0xF0;
    return kind == 0xC0 || kind == 0xD0 ? 1 : 2;
}

// Walks one track's events. Returns false when they are broken; otherwise adds the track's
// tempo changes and returns its last tick in *endTick.
bool readTrack(ByteReader &reader, QList<TrackTempo> &tempo, qint64 &endTick)
{
    // The absolute tick within this track, summed from the delta times.
    qint64 tick = 0;
    // 0 means no running status is in force; it is cancelled after system exclusive data.
    quint32 runningStatus = 0;
    while (!reader.atEnd()) {
        tick += reader.variableLength();
        quint32 status = reader.byte();
        if (!reader.ok())
            return false;

        if (status == kMetaEvent) {
            const quint32 type = reader.byte();
            const quint32 length = reader.variableLength();
            // Only a tempo event of exactly three data bytes is taken; one of any other length is
            // skipped like other meta events.
            if (type == kMetaTempo && length == kTempoDataBytes) {
                const quint32 microseconds = reader.bigEndian(kTempoDataBytes);
                // A zero tempo would make microsecondsPerTick 0, and msToTick divides by it.
                if (microseconds == 0)
                    return false;
                tempo.append({tick, microseconds});
            } else {
                reader.skip(length);
            }
            // Bytes after the end of track inside the chunk are not read.
            if (type == kMetaEndOfTrack)
                break;
        } else if (status == kSysEx || status == kSysExContinuation) {
            reader.skip(reader.variableLength());
            runningStatus = 0;
        } else if (status >= 0xF0) {
            return false; // system messages other than the two above have no place in a file
        } else {
            qsizetype dataBytes = channelDataBytes(status);
            if (status < 0x80) {
                // Running status: this byte is the first data byte of a message of the
                // previous kind.
                if (runningStatus == 0)
                    return false;
                // The byte already read as status was the first data byte, so one fewer is
                // skipped. Example: after a 0x90 note-on, a byte 0x3C leaves one data byte to
                // skip.
                dataBytes = channelDataBytes(runningStatus) - 1;
            } else {
                runningStatus = status;
            }
            reader.skip(dataBytes);
        }
        if (!reader.ok())
            return false;
    }
    endTick = tick;
    return reader.ok();
}

} // namespace

std::optional<MidiTimeline> MidiTimeline::parse(const QByteArray &bytes)
{
    ByteReader header(bytes, 0, bytes.size());
    if (!bytes.startsWith("MThd"))
        return std::nullopt;
    header.skip(4);
    const quint32 headerLength = header.bigEndian(4);
    const quint32 format = header.bigEndian(2);
    const quint32 trackCount = header.bigEndian(2);
    const quint32 division = header.bigEndian(2);
    // The track count must be non-zero.
    if (!header.ok() || headerLength < kHeaderLength || format > kMaxFormat || trackCount == 0)
        return std::nullopt;
    // A zero division would make microsecondsPerTick divide by zero.
    if ((division & 0x8000) != 0 || division == 0)
        return std::nullopt; // SMPTE time, which the player does not follow
    header.skip(headerLength - kHeaderLength);

    MidiTimeline timeline;
    timeline.m_ticksPerQuarter = static_cast<int>(division);
    QList<TrackTempo> tempo;
    quint32 tracksRead = 0;
    qsizetype pos = header.pos();
    // Only MTrk chunks count, so a file holding fewer than trackCount of them runs out of bytes
    // and is refused below.
    while (tracksRead < trackCount) {
        if (pos + kChunkHeaderBytes > bytes.size())
            return std::nullopt;
        ByteReader chunk(bytes, pos + 4, bytes.size());
        const quint32 length = chunk.bigEndian(4);
        const qsizetype begin = pos + kChunkHeaderBytes;
        // A chunk claiming more bytes than remain is refused.
        if (length > static_cast<quint64>(bytes.size() - begin))
            return std::nullopt;
        // Chunks of other kinds may be mixed in and are skipped.
        if (bytes.mid(pos, 4) == "MTrk") {
            // Bounded to the chunk, so a broken track cannot read into the next chunk.
            ByteReader track(bytes, begin, begin + length);
            qint64 endTick = 0;
            if (!readTrack(track, tempo, endTick))
                return std::nullopt;
            // The piece lasts until the longest track ends.
            timeline.m_lengthTicks = std::max(timeline.m_lengthTicks, endTick);
            ++tracksRead;
        }
        pos = begin + length;
    }

    // The stable sort keeps file order among changes at the same tick, so the last one read at
    // that tick wins below.
    std::stable_sort(tempo.begin(), tempo.end(),
                     [](const TrackTempo &a, const TrackTempo &b) { return a.tick < b.tick; });
    // The default tempo from tick 0 at time 0; a change at tick 0 replaces its tempo.
    timeline.m_tempo.append(TempoChange{});
    for (const TrackTempo &change : tempo) {
        const TempoChange &last = timeline.m_tempo.back();
        // The start follows from the previous segment. Example: at 480 ticks a quarter and 500000
        // µs a quarter, a tick is about 1041.67 µs, so a change at tick 960 starts at 1,000,000
        // µs.
        const double start =
            last.startMicroseconds + double(change.tick - last.tick) * timeline.microsecondsPerTick(last);
        // A second change at the same tick only replaces the tempo; its start stays.
        if (change.tick == last.tick)
            timeline.m_tempo.back().microsecondsPerQuarter = change.microsecondsPerQuarter;
        else
            timeline.m_tempo.append(TempoChange{change.tick, change.microsecondsPerQuarter, start});
    }
    return timeline;
}

qint64 MidiTimeline::tickToMs(qint64 tick) const
{
    // Negative ticks give 0 as well.
    if (tick <= 0)
        return 0;
    const TempoChange &change = changeAtTick(tick);
    // Example: after a change at tick 960 (start 1,000,000 µs) to 250000 µs a quarter at 480
    // ticks, tick 1440 gives 1,000,000 + 480 × 520.83 ≈ 1,250,000 µs, so 1250 ms.
    const double microseconds =
        change.startMicroseconds + double(tick - change.tick) * microsecondsPerTick(change);
    return std::llround(microseconds / 1000.0);
}

qint64 MidiTimeline::msToTick(qint64 ms) const
{
    if (ms <= 0)
        return 0;
    const double microseconds = double(ms) * 1000.0;
    // The first change starting after the time. Since the first starts at 0 and the time is
    // positive, it is never the first, so after - 1 is valid.
    const auto after = std::upper_bound(m_tempo.begin(), m_tempo.end(), microseconds,
                                        [](double us, const TempoChange &c) { return us < c.startMicroseconds; });
    const TempoChange &change = *(after - 1);
    return change.tick + std::llround((microseconds - change.startMicroseconds) / microsecondsPerTick(change));
}

const MidiTimeline::TempoChange &MidiTimeline::changeAtTick(qint64 tick) const
{
    const auto after = std::upper_bound(m_tempo.begin(), m_tempo.end(), tick,
                                        [](qint64 t, const TempoChange &c) { return t < c.tick; });
    // The first change is at tick 0 and tick is positive here, so after - 1 is the change in
    // force.
    return after == m_tempo.begin() ? m_tempo.front() : *(after - 1);
}

double MidiTimeline::microsecondsPerTick(const TempoChange &change) const
{
    return double(change.microsecondsPerQuarter) / double(m_ticksPerQuarter);
}
