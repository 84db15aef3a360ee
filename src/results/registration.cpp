#include "registration.h"

#include "personalbest.h"
#include "rankinganswer.h"
#include "rankingrequest.h"

Registration::Registration(Globals &g, QString answerPath, CommentPrompt prompt, Transport transport)
    : m_g(g)
    , m_answerPath(std::move(answerPath))
    , m_prompt(std::move(prompt))
    , m_transport(std::move(transport))
{
}

Registration::Outcome Registration::run()
{
    if (m_g.intNetRanking != 1)
        return {Status::NetRankingOff, false, std::nullopt, std::nullopt};

    Outcome outcome{Status::Failed, false, std::nullopt, std::nullopt};
    if (updatePersonalBest(m_g)) {
        m_g.strComment = m_prompt();
        outcome.newPersonalBest = true;
    }

    RankingRequest::prepareComment(m_g);
    const std::optional<QString> address = RankingRequest::address(m_g, outcome.newPersonalBest);
    if (!address) {
        outcome.status = Status::OutOfRange;
        return outcome;
    }
    const Answer answer = m_transport(RankingRequest::transportForm(*address), m_answerPath);
    if (!answer.saved) {
        if (answer.status == kRefusedStatus)
            outcome.refusal = RankingAnswer::refusal(answer.body);
        return outcome;
    }
    outcome.status = Status::Registered;
    outcome.place = RankingAnswer::place(answer.body);
    return outcome;
}
