/*
 * Tests drive MciInterpreter through execute, which takes a command text, an answer string and its
 * capacity, and returns 0 or the integer of an MciError. The interpreter passes work on to a
 * RecordingBackend: its calls list records each request that reached the back end, and its
 * modeAnswer, positionAnswer, openResult and commandResult fields set what it reports. Most tests
 * first open the device under the alias MIDI and clear the recorded calls, so that only the calls
 * of the commands under test are compared.
 */
#include "platform/mci.h"
#include "platform/mciinterpreter.h"
#include "platform/musicbackend.h"

#include "recordingbackend.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The code execute returns on success; errors are compared as the integer of their MciError,
// through code.
constexpr int kOk = 0;

int code(MciError error)
{
    return static_cast<int>(error);
}

class MciInterpreterTest : public testing::Test
{
protected:
    // Sends command and returns its code; the answer goes to answer.
    int send(const QString &command, int capacity = Mci::kAnswerCapacity)
    {
        // The marker shows when execute leaves the answer alone: every command here expects either
        // an empty answer or a real one, so a left-over marker fails the comparison.
        answer = QStringLiteral("(untouched)");
        return interpreter.execute(command, &answer, capacity);
    }

    // Opens the device as the game does and forgets the calls so far.
    void openAsTheGame()
    {
        // A failing ASSERT in this helper returns only from the helper, so the test goes on with
        // no device open and fails later on its own checks.
        ASSERT_EQ(send(QStringLiteral("open /game/data/5thSunshine.mid alias MIDI")), kOk);
        // Without this the open call would stay in calls and spoil every later comparison of the
        // recorded calls.
        backend.calls.clear();
    }

    RecordingBackend backend;
    // Built from backend, which is declared first and so is constructed before it.
    MciInterpreter interpreter{backend};
    QString answer;
};

TEST_F(MciInterpreterTest, CarriesOutTheGameCommandsAsSent)
{
    struct Step
    {
        const char *command;
        MusicMode mode; // what the back end reports during the step
        QStringList calls;
        const char *answer;
    };
    // The game's own sequence: a seek to -1 reaches no back end, status answers the mode as text,
    // and close takes a trailing notify.
    const Step steps[] = {
        {"open /game/data/5thSunshine.mid alias MIDI", MusicMode::Stopped, {QStringLiteral("open /game/data/5thSunshine.mid")}, ""},
        {"seek midi to -1", MusicMode::Stopped, {}, ""},
        {"play midi ", MusicMode::Playing, {QStringLiteral("play")}, ""},
        {"status midi mode", MusicMode::Playing, {QStringLiteral("mode")}, "playing"},
        {"status midi mode", MusicMode::Stopped, {QStringLiteral("mode")}, "stopped"},
        {"stop midi ", MusicMode::Stopped, {QStringLiteral("stop")}, ""},
        {"seek midi to 0", MusicMode::Stopped, {QStringLiteral("seek 0")}, ""},
        {"play midi ", MusicMode::Playing, {QStringLiteral("play")}, ""},
        {"Close MIDI notify", MusicMode::Playing, {QStringLiteral("close")}, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.command);
        // Calls are cleared and the mode is set before each step, so each step is compared on its
        // own.
        backend.calls.clear();
        backend.modeAnswer = step.mode;
        EXPECT_EQ(send(QString::fromLatin1(step.command)), kOk);
        EXPECT_EQ(backend.calls, step.calls);
        EXPECT_EQ(answer, QString::fromLatin1(step.answer));
    }
    // After the close no alias is held.
    EXPECT_TRUE(interpreter.openAlias().isEmpty());
}

