/*
 * Implements the screen-test helpers. It writes question and settings files in Shift-JIS into the
 * temporary program folder and runs a one-answer HTTP server on the loopback interface. It also
 * provides a catcher for the http URLs the game opens and a timer-driven driver that answers modal
 * windows. The server, catcher and driver all work through the Qt event loop, so their effects
 * only appear while that loop runs.
 */
#include "screentesting.h"

#include "common/shiftjis.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTcpSocket>

namespace ScreenTesting {

void ProgramFolder::writeCourse(const QString &course, const QString &text) const
{
    // Courses go under data/ as the course name followed by .txt.
    write(QStringLiteral("data/") + course + QStringLiteral(".txt"), ShiftJis::encode(text).value());
}

void ProgramFolder::writeSettings(const QString &text) const
{
    write(QStringLiteral("setting.ini"), ShiftJis::encode(text).value());
}

const QByteArray RankingServer::kAnswer = QByteArrayLiteral("<html><body>registered</body></html>\n");

RankingServer::RankingServer()
{
    // Port 0 lets the system pick a free port, which port() and address() then report.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
                // A request may arrive in pieces, so bytes are gathered per socket until the blank
                // line that ends the headers; only the text before the first CRLF is recorded.
                QByteArray &buffer = m_buffers[socket];
                buffer += socket->readAll();
                if (!buffer.contains("\r\n\r\n"))
                    return;
                m_requestLines.append(buffer.left(buffer.indexOf("\r\n")));
                buffer.clear();
                if (onRequest)
                    onRequest();
                // The page is captured when the request arrives, so changing answer later does not
                // alter a reply already scheduled. The socket is the timer's context, so the reply
                // is dropped if the socket is destroyed first.
                QTimer::singleShot(answerDelayMs, socket, [socket, page = answer] {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n"
                                  "Content-Length: "
                                  + QByteArray::number(page.size()) + "\r\n\r\n" + page);
                    // Each connection gets one answer and is then closed; the disconnected handler
                    // forgets its buffer and deletes the socket later, outside its own signal.
                    socket->disconnectFromHost();
                });
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
}

QString RankingServer::address() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

UrlCatcher::UrlCatcher()
{
    // While this object lives, QDesktopServices::openUrl for http URLs calls the openUrl slot here
    // instead of a browser; the destructor removes the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

UrlCatcher::~UrlCatcher()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void UrlCatcher::openUrl(const QUrl &url)
{
    m_opened.append(url);
}

ModalDriver::ModalDriver(QString comment)
    : m_comment(std::move(comment))
{
    // Every 10 ms the driver looks at the active modal widget.
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
    m_timer.start();
}

void ModalDriver::poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    // onModal gets the first say, and a window it reports as dealt with is left alone.
    if (onModal && onModal(modal))
        return;
    if (auto *prompt = qobject_cast<QInputDialog *>(modal)) {
        promptsSeen.append(prompt->windowTitle() + QLatin1Char('|') + prompt->labelText());
        prompt->setTextValue(m_comment);
        prompt->accept();
    } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        messagesSeen.append(box->text());
        box->accept();
    } else if (modal->objectName() == QLatin1String("Result")) {
        auto *ok = modal->findChild<QPushButton *>(QStringLiteral("OkBtn"));
        // The result screen is answered only once its OK button exists and is enabled, so a screen
        // still running its sequence is looked at again on the next tick.
        if (!ok || !ok->isEnabled())
            return;
        auto *status = modal->findChild<QLabel *>(QStringLiteral("Label2"));
        // These children are looked up by object name and used without checks, so a result screen
        // must have all of them.
        results.append({modal->findChild<QLabel *>(QStringLiteral("Label1"))->text(),
                        modal->findChild<QLabel *>(QStringLiteral("RankLbl"))->text(), status->text(),
                        status->isVisible(), modal->findChild<QPushButton *>(QStringLiteral("RegistBtn"))->isVisible()});
        if (onResult)
            onResult(modal);
        ok->click();
    }
}

} // namespace ScreenTesting
