#include "common/shiftjis.h"
#include "play/questionfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class QuestionFileTest : public testing::Test
{
protected:
    // Writes bytes to a file of the temporary folder and loads it.
    LoadResult load(const QByteArray &bytes)
    {
        const QString path = dir.filePath(QStringLiteral("questions.txt"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        return FileLoad(list, path);
    }

    static QByteArray sjis(const QString &text) { return ShiftJis::encode(text).value(); }
    static QByteArray utf8(const QString &text) { return text.toUtf8(); }

    QString cell(int row, int column) const { return list.strQuestion[row][column]; }

    QTemporaryDir dir;
    QuestionList list;
};

struct EndCase
{
    const char *name;
    QString text;
    LoadResult::Status status;
    int count;
    int endRow; // the row that holds the end marker after an accepted load
};

// The end check, as the file's text decides it.
TEST_F(QuestionFileTest, EndMarkerDecidesWhetherTheLoadIsAccepted)
{
    const EndCase cases[] = {
        {"end record with romaji", QStringLiteral("猿,saru\r\n犬,inu\r\n終わり,owari\r\n"), LoadResult::Status::Loaded, 3, 2},
        {"bare end line", QStringLiteral("猿,saru\r\n犬,inu\r\n終わり\r\n"), LoadResult::Status::Loaded, 2, 2},
        {"bare end line without line end", QStringLiteral("猿,saru\r\n終わり"), LoadResult::Status::Loaded, 1, 1},
        {"no end marker", QStringLiteral("猿,saru\r\n犬,inu\r\n"), LoadResult::Status::NoEndMarker, 2, -1},
        {"end marker in the middle", QStringLiteral("猿,saru\r\n終わり,owari\r\n犬,inu\r\n"),
         LoadResult::Status::NoEndMarker, 3, -1},
        {"end marker in the middle and last", QStringLiteral("猿,saru\r\n終わり,owari\r\n犬,inu\r\n終わり\r\n"),
         LoadResult::Status::Loaded, 3, 3},
        {"end marker is compared exactly", QStringLiteral("猿,saru\r\n終わり 。,owari\r\n"),
         LoadResult::Status::NoEndMarker, 2, -1},
        {"single field that is not the end", QStringLiteral("猿\r\n"), LoadResult::Status::NoEndMarker, 0, -1},
        {"only the end marker", QStringLiteral("終わり\r\n"), LoadResult::Status::Loaded, 0, 0},
        {"blank lines after the end", QStringLiteral("猿,saru\r\n終わり,owari\r\n\r\n  \r\n"), LoadResult::Status::Loaded, 2, 1},
        {"blank lines between records", QStringLiteral("猿,saru\r\n\r\n犬,inu\r\n終わり\r\n"), LoadResult::Status::Loaded, 2, 2},
        {"lf line ends", QStringLiteral("猿,saru\n犬,inu\n終わり,owari\n"), LoadResult::Status::Loaded, 3, 2},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = load(sjis(c.text));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(list.intQuestionCount, c.count);
        if (result.ok())
            EXPECT_EQ(cell(c.endRow, 0), kEndMarker);
        else
            EXPECT_FALSE(result.message.isEmpty());
    }
}

TEST_F(QuestionFileTest, MissingEndMarkerGivesTheFormatMessage)
{
    const LoadResult result = load(sjis(QStringLiteral("猿,saru\r\n")));
    EXPECT_EQ(result.status, LoadResult::Status::NoEndMarker);
    EXPECT_EQ(result.message,
              QStringLiteral("データの形式が不正です。\r\n問題の最後には「終わり」という文字が必要です\r\n"
                             "基本問題を参考に作成しなおしてください"));
}

TEST_F(QuestionFileTest, BareEndLineStaysInTheRowAfterTheLastRecord)
{
    ASSERT_TRUE(load(sjis(QStringLiteral("猿,saru\r\n終わり\r\n"))).ok());
    EXPECT_EQ(list.intQuestionCount, 1);
    EXPECT_EQ(cell(1, 0), kEndMarker);
    EXPECT_TRUE(cell(1, 1).isEmpty());
}

TEST_F(QuestionFileTest, FieldRules)
{
    const QString text = QStringLiteral(
        "\"猿も、木から,落ちる\",saru\r\n" // quoted: the comma belongs to the sentence
        "   犬も歩けば,   inu mo\r\n"       // spaces in front skipped, inner space kept
        "空の問題,\r\n"                     // empty romaji field
        "後ろの空白,ato   \r\n"             // trailing blanks of an unquoted field dropped
        "\"引用\"  ,\" in quotes \"\r\n"    // a quoted value is kept as written
        "終わり,owari\r\n");
    ASSERT_TRUE(load(sjis(text)).ok());
    EXPECT_EQ(list.intQuestionCount, 6);
    EXPECT_EQ(cell(0, 0), QStringLiteral("猿も、木から,落ちる"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("saru"));
    EXPECT_EQ(cell(1, 0), QStringLiteral("犬も歩けば"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("inu mo"));
    EXPECT_EQ(cell(2, 0), QStringLiteral("空の問題"));
    EXPECT_EQ(cell(2, 1), QString());
    EXPECT_EQ(cell(3, 1), QStringLiteral("ato"));
    EXPECT_EQ(cell(4, 0), QStringLiteral("引用"));
    EXPECT_EQ(cell(4, 1), QStringLiteral(" in quotes "));
}

// Fields run on across lines: a record is two fields, wherever the lines break.
TEST_F(QuestionFileTest, RecordMaySpanLines)
{
    ASSERT_TRUE(load(sjis(QStringLiteral("猿\r\nsaru\r\n終わり,owari\r\n"))).ok());
    EXPECT_EQ(list.intQuestionCount, 2);
    EXPECT_EQ(cell(0, 0), QStringLiteral("猿"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("saru"));
}

TEST_F(QuestionFileTest, EncodingsAreRecognised)
{
    const QString text = QStringLiteral("～と①と\\,nami\r\n終わり,owari\r\n");
    const QByteArray bom("\xEF\xBB\xBF");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"shift-jis", sjis(text)},
        {"utf-8", utf8(text)},
        {"utf-8 with byte-order mark", bom + utf8(text)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(load(c.bytes).ok());
        EXPECT_EQ(cell(0, 0), QStringLiteral("～と①と\\"));
        EXPECT_EQ(cell(0, 1), QStringLiteral("nami"));
    }
}

TEST_F(QuestionFileTest, FilesThatCannotBeReadGiveTheirOwnError)
{
    EXPECT_EQ(load(QByteArray()).status, LoadResult::Status::Empty);
    EXPECT_EQ(load(QByteArray("\r\n\r\n")).status, LoadResult::Status::Empty);
    EXPECT_EQ(load(QByteArray("a,b\r\n\x82\x20,c\r\n")).status, LoadResult::Status::BadEncoding);

    const LoadResult missing = FileLoad(list, dir.filePath(QStringLiteral("none.txt")));
    EXPECT_EQ(missing.status, LoadResult::Status::CannotOpen);
    EXPECT_TRUE(missing.message.contains(QStringLiteral("none.txt")));
}

QByteArray records(int sentences, const char *endLine)
{
    QByteArray bytes;
    for (int i = 0; i < sentences; ++i)
        bytes += "q" + QByteArray::number(i) + ",a\r\n";
    return bytes + ShiftJis::encode(QString::fromUtf8(endLine)).value() + "\r\n";
}

TEST_F(QuestionFileTest, AtMost513RecordsFit)
{
    LoadResult result = load(records(512, "終わり,owari"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(list.intQuestionCount, 513);

    result = load(records(512, "終わり"));
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(list.intQuestionCount, 512);
    EXPECT_EQ(cell(512, 0), kEndMarker);

    result = load(records(513, "終わり"));
    EXPECT_EQ(result.status, LoadResult::Status::TooManyRecords);
    EXPECT_FALSE(result.message.isEmpty());

    EXPECT_EQ(load(records(600, "終わり,owari")).status, LoadResult::Status::TooManyRecords);
}

// A new load starts from an empty list, so an end marker left by an earlier course
// cannot pass the end check of a file without one.
TEST_F(QuestionFileTest, NothingIsLeftFromAnEarlierLoad)
{
    ASSERT_TRUE(load(sjis(QStringLiteral("猿,saru\r\n終わり\r\n"))).ok());
    ASSERT_EQ(cell(1, 0), kEndMarker);
    EXPECT_EQ(load(sjis(QStringLiteral("猿,saru\r\n"))).status, LoadResult::Status::NoEndMarker);
    EXPECT_TRUE(cell(1, 0).isEmpty());
}

TEST(QuestionFilePath, BuiltInCoursesAndThePlayersFile)
{
    EXPECT_EQ(questionFilePath(QStringLiteral("/opt/sorakey"), QStringLiteral("normal"), QString()),
              QStringLiteral("/opt/sorakey/data/normal.txt"));
    EXPECT_EQ(questionFilePath(QStringLiteral("/opt/sorakey"), QStringLiteral("mania"), QStringLiteral("/x.txt")),
              QStringLiteral("/opt/sorakey/data/mania.txt"));
    EXPECT_EQ(questionFilePath(QStringLiteral("/opt/sorakey"), QStringLiteral("file"), QStringLiteral("/home/a/q.txt")),
              QStringLiteral("/home/a/q.txt"));
}

} // namespace
