#pragma once

#include "questionlist.h"

#include <QString>

// Reading a question file into the question list.
//
// A question file is text in Shift-JIS or UTF-8 of records "sentence,romaji", one a
// line, and ends with the record "終わり" (with or without a romaji field). Fields are
// separated by a comma or by the end of a line; a field in double quotes may contain
// commas; spaces in front of a field are skipped, and so are blank lines.

struct LoadResult
{
    enum class Status {
        Loaded,
        CannotOpen,
        Empty,
        TooManyRecords,
        BadEncoding,
        NoEndMarker,
    };

    Status status = Status::Loaded;
    QString message; // what the player is told; empty when loaded

    bool ok() const { return status == Status::Loaded; }
};

// The message for a file whose last record is not the end marker.
inline const QString kNoEndMarkerMessage =
    QStringLiteral("データの形式が不正です。\r\n問題の最後には「終わり」という文字が必要です\r\n"
                   "基本問題を参考に作成しなおしてください");

// The question file of a course: for a built-in course the file of that name in the
// program's data folder, for "file" the player's own file.
QString questionFilePath(const QString &programFolder, const QString &strCourse,
                         const QString &strFilePath);

// Reads the file at path into list, replacing what it held. The load is accepted when
// the last record read is the end marker, or when the file stops right after an end
// marker's sentence field (a last line that holds only "終わり").
LoadResult FileLoad(QuestionList &list, const QString &path);
