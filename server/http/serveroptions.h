#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

// How the ranking server listens, how much it takes from one client and how long it waits
// for one. The defaults serve a public address: no client can hold a thread, and a slow or
// endless request is cut off at a deadline.
struct ServerOptions
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 8765; // 0: any free port
    // Registrations per minute from one client address, counting the game's requests and
    // the manual form together; 0 for no limit.
    int rateLimit = 30;
    // Threads that run the database work (registrations and the pages read from the store).
    // The connections themselves are all served by one event loop.
    int threads = 16;
    // Peers whose X-Forwarded-For header names the client: reverse proxies in front. They are
    // exempt from the limit of connections per address.
    QStringList trustedProxies;

    // Time for a request to arrive whole, header and body, from its first byte (from the
    // connection's opening for its first request).
    std::chrono::milliseconds requestTimeout{10000};
    // Time a kept-alive connection may wait for its next request.
    std::chrono::milliseconds idleTimeout{5000};
    // Header fields of one request, and the bytes of its whole header (request line included).
    int maxHeaderCount = 100;
    int maxHeaderBytes = 16 * 1024;
    // Open connections from one client address; 0 for no limit.
    int connectionsPerAddress = 32;
    // Open connections in all.
    int maxConnections = 4096;
};
