#include "mci.h"

namespace Mci {

int mciSendString(const QString &, QString *answer, int)
{
    if (answer)
        answer->clear();
    return 1;
}

} // namespace Mci
