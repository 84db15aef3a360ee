#include "ghost.h"

#include <algorithm>

std::optional<Ghost> Ghost::fromRun(const History::RunRecord &run)
{
    if (!run.completed || run.guides.empty())
        return std::nullopt;
    Ghost ghost;
    ghost.m_time = std::max<qint32>(0, run.time);
    for (const QString &guide : run.guides)
        ghost.m_guideLengths.push_back(int(guide.size()));
    const int sentences = ghost.sentenceCount();
    ghost.m_steps.reserve(run.keys.size() + std::size_t(sentences));

    qint64 atMs = 0;
    qint16 sentence = 0;
    qint16 typed = 0;
    const auto advanceTo = [&](qint16 next) {
        // Sentences passed without a key of their own (an empty guide) end together.
        while (sentence < next && sentence < sentences) {
            ++sentence;
            typed = 0;
            ghost.m_steps.push_back({atMs, sentence, typed});
        }
    };
    for (const History::KeyRecord &key : run.keys) {
        if (key.sentence < 0 || key.outcome == History::KeyOutcome::BeforeFirstSentence)
            continue;
        if (key.sentence >= sentences)
            break;
        atMs += std::max<qint32>(0, key.delayMs);
        advanceTo(key.sentence);
        if (key.outcome != History::KeyOutcome::Direct && key.outcome != History::KeyOutcome::Alternative)
            continue;
        // An accepted key at 1-based position p leaves p characters of the guide typed.
        typed = std::clamp<qint16>(key.position, 0, qint16(ghost.m_guideLengths[std::size_t(sentence)]));
        ghost.m_steps.push_back({atMs, sentence, typed});
        if (typed == ghost.m_guideLengths[std::size_t(sentence)]) {
            // A sentence with an empty guide that follows ends at the next check; the
            // ghost passes it at once.
            do
                advanceTo(qint16(sentence + 1));
            while (sentence < sentences && ghost.m_guideLengths[std::size_t(sentence)] == 0);
        }
    }
    // The clock of the result is the run's own word on when it ended; the keys lose the
    // wait for a sentence check, so the end is the later of the two.
    ghost.m_finishMs = std::max(atMs, qint64(ghost.m_time) * 10);
    advanceTo(qint16(sentences));
    if (!ghost.m_steps.empty() && ghost.m_steps.back().sentence == sentences)
        ghost.m_steps.back().atMs = ghost.m_finishMs;
    return ghost;
}

Ghost::Position Ghost::at(qint64 msSinceGo) const
{
    const auto after = std::upper_bound(m_steps.begin(), m_steps.end(), msSinceGo,
                                        [](qint64 ms, const Step &step) { return ms < step.atMs; });
    Position p;
    if (after != m_steps.begin()) {
        const Step &step = *std::prev(after);
        p.sentence = step.sentence;
        p.typed = step.typed;
    }
    p.finished = p.sentence >= sentenceCount();
    p.guideLength = p.finished ? 0 : m_guideLengths[std::size_t(p.sentence)];
    if (p.finished)
        p.typed = 0;
    return p;
}
