/*
 * Turns a key log into tagged varint records, wraps them in a version byte and a zlib stream, and
 * reverses both. encode runs pack and then compress2. decode checks version and size, inflates
 * under a cap, then hands the bytes to unpack, whose Reader walks the records one by one. unpack
 * keeps running counts of keys, the GO flag and the total time, so a bad log stops at its first
 * offending record.
 */
#include "replaylog.h"

#include <zlib.h>

#include <array>

namespace ReplayLog {

namespace {

// Tags below 0x20 mark escaped keys and markers; bytes 0x20 to 0x7E are the key itself, so a
// printable key needs no separate tag.
constexpr quint8 kEscapedKey = 0x00;
constexpr quint8 kGoTag = 0x01;
constexpr quint8 kSentenceTag = 0x02;
constexpr quint8 kFirstPrintable = 0x20;
constexpr quint8 kLastPrintable = 0x7E;

bool printable(char16_t code)
{
    return code >= kFirstPrintable && code <= kLastPrintable;
}

// Seven bits a byte, low first, high bit set on every byte but the last: 300 (0x12C) becomes 0xAC
// 0x02, and values below 128 take one byte.
void putVarint(QByteArray &out, quint32 value)
{
    while (value >= 0x80) {
        out.append(char(quint8(value) | 0x80));
        value >>= 7;
    }
    out.append(char(value));
}

// Reads the events one record at a time, refusing anything a writer would not write.
class Reader
{
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_at >= m_bytes.size(); }
    // No bounds check here; callers test atEnd() first.
    quint8 byte() { return quint8(m_bytes[m_at++]); }

