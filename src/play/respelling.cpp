#include "respelling.h"

#include <QStringView>

#include <array>
#include <span>

namespace {

struct Replacement
{
    QStringView from;
    QStringView to;
};

using Replacements = std::span<const Replacement>;

constexpr std::array kZiToZi{Replacement{u"ji", u"zi"}};
constexpr std::array kZiToJi{Replacement{u"zi", u"ji"}};
constexpr std::array kTiToTi{Replacement{u"chi", u"ti"}};
constexpr std::array kTiToChi{Replacement{u"ti", u"chi"}};
constexpr std::array kTuToTu{Replacement{u"tsu", u"tu"}};
constexpr std::array kTuToTsu{Replacement{u"tu", u"tsu"}};
constexpr std::array kSiToSi{Replacement{u"shi", u"si"}};
constexpr std::array kSiToShi{Replacement{u"si", u"shi"}};
constexpr std::array kFuToHu{Replacement{u"fu", u"hu"}};
constexpr std::array kLaToLa{Replacement{u"xa", u"la"}, Replacement{u"xi", u"li"},
                             Replacement{u"xu", u"lu"}, Replacement{u"xe", u"le"},
                             Replacement{u"xo", u"lo"}};
constexpr std::array kLaToXa{Replacement{u"la", u"xa"}, Replacement{u"li", u"xi"},
                             Replacement{u"lu", u"xu"}, Replacement{u"le", u"xe"},
                             Replacement{u"lo", u"xo"}};
constexpr std::array kZyaToZya{Replacement{u"jya", u"zya"}, Replacement{u"ja", u"zya"},
                               Replacement{u"jyu", u"zyu"}, Replacement{u"ju", u"zyu"},
                               Replacement{u"jyo", u"zyo"}, Replacement{u"jo", u"zyo"}};
constexpr std::array kZyaToJya{Replacement{u"zya", u"jya"}, Replacement{u"ja", u"jya"},
                               Replacement{u"zyu", u"jyu"}, Replacement{u"ju", u"jyu"},
                               Replacement{u"zyo", u"jyo"}, Replacement{u"jo", u"jyo"}};
constexpr std::array kZyaToJa{Replacement{u"zya", u"ja"}, Replacement{u"jya", u"ja"},
                              Replacement{u"zyu", u"ju"}, Replacement{u"jyu", u"ju"},
                              Replacement{u"zyo", u"jo"}, Replacement{u"jyo", u"jo"}};
constexpr std::array kTyaToTya{Replacement{u"cha", u"tya"}, Replacement{u"cya", u"tya"},
                               Replacement{u"chu", u"tyu"}, Replacement{u"cyu", u"tyu"},
                               Replacement{u"cho", u"tyo"}, Replacement{u"cyo", u"tyo"}};
constexpr std::array kTyaToCha{Replacement{u"tya", u"cha"}, Replacement{u"cya", u"cha"},
                               Replacement{u"tyu", u"chu"}, Replacement{u"cyu", u"chu"},
                               Replacement{u"tyo", u"cho"}, Replacement{u"cyo", u"cho"}};
constexpr std::array kTyaToCya{Replacement{u"tya", u"cya"}, Replacement{u"cha", u"cya"},
                               Replacement{u"tyu", u"cyu"}, Replacement{u"chu", u"cyu"},
                               Replacement{u"tyo", u"cyo"}, Replacement{u"cho", u"cyo"}};
constexpr std::array kSyaToSya{Replacement{u"sha", u"sya"}, Replacement{u"shu", u"syu"},
                               Replacement{u"sho", u"syo"}};
constexpr std::array kSyaToSha{Replacement{u"sya", u"sha"}, Replacement{u"syu", u"shu"},
                               Replacement{u"syo", u"sho"}};

// The letter that doubles a syllable into っ + syllable stands before it: a doubled
// consonant ("tta", "jja") or "t" before "ch" ("matcha"). When a replacement changes the
// syllable's first letter, that letter must follow, or the guide no longer reads as the
// kana: "mattya" respelled plainly to "cya" is "matcya", which nothing types as まっちゃ.
bool isDoublingLetter(QChar before, QStringView syllable)
{
    return before == syllable.front() || (before == u't' && syllable.startsWith(u"ch"));
}

QChar doublingLetterFor(QChar before, QStringView syllable)
{
    // "t" before "ch" is the common spelling of っち, っちゃ…: it is kept.
    return before == u't' && syllable.startsWith(u"ch") ? before : syllable.front();
}

// Replaces every occurrence of from, left to right and without overlaps, as
// QString::replace does, and lets the letter of a っ before it follow the new spelling.
// The result is built in one pass: replacing in place moves the rest of the string at
// each match, which is quadratic in a long guide.
QString replaced(const QString &text, QStringView from, QStringView to)
{
    qsizetype match = text.indexOf(from);
    if (match < 0)
        return text;
    QString result;
    result.reserve(text.size() + (to.size() > from.size() ? text.size() / from.size() * (to.size() - from.size()) : 0));
    qsizetype copied = 0;
    do {
        result.append(QStringView(text).sliced(copied, match - copied));
        if (match > copied && isDoublingLetter(text.at(match - 1), from))
            result.back() = doublingLetterFor(text.at(match - 1), to);
        result.append(to);
        copied = match + from.size();
        match = text.indexOf(from, copied);
    } while (match >= 0);
    result.append(QStringView(text).sliced(copied));
    return result;
}

// Each replacement runs over the result of the one before, so a later one sees what an
// earlier one wrote.
void replaceAll(QString &text, Replacements replacements)
{
    for (const Replacement &r : replacements)
        text = replaced(text, r.from, r.to);
}

// "hu" becomes "fu" everywhere except as the tail of "shu" and "chu", which would
// otherwise turn into the meaningless "sfu" and "cfu".
void huToFu(QString &text)
{
    qsizetype from = 0;
    while ((from = text.indexOf(u"hu", from)) >= 0) {
        const bool tailOfShuOrChu = from > 0 && (text.at(from - 1) == u's' || text.at(from - 1) == u'c');
        if (!tailOfShuOrChu) {
            text[from] = u'f';
            if (from > 0 && text.at(from - 1) == u'h') // っふ: "hhu" becomes "ffu"
                text[from - 1] = u'f';
        }
        from += 2;
    }
}

Replacements choose(qint16 choice, Replacements first, Replacements second)
{
    return choice == 0 ? first : second;
}

Replacements choose(qint16 choice, Replacements first, Replacements second, Replacements third)
{
    return choice == 0 ? first : choice == 1 ? second : third;
}

} // namespace

