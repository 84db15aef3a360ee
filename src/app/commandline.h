#pragma once

#include "common/gamefiles.h"

#include <QStringList>

#include <cstdio>

// What the program does when started with options instead of as the game: reports on
// the player's history and writes a practice course, without a window and without
// sound, so that it runs where there is no display.
//
//   sorakey --report           the weakest units, the confusions and the progress per course
//   sorakey --report --json    the same as JSON
//   sorakey --practice FILE    writes a practice course to FILE
//   sorakey --help             lists these
//
// Each reads the history.db that the game started from the same folder uses.
namespace CommandLine {

// Whether arguments (without the program's name) ask for the command line rather than
// the game: any of its options comes first.
bool isCommand(const QStringList &arguments);

// Runs the command and returns the program's exit code: 0 when done, 1 when there is no
// history or it cannot be read or written (said on err), 2 for options it does not know.
int run(const QStringList &arguments, const GameFiles &files, std::FILE *out = stdout, std::FILE *err = stderr);

} // namespace CommandLine
