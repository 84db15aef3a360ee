#include "casename.h"
#include "common/shiftjis.h"
#include "platform/download.h"
#include "platform/twips.h"
#include "platform/translations.h"
#include "results/evaluation.h"
#include "results/resultscreen.h"
#include "screens/screentesting.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QElapsedTimer>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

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

// --- What the registration shows ---

// The server's answer names the place: it follows the registered message.
TEST_F(ResultScreenTest, PlaceFromTheAnswerFollowsTheRegisteredMessage)
{
    RankingServer server;
    server.answer = "<html><head><meta name=\"sorakey-place\" content=\"3\"></head><body>3</body></html>";
    g.rankingServer = server.address();
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_EQ(child<QLabel>(&screen, "Label2")->text(), QStringLiteral("正常に登録されました　ファイルコースで 3 位です"));
}

// A server that takes the connection and never answers: the status counts the seconds
// meanwhile, and the failure, naming the address, comes when the time is up.
TEST_F(ResultScreenTest, SilentServerIsCountedThenFails)
{
    using namespace std::chrono_literals;
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket *> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket *socket = silent.nextPendingConnection())
            held.append(socket);
    });
    g.rankingServer = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    constexpr auto kTimeout = 2300ms;
    ResultScreen screen(g, GameFiles(folder.path()), nullptr, [&](const QByteArray &address, const QString &path) {
        const Download::Answer answer = Download::fetch(address, path, kTimeout);
        return Registration::Answer{answer.status, answer.body, answer.saved};
    });
    auto *status = child<QLabel>(&screen, "Label2");
    QStringList shown;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (shown.isEmpty() || shown.back() != status->text())
            shown.append(status->text());
    });
    watch.start(20);
    QElapsedTimer clock;
    clock.start();
    screen.show();

    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 10000));
    EXPECT_GE(clock.elapsed(), 2300);
    EXPECT_EQ(held.size(), 1);
    EXPECT_TRUE(shown.contains(ResultScreen::kRegistering + QStringLiteral("\r\n") + ResultScreen::kWaiting.arg(1)))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(shown.contains(ResultScreen::kRegistering + QStringLiteral("\r\n") + ResultScreen::kWaiting.arg(2)))
        << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(status->text(), ResultScreen::kRegistrationFailed + QStringLiteral("\r\n（接続先：%1）").arg(g.rankingServer));
    EXPECT_TRUE(child<QPushButton>(&screen, "RegistBtn")->isVisible());
}

// --- The comment travels as the player reads it ---

struct CommentCase
{
    const char *name;
    QString typed;
    QString noticeHolds; // empty: taken as typed, without a notice
    QString shownAfter;  // the text in the box after the notice
    QString retyped;     // what the player then leaves in the box before OK
    QString sent;
};

class CommentRule : public ResultScreenTest, public testing::WithParamInterface<CommentCase>
{
};

// The comment's value in the request line, from its Shift-JIS bytes.
QString sentComment(const QByteArray &requestLine)
{
    const qsizetype from = requestLine.indexOf("&Comment=") + 9;
    const QByteArray value = requestLine.mid(from, requestLine.indexOf("&HiScore=") - from);
    return ShiftJis::decode(QByteArray::fromPercentEncoding(value)).text;
}

