#include "platform/audiosession.h"
#include "platform/effects.h"
#include "platform/mci.h"
#include "platform/mcierror.h"

#include "diskoutput.h"
#include "mediafiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <SDL.h>
#include <SDL_mixer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

constexpr int kAudible = 300;   // far above the synthesizer's dither, far below a note
constexpr int kEffectLevel = 12000;
constexpr int kSilence = 100;

int code(MciError error)
{
    return static_cast<int>(error);
}

// A piece of one loud note of noteMs at its beginning, lengthMs long.
QByteArray notePiece(qint64 noteMs, qint64 lengthMs)
{
    return MidiBuilder().program(0, 0, 0).note(0, noteMs, 0, 60, 120).endAt(lengthMs).build();
}

class AudioSessionTest : public testing::Test
{
protected:
    QString write(const QString &name, const QByteArray &bytes) { return writeMediaFile(dir, name, bytes); }

    static QString openCommand(const QString &path) { return QStringLiteral("open ") + path + QStringLiteral(" alias MIDI"); }

    // The output from mark on, once ms of it have been written.
    QList<qint16> outputAfter(qint64 mark, int ms)
    {
        EXPECT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(ms)));
        return output.samples(mark);
    }

    DiskOutput &output = DiskOutput::use();
    QTemporaryDir dir;
};

// The game's own command strings, through the entry point, from a folder whose path
// holds blanks.
TEST_F(AudioSessionTest, RunsTheGameCommands)
{
    AudioSession session;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("my game/data")));
    const QString path = write(QStringLiteral("my game/data/bgm.mid"), notePiece(100, 400));
    QString answer;
    const auto status = [&] {
        EXPECT_EQ(Mci::mciSendString(QStringLiteral("status midi mode"), &answer, Mci::kAnswerCapacity), 0);
        return answer;
    };

    ASSERT_EQ(Mci::mciSendString(openCommand(path)), 0);
    EXPECT_EQ(Mci::mciSendString(QStringLiteral("seek midi to -1")), 0);
    EXPECT_EQ(status(), QStringLiteral("stopped"));
    EXPECT_EQ(Mci::mciSendString(QStringLiteral("play midi ")), 0);
    EXPECT_EQ(status(), QStringLiteral("playing"));
    ASSERT_TRUE(waitUntil([&] { return status() != QStringLiteral("playing"); }));
    EXPECT_EQ(answer, QStringLiteral("stopped"));

    // The once-a-second check of the game restarts the music.
    const qint64 mark = output.frames();
    EXPECT_EQ(Mci::mciSendString(QStringLiteral("stop midi ")), 0);
    EXPECT_EQ(Mci::mciSendString(QStringLiteral("seek midi to 0")), 0);
    EXPECT_EQ(Mci::mciSendString(QStringLiteral("play midi ")), 0);
    EXPECT_EQ(status(), QStringLiteral("playing"));
    EXPECT_GT(peakOf(outputAfter(mark, 250)), kAudible);

    EXPECT_EQ(Mci::mciSendString(QStringLiteral("Close MIDI notify")), 0);
    EXPECT_NE(Mci::mciSendString(QStringLiteral("status midi mode"), &answer), 0);
}

TEST_F(AudioSessionTest, PlaySoundPlaysAndStopsTheGameEffects)
{
    AudioSession session;
    // The output opens in the background, and opening it starts its file afresh.
    ASSERT_TRUE(session.device().isOpen()) << session.device().lastError().toStdString();
    const QString path = write(QStringLiteral("pa.wav"), makeWav(squareWave(kEffectLevel, 100, int(DiskOutput::framesIn(500)))));
    const qint64 mark = output.frames();
    ASSERT_TRUE(Effects::PlaySound(path, Effects::kSndAsync));
    ASSERT_TRUE(output.waitForFrame(mark + DiskOutput::framesIn(100)));
    EXPECT_TRUE(Effects::PlaySound(QString(), 0));

    const QList<qint16> sound = outputAfter(mark, 600);
    EXPECT_GT(framesAtLevel(sound, kEffectLevel), 0);
    EXPECT_LT(DiskOutput::msOf(lastLoudFrame(sound, kSilence)), 400);
    EXPECT_FALSE(Effects::PlaySound(dir.filePath(QStringLiteral("missing.wav")), Effects::kSndAsync));
}

