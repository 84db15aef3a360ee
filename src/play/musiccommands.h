#pragma once

#include <QString>

// The command strings of the background music, exactly as the device is sent them
// (the trailing blank of "play midi " and "stop midi " included).
namespace MusicCommands {

inline QString open(const QString &programFolder)
{
    return QStringLiteral("open ") + programFolder + QStringLiteral("/data/5thSunshine.mid alias MIDI");
}

inline const QString kSeekCurrent = QStringLiteral("seek midi to -1");
inline const QString kPlay = QStringLiteral("play midi ");
inline const QString kStatusMode = QStringLiteral("status midi mode");
inline const QString kStop = QStringLiteral("stop midi ");
inline const QString kRewind = QStringLiteral("seek midi to 0");
inline const QString kClose = QStringLiteral("Close MIDI notify");

inline const QString kPlaying = QStringLiteral("playing");

} // namespace MusicCommands
