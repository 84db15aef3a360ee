/*
 * Holds the five courses a result may name, built once as a function-local static, and finds one
 * by exact name with a linear scan.
 */
#include "registration/courses.h"

namespace Courses {

const QList<CourseInfo> &all()
{
    static const QList<CourseInfo> courses{
        {QStringLiteral("normal"), QStringLiteral("ノーマル"), QStringLiteral("ことわざなど誰でも楽しめる標準的な内容")},
        {QStringLiteral("special"), QStringLiteral("スペシャル"), QStringLiteral("記号や数字も使った特殊なもの")},
        {QStringLiteral("apply"), QStringLiteral("アプライ"), QStringLiteral("ことわざ第2弾。比較的簡単かも")},
        {QStringLiteral("mania"), QStringLiteral("マニア"), QStringLiteral("PC関連の用語。ShiftとSpaceを使わないとクリアできない")},
        {QStringLiteral("file"), QStringLiteral("ファイル"), QStringLiteral("自分の用意した問題ファイルでの記録")},
    };
    return courses;
}

const CourseInfo *find(const QString &name)
{
    for (const CourseInfo &course : all()) {
        // The pointer returned points into the static list, so it stays valid for the rest of the
        // program.
        if (course.name == name)
            return &course;
    }
    return nullptr;
}

} // namespace Courses
