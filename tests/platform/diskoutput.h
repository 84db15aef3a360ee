#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>

// The sound this test process produces, as SDL's "disk" audio driver writes it: raw
// 16-bit stereo frames at 44.1 kHz, at the pace of a real device.
//
// Each process writes into a temporary folder of its own, so test programs can run in
// parallel. The driver is chosen through the environment, which SDL reads when the
// audio device opens; use() must therefore come before anything plays.
class DiskOutput
{
public:
    static constexpr int kChannels = 2;
    static constexpr int kFramesPerSecond = 44100;

    // Selects the disk driver and this process's output file (once) and returns it.
    static DiskOutput &use();

    // Frames written so far. The driver writes through a stdio buffer, so this trails
    // the mixer by up to a few thousand bytes.
    qint64 frames() const;

    // Waits until frames() reaches frame, polling briefly; false after timeoutMs.
    bool waitForFrame(qint64 frame, int timeoutMs = 5000) const;

    // Interleaved stereo samples of frames [from, to); to < 0 means up to the end.
    QList<qint16> samples(qint64 from, qint64 to = -1) const;

    static qint64 framesIn(int ms) { return qint64(ms) * kFramesPerSecond / 1000; }
    static double msOf(qint64 frames) { return double(frames) * 1000.0 / kFramesPerSecond; }

private:
    DiskOutput();

    QTemporaryDir m_dir;
    QString m_file;
};

// The largest absolute sample value.
int peakOf(const QList<qint16> &samples);

// The first frame with a sample louder than threshold; -1 when there is none.
qint64 firstLoudFrame(const QList<qint16> &samples, int threshold);

// The last frame with a sample louder than threshold; -1 when there is none.
qint64 lastLoudFrame(const QList<qint16> &samples, int threshold);

// How far a sample may lie from a level and still count as at it: the dither of the
// (silent) music and rounding.
inline constexpr int kLevelTolerance = 50;

// The frames whose left sample is about level.
qint64 framesAtLevel(const QList<qint16> &samples, int level);

// Polls condition until it holds; false when it still does not after timeoutMs, which
// is only reached on failure.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);
