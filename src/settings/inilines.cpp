#include "inilines.h"

#include "common/atomicfile.h"
#include "common/shiftjis.h"

#include <QFile>
#include <QFileInfo>

namespace IniLines {

namespace {

// The first byte of a double-byte character of code page 932.
bool isLeadByte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

std::optional<QList<Line>> read(const QString &path)
{
    // Only a regular file (or a link to one): a FIFO would block the game until some
    // other program wrote to it.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    QList<Line> lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0)
            break;
        const qsizetype endLength = lf > start && bytes.at(lf - 1) == '\r' ? 2 : 1;
        lines.append({bytes.sliced(start, lf + 1 - endLength - start), bytes.sliced(lf + 1 - endLength, endLength)});
        start = lf + 1;
    }
    // A line end closes the last line; it does not open another one. A CR without an LF
    // ends no line, at the end of the file as anywhere else: it stays in its line.
    if (start < bytes.size() || lines.isEmpty())
        lines.append({bytes.sliced(start), QByteArray()});
    return lines;
}

bool write(const QString &path, const QList<Line> &lines)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        bytes += line.bytes;
        // A line that lacks a whole line end (the last one of the file) gets one when
        // another line now follows it.
        if (i + 1 < lines.size() && !line.end.endsWith('\n'))
            bytes += kCrLf;
        else
            bytes += line.end;
    }
    return writeFileAtomically(path, bytes);
}

std::optional<QString> decode(QByteArrayView bytes)
{
    ShiftJis::Decoded decoded = ShiftJis::decode(bytes);
    if (!decoded.ok())
        return std::nullopt;
    return std::move(decoded.text);
}

bool endsWithCharacter(QByteArrayView bytes, char c)
{
    // Only a walk from the start tells first bytes from second bytes.
    qsizetype last = -1;
    for (qsizetype i = 0; i < bytes.size(); i += isLeadByte(bytes.at(i)) ? 2 : 1)
        last = i;
    return last >= 0 && last == bytes.size() - 1 && bytes.at(last) == c;
}

bool isSectionHeader(QByteArrayView line)
{
    return line.startsWith('[') && endsWithCharacter(line, ']');
}

QString withoutLineBreak(const QString &value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return value.left(i);
    }
    return value;
}

} // namespace IniLines
