#include "common/waittime.h"

#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The wait lasts at least as long as asked, and the events that come meanwhile run.
TEST(WaitTime, LetsEventsRunWhileItWaits)
{
    QElapsedTimer clock;
    clock.start();
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    WaitTime(30);
    EXPECT_TRUE(ran);
    EXPECT_GT(clock.elapsed(), 30);
}

} // namespace