TEST_P(CommentRule, RefusesOrReplacesWithANotice)
{
    const CommentCase &c = GetParam();
    g.strCourse = QStringLiteral("normal"); // a new personal best: the prompt comes up
    RankingServer server;
    g.rankingServer = server.address();
    ModalDriver driver;
    QStringList labels;
    QStringList boxTexts;
    driver.onModal = [&](QWidget *modal) {
        auto *prompt = qobject_cast<QInputDialog *>(modal);
        if (!prompt)
            return false;
        labels.append(prompt->labelText());
        boxTexts.append(prompt->textValue());
        if (labels.size() == 1)
            prompt->setTextValue(c.typed);
        else
            prompt->setTextValue(c.retyped);
        if (labels.size() > 3)
            prompt->reject(); // a prompt that never takes the comment
        else
            prompt->accept();
        return true;
    };
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));

    ASSERT_EQ(server.requestLines().size(), 1);
    EXPECT_EQ(sentComment(server.requestLines().front()), c.sent);
    EXPECT_EQ(g.strComment, c.sent);
    const QString prompt = QStringLiteral("ネットランキング用のコメントを入力してください");
    EXPECT_EQ(labels.value(0), prompt);
    if (c.noticeHolds.isEmpty()) {
        EXPECT_EQ(labels.size(), 1);
        return;
    }
    ASSERT_EQ(labels.size(), 2) << labels.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(labels[1].startsWith(prompt));
    EXPECT_TRUE(labels[1].contains(c.noticeHolds)) << labels[1].toStdString();
    EXPECT_EQ(boxTexts[1], c.shownAfter);
}

const CommentCase kComments[] = {
    {"PlainTextAsTyped", QStringLiteral("よろしく #1&2"), {}, {}, {}, QStringLiteral("よろしく #1&2")},
    {"EmojiIsRefused", QStringLiteral("最高😀"), QStringLiteral("「😀」"), QStringLiteral("最高😀"),
     QStringLiteral("最高"), QStringLiteral("最高")},
    {"YenIsRefusedWithItsFullWidthForm", QStringLiteral("最高¥100"), QStringLiteral("「¥」は全角の「￥」なら送れます"),
     QStringLiteral("最高¥100"), QStringLiteral("最高￥100"), QStringLiteral("最高￥100")},
    {"WaveDashIsReplacedAndShown", QStringLiteral("またね〜"), QStringLiteral("「〜」は「～」"),
     QStringLiteral("またね～"), QStringLiteral("またね～"), QStringLiteral("またね～")},
    // What the ranking server would refuse: more than 100 characters, a control character.
    {"HundredCharactersAsTyped", QStringLiteral("あ").repeated(100), {}, {}, {}, QStringLiteral("あ").repeated(100)},
    {"OverTheLimitIsRefused", QStringLiteral("あ").repeated(101), QStringLiteral("コメントは100文字までです（今は101文字です）"),
     QStringLiteral("あ").repeated(101), QStringLiteral("あ").repeated(100), QStringLiteral("あ").repeated(100)},
    {"TabIsRefused", QStringLiteral("よろ\tしく"), QStringLiteral("コメントに制御文字（U+0009）は使えません"),
     QStringLiteral("よろ\tしく"), QStringLiteral("よろしく"), QStringLiteral("よろしく")},
};

INSTANTIATE_TEST_SUITE_P(Comments, CommentRule, testing::ValuesIn(kComments), caseName);

// --- Layout ---

// Where a grab differs from the window's background: the bounding box of the ink, in
// the window's coordinates (a grab at a scale factor has more pixels than those).
QRect inkOf(const QImage &image, const QImage &background)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != background.pixel(x, y))
                ink |= QRect(x, y, 1, 1);
        }
    }
    if (ink.isEmpty())
        return ink;
    const qreal scale = image.devicePixelRatio();
    const QPointF topLeft = QPointF(ink.topLeft()) / scale;
    const QPointF bottomRight = QPointF(ink.bottomRight() + QPoint(1, 1)) / scale;
    return QRect(QPoint(int(std::floor(topLeft.x())), int(std::floor(topLeft.y()))),
                 QPoint(int(std::ceil(bottomRight.x())) - 1, int(std::ceil(bottomRight.y())) - 1));
}

// The window drawn with only the given children shown.
QImage drawnWith(QWidget *screen, const QList<QWidget *> &shown)
{
    const QList<QWidget *> all = screen->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QList<QWidget *> hidden;
    for (QWidget *child : all) {
        if (child->isVisible() && !shown.contains(child)) {
            child->hide();
            hidden.append(child);
        }
    }
    QImage image = screen->grab().toImage();
    for (QWidget *child : hidden)
        child->show();
    return image;
}

