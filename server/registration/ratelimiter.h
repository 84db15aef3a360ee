#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <mutex>

// At most a number of registrations per minute from one client address, over a sliding
// window: a registration is admitted when fewer than that many were admitted from the
// same address in the minute before it. Safe to call from several threads.
class RateLimiter
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::minutes kWindow{1};

    // perMinute 0 admits everything.
    explicit RateLimiter(int perMinute);

    // Whether a registration from client at now is admitted; an admitted one counts
    // against the client's next minute.
    bool admit(const QString &client, TimePoint now);

private:
    void forgetIdleClients(TimePoint now);

    const int m_perMinute;
    std::mutex m_mutex;
    QHash<QString, std::deque<TimePoint>> m_admitted; // per client, oldest first
    TimePoint m_lastSweep;
};
