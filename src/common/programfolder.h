#pragma once

#include <QString>

// The folder that holds the program file, without a trailing separator. GameFiles
// names the files below it.
namespace ProgramFolder {

// The program's own folder; the current folder when no application object exists.
QString path();

} // namespace ProgramFolder
