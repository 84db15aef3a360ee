/*
 * Holds the romaji syllable table as one constant array and answers lookups on it by kana, by
 * spelling, and by the two kana that make up a two-kana unit. Spelling lookups pack each spelling
 * into a 32-bit number and binary-search a sorted index of those numbers. The index and the
 * per-unit parts list are both built from the array on first use and kept for the program's life.
 * The parts list is parallel to the array, so every KanaSyllable reference passed in must point
 * into the table itself, as the pointers returned here do.
 */
#include "kanatable.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

using G = KanaGroup;

// One line per unit: hiragana, its spellings (the courses' own first), group, and
// whether it is rare in written Japanese.
constexpr KanaSyllable kSyllables[] = {
    // あ to わ, and を
    {u"あ", {u"a"}, G::Plain},
    {u"い", {u"i", u"yi"}, G::Plain},
    {u"う", {u"u", u"wu", u"whu"}, G::Plain},
    {u"え", {u"e"}, G::Plain},
    {u"お", {u"o"}, G::Plain},
    {u"か", {u"ka", u"ca"}, G::Plain},
    {u"き", {u"ki"}, G::Plain},
    {u"く", {u"ku", u"cu", u"qu"}, G::Plain},
    {u"け", {u"ke"}, G::Plain},
    {u"こ", {u"ko", u"co"}, G::Plain},
    {u"さ", {u"sa"}, G::Plain},
    {u"し", {u"si", u"shi", u"ci"}, G::Plain},
    {u"す", {u"su"}, G::Plain},
    {u"せ", {u"se", u"ce"}, G::Plain},
    {u"そ", {u"so"}, G::Plain},
    {u"た", {u"ta"}, G::Plain},
    {u"ち", {u"ti", u"chi"}, G::Plain},
    {u"つ", {u"tu", u"tsu"}, G::Plain},
    {u"て", {u"te"}, G::Plain},
    {u"と", {u"to"}, G::Plain},
    {u"な", {u"na"}, G::Plain},
    {u"に", {u"ni"}, G::Plain},
    {u"ぬ", {u"nu"}, G::Plain},
    {u"ね", {u"ne"}, G::Plain},
    {u"の", {u"no"}, G::Plain},
    {u"は", {u"ha"}, G::Plain},
    {u"ひ", {u"hi"}, G::Plain},
    {u"ふ", {u"fu", u"hu"}, G::Plain},
    {u"へ", {u"he"}, G::Plain},
    {u"ほ", {u"ho"}, G::Plain},
    {u"ま", {u"ma"}, G::Plain},
    {u"み", {u"mi"}, G::Plain},
    {u"む", {u"mu"}, G::Plain},
    {u"め", {u"me"}, G::Plain},
    {u"も", {u"mo"}, G::Plain},
    {u"や", {u"ya"}, G::Plain},
    {u"ゆ", {u"yu"}, G::Plain},
    {u"よ", {u"yo"}, G::Plain},
    {u"ら", {u"ra"}, G::Plain},
    {u"り", {u"ri"}, G::Plain},
    {u"る", {u"ru"}, G::Plain},
    {u"れ", {u"re"}, G::Plain},
    {u"ろ", {u"ro"}, G::Plain},
    {u"わ", {u"wa"}, G::Plain},
    {u"を", {u"wo"}, G::Plain},
    {u"ゐ", {u"wyi"}, G::Plain, true},
    {u"ゑ", {u"wye"}, G::Plain, true},

    // voiced and half-voiced rows
    {u"が", {u"ga"}, G::Voiced},
    {u"ぎ", {u"gi"}, G::Voiced},
    {u"ぐ", {u"gu"}, G::Voiced},
    {u"げ", {u"ge"}, G::Voiced},
    {u"ご", {u"go"}, G::Voiced},
    {u"ざ", {u"za"}, G::Voiced},
    {u"じ", {u"zi", u"ji"}, G::Voiced},
    {u"ず", {u"zu"}, G::Voiced},
    {u"ぜ", {u"ze"}, G::Voiced},
    {u"ぞ", {u"zo"}, G::Voiced},
    {u"だ", {u"da"}, G::Voiced},
    {u"ぢ", {u"di"}, G::Voiced},
    {u"づ", {u"du"}, G::Voiced},
    {u"で", {u"de"}, G::Voiced},
    {u"ど", {u"do"}, G::Voiced},
    {u"ば", {u"ba"}, G::Voiced},
    {u"び", {u"bi"}, G::Voiced},
    {u"ぶ", {u"bu"}, G::Voiced},
    {u"べ", {u"be"}, G::Voiced},
    {u"ぼ", {u"bo"}, G::Voiced},
    {u"ぱ", {u"pa"}, G::Voiced},
    {u"ぴ", {u"pi"}, G::Voiced},
    {u"ぷ", {u"pu"}, G::Voiced},
    {u"ぺ", {u"pe"}, G::Voiced},
    {u"ぽ", {u"po"}, G::Voiced},
    {u"ゔ", {u"vu"}, G::Voiced},

    // contracted sounds
    {u"きゃ", {u"kya"}, G::Contracted},
    {u"きゅ", {u"kyu"}, G::Contracted},
    {u"きょ", {u"kyo"}, G::Contracted},
    {u"ぎゃ", {u"gya"}, G::Contracted},
    {u"ぎゅ", {u"gyu"}, G::Contracted},
    {u"ぎょ", {u"gyo"}, G::Contracted},
    {u"しゃ", {u"sya", u"sha"}, G::Contracted},
    {u"しゅ", {u"syu", u"shu"}, G::Contracted},
    {u"しょ", {u"syo", u"sho"}, G::Contracted},
    {u"じゃ", {u"zya", u"ja", u"jya"}, G::Contracted},
    {u"じゅ", {u"zyu", u"ju", u"jyu"}, G::Contracted},
    {u"じょ", {u"zyo", u"jo", u"jyo"}, G::Contracted},
    {u"ちゃ", {u"tya", u"cha", u"cya"}, G::Contracted},
    {u"ちゅ", {u"tyu", u"chu", u"cyu"}, G::Contracted},
    {u"ちょ", {u"tyo", u"cho", u"cyo"}, G::Contracted},
    {u"ぢゃ", {u"dya"}, G::Contracted},
    {u"ぢゅ", {u"dyu"}, G::Contracted},
    {u"ぢょ", {u"dyo"}, G::Contracted},
    {u"にゃ", {u"nya"}, G::Contracted},
    {u"にゅ", {u"nyu"}, G::Contracted},
    {u"にょ", {u"nyo"}, G::Contracted},
    {u"ひゃ", {u"hya"}, G::Contracted},
    {u"ひゅ", {u"hyu"}, G::Contracted},
    {u"ひょ", {u"hyo"}, G::Contracted},
    {u"びゃ", {u"bya"}, G::Contracted},
    {u"びゅ", {u"byu"}, G::Contracted},
    {u"びょ", {u"byo"}, G::Contracted},
    {u"ぴゃ", {u"pya"}, G::Contracted},
    {u"ぴゅ", {u"pyu"}, G::Contracted},
    {u"ぴょ", {u"pyo"}, G::Contracted},
    {u"みゃ", {u"mya"}, G::Contracted},
    {u"みゅ", {u"myu"}, G::Contracted},
    {u"みょ", {u"myo"}, G::Contracted},
    {u"りゃ", {u"rya"}, G::Contracted},
    {u"りゅ", {u"ryu"}, G::Contracted},
    {u"りょ", {u"ryo"}, G::Contracted},
    // the い and え columns of the same heads: rare in writing, but input methods take them
    {u"きぃ", {u"kyi"}, G::Contracted, true},
    {u"きぇ", {u"kye"}, G::Contracted, true},
    {u"ぎぃ", {u"gyi"}, G::Contracted, true},
    {u"ぎぇ", {u"gye"}, G::Contracted, true},
    {u"しぃ", {u"syi"}, G::Contracted, true},
    {u"じぃ", {u"zyi", u"jyi"}, G::Contracted, true},
    {u"ちぃ", {u"tyi", u"cyi"}, G::Contracted, true},
    {u"ぢぃ", {u"dyi"}, G::Contracted, true},
    {u"ぢぇ", {u"dye"}, G::Contracted, true},
    {u"にぃ", {u"nyi"}, G::Contracted, true},
    {u"にぇ", {u"nye"}, G::Contracted, true},
    {u"ひぃ", {u"hyi"}, G::Contracted, true},
    {u"ひぇ", {u"hye"}, G::Contracted, true},
    {u"びぃ", {u"byi"}, G::Contracted, true},
    {u"びぇ", {u"bye"}, G::Contracted, true},
    {u"ぴぃ", {u"pyi"}, G::Contracted, true},
    {u"ぴぇ", {u"pye"}, G::Contracted, true},
    {u"みぃ", {u"myi"}, G::Contracted, true},
    {u"みぇ", {u"mye"}, G::Contracted, true},
    {u"りぃ", {u"ryi"}, G::Contracted, true},
    {u"りぇ", {u"rye"}, G::Contracted, true},

    // foreign sounds
    {u"しぇ", {u"sye", u"she"}, G::Foreign},
    {u"じぇ", {u"zye", u"je", u"jye"}, G::Foreign},
    {u"ちぇ", {u"tye", u"che", u"cye"}, G::Foreign},
    {u"ふぁ", {u"fa", u"fwa"}, G::Foreign},
    {u"ふぃ", {u"fi", u"fwi", u"fyi"}, G::Foreign},
    {u"ふぇ", {u"fe", u"fwe", u"fye"}, G::Foreign},
    {u"ふぉ", {u"fo", u"fwo"}, G::Foreign},
    {u"ふゃ", {u"fya"}, G::Foreign, true},
    {u"ふゅ", {u"fyu"}, G::Foreign, true},
    {u"ふょ", {u"fyo"}, G::Foreign, true},
    {u"てぃ", {u"thi"}, G::Foreign},
    {u"てゃ", {u"tha"}, G::Foreign, true},
    {u"てゅ", {u"thu"}, G::Foreign, true},
    {u"てぇ", {u"the"}, G::Foreign, true},
    {u"てょ", {u"tho"}, G::Foreign, true},
    {u"でぃ", {u"dhi"}, G::Foreign},
    {u"でゃ", {u"dha"}, G::Foreign, true},
    {u"でゅ", {u"dhu"}, G::Foreign},
    {u"でぇ", {u"dhe"}, G::Foreign, true},
    {u"でょ", {u"dho"}, G::Foreign, true},
    {u"とぅ", {u"twu"}, G::Foreign, true},
    {u"どぅ", {u"dwu"}, G::Foreign, true},
    {u"うぃ", {u"wi", u"whi"}, G::Foreign},
    {u"うぇ", {u"we", u"whe"}, G::Foreign},
    {u"うぁ", {u"wha"}, G::Foreign, true},
    {u"うぉ", {u"who"}, G::Foreign},
    {u"いぇ", {u"ye"}, G::Foreign, true},
    {u"ゔぁ", {u"va"}, G::Foreign, true},
    {u"ゔぃ", {u"vi", u"vyi"}, G::Foreign, true},
    {u"ゔぇ", {u"ve", u"vye"}, G::Foreign, true},
    {u"ゔぉ", {u"vo"}, G::Foreign, true},
    {u"つぁ", {u"tsa"}, G::Foreign, true},
    {u"つぃ", {u"tsi"}, G::Foreign, true},
    {u"つぇ", {u"tse"}, G::Foreign, true},
    {u"つぉ", {u"tso"}, G::Foreign, true},
    {u"くぁ", {u"qa", u"kwa", u"qwa"}, G::Foreign, true},
    {u"くぃ", {u"qi", u"qwi"}, G::Foreign, true},
    {u"くぇ", {u"qe", u"qwe"}, G::Foreign, true},
    {u"くぉ", {u"qo", u"qwo"}, G::Foreign, true},
    {u"ぐぁ", {u"gwa"}, G::Foreign, true},
    {u"ぐぃ", {u"gwi"}, G::Foreign, true},
    {u"ぐぇ", {u"gwe"}, G::Foreign, true},
    {u"ぐぉ", {u"gwo"}, G::Foreign, true},
    {u"すぁ", {u"swa"}, G::Foreign, true},
    {u"すぃ", {u"swi"}, G::Foreign, true},
    {u"すぇ", {u"swe"}, G::Foreign, true},
    {u"すぉ", {u"swo"}, G::Foreign, true},

    // small kana typed on their own
    {u"ぁ", {u"la", u"xa"}, G::Small},
    {u"ぃ", {u"li", u"xi", u"lyi", u"xyi"}, G::Small},
    {u"ぅ", {u"lu", u"xu"}, G::Small},
    {u"ぇ", {u"le", u"xe", u"lye", u"xye"}, G::Small},
    {u"ぉ", {u"lo", u"xo"}, G::Small},
    {u"ゃ", {u"lya", u"xya"}, G::Small},
    {u"ゅ", {u"lyu", u"xyu"}, G::Small},
    {u"ょ", {u"lyo", u"xyo"}, G::Small},
    {u"ゎ", {u"lwa", u"xwa"}, G::Small, true},
    {u"ゕ", {u"lka", u"xka"}, G::Small, true},
    {u"ゖ", {u"lke", u"xke"}, G::Small, true},
    {u"っ", {u"xtu", u"ltu", u"xtsu", u"ltsu"}, G::Small},

    // ん and the long-vowel mark
    {u"ん", {u"nn", u"n", u"n'", u"xn"}, G::Mark},
    {u"ー", {u"-"}, G::Mark},
};

