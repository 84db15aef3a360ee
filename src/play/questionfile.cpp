#include "questionfile.h"

#include "common/shiftjis.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Hands out the fields of a question file one after another, across lines. A record
// is two consecutive fields; blank lines hold none.
class FieldReader
{
public:
    explicit FieldReader(const QString &text)
    {
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            splitLine(line);
        }
    }

    bool atEnd() const { return m_next >= m_fields.size(); }
    QString next() { return m_fields.at(m_next++); }

private:
    void splitLine(QStringView line)
    {
        if (line.trimmed().isEmpty())
            return;
        qsizetype pos = 0;
        while (true) {
            while (pos < line.size() && isBlank(line.at(pos)))
                ++pos;
            qsizetype comma;
            if (pos < line.size() && line.at(pos) == u'"') {
                // Quoted: the value runs to the closing quote; anything between it
                // and the next comma is dropped.
                const qsizetype close = line.indexOf(u'"', pos + 1);
                const qsizetype end = close < 0 ? line.size() : close;
                m_fields.append(line.sliced(pos + 1, end - pos - 1).toString());
                comma = close < 0 ? -1 : line.indexOf(u',', close + 1);
            } else {
                comma = line.indexOf(u',', pos);
                QStringView value = line.sliced(pos, (comma < 0 ? line.size() : comma) - pos);
                while (!value.isEmpty() && isBlank(value.back()))
                    value.chop(1);
                m_fields.append(value.toString());
            }
            if (comma < 0)
                return;
            pos = comma + 1; // a comma at the end of a line still opens an (empty) field
        }
    }

    QStringList m_fields;
    qsizetype m_next = 0;
};

// Players on this platform write UTF-8; files made on Windows are Shift-JIS. Bytes
// that are valid UTF-8 are read as UTF-8 (a byte-order mark is dropped), any other as
// Shift-JIS.
std::optional<QString> decodeQuestionText(const QByteArray &bytes, QString &error)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    const ShiftJis::Decoded decoded = ShiftJis::decode(bytes);
    if (!decoded.ok()) {
        error = ShiftJis::errorText(decoded.errorOffset);
        return std::nullopt;
    }
    return decoded.text;
}

LoadResult failure(LoadResult::Status status, const QString &message)
{
    return LoadResult{status, message};
}

} // namespace

QString questionFilePath(const QString &programFolder, const QString &strCourse,
                         const QString &strFilePath)
{
    if (strCourse == QLatin1String("file"))
        return strFilePath;
    return programFolder + QStringLiteral("/data/") + strCourse + QStringLiteral(".txt");
}

LoadResult FileLoad(QuestionList &list, const QString &path)
{
    list = QuestionList{};

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return failure(LoadResult::Status::CannotOpen,
                       QStringLiteral("問題ファイルを開けません。\r\n%1").arg(path));
    }
    const QByteArray bytes = file.readAll();
    file.close();

    QString encodingError;
    const std::optional<QString> text = decodeQuestionText(bytes, encodingError);
    if (!text) {
        return failure(LoadResult::Status::BadEncoding,
                       QStringLiteral("問題ファイルを読めません。\r\n") + encodingError);
    }

    FieldReader fields(*text);
    if (fields.atEnd())
        return failure(LoadResult::Status::Empty, QStringLiteral("問題ファイルが空です。"));

    qint16 &count = list.intQuestionCount;
    while (!fields.atEnd()) {
        if (count == QuestionList::kRows) {
            return failure(LoadResult::Status::TooManyRecords,
                           QStringLiteral("問題が多すぎます。\r\n問題は「終わり」を含めて %1 行までです。")
                               .arg(QuestionList::kRows));
        }
        auto &row = list.strQuestion[count];
        row[0] = fields.next();
        if (fields.atEnd())
            break; // the file ended inside this record: it is not counted
        row[1] = fields.next();
        ++count;
    }

    const bool lastRecordEnds = count > 0 && list.strQuestion[count - 1][0] == kEndMarker;
    const bool stoppedAfterEndMarker =
        count < QuestionList::kRows && list.strQuestion[count][0] == kEndMarker;
    if (!lastRecordEnds && !stoppedAfterEndMarker)
        return failure(LoadResult::Status::NoEndMarker, kNoEndMarkerMessage);
    return {};
}
