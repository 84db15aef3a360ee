#pragma once

#include <QString>
#include <QtGlobal>

// The key sounds: short WAV effects on one channel.
namespace Effects {

// Plays the file asynchronously; a new effect cuts off one still playing.
inline constexpr quint32 kSndAsync = 1;

// With kSndAsync and a path: starts playing the WAV file at path and returns at once.
// With an empty path and no flags: stops the effect that is playing. Returns whether
// the call did what it was asked; a missing or broken file plays nothing.
bool PlaySound(const QString &path, quint32 flags);

} // namespace Effects
