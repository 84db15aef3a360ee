#pragma once

#include "common/globals.h"
#include "integrity/replaylog.h"
#include "results/evaluation.h"
#include "results/rankingrequest.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// A course played again from its key log: the same course run, matcher, respelling and
// evaluation as the game, fed the logged keys at their logged moments by a clock made
// from the log. What comes out is every figure the game worked out, so that the ranking
// server can take a result only when its own re-play gives the values the game sent.
namespace CourseReplay {

// What shaped the guides and the judging of the keys: the course (the respelling is
// never used on "mania"), the nine spelling choices, the respelling switch
// (InputView) and the input-method spellings (ImeSpellings), as setting.ini names them.
struct Settings
{
    QString course;
    qint16 zi = 0, ti = 0, tu = 0, si = 0, fu = 0, sya = 0, zya = 0, tya = 0, la = 0;
    qint16 inputView = 0;
    qint16 imeSpellings = 0;

    // The settings of the course in g.
    static Settings of(const Globals &g);
    // Puts the course and these settings into g, as the course run reads them.
    void applyTo(Globals &g) const;
    // The nine choices and the two switches by their names in setting.ini.
    QList<std::pair<QString, qint16>> named() const;

    friend bool operator==(const Settings &, const Settings &) = default;
};

enum class Status {
    Finished,     // the log plays the course to its end marker
    FileRefused,  // the question file does not load as a course
    NotFinished,  // the log ends before the course does
    Inconsistent, // the log does not fit the course: a key after the end, a sentence
                  // mark where no sentence came up, or none where one did
};

struct Outcome
{
    Status status = Status::Inconsistent;
    QString problem; // what went wrong, for the server's log; empty when finished

    // The counters the evaluation read and the figures, rank and check code it gave.
    CourseCounters counters;
    CourseFigures figures;
    QString rank;
    std::optional<QString> checkCode;

    // For the plausibility checks: each key's milliseconds since the key before it (the
    // first key's since Start), in the order typed, and the moments each sentence came
    // up, in milliseconds from Start ("GO!!" for the first).
    std::vector<qint64> keyIntervalsMs;
    std::vector<qint64> sentenceShownAtMs;
    qint64 goAtMs = 0;

    bool finished() const { return status == Status::Finished; }
};

// Plays the course of questionFile (the bytes of the file, as shipped) with settings
// over the log.
Outcome replay(QByteArrayView questionFile, const Settings &settings, const ReplayLog::Log &log);

// The fields the re-play works out, AllType to Password, as the 14-field request writes
// them; std::nullopt when the course did not finish or has no check code.
std::optional<QList<RankingRequest::Field>> resultFields(const Outcome &outcome);

} // namespace CourseReplay
