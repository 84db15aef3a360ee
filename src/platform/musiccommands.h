#pragma once

#include <QString>

// The command strings of the background music, exactly as the device is sent them
// (the trailing blank of "play midi " and "stop midi " included).
namespace MusicCommands {

// Opens the piece at path under the alias the other commands name; the path goes in
// as it is, without quotes.
inline QString open(const QString &path)
{
    return QStringLiteral("open ") + path + QStringLiteral(" alias MIDI");
}

inline const QString kSeekCurrent = QStringLiteral("seek midi to -1");
inline const QString kPlay = QStringLiteral("play midi ");
inline const QString kStatusMode = QStringLiteral("status midi mode");
inline const QString kStop = QStringLiteral("stop midi ");
inline const QString kRewind = QStringLiteral("seek midi to 0");
inline const QString kClose = QStringLiteral("Close MIDI notify");

inline const QString kPlaying = QStringLiteral("playing");

} // namespace MusicCommands