// The ink of one line of the result text, in the window's coordinates.
QRect lineInk(QWidget *screen, int line)
{
    auto *text = screen->findChild<QLabel *>(QStringLiteral("Label1"));
    const QString whole = text->text();
    QStringList lines = whole.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (i != line)
            lines[i] = QStringLiteral(" ");
    }
    text->setText(lines.join(QLatin1Char('\n')));
    const QRect ink = inkOf(drawnWith(screen, {text}), drawnWith(screen, {}));
    text->setText(whole);
    return ink;
}

struct RankCase
{
    const char *name;
    qint16 allType;
    qint16 diffType;
    qint32 time;
};

class RankPlace : public ResultScreenTest, public testing::WithParamInterface<RankCase>
{
};

// The large rank stays off the comment line, the one that reaches across the window.
TEST_P(RankPlace, StaysOffTheCommentLine)
{
    const RankCase &c = GetParam();
    g.intNetRanking = 0;
    g.intAllType = c.allType;
    g.intDiffType = c.diffType;
    g.lngTime = c.time;
    evaluateCourse(g);
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const int commentLine = 6;
    ASSERT_TRUE(g.strResult.split(QLatin1Char('\n')).value(commentLine).startsWith(QStringLiteral("コメント：")));

    const QRect comment = lineInk(&screen, commentLine);
    auto *rank = child<QLabel>(&screen, "RankLbl");
    const QImage rankOnly = drawnWith(&screen, {rank});
    const QImage nothing = drawnWith(&screen, {});
    const QRect rankInk = inkOf(rankOnly, nothing);
    ASSERT_FALSE(rankInk.isEmpty());
    ASSERT_FALSE(comment.isEmpty());
    const auto shown = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };
    EXPECT_FALSE(rankInk.intersects(comment)) << g.strRank.toStdString() << ": " << shown(rankInk) << " on "
                                              << shown(comment);
    EXPECT_TRUE(screen.rect().contains(rankInk)) << shown(rankInk);
}

const RankCase kRanks[] = {
    {"DoubleSWithPlusMarks", 250, 3, 2000},  // SS++, the longest comment
    {"FourSWithNumber", 1000, 3, 2000},      // SSSS+20
    {"Perfect", 100, 0, 2000},               // S
    {"A", 100, 4, 2000},
    {"E", 100, 80, 10000},
};

INSTANTIATE_TEST_SUITE_P(Ranks, RankPlace, testing::ValuesIn(kRanks), caseName);

// The status's lines, the failure's three included, stand clear of the result text and
// of the window's bottom edge.
TEST_F(ResultScreenTest, StatusLinesStayClearOfTheTextAndTheEdge)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    g.rankingServer = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    auto *status = child<QLabel>(&screen, "Label2");
    ASSERT_TRUE(status->text().startsWith(ResultScreen::kRegistrationFailed));

    const QImage nothing = drawnWith(&screen, {});
    const QRect statusInk = inkOf(drawnWith(&screen, {status}), nothing);
    const QRect textInk = inkOf(drawnWith(&screen, {child<QLabel>(&screen, "Label1")}), nothing);
    ASSERT_FALSE(statusInk.isEmpty());
    EXPECT_GT(statusInk.top(), textInk.bottom());
    EXPECT_LE(statusInk.bottom(), screen.height() - 5) << "window height " << screen.height();
    EXPECT_LE(statusInk.right(), screen.width() - 5);
}

// A server that refuses the result and says why: the failure as always, the manual
// button, and one more line with the server's words, clear of the text and the edges.
// Any other failure shows no reason, even with a mark in its page.
struct FailureCase
{
    const char *name;
    int status;
    QString reason; // what the answer's head marks, written as the server writes it
    QString shown;  // the last line of the status; empty: the address line ends it
};

class FailureStatus : public ResultScreenTest, public testing::WithParamInterface<FailureCase>
{
};

