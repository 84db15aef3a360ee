#pragma once

#include "common/globals.h"
#include "play/coursereplay.h"

#include <QByteArray>
#include <QString>

// Courses played through the game's own course run, as the play screen drives it, with
// a clock of their own: the sentence check every 100 ms, the play clock with it, and
// keys at the moments of a typist (a pause to read each new sentence, then 40 to 400 ms
// a key, from a seeded generator). What the game keeps of the course (its counters,
// figures and key log) is in g afterwards.
struct TypedCourse
{
    Globals g;
    QByteArray questionFile;
    bool finished = false;
};

// Plays the question file with settings: keysBeforeGo during the count-down, then keys
// one after another. Key text is taken character by character as codes.
TypedCourse typeCourse(const QByteArray &questionFile, const CourseReplay::Settings &settings,
                       const QString &keysBeforeGo, const QString &keys, quint32 seed = 1);

// Plays the question file typing each guide's next character, with a wrong key ('#')
// before every missEvery-th key (none for 0).
TypedCourse typeCourseAsTypist(const QByteArray &questionFile, const CourseReplay::Settings &settings,
                               int missEvery, quint32 seed = 1);
