/*
 * Chooses a backend from the URL's scheme and wraps it in the caching store.
 */
#include "store/store.h"

#include "store/cachedstore.h"
#include "store/postgresstore.h"
#include "store/sqlitestore.h"

std::unique_ptr<RankingStore> openDatabase(const QString &url, QString *error)
{
    QString ignored;
    // A null error is pointed at a local string, so the opening code can always write to it.
    if (!error)
        error = &ignored;
    if (url.isEmpty()) {
        *error = QStringLiteral("no database given");
        return nullptr;
    }
    if (url.startsWith(QStringLiteral("postgresql://")) || url.startsWith(QStringLiteral("postgres://")))
        return PostgresStore::open(url, error);
    // Any other text, including a URL with some other scheme, goes to SqliteStore::open.
    return SqliteStore::open(url, error);
}

std::unique_ptr<RankingStore> openStore(const QString &url, QString *error)
{
    std::unique_ptr<RankingStore> database = openDatabase(url, error);
    if (!database)
        return nullptr;
    return std::make_unique<CachedStore>(std::move(database));
}