TEST_P(FailureStatus, AddsTheReasonOfARefusalOnly)
{
    const FailureCase &c = GetParam();
    g.rankingServer = QStringLiteral("http://127.0.0.1:9");
    QByteArray page = "<html><head></head><body>refused</body></html>";
    if (!c.reason.isEmpty())
        page = "<html><head><meta name=\"sorakey-refusal\" content=\""
               + ShiftJis::encode(c.reason).value_or(QByteArray()) + "\"></head></html>";
    ResultScreen screen(g, GameFiles(folder.path()), nullptr, [&](const QByteArray &, const QString &) {
        return Registration::Answer{c.status, page, false};
    });
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));

    auto *status = child<QLabel>(&screen, "Label2");
    QString expected = ResultScreen::kRegistrationFailed + QStringLiteral("\r\n（接続先：http://127.0.0.1:9）");
    if (!c.shown.isEmpty())
        expected += QStringLiteral("\r\n") + c.shown;
    EXPECT_EQ(status->text(), expected);
    EXPECT_TRUE(child<QPushButton>(&screen, "RegistBtn")->isVisible());

    const QImage nothing = drawnWith(&screen, {});
    const QRect statusInk = inkOf(drawnWith(&screen, {status}), nothing);
    const QRect textInk = inkOf(drawnWith(&screen, {child<QLabel>(&screen, "Label1")}), nothing);
    ASSERT_FALSE(statusInk.isEmpty());
    EXPECT_GT(statusInk.top(), textInk.bottom());
    EXPECT_LE(statusInk.bottom(), screen.height() - 5) << "window height " << screen.height();
    EXPECT_LE(statusInk.right(), screen.width() - 5);
    EXPECT_TRUE(screen.screen()->availableGeometry().contains(screen.frameGeometry()));
}

// The same over HTTP, with the platform's download: the refusal's page is read for its
// reason and, being no success, not saved.
TEST_F(ResultScreenTest, RefusalOverHttpShowsTheReasonAndSavesNothing)
{
    const QByteArray page = "<html><head><meta name=\"sorakey-refusal\" content=\""
                            + ShiftJis::encode(QStringLiteral("ニックネームは32文字までです（今は40文字です）")).value()
                            + "\"></head><body></body></html>";
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, page] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=Shift_JIS\r\n"
                              "Connection: close\r\nContent-Length: "
                              + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
        }
    });
    g.rankingServer = QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    EXPECT_EQ(child<QLabel>(&screen, "Label2")->text(),
              ResultScreen::kRegistrationFailed + QStringLiteral("\r\n（接続先：%1）").arg(g.rankingServer)
                  + QStringLiteral("\r\n理由：ニックネームは32文字までです（今は40文字です）"));
    EXPECT_TRUE(child<QPushButton>(&screen, "RegistBtn")->isVisible());
    EXPECT_FALSE(folder.exists(QStringLiteral("Score.htm")));
}

const FailureCase kFailures[] = {
    {"NicknameTooLong", 400, QStringLiteral("ニックネームは32文字までです（今は40文字です）"),
     QStringLiteral("理由：ニックネームは32文字までです（今は40文字です）")},
    // The longest reason the server gives, on two lines, with markup that stays text.
    {"TooShortAndEscaped", 400,
     QStringLiteral("タイプタイムが短すぎます（0.5[sec]。このコースは20[打/sec]でも44.2[sec]かかります）&lt;b&gt;"),
     QStringLiteral("理由：タイプタイムが短すぎます（0.5[sec]。このコースは20[打/sec]でも44.2[sec]かかります）<b>")},
    {"RefusedWithoutAReason", 400, QString(), QString()},
    {"UnavailableWithAMark", 503, QStringLiteral("理由"), QString()},
    {"TooManyWithAMark", 429, QStringLiteral("理由"), QString()},
    {"NoAnswer", 0, QString(), QString()},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailureStatus, testing::ValuesIn(kFailures), caseName);

