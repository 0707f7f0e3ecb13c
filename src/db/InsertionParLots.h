#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

class Connexion;

// Rows written into one table in statements of many rows ("INSERT ... VALUES (...), (...)"): full lots as
// rows come, then what is left in lots of halving sizes, so that a few statements of fixed sizes serve
// every count of rows. Lots stay within the backend's limit on bound values.
//
// The values go to the engine without Qt's per-value cost: on SQLite each size of lot is prepared once on
// the connection's own handle and bound natively; on PostgreSQL, inside a transaction, a lot is one COPY
// in the binary format when every column is of a type it is written for (whole and real numbers, flags,
// texts, bytes: the table's types read once per writer) and every value is one its column takes as it
// stands, else one parameterised statement whose texts and numbers go as text and whose bytes go as
// binary values (never as escaped text the server must parse). A lot that fails is named by its INSERT
// either way. Values of other kinds, a PostgreSQL connection outside a
// transaction (whose loss the layer handles) or one still busy with another result go through the
// layer's kept statements, with the same values stored. terminer() writes the last rows; rows not yet
// written when the object goes without it are dropped.
class InsertionParLots {
public:
    InsertionParLots(Connexion& connexion, const QString& table, const QStringList& colonnes);
    ~InsertionParLots();
    InsertionParLots(const InsertionParLots&) = delete;
    InsertionParLots& operator=(const InsertionParLots&) = delete;
    // One row, a value per column in their order.
    void ajouter(const QVariantList& ligne);
    void terminer();

private:
    struct Natif;
    void ecrire(qsizetype lignes);
    // The statement of a lot, its values marked "?" (the layer's) or "$n" (libpq's).
    QString texte(qsizetype lignes, bool numerotes) const;
    bool ecrireSQLite(qsizetype lignes, qsizetype n);
    bool ecrirePostgreSQL(qsizetype lignes, qsizetype n);
    bool copierPostgreSQL(struct pg_conn* poignee, qsizetype lignes, qsizetype n);
    [[noreturn]] void echecPostgreSQL(const QString& erreur, qsizetype lignes, qsizetype n);

    Connexion& m_connexion;
    QString m_table;
    QString m_entete;
    QStringList m_colonnes;
    qsizetype m_parLot;
    QVariantList m_valeurs;
    std::unique_ptr<Natif> m_natif;
};

// Empties a work table (rows rebuilt at every use): DELETE on SQLite; on a server, inside a transaction,
// TRUNCATE, which leaves no dead rows (nor their pictures) for the next use to scan and undoes with the
// transaction as DELETE does. The table's name is ours, never typed text.
void viderTableTravail(Connexion& connexion, const QString& table);

// Held around a write transaction that fills work tables only (tables rebuilt at every use, such as a
// sheet's lines and pictures, megabytes of log) on SQLite: while it lives, the connection's COMMIT neither
// waits for the log to reach the disk (synchronous NORMAL: a power cut may lose the last such
// transaction, never the database's soundness, and the next use rebuilds the tables anyway) nor copies the
// log into the database file there and then (the automatic checkpoint held off), nor zeroes the pages
// the last use's rows free (secure_delete FAST). When it goes, the connection's settings come back and the
// log is copied in by a passive checkpoint on the connection itself. Nothing changes on PostgreSQL.
class EcritureTableTravail {
public:
    explicit EcritureTableTravail(Connexion& connexion);
    ~EcritureTableTravail();
    EcritureTableTravail(const EcritureTableTravail&) = delete;
    EcritureTableTravail& operator=(const EcritureTableTravail&) = delete;

private:
    Connexion& m_connexion;
    int m_pointDeControle = -1, m_synchrone = -1, m_effacementSur = -1;
};
