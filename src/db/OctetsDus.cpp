/*
 * Fills a table's empty byte column from files, each file's bytes going to the row whose key the
 * file is listed under, on SQLite or PostgreSQL through their native handles. ecrireOctetsDus
 * reads every file and sets aside those that cannot be opened. It then hands the keys, with
 * pointers into the read bytes, to ecrire. ecrire picks the engine by which handle is given and,
 * when asked, wraps the work in a transaction of its own. Only rows whose column is still null are
 * written, and concerne tells from a statement's text whether it may read that column of that
 * table.
 */
#include "db/OctetsDus.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

// Keys a server's statement: a few hundred pairs of values, well within its limit.
constexpr qsizetype ClesParInstruction = 256;

// PostgreSQL's types of text and binary bytes.
constexpr Oid OidTexte = 25;
constexpr Oid OidBytea = 17;

// The server's statement of `n` keys; the names are ours, never typed text. The key is compared byte for
// byte (as plain text), so that a case-blind column still matches its own spelling only.
QByteArray instruction(const OctetsDus& d, qsizetype n) {
    QStringList paires;
    paires.reserve(n);
    // Only the first pair carries casts, and the later pairs take their types from it: for n = 2
    // the list reads ($1::text, $2::bytea), ($3, $4).
    for (qsizetype i = 0; i < n; ++i)
        paires << (i == 0 ? QStringLiteral("($1::text, $2::bytea)")
                          : QStringLiteral("($%1, $%2)").arg(2 * i + 1).arg(2 * i + 2));
    return QStringLiteral("WITH v(k, o) AS (VALUES %1) UPDATE %2 SET %3 = v.o FROM v WHERE %2.%3 IS NULL AND "
                          "%2.%4::text = v.k")
        .arg(paires.join(u','), d.table, d.colonne, d.cle)
        .toUtf8();
}

