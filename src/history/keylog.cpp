/*
 * Packs a sequence of key records into a compact byte log and reads it back, rejecting any log
 * that is malformed. The log is a format byte, then a table of the distinct unit and spelling
 * pairs, then the key count, then one record per key. Each record holds a head byte and varints
 * for the position, the characters, the unit index and the delay. Sentence and position are stored
 * as zigzag deltas from the previous key, so both sides must walk the keys in the same order with
 * the same starting values. `decode` does its reading through `Reader`, which turns any overrun or
 * out-of-range value into a failure.
 */
#include "keylog.h"

#include <QHash>

#include <limits>
#include <utility>

namespace History::KeyLog {

namespace {

// The head byte holds the outcome in bits 0 to 2, the typed-as-expected flag in bit 3, and the
// sentence step in bits 4 to 7.
constexpr quint8 kOutcomeMask = 0x07;
constexpr quint8 kTypedAsExpected = 0x08;
constexpr int kStepShift = 4;
// A step of 15 or more does not fit the head; the head then holds 15 and the full step follows as
// a varint.
constexpr quint64 kStepFollows = 15;
constexpr quint8 kLastOutcome = quint8(KeyOutcome::BeforeFirstSentence);

quint64 zigzag(qint64 value)
{
    // Zigzag maps signed values to small unsigned ones: 0, -1, 1 and -2 become 0, 1, 2 and 3.
    return (quint64(value) << 1) ^ quint64(value >> 63);
}

qint64 unzigzag(quint64 value)
{
    return qint64(value >> 1) ^ -qint64(value & 1);
}

void putVarint(QByteArray &out, quint64 value)
{
    // The value is written seven bits at a time, lowest first, with the top bit set on every byte
    // but the last. Worked example: 300 becomes 0xAC 0x02.
    while (value >= 0x80) {
        out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // Text is stored as a varint byte length followed by its UTF-8 bytes.
    putVarint(out, quint64(utf8.size()));
    out.append(utf8);
}

// Reads the log from the front; any read past its end or of a value out of range
// marks it bad, and every later read returns 0.
class Reader
{
public:
    explicit Reader(QByteArrayView log) : m_p(log.data()), m_end(log.data() + log.size()) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_p == m_end; }
    std::size_t left() const { return std::size_t(m_end - m_p); }

    quint8 byte()
    {
        // Past the end, `bad()` marks the log as damaged and returns 0.
        if (m_p == m_end)
            return bad();
        return quint8(*m_p++);
    }

    quint64 varint()
    {
        quint64 value = 0;
        // A varint longer than ten bytes cannot fit 64 bits and is rejected.
        for (int shift = 0; shift < 64; shift += 7) {
            if (m_p == m_end)
                return bad();
            const quint8 b = quint8(*m_p++);
            value |= quint64(b & 0x7f) << shift;
            if (!(b & 0x80))
                return value;
        }
        return bad();
    }

    QString text()
    {
        const quint64 size = varint();
        // A length longer than the bytes left marks the log as bad instead of reading past its
        // end.
        if (size > left())
            return bad(), QString();
        const QString result = QString::fromUtf8(m_p, qsizetype(size));
        m_p += size;
        return result;
    }

    template <typename T>
    T within(qint64 value)
    {
        if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max())
            return T(bad());
        return T(value);
    }

    quint8 bad()
    {
        m_ok = false;
        // Moving to the end makes every later read fail at once, so a caller can check `ok()` once
        // after a batch of reads.
        m_p = m_end;
        return 0;
    }

private:
    const char *m_p;
    const char *m_end;
    bool m_ok = true;
};

} // namespace

