#include "questionfile.h"

#include "common/shiftjis.h"

#include <QFile>
#include <QFileInfo>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>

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

// The bytes of a line that holds only blanks (and the CR of a CR LF line end). Lines
// with other white space, such as the ideographic space, are judged once decoded.
bool isBlankBytes(QByteArrayView line)
{
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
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

QString fieldTooLongMessage(int line)
{
    return lineMessage(line, QStringLiteral("文またはローマ字が長すぎます。"
                                            "1 つの項目に書けるのは %1 文字までです。")
                                 .arg(QuestionFileLimits::kMaxFieldLength));
}

// The first character of romaji that cannot be typed, as the player can find it in the
// message: in brackets when it shows, by its code when it does not (a tab, an escape, a
// zero-width space).
QString shownUntypable(QStringView romaji, qsizetype at)
{
    char32_t code = romaji.at(at).unicode();
    if (romaji.at(at).isHighSurrogate() && at + 1 < romaji.size() && romaji.at(at + 1).isLowSurrogate())
        code = QChar::surrogateToUcs4(romaji.at(at), romaji.at(at + 1));
    if (QChar::isPrint(code) && !QChar::isSpace(code))
        return QStringLiteral("「%1」").arg(QString::fromUcs4(&code, 1));
    return QStringLiteral("（見えない文字 U+%1）").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

QString untypableMessage(int line, QStringView romaji, qsizetype at)
{
    return lineMessage(line, QStringLiteral("ローマ字に、キーで入力できない文字%1があります。\r\n"
                                            "ローマ字は半角の英字・数字・記号とスペースで書いてください"
                                            "（かな、全角の文字、タブなどは使えません）。")
                                 .arg(shownUntypable(romaji, at)));
}

// The guide is typed key by key on a romaji keyboard, one printable ASCII character a
// key. Anything else could never be typed, so the sentence could not be finished: kana
// and full-width letters have no key of their own, and a control character (a tab, an
// escape) is a key that does something else in the game. The index of the first such
// character, or -1.
qsizetype firstUntypable(QStringView romaji)
{
    const auto bad = std::find_if(romaji.begin(), romaji.end(),
                                  [](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7E; });
    return bad == romaji.end() ? -1 : bad - romaji.begin();
}

// The lines of the file's bytes, one at a time, without their LF; a CR before the LF
// stays with the line. LF is a single byte in both encodings and never part of a
// longer character, so the bytes can be cut into lines before they are decoded.
class ByteLines
{
public:
    explicit ByteLines(QByteArrayView bytes) : m_bytes(bytes) {}

    bool next(QByteArrayView &line)
    {
        if (m_start >= m_bytes.size())
            return false;
        qsizetype end = m_bytes.indexOf('\n', m_start);
        if (end < 0)
            end = m_bytes.size();
        line = m_bytes.sliced(m_start, end - m_start);
        m_start = end + 1;
        ++m_number;
        return true;
    }

    int number() const { return m_number; } // 1-based number of the last line given

private:
    QByteArrayView m_bytes;
    qsizetype m_start = 0;
    int m_number = 0;
};

// The 1-based line on which bytes that are not valid UTF-8 first go wrong, or 0 when
// the whole file is valid UTF-8. Checked a line at a time, since a line feed byte is
// never part of a longer UTF-8 sequence; only non-ASCII lines need the decoder.
int firstBadUtf8Line(QByteArrayView bytes)
{
    ByteLines lines(bytes);
    QByteArrayView line;
    while (lines.next(line)) {
        if (std::all_of(line.begin(), line.end(), [](char c) { return uchar(c) < 0x80; }))
            continue;
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = utf8.decode(line); // the bytes are only read when the text is taken
        if (utf8.hasError())
            return lines.number();
    }
    return 0;
}

// Decodes one line in the file's encoding. Players on this platform write UTF-8; files
// made on Windows are Shift-JIS. A file that is valid UTF-8 throughout is read as
// UTF-8, any other as Shift-JIS.
std::optional<QString> decodeLine(QByteArrayView line, bool utf8)
{
    if (utf8)
        return QString::fromUtf8(line);
    ShiftJis::Decoded decoded = ShiftJis::decode(line);
    if (!decoded.ok())
        return std::nullopt;
    return std::move(decoded.text);
}

// The file's bytes, at most limit + 1 of them, so that a file that grows while it is
// read is still caught by the size check.
std::optional<QByteArray> readAtMost(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

LoadResult failure(LoadResult::Status status, const QString &message)
{
    return LoadResult{status, message};
}

LoadResult cannotOpen(const QString &path)
{
    return failure(LoadResult::Status::CannotOpen, QStringLiteral("問題ファイルを開けません。\r\n%1").arg(path));
}

LoadResult tooLarge()
{
    return failure(LoadResult::Status::TooLarge,
                   QStringLiteral("問題ファイルが大きすぎます。\r\n問題ファイルは %1 MB までです。")
                       .arg(QuestionFileLimits::kMaxFileBytes / (1024 * 1024)));
}

} // namespace

LoadResult FileLoad(QuestionList &list, const QString &path)
{
    list = QuestionList{};

    // Only a regular file (or a link to one): a FIFO or a device would block the game or
    // never end. No course needs more than a few hundred KiB, so a file over the limit
    // is refused before it is read.
    const QFileInfo info(path);
    if (!info.isFile())
        return cannotOpen(path);
    if (info.size() > QuestionFileLimits::kMaxFileBytes)
        return tooLarge();
    const std::optional<QByteArray> read = readAtMost(path, QuestionFileLimits::kMaxFileBytes);
    if (!read)
        return cannotOpen(path);
    if (read->size() > QuestionFileLimits::kMaxFileBytes)
        return tooLarge();
    return loadQuestionText(list, *read);
}

LoadResult loadQuestionText(QuestionList &list, QByteArrayView bytes)
{
    list = QuestionList{};
    if (bytes.size() > QuestionFileLimits::kMaxFileBytes)
        return tooLarge();
    const int badUtf8Line = firstBadUtf8Line(bytes);
    const bool utf8 = badUtf8Line == 0;
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3); // the byte-order mark

    // The file is read a line at a time and reading stops at the first line that cannot
    // be a record, or at the record that does not fit, so that the work done never
    // depends on what follows. A bare end marker is held back until the next record
    // shows that it was not the last.
    qint16 &count = list.intQuestionCount;
    bool anyRecord = false;
    bool heldEndMarker = false;
    int lastRow = 0;
    ByteLines lines(bytes);
    QByteArrayView lineBytes;
    while (lines.next(lineBytes)) {
        if (isBlankBytes(lineBytes))
            continue;
        if (lineBytes.endsWith('\r'))
            lineBytes.chop(1);
        const int lineNumber = lines.number();
        const std::optional<QString> line = decodeLine(lineBytes, utf8);
        if (!line) {
            return failure(LoadResult::Status::BadEncoding,
                           QStringLiteral("問題ファイルを読めません。\r\n"
                                          "UTF-8 としても Shift-JIS としても正しくない文字があります（%1 行目）。")
                               .arg(std::max(badUtf8Line, lineNumber)));
        }
        if (isBlankLine(*line))
            continue;

        const QStringList fields = splitFields(*line);
        if (fields.size() > 2)
            return failure(LoadResult::Status::MalformedLine, tooManyFieldsMessage(lineNumber));
        const bool bareEndMarker = fields.size() == 1 && fields.at(0) == kEndMarker;
        if (fields.size() == 1 && !bareEndMarker)
            return failure(LoadResult::Status::MalformedLine, noRomajiMessage(lineNumber));
        if (std::any_of(fields.begin(), fields.end(),
                        [](const QString &field) { return field.size() > QuestionFileLimits::kMaxFieldLength; }))
            return failure(LoadResult::Status::RecordTooLong, fieldTooLongMessage(lineNumber));
        // The end marker's romaji is never shown nor typed: the course ends when the
        // marker comes up.
        if (fields.at(0) != kEndMarker) {
            if (const qsizetype at = firstUntypable(fields.value(1)); at >= 0)
                return failure(LoadResult::Status::MalformedLine, untypableMessage(lineNumber, fields.at(1), at));
        }

        // A bare end marker that is not on the last line is a record with an empty romaji.
        if (heldEndMarker)
            ++count;
        if (count == QuestionList::kRows) {
            return failure(LoadResult::Status::TooManyRecords,
                           QStringLiteral("問題が多すぎます。\r\n問題は「終わり」を含めて %1 行までです。")
                               .arg(QuestionList::kRows));
        }
        auto &row = list.strQuestion[count];
        row[0] = fields.at(0);
        row[1] = fields.value(1);
        lastRow = count;
        anyRecord = true;
        // A bare end marker on the last line closes the file without being counted.
        heldEndMarker = bareEndMarker;
        if (!bareEndMarker)
            ++count;
    }

    if (!anyRecord)
        return failure(LoadResult::Status::Empty, QStringLiteral("問題ファイルが空です。"));
    if (list.strQuestion[lastRow][0] != kEndMarker)
        return failure(LoadResult::Status::NoEndMarker, kNoEndMarkerMessage);
    return {};
}

LoadResult checkQuestionFile(const QString &path)
{
    const auto list = std::make_unique<QuestionList>();
    const LoadResult loaded = FileLoad(*list, path);
    if (loaded.ok() && list->strQuestion[0][0] == kEndMarker)
        return failure(LoadResult::Status::Empty, kNoSentenceMessage);
    return loaded;
}
