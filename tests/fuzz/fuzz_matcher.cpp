// The matcher on any guide and any key stream.
//
// Input: the guide as UTF-8 up to the first line feed, then the keys, one byte each;
// the byte FF takes the two bytes after it as one 16-bit key code (low byte first), so
// that negative and non-ASCII codes come up as well. The course-wide key counter starts
// so close to its top that the stream takes it there.
//
// After every key: the position never passes the guide and stays in step with the
// typed text, which is a prefix of the guide; a refused or missed key changes nothing
// but the counters; an accepted key adds itself to the typed text and rewrites at most
// the syllable at hand; the counters go up by one each judged key and stop at the top.
//
// Each input runs twice: with the game's own table, and with the input method's
// spellings, where a rewrite may reach the unit before the one at hand ("n" becoming
// "nn") or the one after it (っ doubling the next letter) and leaves the guide's head
// before the unit before as it was.

#include "fuzzcheck.h"

#include "input/romajimatcher.h"

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr qint16 kCounterTop = std::numeric_limits<qint16>::max();

std::vector<qint16> keysOf(QByteArrayView bytes)
{
    std::vector<qint16> keys;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = quint8(bytes[i]);
        if (byte == 0xFF && i + 2 < bytes.size()) {
            keys.push_back(qint16(quint16(quint8(bytes[i + 1]) | quint8(bytes[i + 2]) << 8)));
            i += 2;
        } else {
            keys.push_back(qint16(byte));
        }
    }
    return keys;
}

qint16 raisedCounter(qint16 counter)
{
    return counter == kCounterTop ? counter : qint16(counter + 1);
}

void typeKeys(const QString &guide, const std::vector<qint16> &keys, bool ime)
{
    qint16 allType = qint16(kCounterTop - qint16(keys.size() / 2));
    RomajiMatcher matcher(allType);
    matcher.setImeSpellings(ime);
    FUZZ_CHECK(matcher.intPos() == 0);
    matcher.loadSentence(guide);
    // With the input method's spellings a lone "n" that cannot be ん where it stands is
    // shown as "nn"; nothing else changes.
    if (ime)
        FUZZ_CHECK(QString(matcher.guide()).remove(u'n') == QString(guide).remove(u'n'));
    else
        FUZZ_CHECK(matcher.guide() == guide);
    FUZZ_CHECK(matcher.intPos() == 1);
    FUZZ_CHECK(matcher.typed().isEmpty());

    for (const qint16 key : keys) {
        const QString guideBefore = matcher.guide();
        const QString typedBefore = matcher.typed();
        const qint16 posBefore = matcher.intPos();
        const qint16 allBefore = allType;
        const qint16 countBefore = matcher.intTypeCount();

        const RomajiMatcher::Outcome outcome = matcher.judgeKey(key);

        if (key == RomajiMatcher::kEscape) {
            FUZZ_CHECK(outcome.verdict == RomajiMatcher::Verdict::Escape);
            FUZZ_CHECK(outcome.sound == RomajiMatcher::Sound::None);
            FUZZ_CHECK(allType == allBefore && matcher.intTypeCount() == countBefore);
        } else {
            FUZZ_CHECK(outcome.verdict != RomajiMatcher::Verdict::Escape);
            FUZZ_CHECK(allType == raisedCounter(allBefore));
            FUZZ_CHECK(matcher.intTypeCount() == raisedCounter(countBefore));
        }

        if (outcome.verdict == RomajiMatcher::Verdict::Accepted) {
            FUZZ_CHECK(outcome.sound == RomajiMatcher::Sound::Accept);
            FUZZ_CHECK(matcher.intPos() == posBefore + 1);
            FUZZ_CHECK(matcher.typed() == typedBefore + QChar(char16_t(quint16(key))));
            // A rewrite of the table covers the syllable at hand: at most the three
            // characters from the one before the expected one, and changes the length
            // by one at most. One of the input method's spellings keeps what was typed.
            const qsizetype next = posBefore - 1;
            const QString &after = matcher.guide();
            if (!ime) {
                FUZZ_CHECK(qAbs(after.size() - guideBefore.size()) <= 1);
                FUZZ_CHECK(after.startsWith(QStringView(guideBefore).first(qMax<qsizetype>(next - 1, 0))));
                FUZZ_CHECK(after.endsWith(QStringView(guideBefore).sliced(qMin(next + 3, guideBefore.size()))));
            }
            FUZZ_CHECK(after.size() <= RomajiMatcher::kMaxGuideLength || after == guideBefore);
        } else {
            if (outcome.verdict != RomajiMatcher::Verdict::Escape)
                FUZZ_CHECK(outcome.sound == RomajiMatcher::Sound::Miss);
            FUZZ_CHECK(matcher.guide() == guideBefore);
            FUZZ_CHECK(matcher.typed() == typedBefore);
            FUZZ_CHECK(matcher.intPos() == posBefore);
        }

        FUZZ_CHECK(matcher.intPos() >= 1);
        FUZZ_CHECK(matcher.intPos() <= matcher.guide().size() + 1);
        FUZZ_CHECK(matcher.intPos() == matcher.typed().size() + 1);
        FUZZ_CHECK(matcher.guide().startsWith(matcher.typed()));
        FUZZ_CHECK(allType >= 0 && matcher.intTypeCount() >= 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(data, qsizetype(size));
    const qsizetype newline = input.indexOf('\n');
    const QByteArrayView guideBytes = newline < 0 ? input : input.first(newline);
    const std::vector<qint16> keys = keysOf(newline < 0 ? QByteArrayView() : input.sliced(newline + 1));
    const QString guide = QString::fromUtf8(guideBytes);
    typeKeys(guide, keys, false);
    typeKeys(guide, keys, true);
    return 0;
}
