/*
 * Builds and reads the JSON body of the verified result report. body() gathers the fourteen values
 * from RankingRequest::fields, the spelling settings, the course, the file CRC, the version and
 * the base64 key log into one compact object. parse() checks that body on the server side: each
 * member must be present with its type, and "course" and "version" must equal their entries in
 * "values"; only then is a Parsed filled. crcText and settingValue give the CRC text and the
 * accepted spelling numbers, and serverCouldNotTake decides from the POST's status whether the
 * game keeps the body itself.
 */
#include "verifiedrequest.h"

#include "common/version.h"
#include "settings/settings.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>

namespace VerifiedRequest {

namespace {

// body writes and parse reads the members through these same constants, so a renamed key changes
// both sides together.
const QString kFormatKey = QStringLiteral("format");
const QString kValuesKey = QStringLiteral("values");
const QString kCourseKey = QStringLiteral("course");
const QString kFileCrcKey = QStringLiteral("fileCrc");
const QString kSpellingKey = QStringLiteral("spelling");
const QString kVersionKey = QStringLiteral("version");
const QString kKeyLogKey = QStringLiteral("keyLog");

// The keys of the fourteen fields, in the request's order.
const QStringList &fieldKeys()
{
    // Built once. parse checks the size of "values" against this list (14) and fills
    // Parsed::values in this order.
    static const QStringList keys{
        QStringLiteral("Name"),    QStringLiteral("Cource"),  QStringLiteral("AllType"), QStringLiteral("TrueType"),
        QStringLiteral("DiffType"), QStringLiteral("Parcent"), QStringLiteral("Speed"),  QStringLiteral("Time"),
        QStringLiteral("Point"),   QStringLiteral("Password"), QStringLiteral("Comment"), QStringLiteral("HiScore"),
        QStringLiteral("TimeChk"), QStringLiteral("Version"),
    };
    return keys;
}

QString crcText(quint32 crc)
{
    // The CRC is zero-padded to eight hexadecimal digits and upper-cased, e.g. 0x1a2b gives
    // "00001A2B"; parse accepts only upper-case digits, so the toUpper is needed.
    return QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper();
}

// A spelling choice or switch: a whole number from 0 to 2.
std::optional<qint16> settingValue(const QJsonValue &value)
{
    // JSON numbers arrive as doubles, so a string "1" or a boolean is refused here.
    if (!value.isDouble())
        return std::nullopt;
    const double v = value.toDouble();
    // A fraction such as 1.5 equals none of the three and is refused, so the cast below never
    // truncates.
    if (v != 0 && v != 1 && v != 2)
        return std::nullopt;
    return qint16(v);
}

} // namespace

QString address(const Globals &g)
{
    return Settings::rankingServer(g) + kPath;
}

std::optional<QByteArray> body(const Globals &g, bool newPersonalBest)
{
    // Without a key log the server has nothing to re-play, so no body is made.
    if (g.keyLog.isEmpty())
        return std::nullopt;
    const std::optional<QList<RankingRequest::Field>> fields = RankingRequest::fields(g, newPersonalBest);
    if (!fields)
        return std::nullopt;
    // QJsonObject keeps its keys sorted, so the body does not carry the request's order; parse
    // restores it from fieldKeys.
    QJsonObject values;
    for (const RankingRequest::Field &f : *fields)
        values.insert(f.first, f.second);
    QJsonObject spelling;
    for (const auto &[name, value] : CourseReplay::Settings::of(g).named())
        spelling.insert(name, value);
    const QJsonObject object{
        {kFormatKey, kFormat},
        {kValuesKey, values},
        {kCourseKey, g.strCourse},
        {kFileCrcKey, crcText(g.keyLogFileCrc)},
        {kSpellingKey, spelling},
        {kVersionKey, Version::number()},
        {kKeyLogKey, QString::fromLatin1(g.keyLog.toBase64())},
    };
    // Compact output leaves out whitespace, which keeps the body smaller against kMaxBodyBytes.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QString Parsed::value(const QString &key) const
{
    // A linear search over the fourteen entries; a missing key and an empty value both give an
    // empty string.
    for (const RankingRequest::Field &f : values)
        if (f.first == key)
            return f.second;
    return QString();
}

std::variant<Parsed, QString> parse(QByteArrayView body)
{
    // The size is checked before parsing, so an oversized body is never parsed.
    if (body.size() > kMaxBodyBytes)
        return QStringLiteral("body too large");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("not a JSON object");
    const QJsonObject object = document.object();
    // Exactly seven members, each required below, so no extra member can get through.
    if (object.size() != 7)
        return QStringLiteral("not the members of format 1");
    // A parsed JSON 1 compares equal to QJsonValue(1); a string "1" does not.
    if (object.value(kFormatKey) != QJsonValue(kFormat))
        return QStringLiteral("unknown format");

    Parsed parsed;
    const QJsonValue values = object.value(kValuesKey);
    // The count check together with a string required under every key means exactly the fourteen
    // keys.
    if (!values.isObject() || values.toObject().size() != fieldKeys().size())
        return QStringLiteral("not the fourteen values");
    for (const QString &key : fieldKeys()) {
        const QJsonValue v = values.toObject().value(key);
        if (!v.isString())
            return QStringLiteral("value %1 missing").arg(key);
        // Appended in fieldKeys order, whatever order the body had.
        parsed.values.append({key, v.toString()});
    }

    const QJsonValue course = object.value(kCourseKey);
    // Relies on the values loop above having filled parsed.values.
    if (!course.isString() || course.toString() != parsed.value(QStringLiteral("Cource")))
        return QStringLiteral("course differs from its value");
    parsed.settings.course = course.toString();

    const QJsonValue version = object.value(kVersionKey);
    if (!version.isString() || version.toString() != parsed.value(QStringLiteral("Version")))
        return QStringLiteral("version differs from its value");
    parsed.version = version.toString();

    // A missing or non-string member reads as an empty string, which fails the length check below.
    const QString crc = object.value(kFileCrcKey).toString();
    const bool hexDigits = crc.size() == 8 && std::all_of(crc.begin(), crc.end(), [](QChar c) {
                               return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
                           });
    if (!hexDigits)
        return QStringLiteral("bad file CRC");
    // Eight hexadecimal digits always fit in 32 bits, so toUInt cannot overflow here.
    parsed.fileCrc = crc.toUInt(nullptr, 16);

    const QJsonValue spelling = object.value(kSpellingKey);
    CourseReplay::Settings &s = parsed.settings;
    // Pointers into parsed.settings let one loop check and store all eleven settings; the array's
    // size is also the count the object must have.
    const std::pair<QString, qint16 *> members[] = {
        {QStringLiteral("zi"), &s.zi},   {QStringLiteral("ti"), &s.ti},   {QStringLiteral("tu"), &s.tu},
        {QStringLiteral("si"), &s.si},   {QStringLiteral("fu"), &s.fu},   {QStringLiteral("sya"), &s.sya},
        {QStringLiteral("zya"), &s.zya}, {QStringLiteral("tya"), &s.tya}, {QStringLiteral("la"), &s.la},
        {QStringLiteral("InputView"), &s.inputView}, {QStringLiteral("ImeSpellings"), &s.imeSpellings},
    };
    if (!spelling.isObject() || spelling.toObject().size() != qsizetype(std::size(members)))
        return QStringLiteral("not the spelling settings");
    for (const auto &[name, member] : members) {
        const std::optional<qint16> v = settingValue(spelling.toObject().value(name));
        if (!v)
            return QStringLiteral("bad spelling setting %1").arg(name);
        *member = *v;
    }

    const QJsonValue keyLog = object.value(kKeyLogKey);
    if (!keyLog.isString())
        return QStringLiteral("no key log");
    // Invalid characters make decoding fail instead of being skipped; a non-Latin-1 character
    // becomes "?" in toLatin1 and fails too.
    const auto decoded = QByteArray::fromBase64Encoding(keyLog.toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return QStringLiteral("key log not base64");
    // Holds the base64-decoded bytes; the key log's own version byte and zlib stream are not
    // undone here.
    parsed.keyLog = *decoded;
    return parsed;
}

bool serverCouldNotTake(int status)
{
    // Examples: 200 and 400 give false (taken or refused); 0, 404 and 503 give true.
    return !(status >= 200 && status < 300) && status != 400;
}

} // namespace VerifiedRequest
