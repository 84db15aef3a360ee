#include "effects.h"

namespace Effects {

bool PlaySound(const QString &, quint32)
{
    return false;
}

} // namespace Effects
