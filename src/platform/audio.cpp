/*
 * Builds the typed music calls on sendMusicCommand, each sending fixed MusicCommands strings in
 * order; the int-returning ones give the code of the last command sent, and musicMode gives the
 * answer text.
 */
#include "audio.h"

#include "musiccommands.h"

int Audio::openMusic(const QString &path)
{
    return sendMusicCommand(MusicCommands::open(path));
}

int Audio::playMusic()
{
    // The seek leaves the position where it is; its result is not looked at.
    sendMusicCommand(MusicCommands::kSeekCurrent);
    return sendMusicCommand(MusicCommands::kPlay);
}

int Audio::playMusicFromStart()
{
    // Only the play's code reaches the caller; a failing stop or rewind goes unnoticed.
    sendMusicCommand(MusicCommands::kStop);
    sendMusicCommand(MusicCommands::kRewind);
    return sendMusicCommand(MusicCommands::kPlay);
}

int Audio::stopMusic()
{
    sendMusicCommand(MusicCommands::kStop);
    return sendMusicCommand(MusicCommands::kRewind);
}

int Audio::closeMusic()
{
    return sendMusicCommand(MusicCommands::kClose);
}

QString Audio::musicMode()
{
    QString mode;
    sendMusicCommand(MusicCommands::kStatusMode, &mode);
    return mode;
}

bool Audio::isMusicPlaying()
{
    return musicMode() == MusicCommands::kPlaying;
}
