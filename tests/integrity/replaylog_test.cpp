/*
 * Tests the replay log codec. pack turns events into byte records; encode puts a version byte in
 * front of a zlib stream of those records; unpack and decode reverse the two and return either a
 * Log or the Error that stopped them. Helpers build events, raw records and zlib streams made
 * outside the codec. This lets decoding be checked against another writer and against each class
 * of broken input: bad tags, truncation, over-long numbers, event order, size limits and transport
 * damage. eventTimes turns per-event delays into running times.
 */
#include "integrity/replaylog.h"

#include "casename.h"

#include <zlib.h>

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using ReplayLog::Error;
using ReplayLog::Event;
using ReplayLog::EventKind;
using ReplayLog::Log;

// An event is its kind, a UTF-16 key code (0 for marks) and its delay in milliseconds since the
// previous event.
Event key(char16_t code, quint32 delay)
{
    return {EventKind::Key, code, delay};
}
Event go(quint32 delay)
{
    return {EventKind::Go, 0, delay};
}
Event shown(quint32 delay)
{
    return {EventKind::SentenceShown, 0, delay};
}

// Takes ints so table rows can write bytes above 0x7F; char(v) keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (const int v : values)
        out.append(char(v));
    return out;
}

// A zlib stream of raw, as another writer could make it.
QByteArray zlibStream(const QByteArray &raw, int level = Z_DEFAULT_COMPRESSION)
{
    // compressBound gives the worst-case size; compress2 writes the real size back into size, and
    // the buffer is then cut to it.
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(raw.constData()),
              uLong(raw.size()), level);
    out.truncate(qsizetype(size));
    return out;
}

QByteArray versioned(const QByteArray &stream)
{
    // The same layout encode produces, as the byte-layout test checks: kVersion, then the stream.
    return QByteArray(1, char(ReplayLog::kVersion)) + stream;
}

// A course of keys keys: a false start, "GO!!", keys with delays of a typist, a
// sentence every 40 keys.
Log typistLog(int keys, quint32 seed = 7)
{
    // A fixed seed gives the same log on every run.
    QRandomGenerator random(seed);
    Log log;
    // The key before GO is the false start.
    log.events.push_back(key('a', 900));
    log.events.push_back(go(1100));
    // keys - 1 more keys, so with the false start the log holds exactly keys key events.
    for (int i = 0; i < keys - 1; ++i) {
        log.events.push_back(key(char16_t('a' + random.bounded(26)), 60 + random.bounded(600)));
        // A sentence mark follows the 40th, 80th and later keys; 1500 keys give 37 marks, plus GO.
        if (i % 40 == 39)
            log.events.push_back(shown(0));
    }
    return log;
}

Error errorOf(const std::variant<Log, Error> &result)
{
    EXPECT_TRUE(std::holds_alternative<Error>(result));
    // On a Log this returns Empty, so the caller's comparison fails as well, next to the failed
    // expectation.
    return std::holds_alternative<Error>(result) ? std::get<Error>(result) : Error::Empty;
}

TEST(ReplayLogTest, ByteLayoutOfEachRecord)
{
    const Log log{{key('x', 300), go(1700), key('k', 5), key(u'あ', 128), shown(0), key(u'\t', 16384),
                   shown(2000)}};
    // A printable key is written as its own byte; tags 0x01 and 0x02 mark GO and a shown sentence.
    // Tag 0x00 escapes any other code as a number. Numbers are base 128, low part first, with the
    // high bit set on every byte but the last: 1700 = 13·128 + 36 gives 0xA4, 0x0D.
    EXPECT_EQ(ReplayLog::pack(log), bytes({'x', 0xAC, 0x02,       // 300 = 0b10'0101100
                                           0x01, 0xA4, 0x0D,      // GO after 1700
                                           'k', 0x05,             //
                                           0x00, 0xC2, 0x60, 0x80, 0x01, // U+3042 escaped, 128
                                           0x02, 0x00,            // sentence at once
                                           0x00, 0x09, 0x80, 0x80, 0x01, // tab, 16384
                                           0x02, 0xD0, 0x0F}));   // sentence by the check
    const QByteArray encoded = ReplayLog::encode(log);
    ASSERT_FALSE(encoded.isEmpty());
    EXPECT_EQ(quint8(encoded[0]), ReplayLog::kVersion);
}

