#include <QCoreApplication>

#include <gtest/gtest.h>

#include <csignal>

// The server tests run the server in the test process and talk to it over the loopback
// interface; the game's download needs an application object.
int main(int argc, char *argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
