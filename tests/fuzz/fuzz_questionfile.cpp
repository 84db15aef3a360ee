// A question file of any bytes, read by the question reader; then every row respelled
// under several spelling choices and its guide typed, character by character as shown,
// through the matcher.
//
// The reader either refuses the file with a message or loads records that end with the
// end marker. Every guide is the respelled romaji, or the file's own where the respelled
// one would be too long for the matcher. The guide of every sentence but an end marker,
// whose romaji is never typed, holds only printable ASCII, the characters of a romaji
// keyboard; typed as shown, it is accepted key by key and completes, without being
// rewritten on the way.

#include "fuzzcheck.h"

#include "input/romajimatcher.h"
#include "play/questionfile.h"
#include "play/respelling.h"

#include <QByteArray>
#include <QHashFunctions>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// First, second and third choices everywhere, and a mixture picked by the file's hash
// so that the fuzzer meets every combination in time.
std::vector<SpellingChoices> choicesFor(const QByteArray &bytes)
{
    std::vector<SpellingChoices> choices{
        SpellingChoices{},
        SpellingChoices{1, 1, 1, 1, 1, 1, 1, 1, 1},
        SpellingChoices{1, 1, 1, 1, 1, 1, 2, 2, 1},
    };
    size_t hash = qHash(bytes);
    const auto pick = [&hash](int count) {
        const qint16 choice = qint16(hash % size_t(count));
        hash /= size_t(count);
        return choice;
    };
    SpellingChoices mixed;
    mixed.intZi = pick(2);
    mixed.intTi = pick(2);
    mixed.intTu = pick(2);
    mixed.intSi = pick(2);
    mixed.intFu = pick(2);
    mixed.intLa = pick(2);
    mixed.intZya = pick(3);
    mixed.intTya = pick(3);
    mixed.intSya = pick(2);
    choices.push_back(mixed);
    return choices;
}

// Types the guide that the matcher holds as it is shown, one character a key.
void typeGuideAsShown(RomajiMatcher &matcher)
{
    const QString guide = matcher.guide();
    FUZZ_CHECK(guide.size() <= RomajiMatcher::kMaxGuideLength);
    matcher.clearTyped();
    for (qsizetype i = 0; i < guide.size(); ++i) {
        const qint16 key = qint16(guide.at(i).unicode());
        FUZZ_CHECK(key >= 0x20 && key <= 0x7E);
        const RomajiMatcher::Outcome outcome = matcher.judgeKey(key);
        FUZZ_CHECK(outcome.verdict == RomajiMatcher::Verdict::Accepted);
        FUZZ_CHECK(matcher.guide() == guide);
    }
    FUZZ_CHECK(matcher.typed() == guide);
    FUZZ_CHECK(matcher.intPos() == guide.size() + 1);
    // The sentence is done: any further key is a miss.
    FUZZ_CHECK(matcher.judgeKey('a').verdict == RomajiMatcher::Verdict::Miss);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = FuzzSupport::writeFile(QStringLiteral("questions.txt"), bytes);

    const auto loaded = std::make_unique<QuestionList>();
    const LoadResult result = FileLoad(*loaded, path);
    if (!result.ok()) {
        FUZZ_CHECK(result.status != LoadResult::Status::CannotOpen);
        FUZZ_CHECK(!result.message.isEmpty());
        return 0;
    }
    FUZZ_CHECK(result.message.isEmpty());

    // The records end with the end marker: counted ("終わり,owari") or standing after
    // the counted ones (a bare last line).
    const qint16 count = loaded->intQuestionCount;
    FUZZ_CHECK(count >= 0 && count <= QuestionList::kRows);
    const bool bareMarker = count < QuestionList::kRows && loaded->strQuestion[count][0] == kEndMarker;
    const bool countedMarker = count > 0 && loaded->strQuestion[count - 1][0] == kEndMarker;
    FUZZ_CHECK(bareMarker || countedMarker);
    const int lastRow = bareMarker ? count : count - 1;

    qint16 allType = 0;
    RomajiMatcher matcher(allType);
    for (const SpellingChoices &choices : choicesFor(bytes)) {
        auto list = std::make_unique<QuestionList>(*loaded);
        for (int row = 0; row <= lastRow; ++row) {
            list->intQuestion = qint16(row);
            const std::optional<QString> sentence = DataLoad(*list, choices, matcher);
            FUZZ_CHECK(sentence && *sentence == loaded->strQuestion[row][0]);
            FUZZ_CHECK(matcher.guide() == list->strQuestion[row][1]);
            const QString respelled = respellGuide(loaded->strQuestion[row][1], choices);
            FUZZ_CHECK(list->strQuestion[row][1]
                       == (respelled.size() <= RomajiMatcher::kMaxGuideLength ? respelled
                                                                               : loaded->strQuestion[row][1]));
            if (loaded->strQuestion[row][0] != kEndMarker)
                typeGuideAsShown(matcher);
        }
    }
    return 0;
}
