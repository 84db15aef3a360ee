#pragma once

#include "registration/clock.h"
#include "registration/ratelimiter.h"
#include "registration/replay.h"
#include "registration/submission.h"

#include <QString>

#include <optional>

class RankingStore;

// What the server does with a registration, from the game or from the manual form,
// whatever carried it: admits the client under the rate limit, checks the result and
// stores it. It answers with an outcome, which the HTTP layer turns into a status and a
// page.
class RegistrationService
{
public:
    struct Outcome
    {
        enum class Kind {
            Stored,      // kept durably with verdict; place is its place in the course's
                         // ranking of every result (0 when held: reason is the held reason code)
            Refused,     // not a result that can be taken; reason says why
            TooMany,     // the client sent too many in the last minute
            TooLarge,    // a key log longer than a store keeps (kMaxKeyLogBytes)
            Unavailable, // could not be stored now; the client may try again later
        };
        Kind kind = Kind::Unavailable;
        int place = 0;
        QString reason;
        Verdict verdict = Verdict::Unverified;
    };

    // store must outlive the service. perMinute: registrations per minute from one
    // client address, 0 for no limit.
    RegistrationService(RankingStore &store, int perMinute, ServerClock clock);

    // Whether a registration from client may be taken now; an admitted one counts
    // against the client's next minute. Called before the request is read further.
    bool admit(const QString &client);

    // Checks and stores submission from client: the nickname and the comment within
    // their limits (TextLimits), the figures and check code of the game's evaluation
    // (verifySubmission), a course that could have been typed so (Plausibility). readProblem says why a request that
    // could not be read (submission empty) was refused.
    Outcome submit(const QString &client, const std::optional<Submission> &submission,
                   const QString &readProblem);

    // Checks and stores a result sent with its key log, once replay has re-played it:
    // refused when the re-play failed or did not reproduce every value sent, or when the
    // values fail the checks of submit(); too large when its key log is longer than a
    // store keeps; stored as held, with the reason, when the
    // key log's timing could not come from a person (KeyTiming); else stored verified.
    // The key log is kept with the result either way.
    Outcome submitReplayed(const QString &client, const ReplayOutcome &replay);

private:
    // Why the submission cannot be taken whatever carried it; empty when it can.
    QString refusal(const Submission &submission) const;
    Outcome store(ReceivedResult result);

    RankingStore &m_store;
    const ServerClock m_clock;
    RateLimiter m_limiter;
};
