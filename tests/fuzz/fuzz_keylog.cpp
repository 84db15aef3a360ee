// The key log reader on any bytes, the way the ranking server meets them.
//
// Input: a first byte that chooses the reader (even: the whole decoder, version byte and
// zlib stream; odd: the event reader alone, which the compression would otherwise keep
// the fuzzer from reaching), then the bytes it reads.
//
// A log that reads keeps the limits: at most kMaxKeys keys, one "GO!!" and no sentence
// before it, a run shorter than kMaxTotalMs. Written again, the events give the same
// bytes (there is one way to write a log), and the log read back from its own encoding
// is the same log.
//
// Then the log is re-played on a course of two sentences, as the ranking server re-plays
// what anyone sends (bit 1 of the first byte turns the input method's spellings on). A
// re-play that reaches the end counted every key and saw three sentences come up ("GO!!",
// the second, the end marker), in order; its wrong keys lie between 0 and its keys, and
// its check code has eight characters.

#include "fuzzcheck.h"

#include "integrity/replaylog.h"
#include "play/coursereplay.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool eventsOnly = data[0] % 2 == 1;
    const QByteArrayView input(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const auto read = eventsOnly ? ReplayLog::unpack(input) : ReplayLog::decode(input);
    if (!std::holds_alternative<ReplayLog::Log>(read))
        return 0;
    const ReplayLog::Log &log = std::get<ReplayLog::Log>(read);

    FUZZ_CHECK(log.keyCount() <= ReplayLog::kMaxKeys);
    int gos = 0;
    bool sentenceBeforeGo = false;
    for (const ReplayLog::Event &e : log.events) {
        gos += e.kind == ReplayLog::EventKind::Go;
        sentenceBeforeGo = sentenceBeforeGo || (e.kind == ReplayLog::EventKind::SentenceShown && gos == 0);
        FUZZ_CHECK(e.kind == ReplayLog::EventKind::Key || e.code == 0);
    }
    FUZZ_CHECK(gos == 1);
    FUZZ_CHECK(!sentenceBeforeGo);
    const std::vector<qint64> times = ReplayLog::eventTimes(log);
    FUZZ_CHECK(!times.empty() && times.back() < ReplayLog::kMaxTotalMs);

    const QByteArray packed = ReplayLog::pack(log);
    if (eventsOnly)
        FUZZ_CHECK(packed == input);
    const auto again = ReplayLog::unpack(packed);
    FUZZ_CHECK(std::holds_alternative<ReplayLog::Log>(again) && std::get<ReplayLog::Log>(again) == log);
    const auto decoded = ReplayLog::decode(ReplayLog::encode(log));
    FUZZ_CHECK(std::holds_alternative<ReplayLog::Log>(decoded) && std::get<ReplayLog::Log>(decoded) == log);

    static const QByteArray course = QStringLiteral("月,tuki\r\n写真,syasin\r\n終わり\r\n").toUtf8();
    CourseReplay::Settings settings;
    settings.course = QStringLiteral("normal");
    settings.imeSpellings = (data[0] & 2) ? 1 : 0;
    const CourseReplay::Outcome outcome = CourseReplay::replay(course, settings, log);
    FUZZ_CHECK(outcome.finished() == outcome.problem.isEmpty());
    if (outcome.finished()) {
        FUZZ_CHECK(int(outcome.keyIntervalsMs.size()) == log.keyCount());
        FUZZ_CHECK(outcome.counters.intAllType == qint16(outcome.keyIntervalsMs.size()));
        FUZZ_CHECK(outcome.counters.intDiffType >= 0 && outcome.counters.intDiffType <= outcome.counters.intAllType);
        FUZZ_CHECK(outcome.counters.lngTime >= 0);
        FUZZ_CHECK(outcome.sentenceShownAtMs.size() == 3);
        FUZZ_CHECK(std::is_sorted(outcome.sentenceShownAtMs.begin(), outcome.sentenceShownAtMs.end()));
        FUZZ_CHECK(!outcome.checkCode || outcome.checkCode->size() == 8);
    }
    return 0;
}
