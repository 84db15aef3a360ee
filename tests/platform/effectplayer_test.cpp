#include "platform/audiodevice.h"
#include "platform/effectplayer.h"

#include "casename.h"
#include "diskoutput.h"
#include "mediafiles.h"

#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Two effects told apart by their level in the output: square waves at 44.1 kHz, as the
// device plays them, so their samples come out unchanged.
constexpr int kLoudLevel = 12000;
constexpr int kSoftLevel = 4000;
constexpr int kPeriodFrames = 100;
constexpr int kSilence = 100;

QByteArray effect(int level, int ms)
{
    return makeWav(squareWave(level, kPeriodFrames, int(DiskOutput::framesIn(ms))));
}

class EffectPlayerTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes) { return writeMediaFile(dir, name, bytes); }

    // The output from mark on, once ms of it have been written.
    QList<qint16> outputAfter(qint64 mark, int ms)
    {
        EXPECT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(ms)));
        return output.samples(mark);
    }

    // Opened before the marks are taken: opening the output starts its file afresh.
    void SetUp() override { ASSERT_TRUE(device.open()) << device.lastError().toStdString(); }

    DiskOutput &output = DiskOutput::use();
    QTemporaryDir dir;
    AudioDevice device;
    EffectPlayer effects{device};
};

// A loud effect of 600 ms is cut off after 100 ms by a soft one of 150 ms, or by a stop.
struct CutCase
{
    const char *name;
    bool playSoft; // otherwise stop
};

class EffectCutTest : public EffectPlayerTest, public testing::WithParamInterface<CutCase>
{
};

TEST_P(EffectCutTest, ANewEffectOrAStopCutsOffTheOnePlaying)
{
    const QString loud = write(QStringLiteral("loud.wav"), effect(kLoudLevel, 600));
    const QString soft = write(QStringLiteral("soft.wav"), effect(kSoftLevel, 150));
    const qint64 mark = output.frames();
    ASSERT_TRUE(effects.play(loud));
    ASSERT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(100)));
    if (GetParam().playSoft)
        ASSERT_TRUE(effects.play(soft));
    else
        effects.stop();

    // Long enough for the loud effect to have played out had it not been cut.
    const QList<qint16> sound = outputAfter(mark, 700);
    EXPECT_GT(framesAtLevel(sound, kLoudLevel), 0);
    EXPECT_LT(DiskOutput::msOf(framesAtLevel(sound, kLoudLevel)), 400);
    EXPECT_LE(peakOf(sound), kLoudLevel + kLevelTolerance); // never both at once
    const qint64 loudEnd = lastLoudFrame(sound, kLoudLevel - kLevelTolerance) + 1;
    EXPECT_LE(peakOf(sound.mid(loudEnd * DiskOutput::kChannels)), kSoftLevel + kLevelTolerance);
    EXPECT_NEAR(DiskOutput::msOf(framesAtLevel(sound, kSoftLevel)), GetParam().playSoft ? 150 : 0, 1);
    EXPECT_LT(DiskOutput::msOf(lastLoudFrame(sound, kSilence)), 450) << "still sounding after the cut";
}

INSTANTIATE_TEST_SUITE_P(Cases, EffectCutTest,
                         testing::Values(CutCase{"NextEffect", true}, CutCase{"Stop", false}),
                         [](const testing::TestParamInfo<CutCase> &info) { return info.param.name; });

