#pragma once

#include "common/globals.h"
#include "tempfolder.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>

// What the screen tests share: a program folder of their own, a ranking server on the
// loopback interface, and a driver that answers the modal windows as they come up.
namespace ScreenTesting {

// A program folder with, when asked, a question file and a settings file, written in
// Shift-JIS as the game keeps them.
class ProgramFolder : public TempFolder
{
public:
    void writeCourse(const QString &course, const QString &text) const;
    void writeSettings(const QString &text) const;
};

// An HTTP server on 127.0.0.1 that records the request line of every request and
// answers with a small page.
class RankingServer : public QObject
{
    Q_OBJECT

public:
    static const QByteArray kAnswer;

    RankingServer();
    quint16 port() const { return m_server.serverPort(); }
    QString address() const;
    const QList<QByteArray> &requestLines() const { return m_requestLines; }

    // Called when a request has arrived, before it is answered.
    std::function<void()> onRequest;
    // How long the answer waits after the request has arrived.
    int answerDelayMs = 0;
    // The page it answers with.
    QByteArray answer = kAnswer;

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<QByteArray> m_requestLines;
};

// Receives the pages the game asks the desktop to open.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    UrlCatcher();
    ~UrlCatcher() override;
    const QList<QUrl> &opened() const { return m_opened; }

public Q_SLOTS:
    void openUrl(const QUrl &url);

private:
    QList<QUrl> m_opened;
};

// Polls for modal windows and answers them: the comment prompt with a given comment,
// message boxes with OK, and the result screen, once its sequence has ended, with OK
// after recording what it showed. Other windows are left to onModal.
class ModalDriver : public QObject
{
    Q_OBJECT

public:
    struct ResultSeen
    {
        QString text;
        QString rank;
        QString status;
        bool statusVisible = false;
        bool registVisible = false;
    };

    explicit ModalDriver(QString comment = QString());

    // Called with the result screen, before OK is clicked.
    std::function<void(QWidget *result)> onResult;
    // Called first with every modal window that comes up; returns whether it dealt
    // with it (then the driver leaves it alone).
    std::function<bool(QWidget *modal)> onModal;

    QStringList promptsSeen;   // title + "|" + label of each comment prompt
    QStringList messagesSeen;  // the text of each message box
    QList<ResultSeen> results; // what each result screen showed at its end

private:
    void poll();

    QString m_comment;
    QTimer m_timer;
};

} // namespace ScreenTesting
