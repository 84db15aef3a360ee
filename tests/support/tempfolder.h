#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A folder of its own for one test, removed with it: files are written and read back
// as raw bytes, by paths relative to the folder ("setting.ini", "data/normal.txt").
class TempFolder
{
public:
    TempFolder() = default;

    QString path() const { return m_dir.path(); }
    // The full path of relative, whether it exists or not.
    QString file(const QString &relative) const { return m_dir.filePath(relative); }

    // Writes bytes to relative, creating the folders on the way; returns the full path.
    // A failed write fails the running test.
    QString write(const QString &relative, const QByteArray &bytes) const;
    // The bytes of relative; "<no file>" when it cannot be read.
    QByteArray read(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir m_dir;
};