QByteArray encode(std::span<const KeyRecord> keys)
{
    QHash<std::pair<QString, QString>, quint64> unitIndex;
    std::vector<const KeyRecord *> unitOrder;
    for (const KeyRecord &key : keys) {
        // Records with both an empty unit and an empty spelling are stored as index 0 and take no
        // table entry.
        if (key.unit.isEmpty() && key.spelling.isEmpty())
            continue;
        const std::pair<QString, QString> unit{key.unit, key.spelling};
        if (!unitIndex.contains(unit)) {
            // Indices follow the order of first appearance, the same order the table is written in
            // below.
            unitIndex.insert(unit, unitOrder.size());
            unitOrder.push_back(&key);
        }
    }

    QByteArray out;
    // This reserves room from a rough guess at the size; the buffer still grows if it needs more.
    out.reserve(qsizetype(16 + unitOrder.size() * 8 + keys.size() * 6));
    out.append(char(kFormat));
    putVarint(out, unitOrder.size());
    for (const KeyRecord *key : unitOrder) {
        putText(out, key->unit);
        putText(out, key->spelling);
    }
    putVarint(out, keys.size());
    // Both sides start from sentence -1 and position 0. Worked example: a first key in sentence 0
    // has a step of 1, zigzagged to 2.
    qint64 sentence = -1;
    qint64 position = 0;
    for (const KeyRecord &key : keys) {
        const quint64 sentenceStep = zigzag(key.sentence - sentence);
        // Position deltas restart at 0 in each new sentence, so the first position of a sentence
        // is stored as itself.
        if (key.sentence != sentence)
            position = 0;
        sentence = key.sentence;
        const bool typedAsExpected = key.typed == key.expected;
        quint8 head = quint8(key.outcome) & kOutcomeMask;
        if (typedAsExpected)
            head |= kTypedAsExpected;
        head |= quint8(std::min(sentenceStep, kStepFollows) << kStepShift);
        out.append(char(head));
        if (sentenceStep >= kStepFollows)
            putVarint(out, sentenceStep);
        putVarint(out, zigzag(key.position - position));
        position = key.position;
        putVarint(out, key.expected.unicode());
        // The typed character is written only when it differs from the expected one; the head's
        // flag tells `decode` which case applies.
        if (!typedAsExpected)
            putVarint(out, key.typed.unicode());
        if (key.unit.isEmpty() && key.spelling.isEmpty())
            putVarint(out, 0);
        else
            putVarint(out, unitIndex.value({key.unit, key.spelling}) + 1);
        putVarint(out, zigzag(key.delayMs));
    }
    return out;
}

std::optional<std::vector<KeyRecord>> decode(QByteArrayView log)
{
    Reader in(log);
    // A missing or different format byte rejects the whole log.
    if (in.byte() != kFormat)
        return std::nullopt;
    const quint64 unitCount = in.varint();
    // Each unit takes at least two bytes and each key two: a count beyond that is a
    // damaged log, not a reason to reserve gigabytes.
    if (unitCount > in.left() / 2)
        return std::nullopt;
    std::vector<std::pair<QString, QString>> units;
    units.reserve(unitCount);
    for (quint64 i = 0; i < unitCount && in.ok(); ++i) {
        QString name = in.text();
        QString spelling = in.text();
        units.emplace_back(std::move(name), std::move(spelling));
    }
    const quint64 keyCount = in.varint();
    // The key count goes through the same size check as the unit count, and any failure while
    // reading the units is caught here.
    if (!in.ok() || keyCount > in.left() / 2)
        return std::nullopt;

    std::vector<KeyRecord> keys(keyCount);
    qint64 sentence = -1;
    qint64 position = 0;
    for (KeyRecord &key : keys) {
        const quint8 head = in.byte();
        const quint8 outcome = head & kOutcomeMask;
        // Outcome codes beyond the last known one mark the log bad; the loop's `ok()` check then
        // rejects it.
        if (outcome > kLastOutcome)
            in.bad();
        key.outcome = KeyOutcome(outcome);
        quint64 sentenceStep = head >> kStepShift;
        if (sentenceStep == kStepFollows)
            sentenceStep = in.varint();
        const qint64 nextSentence = sentence + unzigzag(sentenceStep);
        if (nextSentence != sentence)
            position = 0;
        sentence = nextSentence;
        // The decoded sentence, position and characters must fit their fields' types; a value out
        // of range fails the log rather than wrapping.
        key.sentence = in.within<qint16>(sentence);
        position += unzigzag(in.varint());
        key.position = in.within<qint16>(position);
        key.expected = QChar(in.within<char16_t>(qint64(in.varint())));
        key.typed = (head & kTypedAsExpected) ? key.expected : QChar(in.within<char16_t>(qint64(in.varint())));
        const quint64 unit = in.varint();
        if (unit > units.size())
            in.bad();
        else if (unit > 0) {
            key.unit = units[unit - 1].first;
            key.spelling = units[unit - 1].second;
        }
        key.delayMs = in.within<qint32>(unzigzag(in.varint()));
        if (!in.ok())
            return std::nullopt;
    }
    // Bytes left over after the last key reject the log as well.
    if (!in.atEnd())
        return std::nullopt;
    return keys;
}

} // namespace History::KeyLog
