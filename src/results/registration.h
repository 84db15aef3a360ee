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
    // Fetches the percent-encoded address and saves the answer at answerPath; the
    // answer when that succeeded, std::nullopt when it did not.
    using Transport =
        std::function<std::optional<QByteArray>(const QByteArray &encodedAddress, const QString &answerPath)>;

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
