#pragma once

#include <QByteArray>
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

// What the server found out about a stored result.
enum class Verdict {
    // Sent without a key log (the fourteen fields of older games, the manual form): its
    // figures agree with each other, but nothing shows that they were typed. Ranked
    // only in the ranking of every result.
    Unverified,
    // Its key log re-played to the figures sent, with the timing of a person. Ranked
    // in both rankings.
    Verified,
    // Its key log re-played to the figures sent, but its timing did not look like a
    // person's (heldReason says why). Never ranked; shown on the player's page.
    Held,
};

// A verdict as the stores and the answers of /api/v2/results write it.
inline QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Verified:
        return QStringLiteral("verified");
    case Verdict::Held:
        return QStringLiteral("held");
    case Verdict::Unverified:
        break;
    }
    return QStringLiteral("unverified");
}

inline Verdict verdictOf(const QString &text)
{
    if (text == QLatin1String("verified"))
        return Verdict::Verified;
    if (text == QLatin1String("held"))
        return Verdict::Held;
    return Verdict::Unverified;
}

// A submission the server has accepted, with where and when it came from. (Named
// apart from the game's Registration, the sequence that sends results.)
struct ReceivedResult
{
    Submission submission;
    qint64 receivedAtMs = 0; // milliseconds since the Unix epoch
    QString clientAddress;
    Verdict verdict = Verdict::Unverified;
    QString heldReason; // a KeyTiming reason code, for a held result
    // The key log as the game sent it (compressed), for a verified or held result; kept
    // in a table of its own. Empty when read back from a store: keyLog() reads it.
    QByteArray keyLog;
    // The spelling settings the key log was typed with, kept beside it ("zi=0&ti=1&...").
    QString spelling;
    qint64 id = 0; // the store's number of the result, once stored and read back
};
