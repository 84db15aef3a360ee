#pragma once

#include "support/casename.h"
#include "support/tempfolder.h"

#include <QString>

#include <gtest/gtest.h>

// A settings file in a folder of its own, written and read back as raw bytes.
class SettingsFileTest : public testing::Test
{
protected:
    void put(const QByteArray &bytes) { folder.write(kName, bytes); }
    QByteArray bytes() const { return folder.read(kName); }

    static inline const QString kName = QStringLiteral("setting.ini");
    TempFolder folder;
    const QString path = folder.file(kName);
};
