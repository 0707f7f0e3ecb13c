#include "db/InsertionParLots.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/PoigneesNatives.h"

#include <QByteArray>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <map>
#include <sqlite3.h>
#include <vector>

namespace {

// Values a lot aims at: on SQLite a statement of a few hundred values, bound natively, costs little to
// prepare and step; on a server each statement is a round trip, so they grow.
constexpr qsizetype ValeursSQLite = 512;
constexpr qsizetype ValeursServeur = 32768;

const QString Source = QStringLiteral("InsertionParLots");

// PostgreSQL's type of binary byte values.
constexpr Oid OidBytea = 17;

// How a value goes to the engine natively; Autre: through the layer.
enum class Genre { Nul, Entier, Reel, Booleen, Texte, Octets, Autre };

// Null as the drivers bind it: a Null variant, a null text or null bytes.
Genre genre(const QVariant& v) {
    if (v.isNull())
        return Genre::Nul;
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return Genre::Entier;
    case QMetaType::Double:
        return Genre::Reel;
    case QMetaType::Bool:
        return Genre::Booleen;
    case QMetaType::QString:
        return static_cast<const QString*>(v.constData())->isNull() ? Genre::Nul : Genre::Texte;
    case QMetaType::QByteArray:
        return static_cast<const QByteArray*>(v.constData())->isNull() ? Genre::Nul : Genre::Octets;
    default:
        return Genre::Autre;
    }
}

bool natifs(const QVariantList& valeurs, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (genre(valeurs.at(i)) == Genre::Autre)
            return false;
    return true;
}

// The PostgreSQL types a lot's COPY writes in binary; a table with a column of any other goes by
// statements, which the server converts.
enum : Oid {
    OidBool = 16,
    OidInt8 = 20,
    OidInt2 = 21,
    OidInt4 = 23,
    OidText = 25,
    OidFloat4 = 700,
    OidFloat8 = 701,
    OidBpchar = 1042,
    OidVarchar = 1043
};

bool copiable(Oid type) {
    switch (type) {
    case OidBool:
    case OidBytea:
    case OidInt8:
    case OidInt2:
    case OidInt4:
    case OidText:
    case OidFloat4:
    case OidFloat8:
    case OidBpchar:
    case OidVarchar:
        return true;
    default:
        return false;
    }
}

// `octets` bytes of `valeur`, most significant first, appended at once.
void grand(QByteArray& flux, quint64 valeur, int octets) {
    char b[8];
    for (int i = octets - 1; i >= 0; --i) {
        b[i] = char(valeur & 0xff);
        valeur >>= 8;
    }
    flux.append(b, octets);
}

// A double precision field: its eight bytes, most significant first.
void reel(QByteArray& flux, double d) {
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    grand(flux, 8, 4);
    grand(flux, bits, 8);
}

// A whole number within the column's range.
bool entierDans(QByteArray& flux, qint64 n, Oid type) {
    const int octets = type == OidInt2 ? 2 : type == OidInt4 ? 4 : 8;
    if (octets < 8 && (n < -(qint64(1) << (8 * octets - 1)) || n >= (qint64(1) << (8 * octets - 1))))
        return false;
    grand(flux, quint32(octets), 4);
    grand(flux, quint64(n), octets);
    return true;
}

// One field of a binary COPY row, as the column's type reads it; false when the value is not one the
// column takes as it stands (the server then converts it, or refuses it, from a statement).
bool champCopie(QByteArray& flux, const QVariant& v, Genre g, Oid type) {
    switch (g) {
    case Genre::Nul:
        grand(flux, quint32(-1), 4);
        return true;
    case Genre::Entier:
    case Genre::Booleen: {
        const qint64 n = g == Genre::Booleen ? qint64(v.toBool()) : v.toLongLong();
        if ((type == OidInt2 || type == OidInt4 || type == OidInt8) && g == Genre::Entier)
            return entierDans(flux, n, type);
        if (type == OidBool && g == Genre::Booleen) {
            grand(flux, 1, 4);
            flux += char(n ? 1 : 0);
            return true;
        }
        if (type == OidFloat8 && g == Genre::Entier && std::llabs(n) <= (qint64(1) << 53)) {
            reel(flux, double(n));
            return true;
        }
        return false;
    }
    case Genre::Reel: {
        const double d = *static_cast<const double*>(v.constData());
        if (type == OidFloat8) {
            reel(flux, d);
            return true;
        }
        // A whole number the statement would have written as such; any other stays the server's to refuse.
        if ((type == OidInt2 || type == OidInt4 || type == OidInt8) && d == std::trunc(d) &&
            std::fabs(d) < 9e15)
            return entierDans(flux, qint64(d), type);
        return false;
    }
    case Genre::Texte: {
        if (type != OidText && type != OidVarchar && type != OidBpchar)
            return false;
        const QByteArray t = static_cast<const QString*>(v.constData())->toUtf8();
        grand(flux, quint32(t.size()), 4);
        flux += t;
        return true;
    }
    case Genre::Octets: {
        if (type != OidBytea)
            return false;
        const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
        grand(flux, quint32(b.size()), 4);
        flux += b;
        return true;
    }
    case Genre::Autre:
        break;
    }
    return false;
}

} // namespace

