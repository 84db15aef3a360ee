#pragma once

#include "audio.h"

#include <QString>

// The music device, driven by command strings: "open <file> alias MIDI", "play midi ",
// "stop midi ", "seek midi to 0", "status midi mode", "Close MIDI notify" ...
namespace Mci {

// The longest answer a command gives, in characters.
inline constexpr int kAnswerCapacity = Audio::kAnswerCapacity;

// Carries out one command on the current AudioSession. Returns 0 on success and a
// non-zero error code otherwise (MciError::NoAudioSession when there is no session).
// A command that answers (such as "status midi mode") puts its answer, cut to
// answerCapacity - 1 characters, into *answer when answer is not null; a failed command
// leaves it empty.
int mciSendString(const QString &command, QString *answer = nullptr, int answerCapacity = kAnswerCapacity);

} // namespace Mci
