// A setting.ini of any bytes: loaded, then the settings (with the ranking server's
// address, kept, cleared or changed, and the input-method spellings switch, kept, off, on
// or any number) and a personal best written into it, then loaded again.
//
// The values read back are the values written; the keys that were not written read as
// before; every line of the file that does not hold a written key keeps its bytes and
// its place, and the writer only adds or replaces lines of the written keys (and the
// section header when the file had none). Writing the same values again changes no byte.

#include "fuzzcheck.h"

#include "common/globals.h"
#include "common/shiftjis.h"
#include "settings/inifile.h"
#include "settings/settings.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>

namespace {

// Nicknames a player could choose: Japanese text, the characters that mean something in
// the file ("=", "[", "]", ";") and double-byte characters whose second byte is "]" or
// "\" (‐ is 81 5D, 表 is 95 5C), half-width kana, a wide blank inside, and the longest
// nickname the reader hands back whole (1023 bytes).
const QStringList &nicknames()
{
    static const QStringList names{
        QStringLiteral("たろう"),
        QStringLiteral("a=b"),
        QStringLiteral("[Setting]"),
        QStringLiteral("username=x"),
        QStringLiteral(";not a comment"),
        QStringLiteral("x&HiScore=1"),
        QStringLiteral("‐]"),
        QStringLiteral("表示"),
        QStringLiteral("ﾃｽﾄ"),
        QStringLiteral("Ａ　Ｂ"),
        QStringLiteral("~\\①"),
        QString(511, QChar(u'あ')) + QLatin1Char('z'),
    };
    return names;
}

// Draws the values to write from the file's hash, so that a saved input replays alike.
// The hash is FNV-1a: qHash mixes in a seed of its own, drawn anew in every process.
class Draw
{
public:
    explicit Draw(const QByteArray &bytes)
    {
        for (const char c : bytes)
            m_state = (m_state ^ quint8(c)) * 1099511628211ULL;
    }

    quint64 next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return m_state >> 16;
    }
    qint16 number16() { return qint16(quint16(next())); }
    qint32 number32() { return qint32(quint32(next())); }
    qsizetype index(qsizetype count) { return qsizetype(next() % quint64(count)); }

private:
    quint64 m_state = 14695981039346656037ULL;
};

// One line of the file: its bytes without the line feed, and whether a line feed ends it.
struct FileLine
{
    QByteArray text;
    bool newline = false;
};

// An empty file is one empty line, which the writers keep as a blank line.
QList<FileLine> splitLines(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return {FileLine{}};
    QList<FileLine> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype feed = bytes.indexOf('\n', start);
        if (feed < 0) {
            lines.append({bytes.sliced(start), false});
            break;
        }
        lines.append({bytes.sliced(start, feed - start), true});
        start = feed + 1;
    }
    return lines;
}

// The same line in the old and the new file. Only the old file's last line may gain a
// line end, CR LF, when a line is added after it; a lone CR it ended with stays its own.
bool sameLine(const FileLine &before, const FileLine &after, bool lastBefore)
{
    if (before.newline)
        return after.newline && after.text == before.text;
    if (lastBefore && after.newline)
        return after.text == before.text + '\r';
    return !after.newline && after.text == before.text;
}

