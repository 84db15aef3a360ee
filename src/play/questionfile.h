#pragma once

#include "input/romajimatcher.h"
#include "questionlist.h"

#include <QByteArrayView>
#include <QString>

// Reading a question file into the question list.
//
// A question file is text in Shift-JIS or UTF-8 of records "sentence,romaji", one a
// line, and ends with the record "終わり" (with or without a romaji field). The two
// fields of a line are separated by a comma; a field in double quotes may contain
// commas; spaces in front of a field are skipped, and so are blank lines. A line holds
// exactly two fields, except a bare "終わり" line, which is a record with an empty
// romaji (and, as the last line, the end marker that is not counted). A romaji is typed
// on a romaji keyboard, so it holds printable ASCII only; the end marker's, never typed,
// may hold anything.

struct QuestionFileLimits
{
    // Far more than any course needs (513 long records take about 100 KiB).
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // No longer romaji could be typed to its end; sentences have the same bound.
    static constexpr qsizetype kMaxFieldLength = RomajiMatcher::kMaxGuideLength;
};

struct LoadResult
{
    enum class Status {
        Loaded,
        CannotOpen,
        Empty,
        TooManyRecords,
        BadEncoding,
        NoEndMarker,
        MalformedLine, // a line with one field, or with more than two
        TooLarge,      // a file over QuestionFileLimits::kMaxFileBytes
        RecordTooLong, // a field over QuestionFileLimits::kMaxFieldLength characters
    };

    Status status = Status::Loaded;
    QString message; // what the player is told; empty when loaded

    bool ok() const { return status == Status::Loaded; }
};

// The message for a file whose last record is not the end marker.
inline const QString kNoEndMarkerMessage =
    QStringLiteral("データの形式が不正です。\r\n問題の最後には「終わり」という文字が必要です\r\n"
                   "基本問題を参考に作成しなおしてください");

// The message for a file whose first record is the end marker: a course of no sentence.
inline const QString kNoSentenceMessage =
    QStringLiteral("問題がありません。\r\n最初の問題が「終わり」になっています。");

// Reads the file at path into list, replacing what it held, one record a line. The
// load is accepted when the last record is the end marker: "終わり,romaji" is counted
// in intQuestionCount, a last line that holds only "終わり" is not counted but stands
// in row intQuestionCount. Reading stops at the first line that cannot be a record;
// messages about a line name its 1-based number in the file, blank lines included.
LoadResult FileLoad(QuestionList &list, const QString &path);

// The same for the bytes of a question file, read already (the ranking server holds the
// built-in courses in memory). Messages name no file.
LoadResult loadQuestionText(QuestionList &list, QByteArrayView bytes);

// Whether the file at path would start a course: it loads, and its first record is not
// the end marker (a course would play the marker as a sentence). Nothing is kept; the
// course reads the file again when it starts. Failures carry the message of the load, or
// kNoSentenceMessage, with the status Empty.
LoadResult checkQuestionFile(const QString &path);
