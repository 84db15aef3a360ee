#include "settings.h"

#include "inifile.h"
#include "inilines.h"
#include "profile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

namespace Settings {

namespace {

const QString kRankingServerKey = QStringLiteral("RankingServer");
const QString kImeSpellingsKey = QStringLiteral("ImeSpellings");
const QString kPlayInfoKey = QStringLiteral("PlayInfo");
const QString kKanaLineKey = QStringLiteral("KanaLine");
const QString kGhostKey = QStringLiteral("Ghost");
const QString kRandomSourceKey = QStringLiteral("RandomSource");
const QString kRandomCountKey = QStringLiteral("RandomCount");
const QString kDefaultRandomCount = QStringLiteral("15");

struct NumberKey
{
    QStringView key;
    qint16 Globals::*field;
};

// The spelling choices, in the order in which they are read and written.
constexpr std::array kSpellingKeys{
    NumberKey{u"zi", &Globals::intZi},   NumberKey{u"ti", &Globals::intTi},   NumberKey{u"tu", &Globals::intTu},
    NumberKey{u"si", &Globals::intSi},   NumberKey{u"fu", &Globals::intFu},   NumberKey{u"sya", &Globals::intSya},
    NumberKey{u"zya", &Globals::intZya}, NumberKey{u"tya", &Globals::intTya}, NumberKey{u"la", &Globals::intLa},
};

struct PersonalBestKey
{
    QStringView course;
    QStringView key;
    qint32 Globals::*field;
};

constexpr std::array kPersonalBestKeys{
    PersonalBestKey{u"normal", u"NormalHiScore", &Globals::lngNormalHiScore},
    PersonalBestKey{u"special", u"SpecialHiScore", &Globals::lngSpecialHiScore},
    PersonalBestKey{u"apply", u"ApplyHiScore", &Globals::lngApplyHiScore},
    PersonalBestKey{u"mania", u"ManiaHiScore", &Globals::lngManiaHiScore},
};

// Reads key and stores its number in field; a missing file or key gives defaultText,
// and an unreadable line or a value that parse does not accept leaves field as it was.
template <typename Number>
void readNumber(Globals &g, QStringView key, const QString &defaultText, Number Globals::*field,
                std::optional<Number> (*parse)(const QString &))
{
    const std::optional<QString> text = ReadIni(g.strIniPath, kSection, key.toString(), defaultText);
    if (!text)
        return;
    if (const std::optional<Number> value = parse(*text))
        g.*field = *value;
}

// The number of text rounded half to even, if it lies within min..max. The rounding
// works on the decimal digits themselves: through a double, "0.50000000000000001"
// would be a tie and go down to 0.
std::optional<qint64> parseInteger(const QString &text, qint64 min, qint64 max)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    // Spaces around the number, and no other white space.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    const QString trimmed = text.sliced(begin, end - begin);
    if (!number.match(trimmed).hasMatch())
        return std::nullopt;

    QStringView digits = trimmed;
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.sliced(1);
    const qsizetype point = digits.indexOf(u'.');
    const QStringView whole = point < 0 ? digits : digits.first(point);
    const QStringView fraction = point < 0 ? QStringView() : digits.sliced(point + 1);