// At rest the output is closed, so that no audio thread runs: after the quiet delay with
// nothing sounding, but never while the music plays or rings out. The next sound opens
// it again and is heard whole, music included, however often this happens; so does
// prepareOutput(), without a sound.
TEST_F(AudioSessionTest, OutputIsClosedAtRestAndOpensForTheNextSound)
{
    using namespace std::chrono_literals;
    AudioSession session(QString::fromUtf8(FluidMusicBackend::kDefaultSoundFont), 300ms);
    const auto closedAtRest = [&] { return waitUntil([&] { return !session.device().isOpen(); }); };
    ASSERT_TRUE(closedAtRest()) << "never closed after start-up";

    const QString effect = write(QStringLiteral("pa.wav"), makeWav(squareWave(kEffectLevel, 100, int(DiskOutput::framesIn(200)))));
    ASSERT_TRUE(Effects::PlaySound(effect, Effects::kSndAsync));
    EXPECT_TRUE(session.device().isOpen());
    // Opening starts the driver's file afresh: the effect is at its beginning.
    EXPECT_GT(framesAtLevel(outputAfter(0, 250), kEffectLevel), DiskOutput::framesIn(150));
    ASSERT_TRUE(closedAtRest()) << "never closed after the effect";

    session.prepareOutput();
    EXPECT_TRUE(waitUntil([&] { return session.device().isOpen(); }));
    ASSERT_TRUE(closedAtRest()) << "never closed after prepareOutput()";

    // A piece three times as long as the quiet delay keeps the output open to its end.
    ASSERT_EQ(Mci::mciSendString(openCommand(write(QStringLiteral("bgm.mid"), notePiece(900, 900)))), 0);
    ASSERT_TRUE(closedAtRest()) << "never closed after the open command";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(Mci::mciSendString(QStringLiteral("seek midi to 0")), 0);
        ASSERT_EQ(Mci::mciSendString(QStringLiteral("play midi ")), 0);
        ASSERT_TRUE(session.device().isOpen());
        const QList<qint16> music = outputAfter(0, 800);
        EXPECT_GT(peakOf(music), kAudible) << "the music was not heard after the output opened again";
        EXPECT_GT(DiskOutput::msOf(lastLoudFrame(music, kAudible)), 700) << "the output closed under the music";
        EXPECT_TRUE(session.device().isOpen());
        ASSERT_TRUE(closedAtRest()) << "never closed after the music";
        QString answer;
        EXPECT_EQ(Mci::mciSendString(QStringLiteral("status midi mode"), &answer, Mci::kAnswerCapacity), 0);
        EXPECT_EQ(answer, QStringLiteral("stopped"));
    }
}

// The entry points reach the newest live session, the one before it again once that
// ends, and none after the last has ended.
TEST_F(AudioSessionTest, EntryPointsGoToTheCurrentSessionAndFailQuietlyWithoutOne)
{
    const QString open = openCommand(write(QStringLiteral("bgm.mid"), notePiece(100, 400)));
    const QString effect = write(QStringLiteral("pa.wav"), makeWav(squareWave(kEffectLevel, 100, 4410)));
    const QString statusMode = QStringLiteral("status midi mode");
    QString answer;
    const auto expectNoSession = [&] {
        answer = QStringLiteral("(untouched)");
        EXPECT_EQ(Mci::mciSendString(statusMode, &answer), code(MciError::NoAudioSession));
        EXPECT_TRUE(answer.isEmpty());
        EXPECT_EQ(Mci::mciSendString(open), code(MciError::NoAudioSession));
        EXPECT_FALSE(Effects::PlaySound(effect, Effects::kSndAsync));
        EXPECT_FALSE(Effects::PlaySound(QString(), 0));
    };

    {
        SCOPED_TRACE("before any session");
        expectNoSession();
    }
    {
        AudioSession first;
        {
            AudioSession second;
            ASSERT_EQ(Mci::mciSendString(open), 0);
            EXPECT_EQ(second.sendMusicCommand(statusMode, &answer), 0);
            EXPECT_EQ(answer, QStringLiteral("stopped"));
            EXPECT_EQ(first.sendMusicCommand(statusMode, &answer), code(MciError::UnknownDevice));
            EXPECT_TRUE(Effects::PlaySound(effect, Effects::kSndAsync));
        }
        // Back at the first session, which has opened no music.
        EXPECT_EQ(Mci::mciSendString(statusMode, &answer), code(MciError::UnknownDevice));
        ASSERT_EQ(Mci::mciSendString(open), 0);
        EXPECT_EQ(first.sendMusicCommand(statusMode, &answer), 0);
        EXPECT_TRUE(Effects::PlaySound(effect, Effects::kSndAsync));
        EXPECT_TRUE(Effects::PlaySound(QString(), 0));
    }
    {
        SCOPED_TRACE("after the last session");
        expectNoSession();
    }
}

