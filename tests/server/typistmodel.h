#pragma once

#include "registration/keytiming.h"

#include <cstdint>
#include <string>

// Runs of a course made up here, with the timing of a person or of a script, for the
// tests and the detection figures of KeyTiming. Seeded: the same seed gives the same
// run on every machine (the random numbers are drawn by hand from a 64-bit generator,
// not by the standard library's distributions, whose results differ between libraries).
//
// A course: 15 to 30 sentences of 15 to 45 keys. The game shows the next sentence up
// to 100 ms after the last key of the previous one (its sentence check runs every
// 100 ms).
//
// The typist: a median key interval of 110 to 330 ms (3 to 9 keys a second), spread
// log-normally with a sigma of 0.35 to 0.6; bursts of 3 to 8 keys at 0.6 times the
// pace start at one key in eight; the first key of a sentence waits for the reading
// of it, log-normal around 480 to 560 ms with a sigma of 0.2. Each typist draws its
// own figures from these ranges.
namespace TypistModel {

enum class Kind {
    Person,         // the typist above
    ConstantBot,    // one interval for every key, 40 to 200 ms, and no reading
    JitterBot,      // such an interval varied by up to 0 to 30 % either way, uniformly
    SpedUpRecording // a person's run with every moment divided by 1.5
};

std::string kindName(Kind kind);

KeyTiming::Timeline run(Kind kind, std::uint64_t seed);

} // namespace TypistModel
