/*
 * Each call turns the relative name into a full path inside the temporary folder and then writes,
 * reads or checks that file.
 */
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

QString TempFolder::write(const QString &relative, const QByteArray &bytes) const
{
    const QString path = file(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    // A short write counts as a failure, and EXPECT_TRUE reports it without stopping the test.
    const bool written = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    EXPECT_TRUE(written) << "cannot write " << path.toStdString();
    return path;
}

QByteArray TempFolder::read(const QString &relative) const
{
    QFile in(file(relative));
    // An unreadable file returns marker bytes rather than empty ones, so it cannot match expected
    // empty contents.
    if (!in.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<no file>");
    return in.readAll();
}

bool TempFolder::exists(const QString &relative) const
{
    return QFileInfo::exists(file(relative));
}
