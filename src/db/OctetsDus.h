#pragma once

#include "common/ErreurExecution.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <optional>

struct sqlite3;
struct pg_conn;

// Bytes the rows of a table are owed, by the text of a key column: a sheet's pictures, which its rows
// name and which the sheet's own read does not need, each read from its file when it is written. They go
// into the rows that hold a key and no bytes yet, so that rows another workstation wrote meanwhile under
// the same key get the same bytes and nothing else changes.
struct OctetsDus {
    QString procedure; // a failure to write is logged under its name
    QString table;
    QString cle;     // the key column (text; compared exactly, case included)
    QString colonne; // the bytes column
    // The file of each key's bytes: a file that cannot be read leaves its rows without bytes, its failure
    // (PathFileAccess) logged under `procedureFichiers`.
    QHash<QString, QString> fichiers;
    QString procedureFichiers;

    // Whether a statement may read or write the bytes owed: it names the table, and the column or a star,
    // and is no read of the table's columns alone.
    bool concerne(const QString& sql) const;
};

// Written on the engine's own handle (one of the two, the other null), which nothing else uses meanwhile:
// inside the caller's transaction, or (`seuls`) in a transaction of their own that holds the table. The
// failure to write (under `procedure`; their own transaction is then rolled back), if any, is returned;
// the files that could not be read are added to `illisibles`. Both are for the caller to log or throw on
// its own thread.
std::optional<ErreurExecution> ecrireOctetsDus(sqlite3* sqlite, pg_conn* serveur, const OctetsDus& dus,
                                               bool seuls, QList<ErreurExecution>* illisibles);

// A file's bytes; null bytes, and `erreur` set (PathFileAccess under `procedure`), when it cannot be read.
QByteArray lireOctetsFichier(const QString& chemin, const QString& procedure,
                             std::optional<ErreurExecution>* erreur);
