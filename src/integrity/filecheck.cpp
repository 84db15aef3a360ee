/*
 * Checks a built-in course's question file against a CRC-32 that a table fixes per course name,
 * and looks that value up by name; names outside the table are not checked.
 */
#include "filecheck.h"

#include "crc32.h"

#include <array>

namespace {

struct BuiltInFile
{
    QStringView course;
    QStringView crc;
};

constexpr std::array kBuiltInFiles{
    BuiltInFile{u"normal", u"FE08C0A2"},
    BuiltInFile{u"special", u"9511C25B"},
    BuiltInFile{u"apply", u"2F071125"},
    BuiltInFile{u"mania", u"EE70D6B8"},
};

} // namespace

FileCheckResult FileCheck(const GameFiles &files, const QString &strCourse)
{
    // The file is read before the name is matched against the table, so a course that is not built
    // in still costs one read.
    const std::optional<QString> crc = FileCRC(files.builtInCourse(strCourse));

    for (const BuiltInFile &file : kBuiltInFiles) {
        if (strCourse == file.course) {
            // A nullopt CRC, from a missing or unreadable file, falls to the failure the same as a
            // mismatch; only a match leaves the loop and passes.
            if (crc && *crc == file.crc)
                break;
            return FileCheckResult{false, QStringLiteral("警告"),
                                   QStringLiteral("データが不正です\r\n基本問題ファイルの内容の変更は禁止です")};
        }
    }
    return {};
}

std::optional<QString> builtInCourseCrc(QStringView strCourse)
{
    for (const BuiltInFile &file : kBuiltInFiles) {
        if (strCourse == file.course)
            return file.crc.toString();
    }
    return std::nullopt;
}
