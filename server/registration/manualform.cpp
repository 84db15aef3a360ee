/*
 * Reads the manual-registration form into a Submission. fields() is the single table of keys,
 * labels, units and kinds. read() fetches each value by key, normalizes it, strips a typed unit
 * and parses it. It stops at the first missing or malformed field, with a message built from that
 * field's label. The course is taken as sent, with no check here.
 */
#include "registration/manualform.h"

#include "common/version.h"

#include <cmath>

namespace ManualForm {

namespace {

// The value typed in, in half-width characters and without spaces around it.
QString normalized(const QString &text)
{
    // NFKC folds full-width digits, letters and the ideographic space to their ASCII forms, so
    // "１２３" becomes "123" before trimming.
    return text.normalized(QString::NormalizationForm_KC).trimmed();
}

// A number typed in, without the unit that the result text writes after it.
QString numberText(const QString &text, const Field &field)
{
    QString value = normalized(text);
    const QString unit = normalized(field.unit);
    // The unit is normalized the same way, so "１２．５ [sec]" becomes "12.5 [sec]", loses "[sec]" and
    // trims to "12.5".
    if (!unit.isEmpty() && value.endsWith(unit))
        value.chop(unit.size());
    return value.trimmed();
}

const Field &fieldOf(const QString &key)
{
    for (const Field &field : fields()) {
        if (field.key == key)
            return field;
    }
    // Callers pass only keys from the table; no other key may reach here.
    Q_UNREACHABLE();
}

} // namespace

const QList<Field> &fields()
{
    static const QList<Field> all{
        {QStringLiteral("Name"), QStringLiteral("ニックネーム"), {}, Kind::Text},
        {QStringLiteral("Cource"), QStringLiteral("コース"), {}, Kind::Course},
        {QStringLiteral("AllType"), QStringLiteral("タイプ総数"), QStringLiteral("打"), Kind::Integer},
        {QStringLiteral("TrueType"), QStringLiteral("正打数"), QStringLiteral("打"), Kind::Integer},
        {QStringLiteral("DiffType"), QStringLiteral("誤打数"), QStringLiteral("打"), Kind::Integer},
        {QStringLiteral("Parcent"), QStringLiteral("正解率"), QStringLiteral("%"), Kind::Decimal},
        {QStringLiteral("Speed"), QStringLiteral("タイプ速度"), QStringLiteral("[打/sec]"), Kind::Decimal},
        {QStringLiteral("Time"), QStringLiteral("タイプタイム"), QStringLiteral("[sec]"), Kind::Decimal},
        {QStringLiteral("Point"), QStringLiteral("点数"), {}, Kind::Decimal},
        {QStringLiteral("Password"), QStringLiteral("パスワード"), {}, Kind::Code},
        {QStringLiteral("Comment"), QStringLiteral("コメント"), {}, Kind::Text},
        {QStringLiteral("HiScore"), QStringLiteral("自己ベスト更新"), {}, Kind::Flag},
    };
    return all;
}

Read read(const QHash<QString, QString> &values)
{
    Submission s;
    const auto integer = [&](const QString &key, qint32 &out) {
        bool ok = false;
        // An absent key reads as an empty string, which toInt rejects, so a missing number is
        // reported the same way as a malformed one.
        out = numberText(values.value(key), fieldOf(key)).toInt(&ok);
        return ok;
    };
    const auto decimal = [&](const QString &key, double &out) {
        bool ok = false;
        out = numberText(values.value(key), fieldOf(key)).toDouble(&ok);
        // Values that parse but are not finite are refused as well.
        return ok && std::isfinite(out);
    };
    const auto wrong = [](const QString &key, const QString &what) {
        return Read{std::nullopt, QStringLiteral("「%1」%2").arg(fieldOf(key).label, what)};
    };
    const QString mustBeInteger = QStringLiteral("には整数を入力してください");
    const QString mustBeNumber = QStringLiteral("には数値を入力してください");

    const QString kHoldsNul = QStringLiteral("に使えない文字（U+0000）が含まれています");
    s.name = values.value(QStringLiteral("Name"));
    // A name of only spaces is refused, but the name is stored as typed, untrimmed.
    if (s.name.trimmed().isEmpty())
        return wrong(QStringLiteral("Name"), QStringLiteral("を入力してください"));
    if (s.name.contains(QChar(u'\0')))
        return wrong(QStringLiteral("Name"), kHoldsNul);
    s.course = values.value(QStringLiteral("Cource"));
    if (!integer(QStringLiteral("AllType"), s.allType))
        return wrong(QStringLiteral("AllType"), mustBeInteger);
    if (!integer(QStringLiteral("TrueType"), s.trueType))
        return wrong(QStringLiteral("TrueType"), mustBeInteger);
    if (!integer(QStringLiteral("DiffType"), s.diffType))
        return wrong(QStringLiteral("DiffType"), mustBeInteger);
    if (!decimal(QStringLiteral("Parcent"), s.parcent))
        return wrong(QStringLiteral("Parcent"), mustBeNumber);
    if (!decimal(QStringLiteral("Speed"), s.speed))
        return wrong(QStringLiteral("Speed"), mustBeNumber);
    if (!decimal(QStringLiteral("Time"), s.time))
        return wrong(QStringLiteral("Time"), mustBeNumber);
    if (!decimal(QStringLiteral("Point"), s.point))
        return wrong(QStringLiteral("Point"), mustBeNumber);
    // Only the check code is upper-cased, so a lower-case or full-width code reads the same as the
    // game's.
    s.password = normalized(values.value(QStringLiteral("Password"))).toUpper();
    if (s.password.isEmpty())
        return wrong(QStringLiteral("Password"), QStringLiteral("を入力してください"));
    // The game sends a single space for an empty comment.
    s.comment = values.value(QStringLiteral("Comment"));
    if (s.comment.contains(QChar(u'\0')))
        return wrong(QStringLiteral("Comment"), kHoldsNul);
    // The NUL check runs first, on the text as typed; only then does an empty comment become one
    // space.
    if (s.comment.isEmpty())
        s.comment = QStringLiteral(" ");
    s.hiScore = values.value(QStringLiteral("HiScore")) == QLatin1String("1");
    s.timeChk = 0;
    s.version = Version::number();
    return {s, {}};
}

} // namespace ManualForm
