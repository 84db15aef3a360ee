/*
 * Tests how romaji text is cut into KanaUnit pieces by splitKanaUnits and matchKanaUnit, and read
 * back as hiragana by kanaReading. A kana unit carries its spelling and hiragana name; any other
 * character becomes a unit of its own whose name is its text. Given the sentence, the splitter
 * keeps ASCII text the sentence holds as it stands. describe() renders a split for exact
 * comparison, and expectExactCover() checks that the units tile the text. Both serve the
 * parameterised tables, a seeded random run, and a pass over every shipped course that also runs
 * respellGuide to show that respelling keeps the reading.
 */
#include "input/kanaunits.h"
#include "common/gamefiles.h"
#include "play/questionfile.h"
#include "play/respelling.h"
#include "casename.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <span>

namespace {

// "spelling=name" for a kana unit and "[character]" for any other unit, joined by "|".
std::string describe(const QList<KanaUnit> &units)
{
    QStringList parts;
    // For example "ki" gives "ki=き" and the digit 3 gives "[3]"; non-kana units print only their
    // text because their name equals it.
    for (const KanaUnit &unit : units)
        parts.append(unit.isKana() ? unit.spelling + u'=' + unit.name : u'[' + unit.spelling + u']');
    return parts.join(u'|').toStdString();
}

// The units cover the text from its start to its end, one after another, and each
// unit's spelling is its piece of the text.
void expectExactCover(const QString &text, const QList<KanaUnit> &units)
{
    // pos is where the next unit must start, so any gap or overlap shows up as a start mismatch.
    qsizetype pos = 0;
    QString joined;
    for (const KanaUnit &unit : units) {
        EXPECT_EQ(unit.start, pos) << text.toStdString();
        // A unit of length zero would cover nothing of the text.
        EXPECT_GT(unit.length, 0) << text.toStdString();
        EXPECT_EQ(unit.spelling, text.mid(unit.start, unit.length)) << text.toStdString();
        if (!unit.isKana()) {
            EXPECT_EQ(unit.name, unit.spelling) << text.toStdString();
        }
        pos += unit.length;
        joined += unit.spelling;
    }
    // The joined spellings must equal the text, so the last unit has to reach its end.
    EXPECT_EQ(joined, text);
}

struct SplitCase
{
    const char *name;
    const char16_t *text;
    const char *units; // as describe() writes them
};

class KanaSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(KanaSplit, SplitsIntoTheUnitsAnInputMethodReads)
{
    const SplitCase &c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    const QList<KanaUnit> units = splitKanaUnits(text);
    EXPECT_EQ(describe(units), c.units);
    expectExactCover(text, units);
}

// A lone n is ん only where what follows starts no n syllable. "nn" is always ん, and an n after it
// starts afresh, so "sannnin" reads sa, nn, ni, n while "sannin" reads sa, nn, i, n.
INSTANTIATE_TEST_SUITE_P(
    N, KanaSplit,
    testing::Values(
        SplitCase{"DoubleNBeforeY", u"kinnyoubi", "ki=き|nn=ん|yo=よ|u=う|bi=び"},
        SplitCase{"SingleNBeforeYIsNyRow", u"kinyoubi", "ki=き|nyo=にょ|u=う|bi=び"},
        SplitCase{"DoubleNBeforeVowel", u"sennen", "se=せ|nn=ん|e=え|n=ん"},
        SplitCase{"SingleNBeforeVowelIsNaRow", u"sanin", "sa=さ|ni=に|n=ん"},
        SplitCase{"DoubleNThenVowelReadsAsAnInputMethodDoes", u"sannin", "sa=さ|nn=ん|i=い|n=ん"},
        SplitCase{"TripleNBeforeVowel", u"sannnin", "sa=さ|nn=ん|ni=に|n=ん"},
        SplitCase{"KonnnichihaTypedWithThreeN", u"konnnichiha", "ko=こ|nn=ん|ni=に|chi=ち|ha=は"},
        SplitCase{"KonnichihaTypedWithTwoN", u"konnichiha", "ko=こ|nn=ん|i=い|chi=ち|ha=は"},
        SplitCase{"NApostropheBeforeY", u"hon'ya", "ho=ほ|n'=ん|ya=や"},
        SplitCase{"XnBeforeY", u"sixnyou", "si=し|xn=ん|yo=よ|u=う"},
        SplitCase{"SingleNBeforeConsonant", u"sinbun", "si=し|n=ん|bu=ぶ|n=ん"},
        SplitCase{"DoubleNAtTheEnd", u"usomohoubenn", "u=う|so=そ|mo=も|ho=ほ|u=う|be=べ|nn=ん"},
        SplitCase{"DoubleNTwiceWithNaInBetween", u"sinnnarasinnninaru",
                  "si=し|nn=ん|na=な|ra=ら|si=し|nn=ん|ni=に|na=な|ru=る"},
        SplitCase{"NBeforeASymbol", u"bonn(350ml)", "bo=ぼ|nn=ん|[(]|[3]|[5]|[0]|[m]|[l]|[)]"},
        SplitCase{"SingleNBeforeADigitOrSpace", u"n3 n", "n=ん|[3]|[ ]|n=ん"},
        SplitCase{"NyNotFollowedByAVowel", u"nyx", "n=ん|[y]|[x]"}),
    caseName);

// A doubled consonant gives っ for its first letter, as do t or c before ch. It needs a syllable
// after it, so "att" and "http" keep their letters, and "nn" is always ん, never っ.
INSTANTIATE_TEST_SUITE_P(
    SmallTsu, KanaSplit,
    testing::Values(
        SplitCase{"DoubledK", u"kitte", "ki=き|t=っ|te=て"},
        SplitCase{"DoubledBeforeSh", u"zasshi", "za=ざ|s=っ|shi=し"},
        SplitCase{"DoubledBeforeTsu", u"mittsu", "mi=み|t=っ|tsu=つ"},
        SplitCase{"TBeforeChi", u"matchi", "ma=ま|t=っ|chi=ち"},
        SplitCase{"CBeforeChi", u"macchi", "ma=ま|c=っ|chi=ち"},
        SplitCase{"TBeforeCha", u"matcha", "ma=ま|t=っ|cha=ちゃ"},
        SplitCase{"DoubledBeforeContracted", u"rokkyo", "ro=ろ|k=っ|kyo=きょ"},
        SplitCase{"CoursesTti", u"matti", "ma=ま|t=っ|ti=ち"},
        SplitCase{"XtuAndLtuAlone", u"xtultuxtsultsu", "xtu=っ|ltu=っ|xtsu=っ|ltsu=っ"},
        SplitCase{"DoubledWithNoSyllableAfter", u"http://", "[h]|[t]|[t]|[p]|[:]|[/]|[/]"},
        SplitCase{"DoubledAtTheEnd", u"att", "a=あ|[t]|[t]"},
        SplitCase{"DoubledNIsNeverSmallTsu", u"nna", "nn=ん|a=あ"}),
    caseName);

// Small kana come from an l or x prefix, even typed alone after a full syllable. The cases keep -
// as a plain character after a digit or space and before a digit, and read it as ー after kana such
// as "pa".
INSTANTIATE_TEST_SUITE_P(
    SmallKanaAndMarks, KanaSplit,
    testing::Values(
        SplitCase{"SmallVowelsByLAndX", u"laxilixuleloxo", "la=ぁ|xi=ぃ|li=ぃ|xu=ぅ|le=ぇ|lo=ぉ|xo=ぉ"},
        SplitCase{"SmallYaYuYo", u"lyaxyulyo", "lya=ゃ|xyu=ゅ|lyo=ょ"},
        SplitCase{"SmallKanaTypedAloneAfterTe", u"pa-teli-", "pa=ぱ|-=ー|te=て|li=ぃ|-=ー"},
        SplitCase{"SmallKanaTypedAloneAfterU", u"ulindou", "u=う|li=ぃ|n=ん|do=ど|u=う"},
        SplitCase{"ForeignSounds", u"thidhidhuwiweshechejefavu",
                  "thi=てぃ|dhi=でぃ|dhu=でゅ|wi=うぃ|we=うぇ|she=しぇ|che=ちぇ|je=じぇ|fa=ふぁ|vu=ゔ"},
        SplitCase{"AlternativeSpellings", u"cacucicetsuhujiwodidu",
                  "ca=か|cu=く|ci=し|ce=せ|tsu=つ|hu=ふ|ji=じ|wo=を|di=ぢ|du=づ"},
        SplitCase{"ContractedInEverySpelling", u"syashazyajajyatyachacya",
                  "sya=しゃ|sha=しゃ|zya=じゃ|ja=じゃ|jya=じゃ|tya=ちゃ|cha=ちゃ|cya=ちゃ"},
        SplitCase{"MinusBeforeADigit", u"kionga-2do", "ki=き|o=お|n=ん|ga=が|[-]|[2]|do=ど"},
        SplitCase{"HyphenBetweenDigits", u"7-3=4", "[7]|[-]|[3]|[=]|[4]"},
        SplitCase{"HyphenAfterASpace", u"tar -x", "ta=た|[r]|[ ]|[-]|[x]"}),
    caseName);

// Upper case is never kana, and letters that start no syllable stay single. A surrogate pair is
// one unit, so the emoji is not cut into halves, and empty text gives no units.
INSTANTIATE_TEST_SUITE_P(
    OtherCharacters, KanaSplit,
    testing::Values(
        SplitCase{"DigitsInsideASentence", u"3paku4ka", "[3]|pa=ぱ|ku=く|[4]|ka=か"},
        SplitCase{"SymbolsAndUpperCase", u"C++", "[C]|[+]|[+]"},
        SplitCase{"UpperCaseIsNeverKana", u"KA ka", "[K]|[A]|[ ]|ka=か"},
        SplitCase{"LettersThatBeginNoSyllable", u"ls -la", "[l]|[s]|[ ]|[-]|la=ぁ"},
        SplitCase{"MailAddress", u"info@mail.test", "i=い|n=ん|fo=ふぉ|[@]|ma=ま|i=い|[l]|[.]|te=て|[s]|[t]"},
        SplitCase{"SurrogatePairIsOneUnit", u"a\U0001F600i", "a=あ|[\U0001F600]|i=い"},
        SplitCase{"NothingToSplit", u"", ""}),
    caseName);

struct SentenceCase
{
    const char *name;
    const char16_t *romaji;
    const char16_t *sentence;
    const char16_t *reading;
};

class KanaSplitWithSentence : public testing::TestWithParam<SentenceCase>
{
};

TEST_P(KanaSplitWithSentence, KeepsTheSentencesAsciiTextAsItStands)
{
    const SentenceCase &c = GetParam();
    const QString romaji = QString::fromUtf16(c.romaji);
    // With the sentence, ASCII runs it holds stay as letters: in "kaa" with かa the last a is a
    // plain unit, not あ. The cases also show that a run the guide does not hold, such as ABC, is
    // passed over.
    const QList<KanaUnit> units = splitKanaUnits(romaji, QString::fromUtf16(c.sentence));
    expectExactCover(romaji, units);
    // The reading joins the units' names, keeping non-kana characters as they are.
    EXPECT_EQ(kanaReading(std::span<const KanaUnit>(units.constData(), units.size())).toStdString(),
              QString::fromUtf16(c.reading).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Mania, KanaSplitWithSentence,
    testing::Values(
        SentenceCase{"EnglishWordIsNotKana", u"matplotlib detya-towoegaku", u"matplotlib でチャートを描く！",
                     u"matplotlib でちゃーとをえがく"},
        SentenceCase{"HyphenInsideAWord", u"Wi-Fi notyannneru", u"Wi-Fi のチャンネル", u"Wi-Fi のちゃんねる"},
        SentenceCase{"CommandWithSpaces", u"ls -la ~/ dekakusi", u"ls -la ~/ で隠し", u"ls -la ~/ でかくし"},
        SentenceCase{"WordGluedToRomaji", u"ulindounohabawo800pxnisuru", u"ウィンドウの幅を800pxにする",
                     u"うぃんどうのはばを800pxにする"},
        SentenceCase{"FileNameThatLooksLikeRomaji", u"hamemo_01.txtnisita", u"はmemo_01.txtにした",
                     u"はmemo_01.txtにした"},
        SentenceCase{"SingleNBeforeAWord", u"botannext", u"ボタンnext", u"ぼたんnext"},
        SentenceCase{"DoubleNBeforeAWord", u"botannnext", u"ボタンnext", u"ぼたんnext"},
        SentenceCase{"RunAfterTheSameLetter", u"kaa", u"かa", u"かa"},
        SentenceCase{"RunTheGuideDoesNotHoldIsPassedOver", u"eibi-si-nouta3", u"ABCの歌3",
                     u"えいびーしーのうた3"},
        SentenceCase{"NoSentence", u"matti", u"", u"まっち"}),
    caseName);

TEST(KanaSplitPositions, MatchAtAPlaceSeesWhatFollowsAndStopsAtTheEnd)
{
    const QStringView text = u"kitte";
    // Position 2 of "kitte" is the first t, followed by "te", so it is っ of length 1. Position 3
    // is "te" of length 2, and the end or a negative position gives length 0.
    EXPECT_EQ(matchKanaUnit(text, 2).syllable, &kanaSmallTu());
    EXPECT_EQ(matchKanaUnit(text, 2).length, 1);
    EXPECT_EQ(matchKanaUnit(text, 3).syllable, findKana(u"て"));
    EXPECT_EQ(matchKanaUnit(text, 3).length, 2);
    EXPECT_EQ(matchKanaUnit(text, 5).length, 0);
    EXPECT_EQ(matchKanaUnit(text, -1).length, 0);

    // Units carry their place in the text: "ryokou" splits into ryo at 0, ko at 3 with length 2,
    // and u.
    const QList<KanaUnit> units = splitKanaUnits(u"ryokou");
    ASSERT_EQ(units.size(), 3);
    EXPECT_EQ(units[1].name, u"こ");
    EXPECT_EQ(units[1].start, 3);
    EXPECT_EQ(units[1].length, 2);
    EXPECT_EQ(units[1].syllable, findKana(u"こ"));
    EXPECT_FALSE(units[1].syllable->spellings().empty());
}

// Any text, with or without a sentence whose ASCII pieces it may or may not hold, is
// covered exactly by units of at least one character.
TEST(KanaSplitPositions, CoversAnyTextExactly)
{
    // The fixed seed makes every run generate the same texts, so a failure repeats.
    std::mt19937 random(18);
    // The alphabet mixes vowels, a doubled n, letters that start or double syllables, the
    // apostrophe, the hyphen, a digit, a space, upper case and a dot, to reach the edge cases of
    // the splitter.
    const QString letters = QStringLiteral("aiueonnkstcxlyhjw'-3 A.");
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int length = int(random() % 16);
        for (int i = 0; i < length; ++i)
            text += letters[qsizetype(random() % letters.size())];
        QString sentence;
        // The sentence gets zero to two pieces, each a kanji followed by one to four characters
        // copied from a random place in the text, so it may or may not hold the text's ASCII runs.
        for (int piece = int(random() % 3); piece > 0 && !text.isEmpty(); --piece) {
            const qsizetype from = qsizetype(random() % text.size());
            sentence += u'語' + text.mid(from, qsizetype(1 + random() % 4));
        }
        expectExactCover(text, splitKanaUnits(text));
        expectExactCover(text, splitKanaUnits(text, sentence));
    }
}

struct ReadingCase
{
    const char *name;
    const char16_t *romaji;
    const char16_t *reading;
};

class KanaReading : public testing::TestWithParam<ReadingCase>
{
};

TEST_P(KanaReading, ShowsTheHiraganaOfTheUnits)
{
    const ReadingCase &c = GetParam();
    // kanaReading also accepts the text directly and splits it itself.
    EXPECT_EQ(kanaReading(QStringView(c.romaji)).toStdString(), QString::fromUtf16(c.reading).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Readings, KanaReading,
    testing::Values(
        ReadingCase{"Proverb", u"issekinityou", u"いっせきにちょう"},
        ReadingCase{"AnyOfTheSpellings", u"isshokenmei", u"いっしょけんめい"},
        ReadingCase{"DigitsKeptAsTheyAre", u"3paku4kanoryokoude2mannentukatta",
                    u"3ぱく4かのりょこうで2まんえんつかった"},
        ReadingCase{"LongVowelAndSmallKana", u"koutyawo2haiireteteli-taimunisiyou",
                    u"こうちゃを2はいいれててぃーたいむにしよう"},
        ReadingCase{"Empty", u"", u""}),
    caseName);

// Every guide of every shipped course, as the file spells it and respelled to the
// player's choices, splits back into itself. Read with its sentence, every guide is kana
// and the sentence's ASCII text: no letter is left over. Outside MANIA the respelling
// never changes the reading; and in the courses that are Japanese only (no "px", "ml"
// or "cm" typed as they are), every lower-case letter belongs to a kana unit even
// without the sentence.
class ShippedGuides : public testing::TestWithParam<const char *>
{
};

TEST_P(ShippedGuides, SplitIntoUnitsThatGiveTheGuideBack)
{
    // Course files are found relative to the source data directory.
    const GameFiles files{QStringLiteral(SORAKEY_SOURCE_DATA_DIR "/..")};
    const QString course = QString::fromLatin1(GetParam());
    QuestionList list;
    const LoadResult result = FileLoad(list, files.builtInCourse(course));
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    ASSERT_GT(list.intQuestionCount, 1);

    // second moves every choice to 1 and third moves Zya and Tya on to 2, so together with the
    // defaults each listed choice is tried.
    SpellingChoices second;
    second.intZi = second.intTi = second.intTu = second.intSi = second.intFu = second.intLa = 1;
    second.intZya = second.intTya = 1;
    SpellingChoices third = second;
    third.intZya = third.intTya = 2;
    const bool mania = course == u"mania";
    const bool japaneseOnly = course == u"normal" || course == u"apply";

    for (int row = 0; row < list.intQuestionCount; ++row) {
        const QString sentence = list.strQuestion[row][0];
        const QString guide = list.strQuestion[row][1];
        const QList<KanaUnit> units = splitKanaUnits(guide);
        expectExactCover(guide, units);

        const QList<KanaUnit> withSentence = splitKanaUnits(guide, sentence);
        expectExactCover(guide, withSentence);
        QString kanaPart;
        QString asciiPart;
        // Units whose name starts below 0x80 count as ASCII text, all others as kana; the ASCII
        // units together must equal the sentence's ASCII characters in order.
        for (const KanaUnit &unit : withSentence)
            (unit.name.front().unicode() < 0x80 ? asciiPart : kanaPart) += unit.name;
        QString sentenceAscii;
        for (const QChar c : sentence)
            if (c.unicode() < 0x80)
                sentenceAscii += c;
        EXPECT_EQ(asciiPart.toStdString(), sentenceAscii.toStdString()) << guide.toStdString();
        // Every character of the kana part must be hiragana or ー, so no romaji letter is left
        // unread.
        for (const QChar c : kanaPart)
            EXPECT_TRUE((c >= u'ぁ' && c <= u'ゖ') || c == u'ー') << guide.toStdString() << ": " << describe(withSentence);
        // MANIA guides are checked only with their sentence, since they hold English text the
        // plain split would turn into kana.
        if (mania)
            continue;
        if (japaneseOnly) {
            for (const KanaUnit &unit : units)
                EXPECT_TRUE(unit.isKana()) << guide.toStdString() << ": " << describe(units);
        }
        // The reading of the plain split is the reference that every respelling must reproduce.
        const QString reading = kanaReading(std::span<const KanaUnit>(units.constData(), units.size()));
        for (const SpellingChoices &choices : {SpellingChoices{}, second, third}) {
            const QString respelled = respellGuide(guide, choices);
            const QList<KanaUnit> respelledUnits = splitKanaUnits(respelled);
            expectExactCover(respelled, respelledUnits);
            EXPECT_EQ(kanaReading(std::span<const KanaUnit>(respelledUnits.constData(), respelledUnits.size()))
                          .toStdString(),
                      reading.toStdString())
                << guide.toStdString() << " respelled " << respelled.toStdString();
        }
    }
}

// Each instance is named after its course.
INSTANTIATE_TEST_SUITE_P(Courses, ShippedGuides, testing::Values("normal", "special", "apply", "mania"),
                         [](const auto &info) { return std::string(info.param); });

} // namespace
