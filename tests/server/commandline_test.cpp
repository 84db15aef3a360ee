#include "casename.h"
#include "commandline.h"

#include <gtest/gtest.h>

namespace {

QStringList arguments(const std::vector<const char *> &given)
{
    QStringList list{QStringLiteral("sorakey-server")};
    for (const char *argument : given)
        list.append(QString::fromUtf8(argument));
    return list;
}

TEST(CommandLine, DefaultsListenOnTheLoopbackAtTheGamesPort)
{
    const CommandLine::Parsed parsed = CommandLine::parse(arguments({}), 6);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Serve) << parsed.text.toStdString();
    EXPECT_EQ(parsed.server.listenAddress, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(parsed.server.port, 8765);
    EXPECT_EQ(parsed.database, QStringLiteral("ranking.db"));
    EXPECT_EQ(parsed.server.rateLimit, 30);
    EXPECT_EQ(parsed.server.threads, 6);
    EXPECT_TRUE(parsed.server.trustedProxies.isEmpty());
}

TEST(CommandLine, TakesEveryOption)
{
    const CommandLine::Parsed parsed = CommandLine::parse(
        arguments({"--listen", "0.0.0.0", "--port", "0", "--db", "postgresql://ranking@db/sorakey", "--rate-limit", "0",
                   "--threads", "16", "--trusted-proxy", "10.0.0.2", "--trusted-proxy=10.0.0.3"}),
        2);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Serve) << parsed.text.toStdString();
    EXPECT_EQ(parsed.server.listenAddress, QStringLiteral("0.0.0.0"));
    EXPECT_EQ(parsed.server.port, 0);
    EXPECT_EQ(parsed.database, QStringLiteral("postgresql://ranking@db/sorakey"));
    EXPECT_EQ(parsed.server.rateLimit, 0);
    EXPECT_EQ(parsed.server.threads, 16);
    EXPECT_EQ(parsed.server.trustedProxies, QStringList({QStringLiteral("10.0.0.2"), QStringLiteral("10.0.0.3")}));
}

TEST(CommandLine, HelpNamesEveryOption)
{
    const CommandLine::Parsed parsed = CommandLine::parse(arguments({"--help"}), 2);
    ASSERT_EQ(parsed.action, CommandLine::Parsed::Action::Help);
    for (const char *option : {"--listen", "--port", "--db", "--rate-limit", "--threads", "--trusted-proxy"})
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

INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRefusalTest,
    testing::Values(RefusedCase{"PortNotANumber", {"--port", "http"}, "--port"},
                    RefusedCase{"PortTooHigh", {"--port", "65536"}, "--port"},
                    RefusedCase{"NegativeRateLimit", {"--rate-limit", "-1"}, "--rate-limit"},
                    RefusedCase{"NoThreads", {"--threads", "0"}, "--threads"},
                    RefusedCase{"EmptyDatabase", {"--db", ""}, "--db"},
                    RefusedCase{"EmptyAddress", {"--listen="}, "--listen"},
                    RefusedCase{"ValueMissing", {"--port"}, "port"},
                    RefusedCase{"UnknownOption", {"--verbose"}, "verbose"},
                    RefusedCase{"StrayArgument", {"ranking.db"}, "ranking.db"}),
    caseName);

} // namespace
