#include "commandline.h"

#include <QCommandLineParser>

namespace CommandLine {

namespace {

// The value of option as a whole number from min to max; false when it is not one.
bool readNumber(const QCommandLineParser &parser, const QCommandLineOption &option, int min, int max, int &out)
{
    if (!parser.isSet(option))
        return true;
    bool ok = false;
    const int value = parser.value(option).toInt(&ok);
    if (!ok || value < min || value > max)
        return false;
    out = value;
    return true;
}

} // namespace

Parsed parse(const QStringList &arguments, int threadsByDefault)
{
    Parsed parsed;
    parsed.server.threads = threadsByDefault;

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The Sorakey ranking server: takes the game's registrations at\n"
                       "/cgi-bin/senddata/senddata.cgi, keeps them in a database and serves the pages\n"
                       "/ (home), /ranking, /player?name=... and /regist (manual registration).\n"
                       "Logs one line per request on standard error; SIGINT or SIGTERM stops it."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help."));
    const QCommandLineOption listen(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on; 0.0.0.0 for every IPv4 interface "
                                                   "(default: 127.0.0.1)."),
                                    QStringLiteral("ADDR"));
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port, 0 for any free one (default: 8765)."),
                                  QStringLiteral("N"));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Database: the path of an SQLite file, created when missing, or a "
                                               "postgresql://user:password@host/name address (default: ranking.db)."),
                                QStringLiteral("URL"));
    const QCommandLineOption rateLimit(QStringLiteral("rate-limit"),
                                       QStringLiteral("Registrations per minute accepted from one client address, "
                                                      "game and form together; 0 for no limit (default: 30)."),
                                       QStringLiteral("N"));
    const QCommandLineOption threads(QStringLiteral("threads"),
                                     QStringLiteral("Threads for the database work: registrations and the pages "
                                                    "read from the database. The connections are all served by one "
                                                    "event loop (default: %1).")
                                         .arg(threadsByDefault),
                                     QStringLiteral("N"));
    const ServerOptions defaults;
    const QCommandLineOption requestTimeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("Seconds for a request to arrive whole, header and body; a slower one is answered "
                       "408 and closed (default: %1).")
            .arg(defaults.requestTimeout.count() / 1000),
        QStringLiteral("S"));
    const QCommandLineOption idleTimeout(
        QStringLiteral("idle-timeout"),
        QStringLiteral("Seconds a kept-alive connection may wait for its next request (default: %1).")
            .arg(defaults.idleTimeout.count() / 1000),
        QStringLiteral("S"));
    const QCommandLineOption maxHeaders(
        QStringLiteral("max-headers"),
        QStringLiteral("Header fields of one request; more are answered 431 (default: %1).").arg(defaults.maxHeaderCount),
        QStringLiteral("N"));
    const QCommandLineOption maxHeaderBytes(
        QStringLiteral("max-header-bytes"),
        QStringLiteral("Bytes of one request's header, request line included; more are answered 431 (default: %1).")
            .arg(defaults.maxHeaderBytes),
        QStringLiteral("N"));
    const QCommandLineOption connectionsPerAddress(
        QStringLiteral("connections-per-address"),
        QStringLiteral("Open connections from one client address, trusted proxies apart; 0 for no limit "
                       "(default: %1).")
            .arg(defaults.connectionsPerAddress),
        QStringLiteral("N"));
    const QCommandLineOption maxConnections(
        QStringLiteral("max-connections"),
        QStringLiteral("Open connections in all (default: %1).").arg(defaults.maxConnections), QStringLiteral("N"));
    const QCommandLineOption trustedProxy(QStringLiteral("trusted-proxy"),
                                          QStringLiteral("A reverse proxy in front of the server: for requests from "
                                                         "this address, the last address of X-Forwarded-For is the "
                                                         "client. May be given more than once (default: none)."),
                                          QStringLiteral("ADDR"));
    parser.addOptions({help, listen, port, db, rateLimit, threads, trustedProxy, requestTimeout, idleTimeout,
                       maxHeaders, maxHeaderBytes, connectionsPerAddress, maxConnections});

    const auto refuse = [&](const QString &what) {
        parsed.action = Parsed::Action::Refuse;
        parsed.text = what + QStringLiteral("\nTry --help.");
        return parsed;
    };
    if (!parser.parse(arguments))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        parsed.action = Parsed::Action::Help;
        parsed.text = parser.helpText();
        return parsed;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()));

    if (parser.isSet(listen))
        parsed.server.listenAddress = parser.value(listen);
    if (parsed.server.listenAddress.isEmpty())
        return refuse(QStringLiteral("--listen needs an address."));
    if (!readNumber(parser, port, 0, 65535, parsed.server.port))
        return refuse(QStringLiteral("--port must be a number from 0 to 65535."));
    if (parser.isSet(db))
        parsed.database = parser.value(db);
    if (parsed.database.isEmpty())
        return refuse(QStringLiteral("--db needs a database."));
    if (!readNumber(parser, rateLimit, 0, 1000000, parsed.server.rateLimit))
        return refuse(QStringLiteral("--rate-limit must be a number, 0 or more."));
    if (!readNumber(parser, threads, 1, 1024, parsed.server.threads))
        return refuse(QStringLiteral("--threads must be a number from 1 to 1024."));
    parsed.server.trustedProxies = parser.values(trustedProxy);

    int seconds = int(parsed.server.requestTimeout.count() / 1000);
    if (!readNumber(parser, requestTimeout, 1, 3600, seconds))
        return refuse(QStringLiteral("--request-timeout must be a number of seconds from 1 to 3600."));
    parsed.server.requestTimeout = std::chrono::seconds(seconds);
    seconds = int(parsed.server.idleTimeout.count() / 1000);
    if (!readNumber(parser, idleTimeout, 1, 3600, seconds))
        return refuse(QStringLiteral("--idle-timeout must be a number of seconds from 1 to 3600."));
    parsed.server.idleTimeout = std::chrono::seconds(seconds);
    if (!readNumber(parser, maxHeaders, 1, 10000, parsed.server.maxHeaderCount))
        return refuse(QStringLiteral("--max-headers must be a number from 1 to 10000."));
    if (!readNumber(parser, maxHeaderBytes, 1024, 1024 * 1024, parsed.server.maxHeaderBytes))
        return refuse(QStringLiteral("--max-header-bytes must be a number from 1024 to 1048576."));
    if (!readNumber(parser, connectionsPerAddress, 0, 1000000, parsed.server.connectionsPerAddress))
        return refuse(QStringLiteral("--connections-per-address must be a number, 0 or more."));
    if (!readNumber(parser, maxConnections, 1, 1000000, parsed.server.maxConnections))
        return refuse(QStringLiteral("--max-connections must be a number from 1 to 1000000."));
    return parsed;
}

} // namespace CommandLine