    // A varint of at most 32 bits, in its shortest form; the error when it is not one.
    std::variant<quint32, Error> varint()
    {
        quint64 value = 0;
        // Five bytes carry 35 bits, enough for 32; a fifth byte that still has its continuation
        // bit set ends in BadNumber.
        for (int shift = 0; shift < 35; shift += 7) {
            if (atEnd())
                return Error::Truncated;
            const quint8 b = byte();
            value |= quint64(b & 0x7F) << shift;
            if ((b & 0x80) == 0) {
                // A last byte of 0 after the first says nothing: an overlong form.
                if (b == 0 && shift > 0)
                    return Error::BadNumber;
                // A five-byte form can hold 35 bits, so values above 32 bits are refused.
                if (value > 0xFFFFFFFFu)
                    return Error::BadNumber;
                return quint32(value);
            }
        }
        return Error::BadNumber;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
};

// Inflates one whole zlib stream, giving up once the output would pass limit.
std::variant<QByteArray, Error> inflateCapped(QByteArrayView input, qsizetype limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return Error::BadCompression;
    QByteArray out;
    std::array<char, 16 * 1024> chunk;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
    stream.avail_in = uInt(input.size());
    int status = Z_OK;
    // Each pass gives inflate a fresh 16 KiB window, and the size is checked before the append, so
    // out never exceeds limit.
    while (status == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        status = inflate(&stream, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(chunk.size() - stream.avail_out);
        if (out.size() + produced > limit) {
            inflateEnd(&stream);
            return Error::TooLarge;
        }
        out.append(chunk.data(), produced);
        // No progress with input left means a stream that cannot go on.
        if (status == Z_BUF_ERROR || (status == Z_OK && produced == 0 && stream.avail_in == 0))
            break;
    }
    // Only a stream that reached its end and used up every input byte is whole; bytes after the
    // zlib end give BadCompression.
    const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
    inflateEnd(&stream);
    if (!whole)
        return Error::BadCompression;
    return out;
}

} // namespace

int Log::keyCount() const
{
    int keys = 0;
    for (const Event &e : events)
        keys += e.kind == EventKind::Key;
    return keys;
}

QString errorName(Error error)
{
    switch (error) {
    case Error::Empty:
        return QStringLiteral("empty key log");
    case Error::UnknownVersion:
        return QStringLiteral("unknown key log version");
    case Error::TooLarge:
        return QStringLiteral("key log too large");
    case Error::TooManyKeys:
        return QStringLiteral("too many keys");
    case Error::BadCompression:
        return QStringLiteral("bad compression");
    case Error::Truncated:
        return QStringLiteral("key log cut short");
    case Error::BadTag:
        return QStringLiteral("unknown event");
    case Error::BadNumber:
        return QStringLiteral("bad number");
    case Error::BadOrder:
        return QStringLiteral("events out of order");
    }
    return QString();
}

QByteArray pack(const Log &log)
{
    QByteArray out;
    out.reserve(qsizetype(log.events.size()) * 3);
    for (const Event &e : log.events) {
        switch (e.kind) {
        case EventKind::Key:
            // Any code outside 0x20 to 0x7E gets the 0x00 escape and a varint; Escape (27) becomes
            // 0x00 0x1B.
            if (printable(e.code)) {
                out.append(char(e.code));
            } else {
                out.append(char(kEscapedKey));
                putVarint(out, e.code);
            }
            break;
        case EventKind::Go:
            out.append(char(kGoTag));
            break;
        case EventKind::SentenceShown:
            out.append(char(kSentenceTag));
            break;
        }
        putVarint(out, e.delayMs);
    }
    return out;
}

std::variant<Log, Error> unpack(QByteArrayView bytes)
{
    // The cap holds on raw bytes too, since unpack is also callable without decode.
    if (bytes.size() > kMaxEventBytes)
        return Error::TooLarge;
    Log log;
    // Two bytes a record at the least.
    log.events.reserve(std::size_t(bytes.size() / 2));
    Reader reader(bytes);
    int keys = 0;
    bool go = false;
    qint64 total = 0;
    while (!reader.atEnd()) {
        Event e;
        const quint8 tag = reader.byte();
        if (tag >= kFirstPrintable && tag <= kLastPrintable) {
            e.code = tag;
        } else if (tag == kEscapedKey) {
            const std::variant<quint32, Error> code = reader.varint();
            if (const Error *error = std::get_if<Error>(&code))
                return *error;
            const quint32 value = std::get<quint32>(code);
            // An escaped code must fit one UTF-16 unit and must not be printable, so each key has
            // one encoding only; 0x00 0x41 is refused.
            if (value > 0xFFFF || printable(char16_t(value)))
                return Error::BadNumber;
            e.code = char16_t(value);
        } else if (tag == kGoTag) {
            // A second GO!! is BadOrder, as is a SentenceShown before any GO!!.
            if (go)
                return Error::BadOrder;
            go = true;
            e.kind = EventKind::Go;
        } else if (tag == kSentenceTag) {
            if (!go)
                return Error::BadOrder;
            e.kind = EventKind::SentenceShown;
        } else {
            return Error::BadTag;
        }
        // The key count is checked before the delay is read, so an extra key fails as TooManyKeys
        // even if its delay is cut short.
        if (e.kind == EventKind::Key && ++keys > kMaxKeys)
            return Error::TooManyKeys;
        const std::variant<quint32, Error> delay = reader.varint();
        if (const Error *error = std::get_if<Error>(&delay))
            return *error;
        e.delayMs = std::get<quint32>(delay);
        // total is 64-bit, so summing many 32-bit delays cannot wrap before the 2^31 ms limit is
        // tested.
        total += e.delayMs;
        if (total >= kMaxTotalMs)
            return Error::BadOrder;
        log.events.push_back(e);
    }
    // An empty event list has no GO!! and fails here.
    if (!go)
        return Error::BadOrder;
    return log;
}

QByteArray encode(const Log &log)
{
    const QByteArray events = pack(log);
    uLongf size = compressBound(uLong(events.size()));
    // One byte more than compressBound, for the version; compress2 writes the real length into
    // size, and the buffer is cut to it.
    QByteArray out(qsizetype(size) + 1, Qt::Uninitialized);
    out[0] = char(kVersion);
    compress2(reinterpret_cast<Bytef *>(out.data() + 1), &size, reinterpret_cast<const Bytef *>(events.constData()),
              uLong(events.size()), Z_BEST_COMPRESSION);
    out.truncate(qsizetype(size) + 1);
    return out;
}

std::variant<Log, Error> decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return Error::Empty;
    // The version is checked before the size, so an oversized log of an unknown version reports
    // UnknownVersion.
    if (quint8(bytes[0]) != kVersion)
        return Error::UnknownVersion;
    if (bytes.size() > kMaxEncodedBytes)
        return Error::TooLarge;
    // Inflation stops at kMaxEventBytes, unpack's own limit, so a small compressed log cannot
    // expand without bound.
    const std::variant<QByteArray, Error> events = inflateCapped(bytes.sliced(1), kMaxEventBytes);
    if (const Error *error = std::get_if<Error>(&events))
        return *error;
    return unpack(std::get<QByteArray>(events));
}

std::vector<qint64> eventTimes(const Log &log)
{
    std::vector<qint64> times;
    times.reserve(log.events.size());
    // Running sum of delays: delays 100, 0, 250 give times 100, 100, 350.
    qint64 at = 0;
    for (const Event &e : log.events) {
        at += e.delayMs;
        times.push_back(at);
    }
    return times;
}

} // namespace ReplayLog
