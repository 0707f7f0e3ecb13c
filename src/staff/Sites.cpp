/*
 * Adds, edits and deletes sites and services, each in one transaction that commits at valider.
 * Adding checks the name with nomExiste and returns nullopt when it is taken. Editing and deleting
 * go through two shared helpers. modifier throws when the update matched no row. supprimer refuses
 * with an ErreurExecution while any row of Utilisateurs refers to the record.
 */
#include "staff/Sites.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSqlQuery>
#include <QVariantList>

namespace Sites {

namespace {

// True when the query finds a row whose `champ` equals `nom` (LIKE on the escaped name folds every
// letter on both backends; the column's own comparison folds ASCII only on SQLite).
bool nomExiste(Connexion& connexion, const QString& table, const QString& champ, const QString& nom,
               const QString& condition = QString(), const QVariantList& valeurs = {}) {
    // Table and column names go into the SQL text and only values are bound. Every caller here
    // passes literals.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 LIKE ? ESCAPE '\\'").arg(table, champ);
    if (!condition.isEmpty())
        sql += QStringLiteral(" AND ") + condition;
    // The LIKE pattern comes first because its placeholder comes before those of the added
    // condition.
    QVariantList v{Valeurs::echapperLike(nom)};
    v += valeurs;
    // A case-insensitive match counts, so adding "paris" is refused when "Paris" exists.
    return Valeurs::lireEntier(connexion.lireValeur(sql, v)) > 0;
}

// The row count is read before finish. Zero rows means the record is gone; for example,
// ModifierSite on a deleted site 12 throws "Le site n° 12 n'existe plus." before valider.
void modifier(Connexion& connexion, const QString& sql, const QVariantList& valeurs, const QString& quoi,
              qint64 numero, const char* source) {
    TransactionEcriture t(connexion);
    QSqlQuery q = connexion.executer(sql, valeurs);
    const int lignes = q.numRowsAffected();
    q.finish();
    if (lignes == 0)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("%1 n° %2 n'existe plus.").arg(quoi).arg(numero),
                              QLatin1String(source));
    t.valider();
}

// Deletes one row unless an employee refers to it, in one transaction.
void supprimer(Connexion& connexion, const QString& table, const QString& cle, const QString& colonneSalarie,
               qint64 numero, const QString& quoi, const char* source) {
    TransactionEcriture t(connexion);
    const qint64 salaries = Valeurs::lireEntier(connexion.lireValeur(
        QStringLiteral("SELECT COUNT(*) FROM Utilisateurs WHERE %1 = ?").arg(colonneSalarie), {numero}));
    // The message gives the count, for example "Le service n° 4 est utilisé par 2 salarié(s).",
    // and the throw skips the delete and valider.
    if (salaries > 0)
        throw ErreurExecution(
            ErreurExecution::ErreurBase,
            QStringLiteral("%1 n° %2 est utilisé par %3 salarié(s).").arg(quoi).arg(numero).arg(salaries),
            QLatin1String(source));
    connexion.executer(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, cle), {numero}).finish();
    t.valider();
}

} // namespace

std::optional<qint64> AjouterSite(Connexion& connexion, const QString& nom, const QString& adresse,
                                  const QString& info) {
    TransactionEcriture t(connexion);
    // A site's name is checked against every site.
    if (nomExiste(connexion, QStringLiteral("Sites"), QStringLiteral("NomSite"), nom))
        return std::nullopt;
    const qint64 numero = Valeurs::lireEntier(connexion.valeurUnique(
        QStringLiteral("INSERT INTO Sites (NomSite, Adresse, Info) VALUES (?, ?, ?) RETURNING NoSite"),
        {nom, adresse, info}));
    t.valider();
    return numero;
}

void ModifierSite(Connexion& connexion, qint64 noSite, const QString& nom, const QString& adresse,
                  const QString& info) {
    modifier(connexion,
             QStringLiteral("UPDATE Sites SET NomSite = ?, Adresse = ?, Info = ? WHERE NoSite = ?"),
             {nom, adresse, info, noSite}, QStringLiteral("Le site"), noSite, "ModifierSite");
}

void SupprimerSite(Connexion& connexion, qint64 noSite) {
    supprimer(connexion, QStringLiteral("Sites"), QStringLiteral("NoSite"), QStringLiteral("Site"), noSite,
              QStringLiteral("Le site"), "SupprimerSite");
}

std::optional<qint64> AjouterService(Connexion& connexion, const QString& nom, const QString& info,
                                     std::optional<qint64> site) {
    TransactionEcriture t(connexion);
    // With a site, the name only has to be unique within that site. Without one, it is checked
    // against every service, whatever their site.
    const bool existe =
        site ? nomExiste(connexion, QStringLiteral("Services"), QStringLiteral("NomService"), nom,
                         QStringLiteral("Site = ?"), {*site})
             : nomExiste(connexion, QStringLiteral("Services"), QStringLiteral("NomService"), nom);
    if (existe)
        return std::nullopt;
    const qint64 numero = Valeurs::lireEntier(connexion.valeurUnique(
        QStringLiteral("INSERT INTO Services (NomService, Info, Site) VALUES (?, ?, ?) RETURNING NoService"),
        {nom, info, site ? QVariant(*site) : QVariant(QMetaType(QMetaType::LongLong))}));
    t.valider();
    return numero;
}

void ModifierService(Connexion& connexion, qint64 noService, const QString& nom, const QString& info) {
    // The service's Site is not changed here.
    modifier(connexion, QStringLiteral("UPDATE Services SET NomService = ?, Info = ? WHERE NoService = ?"),
             {nom, info, noService}, QStringLiteral("Le service"), noService, "ModifierService");
}

void SupprimerService(Connexion& connexion, qint64 noService) {
    supprimer(connexion, QStringLiteral("Services"), QStringLiteral("NoService"), QStringLiteral("Service"),
              noService, QStringLiteral("Le service"), "SupprimerService");
}

} // namespace Sites
