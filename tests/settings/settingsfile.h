#pragma once

#include "support/casename.h"
#include "support/tempfolder.h"

#include <QString>

#include <gtest/gtest.h>

// "ゆうた" as a UTF-8 editor saves it: not Shift-JIS.
#define YUTA_UTF8 "\xE3\x82\x86\xE3\x81\x86\xE3\x81\x9F"
// "ゆうた" in Shift-JIS.
#define YUTA_SJIS "\x82\xE4\x82\xA4\x82\xBD"
// 纊≒Ⅰ￢ by the second of the two codes that code page 932 has for each of them;
// encoding the text again gives the first code of each.
#define SECOND_CODES "\xED\x40\x87\x90\xFA\x4A\xEE\xF9"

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
