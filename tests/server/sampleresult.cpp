// sorakey_sample_result: a course finished in the game, for tests outside C++ (the
// browser test). Evaluates the course with the core library, as the game does, and
// prints as JSON the request the game would send for it and the values its result
// screen shows, which the manual form takes. The course is a new personal best unless
// --not-best is given.
//
//   sorakey_sample_result [--not-best] NICKNAME COURSE ALLTYPE DIFFTYPE TIME_IN_HUNDREDTHS [COMMENT]

#include "common/globals.h"
#include "results/evaluation.h"
#include "results/numbertext.h"
#include "results/rankingrequest.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

std::optional<int> number(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

int refuse(const char *why)
{
    std::fprintf(stderr, "sorakey_sample_result: %s\n"
                         "usage: sorakey_sample_result [--not-best] NICKNAME COURSE ALLTYPE DIFFTYPE "
                         "TIME_IN_HUNDREDTHS [COMMENT]\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    const bool newBest = !args.removeAll(QStringLiteral("--not-best"));
    if (args.size() < 5 || args.size() > 6)
        return refuse("wrong number of arguments");
    const std::optional<int> allType = number(args[2]);
    const std::optional<int> diffType = number(args[3]);
    const std::optional<int> time = number(args[4]);
    if (!allType || !diffType || !time)
        return refuse("ALLTYPE, DIFFTYPE and TIME must be integers");

    Globals g;
    g.strUserName = args[0];
    g.strCourse = args[1];
    g.intAllType = qint16(*allType);
    g.intDiffType = qint16(*diffType);
    g.lngTime = *time;
    evaluateCourse(g);
    // The play clock runs on behind the result screen until the request is built; the
    // request still carries the time shown.
    g.lngTime += 1785;
    g.strComment = args.value(5);
    RankingRequest::prepareComment(g);

    const CourseResult evaluated = evaluate(evaluatedCountersOf(g));
    const std::optional<QString> address = RankingRequest::address(g, newBest);
    if (!address || !evaluated.checkCode)
        return refuse("these counts make no check code; the game would not register them");
    const QByteArray travelling = RankingRequest::transportForm(*address);
    const QByteArray target = travelling.mid(travelling.indexOf(RankingRequest::kScriptPath.toLatin1()));

    const CourseFigures &f = evaluated.figures;
    const QJsonObject form{
        {QStringLiteral("Name"), g.strUserName},
        {QStringLiteral("Cource"), g.strCourse},
        {QStringLiteral("AllType"), QString::number(g.intAllType)},
        {QStringLiteral("TrueType"), QString::number(g.intAllType - g.intDiffType)},
        {QStringLiteral("DiffType"), QString::number(g.intDiffType)},
        {QStringLiteral("Parcent"), NumberText::single(f.sngParcent)},
        {QStringLiteral("Speed"), NumberText::single(f.sngSpeed)},
        {QStringLiteral("Time"), NumberText::dbl(g.evaluatedTime / 100.0)},
        {QStringLiteral("Point"), NumberText::single(f.sngPoint)},
        {QStringLiteral("Password"), *evaluated.checkCode},
        {QStringLiteral("Comment"), args.value(5)},
    };
    const QJsonObject sample{
        {QStringLiteral("target"), QString::fromLatin1(target)},
        {QStringLiteral("form"), form},
        {QStringLiteral("newBest"), newBest},
        {QStringLiteral("rank"), evaluated.strRank},
        {QStringLiteral("resultText"), evaluated.strResult},
    };
    std::fputs(QJsonDocument(sample).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