TEST(ReplayLogTest, EveryEventAndDelayComesBack)
{
    // The values sit at the edges where a base-128 number grows from one byte to two (127/128) and
    // from two to three (16383/16384), and include the largest 16-bit code.
    Log log{{key(0, 0), key(0x7F, 1), key(0x1F, 127), key(0xFFFF, 128), go(16383), key(' ', 16384),
             key('~', 0x0FFFFFFF), shown(0)}};
    const auto decoded = ReplayLog::decode(ReplayLog::encode(log));
    ASSERT_TRUE(std::holds_alternative<Log>(decoded)) << ReplayLog::errorName(std::get<Error>(decoded)).toStdString();
    EXPECT_EQ(std::get<Log>(decoded), log);
    // Running sums of the delays: 0, 1, 1 + 127 = 128, 128 + 128 = 256, 256 + 16383 = 16639, then
    // + 16384 = 33023.
    EXPECT_EQ(ReplayLog::eventTimes(log),
              (std::vector<qint64>{0, 1, 128, 256, 16639, 33023, 33023 + 0x0FFFFFFF, 33023 + 0x0FFFFFFF}));
}

TEST(ReplayLogTest, ACourseTakesAtMostThreeBytesAKeyBeforeCompression)
{
    const Log log = typistLog(1500);
    const QByteArray packed = ReplayLog::pack(log);
    // Events that are not keys: GO and the sentence marks.
    const int marks = int(log.events.size()) - log.keyCount();
    // Delays of 60 to 659 ms take two bytes, and the random letters are printable, so each key
    // record is its byte plus two delay bytes.
    EXPECT_LE(packed.size(), 3 * log.keyCount() + 3 * marks);
    // Compression gains on keys of a text; random letters compress least.
    EXPECT_LT(ReplayLog::encode(log).size(), packed.size());
    EXPECT_EQ(std::get<Log>(ReplayLog::decode(ReplayLog::encode(log))), log);
}

TEST(ReplayLogTest, ALogOfAnotherWriterReads)
{
    const Log log = typistLog(200);
    // Level 0 only stores the data, while 1 and 9 compress it; decode must read any valid zlib
    // stream whatever level wrote it.
    for (const int level : {0, 1, 9}) {
        const auto decoded = ReplayLog::decode(versioned(zlibStream(ReplayLog::pack(log), level)));
        ASSERT_TRUE(std::holds_alternative<Log>(decoded)) << level;
        EXPECT_EQ(std::get<Log>(decoded), log);
    }
}

struct BadEvents
{
    const char *name;
    QByteArray events;
    Error error;
};

// Most rows start with 0x01, 0x00 (GO after 0 ms), so the fault lies in what follows. 0x85, 0x00
// would be 5 written with a needless zero byte. 0x80, 0x80, 0x04 is 4·2^14 = 65536, one past 16
// bits. 0xFF ×4, 0x07 is 2^31 − 1.
const BadEvents kBadEvents[] = {
    {"TagThree", bytes({0x01, 0x00, 0x03, 0x00}), Error::BadTag},
    {"TagDelete", bytes({0x01, 0x00, 0x7F, 0x00}), Error::BadTag},
    {"TagHighBit", bytes({0x01, 0x00, 0xE3, 0x00}), Error::BadTag},
    {"KeyWithoutDelay", bytes({0x01, 0x00, 'a'}), Error::Truncated},
    {"DelayCutInside", bytes({0x01, 0x00, 'a', 0x85}), Error::Truncated},
    {"EscapeWithoutCode", bytes({0x01, 0x00, 0x00}), Error::Truncated},
    {"OverlongDelay", bytes({0x01, 0x00, 'a', 0x85, 0x00}), Error::BadNumber},
    {"DelayOver32Bits", bytes({0x01, 0x00, 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x1F}), Error::BadNumber},
    {"DelayOfSixBytes", bytes({0x01, 0x00, 'a', 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}), Error::BadNumber},
    {"EscapedPrintable", bytes({0x01, 0x00, 0x00, 'a', 0x00}), Error::BadNumber},
    {"CodeOver16Bits", bytes({0x01, 0x00, 0x00, 0x80, 0x80, 0x04, 0x00}), Error::BadNumber},
    {"NoGo", bytes({'a', 0x05, 'b', 0x05}), Error::BadOrder},
    {"NothingAtAll", QByteArray(), Error::BadOrder},
    {"TwoGos", bytes({0x01, 0x00, 'a', 0x05, 0x01, 0x00}), Error::BadOrder},
    {"SentenceBeforeGo", bytes({0x02, 0x00, 0x01, 0x00}), Error::BadOrder},
    // 2^31 - 1 ms, then one more: the run would last 2^31 ms.
    {"RunTooLong", bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 0x01}), Error::BadOrder},
};

class BadEventsTest : public testing::TestWithParam<BadEvents>
{
};

