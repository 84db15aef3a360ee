#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>

// The time line of a standard MIDI file: its length and the tempo changes that turn
// ticks into milliseconds and back.
//
// Reading it also checks the file through to its last event, so that a broken file is
// refused when it is opened instead of going quiet halfway.
class MidiTimeline
{
public:
    // The tempo before the first tempo change: 120 quarter notes a minute.
    static constexpr quint32 kDefaultMicrosecondsPerQuarter = 500000;

    // Reads the bytes of a format 0, 1 or 2 file with a ticks-per-quarter-note division.
    // std::nullopt when they are no such file, are cut short, or use SMPTE time.
    static std::optional<MidiTimeline> parse(const QByteArray &bytes);

    int ticksPerQuarter() const { return m_ticksPerQuarter; }

    // The tick of the last event (the last "end of track" as a rule), over all tracks.
    qint64 lengthTicks() const { return m_lengthTicks; }
    qint64 lengthMs() const { return tickToMs(m_lengthTicks); }

    // Milliseconds from the beginning to tick, rounded to the nearest.
    qint64 tickToMs(qint64 tick) const;
    // The tick that sounds at ms, rounded to the nearest.
    qint64 msToTick(qint64 ms) const;

private:
    struct TempoChange
    {
        qint64 tick = 0;
        quint32 microsecondsPerQuarter = kDefaultMicrosecondsPerQuarter;
        double startMicroseconds = 0; // of tick, from the beginning
    };

    MidiTimeline() = default;
    const TempoChange &changeAtTick(qint64 tick) const;
    double microsecondsPerTick(const TempoChange &change) const;

    int m_ticksPerQuarter = 0;
    qint64 m_lengthTicks = 0;
    QList<TempoChange> m_tempo; // sorted by tick; the first is at tick 0
};