// The SQLite statements prepared on the handle, one per size of lot, finalized with the object.
struct InsertionParLots::Natif {
    sqlite3* poignee = nullptr;
    std::map<qsizetype, sqlite3_stmt*> instructions;
    // PostgreSQL: the texts of the lots, and the buffers of one lot's values.
    std::map<qsizetype, QByteArray> textes;
    std::vector<QByteArray> tampons;
    std::vector<const char*> pointeurs;
    std::vector<int> longueurs, formats;
    std::vector<Oid> types;
    // PostgreSQL: the columns' types as the table declares them, read once per writer and session, and the
    // rows of one COPY; a table with a column of another type than those COPY is written for goes by
    // statements.
    PGconn* session = nullptr;
    std::vector<Oid> typesColonnes;
    bool copie = false;
    QByteArray flux;

    void finaliser() {
        for (auto& [taille, instruction] : instructions)
            sqlite3_finalize(instruction);
        instructions.clear();
    }
    ~Natif() { finaliser(); }
};

InsertionParLots::InsertionParLots(Connexion& connexion, const QString& table, const QStringList& colonnes)
    : m_connexion(connexion), m_colonnes(colonnes), m_natif(std::make_unique<Natif>()) {
    if (colonnes.isEmpty())
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("Aucune colonne à écrire dans %1").arg(table), Source);
    m_table = table;
    m_entete = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, colonnes.join(QStringLiteral(", ")));
    const qsizetype visees =
        std::min(connexion.estSQLite() ? ValeursSQLite : ValeursServeur, connexion.valeursParInstruction());
    // A power of two, so that the rest splits into lots of the same few sizes.
    m_parLot = 1;
    while (m_parLot * 2 * m_colonnes.size() <= visees)
        m_parLot *= 2;
    m_valeurs.reserve(m_parLot * m_colonnes.size());
}

InsertionParLots::~InsertionParLots() = default;

void InsertionParLots::ajouter(const QVariantList& ligne) {
    if (ligne.size() != m_colonnes.size())
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("%1 valeurs pour %2 colonnes [%3]")
                                  .arg(ligne.size())
                                  .arg(m_colonnes.size())
                                  .arg(m_entete),
                              Source);
    m_valeurs += ligne;
    if (m_valeurs.size() == m_parLot * m_colonnes.size())
        ecrire(m_parLot);
}

void InsertionParLots::terminer() {
    for (qsizetype lot = m_parLot; lot >= 1; lot /= 2)
        if (m_valeurs.size() >= lot * m_colonnes.size())
            ecrire(lot);
}

QString InsertionParLots::texte(qsizetype lignes, bool numerotes) const {
    QString t = m_entete;
    t.reserve(t.size() + lignes * m_colonnes.size() * 6);
    qsizetype rang = 0;
    for (qsizetype l = 0; l < lignes; ++l) {
        t += l == 0 ? QStringLiteral("(") : QStringLiteral(", (");
        for (qsizetype i = 0; i < m_colonnes.size(); ++i) {
            if (i > 0)
                t += QStringLiteral(", ");
            t += numerotes ? u'$' + QString::number(++rang) : QStringLiteral("?");
        }
        t += u')';
    }
    return t;
}

void InsertionParLots::ecrire(qsizetype lignes) {
    const qsizetype n = lignes * m_colonnes.size();
    Connexion::verifierValeurs(m_entete, n == m_valeurs.size() ? m_valeurs : m_valeurs.first(n));
    const bool fait = natifs(m_valeurs, n) &&
                      (m_connexion.estSQLite() ? ecrireSQLite(lignes, n) : ecrirePostgreSQL(lignes, n));
    if (!fait) {
        InstructionPreparee lot(m_connexion, texte(lignes, false));
        lot.executer(n == m_valeurs.size() ? m_valeurs : m_valeurs.first(n));
    }
    if (n == m_valeurs.size())
        m_valeurs.clear();
    else
        m_valeurs.remove(0, n);
}