TEST_F(MciInterpreterTest, MatchesTheAliasAndKeywordsInAnyCase)
{
    openAsTheGame();
    const char *commands[] = {"play midi", "PLAY MIDI", "Play Midi", "pLaY mIdI notify", "STOP midi NOTIFY",
                              "Seek MIDI To 0", "STATUS Midi MODE"};
    for (const char *command : commands) {
        SCOPED_TRACE(command);
        backend.calls.clear();
        EXPECT_EQ(send(QString::fromLatin1(command)), kOk);
        // Each spelling, with or without notify, reaches the back end exactly once.
        EXPECT_EQ(backend.calls.size(), 1);
    }
    EXPECT_EQ(send(QStringLiteral("Close MIDI notify")), kOk);
    // The close released the alias, so the same status now finds no device.
    EXPECT_EQ(send(QStringLiteral("status midi mode")), code(MciError::UnknownDevice));
}

TEST_F(MciInterpreterTest, TakesThePathWholeUpToTheLastAlias)
{
    struct Case
    {
        const char *command;
        const char *path;
        const char *alias;
    };
    // The path is all that lies between open and the last alias word, blanks included, as the
    // second case shows with alias twice inside the path; quotes are stripped, backslashes kept
    // and a trailing notify dropped.
    const Case cases[] = {
        {"open /tmp/my music/a b.mid alias MIDI", "/tmp/my music/a b.mid", "MIDI"},
        {"open /home/u/alias dir/x alias y.mid alias MIDI", "/home/u/alias dir/x alias y.mid", "MIDI"},
        {"open \"/tmp/quoted name.mid\" alias bgm", "/tmp/quoted name.mid", "bgm"},
        {"OPEN /tmp/a.mid ALIAS Midi", "/tmp/a.mid", "Midi"},
        {"open   /tmp/a.mid   alias   MIDI   ", "/tmp/a.mid", "MIDI"},
        {"open C:\\Program Files\\Game\\data\\a.mid alias MIDI notify", "C:\\Program Files\\Game\\data\\a.mid", "MIDI"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // A fresh back end and interpreter for each case, since an interpreter that already holds
        // a device refuses a second open.
        RecordingBackend fresh;
        MciInterpreter device(fresh);
        QString text;
        EXPECT_EQ(device.execute(QString::fromLatin1(c.command), &text, Mci::kAnswerCapacity), kOk);
        EXPECT_EQ(fresh.calls, QStringList{QStringLiteral("open ") + QString::fromLatin1(c.path)});
        EXPECT_EQ(device.openAlias(), QString::fromLatin1(c.alias));
    }
}

TEST_F(MciInterpreterTest, RefusesWhatItDoesNotKnowAndChangesNothing)
{
    openAsTheGame();
    struct Case
    {
        const char *command;
        MciError error;
    };
    // Each command fails before reaching the back end; a second open is refused as AliasInUse for
    // the same alias in any case, as DeviceBusy for another, and extra words after the alias are
    // found first.
    const Case cases[] = {
        {"", MciError::UnknownCommand},
        {"   ", MciError::UnknownCommand},
        {"jump midi", MciError::UnknownCommand},
        {"playmidi", MciError::UnknownCommand},
        {"play", MciError::MissingParameter},
        {"play other", MciError::UnknownDevice},
        {"stop mid", MciError::UnknownDevice},
        {"close midi2 notify", MciError::UnknownDevice},
        {"play midi now", MciError::UnexpectedWords},
        {"seek midi", MciError::MissingParameter},
        {"seek midi to", MciError::MissingParameter},
        {"seek midi from 0", MciError::UnexpectedWords},
        {"seek midi to zero", MciError::BadPosition},
        {"seek midi to 10 20", MciError::UnexpectedWords},
        {"status midi", MciError::MissingParameter},
        {"status midi volume", MciError::UnexpectedWords},
        {"status other mode", MciError::UnknownDevice},
        {"open /tmp/b.mid", MciError::MissingParameter},
        {"open alias MIDI", MciError::MissingParameter},
        {"open /tmp/b.mid alias", MciError::MissingParameter},
        {"open /tmp/b.mid alias MIDI", MciError::AliasInUse},
        {"open /tmp/b.mid alias midi", MciError::AliasInUse},
        {"open /tmp/b.mid alias other", MciError::DeviceBusy},
        {"open /tmp/b.mid alias other two", MciError::UnexpectedWords},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(send(QString::fromLatin1(c.command)), code(c.error));
        // Every error leaves the answer empty, not the marker.
        EXPECT_TRUE(answer.isEmpty());
    }
    EXPECT_TRUE(backend.calls.isEmpty());
    // None of the refused commands touched the open device.
    EXPECT_EQ(interpreter.openAlias(), QStringLiteral("MIDI"));
}

TEST_F(MciInterpreterTest, CommandsToADeviceNotOpenFail)
{
    // The game's commands without an open first.
    for (const char *command : {"seek midi to -1", "play midi ", "status midi mode", "stop midi ", "seek midi to 0",
                                "Close MIDI notify"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(QString::fromLatin1(command)), code(MciError::UnknownDevice));
        EXPECT_TRUE(answer.isEmpty());
    }
    EXPECT_TRUE(backend.calls.isEmpty());
}

TEST_F(MciInterpreterTest, AFailedOpenLeavesNoDevice)
{
    // Each back end open failure maps to its own error.
    const std::pair<MusicOpenResult, MciError> cases[] = {
        {MusicOpenResult::FileNotReadable, MciError::FileNotReadable},
        {MusicOpenResult::NotAMidiFile, MciError::NotAMidiFile},
        {MusicOpenResult::NoAudioOutput, MciError::NoAudioOutput},
    };
    for (const auto &[result, error] : cases) {
        SCOPED_TRACE(static_cast<int>(error));
        backend.openResult = result;
        backend.calls.clear();
        EXPECT_EQ(send(QStringLiteral("open /tmp/a.mid alias MIDI")), code(error));
        EXPECT_EQ(send(QStringLiteral("play midi ")), code(MciError::UnknownDevice));
        // The open reached the back end, yet no device was kept.
        EXPECT_EQ(backend.calls, QStringList{QStringLiteral("open /tmp/a.mid")});
        EXPECT_TRUE(interpreter.openAlias().isEmpty());
    }
}

TEST_F(MciInterpreterTest, ReportsBackEndFailures)
{
    openAsTheGame();
    // With the back end failing every command, play, stop and seek report DeviceFailed.
    backend.commandResult = false;
    for (const char *command : {"play midi", "stop midi", "seek midi to 0"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(QString::fromLatin1(command)), code(MciError::DeviceFailed));
    }
}

TEST_F(MciInterpreterTest, SeeksToTheGivenPosition)
{
    openAsTheGame();
    // Negative positions make no back end call, with or without notify, and start means position
    // 0.
    const std::pair<const char *, QStringList> cases[] = {
        {"seek midi to 0", {QStringLiteral("seek 0")}},
        {"seek midi to 1500", {QStringLiteral("seek 1500")}},
        {"seek midi to start", {QStringLiteral("seek 0")}},
        {"seek midi to -1", {}},
        {"seek midi to -250 notify", {}},
    };
    for (const auto &[command, calls] : cases) {
        SCOPED_TRACE(command);
        backend.calls.clear();
        EXPECT_EQ(send(QString::fromLatin1(command)), kOk);
        EXPECT_EQ(backend.calls, calls);
    }
}

TEST_F(MciInterpreterTest, StatusAnswersTheModeAndPosition)
{
    openAsTheGame();
    const std::pair<MusicMode, const char *> modes[] = {
        {MusicMode::Playing, "playing"},
        {MusicMode::Stopped, "stopped"},
        {MusicMode::NotReady, "not ready"},
    };
    for (const auto &[mode, text] : modes) {
        backend.modeAnswer = mode;
        EXPECT_EQ(send(QStringLiteral("status midi mode")), kOk);
        EXPECT_EQ(answer, QString::fromLatin1(text));
    }

    // The position is answered as a decimal number.
    backend.positionAnswer = 1234;
    EXPECT_EQ(send(QStringLiteral("status MIDI position")), kOk);
    EXPECT_EQ(answer, QStringLiteral("1234"));
}

TEST_F(MciInterpreterTest, PauseStopsUntilResumedOrPlayed)
{
    openAsTheGame();
    backend.modeAnswer = MusicMode::Playing;
    EXPECT_EQ(send(QStringLiteral("pause midi")), kOk);
    EXPECT_EQ(send(QStringLiteral("status midi mode")), kOk);
    // The back end still reports Playing, so the paused state is kept by the interpreter.
    EXPECT_EQ(answer, QStringLiteral("paused"));

    for (const char *command : {"resume midi", "play midi"}) {
        SCOPED_TRACE(command);
        backend.modeAnswer = MusicMode::Playing;
        ASSERT_EQ(send(QStringLiteral("pause midi")), kOk);
        ASSERT_EQ(send(QString::fromLatin1(command)), kOk);
        backend.modeAnswer = MusicMode::Playing;
        EXPECT_EQ(send(QStringLiteral("status midi mode")), kOk);
        EXPECT_EQ(answer, QStringLiteral("playing"));
    }
    // A stop after a pause is a plain stop.
    ASSERT_EQ(send(QStringLiteral("pause midi")), kOk);
    ASSERT_EQ(send(QStringLiteral("stop midi")), kOk);
    EXPECT_EQ(send(QStringLiteral("status midi mode")), kOk);
    EXPECT_EQ(answer, QStringLiteral("stopped"));
    // Four pauses and one stop give five stop calls, so each pause reaches the back end as a stop.
    EXPECT_EQ(backend.calls.count(QStringLiteral("stop")), 5);
}

TEST_F(MciInterpreterTest, CutsTheAnswerToTheCapacity)
{
    openAsTheGame();
    backend.modeAnswer = MusicMode::NotReady;
    // The capacity counts one place for a terminator: 10 holds all nine characters of not ready, 9
    // keeps eight, 1 and anything below keep none, and a large capacity cuts nothing.
    const std::pair<int, const char *> cases[] = {
        {Mci::kAnswerCapacity, "not ready"},
        {10, "not ready"},
        {9, "not read"},
        {4, "not"},
        {1, ""},
        {0, ""},
        {-5, ""},
        {100000, "not ready"},
    };
    for (const auto &[capacity, text] : cases) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(send(QStringLiteral("status midi mode"), capacity), kOk);
        EXPECT_EQ(answer, QString::fromLatin1(text));
    }
    // A null answer with no capacity still succeeds.
    EXPECT_EQ(interpreter.execute(QStringLiteral("status midi mode"), nullptr, 0), kOk);
}

TEST_F(MciInterpreterTest, IgnoresTrailingAndRepeatedBlanks)
{
    openAsTheGame();
    backend.modeAnswer = MusicMode::Playing;
    // Tabs count as blanks too.
    for (const char *command : {"status midi mode   ", "status  midi\tmode", "  status midi mode", "status midi mode\t "}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(send(QString::fromLatin1(command)), kOk);
        EXPECT_EQ(answer, QStringLiteral("playing"));
    }
}

TEST_F(MciInterpreterTest, CloseReleasesTheDeviceForAnotherOpen)
{
    openAsTheGame();
    EXPECT_EQ(send(QStringLiteral("close midi")), kOk);
    EXPECT_EQ(send(QStringLiteral("play midi")), code(MciError::UnknownDevice));
    EXPECT_EQ(send(QStringLiteral("open /tmp/other.mid alias bgm")), kOk);
    EXPECT_EQ(send(QStringLiteral("play BGM")), kOk);
    // The calls were not cleared after the open, so they show the close, the new open and the play
    // sent to the alias bgm written as BGM.
    EXPECT_EQ(backend.calls,
              (QStringList{QStringLiteral("close"), QStringLiteral("open /tmp/other.mid"), QStringLiteral("play")}));
}

} // namespace