    // Past the bound every later digit only adds to a magnitude that is out of range
    // already; leading zeros add nothing.
    const qint64 bound = std::max(max, -min) + 1;
    qint64 magnitude = 0;
    for (const QChar digit : whole) {
        magnitude = magnitude * 10 + (digit.unicode() - u'0');
        if (magnitude > bound)
            return std::nullopt;
    }
    if (!fraction.isEmpty()) {
        const bool aboveHalf = fraction.at(0) > u'5'
                               || (fraction.at(0) == u'5'
                                   && std::any_of(fraction.begin() + 1, fraction.end(),
                                                  [](QChar c) { return c != u'0'; }));
        const bool half = fraction.at(0) == u'5' && !aboveHalf;
        if (aboveHalf || (half && magnitude % 2 == 1))
            ++magnitude;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < min || value > max)
        return std::nullopt;
    return value;
}

// Tells of every line of the file that is not Shift-JIS text: such a line is left out
// of the settings, and the player may wonder why a setting does not hold.
void warnOfBadLines(const QString &path, const Warn &warn)
{
    if (!QFileInfo::exists(path))
        return;
    const std::optional<QList<IniLines::Line>> lines = IniLines::read(path);
    if (!lines)
        return;
    for (qsizetype i = 0; i < lines->size(); ++i) {
        if (!IniLines::decode(lines->at(i).bytes))
            warn(QStringLiteral("Sorakey: %1, line %2: not Shift-JIS text; this line is ignored")
                     .arg(path, QString::number(i + 1)));
    }
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

} // namespace

std::optional<qint16> parseNumber(const QString &text)
{
    const std::optional<qint64> value = parseInteger(text, std::numeric_limits<qint16>::min(),
                                                     std::numeric_limits<qint16>::max());
    return value ? std::optional<qint16>(qint16(*value)) : std::nullopt;
}

std::optional<qint32> parseLongNumber(const QString &text)
{
    const std::optional<qint64> value = parseInteger(text, std::numeric_limits<qint32>::min(),
                                                     std::numeric_limits<qint32>::max());
    return value ? std::optional<qint32>(qint32(*value)) : std::nullopt;
}

void printWarning(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

void load(Globals &g, const Warn &warn)
{
    warnOfBadLines(g.strIniPath, warn);

    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");

    for (const NumberKey &k : kSpellingKeys)
        readNumber(g, k.key, zero, k.field, parseNumber);
    readNumber(g, u"NetRanking", one, &Globals::intNetRanking, parseNumber);
    // The personal bests are kept and written with 32 bits, and read back the same.
    for (const PersonalBestKey &k : kPersonalBestKeys)
        readNumber(g, k.key, zero, k.field, parseLongNumber);

    // A nickname that cannot be read keeps the one the player has, or the default.
    const std::optional<QString> userName =
        Profile::readString(g.strIniPath, kSection, QStringLiteral("username"), kDefaultUserName);
    if (userName && !userName->isEmpty())
        g.strUserName = *userName;
    else if (!userName && g.strUserName.isEmpty())
        g.strUserName = kDefaultUserName;

    readNumber(g, u"InputView", one, &Globals::intInputView, parseNumber);
    readNumber(g, kImeSpellingsKey, zero, &Globals::imeSpellings, parseNumber);
    readNumber(g, kPlayInfoKey, one, &Globals::playInfo, parseNumber);
    readNumber(g, kKanaLineKey, one, &Globals::kanaLine, parseNumber);
    readNumber(g, kGhostKey, one, &Globals::ghost, parseNumber);
    readNumber(g, kRandomCountKey, kDefaultRandomCount, &Globals::randomCount, parseNumber);
    if (const std::optional<QString> source = ReadIni(g.strIniPath, kSection, kRandomSourceKey, QString()))
        g.randomSource = source->trimmed();

    // No address, or an empty one, stands for the default.
    if (const std::optional<QString> server = ReadIni(g.strIniPath, kSection, kRankingServerKey, QString()))
        g.rankingServer = server->trimmed();
}

bool save(const Globals &g)
{
    bool ok = true;
    const auto write = [&](QStringView key, qint16 value) {
        ok = WriteIni(g.strIniPath, kSection, key.toString(), QString::number(value)) && ok;
    };
    for (const NumberKey &k : kSpellingKeys)
        write(k.key, g.*k.field);
    write(u"InputView", g.intInputView);
    write(u"NetRanking", g.intNetRanking);
    // The switches added to the game are written only when the file does not already say
    // the same, read with the switch's default: a file without the key keeps without it
    // while the switch stays at its default, as the file of a player who never saw it.
    const auto writeWhenChanged = [&](const QString &key, qint16 value, QStringView byDefault) {
        if (ReadIni(g.strIniPath, kSection, key, byDefault.toString()) != QString::number(value))
            write(key, value);
    };
    writeWhenChanged(kImeSpellingsKey, g.imeSpellings, u"0");
    writeWhenChanged(kPlayInfoKey, g.playInfo, u"1");
    writeWhenChanged(kKanaLineKey, g.kanaLine, u"1");
    writeWhenChanged(kGhostKey, g.ghost, u"1");
    ok = Profile::writeString(g.strIniPath, kSection, QStringLiteral("username"), g.strUserName) && ok;
    ok = saveRandomOrder(g) && ok;

    // The address is written only when the player changed it: a file without the key,
    // which most players have, stays without it, and a line the player wrote by hand
    // keeps its bytes.
    const QString server = g.rankingServer.trimmed();
    const std::optional<QString> inFile = ReadIni(g.strIniPath, kSection, kRankingServerKey, QString());
    if (!inFile || inFile->trimmed() != server)
        ok = WriteIni(g.strIniPath, kSection, kRankingServerKey, server) && ok;
    return ok;
}

bool saveRandomOrder(const Globals &g)
{
    // Each is written only when the file does not read as it already: a player who never
    // chose keeps a file without the keys.
    bool ok = true;
    const QString count = QString::number(g.randomCount);
    if (ReadIni(g.strIniPath, kSection, kRandomCountKey, kDefaultRandomCount) != count)
        ok = WriteIni(g.strIniPath, kSection, kRandomCountKey, count) && ok;
    const QString source = g.randomSource.trimmed();
    const std::optional<QString> inFile = ReadIni(g.strIniPath, kSection, kRandomSourceKey, QString());
    if (!inFile || inFile->trimmed() != source)
        ok = WriteIni(g.strIniPath, kSection, kRandomSourceKey, source) && ok;
    return ok;
}

bool isRankingServerAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

std::optional<QString> personalBestKey(const QString &strCourse)
{
    for (const PersonalBestKey &k : kPersonalBestKeys) {
        if (strCourse == k.course)
            return k.key.toString();
    }
    return std::nullopt;
}

qint32 *personalBest(Globals &g, const QString &strCourse)
{
    for (const PersonalBestKey &k : kPersonalBestKeys) {
        if (strCourse == k.course)
            return &(g.*k.field);
    }
    return nullptr;
}

bool writePersonalBest(const QString &path, const QString &strCourse, qint32 points)
{
    const std::optional<QString> key = personalBestKey(strCourse);
    return key && WriteIni(path, kSection, *key, QString::number(points));
}

QString rankingServer(const Globals &g)
{
    const QString base = withoutTrailingSlash(g.rankingServer.trimmed());
    return base.isEmpty() ? kDefaultRankingServer : base;
}

QString rankingPageUrl(const Globals &g)
{
    return rankingServer(g) + QStringLiteral("/ranking");
}

QString manualRegistrationUrl(const Globals &g)
{
    return rankingServer(g) + QStringLiteral("/regist");
}

QString homePageUrl(const Globals &g)
{
    return rankingServer(g) + QStringLiteral("/");
}

} // namespace Settings
