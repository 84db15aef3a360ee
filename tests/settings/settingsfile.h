#pragma once

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A settings file in a folder of its own, written and read back as raw bytes.
class SettingsFileTest : public testing::Test
{
protected:
    void put(const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray bytes() const
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<no file>");
        return file.readAll();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("setting.ini"));
};
