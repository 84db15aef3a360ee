#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

// The clocks the server reads: a monotonic one for the rate limit, the wall clock for
// the time a registration arrived and for the log. Tests set both by hand.
struct ServerClock
{
    std::function<std::chrono::steady_clock::time_point()> monotonic;
    std::function<qint64()> wallMs; // milliseconds since the Unix epoch

    static ServerClock system();
};
