/*
 * Manages quota profiles (ProfileQuota) and their article lines (Quota), and checks typed
 * quantities. Each write runs in its own TransactionEcriture and commits only at valider. An early
 * return before valider therefore commits nothing. Adding and renaming lock ProfileQuota and check
 * names with ProfilExiste. Deleting a profile first counts the employees that use it. LireQuantite
 * turns typed text into a state and a value. SqlDetailQuota is the query text for a profile's
 * lines, with one parameter: the profile number.
 */
#include "staff/Profils.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSqlQuery>
#include <limits>

namespace Profils {

// The outer joins keep a quota line whose article or size no longer exists, with the joined
// columns Null. Lines come ordered by RefArticle.
const char* const SqlDetailQuota =
    "SELECT Quota.RefArticle, ArticleEnStock.Designation, ArticleEnStock.CodeArticle, Quota.QtePermise, "
    "Quota.Periodicite, Quota.NoQota, Quota.NoLigne, Tailles.NoTaille, Tailles.Taille, Tailles.NoFamille, "
    "Tailles.Ordre FROM Quota LEFT OUTER JOIN ArticleEnStock ON ArticleEnStock.Reference = Quota.RefArticle "
    "LEFT OUTER JOIN Tailles ON ArticleEnStock.Taille = Tailles.NoTaille WHERE Quota.NoQota = ? "
    "ORDER BY Quota.RefArticle";

bool ProfilExiste(Connexion& connexion, const QString& nom) {
    // LIKE on the escaped name folds every letter on both backends (the column's own comparison folds
    // ASCII only on SQLite); the exact comparison then rules out anything LIKE would take more widely.
    QSqlQuery q =
        connexion.lire(QStringLiteral("SELECT Profile FROM ProfileQuota WHERE Profile LIKE ? ESCAPE '\\'"),
                       {Valeurs::echapperLike(nom)});
    // The first row that matches exactly, ignoring case, ends the search.
    while (q.next())
        if (Valeurs::egalSansCasse(Valeurs::lireTexte(q.value(0)), nom))
            return true;
    return false;
}

std::optional<qint64> AjouterProfil(Connexion& connexion, const QString& nom) {
    TransactionEcriture t(connexion);
    // Held until the commit: two workstations never add one name twice.
    connexion.verrouillerTable(QStringLiteral("ProfileQuota"));
    // A taken name returns before valider, so nothing is inserted.
    if (ProfilExiste(connexion, nom))
        return std::nullopt;
    // RETURNING gives the NoQuota the database assigned to the new row.
    const qint64 numero = Valeurs::lireEntier(connexion.valeurUnique(
        QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES (?) RETURNING NoQuota"), {nom}));
    t.valider();
    return numero;
}

bool RenommerProfil(Connexion& connexion, qint64 noQuota, const QString& nom) {
    TransactionEcriture t(connexion);
    // This is the same lock as in AjouterProfil, so a rename and an add cannot both claim one
    // name.
    connexion.verrouillerTable(QStringLiteral("ProfileQuota"));
    // The check does not exclude the profile itself, so renaming a profile to its own name, in any
    // case, returns false.
    if (ProfilExiste(connexion, nom))
        return false;
    QSqlQuery q = connexion.executer(QStringLiteral("UPDATE ProfileQuota SET Profile = ? WHERE NoQuota = ?"),
                                     {nom, noQuota});
    // The row count is read before finish releases the query.
    const int lignes = q.numRowsAffected();
    q.finish();
    // Zero rows means the profile was deleted meanwhile. The throw skips valider.
    if (lignes == 0)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("Le profil n° %1 n'existe plus.").arg(noQuota),
                              QStringLiteral("RenommerProfil"));
    t.valider();
    return true;
}

bool SupprimerProfil(Connexion& connexion, qint64 noQuota) {
    TransactionEcriture t(connexion);
    // Held until the commit, so that no employee takes the profile between the check and the delete.
    connexion.verrouillerTable(QStringLiteral("Utilisateurs"));
    const qint64 salaries = Valeurs::lireEntier(
        connexion.lireValeur(QStringLiteral("SELECT COUNT(*) FROM Utilisateurs WHERE Quota = ?"), {noQuota}));
    // A profile that any employee uses is kept, and the result is false. Only the ProfileQuota row
    // is deleted here.
    if (salaries > 0)
        return false;
    connexion.executer(QStringLiteral("DELETE FROM ProfileQuota WHERE NoQuota = ?"), {noQuota}).finish();
    t.valider();
    return true;
}

std::optional<qint64> AjouterLigneQuota(Connexion& connexion, qint64 noQuota, qint64 refArticle) {
    TransactionEcriture t(connexion);
    // The lock keeps two workstations from both passing the count below and adding the same
    // article twice.
    connexion.verrouillerTable(QStringLiteral("Quota"));
    const qint64 lignes = Valeurs::lireEntier(
        connexion.lireValeur(QStringLiteral("SELECT COUNT(*) FROM Quota WHERE NoQota = ? AND RefArticle = ?"),
                             {noQuota, refArticle}));
    // The article is already on this profile, so nothing is inserted.
    if (lignes > 0)
        return std::nullopt;
    const qint64 numero = Valeurs::lireEntier(connexion.valeurUnique(
        QStringLiteral("INSERT INTO Quota (NoQota, RefArticle) VALUES (?, ?) RETURNING NoLigne"),
        {noQuota, refArticle}));
    t.valider();
    return numero;
}

void SupprimerLigneQuota(Connexion& connexion, qint64 noLigne) {
    TransactionEcriture t(connexion);
    // No existence check is made, so an unknown NoLigne deletes nothing and raises no error.
    connexion.executer(QStringLiteral("DELETE FROM Quota WHERE NoLigne = ?"), {noLigne}).finish();
    t.valider();
}

// Spaces anywhere are ignored, so "1 000" reads as 1000. Any other non-digit, including a sign,
// makes the text Invalide. Empty or blank text is Valide with a Null LongLong, which means no
// quantity.
Quantite LireQuantite(const QString& texte) {
    QString chiffres;
    chiffres.reserve(texte.size());
    for (QChar c : texte) {
        if (c.isSpace())
            continue;
        if (c < u'0' || c > u'9')
            return {Quantite::Etat::Invalide, {}};
        chiffres += c;
    }
    if (chiffres.isEmpty())
        return {Quantite::Etat::Valide, QVariant(QMetaType(QMetaType::LongLong))};
    // Leading zeros do not make a number larger.
    qsizetype debut = 0;
    // At least one digit is kept: "0042" becomes "42" and "000" becomes "0".
    while (debut < chiffres.size() - 1 && chiffres[debut] == u'0')
        ++debut;
    chiffres = chiffres.mid(debut);
    // Ten digits always fit in qint64, so toLongLong cannot overflow here. The 32-bit check
    // follows: "2147483647" is valid, while "2147483648" is TropGrande.
    if (chiffres.size() > 10)
        return {Quantite::Etat::TropGrande, {}};
    const qint64 n = chiffres.toLongLong();
    if (n > std::numeric_limits<qint32>::max())
        return {Quantite::Etat::TropGrande, {}};
    return {Quantite::Etat::Valide, n};
}

} // namespace Profils
