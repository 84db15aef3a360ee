#pragma once

#include <QString>

// The folder that holds the program file, without a trailing separator. Data files
// are found below it: "/data/...", "/setting.ini", "/Score.htm".
namespace ProgramFolder {

// The program's own folder; the current folder when no application object exists.
QString path();

// path() followed by a relative part that starts with a separator, e.g. "/setting.ini".
QString file(const QString &relative);

} // namespace ProgramFolder
