// sorakey_sample_verified: a built-in course typed through the game's own course run, for
// tests outside C++ (the browser test). Types the course's guides one character after
// another at a typist's pace, with a wrong key ('#') before every MISS_EVERY-th key (none
// for 0), and prints the body the game sends to /api/v2/results for it.
//
//   sorakey_sample_verified NICKNAME COURSE MISS_EVERY

#include "results/verifiedrequest.h"
#include "typedcourse.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    bool ok = false;
    const int missEvery = args.value(2).toInt(&ok);
    if (args.size() != 3 || !ok || missEvery < 0) {
        std::fprintf(stderr, "usage: sorakey_sample_verified NICKNAME COURSE MISS_EVERY\n");
        return 2;
    }
    QFile file(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/%1.txt").arg(args[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "sorakey_sample_verified: no built-in course %s\n", qPrintable(args[1]));
        return 2;
    }
    const CourseReplay::Settings settings{.course = args[1], .ti = 1, .inputView = 1};
    TypedCourse typed = typeCourseAsTypist(file.readAll(), settings, missEvery);
    typed.g.strUserName = args[0];
    typed.g.intNetRanking = 1;
    const std::optional<QByteArray> body = typed.finished ? VerifiedRequest::body(typed.g, true) : std::nullopt;
    if (!body) {
        std::fprintf(stderr, "sorakey_sample_verified: the course did not finish\n");
        return 1;
    }
    std::fwrite(body->constData(), 1, std::size_t(body->size()), stdout);
    return 0;
}
