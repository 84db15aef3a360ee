/*
 * Raises the stored personal best of the current course when the finished points beat it, and
 * writes the rounded best to the settings file.
 */
#include "personalbest.h"

#include "numbertext.h"
#include "settings/settings.h"

bool updatePersonalBest(Globals &g)
{
    qint32 *best = Settings::personalBest(g, g.strCourse);
    if (!best || !(double(g.sngPoint) > double(*best)))
        return false;
    const std::optional<qint32> points = NumberText::roundHalfEvenTo<qint32>(double(g.sngPoint));
    if (!points)
        return false;
    *best = *points;
    Settings::writePersonalBest(g.strIniPath, g.strCourse, *best);
    return true;
}
