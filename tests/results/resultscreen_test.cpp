#include "platform/translations.h"
#include "results/evaluation.h"
#include "results/resultscreen.h"
#include "screens/screentesting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

namespace {

using namespace ScreenTesting;

// A result screen over a course of 100 keys, 4 of them wrong, in 20 seconds.
class ResultScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g.strCourse = QStringLiteral("file");
        g.intNetRanking = 1;
        g.strUserName = QStringLiteral("guest");
        g.intAllType = 100;
        g.intDiffType = 4;
        g.lngTime = 2000;
        g.strIniPath = folder.file(QStringLiteral("setting.ini"));
        evaluateCourse(g);
    }

    template<typename T>
    T *child(QWidget *screen, const char *name) const
    {
        return screen->findChild<T *>(QLatin1String(name));
    }

    ProgramFolder folder;
    Globals g;
};

// The player presses Enter and Escape at the window while the server takes its time:
// the keys are dropped, not handed to the window once OK comes on, so the outcome
// stays on the screen until the player closes it.
TEST_F(ResultScreenTest, KeysDuringTheRegistrationAreDropped)
{
    RankingServer server;
    server.answerDelayMs = 300;
    g.rankingServer = server.address();
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    server.onRequest = [&] {
        // As the window system delivers them: queued, handled by whichever event loop
        // runs next.
        QWindow *window = screen.windowHandle();
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape, Qt::Key_Space}) {
            const QString text = key == Qt::Key_Return ? QStringLiteral("\r")
                                 : key == Qt::Key_Escape ? QString(QChar(27))
                                                         : QStringLiteral(" ");
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, QEvent::KeyPress, key, Qt::NoModifier, text);
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                window, QEvent::KeyRelease, key, Qt::NoModifier, text);
        }
    };

    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_EQ(server.requestLines().size(), 1);
    // Anything still queued would be handled now.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(child<QLabel>(&screen, "Label2")->text(), ResultScreen::kRegistered);
    QTest::keyClick(&screen, Qt::Key_Return);
    EXPECT_FALSE(screen.isVisible());
}

// Points that a check code cannot carry: nothing is sent, and the status says why
// rather than blaming the server.
TEST_F(ResultScreenTest, OutOfRangeFiguresAreNotSentAndSaySo)
{
    g.intAllType = 32767;
    g.intDiffType = 0;
    g.lngTime = 100; // 32767 keys per second
    evaluateCourse(g);
    RankingServer server;
    g.rankingServer = server.address();
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_EQ(child<QLabel>(&screen, "Label2")->text(), ResultScreen::kOutOfRange);
    EXPECT_FALSE(child<QPushButton>(&screen, "RegistBtn")->isVisible());
    EXPECT_TRUE(server.requestLines().isEmpty());
    EXPECT_FALSE(folder.exists(QStringLiteral("Score.htm")));
}

// The standard dialogs speak Japanese.
TEST(StandardDialogs, SpeakJapanese)
{
    QInputDialog prompt;
    prompt.show();
    const auto *buttons = prompt.findChild<QDialogButtonBox *>();
    ASSERT_NE(buttons, nullptr);
    EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
    EXPECT_EQ(QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Yes).button(QDialogButtonBox::Yes)->text(),
              QStringLiteral("はい(&Y)"));
}

} // namespace
