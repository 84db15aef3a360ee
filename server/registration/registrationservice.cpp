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
    return m_limiter.admit(client, m_clock.monotonic());
}

RegistrationService::Outcome RegistrationService::submit(const QString &client,
                                                         const std::optional<Submission> &submission,
                                                         const QString &readProblem)
{
    using Kind = Outcome::Kind;
    if (!submission)
        return {Kind::Refused, 0, readProblem};
    QString textProblem = TextLimits::problem(TextLimits::Text::Nickname, submission->name);
    if (textProblem.isEmpty())
        textProblem = TextLimits::problem(TextLimits::Text::Comment, submission->comment);
    if (!textProblem.isEmpty())
        return {Kind::Refused, 0, textProblem};
    const QString failedCheck = verifySubmission(*submission);
    if (!failedCheck.isEmpty())
        return {Kind::Refused, 0, QStringLiteral("成績の確認に通りませんでした（%1）").arg(failedCheck)};
    const QString implausible = Plausibility::problem(*submission);
    if (!implausible.isEmpty())
        return {Kind::Refused, 0, implausible};
    const std::optional<int> place = m_store.add({*submission, m_clock.wallMs(), client});
    if (!place)
        return {Kind::Unavailable, 0, {}};
    return {Kind::Stored, *place, {}};
}