// The comment prompt hides no line of the result text, and stays on the screen: with the
// window at the screen's corner, and in its middle, where on a small screen there is no
// room above or below it.
TEST_F(ResultScreenTest, CommentPromptLeavesTheResultTextInSight)
{
    g.strCourse = QStringLiteral("normal");
    for (const bool centred : {false, true}) {
        SCOPED_TRACE(centred ? "centred" : "at the corner");
        g.lngNormalHiScore = 0;
        RankingServer server;
        g.rankingServer = server.address();
        ModalDriver driver(QStringLiteral("よろしく"));
        QRect prompt;
        driver.onModal = [&](QWidget *modal) {
            if (qobject_cast<QInputDialog *>(modal) && prompt.isNull())
                prompt = modal->frameGeometry();
            return false;
        };
        ResultScreen screen(g, GameFiles(folder.path()));
        const QRect available = screen.screen()->availableGeometry();
        screen.move(centred ? available.center() - QPoint(screen.width() / 2, screen.height() / 2)
                            : available.topLeft());
        screen.show();
        auto *ok = child<QPushButton>(&screen, "OkBtn");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
        ASSERT_FALSE(prompt.isNull());

        EXPECT_TRUE(available.contains(prompt));
        for (int line = 0; line < 9; ++line) {
            const QRect ink = lineInk(&screen, line).translated(screen.mapToGlobal(QPoint(0, 0)));
            EXPECT_FALSE(ink.intersects(prompt)) << "line " << line;
        }
    }
}

// The window, its frame and its buttons lie on the screen it opens on, even a small
// one (the tests also run on a screen of 1280 x 1024 at scale factor 2).
TEST_F(ResultScreenTest, WindowAndButtonsFitTheScreen)
{
    g.intNetRanking = 0;
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    const QRect available = screen.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(screen.frameGeometry()))
        << screen.frameGeometry().width() << " on " << available.width();
    for (const char *name : {"OkBtn", "RegistBtn"}) {
        const QRect button = child<QPushButton>(&screen, name)->geometry();
        EXPECT_TRUE(screen.rect().contains(button)) << name;
    }
}

// --- The personal best from the history ---

// Where the window's own controls stand.
std::map<QString, QRect> ownPlaces(QWidget *screen)
{
    std::map<QString, QRect> places;
    for (const char *name : {"Label1", "RankLbl", "Label2", "RegistBtn", "OkBtn", "Image1", "StatsBtn"})
        places[QLatin1String(name)] = screen->findChild<QWidget *>(QLatin1String(name))->geometry();
    return places;
}

struct BestBandCase
{
    const char *name;
    std::optional<PreviousBest> previous; // nullopt: no history
    QString line;                         // for 280 points
};

class BestBand : public ResultScreenTest, public testing::WithParamInterface<BestBandCase>
{
};

// The line stands in a band under the window's own area, whose controls keep their
// places; without a history there is neither line nor band.
TEST_P(BestBand, StandsUnderTheWindowsOwnArea)
{
    const BestBandCase &c = GetParam();
    g.intNetRanking = 0;
    g.strCourse = QStringLiteral("normal");
    ASSERT_EQ(g.sngPoint, 280.0f);
    ResultScreen plain(g, GameFiles(folder.path()));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));

    ResultScreen screen(g, GameFiles(folder.path()));
    screen.setPreviousBest(c.previous);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *best = child<QLabel>(&screen, "BestLbl");
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(ownPlaces(&screen), ownPlaces(&plain));
    if (!c.previous) {
        EXPECT_FALSE(best->isVisible());
        EXPECT_EQ(screen.size(), plain.size());
        return;
    }
    EXPECT_TRUE(best->isVisible());
    EXPECT_EQ(best->text(), c.line);
    EXPECT_EQ(screen.width(), plain.width());
    EXPECT_GE(best->geometry().top(), plain.height());
    EXPECT_TRUE(screen.rect().contains(best->geometry()));
    EXPECT_GE(best->width(), best->sizeHint().width()); // the whole line can be read
    EXPECT_TRUE(screen.screen()->availableGeometry().contains(screen.frameGeometry()));
}

