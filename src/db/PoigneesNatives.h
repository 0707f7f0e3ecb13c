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
