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

// GETs the address, given already percent-encoded, and writes the answer's body to
// path, whole or not at all. The body, only for an HTTP 2xx answer that was saved;
// std::nullopt for no connection, an HTTP error, a timeout or a file that could not be
// written.
std::optional<QByteArray> toFile(const QByteArray &encodedAddress, const QString &path,
                                 std::chrono::milliseconds timeout = kTimeout);

} // namespace Download
