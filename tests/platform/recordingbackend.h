/*
 * A test double for MusicBackend. Each override adds a text line to calls, and each answer comes
 * from a public field that the test sets beforehand.
 */
#pragma once

#include "platform/musicbackend.h"

#include <QStringList>

// Writes down every call and answers as told.
class RecordingBackend final : public MusicBackend
{
public:
    MusicOpenResult open(const QString &path) override
    {
        calls << QStringLiteral("open ") + path;
        return openResult;
    }
    bool play() override { return record(QStringLiteral("play")); }
    bool stop() override
    {
        // Stopping also resets the mode answer, so a later mode() reports Stopped without the test
        // setting it.
        modeAnswer = MusicMode::Stopped;
        return record(QStringLiteral("stop"));
    }
    bool seek(qint64 positionMs) override { return record(QStringLiteral("seek ") + QString::number(positionMs)); }
    MusicMode mode() override
    {
        calls << QStringLiteral("mode");
        return modeAnswer;
    }
    qint64 position() override
    {
        calls << QStringLiteral("position");
        return positionAnswer;
    }
    void close() override { calls << QStringLiteral("close"); }

    QStringList calls;
    MusicOpenResult openResult = MusicOpenResult::Opened;
    MusicMode modeAnswer = MusicMode::Stopped;
    qint64 positionAnswer = 0;
    // Returned by play, stop and seek through record. The open, mode and position calls answer
    // from their own fields.
    bool commandResult = true;

private:
    bool record(const QString &call)
    {
        calls << call;
        return commandResult;
    }
};
