/*
 * Feeds CommandLine::parse argument lists shaped like a process's own and checks the Parsed it
 * returns: the action (serve, help or refuse), the server options and database it fills, and its
 * text, which holds the help or the reason for a refusal. The thread count defaults to parse's
 * second argument, and the other limits are compared with a default ServerOptions. Each refusal
 * case holds one bad input and the word its message must name.
 */
#include "casename.h"
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

// The program name goes first, so only the given words are read as options; a bare word after it
// is refused as stray.
QStringList arguments(const std::vector<const char *> &given)
{
    QStringList list{QStringLiteral("sorakey-server")};
    for (const char *argument : given)
        list.append(QString::fromUtf8(argument));
    return list;
}

TEST(CommandLine, DefaultsListenOnTheLoopbackAtTheGamesPort)
{
    // No --threads is given, so the count is the 6 passed in; in the next test, --threads 16
    // overrides the 2 passed there.
    const CommandLine::Parsed parsed = CommandLine::parse(arguments({}), 6);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Serve) << parsed.text.toStdString();
    EXPECT_EQ(parsed.server.listenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(parsed.server.port, 8765);
    EXPECT_EQ(parsed.database, QStringLiteral("ranking.db"));
    EXPECT_EQ(parsed.server.rateLimit, 30);
    EXPECT_EQ(parsed.server.threads, 6);
    EXPECT_TRUE(parsed.server.trustedProxies.isEmpty());
    // These limits need only match ServerOptions' own defaults, so changing those defaults needs
    // no change here.
    const ServerOptions defaults;
    EXPECT_EQ(parsed.server.requestTimeout, defaults.requestTimeout);
    EXPECT_EQ(parsed.server.idleTimeout, defaults.idleTimeout);
    EXPECT_EQ(parsed.server.maxHeaderCount, defaults.maxHeaderCount);
    EXPECT_EQ(parsed.server.maxHeaderBytes, defaults.maxHeaderBytes);
    EXPECT_EQ(parsed.server.connectionsPerAddress, defaults.connectionsPerAddress);
    EXPECT_EQ(parsed.server.maxConnections, defaults.maxConnections);
}

TEST(CommandLine, TakesEveryOption)
{
    // --trusted-proxy is given once as two words and once with '=', and the two values accumulate
    // in order instead of the last one winning.
    const CommandLine::Parsed parsed = CommandLine::parse(
        arguments({"--listen", "0.0.0.0", "--port", "0", "--db", "postgresql://ranking@db/sorakey", "--rate-limit", "0",
                   "--threads", "16", "--trusted-proxy", "10.0.0.2", "--trusted-proxy=10.0.0.3", "--request-timeout",
                   "20", "--idle-timeout", "2", "--max-headers", "50", "--max-header-bytes", "8192",
                   "--connections-per-address", "0", "--max-connections", "100"}),
        2);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Serve) << parsed.text.toStdString();
    EXPECT_EQ(parsed.server.listenAddress, QStringLiteral("0.0.0.0"));
    // Zero is taken for --port, --rate-limit and --connections-per-address, while the table below
    // refuses it for --threads, --request-timeout, --max-headers and --max-connections.
    EXPECT_EQ(parsed.server.port, 0);
    EXPECT_EQ(parsed.database, QStringLiteral("postgresql://ranking@db/sorakey"));
    EXPECT_EQ(parsed.server.rateLimit, 0);
    EXPECT_EQ(parsed.server.threads, 16);
    EXPECT_EQ(parsed.server.trustedProxies, QStringList({QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));
    EXPECT_EQ(parsed.server.requestTimeout, std::chrono::seconds(20));
    EXPECT_EQ(parsed.server.idleTimeout, std::chrono::seconds(2));
    EXPECT_EQ(parsed.server.maxHeaderCount, 50);
    EXPECT_EQ(parsed.server.maxHeaderBytes, 8192);
    EXPECT_EQ(parsed.server.connectionsPerAddress, 0);
    EXPECT_EQ(parsed.server.maxConnections, 100);
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const CommandLine::Parsed parsed = CommandLine::parse(arguments({"--help"}), 2);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Help);
    // Each of the twelve options set in TakesEveryOption must appear here, so a new option belongs
    // in both lists.
    for (const char *option : {"--listen", "--port", "--db", "--rate-limit", "--threads", "--trusted-proxy",
                               "--request-timeout", "--idle-timeout", "--max-headers", "--max-header-bytes",
                               "--connections-per-address", "--max-connections"})
        EXPECT_TRUE(parsed.text.contains(QLatin1String(option))) << option;
}

struct RefusedCase
{
    const char *name;
    std::vector<const char *> arguments;
    const char *named; // what the message names
};

class CommandLineRefusalTest : public testing::TestWithParam<RefusedCase>
{
};

TEST_P(CommandLineRefusalTest, SaysWhatIsWrong)
{
    const CommandLine::Parsed parsed = CommandLine::parse(arguments(GetParam().arguments), 2);
    EXPECT_EQ(parsed.action, CommandLine::Parsed::Action::Refuse);
    EXPECT_TRUE(parsed.text.contains(QLatin1String(GetParam().named))) << parsed.text.toStdString();
}

// Bounds shown: --port 65536 is refused while 0 passes; --max-header-bytes 100 is refused while
// 8192 passes; -1 is refused where 0 passes. The last three cases expect only the bare word, so
// those messages may name the option without its dashes or quote the stray argument.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefusalTest,
    testing::Values(RefusedCase{"PortNotANumber", {"--port", "http"}, "--port"},
                    RefusedCase{"PortTooHigh", {"--port", "65536"}, "--port"},
                    RefusedCase{"NegativeRateLimit", {"--rate-limit", "-1"}, "--rate-limit"},
                    RefusedCase{"NoThreads", {"--threads", "0"}, "--threads"},
                    RefusedCase{"EmptyDatabase", {"--db", ""}, "--db"},
                    RefusedCase{"NoRequestTime", {"--request-timeout", "0"}, "--request-timeout"},
                    RefusedCase{"IdleTimeNotANumber", {"--idle-timeout", "5s"}, "--idle-timeout"},
                    RefusedCase{"NoHeaders", {"--max-headers", "0"}, "--max-headers"},
                    RefusedCase{"HeaderBytesTooFew", {"--max-header-bytes", "100"}, "--max-header-bytes"},
                    RefusedCase{"NegativeConnectionsPerAddress", {"--connections-per-address", "-1"},
                                "--connections-per-address"},
                    RefusedCase{"NoConnections", {"--max-connections", "0"}, "--max-connections"},
                    RefusedCase{"EmptyAddress", {"--listen="}, "--listen"},
                    RefusedCase{"ValueMissing", {"--port"}, "port"},
                    RefusedCase{"UnknownOption", {"--verbose"}, "verbose"},
                    RefusedCase{"StrayArgument", {"ranking.db"}, "ranking.db"}),
    caseName);

} // namespace
