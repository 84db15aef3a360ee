/*
 * Lets tests hear the sound this process produces. The constructor points SDL's disk audio driver,
 * through the environment, at a file in a private temporary folder. The readers measure and slice
 * that file in frames of kChannels 16-bit samples. waitForFrame and waitUntil poll with short
 * sleeps until the file or a condition catches up, and the free helpers scan interleaved samples
 * for peaks and levels.
 */
#include "diskoutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kPollMs = 5;
// Two channels of two bytes each make 4 bytes per frame, so one second of 44100 frames is 176400
// bytes.
constexpr int kFrameBytes = DiskOutput::kChannels * 2;

} // namespace

DiskOutput &DiskOutput::use()
{
    // Built on the first use() only, so the environment is set once and every caller shares one
    // file for the whole run.
    static DiskOutput output;
    return output;
}

DiskOutput::DiskOutput()
    : m_file(m_dir.filePath(QStringLiteral("output.raw")))
{
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(m_file));
}

qint64 DiskOutput::frames() const
{
    // Integer division drops a partly written frame: 10 bytes count as 2 frames.
    return QFileInfo(m_file).size() / kFrameBytes;
}

bool DiskOutput::waitForFrame(qint64 frame, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (frames() < frame) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

QList<qint16> DiskOutput::samples(qint64 from, qint64 to) const
{
    QFile file(m_file);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(from * kFrameBytes))
        return {};
    // With to < 0 the rest of the file is read. Otherwise from=10, to=20 reads 40 bytes starting
    // at byte 40, and to < from is clamped to 0 below.
    const qint64 bytes = to < 0 ? file.size() - from * kFrameBytes : (to - from) * kFrameBytes;
    const QByteArray data = file.read(std::max<qint64>(0, bytes));
    // A short read or an odd trailing byte simply yields fewer samples.
    QList<qint16> samples(data.size() / 2);
    std::memcpy(samples.data(), data.constData(), size_t(samples.size()) * 2);
    return samples;
}

int peakOf(const QList<qint16> &samples)
{
    int peak = 0;
    for (const qint16 sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    return peak;
}

qint64 firstLoudFrame(const QList<qint16> &samples, int threshold)
{
    for (qsizetype i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) > threshold)
            return i / DiskOutput::kChannels;
    }
    return -1;
}

qint64 lastLoudFrame(const QList<qint16> &samples, int threshold)
{
    for (qsizetype i = samples.size() - 1; i >= 0; --i) {
        if (std::abs(int(samples[i])) > threshold)
            return i / DiskOutput::kChannels;
    }
    return -1;
}

qint64 framesAtLevel(const QList<qint16> &samples, int level)
{
    qint64 count = 0;
    // Steps frame by frame and reads only the left sample; i + 1 skips a last frame that has no
    // right sample.
    for (qsizetype i = 0; i + 1 < samples.size(); i += DiskOutput::kChannels) {
        // Compares magnitudes, so both halves of a square wave count: for level 4000, a sample of
        // -4030 is 30 away and counts.
        if (std::abs(std::abs(int(samples[i])) - level) <= kLevelTolerance)
            ++count;
    }
    return count;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
    return true;
}
