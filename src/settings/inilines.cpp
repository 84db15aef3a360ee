#include "inilines.h"

#include "common/atomicfile.h"
#include "common/shiftjis.h"

#include <QFile>

namespace IniLines {

std::optional<QStringList> read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    const ShiftJis::Decoded decoded = ShiftJis::decode(bytes);
    if (!decoded.ok())
        return std::nullopt;

    QStringList lines = decoded.text.split(QLatin1Char('\n'));
    // A line end closes the last line; it does not open another one.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

bool write(const QString &path, const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        const std::optional<QByteArray> encoded = ShiftJis::encode(line);
        if (!encoded)
            return false;
        bytes += *encoded + "\r\n";
    }

    return writeFileAtomically(path, bytes);
}

} // namespace IniLines
