/*
 * Builds small MIDI and WAV files in memory for the tests. MidiBuilder files each event under a
 * track with a running counter; build sorts each track by tick and then by that counter, writes
 * each event's distance from the one before as a variable-length quantity and ends every track at
 * the later of its last event and endAt. makeWav writes a 44-byte PCM header followed by the
 * samples as little-endian 16-bit words.
 */
#include "mediafiles.h"

#include <QFile>

#include <algorithm>

namespace {

// Track indexes are clamped to 0 through 15, so an out-of-range index lands on the first or last
// track.
constexpr int kMaxTracks = 16;
constexpr quint8 kNoteOn = 0x90;
constexpr quint8 kProgramChange = 0xC0;

// Most significant byte first; bigEndian(6, 4) gives 00 00 00 06.
QByteArray bigEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char(value >> (8 * i) & 0xFF));
    return out;
}

QByteArray littleEndian(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char(value >> (8 * i) & 0xFF));
    return out;
}

} // namespace

// Each value keeps only its low 8 bits, through the char conversion.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int value : values)
        out.append(char(value));
    return out;
}

// Seven bits a byte, built from the lowest group backwards, with the high bit set on all but the
// last: 128 gives 81 00.
QByteArray midiVariableLength(quint32 value)
{
    QByteArray out(1, char(value & 0x7F));
    while ((value >>= 7) != 0)
        out.prepend(char(0x80 | (value & 0x7F)));
    return out;
}

MidiBuilder::MidiBuilder(int ticksPerQuarter)
    : m_ticksPerQuarter(ticksPerQuarter)
{
}

MidiBuilder &MidiBuilder::tempo(qint64 tick, quint32 microsecondsPerQuarter, int trackIndex)
{
    return raw(tick, QByteArray("\xFF\x51\x03", 3) + bigEndian(microsecondsPerQuarter, 3), trackIndex);
}

MidiBuilder &MidiBuilder::program(qint64 tick, int channel, int program, int trackIndex)
{
    return raw(tick, bytes({kProgramChange | channel, program}), trackIndex);
}

MidiBuilder &MidiBuilder::note(qint64 tick, qint64 lengthTicks, int channel, int key, int velocity, int trackIndex)
{
    // With a length of 0 both events share a tick, and the counter keeps the note-on first.
    raw(tick, bytes({kNoteOn | channel, key, velocity}), trackIndex);
    // A note-on of velocity 0 ends the note, as most files write it.
    return raw(tick + lengthTicks, bytes({kNoteOn | channel, key, 0}), trackIndex);
}

MidiBuilder &MidiBuilder::endAt(qint64 tick)
{
    m_endTick = tick;
    return *this;
}

MidiBuilder &MidiBuilder::raw(qint64 tick, const QByteArray &bytes, int trackIndex)
{
    track(trackIndex).append(Event{tick, m_order++, bytes});
    return *this;
}

QList<MidiBuilder::Event> &MidiBuilder::track(int index)
{
    index = std::clamp(index, 0, kMaxTracks - 1);
    // Tracks below index are added as empty ones, and build writes them with only their
    // end-of-track event.
    while (m_tracks.size() <= index)
        m_tracks.append(QList<Event>());
    return m_tracks[index];
}

QByteArray MidiBuilder::build() const
{
    // A copy, since build is const and sorting changes the lists.
    QList<QList<Event>> tracks = m_tracks;
    if (tracks.isEmpty())
        tracks.append(QList<Event>());

    QByteArray file("MThd");
    // Header length 6, format 1 when there is more than one track and 0 otherwise, the track count
    // and the ticks per quarter.
    file += bigEndian(6, 4) + bigEndian(tracks.size() > 1 ? 1 : 0, 2) + bigEndian(quint32(tracks.size()), 2)
            + bigEndian(quint32(m_ticksPerQuarter), 2);
    for (QList<Event> &events : tracks) {
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        QByteArray body;
        qint64 tick = 0;
        for (const Event &event : events) {
            // Sorting first keeps every delta non-negative.
            body += midiVariableLength(quint32(event.tick - tick)) + event.bytes;
            tick = event.tick;
        }
        // m_endTick starts at -1, so a track ends at its last event unless endAt asks for a later
        // tick; an earlier one has no effect.
        const qint64 end = std::max(tick, m_endTick);
        body += midiVariableLength(quint32(end - tick)) + QByteArray("\xFF\x2F\x00", 3);
        file += QByteArray("MTrk") + bigEndian(quint32(body.size()), 4) + body;
    }
    return file;
}

QByteArray makeWav(const QList<qint16> &samples, int sampleRate, int channels)
{
    constexpr int kBytesPerSample = 2;
    // samples holds every channel interleaved, so the count is of samples, not frames.
    const quint32 dataBytes = quint32(samples.size() * kBytesPerSample);
    QByteArray file("RIFF");
    // 36 is the 4 bytes of WAVE, the 24-byte fmt chunk and the 8-byte data header.
    file += littleEndian(36 + dataBytes, 4) + "WAVE";
    file += QByteArray("fmt ") + littleEndian(16, 4) + littleEndian(1, 2) + littleEndian(quint32(channels), 2)
            + littleEndian(quint32(sampleRate), 4) + littleEndian(quint32(sampleRate * channels * kBytesPerSample), 4)
            + littleEndian(quint32(channels * kBytesPerSample), 2) + littleEndian(16, 2);
    file += QByteArray("data") + littleEndian(dataBytes, 4);
    for (const qint16 sample : samples)
        file += littleEndian(quint16(sample), 2);
    return file;
}

QList<qint16> squareWave(int amplitude, int periodFrames, int frames)
{
    QList<qint16> samples(frames);
    for (int i = 0; i < frames; ++i)
        samples[i] = qint16((i % periodFrames) < periodFrames / 2 ? amplitude : -amplitude);
    return samples;
}

QString writeMediaFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    return path;
}
