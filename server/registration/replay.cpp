/*
 * Compares a result as sent with the result its key log re-plays to, value by value, and reports
 * the name of the first value that differs.
 */
#include "registration/replay.h"

#include "results/numbertext.h"

namespace ReplayCheck {

QString firstDifference(const Submission &sent, const Submission &recomputed)
{
    // Float figures are compared by the text of the float, so two doubles that write as the same
    // float count as equal. Time is compared by its double text instead.
    const auto single = [](double v) { return NumberText::single(float(v)); };
    const struct
    {
        const char *name;
        bool same;
    } values[] = {
        {"Cource", sent.course == recomputed.course},
        {"AllType", sent.allType == recomputed.allType},
        {"TrueType", sent.trueType == recomputed.trueType},
        {"DiffType", sent.diffType == recomputed.diffType},
        {"Parcent", single(sent.parcent) == single(recomputed.parcent)},
        {"Speed", single(sent.speed) == single(recomputed.speed)},
        {"Time", NumberText::dbl(sent.time) == NumberText::dbl(recomputed.time)},
        {"Point", single(sent.point) == single(recomputed.point)},
        {"Password", sent.password == recomputed.password},
    };
    // The array's order decides which name is reported when several values differ.
    for (const auto &value : values) {
        if (!value.same)
            return QString::fromLatin1(value.name);
    }
    return {};
}

} // namespace ReplayCheck