TEST_P(BadEventsTest, IsRefusedForItsReason)
{
    // The same bytes also go through zlib and the version byte, so the transport layer must not
    // hide or change the event error.
    EXPECT_EQ(errorOf(ReplayLog::unpack(GetParam().events)), GetParam().error);
    // The same through the whole decoder.
    EXPECT_EQ(errorOf(ReplayLog::decode(versioned(zlibStream(GetParam().events)))), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, BadEventsTest, testing::ValuesIn(kBadEvents), caseName);

TEST(ReplayLogTest, TheLongestRunReads)
{
    // GO at 2^31 − 1 ms followed by a key after 0 ms ends exactly one below kMaxTotalMs, which is
    // the largest run accepted.
    const QByteArray events = bytes({0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a', 0x00});
    const auto log = ReplayLog::unpack(events);
    ASSERT_TRUE(std::holds_alternative<Log>(log));
    // Paired with RunTooLong, this fixes the limit: one more millisecond is refused.
    EXPECT_EQ(ReplayLog::eventTimes(std::get<Log>(log)).back(), ReplayLog::kMaxTotalMs - 1);
}

struct BadTransport
{
    const char *name;
    QByteArray bytes;
    Error error;
};

QByteArray streamWithTrailingByte()
{
    // A complete zlib stream followed by one stray byte must be refused rather than the byte being
    // ignored.
    return versioned(zlibStream(ReplayLog::pack(typistLog(10))) + 'x');
}

QByteArray cutStream()
{
    // Removing the last three bytes cuts into zlib's closing checksum, so the stream cannot
    // finish.
    return ReplayLog::encode(typistLog(100)).chopped(3);
}

QByteArray flippedByte()
{
    QByteArray b = ReplayLog::encode(typistLog(100));
    // One bit flipped in the middle of the compressed data.
    b[b.size() / 2] = char(b[b.size() / 2] ^ 0x10);
    return b;
}

// A stream that inflates far past any log: a bomb of zeros.
QByteArray inflatesTooFar()
{
    // kMaxEventBytes + 1 zeros compress to a tiny stream, so the limit must apply to the inflated
    // size and not only to the size sent.
    return versioned(zlibStream(QByteArray(ReplayLog::kMaxEventBytes + 1, '\0'), 9));
}

QByteArray keys(int count)
{
    // GO, then count keys 'a' each after 0 ms, two bytes apiece.
    QByteArray events = bytes({0x01, 0x00});
    for (int i = 0; i < count; ++i)
        events += bytes({'a', 0x00});
    return events;
}

// Bytes that will not compress: more than 64 KiB as sent.
QByteArray sentTooLarge()
{
    // Random bytes stored at level 0 stay full size, and zlib's framing plus the version byte take
    // the stream past kMaxEncodedBytes.
    QByteArray noise(ReplayLog::kMaxEncodedBytes, '\0');
    QRandomGenerator random(3);
    for (char &c : noise)
        c = char(random.bounded(256));
    return versioned(zlibStream(noise, 0));
}

// VersionAlone has a valid version byte but no stream at all.
const BadTransport kBadTransports[] = {
    {"Empty", QByteArray(), Error::Empty},
    {"VersionZero", bytes({0x00, 0x78, 0x9C}), Error::UnknownVersion},
    {"VersionTwo", bytes({0x02, 0x78, 0x9C}), Error::UnknownVersion},
    {"VersionAlone", bytes({0x01}), Error::BadCompression},
    {"NotZlib", QByteArray("\x01plain text, not a stream"), Error::BadCompression},
    {"TrailingByte", streamWithTrailingByte(), Error::BadCompression},
    {"CutStream", cutStream(), Error::BadCompression},
    {"FlippedByte", flippedByte(), Error::BadCompression},
    {"InflatesTooFar", inflatesTooFar(), Error::TooLarge},
    {"SentTooLarge", sentTooLarge(), Error::TooLarge},
    {"OneKeyTooMany", versioned(zlibStream(keys(ReplayLog::kMaxKeys + 1))), Error::TooManyKeys},
};

class BadTransportTest : public testing::TestWithParam<BadTransport>
{
};

TEST_P(BadTransportTest, IsRefusedForItsReason)
{
    EXPECT_EQ(errorOf(ReplayLog::decode(GetParam().bytes)), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Table, BadTransportTest, testing::ValuesIn(kBadTransports), caseName);

TEST(ReplayLogTest, TheMostKeysACourseCountsRead)
{
    // Exactly kMaxKeys keys still decode, so the limit includes its bound; OneKeyTooMany shows the
    // next key is refused.
    const auto decoded = ReplayLog::decode(versioned(zlibStream(keys(ReplayLog::kMaxKeys))));
    ASSERT_TRUE(std::holds_alternative<Log>(decoded));
    EXPECT_EQ(std::get<Log>(decoded).keyCount(), ReplayLog::kMaxKeys);
}

TEST(ReplayLogTest, EveryErrorHasItsOwnName)
{
    QStringList names;
    // The nine errors must each have a non-empty name, and no two may share one.
    for (const Error e : {Error::Empty, Error::UnknownVersion, Error::TooLarge, Error::TooManyKeys,
                          Error::BadCompression, Error::Truncated, Error::BadTag, Error::BadNumber,
                          Error::BadOrder}) {
        const QString name = ReplayLog::errorName(e);
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.append(name);
    }
}

} // namespace
