#include "platform/audiodevice.h"
#include "platform/fluidmusicbackend.h"

#include "casename.h"
#include "diskoutput.h"
#include "mediafiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

namespace {

// Louder than the synthesizer's dither and the fading reverb of a note long gone, far
// below a note: a single note of the test pieces peaks at well over 1000.
constexpr int kAudible = 300;
constexpr int kWaitMs = 5000; // for what should take a second at most; only reached on failure

// A piece of one short, loud note at its beginning and silence after it, up to lengthMs.
// One tick is one millisecond.
QByteArray noteThenSilence(qint64 lengthMs)
{
    constexpr int kMiddleC = 60;
    constexpr int kLoud = 120;
    constexpr int kNoteMs = 100;
    return MidiBuilder().program(0, 0, 0).note(0, kNoteMs, 0, kMiddleC, kLoud).endAt(lengthMs).build();
}

class FluidMusicBackendTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes) { return writeMediaFile(dir, name, bytes); }

    void openPiece(qint64 lengthMs)
    {
        ASSERT_EQ(music.open(write(QStringLiteral("piece.mid"), noteThenSilence(lengthMs))), MusicOpenResult::Opened);
    }

    bool waitForPosition(qint64 ms)
    {
        return waitUntil([&] { return music.position() >= ms; });
    }

    // Opened before the marks are taken: opening the output starts its file afresh.
    void SetUp() override { ASSERT_TRUE(device.open()) << device.lastError().toStdString(); }

    DiskOutput &output = DiskOutput::use();
    QTemporaryDir dir;
    AudioDevice device;
    FluidMusicBackend music{device};
};

TEST_F(FluidMusicBackendTest, PlaysThePieceIntoTheOutput)
{
    openPiece(400);
    EXPECT_EQ(music.mode(), MusicMode::Stopped);
    EXPECT_EQ(music.position(), 0);

    const qint64 start = output.frames();
    ASSERT_TRUE(music.play());
    EXPECT_EQ(music.mode(), MusicMode::Playing);
    ASSERT_TRUE(waitUntil([&] { return music.mode() == MusicMode::Stopped; }));

    ASSERT_TRUE(output.waitForFrame(start + DiskOutput::framesIn(400)));
    const QList<qint16> sound = output.samples(start);
    EXPECT_GT(peakOf(sound), 4 * kAudible);
    EXPECT_GE(firstLoudFrame(sound, kAudible), 0);
}

TEST_F(FluidMusicBackendTest, TurnsStoppedAtTheEndOfThePiece)
{
    constexpr qint64 kLengthMs = 600;
    openPiece(kLengthMs);
    const qint64 start = output.frames();
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(waitUntil([&] { return music.mode() != MusicMode::Playing; }));
    const double playedMs = DiskOutput::msOf(output.frames() - start);

    EXPECT_EQ(music.mode(), MusicMode::Stopped);
    EXPECT_EQ(music.position(), kLengthMs);
    // Measured in rendered sound rather than wall-clock time, so a busy machine does not
    // matter; the output file trails the mixer by a few buffers.
    EXPECT_GT(playedMs, kLengthMs - 100);
    EXPECT_LT(playedMs, kLengthMs + 1000);

    // At the end a play without a seek has nothing to play ...
    EXPECT_TRUE(music.play());
    EXPECT_EQ(music.mode(), MusicMode::Stopped);
    // ... and the game's restart plays it again from the beginning.
    EXPECT_TRUE(music.stop());
    EXPECT_TRUE(music.seek(0));
    EXPECT_EQ(music.position(), 0);
    EXPECT_TRUE(music.play());
    EXPECT_EQ(music.mode(), MusicMode::Playing);
    ASSERT_TRUE(waitUntil([&] { return music.mode() == MusicMode::Stopped; }));
}

// The note sounds at the beginning only: stopped at 500 ms and played on, the piece
// stays quiet; sent back to the beginning first, it sounds the note again.
struct StopAndGoCase
{
    const char *name;
    std::optional<qint64> seekTo;
    bool noteAgain;
};

class StopAndGoTest : public FluidMusicBackendTest, public testing::WithParamInterface<StopAndGoCase>
{
};

TEST_P(StopAndGoTest, StopKeepsThePositionAndSeekMovesIt)
{
    const StopAndGoCase &c = GetParam();
    openPiece(1500);
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(waitForPosition(500));
    ASSERT_TRUE(music.stop());
    const qint64 stoppedAt = music.position();
    QThread::msleep(30);
    EXPECT_EQ(music.position(), stoppedAt);
    EXPECT_EQ(music.mode(), MusicMode::Stopped);

    if (c.seekTo) {
        ASSERT_TRUE(music.seek(*c.seekTo));
        EXPECT_EQ(music.position(), *c.seekTo);
        EXPECT_EQ(music.mode(), MusicMode::Stopped);
    }
    const qint64 from = music.position();
    const qint64 mark = output.frames();
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(waitForPosition(from + 250));
    ASSERT_TRUE(music.stop());
    EXPECT_LT(music.position(), from + 500); // went on from where it was, not from elsewhere
    ASSERT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(300)));
    const int peak = peakOf(output.samples(mark));
    EXPECT_EQ(peak > kAudible, c.noteAgain) << "peak " << peak;
}

INSTANTIATE_TEST_SUITE_P(Cases, StopAndGoTest,
                         testing::Values(StopAndGoCase{"PlayOn", std::nullopt, false},
                                         StopAndGoCase{"SeekTo0", 0, true},
                                         StopAndGoCase{"SeekTo400", 400, false}),
                         [](const testing::TestParamInfo<StopAndGoCase> &info) { return info.param.name; });

