#pragma once

#include "audio.h"

#include <QString>
#include <QtGlobal>

// The key sounds: short WAV effects on one channel.
namespace Effects {

// Plays the file asynchronously; a new effect cuts off one still playing.
inline constexpr quint32 kSndAsync = Audio::kSndAsync;

// On the current AudioSession: with kSndAsync and a path, starts playing the WAV file at
// path and returns at once; with an empty path and no flags, stops the effect that is
// playing. Returns whether the call did what it was asked; a missing or broken file
// plays nothing, and without a session nothing happens and the answer is false.
bool PlaySound(const QString &path, quint32 flags);

} // namespace Effects