const BestBandCase kBestBands[] = {
    {"NoHistory", std::nullopt, QString()},
    {"FirstResult", PreviousBest{}, QStringLiteral("自己ベスト：なし（このコースの初めての記録です）")},
    {"NewBest", PreviousBest{250.5f}, QStringLiteral("自己ベスト更新！ +29.5（これまでの自己ベスト：250.5）")},
    {"BelowTheBest", PreviousBest{300.0f}, QStringLiteral("自己ベスト：300")},
};

INSTANTIATE_TEST_SUITE_P(Bests, BestBand, testing::ValuesIn(kBestBands), caseName);

struct GhostBandCase
{
    const char *name;
    std::optional<PreviousBest> previous; // nullopt: no history
};

class GhostBand : public ResultScreenTest, public testing::WithParamInterface<GhostBandCase>
{
};

// The ghost's line ends the band: under the best when there is one, alone otherwise. The
// window grows by it, and its own controls and the best keep their places.
TEST_P(GhostBand, EndsTheBand)
{
    const GhostBandCase &c = GetParam();
    g.intNetRanking = 0;
    g.strCourse = QStringLiteral("normal");
    ResultScreen withoutGhost(g, GameFiles(folder.path()));
    withoutGhost.setPreviousBest(c.previous);
    withoutGhost.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&withoutGhost));
    EXPECT_FALSE(child<QLabel>(&withoutGhost, "GhostLbl")->isVisible());

    ResultScreen screen(g, GameFiles(folder.path()));
    screen.setPreviousBest(c.previous);
    screen.setGhostLine(QStringLiteral("ゴーストより 3.2 秒速くゴール"));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *ghost = child<QLabel>(&screen, "GhostLbl");
    ASSERT_TRUE(ghost->isVisible());
    EXPECT_EQ(ghost->text(), QStringLiteral("ゴーストより 3.2 秒速くゴール"));
    EXPECT_EQ(ownPlaces(&screen), ownPlaces(&withoutGhost));
    EXPECT_GT(screen.height(), withoutGhost.height());
    const QRect best = child<QLabel>(&screen, "BestLbl")->geometry();
    if (c.previous) {
        EXPECT_EQ(best, child<QLabel>(&withoutGhost, "BestLbl")->geometry());
        EXPECT_GE(ghost->geometry().top(), best.bottom());
    } else {
        EXPECT_GE(ghost->geometry().top(), withoutGhost.height());
    }
    EXPECT_TRUE(screen.rect().contains(ghost->geometry()));
    EXPECT_GE(ghost->width(), ghost->sizeHint().width()); // the whole line can be read
}

INSTANTIATE_TEST_SUITE_P(Ghost, GhostBand,
                         testing::Values(GhostBandCase{"UnderTheBest", PreviousBest{250.5f}},
                                         GhostBandCase{"AloneInTheBand", std::nullopt}),
                         caseName);

struct BestSequenceCase
{
    const char *name;
    qint32 storedBest;    // the personal best in the settings
    float historyBest;    // the best of the history, which the screen shows
    bool newStoredBest;   // what the sequence does: by the settings alone
    const char *shownStart;
};

class BestSequence : public ResultScreenTest, public testing::WithParamInterface<BestSequenceCase>
{
};

// The history's best is shown only: the comment prompt, the stored best and the flag
// sent go by the settings' best as they always did.
TEST_P(BestSequence, GoesByTheSettingsAlone)
{
    const BestSequenceCase &c = GetParam();
    g.strCourse = QStringLiteral("normal");
    g.lngNormalHiScore = c.storedBest;
    RankingServer server;
    g.rankingServer = server.address();
    ModalDriver driver(QStringLiteral("よろしく"));
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.setPreviousBest(PreviousBest{c.historyBest});
    screen.show();
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));

    ASSERT_EQ(server.requestLines().size(), 1);
    EXPECT_TRUE(server.requestLines().front().contains(c.newStoredBest ? "&HiScore=1&" : "&HiScore=0&"));
    EXPECT_EQ(driver.promptsSeen.size(), c.newStoredBest ? 1 : 0);
    EXPECT_EQ(g.lngNormalHiScore, c.newStoredBest ? 280 : c.storedBest);
    EXPECT_EQ(folder.exists(QStringLiteral("setting.ini")), c.newStoredBest);
    EXPECT_TRUE(child<QLabel>(&screen, "BestLbl")->text().startsWith(QString::fromUtf8(c.shownStart)));
}

