/*
 * Opens address, read by QUrl::fromUserInput, with the desktop's default handler.
 */
#include "openurl.h"

#include <QDesktopServices>
#include <QUrl>

void OpenURL(const QString &address)
{
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}
