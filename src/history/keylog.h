#pragma once

#include "runrecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <span>
#include <vector>

// The keys of one run packed into one byte string, as the history store keeps them:
// reading a run's keys is one read of one value, and about five bytes a key.
//
// Layout, format 1 (unsigned LEB128 varints; "zigzag" maps 0, -1, 1, -2 … to 0, 1, 2, 3 …):
//   byte    format = 1
//   varint  unit count U, then U times: the unit's name and its spelling, each as a
//           varint byte length and that many bytes of UTF-8
//   varint  key count K, then K keys, each:
//     byte    bits 0-2 the outcome (KeyOutcome); bit 3 set when the typed character
//             equals the expected one (and is not written again); bits 4-7 the zigzag
//             step of the sentence from the previous key's (the first key's from -1),
//             15 meaning that the step follows as a zigzag varint
//     varint  zigzag step of the position from the previous key's in the same sentence
//             (from 0 at a new sentence)
//     varint  the expected character (UTF-16 code unit; 0 for none)
//     varint  the typed character, unless bit 3 is set
//     varint  1 + the index of the key's unit and spelling in the table; 0 for none
//     varint  zigzag of the delay in milliseconds
namespace History::KeyLog {

inline constexpr quint8 kFormat = 1;

QByteArray encode(std::span<const KeyRecord> keys);
// The keys of a log, or nothing when it is not a whole log of a known format.
std::optional<std::vector<KeyRecord>> decode(QByteArrayView log);

} // namespace History::KeyLog
