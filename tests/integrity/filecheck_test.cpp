/*
 * Tests FileCheck, which compares data/<course>.txt in a program folder with the shipped question
 * files of the four built-in courses. Any other course name passes without being read. Each test
 * uses its own TempFolder as the program folder through GameFiles. shipped() reads the source
 * tree's copies under SORAKEY_SOURCE_DATA_DIR. Every failure in these tests carries the same
 * caption and text.
 */
#include "integrity/filecheck.h"

#include "tempfolder.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QString kShippedData = QStringLiteral(SORAKEY_SOURCE_DATA_DIR);

// Uses EXPECT because gtest's ASSERT macros only work in functions returning void; a file that
// will not open fails the test and yields empty bytes.
QByteArray shipped(const QString &course)
{
    QFile file(kShippedData + QLatin1Char('/') + course + QStringLiteral(".txt"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// A program folder of its own whose data/ holds the given question file.
class FileCheckTest : public testing::Test
{
protected:
    void put(const QString &course, const QByteArray &bytes)
    {
        dir.write(QStringLiteral("data/") + course + QStringLiteral(".txt"), bytes);
    }

    FileCheckResult check(const QString &course) { return FileCheck(GameFiles(dir.path()), course); }

    TempFolder dir;
};

TEST_F(FileCheckTest, ShippedFilesPass)
{
    for (const char *course : {"normal", "special", "apply", "mania"}) {
        SCOPED_TRACE(course);
        put(QString::fromLatin1(course), shipped(QString::fromLatin1(course)));
        EXPECT_TRUE(check(QString::fromLatin1(course)).passed);
    }
}

TEST_F(FileCheckTest, ChangedFileFailsWithTheWarning)
{
    const QByteArray normal = shipped(QStringLiteral("normal"));
    // Each change departs from the shipped bytes in exactly one way: one flipped bit, CRLF turned
    // into LF, one byte fewer or more, no bytes, or another course's valid file.
    const std::pair<const char *, std::function<QByteArray()>> changes[] = {
        {"one byte changed", [&] { QByteArray b = normal; b[10] = char(b[10] ^ 1); return b; }},
        {"line ends converted", [&] { QByteArray b = normal; return b.replace("\r\n", "\n"); }},
        {"shortened", [&] { return normal.left(normal.size() - 1); }},
        {"lengthened", [&] { return normal + "\r\n"; }},
        {"emptied", [] { return QByteArray(); }},
        {"another course's file", [] { return shipped(QStringLiteral("apply")); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        put(QStringLiteral("normal"), change());
        const FileCheckResult result = check(QStringLiteral("normal"));
        EXPECT_FALSE(result.passed);
        EXPECT_EQ(result.caption, QStringLiteral("警告"));
        EXPECT_EQ(result.text, QStringLiteral("データが不正です\r\n基本問題ファイルの内容の変更は禁止です"));
    }
}

TEST_F(FileCheckTest, MissingBuiltInFileFails)
{
    // Nothing was written to data/, so a built-in course whose file is missing fails.
    EXPECT_FALSE(check(QStringLiteral("special")).passed);
}

// Only the four built-in names are compared, exactly as written.
TEST_F(FileCheckTest, OtherCourseNamesPass)
{
    // "Normal" differs from "normal" only in case, so it is not a built-in name and passes
    // whatever its content.
    put(QStringLiteral("Normal"), "changed");
    EXPECT_TRUE(check(QStringLiteral("Normal")).passed);
    EXPECT_TRUE(check(QStringLiteral("file")).passed);
    EXPECT_TRUE(check(QStringLiteral("nosuchcourse")).passed);
}

} // namespace
