#pragma once

#include <QString>

// Opens a web page (or a file) with the desktop's default handler. The outcome is
// not examined.
void OpenURL(const QString &address);
