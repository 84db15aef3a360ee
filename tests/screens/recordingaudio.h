#pragma once

#include "platform/audio.h"

#include <QString>
#include <QStringList>

// Stands in for the program's audio: records every music command and effect call in
// the order the screens make them, and answers "status midi mode" with modeAnswer.
class RecordingAudio final : public Audio
{
public:
    int sendMusicCommand(const QString &command, QString *answer, int) override
    {
        calls.append(command);
        if (answer)
            *answer = command == QStringLiteral("status midi mode") ? modeAnswer : QString();
        return 0;
    }

    bool playSound(const QString &path, quint32 flags) override
    {
        calls.append(QStringLiteral("PlaySound(%1, %2)").arg(path).arg(flags));
        return true;
    }

    void prepareOutput() override { ++preparedOutputs; }

    // The calls since the last take(), which forgets them.
    QStringList take() { return std::exchange(calls, {}); }

    QStringList calls;
    QString modeAnswer = QStringLiteral("playing");
    int preparedOutputs = 0;
};
