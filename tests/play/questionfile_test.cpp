#include "common/gamefiles.h"
#include "common/shiftjis.h"
#include "play/questionfile.h"
#include "support/casename.h"
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Messages as text and statuses by name in failure reports.
static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

static void PrintTo(LoadResult::Status status, std::ostream *os)
{
    switch (status) {
    case LoadResult::Status::Loaded: *os << "Loaded"; return;
    case LoadResult::Status::CannotOpen: *os << "CannotOpen"; return;
    case LoadResult::Status::Empty: *os << "Empty"; return;
    case LoadResult::Status::TooManyRecords: *os << "TooManyRecords"; return;
    case LoadResult::Status::BadEncoding: *os << "BadEncoding"; return;
    case LoadResult::Status::NoEndMarker: *os << "NoEndMarker"; return;
    case LoadResult::Status::MalformedLine: *os << "MalformedLine"; return;
    case LoadResult::Status::TooLarge: *os << "TooLarge"; return;
    case LoadResult::Status::RecordTooLong: *os << "RecordTooLong"; return;
    }
    *os << "status " << int(status);
}

namespace {

QByteArray sjis(const QString &text)
{
    return ShiftJis::encode(text).value();
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

class QuestionFileTest : public testing::Test
{
protected:
    // Writes bytes to a file of the temporary folder and loads it.
    LoadResult load(const QByteArray &bytes)
    {
        return FileLoad(list, folder.write(QStringLiteral("questions.txt"), bytes));
    }

    QString cell(int row, int column) const { return list.strQuestion[row][column]; }

    TempFolder folder;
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

class EndMarker : public QuestionFileTest, public testing::WithParamInterface<EndCase>
{
};

// The end check, as the file's text decides it.
TEST_P(EndMarker, DecidesWhetherTheLoadIsAccepted)
{
    const EndCase &c = GetParam();
    const LoadResult result = load(sjis(c.text));
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(list.intQuestionCount, c.count);
    if (c.status == LoadResult::Status::Loaded)
        EXPECT_EQ(cell(c.endRow, 0), kEndMarker);
    else
        EXPECT_FALSE(result.message.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, EndMarker,
    testing::Values(
        EndCase{"EndRecordWithRomaji", QStringLiteral("猿,saru\r\n犬,inu\r\n終わり,owari\r\n"), LoadResult::Status::Loaded, 3, 2},
        EndCase{"EndRecordWithEmptyRomaji", QStringLiteral("猿,saru\r\n終わり,\r\n"), LoadResult::Status::Loaded, 2, 1},
        EndCase{"BareEndLine", QStringLiteral("猿,saru\r\n犬,inu\r\n終わり\r\n"), LoadResult::Status::Loaded, 2, 2},
        EndCase{"BareEndLineWithoutLineEnd", QStringLiteral("猿,saru\r\n終わり"), LoadResult::Status::Loaded, 1, 1},
        EndCase{"NoEndMarker", QStringLiteral("猿,saru\r\n犬,inu\r\n"), LoadResult::Status::NoEndMarker, 2, -1},
        EndCase{"EndMarkerInTheMiddle", QStringLiteral("猿,saru\r\n終わり,owari\r\n犬,inu\r\n"),
                LoadResult::Status::NoEndMarker, 3, -1},
        EndCase{"EndMarkerInTheMiddleAndLast", QStringLiteral("猿,saru\r\n終わり,owari\r\n犬,inu\r\n終わり\r\n"),
                LoadResult::Status::Loaded, 3, 3},
        // A bare end line that is not the last line is a record of its own with an
        // empty romaji; it does not borrow the next line's sentence.
        EndCase{"BareEndLineInTheMiddleAndLast", QStringLiteral("猿,saru\r\n終わり\r\n犬,inu\r\n終わり\r\n"),
                LoadResult::Status::Loaded, 3, 3},
        EndCase{"BareEndLineInTheMiddleOnly", QStringLiteral("猿,saru\r\n終わり\r\n犬,inu\r\n"),
                LoadResult::Status::NoEndMarker, 3, -1},
        EndCase{"EndMarkerIsComparedExactly", QStringLiteral("猿,saru\r\n終わり 。,owari\r\n"),
                LoadResult::Status::NoEndMarker, 2, -1},
        EndCase{"OnlyTheEndMarker", QStringLiteral("終わり\r\n"), LoadResult::Status::Loaded, 0, 0},
        EndCase{"BlankLinesAfterTheEnd", QStringLiteral("猿,saru\r\n終わり,owari\r\n\r\n  \r\n"), LoadResult::Status::Loaded, 2, 1},
        EndCase{"BlankLinesAfterABareEnd", QStringLiteral("猿,saru\r\n終わり\r\n\r\n  \r\n"), LoadResult::Status::Loaded, 1, 1},
        EndCase{"BlankLinesBetweenRecords", QStringLiteral("猿,saru\r\n\r\n犬,inu\r\n終わり\r\n"), LoadResult::Status::Loaded, 2, 2},
        EndCase{"LfLineEnds", QStringLiteral("猿,saru\n犬,inu\n終わり,owari\n"), LoadResult::Status::Loaded, 3, 2}),
    caseName);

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

// Each line is one record, so the rows hold exactly what each line says.
TEST_F(QuestionFileTest, EachLineFillsItsOwnRow)
{
    ASSERT_TRUE(load(sjis(QStringLiteral("猿,saru\r\n終わり\r\n\r\n犬,inu\r\n終わり,owari\r\n"))).ok());
    ASSERT_EQ(list.intQuestionCount, 4);
    const QString expected[4][2] = {
        {QStringLiteral("猿"), QStringLiteral("saru")},
        {kEndMarker, QString()},
        {QStringLiteral("犬"), QStringLiteral("inu")},
        {kEndMarker, QStringLiteral("owari")},
    };
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(cell(row, 0), expected[row][0]) << "row " << row;
        EXPECT_EQ(cell(row, 1), expected[row][1]) << "row " << row;
    }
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

enum class LineProblem { NoRomaji, TooManyFields, Untypable };

struct BadLineCase
{
    const char *name;
    QString text;
    int line; // 1-based, blank lines included
    LineProblem problem;
    QString shown = {}; // for an untypable romaji: how the message shows its first bad character
};

class BadLine : public QuestionFileTest, public testing::WithParamInterface<BadLineCase>
{
};

// A line with one field (other than a bare end marker) or with three or more fields
// is refused where it stands, so that no later record is shifted. The course does
// not start; it is not the missing end marker, which would end the program.
TEST_P(BadLine, IsRefusedWithItsLineNumber)
{
    const BadLineCase &c = GetParam();
    const LoadResult result = load(sjis(c.text));
    EXPECT_EQ(result.status, LoadResult::Status::MalformedLine);
    const QString where = QStringLiteral("問題ファイルの形式が正しくありません（%1 行目）。\r\n").arg(c.line);
    if (c.problem == LineProblem::NoRomaji) {
        EXPECT_EQ(result.message,
                  where + QStringLiteral("文の後にローマ字がありません。1 行に「文,ローマ字」の形で書いてください。"));
    } else if (c.problem == LineProblem::Untypable) {
        EXPECT_EQ(result.message, where + QStringLiteral("ローマ字に、キーで入力できない文字%1があります。\r\n"
                                                         "ローマ字は半角の英字・数字・記号とスペースで書いてください"
                                                         "（かな、全角の文字、タブなどは使えません）。")
                                              .arg(c.shown));
    } else {
        EXPECT_EQ(result.message,
                  where + QStringLiteral("カンマで区切った項目が 3 つ以上あります。1 行に書けるのは「文,ローマ字」の 2 つだけです。\r\n"
                                         "文の中にカンマを使うときは、文を二重引用符（\"）で囲んでください。"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadLine,
    testing::Values(
        BadLineCase{"SentenceWithoutRomaji", QStringLiteral("猿,saru\r\n犬\r\n猫,neko\r\n終わり\r\n"), 2,
                    LineProblem::NoRomaji},
        // Read across lines, these two sentences would pair up with the lines after
        // them and the file would load with a kanji guide.
        BadLineCase{"TwoSentencesWithoutRomaji", QStringLiteral("犬\r\n猿,saru\r\n猫\r\n終わり,owari\r\n"), 1,
                    LineProblem::NoRomaji},
        BadLineCase{"OnlyASentence", QStringLiteral("猿\r\n"), 1, LineProblem::NoRomaji},
        BadLineCase{"BlankLinesAreCounted", QStringLiteral("猿,saru\r\n\r\n  \r\n犬\r\n終わり\r\n"), 4,
                    LineProblem::NoRomaji},
        BadLineCase{"LfLineEndsAreCounted", QStringLiteral("猿,saru\n犬,inu\n猫\n終わり\n"), 3, LineProblem::NoRomaji},
        BadLineCase{"QuotedCommaDoesNotSeparate", QStringLiteral("\"猿,犬\"\r\n終わり\r\n"), 1, LineProblem::NoRomaji},
        BadLineCase{"EndMarkerWithAnotherSentence", QStringLiteral("猿,saru\r\n終わり。\r\n終わり\r\n"), 2,
                    LineProblem::NoRomaji},
        BadLineCase{"CommaInsideAnUnquotedSentence", QStringLiteral("猿,saru\r\n猿も木から,落ちる,sarumo\r\n終わり\r\n"), 2,
                    LineProblem::TooManyFields},
        BadLineCase{"CommaAfterTheRomaji", QStringLiteral("猿,saru,\r\n終わり\r\n"), 1, LineProblem::TooManyFields},
        BadLineCase{"EndLineWithThreeFields", QStringLiteral("猿,saru\r\n終わり,owari,x\r\n"), 2,
                    LineProblem::TooManyFields},
        // Escape leaves the course and Tab is no key of the guide: neither can be typed.
        BadLineCase{"EscapeInTheRomaji", QStringLiteral("猿,saru\r\n犬,in\x1bu\r\n終わり\r\n"), 2, LineProblem::Untypable,
                    QStringLiteral("（見えない文字 U+001B）")},
        BadLineCase{"TabInsideTheRomaji", QStringLiteral("猿,sa\tru\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("（見えない文字 U+0009）")},
        BadLineCase{"DeleteInTheRomaji", QStringLiteral("猿,sa\x7fru\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("（見えない文字 U+007F）")},
        // A romaji keyboard has no key for kana or full-width letters: the player could
        // only leave such a sentence with Escape.
        BadLineCase{"KanaRomaji", QStringLiteral("猿,saru\r\n犬,いぬ\r\n終わり\r\n"), 2, LineProblem::Untypable,
                    QStringLiteral("「い」")},
        BadLineCase{"FullWidthLetterAmongHalfWidth", QStringLiteral("猿,saｒu\r\n終わり,owari\r\n"), 1,
                    LineProblem::Untypable, QStringLiteral("「ｒ」")},
        BadLineCase{"FullWidthSpace", QStringLiteral("猿も,saru　mo\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("（見えない文字 U+3000）")},
        BadLineCase{"FullWidthSpaceAfterTheRomaji", QStringLiteral("猿,saru　\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("（見えない文字 U+3000）")},
        BadLineCase{"HalfWidthKana", QStringLiteral("猿,ｻﾙ\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("「ｻ」")},
        BadLineCase{"IdeographicComma", QStringLiteral("猿も,sarumo、kikara\r\n終わり\r\n"), 1, LineProblem::Untypable,
                    QStringLiteral("「、」")},
        BadLineCase{"QuotedRomajiIsCheckedAlike", QStringLiteral("猿,\"sa,るu\"\r\n終わり\r\n"), 1,
                    LineProblem::Untypable, QStringLiteral("「る」")}),
    caseName);

// Every key of a romaji keyboard that types a character may stand in a guide.
TEST_F(QuestionFileTest, EveryPrintableAsciiCharacterIsTypable)
{
    QString romaji;
    for (char16_t c = 0x21; c <= 0x7E; ++c) {
        if (c != u',' && c != u'"')
            romaji += QChar(c);
    }
    romaji += QStringLiteral(" x");
    ASSERT_TRUE(load(sjis(QStringLiteral("記号,") + romaji + QStringLiteral("\r\n終わり\r\n"))).ok());
    EXPECT_EQ(cell(0, 1), romaji);
}

// A character beyond Shift-JIS, in a UTF-8 file, is named whole in the message.
TEST_F(QuestionFileTest, UntypableCharacterOutsideTheBasicPlaneIsNamedWhole)
{
    const LoadResult result = load(utf8(QStringLiteral("猿,saru\n笑,wara😀\n終わり\n")));
    EXPECT_EQ(result.status, LoadResult::Status::MalformedLine);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("問題ファイルの形式が正しくありません（2 行目）。\r\n"
                                                         "ローマ字に、キーで入力できない文字「😀」があります。")))
        << result.message.toStdString();
}

// The course ends when the end marker comes up, so its romaji is never shown nor typed:
// anything there is accepted.
TEST_F(QuestionFileTest, EndMarkersRomajiNeedNotBeTypable)
{
    for (const QString &end : {QStringLiteral("終わり,おわり"), QStringLiteral("終わり,o\x1bwari")}) {
        SCOPED_TRACE(end.toStdString());
        ASSERT_TRUE(load(sjis(QStringLiteral("猿,saru\r\n") + end + QStringLiteral("\r\n"))).ok());
        EXPECT_EQ(list.intQuestionCount, 2);
    }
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

struct UndecodableCase
{
    const char *name;
    QByteArray bytes;
    int line;
};

class Undecodable : public QuestionFileTest, public testing::WithParamInterface<UndecodableCase>
{
};

// Neither encoding reads the whole file: the player is told the line where the more
// successful of the two stopped, which is the line of the bad byte in a file that is
// otherwise in one encoding.
TEST_P(Undecodable, NamesTheLineOfTheBadByte)
{
    const UndecodableCase &c = GetParam();
    const LoadResult result = load(c.bytes);
    EXPECT_EQ(result.status, LoadResult::Status::BadEncoding);
    EXPECT_EQ(result.message,
              QStringLiteral("問題ファイルを読めません。\r\nUTF-8 としても Shift-JIS としても正しくない文字があります（%1 行目）。")
                  .arg(c.line));
}

const QString kTwoSentences = QStringLiteral("猿も木から落ちる,sarumokikaraochiru\r\n犬も歩けば棒に当たる,inumoarukebabouniataru\r\n");

INSTANTIATE_TEST_SUITE_P(
    Files, Undecodable,
    testing::Values(
        UndecodableCase{"StrayByteInUtf8", utf8(kTwoSentences) + "\xE7\x8C\xAB\xFF,neko\r\n" + utf8(QStringLiteral("終わり\r\n")),
                        3},
        UndecodableCase{"StrayLeadByteInUtf8AfterBlankLines",
                        utf8(kTwoSentences) + "\r\n\r\n\xE7\x8C\xAB,ne\xE3ko\r\n" + utf8(QStringLiteral("終わり\r\n")), 5},
        UndecodableCase{"BadTrailByteInShiftJis",
                        sjis(kTwoSentences + QStringLiteral("猫,neko\r\n")) + "\x82\x20,a\r\n" + sjis(QStringLiteral("終わり\r\n")),
                        4},
        UndecodableCase{"ShiftJisCutInsideACharacter", sjis(kTwoSentences + QStringLiteral("終わり")) + "\x82", 3},
        UndecodableCase{"BadByteOnTheFirstLine", QByteArray("a\xFF,b\r\nc,d\r\n"), 1},
        UndecodableCase{"LfLineEnds", sjis(QStringLiteral("猿,saru\n犬,inu\n")) + "\x82\x20,a\n", 3}),
    caseName);

TEST_F(QuestionFileTest, FilesThatCannotBeReadGiveTheirOwnError)
{
    EXPECT_EQ(load(QByteArray()).status, LoadResult::Status::Empty);
    EXPECT_EQ(load(QByteArray("\r\n\r\n")).status, LoadResult::Status::Empty);
    EXPECT_EQ(load(QByteArray("a,b\r\n\x82\x20,c\r\n")).status, LoadResult::Status::BadEncoding);

    const LoadResult missing = FileLoad(list, folder.file(QStringLiteral("none.txt")));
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

// Reading stops at the record that does not fit: what follows it, however broken, is
// never looked at, so the refusal costs the same for any file behind it.
TEST_F(QuestionFileTest, ReadingStopsAtTheFirstRecordThatDoesNotFit)
{
    const QByteArray full = records(513, "終わり");
    const struct
    {
        const char *name;
        QByteArray after;
    } cases[] = {
        {"a line with one field", "sentence only\r\n"},
        {"bytes of neither encoding", "\x82\x20,a\r\n"},
        {"a record too long for the matcher", "a," + QByteArray(40000, 'a') + "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(load(full + c.after).status, LoadResult::Status::TooManyRecords);
    }
}

// A file that no course could need, or a record that could never be typed to its end,
// is refused with a message that says so; the limits themselves are accepted.
TEST_F(QuestionFileTest, SizeAndLengthLimits)
{
    const qsizetype longest = QuestionFileLimits::kMaxFieldLength;
    const QByteArray end = sjis(QStringLiteral("終わり\r\n"));
    const auto paddedTo = [](QByteArray bytes, qint64 size) {
        while (bytes.size() + 2 <= size)
            bytes += "\r\n";
        if (bytes.size() < size)
            bytes += " ";
        return bytes;
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        LoadResult::Status status;
        QString message;
    } cases[] = {
        {"file at the size limit", paddedTo("a,b\r\n" + end, QuestionFileLimits::kMaxFileBytes),
         LoadResult::Status::Loaded, QString()},
        {"file one byte over it", paddedTo("a,b\r\n" + end, QuestionFileLimits::kMaxFileBytes + 1),
         LoadResult::Status::TooLarge,
         QStringLiteral("問題ファイルが大きすぎます。\r\n問題ファイルは 4 MB までです。")},
        {"romaji at the length limit", "a,b\r\nsentence," + QByteArray(longest, 'a') + "\r\n" + end,
         LoadResult::Status::Loaded, QString()},
        {"romaji one letter longer", "a,b\r\n\r\nsentence," + QByteArray(longest + 1, 'a') + "\r\n" + end,
         LoadResult::Status::RecordTooLong,
         QStringLiteral("問題ファイルの形式が正しくありません（3 行目）。\r\n"
                        "文またはローマ字が長すぎます。1 つの項目に書けるのは 32766 文字までです。")},
        {"sentence one character longer", sjis(QStringLiteral("あ").repeated(longest + 1)) + ",a\r\n" + end,
         LoadResult::Status::RecordTooLong,
         QStringLiteral("問題ファイルの形式が正しくありません（1 行目）。\r\n"
                        "文またはローマ字が長すぎます。1 つの項目に書けるのは 32766 文字までです。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult result = load(c.bytes);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
    }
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

// A FIFO (or any file that is not a regular one) cannot be opened as a course: opening
// it would wait for a writer and freeze the game.
TEST(QuestionFileKinds, OnlyRegularFilesAreRead)
{
    TempFolder folder;
    const QString fifo = folder.file(QStringLiteral("course.txt"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QuestionList list;
    for (const QString &path : {fifo, folder.path()})
        EXPECT_EQ(FileLoad(list, path).status, LoadResult::Status::CannotOpen) << path.toStdString();
}

// The practice library's files are question files of the player's kind: each one loads
// whole and starts a course, closed by the end line the practice tool adds.
TEST(PracticeLibrary, EveryShippedFileLoadsWhole)
{
    const QDir library(QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/practice"));
    const QStringList names = library.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = library.filePath(name);
        EXPECT_TRUE(checkQuestionFile(path).ok());
        QuestionList list;
        const LoadResult load = FileLoad(list, path);
        ASSERT_TRUE(load.ok()) << load.message.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const qsizetype lines = file.readAll().count("\r\n");
        EXPECT_EQ(list.intQuestionCount, lines);
        EXPECT_EQ(list.strQuestion[std::size_t(list.intQuestionCount - 1)][0], QStringLiteral("終わり"));
    }
}

TEST(GameFiles, BuiltInCoursesAndThePlayersFile)
{
    const GameFiles files(QStringLiteral("/opt/sorakey"));
    EXPECT_EQ(files.questionFile(QStringLiteral("normal"), QString()), QStringLiteral("/opt/sorakey/data/normal.txt"));
    EXPECT_EQ(files.questionFile(QStringLiteral("mania"), QStringLiteral("/x.txt")),
              QStringLiteral("/opt/sorakey/data/mania.txt"));
    EXPECT_EQ(files.questionFile(QStringLiteral("file"), QStringLiteral("/home/a/q.txt")),
              QStringLiteral("/home/a/q.txt"));
}

} // namespace
