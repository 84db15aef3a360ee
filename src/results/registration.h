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
        Status status;
        bool newPersonalBest = false;
        std::optional<int> place; // the place the server's answer gives, if it gives one
        // Why the server refused the result, when it refused it and said why (Failed).
        std::optional<QString> refusal;
    };

    Registration(Globals &g, QString answerPath, CommentPrompt prompt, Transport transport);

    // Runs the sequence once with the values of g at this moment.
    Outcome run();

private:
    Globals &m_g;
    QString m_answerPath;
    CommentPrompt m_prompt;
    Transport m_transport;
};
