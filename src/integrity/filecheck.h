#pragma once

#include "common/gamefiles.h"

#include <QString>
#include <QStringView>

#include <optional>

// The check that a built-in course's question file is the one shipped with the game.

struct FileCheckResult
{
    bool passed = true;
    QString caption; // of the warning, when the check failed
    QString text;
};

// Computes the CRC-32 of the built-in question file named after strCourse and compares
// it with the value fixed for the four built-in courses. Any other course name passes.
// A missing or unreadable built-in file fails like a changed one.
FileCheckResult FileCheck(const GameFiles &files, const QString &strCourse);

// The CRC-32 fixed for the built-in course of that name, as 8 hexadecimal digits;
// std::nullopt for any other name.
std::optional<QString> builtInCourseCrc(QStringView strCourse);
