/*
 * Runs the result screen's registration once, with the prompt and the transport supplied by the
 * caller, so it needs no window. The steps are the personal best, the comment after a new best,
 * the ranking request, then the key log. Outcome gathers all the screen shows, and sendKeyLog only
 * adds to it once the status is settled.
 */
#include "registration.h"

#include "personalbest.h"
#include "rankinganswer.h"
#include "rankingrequest.h"
#include "verifiedrequest.h"

Registration::Registration(Globals &g, QString answerPath, CommentPrompt prompt, Transport transport)
    : m_g(g)
    , m_answerPath(std::move(answerPath))
    , m_prompt(std::move(prompt))
    , m_transport(std::move(transport))
{
}

Registration::Outcome Registration::run()
{
    // Any value other than 1 counts as off; nothing is compared, stored or sent.
    if (m_g.intNetRanking != 1) {
        Outcome off;
        off.status = Status::NetRankingOff;
        return off;
    }

    Outcome outcome;
    if (updatePersonalBest(m_g)) {
        // A cancelled prompt gives empty text, which prepareComment turns into a space.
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
    // An unsaved answer leaves the status Failed; only a 400 has its body searched for a reason.
    if (!answer.saved) {
        if (answer.status == kRefusedStatus)
            outcome.refusal = RankingAnswer::refusal(answer.body);
    } else {
        outcome.status = Status::Registered;
        outcome.place = RankingAnswer::place(answer.body);
    }
    sendKeyLog(outcome, answer.status);
    return outcome;
}

void Registration::sendKeyLog(Outcome &outcome, int firstStatus)
{
    if (!m_g.verifiedServices)
        return;
    const VerifiedRequest::Services &services = *m_g.verifiedServices;
    const std::optional<QByteArray> body = VerifiedRequest::body(m_g, outcome.newPersonalBest);
    if (!body)
        return;
    // A server that gave no answer to the first request is not asked again: the player
    // would wait for it twice.
    int status = 0;
    if (firstStatus != 0 && services.post) {
        status = services.post(VerifiedRequest::address(m_g), *body);
        outcome.verifiedStatus = status;
    }
    // When nothing was posted, status stays 0, and serverCouldNotTake decides from that 0.
    if (VerifiedRequest::serverCouldNotTake(status) && services.keepLocally) {
        services.keepLocally({m_g.strCourse, m_g.keyLogFileCrc, double(m_g.sngPoint), *body});
        outcome.keptLocally = true;
    }
}
