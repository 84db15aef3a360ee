// PLACEHOLDER, to be dropped when the real reading, checks and stores arrive: just enough of
// RegistrationQuery::parse, verifySubmission and openStore for the HTTP server to be built and
// tested. The store keeps everything in memory, whatever the address it is given.

#include "query.h"
#include "store.h"
#include "verification.h"

#include "common/shiftjis.h"
#include "results/evaluation.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace RegistrationQuery {

Parsed parse(QByteArrayView rawQuery)
{
    // Fields must come in exactly this order, each as "Key=" preceded by & after the first. The
    // names are matched byte for byte.
    static const char *const keys[] = {"Name",     "Cource",  "AllType", "TrueType", "DiffType",
                                       "Parcent",  "Speed",   "Time",    "Point",    "Password",
                                       "Comment",  "HiScore", "TimeChk", "Version"};
    const QByteArray query = rawQuery.toByteArray();
    QList<QString> values;
    qsizetype start = 0;
    for (int i = 0; i < 14; ++i) {
        const QByteArray key = QByteArray(i == 0 ? "" : "&") + keys[i] + '=';
        if (query.mid(start, key.size()) != key)
            return {std::nullopt, QStringLiteral("missing field %1").arg(QLatin1String(keys[i]))};
        start += key.size();
        qsizetype end = query.size();
        if (i < 13) {
            // A value runs up to the next key's marker, so it may hold an & that does not begin
            // that marker. The last value runs to the end of the query.
            end = query.indexOf(QByteArray("&") + keys[i + 1] + '=', start);
            if (end < 0)
                return {std::nullopt, QStringLiteral("missing field %1").arg(QLatin1String(keys[i + 1]))};
        }
        // Percent-decoding comes first because the decoded bytes are Shift-JIS text.
        const QByteArray value = QByteArray::fromPercentEncoding(query.mid(start, end - start));
        const ShiftJis::Decoded decoded = ShiftJis::decode(value);
        if (!decoded.ok())
            return {std::nullopt, QStringLiteral("not Shift-JIS: %1").arg(QLatin1String(keys[i]))};
        values.append(decoded.text);
        start = end;
    }
    Submission s;
    s.name = values[0];
    s.course = values[1];
    // Text that does not parse as a number becomes 0. HiScore counts only as exactly "1".
    s.allType = values[2].toInt();
    s.trueType = values[3].toInt();
    s.diffType = values[4].toInt();
    s.parcent = values[5].toDouble();
    s.speed = values[6].toDouble();
    s.time = values[7].toDouble();
    s.point = values[8].toDouble();
    s.password = values[9];
    s.comment = values[10];
    s.hiScore = values[11] == QLatin1String("1");
    s.timeChk = values[12].toInt();
    s.version = values[13];
    return {s, {}};
}

} // namespace RegistrationQuery

QString verifySubmission(const Submission &s)
{
    // Returns an empty string on success, or otherwise the name of the check that failed.
    static const QStringList courses{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                                     QStringLiteral("mania"), QStringLiteral("file")};
    if (!courses.contains(s.course))
        return QStringLiteral("course");
    // The counts are narrowed to qint16, and the time is taken in hundredths of a second, rounded,
    // so 12.34 becomes 1234.
    const CourseCounters counters{qint16(s.allType), qint16(s.diffType), qint32(std::lround(s.time * 100))};
    const CourseFigures figures{float(s.speed), float(s.point), float(s.parcent)};
    // The check code computed from these counts and figures must equal the submitted password.
    if (checkCode(counters, figures) != s.password)
        return QStringLiteral("check code");
    return {};
}

namespace {

class MemoryStore : public RankingStore
{
public:
    std::optional<int> add(const Registration &registration) override
    {
        // rankingLocked is called with the lock already held, because std::mutex cannot be locked
        // twice by one thread.
        std::lock_guard lock(m_mutex);
        m_all.append(registration);
        // The place is 1 plus the number of other players whose best on this course scores higher,
        // so a tie does not push it down. With others' bests of 900 and 800, a new 850 is placed
        // 2.
        int place = 1;
        for (const RankingRow &row : rankingLocked(registration.submission.course, INT_MAX)) {
            if (row.best.submission.name != registration.submission.name
                && row.best.submission.point > registration.submission.point)
                ++place;
        }
        return place;
    }

    QList<RankingRow> ranking(const QString &course, int limit) override
    {
        std::lock_guard lock(m_mutex);
        return rankingLocked(course, limit);
    }

    QList<Registration> history(const QString &name) override
    {
        std::lock_guard lock(m_mutex);
        QList<Registration> found;
        for (const Registration &r : m_all) {
            if (r.submission.name == name)
                found.append(r);
        }
        return found;
    }

    qint64 count() override
    {
        std::lock_guard lock(m_mutex);
        return m_all.size();
    }

private:
    // Keeps each name's highest point on the course; on equal points the first one kept stays. The
    // list is sorted by point, highest first, and ties go to the earliest received. Ranks are
    // 1-based positions, and a limit of 0 or less gives no rows.
    QList<RankingRow> rankingLocked(const QString &course, int limit) const
    {
        QHash<QString, Registration> best;
        for (const Registration &r : m_all) {
            if (r.submission.course != course)
                continue;
            auto it = best.find(r.submission.name);
            if (it == best.end() || r.submission.point > it->submission.point)
                best.insert(r.submission.name, r);
        }
        QList<Registration> sorted = best.values();
        std::stable_sort(sorted.begin(), sorted.end(), [](const Registration &a, const Registration &b) {
            if (a.submission.point != b.submission.point)
                return a.submission.point > b.submission.point;
            return a.receivedAtMs < b.receivedAtMs;
        });
        QList<RankingRow> rows;
        for (const Registration &r : sorted) {
            if (rows.size() >= limit)
                break;
            rows.append({int(rows.size()) + 1, r});
        }
        return rows;
    }

    // Guards m_all for every public method.
    std::mutex m_mutex;
    QList<Registration> m_all;
};

} // namespace

std::unique_ptr<RankingStore> openStore(const QString &, QString *)
{
    // The address and error arguments are ignored, and each call returns a new, empty store.
    return std::make_unique<MemoryStore>();
}
