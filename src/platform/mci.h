#pragma once

#include <QString>

// The music device, driven by command strings: "open <file> alias MIDI", "play midi ",
// "stop midi ", "seek midi to 0", "status midi mode", "Close MIDI notify" ...
namespace Mci {

// The longest answer a command gives, in characters.
inline constexpr int kAnswerCapacity = 260;

// Carries out one command. Returns 0 on success and a non-zero error code otherwise.
// A command that answers (such as "status midi mode") puts its answer, cut to
// answerCapacity - 1 characters, into *answer when answer is not null.
int mciSendString(const QString &command, QString *answer = nullptr, int answerCapacity = kAnswerCapacity);

} // namespace Mci