std::optional<SpellingChoices> respellingFor(const Globals &g)
{
    if (g.strCourse == QLatin1String("mania") || g.intInputView != 1)
        return std::nullopt;
    return SpellingChoices{g.intZi, g.intTi, g.intTu, g.intSi, g.intFu, g.intLa, g.intZya, g.intTya, g.intSya};
}

QString respellGuide(const QString &romaji, const SpellingChoices &c)
{
    QString text = romaji;
    replaceAll(text, choose(c.intZi, kZiToZi, kZiToJi));
    replaceAll(text, choose(c.intTi, kTiToTi, kTiToChi));
    replaceAll(text, choose(c.intTu, kTuToTu, kTuToTsu));
    replaceAll(text, choose(c.intSi, kSiToSi, kSiToShi));
    if (c.intFu == 0)
        huToFu(text);
    else
        replaceAll(text, kFuToHu);
    replaceAll(text, choose(c.intLa, kLaToLa, kLaToXa));
    replaceAll(text, choose(c.intZya, kZyaToZya, kZyaToJya, kZyaToJa));
    replaceAll(text, choose(c.intTya, kTyaToTya, kTyaToCha, kTyaToCya));
    replaceAll(text, choose(c.intSya, kSyaToSya, kSyaToSha));
    return text;
}

std::optional<QString> DataLoad(QuestionList &list, const std::optional<SpellingChoices> &choices,
                                RomajiMatcher &matcher)
{
    if (list.intQuestion < 0 || list.intQuestion >= QuestionList::kRows)
        return std::nullopt;
    auto &row = list.strQuestion[list.intQuestion];
    if (choices) {
        // A spelling that would make the guide longer than the matcher can follow is not
        // taken: the file's own spelling can still be typed to the end.
        QString respelled = respellGuide(row[1], *choices);
        if (respelled.size() <= RomajiMatcher::kMaxGuideLength)
            row[1] = std::move(respelled);
    }
    matcher.loadSentence(row[1], row[0]);
    return row[0];
}