// A second game after the first has ended: the first session closes everything it
// opened, though its music and an effect are still playing, and the second plays both
// anew.
TEST_F(AudioSessionTest, ASecondSessionPlaysAfterTheFirstHasEnded)
{
    const QString open = openCommand(write(QStringLiteral("bgm.mid"), notePiece(2000, 2000)));
    const QString effect = write(QStringLiteral("pa.wav"), makeWav(squareWave(kEffectLevel, 100, int(DiskOutput::framesIn(200)))));
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE(game);
        {
            AudioSession session;
            ASSERT_TRUE(session.device().isOpen()) << session.device().lastError().toStdString();

            const qint64 effectMark = output.frames();
            ASSERT_TRUE(Effects::PlaySound(effect, Effects::kSndAsync));
            EXPECT_GT(framesAtLevel(outputAfter(effectMark, 250), kEffectLevel), DiskOutput::framesIn(150));

            const qint64 musicMark = output.frames();
            ASSERT_EQ(Mci::mciSendString(open), 0);
            ASSERT_EQ(Mci::mciSendString(QStringLiteral("play midi ")), 0);
            EXPECT_GT(peakOf(outputAfter(musicMark, 250)), kAudible);
            ASSERT_TRUE(Effects::PlaySound(effect, Effects::kSndAsync));
        }
        EXPECT_EQ(Mix_GetMusicHookData(), nullptr) << "the music hook is still set";
        EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the mixer is still open";
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio is still running";
        EXPECT_EQ(Mci::mciSendString(QStringLiteral("status midi mode")), code(MciError::NoAudioSession));
    }
}

// The screens' threads may call the entry points while the program's sessions begin and
// end: a call reaches a live session or none, never one being taken apart.
TEST_F(AudioSessionTest, EntryPointCallsMeetSessionsComingAndGoing)
{
    constexpr int kSessions = 10;
    const QString effect = write(QStringLiteral("pa.wav"), makeWav(squareWave(kEffectLevel, 100, 441)));
    std::atomic<bool> done{false};
    std::atomic<int> unexpected{0};
    const auto keepCalling = [&](const std::function<bool()> &call) {
        return std::thread([&, call] {
            while (!done.load()) {
                if (!call())
                    unexpected.fetch_add(1);
            }
        });
    };
    std::thread music = keepCalling([] {
        const int result = Mci::mciSendString(QStringLiteral("status midi mode"));
        return result == code(MciError::UnknownDevice) || result == code(MciError::NoAudioSession);
    });
    std::thread effects = keepCalling([&] {
        Effects::PlaySound(effect, Effects::kSndAsync);
        Effects::PlaySound(QString(), 0);
        return true;
    });

    for (int i = 0; i < kSessions; ++i) {
        AudioSession session;
        EXPECT_EQ(session.sendMusicCommand(QStringLiteral("status midi mode")), code(MciError::UnknownDevice));
    }
    done.store(true);
    music.join();
    effects.join();
    EXPECT_EQ(unexpected.load(), 0);
}

} // namespace
