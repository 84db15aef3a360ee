#pragma once

#include <QList>
#include <QString>

// The five courses a result can come from, in the order the pages show them.
struct CourseInfo
{
    QString name;        // as the game sends it: "normal" ...
    QString heading;     // the Japanese heading on the pages
    QString description; // one line about the course
};

namespace Courses {

const QList<CourseInfo> &all();

// The course of that name, compared exactly; nullptr for any other text.
const CourseInfo *find(const QString &name);

} // namespace Courses
