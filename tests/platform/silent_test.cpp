/*
 * Checks that, with SDL's audio driver set to one that cannot exist, the MCI string commands, the
 * sound effects and the audio session fail with the expected codes. Over two sessions they may
 * write at most one line to stderr. StderrCapture redirects descriptor 2 into a file in the test's
 * temporary folder while the test runs, then returns the lines that were written.
 */
#include "platform/audiosession.h"
#include "platform/effects.h"
#include "platform/mci.h"
#include "platform/mcierror.h"

#include "mediafiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr int kRounds = 50;

// Runs the game against an audio driver that does not exist, as on a machine without
// sound: everything must fail quietly.
class SilentTest : public testing::Test
{
protected:
    // Set once, before any test of the suite runs, so every AudioSession made here looks for the
    // absent driver.
    static void SetUpTestSuite() { qputenv("SDL_AUDIODRIVER", "sorakey-no-such-driver"); }

    QString write(const QString &name, const QByteArray &bytes) { return writeMediaFile(dir, name, bytes); }

    QTemporaryDir dir;
};

// Sends what goes to stderr into a file while it lives.
class StderrCapture
{
public:
    explicit StderrCapture(const QString &path)
        : m_path(path)
    {
        // Flushing first keeps text buffered before the capture out of the file.
        std::fflush(stderr);
        // The saved copy of descriptor 2 is what restore puts back.
        m_saved = dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(file, STDERR_FILENO);
        ::close(file);
    }

    ~StderrCapture() { restore(); }

    // Stops capturing and returns the lines written.
    QList<QByteArray> restore()
    {
        // The guard restores only once, whether the test or the destructor calls first. The file
        // is still read on every call.
        if (m_saved >= 0) {
            std::fflush(stderr);
            dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
            m_saved = -1;
        }
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().split('\n');
    }

private:
    QString m_path;
    int m_saved = -1;
};

// Two sessions one after the other, as two games in one run, and still one line at most.
TEST_F(SilentTest, EverythingFailsQuietlyWithoutAnAudioDevice)
{
    const QString music = write(QStringLiteral("bgm.mid"), MidiBuilder().note(0, 100, 0, 60, 100).endAt(400).build());
    const QString sound = write(QStringLiteral("pa.wav"), makeWav(squareWave(8000, 100, 4410)));
    const QString open = QStringLiteral("open ") + music + QStringLiteral(" alias MIDI");
    const char *gameCommands[] = {"seek midi to -1", "play midi ", "stop midi ", "seek midi to 0", "Close MIDI notify"};

    StderrCapture capture(dir.filePath(QStringLiteral("stderr.txt")));
    for (int game = 1; game <= 2; ++game) {
        SCOPED_TRACE(game);
        AudioSession session;
        for (int round = 0; round < kRounds; ++round) {
            // Opening fails for lack of output, and the later commands on the midi alias get
            // UnknownDevice.
            EXPECT_EQ(Mci::mciSendString(open), static_cast<int>(MciError::NoAudioOutput));
            for (const char *command : gameCommands)
                EXPECT_EQ(Mci::mciSendString(QString::fromLatin1(command)), static_cast<int>(MciError::UnknownDevice));
            // The answer starts non-empty, so the check below shows that a failed status clears
            // it.
            QString answer = QStringLiteral("(untouched)");
            EXPECT_NE(Mci::mciSendString(QStringLiteral("status midi mode"), &answer), 0);
            EXPECT_TRUE(answer.isEmpty());

            EXPECT_FALSE(Effects::PlaySound(sound, Effects::kSndAsync));
            EXPECT_TRUE(Effects::PlaySound(QString(), 0));
        }
        EXPECT_FALSE(session.device().isOpen());
        EXPECT_FALSE(session.device().lastError().isEmpty());
    }
    QList<QByteArray> lines = capture.restore();
    // A trailing newline leaves an empty entry after the split. Dropping empty entries counts only
    // written lines.
    lines.removeAll(QByteArray());

    // The limit of one line covers 2 sessions of 50 rounds each, that is 100 rounds. The joined
    // lines are printed if the check fails.
    EXPECT_LE(lines.size(), 1) << lines.join('\n').toStdString();
}

} // namespace
