#pragma once

#include <QString>
#include <QtGlobal>

// One result as the game reports it: the fourteen fields of the registration request,
// decoded (the texts from Shift-JIS to Unicode) but not yet checked.
struct Submission
{
    QString name;     // Name: the nickname
    QString course;   // Cource: "normal", "special", "apply", "mania" or "file"
    qint32 allType = 0;  // AllType: keys typed
    qint32 trueType = 0; // TrueType: correct keys
    qint32 diffType = 0; // DiffType: wrong keys
    double parcent = 0;  // Parcent: accuracy in percent
    double speed = 0;    // Speed: keys per second
    double time = 0;     // Time: seconds
    double point = 0;    // Point: points
    QString password;    // Password: the eight-letter check code
    QString comment;     // Comment
    bool hiScore = false; // HiScore: a new personal best
    qint32 timeChk = 0;   // TimeChk: late time checks
    QString version;      // Version: "n.n.n"
};

// A submission the server has accepted, with where and when it came from. (Named
// apart from the game's Registration, the sequence that sends results.)
struct ReceivedResult
{
    Submission submission;
    qint64 receivedAtMs = 0; // milliseconds since the Unix epoch
    QString clientAddress;
};
