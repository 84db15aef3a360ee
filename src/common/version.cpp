/*
 * Builds the version texts from the three constants: each one is a fixed prefix before number().
 */
#include "version.h"

namespace Version {

QString number()
{
    // Each arg() fills the lowest placeholder still left, so 1, 5 and 0 give "1.5.0".
    return QStringLiteral("%1.%2.%3").arg(kMajor).arg(kMinor).arg(kRevision);
}

QString menuText()
{
    return QStringLiteral("Version ") + number();
}

QString aboutText()
{
    return QStringLiteral("Version: ") + number();
}

QString splashText()
{
    return QStringLiteral("ﾊﾞｰｼﾞｮﾝ ") + number();
}

} // namespace Version
