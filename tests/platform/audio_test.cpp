#include "platform/audio.h"
#include "platform/mcierror.h"
#include "platform/mciinterpreter.h"

#include "casename.h"
#include "recordingbackend.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An Audio whose music is the command interpreter over a recording back end, as the
// program's session is over FluidSynth; it writes down every command string it is sent.
class InterpreterAudio final : public Audio
{
public:
    int sendMusicCommand(const QString &command, QString *answer, int answerCapacity) override
    {
        commands << command;
        return interpreter.execute(command, answer, answerCapacity);
    }
    bool playSound(const QString &, quint32) override { return true; }

    RecordingBackend backend;
    MciInterpreter interpreter{backend};
    QStringList commands;
};

const QString kMusic = QStringLiteral("/game/data/5thSunshine.mid");

struct MusicCallCase
{
    const char *name;
    bool opened;        // the music was opened first
    MusicMode mode;     // what the back end says it is doing
    std::function<QString(Audio &)> call; // makes the call; returns what it gave back
    QString result;
    QStringList commands;      // the command strings sent, in order
    QStringList backendCalls;  // what the interpreter did with them
};

QString code(int value)
{
    return QString::number(value);
}

class MusicCalls : public testing::TestWithParam<MusicCallCase>
{
};

// Each typed music call sends the device its fixed command strings, in order, and the
// interpreter carries them out.
TEST_P(MusicCalls, SendTheirCommandStrings)
{
    const MusicCallCase &c = GetParam();
    InterpreterAudio audio;
    if (c.opened) {
        ASSERT_EQ(audio.openMusic(kMusic), 0);
        audio.commands.clear();
        audio.backend.calls.clear();
    }
    audio.backend.modeAnswer = c.mode;
    EXPECT_EQ(c.call(audio), c.result);
    EXPECT_EQ(audio.commands, c.commands);
    EXPECT_EQ(audio.backend.calls, c.backendCalls);
}

const QString kNoDevice = code(int(MciError::UnknownDevice));

INSTANTIATE_TEST_SUITE_P(
    Table, MusicCalls,
    testing::Values(
        MusicCallCase{"Open", false, MusicMode::NotReady, [](Audio &a) { return code(a.openMusic(kMusic)); },
                      QStringLiteral("0"), {QStringLiteral("open ") + kMusic + QStringLiteral(" alias MIDI")},
                      {QStringLiteral("open ") + kMusic}},
        MusicCallCase{"PlayOnFromWhereItStands", true, MusicMode::Stopped,
                      [](Audio &a) { return code(a.playMusic()); }, QStringLiteral("0"),
                      {QStringLiteral("seek midi to -1"), QStringLiteral("play midi ")}, {QStringLiteral("play")}},
        MusicCallCase{"PlayFromStart", true, MusicMode::Stopped,
                      [](Audio &a) { return code(a.playMusicFromStart()); }, QStringLiteral("0"),
                      {QStringLiteral("stop midi "), QStringLiteral("seek midi to 0"), QStringLiteral("play midi ")},
                      {QStringLiteral("stop"), QStringLiteral("seek 0"), QStringLiteral("play")}},
        MusicCallCase{"StopRewinds", true, MusicMode::Playing, [](Audio &a) { return code(a.stopMusic()); },
                      QStringLiteral("0"), {QStringLiteral("stop midi "), QStringLiteral("seek midi to 0")},
                      {QStringLiteral("stop"), QStringLiteral("seek 0")}},
        MusicCallCase{"Close", true, MusicMode::Stopped, [](Audio &a) { return code(a.closeMusic()); },
                      QStringLiteral("0"), {QStringLiteral("Close MIDI notify")}, {QStringLiteral("close")}},
        MusicCallCase{"ModeWhilePlaying", true, MusicMode::Playing, [](Audio &a) { return a.musicMode(); },
                      QStringLiteral("playing"), {QStringLiteral("status midi mode")}, {QStringLiteral("mode")}},
        MusicCallCase{"PlayingWhilePlaying", true, MusicMode::Playing,
                      [](Audio &a) { return QString::number(a.isMusicPlaying()); }, QStringLiteral("1"),
                      {QStringLiteral("status midi mode")}, {QStringLiteral("mode")}},
        MusicCallCase{"PlayingOnceStopped", true, MusicMode::Stopped,
                      [](Audio &a) { return QString::number(a.isMusicPlaying()); }, QStringLiteral("0"),
                      {QStringLiteral("status midi mode")}, {QStringLiteral("mode")}},
        // Without an open device every command fails and reaches nothing.
        MusicCallCase{"PlayWithoutDevice", false, MusicMode::NotReady,
                      [](Audio &a) { return code(a.playMusic()); }, kNoDevice,
                      {QStringLiteral("seek midi to -1"), QStringLiteral("play midi ")}, {}},
        MusicCallCase{"ModeWithoutDevice", false, MusicMode::NotReady, [](Audio &a) { return a.musicMode(); },
                      QString(), {QStringLiteral("status midi mode")}, {}},
        MusicCallCase{"PlayingWithoutDevice", false, MusicMode::NotReady,
                      [](Audio &a) { return QString::number(a.isMusicPlaying()); }, QStringLiteral("0"),
                      {QStringLiteral("status midi mode")}, {}}),
    caseName);

} // namespace