TEST_F(EffectPlayerTest, KeepsTheDecodedSoundUntilTheFileChanges)
{
    struct Case
    {
        const char *name;
        int ms;         // of the replacement
        bool keepTime;  // the replacement gets the old modification time back
        int expected;   // level heard after the replacement
    };
    const Case cases[] = {
        {"same size and time", 100, true, kLoudLevel},
        {"other size", 120, true, kSoftLevel},
        {"other time", 100, false, kSoftLevel},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name) + QStringLiteral(".wav"), effect(kLoudLevel, 100));
        ASSERT_TRUE(effects.play(path));
        const QDateTime written = QFileInfo(path).lastModified();

        write(QString::fromLatin1(c.name) + QStringLiteral(".wav"), effect(kSoftLevel, c.ms));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(c.keepTime ? written : written.addSecs(-60), QFileDevice::FileModificationTime));
        file.close();

        const qint64 mark = output.frames();
        ASSERT_TRUE(effects.play(path));
        const QList<qint16> sound = outputAfter(mark, 150);
        EXPECT_GT(framesAtLevel(sound, c.expected), DiskOutput::framesIn(90));
    }
    EXPECT_EQ(effects.cachedCount(), 3);
}

// A key sound is played on every key, and the file is looked at again only after
// something has happened to it: each step of the table does something to the file (or
// nothing), then plays it a hundred times.
TEST_F(EffectPlayerTest, LooksAtTheFileOnlyAfterItHasChanged)
{
    constexpr int kKeys = 100;
    const QString path = dir.filePath(QStringLiteral("pa.wav"));
    struct Step
    {
        const char *name;
        std::function<void()> change;
        bool plays;
        int lookups; // file look-ups that the step's hundred plays may make
    };
    const Step steps[] = {
        {"first play", [&] { write(QStringLiteral("pa.wav"), effect(kLoudLevel, 50)); }, true, 1},
        {"nothing happened", [] {}, true, 0},
        {"another file in the folder written", [&] { write(QStringLiteral("other.wav"), effect(kSoftLevel, 50)); },
         true, 0},
        {"rewritten", [&] { write(QStringLiteral("pa.wav"), effect(kSoftLevel, 60)); }, true, 1},
        {"time set", [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime);
         }, true, 1},
        {"deleted", [&] { ASSERT_TRUE(QFile::remove(path)); }, false, 1},
        {"still missing", [] {}, false, 0},
        {"made again", [&] { write(QStringLiteral("pa.wav"), effect(kLoudLevel, 50)); }, true, 1},
        {"replaced by a rename", [&] {
             const QString other = write(QStringLiteral("next.wav"), effect(kSoftLevel, 70));
             QFile::remove(path);
             ASSERT_TRUE(QFile::rename(other, path));
         }, true, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        const qint64 before = effects.fileLookups();
        for (int key = 0; key < kKeys; ++key)
            ASSERT_EQ(effects.play(path), step.plays) << "key " << key;
        EXPECT_EQ(effects.fileLookups() - before, step.lookups);
    }
}

TEST_F(EffectPlayerTest, AMissingOrBrokenFilePlaysNothing)
{
    const QByteArray good = effect(kLoudLevel, 100);
    const std::pair<const char *, std::function<QString()>> cases[] = {
        {"missing", [&] { return dir.filePath(QStringLiteral("none.wav")); }},
        {"empty path", [] { return QString(); }},
        {"a folder", [&] { return dir.path(); }},
        {"empty file", [&] { return write(QStringLiteral("empty.wav"), QByteArray()); }},
        {"text", [&] { return write(QStringLiteral("text.wav"), QByteArray("not a sound at all")); }},
        {"header cut short", [&] { return write(QStringLiteral("short.wav"), good.left(30)); }},
        {"RIFF of another kind", [&] { return write(QStringLiteral("avi.wav"), QByteArray(good).replace(8, 4, "AVI ")); }},
    };
    for (const auto &[name, path] : cases) {
        SCOPED_TRACE(name);
        const qint64 mark = output.frames();
        EXPECT_FALSE(effects.play(path()));
        EXPECT_FALSE(effects.play(path())); // the second time from the cache
        EXPECT_LE(peakOf(outputAfter(mark, 30)), kSilence);
    }

    // A file that was broken and has been mended plays.
    const QString mended = write(QStringLiteral("text.wav"), good);
    QFile(mended).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    EXPECT_TRUE(effects.play(mended));
}

} // namespace