QByteArray lowerAscii(QByteArray bytes)
{
    for (char &c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray original(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = FuzzSupport::writeFile(QStringLiteral("setting.ini"), original);
    const auto ignoreWarning = [](const QString &) {};

    Globals before;
    before.strIniPath = path;
    Settings::load(before, ignoreWarning);

    // New values for every key the settings dialog writes, and one personal best.
    Draw draw(original);
    Globals written = before;
    for (qint16 *field : {&written.intZi, &written.intTi, &written.intTu, &written.intSi, &written.intFu,
                          &written.intSya, &written.intZya, &written.intTya, &written.intLa,
                          &written.intInputView, &written.intNetRanking}) {
        *field = draw.number16();
    }
    written.strUserName = nicknames().at(draw.index(nicknames().size()));
    // The ranking server's address: kept, cleared for the default, or a new one. The save
    // writes it only when it is not the file's own.
    const QStringList addresses{before.rankingServer, QString(), QStringLiteral("http://rank.example:8765"),
                                QStringLiteral("https://ランキング.example/sorakey")};
    written.rankingServer = addresses.at(draw.index(addresses.size()));
    const std::optional<QString> fileAddress =
        ReadIni(path, Settings::kSection, QStringLiteral("RankingServer"), QString());
    const bool addressWritten = !fileAddress || fileAddress->trimmed() != written.rankingServer;
    // The random order's source likewise: kept, cleared, a built-in course or a library file.
    const QStringList sources{before.randomSource, QString(), QStringLiteral("apply"),
                              QStringLiteral("かな行01.txt")};
    written.randomSource = sources.at(draw.index(sources.size()));
    const std::optional<QString> fileSource =
        ReadIni(path, Settings::kSection, QStringLiteral("RandomSource"), QString());
    const bool sourceWritten = !fileSource || fileSource->trimmed() != written.randomSource;
    // The switches added after the prescribed keys: each is written only when the file does
    // not already read as the new value (its default where the key is missing).
    struct Switch {
        const char *key;
        qint16 Globals::*field;
        const char *fallback;
    };
    static const std::array<Switch, 5> switches{{
        {"ImeSpellings", &Globals::imeSpellings, "0"},
        {"PlayInfo", &Globals::playInfo, "1"},
        {"KanaLine", &Globals::kanaLine, "1"},
        {"Ghost", &Globals::ghost, "1"},
        {"RandomCount", &Globals::randomCount, "15"},
    }};
    std::map<QByteArray, QByteArray> switchLines;
    for (const Switch &item : switches) {
        const std::array<qint16, 4> values{before.*item.field, 0, 1, draw.number16()};
        written.*item.field = values[size_t(draw.index(values.size()))];
        const QString text = QString::number(written.*item.field);
        if (ReadIni(path, Settings::kSection, QString::fromLatin1(item.key), QString::fromLatin1(item.fallback)) != text)
            switchLines[item.key] = QByteArray(item.key) + '=' + text.toLatin1();
    }
    static const std::array<QString, 4> courses{QStringLiteral("normal"), QStringLiteral("special"),
                                                QStringLiteral("apply"), QStringLiteral("mania")};
    const QString course = courses[size_t(draw.index(courses.size()))];
    const qint32 best = draw.number32();
    *Settings::personalBest(written, course) = best;

    FUZZ_CHECK(Settings::save(written));
    FUZZ_CHECK(Settings::writePersonalBest(path, course, best));
    const QByteArray afterWrite = FuzzSupport::readFile(path);

    Globals after;
    after.strIniPath = path;
    Settings::load(after, ignoreWarning);
    FUZZ_CHECK(after.intZi == written.intZi);
    FUZZ_CHECK(after.intTi == written.intTi);
    FUZZ_CHECK(after.intTu == written.intTu);
    FUZZ_CHECK(after.intSi == written.intSi);
    FUZZ_CHECK(after.intFu == written.intFu);
    FUZZ_CHECK(after.intSya == written.intSya);
    FUZZ_CHECK(after.intZya == written.intZya);
    FUZZ_CHECK(after.intTya == written.intTya);
    FUZZ_CHECK(after.intLa == written.intLa);
    FUZZ_CHECK(after.intInputView == written.intInputView);
    FUZZ_CHECK(after.intNetRanking == written.intNetRanking);
    FUZZ_CHECK(after.strUserName == written.strUserName);
    FUZZ_CHECK(after.lngNormalHiScore == written.lngNormalHiScore);
    FUZZ_CHECK(after.lngSpecialHiScore == written.lngSpecialHiScore);
    FUZZ_CHECK(after.lngApplyHiScore == written.lngApplyHiScore);
    FUZZ_CHECK(after.lngManiaHiScore == written.lngManiaHiScore);
    FUZZ_CHECK(after.rankingServer == written.rankingServer);
    FUZZ_CHECK(after.randomSource == written.randomSource);
    for (const Switch &item : switches)
        FUZZ_CHECK(after.*item.field == written.*item.field);

    // The line each write puts in, by its key.
    const QString bestKey = *Settings::personalBestKey(course);
    const std::optional<QByteArray> nicknameBytes = ShiftJis::encode(written.strUserName);
    FUZZ_CHECK(nicknameBytes);
    std::map<QByteArray, QByteArray> writtenLines{
        {"zi", "zi=" + QByteArray::number(written.intZi)},
        {"ti", "ti=" + QByteArray::number(written.intTi)},
        {"tu", "tu=" + QByteArray::number(written.intTu)},
        {"si", "si=" + QByteArray::number(written.intSi)},
        {"fu", "fu=" + QByteArray::number(written.intFu)},
        {"sya", "sya=" + QByteArray::number(written.intSya)},
        {"zya", "zya=" + QByteArray::number(written.intZya)},
        {"tya", "tya=" + QByteArray::number(written.intTya)},
        {"la", "la=" + QByteArray::number(written.intLa)},
        {"InputView", "InputView=" + QByteArray::number(written.intInputView)},
        {"NetRanking", "NetRanking=" + QByteArray::number(written.intNetRanking)},
        {bestKey.toLatin1(), bestKey.toLatin1() + '=' + QByteArray::number(best)},
        {"username", "username=" + *nicknameBytes},
    };
    if (addressWritten) {
        const std::optional<QByteArray> addressBytes = ShiftJis::encode(written.rankingServer);
        FUZZ_CHECK(addressBytes);
        writtenLines["RankingServer"] = "RankingServer=" + *addressBytes;
    }
    if (sourceWritten) {
        const std::optional<QByteArray> sourceBytes = ShiftJis::encode(written.randomSource);
        FUZZ_CHECK(sourceBytes);
        writtenLines["RandomSource"] = "RandomSource=" + *sourceBytes;
    }
    writtenLines.insert(switchLines.begin(), switchLines.end());

    // The written key a line holds, as the writers find it: "key=" at the start for the
    // numbers; the nickname's key in any case, with blanks around it. Empty for others.
    const auto keyOf = [&writtenLines](const QByteArray &line) -> QByteArray {
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0 && lowerAscii(line.first(equals).trimmed()) == "username")
            return "username";
        for (const auto &[key, written] : writtenLines) {
            if (line.startsWith(key + '='))
                return key;
        }
        return {};
    };

    const QList<FileLine> old = splitLines(original);
    const QList<FileLine> now = splitLines(afterWrite);
    const auto report = [&](const char *what) {
        std::fprintf(stderr, "%s\nold: %s\nnew: %s\n", what, original.toPercentEncoding(" =[]").constData(),
                     afterWrite.toPercentEncoding(" =[]").constData());
    };

    // The lines that hold none of the written keys are the same, in the same order; the
    // new file may have one "[Setting]" more.
    {
        qsizetype i = 0;
        qsizetype j = 0;
        bool headerAdded = false;
        while (i < old.size() || j < now.size()) {
            if (i < old.size() && !keyOf(old[i].text).isEmpty()) {
                ++i;
            } else if (j < now.size() && !keyOf(now[j].text).isEmpty()) {
                ++j;
            } else if (i < old.size() && j < now.size() && sameLine(old[i], now[j], i + 1 == old.size())) {
                ++i;
                ++j;
            } else if (!headerAdded && j < now.size() && now[j].newline && now[j].text == "[Setting]\r") {
                headerAdded = true;
                ++j;
            } else {
                report("a line that holds no written key changed");
                FUZZ_CHECK(!"untouched lines kept");
            }
        }
    }

    // Of the lines of each written key, the new file holds the written one, and the old
    // ones but one at most (the line it replaced), unchanged and in their order.
    for (const auto &entry : writtenLines) {
        const QByteArray &key = entry.first;
        const QByteArray line = entry.second + '\r';
        QList<qsizetype> oldLines;
        for (qsizetype i = 0; i < old.size(); ++i) {
            if (keyOf(old[i].text) == key)
                oldLines.append(i);
        }
        QList<FileLine> newLines;
        for (const FileLine &l : now) {
            if (keyOf(l.text) == key)
                newLines.append(l);
        }
        // Whether the others, without the one at written, are the old lines but one at
        // most. The written line may also stand unchanged among the old ones (outside the
        // section, where the reader does not look), so every place it has is tried.
        const auto keptTheOthers = [&](qsizetype written) {
            qsizetype j = 0;
            int dropped = 0;
            for (const qsizetype i : oldLines) {
                if (j == written)
                    ++j;
                if (j < newLines.size() && sameLine(old[i], newLines[j], i + 1 == old.size()))
                    ++j;
                else
                    ++dropped;
            }
            if (j == written)
                ++j;
            return j == newLines.size() && dropped <= 1;
        };
        bool found = false;
        for (qsizetype w = 0; w < newLines.size() && !found; ++w)
            found = newLines[w].newline && newLines[w].text == line && keptTheOthers(w);
        if (!found)
            report(key.constData());
        FUZZ_CHECK(found);
    }

    FUZZ_CHECK(Settings::save(written));
    FUZZ_CHECK(Settings::writePersonalBest(path, course, best));
    FUZZ_CHECK(FuzzSupport::readFile(path) == afterWrite);
    return 0;
}
