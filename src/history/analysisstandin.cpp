// PENDING: stands in for analysis.cpp until that file is in the tree (src/CMakeLists.txt
// then builds the real one instead): the two functions the statistics window calls.
#include "analysis.h"

namespace History {

std::vector<const UnitFigures *> Analysis::weakest(int count) const
{
    std::vector<const UnitFigures *> found;
    for (const UnitFigures &unit : units) {
        if (int(found.size()) >= count)
            break;
        if (!unit.uncertain)
            found.push_back(&unit);
    }
    return found;
}

QString describe(const Confusion &confusion)
{
    const QString before = confusion.offset > 0 ? confusion.spelling.left(confusion.offset) : QString();
    if (before.isEmpty())
        return QStringLiteral("「%1」で %2 ではなく %3 を打ちがち").arg(confusion.unit, confusion.expected, confusion.typed);
    return QStringLiteral("「%1」で %2 の次に %3 ではなく %4 を打ちがち")
        .arg(confusion.unit, before, QString(confusion.expected), QString(confusion.typed));
}

Analysis analyse(std::span<const RunRecord>)
{
    return {};
}

} // namespace History
