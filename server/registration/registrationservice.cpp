/*
 * Takes a registration from admission to storage. admit() asks the rate limiter using the clock's
 * monotonic time. submit() handles plain results and submitReplayed() handles results sent with a
 * key log; both run the same refusal() checks and pass an accepted ReceivedResult to store(),
 * which returns the place the ranking store gives it. A refusal returns before anything is stored,
 * with place 0. The stored result is stamped with wall-clock milliseconds.
 */
#include "registration/registrationservice.h"

#include "registration/plausibility.h"
#include "registration/verification.h"
#include "results/textlimits.h"
#include "store/store.h"

RegistrationService::RegistrationService(RankingStore &store, int perMinute, ServerClock clock)
    : m_store(store)
    , m_clock(std::move(clock))
    , m_limiter(perMinute)
{
}

bool RegistrationService::admit(const QString &client)
{
    // The limiter's window is measured on the monotonic clock, so changing the wall clock does not
    // affect it.
    return m_limiter.admit(client, m_clock.monotonic());
}

RegistrationService::Outcome RegistrationService::submit(const QString &client,
                                                         const std::optional<Submission> &submission,
                                                         const QString &readProblem)
{
    using Kind = Outcome::Kind;
    // A request that could not be read has no submission, and the reader's problem is sent back as
    // the reason.
    if (!submission)
        return {Kind::Refused, 0, readProblem};
    if (const QString problem = refusal(*submission); !problem.isEmpty())
        return {Kind::Refused, 0, problem};
    ReceivedResult result;
    result.submission = *submission;
    result.receivedAtMs = m_clock.wallMs();
    result.clientAddress = client;
    return store(std::move(result));
}

RegistrationService::Outcome RegistrationService::submitReplayed(const QString &client, const ReplayOutcome &replay)
{
    using Kind = Outcome::Kind;
    // A failed re-play is refused with its own reason, before the key log's size or any value is
    // checked.
    if (const auto *refused = std::get_if<ReplayRefusal>(&replay))
        return {Kind::Refused, 0, refused->reason};
    const ReplayedRun &run = std::get<ReplayedRun>(replay);
    // The size is checked before the values, so an oversized log gets TooLarge even if its values
    // would also be refused.
    if (run.keyLog.size() > kMaxKeyLogBytes)
        return {Kind::TooLarge, 0, {}};
    if (const QString problem = refusal(run.sent); !problem.isEmpty())
        return {Kind::Refused, 0, problem};
    // This comparison runs after refusal(), so values that fail the checks are refused for that
    // failure and not for differing from the re-play.
    const QString differs = ReplayCheck::firstDifference(run.sent, run.recomputed);
    if (!differs.isEmpty())
        return {Kind::Refused, 0, QStringLiteral("キーログを再生した成績が送られた成績と合いません（%1）").arg(differs)};
    ReceivedResult result;
    result.submission = run.sent;
    result.receivedAtMs = m_clock.wallMs();
    result.clientAddress = client;
    result.keyLog = run.keyLog;
    result.spelling = run.spelling;
    result.verdict = Verdict::Verified;
    // A timing problem does not refuse the result. It is still stored, as held with the problem's
    // reason code, and its key log is kept as it would be for a verified result.
    if (const std::optional<KeyTiming::Problem> problem = KeyTiming::problem(run.timeline)) {
        result.verdict = Verdict::Held;
        result.heldReason = KeyTiming::reasonCode(*problem);
    }
    return store(std::move(result));
}

QString RegistrationService::refusal(const Submission &submission) const
{
    // The first failure wins, in this order: nickname, comment, figures and check code, then
    // plausibility. Plausibility needs figures that already agree with the counts, so it has to
    // come last.
    QString textProblem = TextLimits::problem(TextLimits::Text::Nickname, submission.name);
    if (textProblem.isEmpty())
        textProblem = TextLimits::problem(TextLimits::Text::Comment, submission.comment);
    if (!textProblem.isEmpty())
        return textProblem;
    const QString failedCheck = verifySubmission(submission);
    if (!failedCheck.isEmpty())
        return QStringLiteral("成績の確認に通りませんでした（%1）").arg(failedCheck);
    return Plausibility::problem(submission);
}

RegistrationService::Outcome RegistrationService::store(ReceivedResult result)
{
    using Kind = Outcome::Kind;
    // An empty place means the store could not take the result now, which is answered as
    // Unavailable.
    const std::optional<int> place = m_store.add(result);
    if (!place)
        return {Kind::Unavailable, 0, {}};
    // The outcome's reason carries the held reason code, which is empty unless the result is held.
    return {Kind::Stored, *place, result.heldReason, result.verdict};
}
