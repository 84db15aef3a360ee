#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QList>
#include <QtGlobal>

#include <initializer_list>

// Small MIDI and WAV files made on the spot, so that the audio tests and benchmarks
// depend on no shipped media.

// Builds a standard MIDI file event by event. Ticks are absolute; events are sorted
// when the file is built. By default one tick is one millisecond (500 ticks a quarter
// note at 120 quarter notes a minute).
class MidiBuilder
{
public:
    static constexpr int kMillisecondTicks = 500;

    explicit MidiBuilder(int ticksPerQuarter = kMillisecondTicks);

    // Events go to track (0 based); tracks are added as they are used.
    MidiBuilder &tempo(qint64 tick, quint32 microsecondsPerQuarter, int track = 0);
    MidiBuilder &program(qint64 tick, int channel, int program, int track = 0);
    MidiBuilder &note(qint64 tick, qint64 lengthTicks, int channel, int key, int velocity, int track = 0);
    // The end-of-track event of every track; without it the tracks end at their last event.
    MidiBuilder &endAt(qint64 tick);
    // Raw event bytes (status byte included, or left out for running status).
    MidiBuilder &raw(qint64 tick, const QByteArray &bytes, int track = 0);

    // Format 0 with one track, format 1 with more.
    QByteArray build() const;

private:
    struct Event
    {
        qint64 tick;
        int order; // keeps events of the same tick in the order they were added
        QByteArray bytes;
    };

    QList<Event> &track(int index);

    int m_ticksPerQuarter;
    QList<QList<Event>> m_tracks;
    qint64 m_endTick = -1;
    int m_order = 0;
};

// The bytes of values, each cut to 8 bits.
QByteArray bytes(std::initializer_list<int> values);

// The variable-length quantity of a MIDI file.
QByteArray midiVariableLength(quint32 value);

// A 16-bit PCM WAV file of the given interleaved samples.
QByteArray makeWav(const QList<qint16> &samples, int sampleRate = 44100, int channels = 1);

// frames samples of a square wave between +amplitude and -amplitude.
QList<qint16> squareWave(int amplitude, int periodFrames, int frames);

// Writes bytes to the file name in dir and returns its path.
QString writeMediaFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