// Runs at compile time, since spellings() is constexpr, so the static_assert below checks the
// table's data when it is built.
constexpr qsizetype longestSpelling()
{
    qsizetype length = 0;
    // Each unit contributes only its non-null spelling slots, because spellings() stops at the
    // first empty slot.
    for (const KanaSyllable &syllable : kSyllables)
        for (const QStringView spelling : syllable.spellings())
            length = std::max(length, spelling.size());
    return length;
}

constexpr qsizetype kLongestSpelling = longestSpelling();

// Spellings are at most four ASCII characters: packed into one number each, they are
// looked up by integer comparisons, which keeps the splitter quick enough to run per key.
using SpellingKey = quint32;
// Four bytes fit one quint32, one byte per ASCII character.
constexpr qsizetype kMaxPackedLength = 4;
// Keeps the packing in step with the table: a spelling of five letters added to the table stops
// the build instead of failing at run time.
static_assert(kLongestSpelling <= kMaxPackedLength);

// Packs the characters left to right into bytes, so "kya" becomes 0x6B7961 and "n" becomes 0x6E.
// Returns nullopt for text that can never be a spelling, so callers can reject it without a
// search.
std::optional<SpellingKey> packedSpelling(QStringView spelling)
{
    if (spelling.isEmpty() || spelling.size() > kMaxPackedLength)
        return std::nullopt;
    SpellingKey key = 0;
    for (const QChar c : spelling) {
        // A zero byte would let spellings of different lengths share a key, since a leading zero
        // adds no value. Excluding it, and non-ASCII characters that need more than a byte, makes
        // each key stand for exactly one string.
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return std::nullopt;
        key = (key << 8) | c.unicode();
    }
    return key;
}

