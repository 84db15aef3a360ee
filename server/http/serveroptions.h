#pragma once

#include <QString>
#include <QStringList>

// How the ranking server listens and how much it takes from one client.
struct ServerOptions
{
    QString listenAddress = QStringLiteral("127.0.0.1");
    int port = 8765; // 0: any free port
    // Registrations per minute from one client address, counting the game's requests and
    // the manual form together; 0 for no limit.
    int rateLimit = 30;
    int threads = 1; // requests answered at the same time
    // Peers whose X-Forwarded-For header names the client: reverse proxies in front.
    QStringList trustedProxies;
};
