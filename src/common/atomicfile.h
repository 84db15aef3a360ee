#pragma once

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// Replaces the file at path by bytes, whole or not at all: the bytes go to a temporary
// file in the same folder that then takes the old file's place. False when anything
// failed; the old file is then left as it was. A read-only file is not replaced, and
// a symbolic link is followed: the file it points to is replaced, the link kept. In a
// folder that may not be written, an existing file that may be is written in place.
// The new file keeps the old one's mode, owner and group; only root can keep an owner
// other than itself, and another writer replaces the file all the same (see the .cpp).
bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// Whether file is one the game never writes: it exists and its owner has made it
// read-only. Root is let write such a file all the same; the game keeps it as it is.
bool isKeptReadOnly(const QFileInfo &file);