using SpellingIndex = std::vector<std::pair<SpellingKey, const KanaSyllable *>>;

// Built once, on the first call, from every spelling of every unit. C++ makes the initialisation
// of this function-local static run only once even when several threads call at the same time.
const SpellingIndex &spellingIndex()
{
    static const SpellingIndex index = [] {
        SpellingIndex built;
        for (const KanaSyllable &syllable : kSyllables)
            for (const QStringView spelling : syllable.spellings())
                built.emplace_back(packedSpelling(spelling).value(), &syllable);
        // Pairs sort by key, then by pointer. If a spelling were ever listed under two units,
        // lower_bound would find the one earlier in the table.
        std::sort(built.begin(), built.end());
        return built;
    }();
    return index;
}

// Returns the unit for kana that the table is known to hold; the assertion checks this in debug
// builds only.
const KanaSyllable &tableEntry(QStringView kana)
{
    const KanaSyllable *found = findKana(kana);
    Q_ASSERT(found);
    return *found;
}

} // namespace

// The span views the static array directly, so its elements are the same objects that kanaParts
// and the lookups index.
std::span<const KanaSyllable> kanaSyllables()
{
    return kSyllables;
}

qsizetype maxKanaSpellingLength()
{
    return kLongestSpelling;
}

// A linear scan over the whole table, comparing text rather than addresses. It returns the first
// unit whose kana equals the argument, or nullptr.
const KanaSyllable *findKana(QStringView kana)
{
    for (const KanaSyllable &syllable : kSyllables)
        if (syllable.kana == kana)
            return &syllable;
    return nullptr;
}

