#pragma once

#include "common/globals.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// What the result screen does half a second after it opens, without the window: keeps
// the personal best of a built-in course, asks for a ranking comment after a new best,
// and reports the result to the ranking server. The screen shows the outcome.
class Registration
{
public:
    // Asks the player for a ranking comment; an empty text when cancelled.
    using CommentPrompt = std::function<QString()>;
    // What came back from the server, as the transport tells it.
    struct Answer
    {
        int status = 0;     // the HTTP status of an answer that came whole; 0 when none did
        QByteArray body;    // that answer's body, whatever its status
        bool saved = false; // a successful answer, saved at answerPath
    };
    // Fetches the percent-encoded address and saves a successful answer at answerPath;
    // any other answer is handed back without being saved.
    using Transport = std::function<Answer(const QByteArray &encodedAddress, const QString &answerPath)>;
    // The status of the server's answer when it refuses the result itself.
    static constexpr int kRefusedStatus = 400;

    enum class Status {
        NetRankingOff, // nothing compared, stored or sent
        Registered,    // the server took the result
        Failed,        // the request did not succeed
        OutOfRange,    // the result's figures cannot be put into a request: nothing was sent
    };

    struct Outcome
    {
        Status status = Status::Failed;
        bool newPersonalBest = false;
        std::optional<int> place; // the place the server's answer gives, if it gives one
        // Why the server refused the result, when it refused it and said why (Failed).
        std::optional<QString> refusal;
        // The key log that followed the fourteen-field request (VerifiedRequest): the
        // HTTP status of its answer, 0 when none came; nothing when it was not sent.
        // It never changes the status above.
        std::optional<int> verifiedStatus;
        // The server could not take the key log, so the game kept it.
        bool keptLocally = false;
    };

    Registration(Globals &g, QString answerPath, CommentPrompt prompt, Transport transport);

    // Runs the sequence once with the values of g at this moment.
    Outcome run();

private:
    // After the fourteen-field request: the key log of the course to the server, or, when
    // the server cannot take it, to the history. firstStatus is the first answer's.
    void sendKeyLog(Outcome &outcome, int firstStatus);

    Globals &m_g;
    QString m_answerPath;
    CommentPrompt m_prompt;
    Transport m_transport;
};
