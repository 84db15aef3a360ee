#include "registration/registrationservice.h"

#include "registration/plausibility.h"
#include "registration/verification.h"
#include "results/textlimits.h"
#include "store/store.h"

#include <utility>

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
    for (const auto &[which, text] : {std::pair{TextLimits::Text::Nickname, &submission->name},
                                      std::pair{TextLimits::Text::Comment, &submission->comment}}) {
        const QString problem = TextLimits::problem(which, *text);
        if (!problem.isEmpty())
            return {Kind::Refused, 0, problem};
    }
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
