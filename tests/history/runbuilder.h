#pragma once

#include "history/runrecord.h"

#include <QString>
#include <QDateTime>

#include <utility>
#include <vector>

// Builds a run key by key as a player types it: units one after another, each with the
// delay of every key and the wrong keys pressed on the way.
class RunBuilder
{
public:
    struct Miss
    {
        int offset;       // 0-based place in the spelling where the wrong key came
        char16_t typed;   // the wrong key
        History::KeyOutcome outcome = History::KeyOutcome::Miss;
    };

    explicit RunBuilder(QString course = QStringLiteral("normal")) { m_run.course = std::move(course); }

    // The next sentence begins; its first key waits firstDelayMs from its appearance.
    RunBuilder &sentence(qint32 firstDelayMs = 1000)
    {
        ++m_sentence;
        m_position = 1;
        m_nextDelay = firstDelayMs;
        m_run.guides.emplace_back();
        return *this;
    }

    // The unit name spelled spelling, every key delayMs after the one before (the first
    // key of a sentence after its own delay), with misses before the keys they name.
    RunBuilder &unit(const QString &name, const QString &spelling, qint32 delayMs, std::vector<Miss> misses = {})
    {
        for (int i = 0; i < spelling.size(); ++i) {
            for (const Miss &miss : misses)
                if (miss.offset == i)
                    add(name, spelling, i, QChar(miss.typed), miss.outcome, delayMs);
            add(name, spelling, i, spelling[i], History::KeyOutcome::Direct, delayMs);
        }
        m_position += qint16(spelling.size());
        m_run.guides.back() += spelling;
        return *this;
    }

    // The same unit count times.
    RunBuilder &repeat(int count, const QString &name, const QString &spelling, qint32 delayMs,
                       std::vector<Miss> misses = {})
    {
        for (int i = 0; i < count; ++i)
            unit(name, spelling, delayMs, misses);
        return *this;
    }

    RunBuilder &finished(float point, const QDateTime &startedAt = {})
    {
        m_run.completed = true;
        m_run.point = point;
        m_run.startedAt = startedAt;
        return *this;
    }

    RunBuilder &file(const QString &path)
    {
        m_run.course = QStringLiteral("file");
        m_run.filePath = path;
        return *this;
    }

    History::RunRecord build() const { return m_run; }

private:
    void add(const QString &name, const QString &spelling, int offset, QChar typed,
             History::KeyOutcome outcome, qint32 delayMs)
    {
        History::KeyRecord key;
        key.sentence = m_sentence;
        key.position = qint16(m_position + offset);
        key.expected = spelling[offset];
        key.unit = name;
        key.spelling = spelling;
        key.typed = typed;
        key.outcome = outcome;
        key.delayMs = m_nextDelay >= 0 ? m_nextDelay : delayMs;
        m_nextDelay = -1;
        m_run.keys.push_back(key);
    }

    History::RunRecord m_run;
    qint16 m_sentence = -1;
    qint16 m_position = 1;
    qint32 m_nextDelay = -1;
};
