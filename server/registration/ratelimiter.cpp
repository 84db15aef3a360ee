#include "registration/ratelimiter.h"

RateLimiter::RateLimiter(int perMinute)
    : m_perMinute(perMinute)
{
}

bool RateLimiter::admit(const QString &client, TimePoint now)
{
    if (m_perMinute <= 0)
        return true;

    std::lock_guard lock(m_mutex);
    forgetIdleClients(now);
    std::deque<TimePoint> &times = m_admitted[client];
    while (!times.empty() && now - times.front() >= kWindow)
        times.pop_front();
    if (times.size() >= size_t(m_perMinute))
        return false;
    times.push_back(now);
    return true;
}

// Once a minute, drops the clients with nothing admitted in the last minute, so that the
// table holds only the recent clients.
void RateLimiter::forgetIdleClients(TimePoint now)
{
    if (now - m_lastSweep < kWindow)
        return;
    m_lastSweep = now;
    m_admitted.removeIf([now](const auto &entry) {
        return entry.value().empty() || now - entry.value().back() >= kWindow;
    });
}
