#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <libpq-fe.h>
#include <sqlite3.h>

// The engines' own handles behind Qt's drivers, for what the drivers do not offer (SQLite's functions and
// limits, libpq's socket state and binary parameters). For the database layer's sources only: the rest of
// the program goes through Connexion.
namespace PoigneesNatives {

// Every SQLite connection of the program: its wait for a file another writer holds (ms: a business write's
// bound, and a long transaction's, AttenteVerrou), and a desktop's
// share of memory: 64 MB of page cache (SQLite's default is 2 MB, less than the withdrawals of a year) and
// the file read through a 256 MB map rather than copied page by page. Both are per connection and grow only
// as pages are read.
constexpr int AttenteVerrouSQLite = 10000;
constexpr int AttenteLongueSQLite = 30000;
constexpr const char* ReglagesSQLite = "PRAGMA cache_size=-65536; PRAGMA mmap_size=268435456";

// The connection's sqlite3 handle; null on another engine or before it opens.
inline sqlite3* sqlite(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(v.data());
}

// The connection's libpq handle; null on another engine or before it opens.
inline PGconn* postgresql(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type after the structure behind libpq's typedef.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(v.data());
}

} // namespace PoigneesNatives