// SQLite: the keys and their bytes in a temporary table of the connection keyed by the key, then one
// statement that reads the table's rows once and finds each key there (a list of values would be
// scanned again for every row).
QString ecrireSQLite(sqlite3* s, const OctetsDus& d, const QList<QByteArray>& cles,
                     const QList<const QByteArray*>& octets) {
    // Gives the connection's message on failure and an empty text on success, so each step is
    // tested with isEmpty.
    const auto executer = [s](const QByteArray& sql) {
        return sqlite3_exec(s, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK
                   ? QString()
                   : QString::fromUtf8(sqlite3_errmsg(s));
    };
    QString erreur =
        executer("CREATE TEMP TABLE IF NOT EXISTS OctetsDusTemp (Cle TEXT PRIMARY KEY, Octets BLOB)");
    if (!erreur.isEmpty())
        return erreur;
    sqlite3_stmt* ajout = nullptr;
    // Cle is the primary key, so a key listed twice keeps the last bytes given for it.
    if (sqlite3_prepare_v2(s, "INSERT OR REPLACE INTO temp.OctetsDusTemp (Cle, Octets) VALUES (?, ?)", -1,
                           &ajout, nullptr) != SQLITE_OK)
        erreur = QString::fromUtf8(sqlite3_errmsg(s));
    for (qsizetype i = 0; erreur.isEmpty() && i < cles.size(); ++i) {
        // SQLITE_STATIC binds without copying. The caller's keys and bytes outlive each step, and
        // the reset clears the statement for the next row's bindings.
        sqlite3_bind_text(ajout, 1, cles[i].constData(), int(cles[i].size()), SQLITE_STATIC);
        sqlite3_bind_blob(ajout, 2, octets[i]->constData(), int(octets[i]->size()), SQLITE_STATIC);
        if (sqlite3_step(ajout) != SQLITE_DONE)
            erreur = QString::fromUtf8(sqlite3_errmsg(s));
        sqlite3_reset(ajout);
    }
    sqlite3_finalize(ajout);
    // The IN test limits the update to rows whose key has bytes waiting, so the subquery is run
    // only where it finds a value.
    if (erreur.isEmpty())
        erreur =
            executer(QStringLiteral("UPDATE %1 SET %2 = (SELECT Octets FROM temp.OctetsDusTemp WHERE Cle = "
                                    "%1.%3 COLLATE BINARY) WHERE %2 IS NULL AND %3 COLLATE BINARY IN (SELECT "
                                    "Cle FROM temp.OctetsDusTemp)")
                         .arg(d.table, d.colonne, d.cle)
                         .toUtf8());
    // The table is dropped even after a failure, so the next call creates it afresh. An earlier
    // error takes precedence over a failed drop.
    const QString suppression = executer("DROP TABLE temp.OctetsDusTemp");
    return erreur.isEmpty() ? suppression : erreur;
}

// One command on the server; "" when it went through.
QString commande(PGconn* p, const char* sql) {
    PGresult* r = PQexec(p, sql);
    const QString erreur =
        PQresultStatus(r) == PGRES_COMMAND_OK ? QString() : QString::fromUtf8(PQerrorMessage(p)).trimmed();
    PQclear(r);
    return erreur;
}

QString ecrirePostgreSQL(PGconn* p, const OctetsDus& d, const QList<QByteArray>& cles,
                         const QList<const QByteArray*>& octets) {
    std::vector<Oid> types;
    std::vector<const char*> valeurs;
    std::vector<int> longueurs, formats;
    // 600 keys go as lots of 256, 256 and 88, each with twice as many parameters.
    for (qsizetype debut = 0; debut < cles.size(); debut += ClesParInstruction) {
        const qsizetype n = qMin(ClesParInstruction, cles.size() - debut);
        types.assign(2 * n, OidTexte);
        valeurs.resize(2 * n);
        longueurs.resize(2 * n);
        // Keys go in text format (0), and bytes go in binary format (1), which the server takes
        // without parsing them as escaped text.
        formats.assign(2 * n, 0);
        for (qsizetype i = 0; i < n; ++i) {
            const QByteArray& cle = cles[debut + i];
            const QByteArray& o = *octets[debut + i];
            valeurs[2 * i] = cle.constData();
            longueurs[2 * i] = int(cle.size());
            types[2 * i + 1] = OidBytea;
            valeurs[2 * i + 1] = o.constData();
            longueurs[2 * i + 1] = int(o.size());
            formats[2 * i + 1] = 1;
        }
        const QByteArray sql = instruction(d, n);
        // The last argument asks for results as text; the UPDATE returns no rows anyway.
        PGresult* r = PQexecParams(p, sql.constData(), int(2 * n), types.data(), valeurs.data(),
                                   longueurs.data(), formats.data(), 0);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        // The first failing lot stops the loop. Without a transaction of this function's own, the
        // lots before it stay written.
        if (!ok)
            return QString::fromUtf8(PQerrorMessage(p)).trimmed();
    }
    return QString();
}

QString ecrire(sqlite3* sqlite, pg_conn* serveur, const OctetsDus& dus, bool seuls,
               const QList<QByteArray>& cles, const QList<const QByteArray*>& octets) {
    if (sqlite) {
        // BEGIN IMMEDIATE takes the write lock at once rather than at the first write.
        if (seuls && sqlite3_exec(sqlite, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(sqlite));
        QString erreur = ecrireSQLite(sqlite, dus, cles, octets);
        if (seuls && erreur.isEmpty() &&
            sqlite3_exec(sqlite, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            erreur = QString::fromUtf8(sqlite3_errmsg(sqlite));
        // A failed statement or COMMIT may already have ended the transaction; get_autocommit
        // tells whether a ROLLBACK is still due.
        if (seuls && !erreur.isEmpty() && !sqlite3_get_autocommit(sqlite))
            sqlite3_exec(sqlite, "ROLLBACK", nullptr, nullptr, nullptr);
        return erreur;
    }
    // Neither handle given: nothing is written and the failure is reported as text.
    if (!serveur)
        return QStringLiteral("Connexion fermée");
    QString erreur;
    if (seuls) {
        erreur = commande(serveur, "BEGIN");
        if (erreur.isEmpty())
            erreur = commande(
                serveur, QByteArray("LOCK TABLE " + dus.table.toUtf8() + " IN EXCLUSIVE MODE").constData());
    }
    if (erreur.isEmpty())
        erreur = ecrirePostgreSQL(serveur, dus, cles, octets);
    if (seuls && erreur.isEmpty())
        erreur = commande(serveur, "COMMIT");
    // Only a transaction still open is rolled back; after a failed BEGIN the session is already
    // idle.
    if (seuls && !erreur.isEmpty() && PQtransactionStatus(serveur) != PQTRANS_IDLE)
        commande(serveur, "ROLLBACK");
    return erreur;
}

} // namespace

bool OctetsDus::concerne(const QString& sql) const {
    // A read of the table's columns (Connexion::colonnes) reads no row.
    static const QLatin1String SansLigne(" WHERE 1 = 0");
    // Matching is on the text alone and ignores case: the table's name plus either the column's
    // name or a '*'.
    return sql.contains(table, Qt::CaseInsensitive) && !sql.endsWith(SansLigne) &&
           (sql.contains(colonne, Qt::CaseInsensitive) || sql.contains(u'*'));
}

QByteArray lireOctetsFichier(const QString& chemin, const QString& procedure,
                             std::optional<ErreurExecution>* erreur) {
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        // erreur must point somewhere; the empty bytes returned with it are not meant to be
        // stored.
        erreur->emplace(ErreurExecution::PathFileAccess, f.errorString(), procedure);
        return QByteArray();
    }
    return f.readAll();
}

std::optional<ErreurExecution> ecrireOctetsDus(sqlite3* sqlite, pg_conn* serveur, const OctetsDus& dus,
                                               bool seuls, QList<ErreurExecution>* illisibles) {
    QList<QByteArray> cles;
    QList<const QByteArray*> octets;
    // The files' bytes, kept while they are bound (the list is sized first: its items never move).
    std::vector<QByteArray> lus;
    lus.reserve(size_t(dus.fichiers.size()));
    cles.reserve(dus.fichiers.size());
    octets.reserve(dus.fichiers.size());
    // An unreadable file still adds an empty item to lus, so lus never grows past the count
    // reserved for it.
    for (auto i = dus.fichiers.cbegin(); i != dus.fichiers.cend(); ++i) {
        std::optional<ErreurExecution> erreur;
        lus.push_back(lireOctetsFichier(i.value(), dus.procedureFichiers, &erreur));
        if (erreur) {
            illisibles->append(*erreur);
            continue;
        }
        cles << i.key().toUtf8();
        octets << &lus.back();
    }
    // When no file could be read, nothing is written and the failures reach the caller only
    // through illisibles.
    if (cles.isEmpty())
        return std::nullopt;
    const QString erreur = ecrire(sqlite, serveur, dus, seuls, cles, octets);
    if (erreur.isEmpty())
        return std::nullopt;
    // Engine failures are named by dus.procedure, while unreadable files carry
    // dus.procedureFichiers.
    return ErreurExecution(ErreurExecution::ErreurBase, erreur, dus.procedure);
}
