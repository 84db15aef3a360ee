#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <variant>
#include <vector>

// The key log of one course as the ranking server re-plays it: every key that reached
// the matcher, with its character code and the milliseconds since the event before it,
// and the moments the sentences appeared. With the question file and the spelling
// settings, the log is enough to run the course again and recompute every figure.
//
// Layout, version 1. The log travels as
//   byte    version = 1
//   bytes   a zlib stream (RFC 1950: deflate with a header and an Adler-32) of the events
// and the events, uncompressed, are a sequence of records, each a tag byte and unsigned
// LEB128 varints (7 bits a byte, least significant first, no needless trailing 0x80 0x00):
//   0x20-0x7E  a key of that printable ASCII character;      varint delay
//   0x00       a key of any other character: varint code (UTF-16 code unit, 0-0xFFFF,
//              never a printable ASCII one); varint delay
//   0x01       "GO!!": the count-down is over and the first sentence is up; varint delay
//   0x02       the next sentence came up: at once after the key that completed the last
//              one (delay 0), or by the sentence check for a sentence that needed no
//              key;                                             varint delay
// Every delay is the milliseconds since the event before it; the first counts from the
// click on Start. A typical key takes 3 bytes (2 for delays under 128 ms): about 4 KB
// for a course of 1,500 keys before compression, and half that after.
//
// Rules a log must keep: exactly one "GO!!"; no sentence before it; at most kMaxKeys
// keys; the whole time from Start under 2^31 ms. The decoder checks all of them and
// every byte, so that it can be fed anything.
namespace ReplayLog {

inline constexpr quint8 kVersion = 1;
// The largest log taken, as it travels (compressed).
inline constexpr qsizetype kMaxEncodedBytes = 64 * 1024;
// The most keys a course can count (the key counter is 16-bit).
inline constexpr int kMaxKeys = 32767;
// The largest event sequence a log of kMaxKeys keys can need: 9 bytes a key at most
// (tag, 3-byte code, 5-byte delay), and room for the sentence marks of 513 rows.
inline constexpr qsizetype kMaxEventBytes = qsizetype(kMaxKeys) * 9 + 8 * 1024;
// The longest run: the time from Start, in milliseconds, stays below this.
inline constexpr qint64 kMaxTotalMs = qint64(1) << 31;

enum class EventKind : quint8 {
    Key,          // a key reached the matcher
    Go,           // the first sentence came up
    SentenceShown // the next sentence came up
};

struct Event
{
    EventKind kind = EventKind::Key;
    char16_t code = 0;  // the key's character code; 0 for the other kinds
    quint32 delayMs = 0; // since the event before; the first since Start

    friend bool operator==(const Event &, const Event &) = default;
};

struct Log
{
    std::vector<Event> events;

    int keyCount() const;
    friend bool operator==(const Log &, const Log &) = default;
};

// Why a log could not be read. Each reason has its own value so that the server can
// answer a log that is merely too large differently from a broken one.
enum class Error {
    Empty,           // no bytes at all
    UnknownVersion,  // the first byte is not a version this program reads
    TooLarge,        // over kMaxEncodedBytes as sent, or over kMaxEventBytes inflated
    TooManyKeys,     // over kMaxKeys keys
    BadCompression,  // not one whole zlib stream, or bytes after it
    Truncated,       // the events end inside a record
    BadTag,          // a record of an unknown kind
    BadNumber,       // an overlong or out-of-range varint, or an escaped printable key
    BadOrder,        // no "GO!!", two of them, a sentence before it, or too long a run
};

// A short English name of the error, for logs and server answers ("too many keys").
QString errorName(Error error);

// The events as bytes, uncompressed. Delays are written as given.
QByteArray pack(const Log &log);
// The events of bytes made by pack(): the log, or why it is not one. Checks the rules
// above, except the size of what was sent.
std::variant<Log, Error> unpack(QByteArrayView events);

// The log as it travels: version byte and zlib stream.
QByteArray encode(const Log &log);
std::variant<Log, Error> decode(QByteArrayView bytes);

// Milliseconds from Start of each event, in the order of log.events.
std::vector<qint64> eventTimes(const Log &log);

} // namespace ReplayLog
