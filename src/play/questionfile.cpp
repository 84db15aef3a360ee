#include "questionfile.h"

#include "common/shiftjis.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The fields of one line, separated by commas. Blanks in front of a field are skipped.
// A quoted field runs to its closing quote and may hold commas; anything between that
// quote and the next comma is dropped. An unquoted field loses its trailing blanks. A
// comma at the end of the line still opens an (empty) field.
QStringList splitFields(QStringView line)
{
    QStringList fields;
    qsizetype pos = 0;
    while (true) {
        while (pos < line.size() && isBlank(line.at(pos)))
            ++pos;
        qsizetype comma;
        if (pos < line.size() && line.at(pos) == u'"') {
            const qsizetype close = line.indexOf(u'"', pos + 1);
            const qsizetype end = close < 0 ? line.size() : close;
            fields.append(line.sliced(pos + 1, end - pos - 1).toString());
            comma = close < 0 ? -1 : line.indexOf(u',', close + 1);
        } else {
            comma = line.indexOf(u',', pos);
            QStringView value = line.sliced(pos, (comma < 0 ? line.size() : comma) - pos);
            while (!value.isEmpty() && isBlank(value.back()))
                value.chop(1);
            fields.append(value.toString());
        }
        if (comma < 0)
            return fields;
        pos = comma + 1;
    }
}

// The lines of the text without their line ends (LF or CR LF).
QList<QStringView> splitLines(const QString &text)
{
    QList<QStringView> lines = QStringView(text).split(u'\n');
    for (QStringView &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

bool isBlankLine(QStringView line)
{
    return line.trimmed().isEmpty();
}

// The messages about one line of the file, which name the line as the player's editor
// counts it.
QString lineMessage(int line, const QString &problem)
{
    return QStringLiteral("問題ファイルの形式が正しくありません（%1 行目）。\r\n").arg(line) + problem;
}

QString noRomajiMessage(int line)
{
    return lineMessage(line, QStringLiteral("文の後にローマ字がありません。"
                                            "1 行に「文,ローマ字」の形で書いてください。"));
}

QString tooManyFieldsMessage(int line)
{
    return lineMessage(line, QStringLiteral("カンマで区切った項目が 3 つ以上あります。"
                                            "1 行に書けるのは「文,ローマ字」の 2 つだけです。\r\n"
                                            "文の中にカンマを使うときは、文を二重引用符（\"）で囲んでください。"));
}

// The 1-based line of bytes that holds the byte at offset.
int lineAt(const QByteArray &bytes, qsizetype offset)
{
    return int(bytes.first(offset).count('\n')) + 1;
}

// The 1-based line on which bytes that are not valid UTF-8 first go wrong. A line
// feed byte is never part of a longer UTF-8 sequence, so each line is checked alone.
int firstBadUtf8Line(const QByteArray &bytes)
{
    int line = 1;
    qsizetype start = 0;
    while (true) {
        const qsizetype end = bytes.indexOf('\n', start);
        const QByteArrayView piece = QByteArrayView(bytes).sliced(start, (end < 0 ? bytes.size() : end) - start);
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(piece); // the bytes are only read when the text is taken
        if (utf8.hasError() || end < 0)
            return line;
        start = end + 1;
        ++line;
    }
}

struct DecodedText
{
    QString text;
    int badLine = 0; // when neither encoding reads the file: the line to tell the player
};

// Players on this platform write UTF-8; files made on Windows are Shift-JIS. Bytes
// that are valid UTF-8 are read as UTF-8 (a byte-order mark is dropped), any other as
// Shift-JIS. When neither reads the whole file, the line where the decoding that got
// further stopped is the one to report: a Shift-JIS file read as UTF-8, or a UTF-8
// file read as Shift-JIS, usually goes wrong on its first Japanese text, so that line
// is the one with the bad byte of a file written in either encoding.
DecodedText decodeQuestionText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return {text};
    }
    const ShiftJis::Decoded shiftJis = ShiftJis::decode(bytes);
    if (shiftJis.ok())
        return {shiftJis.text};
    return {QString(), std::max(firstBadUtf8Line(bytes), lineAt(bytes, shiftJis.errorOffset))};
}

LoadResult failure(LoadResult::Status status, const QString &message)
{
    return LoadResult{status, message};
}

} // namespace

LoadResult FileLoad(QuestionList &list, const QString &path)
{
    list = QuestionList{};

    // Only a regular file (or a link to one): a FIFO or a device would block the game or
    // never end.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return failure(LoadResult::Status::CannotOpen,
                       QStringLiteral("問題ファイルを開けません。\r\n%1").arg(path));
    }
    const QByteArray bytes = file.readAll();
    file.close();

    const DecodedText decoded = decodeQuestionText(bytes);
    if (decoded.badLine > 0) {
        return failure(LoadResult::Status::BadEncoding,
                       QStringLiteral("問題ファイルを読めません。\r\n"
                                      "UTF-8 としても Shift-JIS としても正しくない文字があります（%1 行目）。")
                           .arg(decoded.badLine));
    }

    const QList<QStringView> lines = splitLines(decoded.text);
    qsizetype lastLine = lines.size() - 1;
    while (lastLine >= 0 && isBlankLine(lines.at(lastLine)))
        --lastLine;
    if (lastLine < 0)
        return failure(LoadResult::Status::Empty, QStringLiteral("問題ファイルが空です。"));

    qint16 &count = list.intQuestionCount;
    int lastRow = 0;
    for (qsizetype i = 0; i <= lastLine; ++i) {
        if (isBlankLine(lines.at(i)))
            continue;
        const QStringList fields = splitFields(lines.at(i));
        const int lineNumber = int(i) + 1;
        if (fields.size() > 2)
            return failure(LoadResult::Status::MalformedLine, tooManyFieldsMessage(lineNumber));
        const bool bareEndMarker = fields.size() == 1 && fields.at(0) == kEndMarker;
        if (fields.size() == 1 && !bareEndMarker)
            return failure(LoadResult::Status::MalformedLine, noRomajiMessage(lineNumber));

        if (count == QuestionList::kRows) {
            return failure(LoadResult::Status::TooManyRecords,
                           QStringLiteral("問題が多すぎます。\r\n問題は「終わり」を含めて %1 行までです。")
                               .arg(QuestionList::kRows));
        }
        auto &row = list.strQuestion[count];
        row[0] = fields.at(0);
        row[1] = fields.value(1);
        lastRow = count;
        // A bare end marker on the last line closes the file without being counted;
        // anywhere else it is a record with an empty romaji.
        if (!(bareEndMarker && i == lastLine))
            ++count;
    }

    if (list.strQuestion[lastRow][0] != kEndMarker)
        return failure(LoadResult::Status::NoEndMarker, kNoEndMarkerMessage);
    return {};
}