bool InsertionParLots::ecrireSQLite(qsizetype lignes, qsizetype n) {
    if (!m_connexion.estOuverte())
        return false;
    sqlite3* poignee = PoigneesNatives::sqlite(m_connexion.db());
    if (!poignee)
        return false;
    Natif& natif = *m_natif;
    if (natif.poignee != poignee) {
        natif.finaliser();
        natif.poignee = poignee;
    }
    sqlite3_stmt*& instruction = natif.instructions[lignes];
    if (!instruction) {
        const QByteArray sql = texte(lignes, false).toUtf8();
        if (sqlite3_prepare_v3(poignee, sql.constData(), int(sql.size()), SQLITE_PREPARE_PERSISTENT,
                               &instruction, nullptr) != SQLITE_OK) {
            const QString erreur = QString::fromUtf8(sqlite3_errmsg(poignee));
            sqlite3_finalize(instruction);
            instruction = nullptr;
            natif.instructions.erase(lignes);
            throw Connexion::echecInstruction(erreur, QString::fromUtf8(sql), n);
        }
    }
    int rc = SQLITE_OK;
    for (qsizetype i = 0; i < n && rc == SQLITE_OK; ++i) {
        const QVariant& v = m_valeurs.at(i);
        const int rang = int(i + 1);
        switch (genre(v)) {
        case Genre::Nul:
            rc = sqlite3_bind_null(instruction, rang);
            break;
        case Genre::Entier:
        case Genre::Booleen:
            rc = sqlite3_bind_int64(instruction, rang, v.toLongLong());
            break;
        case Genre::Reel:
            rc = sqlite3_bind_double(instruction, rang, *static_cast<const double*>(v.constData()));
            break;
        case Genre::Texte: {
            // The text stays in the list until the statement has run.
            const QString& s = *static_cast<const QString*>(v.constData());
            rc = sqlite3_bind_text16(instruction, rang, s.utf16(), int(s.size() * sizeof(char16_t)),
                                     SQLITE_STATIC);
            break;
        }
        case Genre::Octets: {
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            rc = sqlite3_bind_blob(instruction, rang, b.constData(), int(b.size()), SQLITE_STATIC);
            break;
        }
        case Genre::Autre:
            rc = SQLITE_MISUSE;
            break;
        }
    }
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(instruction);
        if (rc == SQLITE_DONE)
            rc = SQLITE_OK;
    }
    const QString erreur = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(poignee));
    sqlite3_reset(instruction);
    sqlite3_clear_bindings(instruction);
    if (rc != SQLITE_OK)
        throw Connexion::echecInstruction(erreur, QString::fromUtf8(sqlite3_sql(instruction)), n);
    return true;
}

bool InsertionParLots::ecrirePostgreSQL(qsizetype lignes, qsizetype n) {
    // Outside a transaction the layer handles a lost server (it opens the connection again, never sends
    // a write twice); a result still being read belongs to the layer too.
    if (!m_connexion.enTransaction() || !m_connexion.estOuverte())
        return false;
    PGconn* poignee = PoigneesNatives::postgresql(m_connexion.db());
    if (!poignee || PQstatus(poignee) != CONNECTION_OK || PQtransactionStatus(poignee) != PQTRANS_INTRANS)
        return false;
    Natif& natif = *m_natif;
    if (copierPostgreSQL(poignee, lignes, n))
        return true;
    QByteArray& sql = natif.textes[lignes];
    if (sql.isEmpty())
        sql = texte(lignes, true).toUtf8();
    natif.tampons.assign(size_t(n), QByteArray());
    natif.pointeurs.assign(size_t(n), nullptr);
    natif.longueurs.assign(size_t(n), 0);
    natif.formats.assign(size_t(n), 0);
    natif.types.assign(size_t(n), 0);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant& v = m_valeurs.at(i);
        const size_t k = size_t(i);
        QByteArray& t = natif.tampons[k];
        switch (genre(v)) {
        case Genre::Nul:
            continue;
        case Genre::Entier:
            t = QByteArray::number(v.toLongLong());
            break;
        case Genre::Reel: {
            const double d = *static_cast<const double*>(v.constData());
            t = qIsNaN(d)   ? QByteArray("NaN")
                : qIsInf(d) ? QByteArray(d < 0 ? "-Infinity" : "Infinity")
                            : QString::number(d, 'g', QLocale::FloatingPointShortest).toLatin1();
            break;
        }
        case Genre::Booleen:
            t = v.toBool() ? QByteArray("true") : QByteArray("false");
            break;
        case Genre::Texte:
            t = static_cast<const QString*>(v.constData())->toUtf8();
            break;
        case Genre::Octets: {
            // The bytes as they are, a binary value: nothing to escape, nothing for the server to parse.
            const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
            natif.pointeurs[k] = b.constData();
            natif.longueurs[k] = int(b.size());
            natif.formats[k] = 1;
            natif.types[k] = OidBytea;
            continue;
        }
        case Genre::Autre:
            return false;
        }
        natif.pointeurs[k] = t.constData();
        natif.longueurs[k] = int(t.size());
    }
    PGresult* resultat =
        PQexecParams(poignee, sql.constData(), int(n), natif.types.data(), natif.pointeurs.data(),
                     natif.longueurs.data(), natif.formats.data(), 0);
    const bool ok = resultat && PQresultStatus(resultat) == PGRES_COMMAND_OK;
    const QString erreur = ok ? QString() : QString::fromUtf8(PQerrorMessage(poignee));
    PQclear(resultat);
    if (ok)
        return true;
    echecPostgreSQL(erreur, lignes, n);
}

