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

// Whether some spelling of unit starts with a letter for which test holds.
template<typename Test>
bool someSpellingStarts(const KanaUnit &unit, Test test)
{
    if (!unit.isKana())
        return !unit.spelling.isEmpty() && test(unit.spelling.front());
    for (const QStringView spelling : unit.syllable->spellings()) {
        if (test(spelling.front()))
            return true;
    }
    return false;
}

bool isLowerConsonant(QChar c)
{
    return c >= u'a' && c <= u'z' && !QStringView(u"aiueo").contains(c);
}

// The keys one kana unit can take; next is the unit after it, or nullptr at the end.
Range unitRange(const KanaUnit &unit, const KanaUnit *next)
{
    Range range;
    if (!unit.isKana()) {
        range.take(unit.length);
        return range;
    }
    const KanaSyllable &syllable = *unit.syllable;
    for (const QStringView spelling : syllable.spellings()) {
        // ん is a single "n" only where no syllable begins with that n: before a letter
        // that is no vowel, y, n or ', or before a character that is no letter.
        if (&syllable == &kanaN() && spelling == u"n") {
            const bool nStandsAlone =
                next && (!next->isKana() ? !QStringView(u"aiueoyn'").contains(next->spelling.front())
                                         : someSpellingStarts(*next, [](QChar c) {
                                               return isLowerConsonant(c) && c != u'y' && c != u'n';
                                           }));
            if (!nStandsAlone)
                continue;
        }
        range.take(spelling.size());
    }
    // っ also as the doubled first letter of the next kana, one key, where it begins with
    // a consonant other than n.
    if (&syllable == &kanaSmallTu() && next && next->isKana()
        && someSpellingStarts(*next, [](QChar c) { return isLowerConsonant(c) && c != u'n'; }))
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
    const QList<KanaUnit> units = splitKanaUnits(romaji, sentence);
    for (qsizetype i = 0; i < units.size(); ++i) {
        const Range range = unitRange(units[i], i + 1 < units.size() ? &units[i + 1] : nullptr);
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
