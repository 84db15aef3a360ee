#include "history/keylog.h"

#include "casename.h"

#include <gtest/gtest.h>

using namespace History;

namespace {

KeyRecord key(qint16 sentence, qint16 position, QChar expected, QChar typed, KeyOutcome outcome, QString unit,
              QString spelling, qint32 delayMs)
{
    KeyRecord k;
    k.sentence = sentence;
    k.position = position;
    k.expected = expected;
    k.typed = typed;
    k.outcome = outcome;
    k.unit = std::move(unit);
    k.spelling = std::move(spelling);
    k.delayMs = delayMs;
    return k;
}

struct LogCase
{
    const char *name;
    std::vector<KeyRecord> keys;
};

class KeyLogRoundTrip : public testing::TestWithParam<LogCase>
{
};

TEST_P(KeyLogRoundTrip, DecodesToTheSameKeys)
{
    const QByteArray log = KeyLog::encode(GetParam().keys);
    const std::optional<std::vector<KeyRecord>> keys = KeyLog::decode(log);
    ASSERT_TRUE(keys);
    EXPECT_EQ(*keys, GetParam().keys);
}

// A log cut short anywhere, or with any byte after its end, is not read as keys.
TEST_P(KeyLogRoundTrip, CutOrExtendedLogIsRefused)
{
    const QByteArray log = KeyLog::encode(GetParam().keys);
    for (qsizetype size = 0; size < log.size(); ++size)
        EXPECT_FALSE(KeyLog::decode(log.first(size))) << "cut to " << size << " of " << log.size();
    EXPECT_FALSE(KeyLog::decode(log + '\0'));
}

const QString kShi = QStringLiteral("し");

INSTANTIATE_TEST_SUITE_P(
    KeyLog, KeyLogRoundTrip,
    testing::Values(
        LogCase{"NoKeys", {}},
        LogCase{"EveryOutcome",
                {key(-1, 0, QChar(), u'a', KeyOutcome::BeforeFirstSentence, {}, {}, 700),
                 key(0, 1, u's', u's', KeyOutcome::Direct, kShi, QStringLiteral("shi"), 250),
                 key(0, 2, u'i', u'h', KeyOutcome::Alternative, kShi, QStringLiteral("shi"), 120),
                 key(0, 3, u'i', u'q', KeyOutcome::Miss, kShi, QStringLiteral("shi"), 90),
                 key(0, 3, u'i', u'i', KeyOutcome::Direct, kShi, QStringLiteral("shi"), 95),
                 key(1, 1, u't', u'x', KeyOutcome::Refused, QStringLiteral("ち"), QStringLiteral("ti"), 0)}},
        // Sentences passed over (empty guides), positions that go back and forth,
        // characters beyond ASCII and Latin-1, extreme delays and positions.
        LogCase{"Extremes",
                {key(-1, 0, QChar(), QChar(0xFFFF), KeyOutcome::BeforeFirstSentence, {}, {}, 2147483647),
                 key(3, 32767, u'ー', u'-', KeyOutcome::Direct, QStringLiteral("ー"), QStringLiteral("-"), -5),
                 key(40, 2, u'1', u'1', KeyOutcome::Direct, QStringLiteral("1"), QStringLiteral("1"), 1),
                 key(40, 1, QChar(), QChar(), KeyOutcome::Miss, {}, {}, 0),
                 key(32767, 9, u'n', u'n', KeyOutcome::Direct, QStringLiteral("ん"), QStringLiteral("nn"), 3),
                 key(32767, 10, u'n', u'n', KeyOutcome::Direct, QStringLiteral("ん"), QStringLiteral("n'"), 3)}},
        // A unit name without a spelling and the reverse stay apart from "no unit".
        LogCase{"HalfUnits",
                {key(0, 1, u'a', u'a', KeyOutcome::Direct, QStringLiteral("あ"), {}, 10),
                 key(0, 2, u'b', u'b', KeyOutcome::Direct, {}, QStringLiteral("b"), 10),
                 key(0, 3, u'c', u'c', KeyOutcome::Direct, {}, {}, 10)}}),
    caseName);

TEST(KeyLog, UnknownFormatOrOutcomeIsRefused)
{
    const std::vector<KeyRecord> keys = {key(0, 1, u'a', u'a', KeyOutcome::Direct, {}, {}, 10)};
    QByteArray log = KeyLog::encode(keys);
    ASSERT_TRUE(KeyLog::decode(log));

    QByteArray otherFormat = log;
    otherFormat[0] = char(KeyLog::kFormat + 1);
    EXPECT_FALSE(KeyLog::decode(otherFormat));

    // Header of the one key: no units (1 byte), one key (1 byte), then the key's head.
    QByteArray badOutcome = log;
    badOutcome[3] = char((badOutcome[3] & ~0x07) | 0x07);
    EXPECT_FALSE(KeyLog::decode(badOutcome));
}

TEST(KeyLog, HugeCountsAreRefusedWithoutReserving)
{
    // Format 1, no units, then a key count of 2^63.
    const QByteArray log = QByteArray::fromHex("0100ffffffffffffffff7f");
    EXPECT_FALSE(KeyLog::decode(log));
}

TEST(KeyLog, TypicalKeysTakeAFewBytes)
{
    // A sentence of 60 keys typed directly at a few hundred milliseconds each.
    std::vector<KeyRecord> keys;
    for (qint16 i = 1; i <= 60; ++i)
        keys.push_back(key(0, i, u'k', u'k', KeyOutcome::Direct, QStringLiteral("か"), QStringLiteral("ka"), 180 + i));
    const QByteArray log = KeyLog::encode(keys);
    EXPECT_LE(log.size(), 60 * 6 + 16);
}

} // namespace
