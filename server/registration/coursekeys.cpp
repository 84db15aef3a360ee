#include "registration/coursekeys.h"

#include "input/kanatable.h"
#include "input/kanaunits.h"
#include "integrity/crc32.h"
#include "integrity/filecheck.h"
#include "play/questionfile.h"
#include "play/questionlist.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct Range
{
    qsizetype fewest = std::numeric_limits<qsizetype>::max();
    qsizetype most = 0;

    void take(qsizetype length)
    {
        fewest = std::min(fewest, length);
        most = std::max(most, length);
    }
};

Range spellingRange(const KanaSyllable &syllable)
{
    Range range;
    for (const QStringView spelling : syllable.spellings())
        range.take(spelling.size());
    return range;
}

// The keys one kana unit can take.
Range unitRange(const KanaUnit &unit)
{
    if (!unit.isKana()) {
        Range range;
        range.take(unit.length);
        return range;
    }
    const KanaSyllable &syllable = *unit.syllable;
    Range range = spellingRange(syllable);
    // っ as the doubled first letter of the next unit, ん as a single "n" where no
    // syllable begins with it: one key either way.
    if (&syllable == &kanaSmallTu() || &syllable == &kanaN())
        range.take(1);
    const KanaParts parts = kanaParts(syllable);
    if (parts.main && parts.small) {
        const Range main = spellingRange(*parts.main);
        const Range small = spellingRange(*parts.small);
        range.take(main.fewest + small.fewest);
        range.take(main.most + small.most);
    }
    return range;
}

const QStringList kBuiltInNames{QStringLiteral("normal"), QStringLiteral("special"), QStringLiteral("apply"),
                                QStringLiteral("mania")};

// The bounds of the carried course files, each checked against the game's CRC-32.
struct BuiltInBounds
{
    QHash<QString, KeyBounds> bounds;
    bool complete = false;
};

const BuiltInBounds &builtInBounds()
{
    static const BuiltInBounds all = [] {
        BuiltInBounds built;
        for (const QString &name : kBuiltInNames) {
            const QString path = QStringLiteral(":/courses/%1.txt").arg(name);
            const std::optional<QString> crc = FileCRC(path);
            if (!crc || crc != builtInCourseCrc(name))
                continue;
            auto list = std::make_unique<QuestionList>();
            if (!FileLoad(*list, path).ok())
                continue;
            built.bounds.insert(name, courseKeyBounds(*list));
        }
        built.complete = built.bounds.size() == kBuiltInNames.size();
        return built;
    }();
    return all;
}

} // namespace

KeyBounds romajiKeyBounds(QStringView romaji, QStringView sentence)
{
    KeyBounds bounds;
    for (const KanaUnit &unit : splitKanaUnits(romaji, sentence)) {
        const Range range = unitRange(unit);
        bounds.fewest += qint32(range.fewest);
        bounds.most += qint32(range.most);
    }
    return bounds;
}

KeyBounds courseKeyBounds(const QuestionList &list)
{
    KeyBounds bounds;
    for (const auto &row : list.strQuestion) {
        if (row[0] == kEndMarker)
            break;
        const KeyBounds sentence = romajiKeyBounds(row[1], row[0]);
        bounds.fewest += sentence.fewest;
        bounds.most += sentence.most;
    }
    return bounds;
}

namespace BuiltInCourses {

std::optional<KeyBounds> keyBounds(const QString &course)
{
    const BuiltInBounds &all = builtInBounds();
    const auto it = all.bounds.constFind(course);
    if (it == all.bounds.cend())
        return std::nullopt;
    return *it;
}

bool ready()
{
    return builtInBounds().complete;
}

} // namespace BuiltInCourses
