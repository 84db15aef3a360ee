#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Fetches an address and saves the answer to a file, blocking the caller until it is
// done. Events keep flowing meanwhile, input included: a caller that must not react to
// the player's keys in the meantime filters them (input that merely waited would be
// handled all at once afterwards).
namespace Download {

inline constexpr std::chrono::milliseconds kTimeout{10000};

// What came of a download.
struct Answer
{
    int status = 0;     // the HTTP status of an answer that came whole; 0 when none did
    QByteArray body;    // that answer's body, whatever its status
    bool saved = false; // an HTTP 2xx answer, written to the file
};

// GETs the address, given already percent-encoded. An HTTP 2xx answer's body is written
// to path, whole or not at all; any other answer is handed back only, and the file
// stays as it was. No connection, a timeout or an answer cut short give status 0.
Answer fetch(const QByteArray &encodedAddress, const QString &path, std::chrono::milliseconds timeout = kTimeout);

// GETs the address, given already percent-encoded, and hands back the answer as fetch()
// does; nothing is saved (saved stays false).
Answer get(const QByteArray &encodedAddress, std::chrono::milliseconds timeout = kTimeout);

// POSTs body with the content type to the address, given already percent-encoded, and
// hands back the answer as fetch() does; nothing is saved (saved stays false).
Answer post(const QByteArray &encodedAddress, const QByteArray &body, const QByteArray &contentType,
            std::chrono::milliseconds timeout = kTimeout);

// The same for a caller that needs only success: the body of an HTTP 2xx answer that
// was saved; std::nullopt for no connection, an HTTP error, a timeout or a file that
// could not be written.
std::optional<QByteArray> toFile(const QByteArray &encodedAddress, const QString &path,
                                 std::chrono::milliseconds timeout = kTimeout);

} // namespace Download