// Text that cannot be packed, being empty, too long or non-ASCII, is reported as not found without
// searching.
const KanaSyllable *findKanaBySpelling(QStringView spelling)
{
    const std::optional<SpellingKey> key = packedSpelling(spelling);
    if (!key)
        return nullptr;
    const SpellingIndex &index = spellingIndex();
    // The comparator compares only keys, so the search returns the first pair with that key.
    const auto it = std::lower_bound(index.begin(), index.end(), *key,
                                     [](const auto &entry, SpellingKey k) { return entry.first < k; });
    // lower_bound gives the first key not less than the one sought, so the key must be checked for
    // equality. For "kk" the iterator lands on some other key and the result is nullptr.
    return it != index.end() && it->first == *key ? it->second : nullptr;
}

// Precondition: unit is an element of the table. Its address is turned into an index into a vector
// that runs parallel to the table.
KanaParts kanaParts(const KanaSyllable &unit)
{
    // One KanaParts per table entry, in table order, built on the first call. Units of one kana
    // keep both pointers null.
    static const std::vector<KanaParts> parts = [] {
        std::vector<KanaParts> built;
        built.reserve(std::size(kSyllables));
        for (const KanaSyllable &syllable : kSyllables) {
            KanaParts p;
            // Two UTF-16 units mean two kana, since every kana in the table is a single BMP
            // character. For しゃ, main is し and small is ゃ.
            if (syllable.kana.size() == 2) {
                p.main = findKana(syllable.kana.first(1));
                p.small = findKana(syllable.kana.sliced(1));
                // Every two-kana unit's halves must each be a unit of the table; the table data
                // guarantees this, and the assertion checks it in debug builds.
                Q_ASSERT(p.main && p.small);
            }
            built.push_back(p);
        }
        return built;
    }();
    // Pointer difference into kSyllables. It is meaningful only for a pointer into that array, as
    // the precondition requires.
    const std::ptrdiff_t index = &unit - kSyllables;
    Q_ASSERT(index >= 0 && index < std::ptrdiff_t(parts.size()));
    return parts[std::size_t(index)];
}

QStringList typedSpellings(const KanaSyllable &unit)
{
    QStringList spellings;
    for (const QStringView spelling : unit.spellings())
        spellings.append(spelling.toString());
    // The C++17 if-initialiser keeps parts scoped to the branch. main being set implies small is
    // set too, because both come from the same split.
    if (const KanaParts parts = kanaParts(unit); parts.main)
        for (const QStringView head : parts.main->spellings())
            for (const QStringView tail : parts.small->spellings())
                spellings.append(head.toString() + tail.toString());
    return spellings;
}

const KanaSyllable &kanaN()
{
    // The reference is bound on the first call and then reused, so later calls skip the linear
    // search. The same holds for っ and ー below.
    static const KanaSyllable &n = tableEntry(u"ん");
    return n;
}

const KanaSyllable &kanaSmallTu()
{
    static const KanaSyllable &tu = tableEntry(u"っ");
    return tu;
}

const KanaSyllable &kanaLongVowel()
{
    static const KanaSyllable &mark = tableEntry(u"ー");
    return mark;
}