const BestSequenceCase kBestSequences[] = {
    {"HigherInTheHistoryOnly", 0, 1000.0f, true, "自己ベスト：1000"},
    {"NewInTheHistoryOnly", 500, 100.0f, false, "自己ベスト更新！ +180"},
};

INSTANTIATE_TEST_SUITE_P(Bests, BestSequence, testing::ValuesIn(kBestSequences), caseName);

// --- Playing the course again ---

struct CloseCase
{
    const char *name;
    std::function<void(QWidget *screen)> act;
    bool closes;
    bool again;
};

class CloseWays : public ResultScreenTest, public testing::WithParamInterface<CloseCase>
{
};

// Once the sequence has ended, 「もう一度」 and R close the screen for the same course
// again; OK and Escape close it as always, and R with Ctrl is no R.
TEST_P(CloseWays, AgainOnlyByItsButtonOrR)
{
    const CloseCase &c = GetParam();
    g.intNetRanking = 0;
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *again = child<QPushButton>(&screen, "RetryBtn");
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return child<QPushButton>(&screen, "OkBtn")->isEnabled(); }, 5000));
    EXPECT_TRUE(again->isEnabled());
    EXPECT_EQ(again->text(), QStringLiteral("もう一度"));
    c.act(&screen);
    EXPECT_EQ(screen.isVisible(), !c.closes);
    if (c.closes) {
        EXPECT_EQ(screen.result(), QDialog::Accepted);
    }
    EXPECT_EQ(screen.retryRequested(), c.again);
}

void click(QWidget *screen, const char *button)
{
    QTest::mouseClick(screen->findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
}

const CloseCase kCloseWays[] = {
    {"AgainButton", [](QWidget *s) { click(s, "RetryBtn"); }, true, true},
    {"KeyR", [](QWidget *s) { QTest::keyClick(s, Qt::Key_R); }, true, true},
    {"KeyShiftR", [](QWidget *s) { QTest::keyClick(s, Qt::Key_R, Qt::ShiftModifier); }, true, true},
    {"KeyCtrlR", [](QWidget *s) { QTest::keyClick(s, Qt::Key_R, Qt::ControlModifier); }, false, false},
    {"OkButton", [](QWidget *s) { click(s, "OkBtn"); }, true, false},
    {"Escape", [](QWidget *s) { QTest::keyClick(s, Qt::Key_Escape); }, true, false},
};

INSTANTIATE_TEST_SUITE_P(Again, CloseWays, testing::ValuesIn(kCloseWays), caseName);

// Before the sequence and while the registration waits for the server, R does nothing
// and the button is off; both work once OK is on. The button covers no control of the
// window's own.
TEST_F(ResultScreenTest, AgainWaitsForTheRegistration)
{
    RankingServer server;
    server.answerDelayMs = 300;
    g.rankingServer = server.address();
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *again = child<QPushButton>(&screen, "RetryBtn");
    auto *ok = child<QPushButton>(&screen, "OkBtn");
    EXPECT_FALSE(again->isEnabled());
    QTest::keyClick(&screen, Qt::Key_R); // before the sequence
    EXPECT_TRUE(screen.isVisible());
    bool offDuringTheRequest = false;
    server.onRequest = [&] {
        offDuringTheRequest = !again->isEnabled();
        QWindow *window = screen.windowHandle();
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyPress, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
        QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
            window, QEvent::KeyRelease, Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return ok->isEnabled(); }, 5000));
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requestLines().size(), 1);
    EXPECT_TRUE(offDuringTheRequest);
    EXPECT_TRUE(screen.isVisible());
    EXPECT_FALSE(screen.retryRequested());

    EXPECT_TRUE(again->isEnabled());
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(screen.rect().contains(again->geometry()));
    for (const auto &[name, place] : ownPlaces(&screen)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(again->geometry().intersects(place));
    }
    QTest::keyClick(&screen, Qt::Key_R);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(screen.retryRequested());
}

