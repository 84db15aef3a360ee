#include "fonts.h"

#include <QFont>

namespace Fonts {

void installSubstitutes()
{
    QFont::insertSubstitution(kProportionalGothic, QStringLiteral("IPAPGothic"));
    QFont::insertSubstitution(kFixedGothic, QStringLiteral("IPAGothic"));
}

} // namespace Fonts
