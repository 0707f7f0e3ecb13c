#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

struct sqlite3;
struct pg_conn;

// Bytes the rows of a table are owed, by the text of a key column: a sheet's pictures, which its rows
// name and which the sheet's own read does not need. They are written into the rows that hold a key and
// no bytes yet ("UPDATE ... FROM" a list of keys and bytes, a few hundred keys a statement), so that rows
// another workstation wrote meanwhile under the same key get the same bytes and nothing else changes.
struct OctetsDus {
    QString procedure; // the failure is logged under its name
    QString table;
    QString cle;     // the key column (text; compared exactly, case included)
    QString colonne; // the bytes column
    QHash<QString, QByteArray> octets;

    // Whether a statement may read or write the bytes owed: it names the table, and the column or a star,
    // and is no read of the table's columns alone.
    bool concerne(const QString& sql) const;
};

// Written on the engine's own handle (one of the two, the other null), which nothing else uses meanwhile:
// inside the caller's transaction, or (`seuls`) in a transaction of their own that holds the table. ""
// when written, else the engine's message (their own transaction is then rolled back).
QString ecrireOctetsDus(sqlite3* sqlite, pg_conn* serveur, const OctetsDus& dus, bool seuls);
