#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

namespace VerifiedRequest {
struct Services;
}

// The state that the screens share for the whole run of the program. One instance
// lives in the application (see app/), tests make a fresh one each. Everything is
// zero or empty at start. The names and widths are the ones the rest of the game
// and the saved files are built around: qint16 for the 16-bit counters and choices,
// qint32 for the clock and the personal bests, float for the single-precision results.
struct Globals
{
    // Course choice, written by the menu.
    QString strCourse;   // "normal", "special", "apply", "mania" or "file"
    QString strFilePath; // the player's own question file, for course "file"
    QString strIniPath;  // program folder + "/setting.ini"

    // Settings: spelling choices (0 first, 1 second, 2 third where a group has three).
    qint16 intZi = 0;
    qint16 intTi = 0;
    qint16 intTu = 0;
    qint16 intSi = 0;
    qint16 intFu = 0;
    qint16 intSya = 0;
    qint16 intZya = 0;
    qint16 intTya = 0;
    qint16 intLa = 0;
    qint16 intInputView = 0;  // 1: respell the guide to the choices above
    qint16 intNetRanking = 0; // 1: personal bests and ranking registration on
    qint16 imeSpellings = 0;  // 1: the matcher also accepts every spelling an input
                              // method accepts for the kana at hand ("ImeSpellings")
    qint16 playInfo = 1;      // 1: the play screen shows its status strip ("PlayInfo")
    qint16 kanaLine = 1;      // 1: the play screen shows the guide's kana reading ("KanaLine")
    qint16 ghost = 1;         // 1: the play screen races the best run of the course, when there is one ("Ghost")
    QString strUserName;      // net-ranking nickname
    // The daily-play dialog's random order: its source, a built-in course name or a file
    // of the practice library, empty for the first ("RandomSource"), and how many
    // sentences it draws ("RandomCount").
    QString randomSource;
    qint16 randomCount = 15;

    // Personal bests of the built-in courses.
    qint32 lngNormalHiScore = 0;
    qint32 lngSpecialHiScore = 0;
    qint32 lngApplyHiScore = 0;
    qint32 lngManiaHiScore = 0;

    // Course counters, reset when the play screen loads.
    qint16 intAllType = 0;  // keys typed in the course
    qint16 intDiffType = 0; // wrong keys of the course
    qint32 lngTime = 0;     // play clock in hundredths of a second
    qint16 intTimeChk = 0;  // time checks that came two or more seconds late
    QString strTimeSec;     // two-digit wall-clock seconds at the last time check

    // Course results, written by the evaluation.
    float sngSpeed = 0.0f;   // keys per second
    float sngPoint = 0.0f;   // points, may be negative
    float sngParcent = 0.0f; // accuracy in percent
    QString strRank;         // rank letters and plus marks
    QString strResult;       // the nine-line result text
    // The play clock the evaluation read: the time of the result text. The clock runs on
    // behind the result screen; the ranking request reports this time, and the check
    // code of it, so that it carries the result the player saw.
    qint32 evaluatedTime = 0;

    QString strComment; // the ranking comment last entered

    // The course last finished as the ranking server re-plays it: its key log, encoded
    // (integrity/replaylog.h), and the CRC-32 of its question file. Empty from the moment
    // a play screen loads until its course ends.
    QByteArray keyLog;
    quint32 keyLogFileCrc = 0;
    // How that log goes to the ranking server and is kept when the server cannot take
    // it (results/verifiedrequest.h): set by the program at start, by tests as they need;
    // without them nothing is sent.
    std::shared_ptr<const VerifiedRequest::Services> verifiedServices;

    // A practice course the player chose in the statistics window opened from the result
    // screen: the menu plays it once the play screen has closed.
    QString practiceCourseRequested;

    // Base address of the ranking server ("RankingServer" in setting.ini).
    QString rankingServer;
};
