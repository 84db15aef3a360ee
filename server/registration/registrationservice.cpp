#include "registration/registrationservice.h"

#include "registration/verification.h"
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
    const QString failedCheck = verifySubmission(*submission);
    if (!failedCheck.isEmpty())
        return {Kind::Refused, 0, QStringLiteral("成績の確認に通りませんでした（%1）").arg(failedCheck)};
    const std::optional<int> place = m_store.add({*submission, m_clock.wallMs(), client});
    if (!place)
        return {Kind::Unavailable, 0, {}};
    return {Kind::Stored, *place, {}};
}