TEST_F(FluidMusicBackendTest, SeekPastTheEndGoesToTheEnd)
{
    openPiece(500);
    ASSERT_TRUE(music.seek(60000));
    EXPECT_EQ(music.position(), 500);
    ASSERT_TRUE(music.play());
    EXPECT_TRUE(waitUntil([&] { return music.mode() == MusicMode::Stopped; }));
    EXPECT_FALSE(music.seek(-1));
}

// While a command holds the player (as seek() does while it builds a new one), the audio
// thread's render() must not wait for it: it writes silence and returns, and the music
// goes on once the player is free again.
TEST_F(FluidMusicBackendTest, RenderWritesSilenceInsteadOfWaitingForTheBusyPlayer)
{
    constexpr int kBufferBytes = AudioDevice::kBufferFrames * AudioDevice::kFrameBytes;
    constexpr int kNoteMs = 3000;
    const QByteArray longNote = MidiBuilder().program(0, 0, 0).note(0, kNoteMs, 0, 60, 120).endAt(kNoteMs).build();
    ASSERT_EQ(music.open(write(QStringLiteral("long.mid"), longNote)), MusicOpenResult::Opened);
    ASSERT_TRUE(music.play());
    ASSERT_TRUE(waitForPosition(50)); // the note is sounding

    QList<qint16> buffer(kBufferBytes / 2, qint16(kAudible * 4));
    const auto renderInto = [&](QList<qint16> &samples) {
        music.render(reinterpret_cast<quint8 *>(samples.data()), kBufferBytes);
    };
    std::unique_lock busy = music.holdPlayer();
    // On a thread of its own, as the audio thread: trying a mutex that the same thread
    // holds is undefined.
    std::future<void> rendered = std::async(std::launch::async, [&] { renderInto(buffer); });
    const bool returned = rendered.wait_for(std::chrono::milliseconds(kWaitMs)) == std::future_status::ready;
    busy.unlock();
    rendered.get();
    ASSERT_TRUE(returned) << "render() waited for the player";
    EXPECT_EQ(peakOf(buffer), 0);

    renderInto(buffer);
    EXPECT_GT(peakOf(buffer), kAudible);
}

// The synthesizer loads on a thread of its own after open() has answered. Commands given
// before it is ready wait for it and then take effect in their order: here a seek past
// the note and a play, which must not sound the note at the beginning.
TEST_F(FluidMusicBackendTest, CommandsBeforeTheSynthesizerIsReadyTakeEffectInOrder)
{
    std::unique_lock busy = music.holdPlayer(); // the loader cannot finish while this is held
    openPiece(1500);
    EXPECT_FALSE(music.isLoaded());
    const qint64 mark = output.frames();
    std::future<bool> commands = std::async(std::launch::async, [&] { return music.seek(400) && music.play(); });
    EXPECT_EQ(commands.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout)
        << "a command went ahead of the synthesizer";
    busy.unlock();
    ASSERT_TRUE(commands.get());
    EXPECT_TRUE(music.isLoaded());
    EXPECT_EQ(music.mode(), MusicMode::Playing);
    ASSERT_TRUE(waitForPosition(700));
    EXPECT_GE(music.position(), 700);
    ASSERT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(300)));
    EXPECT_LE(peakOf(output.samples(mark)), kAudible) << "played from the beginning, not from the seek";
}

// The synthesizer and its instruments are made only when sound is about to be wanted:
// after prepare(), or at the first command that needs them; the menu's open alone does
// not make them.
TEST_F(FluidMusicBackendTest, SynthesizerIsMadeOnlyWhenWanted)
{
    openPiece(500);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(music.isLoaded()) << "made on open";
    music.prepare();
    EXPECT_TRUE(waitUntil([&] { return music.isLoaded(); }));
    EXPECT_EQ(music.mode(), MusicMode::Stopped);

    openPiece(500);
    EXPECT_FALSE(music.isLoaded());
    EXPECT_EQ(music.mode(), MusicMode::Stopped); // a command makes it and waits for it
    EXPECT_TRUE(music.isLoaded());
}

TEST_F(FluidMusicBackendTest, RefusesWhatItCannotPlay)
{
    struct Case
    {
        const char *name;
        std::function<QString()> path;
        QString soundFont;
        MusicOpenResult result;
    };
    const QString soundFont = QString::fromUtf8(FluidMusicBackend::kDefaultSoundFont);
    const Case cases[] = {
        {"missing file", [&] { return dir.filePath(QStringLiteral("none.mid")); }, soundFont,
         MusicOpenResult::FileNotReadable},
        {"a folder", [&] { return dir.path(); }, soundFont, MusicOpenResult::FileNotReadable},
        {"a WAV file", [&] { return write(QStringLiteral("a.mid"), makeWav(squareWave(1000, 100, 100))); }, soundFont,
         MusicOpenResult::NotAMidiFile},
        {"cut short", [&] { return write(QStringLiteral("b.mid"), noteThenSilence(500).left(30)); }, soundFont,
         MusicOpenResult::NotAMidiFile},
        {"no SoundFont", [&] { return write(QStringLiteral("c.mid"), noteThenSilence(500)); },
         dir.filePath(QStringLiteral("missing.sf2")), MusicOpenResult::NoAudioOutput},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FluidMusicBackend backend(device, c.soundFont);
        EXPECT_EQ(backend.open(c.path()), c.result);
        EXPECT_EQ(backend.mode(), MusicMode::NotReady);
        EXPECT_FALSE(backend.play());
        EXPECT_FALSE(backend.seek(0));
        EXPECT_EQ(backend.position(), 0);
    }
}

} // namespace