void InsertionParLots::echecPostgreSQL(const QString& erreur, qsizetype lignes, qsizetype n) {
    // Named by the lot's statement, never a value; a lost server is the layer's to tell: the transaction
    // went with the session.
    const QString texteSql = texte(lignes, true);
    m_connexion.repriseApresPerte(texteSql, Envoi::Ecriture, true, 0);
    throw Connexion::echecInstruction(erreur, texteSql, n);
}

bool InsertionParLots::copierPostgreSQL(PGconn* poignee, qsizetype lignes, qsizetype n) {
    Natif& natif = *m_natif;
    const qsizetype colonnes = m_colonnes.size();
    if (natif.session != poignee) {
        // The table's types, once per writer and session: a column of a type COPY is not written for keeps
        // the lots on statements.
        natif.session = poignee;
        natif.typesColonnes.clear();
        const QByteArray sql = (QStringLiteral("SELECT ") + m_colonnes.join(QStringLiteral(", ")) +
                                QStringLiteral(" FROM ") + m_table + QStringLiteral(" WHERE FALSE"))
                                   .toUtf8();
        PGresult* r = PQexec(poignee, sql.constData());
        const bool lu = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQnfields(r) == colonnes;
        for (int i = 0; lu && i < colonnes; ++i)
            natif.typesColonnes.push_back(PQftype(r, i));
        PQclear(r);
        // The texts compared without regard to case (citext, whose binary form is text's) go as text; a
        // domain as its base type, which the server then checks against the domain. The types left are
        // asked together, a domain over a domain taking one more round.
        for (int niveau = 0; lu && niveau < 4; ++niveau) {
            QByteArrayList restants;
            for (const Oid type : natif.typesColonnes)
                if (!copiable(type) && !restants.contains(QByteArray::number(type)))
                    restants << QByteArray::number(type);
            if (restants.isEmpty())
                break;
            const QByteArray sorte = "SELECT oid, typname, typtype, typbasetype FROM pg_type WHERE oid IN (" +
                                     restants.join(", ") + ")";
            PGresult* b = PQexec(poignee, sorte.constData());
            std::map<Oid, Oid> comme;
            for (int k = 0; b && PQresultStatus(b) == PGRES_TUPLES_OK && k < PQntuples(b); ++k) {
                const Oid type = Oid(std::strtoul(PQgetvalue(b, k, 0), nullptr, 10));
                if (qstrcmp(PQgetvalue(b, k, 1), "citext") == 0)
                    comme[type] = OidText;
                else if (qstrcmp(PQgetvalue(b, k, 2), "d") == 0)
                    comme[type] = Oid(std::strtoul(PQgetvalue(b, k, 3), nullptr, 10));
            }
            PQclear(b);
            if (comme.empty())
                break;
            for (Oid& type : natif.typesColonnes)
                if (const auto c = comme.find(type); c != comme.end())
                    type = c->second;
        }
        natif.copie = lu && std::all_of(natif.typesColonnes.begin(), natif.typesColonnes.end(), copiable);
        if (!lu) {
            // A column or table the lot's statement would not have found either: its failure, by its name.
            natif.session = nullptr;
            echecPostgreSQL(QString::fromUtf8(PQerrorMessage(poignee)), lignes, n);
        }
    }
    if (!natif.copie)
        return false;
    // The rows in PostgreSQL's binary copy format: a signature, flags and no extension, then each row
    // its field count and fields, then the end mark.
    QByteArray& flux = natif.flux;
    flux.clear();
    flux.append("PGCOPY\n\377\r\n\0", 11);
    grand(flux, 0, 8);
    for (qsizetype l = 0; l < lignes; ++l) {
        grand(flux, quint16(colonnes), 2);
        for (qsizetype i = 0; i < colonnes; ++i) {
            const QVariant& v = m_valeurs.at(l * colonnes + i);
            if (!champCopie(flux, v, genre(v), natif.typesColonnes[size_t(i)]))
                return false;
        }
    }
    grand(flux, 0xffff, 2);

    const QByteArray copie =
        (QStringLiteral("COPY ") + m_table + QStringLiteral(" (") + m_colonnes.join(QStringLiteral(", ")) +
         QStringLiteral(") FROM STDIN (FORMAT binary)"))
            .toUtf8();
    PGresult* r = PQexec(poignee, copie.constData());
    bool ok = r && PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (ok) {
        ok = PQputCopyData(poignee, flux.constData(), int(flux.size())) == 1;
        PQputCopyEnd(poignee, ok ? nullptr : "interrompu");
        r = PQgetResult(poignee);
        ok = ok && r && PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    QString erreur = ok ? QString() : QString::fromUtf8(PQerrorMessage(poignee));
    // The session's other results, to the last.
    while ((r = PQgetResult(poignee)) != nullptr)
        PQclear(r);
    if (ok)
        return true;
    echecPostgreSQL(erreur, lignes, n);
}

namespace {

// A PRAGMA's number on the handle; -1 when it gives none.
int pragma(sqlite3* poignee, const char* nom) {
    int valeur = -1;
    const QByteArray sql = QByteArray("PRAGMA ") + nom;
    sqlite3_exec(
        poignee, sql.constData(),
        [](void* sortie, int, char** valeurs, char**) {
            *static_cast<int*>(sortie) = valeurs[0] ? std::atoi(valeurs[0]) : -1;
            return 0;
        },
        &valeur, nullptr);
    return valeur;
}

} // namespace

void viderTableTravail(Connexion& connexion, const QString& table) {
    connexion
        .executer((connexion.estSQLite() || !connexion.enTransaction() ? QStringLiteral("DELETE FROM ")
                                                                       : QStringLiteral("TRUNCATE ")) +
                  table)
        .finish();
}

EcritureTableTravail::EcritureTableTravail(Connexion& connexion) : m_connexion(connexion) {
    if (!connexion.estSQLite() || !connexion.estOuverte() || connexion.enTransaction())
        return;
    sqlite3* poignee = PoigneesNatives::sqlite(connexion.db());
    if (!poignee)
        return;
    m_pointDeControle = pragma(poignee, "wal_autocheckpoint");
    if (m_pointDeControle > 0)
        sqlite3_wal_autocheckpoint(poignee, 0);
    m_synchrone = pragma(poignee, "synchronous");
    if (m_synchrone > 1)
        sqlite3_exec(poignee, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    // The rows the tables held are the last use's, no secret: the pages they free are not written over
    // with zeros (megabytes of pictures read, zeroed and logged for nothing).
    m_effacementSur = pragma(poignee, "secure_delete");
    if (m_effacementSur == 1)
        sqlite3_exec(poignee, "PRAGMA secure_delete = FAST", nullptr, nullptr, nullptr);
}

EcritureTableTravail::~EcritureTableTravail() {
    if (m_pointDeControle <= 0 && m_synchrone <= 1 && m_effacementSur != 1)
        return;
    sqlite3* poignee = m_connexion.estOuverte() ? PoigneesNatives::sqlite(m_connexion.db()) : nullptr;
    if (!poignee)
        return;
    if (m_effacementSur == 1)
        sqlite3_exec(poignee, "PRAGMA secure_delete = 1", nullptr, nullptr, nullptr);
    if (m_synchrone > 1)
        sqlite3_exec(poignee,
                     QByteArray("PRAGMA synchronous = " + QByteArray::number(m_synchrone)).constData(),
                     nullptr, nullptr, nullptr);
    if (m_pointDeControle <= 0)
        return;
    sqlite3_wal_autocheckpoint(poignee, m_pointDeControle);
    // The log is copied into the file now, once the transaction is over: a passive checkpoint blocks
    // neither the readers nor another writer; what it cannot copy now the next commit past the threshold
    // does, as always.
    sqlite3_wal_checkpoint_v2(poignee, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}
