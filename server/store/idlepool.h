#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// The reader connections a store keeps open between calls: a caller takes one for the
// length of a query and gives it back, and at most a few wait here, idle.
template<typename Connection>
class IdlePool
{
public:
    explicit IdlePool(std::size_t maxIdle) : m_maxIdle(maxIdle) {}

    // An idle connection, or nothing when the caller must open one.
    std::optional<Connection> take()
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.empty())
            return std::nullopt;
        Connection connection = std::move(m_idle.back());
        m_idle.pop_back();
        return connection;
    }

    // Keeps a connection that still works for the next caller; it is closed when
    // enough are idle already.
    void giveBack(Connection connection)
    {
        const std::lock_guard lock(m_mutex);
        if (m_idle.size() < m_maxIdle)
            m_idle.push_back(std::move(connection));
    }

private:
    const std::size_t m_maxIdle;
    std::mutex m_mutex;
    std::vector<Connection> m_idle;
};
