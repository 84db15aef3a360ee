#pragma once

#include "registration/corereplay.h"
#include "store/store.h"

#include <QByteArray>
#include <QString>

// The replay of a verified result: its sentences as they were typed, with the wrong keys
// in red where they fell, a chart of the pace of each sentence, and the run played back
// in real time by CSS animations alone (each character lights up at its own moment from
// "GO!!", which is the moment the page is shown), so that the page needs no script.
namespace Pages {

// The address of a result's replay page.
QString replayAddress(qint64 id);

// The replay page of result, whose key log played back as run.
QString replay(const ReceivedResult &result, const CoreReplay::PlayedRun &run);

// A chart of keys per second in each sentence of run, as an inline SVG element: one bar
// a sentence, the course's average as a line across.
QString paceChart(const CoreReplay::PlayedRun &run);

// The run of result for a game to race against, as JSON (UTF-8):
//   "id", "name", "course", "point": the result
//   "totalMs"   from "GO!!" to the last key
//   "sentences" [{"shownAtMs", "doneAtMs"}, ...] the moments each sentence came up and
//               was typed to its end, in milliseconds since "GO!!"
//   "keys"      [[ms, sentence, position], ...] each key: milliseconds since "GO!!"
//               (below 0 during the count-down), 0-based sentence, and the characters
//               of that sentence's guide typed after it
QByteArray ghostJson(const ReceivedResult &result, const CoreReplay::PlayedRun &run);

} // namespace Pages
