#include "ghost.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>

std::optional<Ghost> Ghost::fromRun(const History::RunRecord &run)
{
    if (!run.completed || run.guides.empty())
        return std::nullopt;
    std::vector<int> guideLengths;
    for (const QString &guide : run.guides)
        guideLengths.push_back(int(guide.size()));
    std::vector<KeyAt> keys;
    keys.reserve(run.keys.size());
    qint64 atMs = 0;
    for (const History::KeyRecord &key : run.keys) {
        if (key.sentence < 0 || key.outcome == History::KeyOutcome::BeforeFirstSentence)
            continue;
        atMs += std::max<qint32>(0, key.delayMs);
        const bool accepted = key.outcome == History::KeyOutcome::Direct || key.outcome == History::KeyOutcome::Alternative;
        // An accepted key at 1-based position p leaves p characters of the guide typed.
        keys.push_back({atMs, key.sentence, accepted ? key.position : qint16(-1)});
    }
    // The clock of the result is the run's own word on when it ended; the keys lose the
    // wait for a sentence check, so the end is the later of the two.
    const qint32 time = std::max<qint32>(0, run.time);
    const qint64 lastKeyMs = keys.empty() ? 0 : keys.back().atMs;
    return build(keys, std::move(guideLengths), std::max(lastKeyMs, qint64(time) * 10), time);
}

std::optional<Ghost> Ghost::fromReplay(const QByteArray &json, Opponent *opponent)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject run = document.object();
    const QJsonArray sentences = run.value(QLatin1String("sentences")).toArray();
    const QJsonArray keyList = run.value(QLatin1String("keys")).toArray();
    const double totalMs = run.value(QLatin1String("totalMs")).toDouble(-1);
    if (sentences.isEmpty() || sentences.size() > std::numeric_limits<qint16>::max() || totalMs < 0
        || totalMs > std::numeric_limits<qint32>::max())
        return std::nullopt;

    // The guides are not sent: a sentence's guide is as long as its last right key left
    // it typed.
    std::vector<int> guideLengths(std::size_t(sentences.size()), 0);
    std::vector<KeyAt> keys;
    keys.reserve(std::size_t(keyList.size()));
    qint64 lastMs = std::numeric_limits<qint64>::min();
    for (const QJsonValue &value : keyList) {
        const QJsonArray key = value.toArray();
        if (key.size() != 3 || !key[0].isDouble() || !key[1].isDouble() || !key[2].isDouble())
            return std::nullopt;
        const qint64 ms = qint64(key[0].toDouble());
        const int sentence = key[1].toInt(-1);
        const int typed = key[2].toInt(-1);
        if (ms < lastMs || sentence < 0 || sentence >= sentences.size() || typed < 0
            || typed > std::numeric_limits<qint16>::max())
            return std::nullopt;
        lastMs = ms;
        // Keys of the count-down are before "GO!!" and not on the timeline.
        if (ms < 0)
            continue;
        guideLengths[std::size_t(sentence)] = std::max(guideLengths[std::size_t(sentence)], typed);
        keys.push_back({ms, qint16(sentence), qint16(typed)});
    }
    // A wrong key leaves the position where it was: only a key that moved it on is a step.
    qint16 sentence = -1;
    qint16 typed = 0;
    for (KeyAt &key : keys) {
        if (key.sentence != sentence)
            typed = 0;
        const bool moved = key.typed > typed;
        sentence = key.sentence;
        typed = key.typed;
        if (!moved)
            key.typed = -1;
    }
    if (opponent) {
        opponent->name = run.value(QLatin1String("name")).toString();
        opponent->course = run.value(QLatin1String("course")).toString();
    }
    const qint64 finishMs = std::max(qint64(totalMs), keys.empty() ? 0 : keys.back().atMs);
    return build(keys, std::move(guideLengths), finishMs, qint32(qint64(totalMs) / 10));
}

std::optional<Ghost> Ghost::build(const std::vector<KeyAt> &keys, std::vector<int> guideLengths, qint64 finishMs,
                                  qint32 time)
{
    if (guideLengths.empty())
        return std::nullopt;
    Ghost ghost;
    ghost.m_time = time;
    ghost.m_guideLengths = std::move(guideLengths);
    const int sentences = ghost.sentenceCount();
    ghost.m_steps.reserve(keys.size() + std::size_t(sentences));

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
    for (const KeyAt &key : keys) {
        if (key.sentence >= sentences)
            break;
        atMs = std::max(atMs, key.atMs);
        advanceTo(key.sentence);
        if (key.typed < 0 || key.sentence != sentence)
            continue;
        typed = std::clamp<qint16>(key.typed, 0, qint16(ghost.m_guideLengths[std::size_t(sentence)]));
        ghost.m_steps.push_back({atMs, sentence, typed});
        if (typed == ghost.m_guideLengths[std::size_t(sentence)]) {
            // A sentence with an empty guide that follows ends at the next check; the
            // ghost passes it at once.
            do
                advanceTo(qint16(sentence + 1));
            while (sentence < sentences && ghost.m_guideLengths[std::size_t(sentence)] == 0);
        }
    }
    ghost.m_finishMs = std::max(atMs, finishMs);
    advanceTo(qint16(sentences));
    if (ghost.m_steps.back().sentence == sentences)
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
