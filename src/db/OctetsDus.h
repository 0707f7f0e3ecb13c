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
// name and which the sheet's own read does not need. They are written into the rows that hold a key and
// no bytes yet ("UPDATE ... FROM" a list of keys and bytes, a few hundred keys a statement), so that rows
// another workstation wrote meanwhile under the same key get the same bytes and nothing else changes.
struct OctetsDus {
    QString procedure; // the failure is logged under its name
    QString table;
    QString cle;     // the key column (text; compared exactly, case included)
    QString colonne; // the bytes column
    QHash<QString, QByteArray> octets;
    // Keys whose bytes are a file's, read when they are written: a file that cannot be read then leaves its
    // rows without bytes, its failure (PathFileAccess) logged under `procedureFichiers`.
    QHash<QString, QString> fichiers;
    QString procedureFichiers;

    bool vide() const { return octets.isEmpty() && fichiers.isEmpty(); }

    // Whether a statement may read or write the bytes owed: it names the table, and the column or a star,
    // and is no read of the table's columns alone.
    bool concerne(const QString& sql) const;
};

// Written on the engine's own handle (one of the two, the other null), which nothing else uses meanwhile:
// inside the caller's transaction, or (`seuls`) in a transaction of their own that holds the table. ""
// when written, else the engine's message (their own transaction is then rolled back). The files that
// could not be read are added to `illisibles`, for the caller to log on its own thread.
QString ecrireOctetsDus(sqlite3* sqlite, pg_conn* serveur, const OctetsDus& dus, bool seuls,
                        QList<ErreurExecution>* illisibles);

// A file's bytes; null bytes, and `erreur` set (PathFileAccess under `procedure`), when it cannot be read.
QByteArray lireOctetsFichier(const QString& chemin, const QString& procedure,
                             std::optional<ErreurExecution>* erreur);
