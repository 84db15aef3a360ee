#pragma once

#include "http/serveroptions.h"

#include <QString>
#include <QStringList>

// The command line of sorakey-server.
namespace CommandLine {

struct Parsed
{
    enum class Action { Serve, Help, Refuse };

    Action action = Action::Serve;
    ServerOptions server;
    QString database = QStringLiteral("ranking.db"); // an SQLite file, or postgresql://...
    QString text; // the help for Help, what is wrong for Refuse
};

// Reads arguments (the program's name first). threadsByDefault is the number of database
// threads when --threads is not given.
Parsed parse(const QStringList &arguments, int threadsByDefault);

} // namespace CommandLine
