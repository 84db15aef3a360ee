#pragma once

#include "common/globals.h"

// Keeps the personal best of a built-in course: when the points of the finished course
// (sngPoint, compared at double precision) are strictly above the course's best, the
// best becomes the points rounded half to even, in g and in the settings file at
// g.strIniPath. Returns whether a new best was stored; other courses have none. A file
// that cannot be written leaves the new best in memory only.
bool updatePersonalBest(Globals &g);
