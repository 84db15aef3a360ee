// sorakey_make_registrations N OUTFILE: writes N registration request targets, one a
// line, as the game sends them to the ranking server (the script path and the query in
// its transport form), for the load benchmark and the crash test.
//
// Each target is a finished course of its own, evaluated and coded by the game's own
// core, so that every one passes the server's checks: on a built-in course, its correct
// keys are as many as the course's text can be typed in, at two to eight keys a second. The courses, counts, clocks,
// comments and personal-best marks vary; the nickname of target i is one of a few
// stems followed by the six digits of i, so that it names that target alone and can be
// looked for in the database.

#include "common/globals.h"
#include "registration/coursekeys.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;
constexpr unsigned kSeed = 20240601; // the same targets on every run

const std::array<QString, 5> kCourses{
    QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
    QStringLiteral("mania"),  QStringLiteral("file"),
};
const std::array<QString, 6> kStems{
    QStringLiteral("sora"), QStringLiteral("kana"), QStringLiteral("taro"),
    QStringLiteral("hana"), QStringLiteral("ken"),  QStringLiteral("yuki"),
};
const std::array<QString, 6> kComments{
    QStringLiteral("よろしく"), QStringLiteral("がんばります"), QStringLiteral(""),
    QStringLiteral("打鍵練習中"), QStringLiteral("nice run"), QStringLiteral("ｶﾀｶﾅ＆記号 100%"),
};

// The nickname of target index: a stem and six digits.
QString nicknameOf(int index)
{
    return kStems[std::size_t(index) % kStems.size()] + QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0'));
}

// The game's state when it reports one finished course.
Globals finishedCourse(int index, std::mt19937 &random)
{
    const auto between = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    Globals g;
    g.strUserName = nicknameOf(index);
    g.strCourse = kCourses[std::size_t(between(0, int(kCourses.size()) - 1))];
    if (const std::optional<KeyBounds> bounds = BuiltInCourses::keyBounds(g.strCourse)) {
        const int correct = between(bounds->fewest, bounds->most);
        g.intDiffType = qint16(between(0, correct / 8));
        g.intAllType = qint16(correct + g.intDiffType);
    } else {
        g.intAllType = qint16(between(40, 1500));
        g.intDiffType = qint16(between(0, g.intAllType / 8));
    }
    g.intTimeChk = qint16(between(0, 9) == 0 ? between(1, 3) : 0);
    // Between two and eight keys a second.
    g.lngTime = qint32(g.intAllType) * 100 / between(2, 8) + between(0, 99);
    evaluateCourse(g);
    // The request leaves half a second to a few seconds after the evaluation.
    g.lngTime += between(50, 400);
    g.strComment = kComments[std::size_t(between(0, int(kComments.size()) - 1))];
    RankingRequest::prepareComment(g);
    return g;
}

std::optional<QByteArray> targetOf(const Globals &g, bool newBest)
{
    const std::optional<QString> address = RankingRequest::address(g, newBest);
    if (!address)
        return std::nullopt;
    const QByteArray travelling = RankingRequest::transportForm(*address);
    return travelling.mid(travelling.indexOf(RankingRequest::kScriptPath.toLatin1()));
}

} // namespace

int main(int argc, char *argv[])
{
    int count = 0;
    if (argc != 3
        || std::from_chars(argv[1], argv[1] + std::strlen(argv[1]), count).ec != std::errc()
        || count < 1 || count > 999999) {
        std::fputs("usage: sorakey_make_registrations N OUTFILE  (1 <= N <= 999999)\n", stderr);
        return kExitUsage;
    }
    QFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "sorakey_make_registrations: cannot write %s: %s\n", argv[2],
                     out.errorString().toLocal8Bit().constData());
        return kExitFailed;
    }
    std::mt19937 random(kSeed);
    for (int index = 0; index < count; ++index) {
        const Globals g = finishedCourse(index, random);
        // The player's own question file keeps no personal best.
        const bool newBest = g.strCourse != QStringLiteral("file") && random() % 3 == 0;
        const std::optional<QByteArray> target = targetOf(g, newBest);
        if (!target) {
            std::fprintf(stderr, "sorakey_make_registrations: course %d forms no check code\n", index);
            return kExitFailed;
        }
        out.write(*target + '\n');
    }
    if (!out.flush()) {
        std::fprintf(stderr, "sorakey_make_registrations: cannot write %s\n", argv[2]);
        return kExitFailed;
    }
    return 0;
}
