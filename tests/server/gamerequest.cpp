/*
 * Builds the game's state for a GameCourse and the query the game would send for it, so server
 * tests can feed the server the game's own request.
 */
#include "gamerequest.h"

#include "results/evaluation.h"
#include "results/rankingrequest.h"

#include <gtest/gtest.h>

Globals gameState(const GameCourse &course)
{
    Globals g;
    g.strUserName = course.nickname;
    g.strCourse = course.course;
    g.intAllType = course.allType;
    g.intDiffType = course.diffType;
    g.lngTime = course.evaluatedAt;
    g.intTimeChk = course.timeChk;
    evaluateCourse(g);
    g.lngTime = course.sentAt;
    g.strComment = course.comment;
    RankingRequest::prepareComment(g);
    return g;
}

QByteArray travellingQuery(const Globals &g, bool newBest)
{
    const std::optional<QString> address = RankingRequest::address(g, newBest);
    EXPECT_TRUE(address.has_value()) << "the game sends no request for this course";
    const QByteArray travelling = RankingRequest::transportForm(address.value_or(QString()));
    // With no '?' indexOf gives -1, so the whole transport form is returned.
    return travelling.mid(travelling.indexOf('?') + 1);
}