// --- The table of the sentences ---

struct FiguresCase
{
    const char *name;
    int sentences;
    bool scrolls;
};

class FiguresTable : public ResultScreenTest, public testing::WithParamInterface<FiguresCase>
{
};

// The table folds out under the band and in again: the window grows by it and shrinks
// back, the window's own controls keep their places, and a long sentence is cut short
// with its whole text in the tip. A long course scrolls rather than growing the window
// past the screen.
TEST_P(FiguresTable, FoldsOutUnderTheResultAndBack)
{
    const FiguresCase &c = GetParam();
    g.intNetRanking = 0;
    ResultScreen plain(g, GameFiles(folder.path()));
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));

    const QString longSentence = QStringLiteral("吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。").repeated(3);
    std::vector<SentenceFigures> rows;
    for (int i = 0; i < c.sentences; ++i)
        rows.push_back({i + 1, i == 1 ? longSentence : QStringLiteral("月の砂漠"), 1500 + i, i % 3});
    ResultScreen screen(g, GameFiles(folder.path()));
    screen.setSentenceFigures(rows);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto *toggle = child<QPushButton>(&screen, "FiguresBtn");
    auto *table = screen.findChild<QTableWidget *>(QStringLiteral("FiguresTable"));
    ASSERT_TRUE(toggle && table);
    EXPECT_TRUE(toggle->isVisible());
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(toggle->text(), ResultScreen::kFiguresClosed);
    const QSize closed = screen.size();
    EXPECT_GT(closed.height(), plain.height());
    EXPECT_GE(toggle->geometry().top(), plain.height());
    EXPECT_EQ(ownPlaces(&screen), ownPlaces(&plain));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCoreApplication::processEvents(); // the table lays out its scroll bar
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(toggle->text(), ResultScreen::kFiguresOpen);
    EXPECT_EQ(screen.width(), closed.width());
    EXPECT_GE(screen.height(), closed.height() + table->height());
    EXPECT_GE(table->geometry().top(), toggle->geometry().bottom());
    EXPECT_TRUE(screen.rect().contains(table->geometry()));
    EXPECT_TRUE(screen.screen()->availableGeometry().contains(screen.frameGeometry()));
    EXPECT_EQ(ownPlaces(&screen), ownPlaces(&plain));
    ASSERT_EQ(table->rowCount(), c.sentences);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("1"));
    EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("月の砂漠"));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("1.50"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("1"));
    const QString shown = table->item(1, 1)->text();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_TRUE(longSentence.startsWith(shown.chopped(1)));
    EXPECT_LE(table->fontMetrics().horizontalAdvance(shown), table->columnWidth(1));
    EXPECT_EQ(table->item(1, 1)->toolTip(), longSentence);
    // Every column in sight, none cut off at the right.
    int columns = 0;
    for (int column = 0; column < table->columnCount(); ++column)
        columns += table->columnWidth(column);
    EXPECT_LE(columns, table->viewport()->width());
    EXPECT_EQ(table->verticalScrollBar()->isVisible(), c.scrolls);

    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(table->isVisible());
    EXPECT_EQ(toggle->text(), ResultScreen::kFiguresClosed);
    EXPECT_EQ(screen.size(), closed);
    EXPECT_EQ(ownPlaces(&screen), ownPlaces(&plain));
}

const FiguresCase kFiguresCases[] = {
    {"ShortCourse", 3, false},
    {"LongCourse", 40, true},
};

INSTANTIATE_TEST_SUITE_P(Figures, FiguresTable, testing::ValuesIn(kFiguresCases), caseName);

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
