/*
 * Writes the article families: creating one together with its first size, changing its name and
 * function, deleting it, and telling which families are protected. Each write runs inside a
 * TransactionEcriture and is committed by valider only after every statement has gone through. The
 * protected families are the shoe and glove family numbers held in the global state. A protected
 * family keeps its name and is never deleted. Empty texts given to ModifierFamille leave their
 * columns as they are.
 */
#include "stock/Familles.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QStringList>
#include <QVariantList>

namespace Familles {

namespace {

// Builds the "family no longer exists" error; the source names the calling function.
ErreurExecution familleIntrouvable(qint64 noFamille, const char* source) {
    return ErreurExecution(ErreurExecution::ErreurBase,
                           QStringLiteral("La famille n° %1 n'existe plus.").arg(noFamille),
                           QLatin1String(source));
}

} // namespace

bool FamilleProtegee(qint64 noFamille) {
    const EtatGlobal& g = Global();
    return noFamille == g.FamilleChaussures || noFamille == g.FamilleGants;
}

qint64 EnregisterNewFamille(Connexion& connexion, const QString& nom, const QString& fonction) {
    // The family and its first size are one write: a family without its size would have no size at all.
    TransactionEcriture t(connexion);
    // Rows numbered 0 or with no name are purged first, in the same transaction as the insert.
    connexion.executer(
        QStringLiteral("DELETE FROM Familles WHERE NoFamille = 0 OR NomFamille IS NULL OR NomFamille = ''"));
    const qint64 numero = Valeurs::lireEntier(connexion.valeurUnique(
        QStringLiteral("INSERT INTO Familles (NomFamille, Fonction) VALUES (?, ?) RETURNING NoFamille"),
        {nom, fonction}));
    // The new family gets the size "-" at order 1, tied to the number the insert returned.
    connexion.executer(QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES (?, ?, ?)"),
                       {QStringLiteral("-"), 1, numero});
    t.valider();
    return numero;
}

void ModifierFamille(Connexion& connexion, qint64 noFamille, const QString& nom, const QString& fonction) {
    QStringList affectations;
    QVariantList valeurs;
    // An empty text means "keep the stored value". For a protected family the name is always
    // ignored, so a protected family with an empty function writes nothing.
    if (!FamilleProtegee(noFamille) && !nom.isEmpty()) {
        affectations << QStringLiteral("NomFamille = ?");
        valeurs << nom;
    }
    if (!fonction.isEmpty()) {
        affectations << QStringLiteral("Fonction = ?");
        valeurs << fonction;
    }
    TransactionEcriture t(connexion);
    // With nothing to write, a read still tells whether the family exists, so a vanished family is
    // reported in both cases.
    if (affectations.isEmpty()) {
        if (connexion
                .lireValeur(QStringLiteral("SELECT NoFamille FROM Familles WHERE NoFamille = ?"), {noFamille})
                .isNull())
            throw familleIntrouvable(noFamille, "ModifierFamille");
        return;
    }
    valeurs << noFamille;
    QSqlQuery q = connexion.executer(QStringLiteral("UPDATE Familles SET %1 WHERE NoFamille = ?")
                                         .arg(affectations.join(QStringLiteral(", "))),
                                     valeurs);
    // The count is read before finish releases the query; zero rows means the number is gone, and
    // the error is thrown before valider.
    const int lignes = q.numRowsAffected();
    q.finish();
    if (lignes == 0)
        throw familleIntrouvable(noFamille, "ModifierFamille");
    t.valider();
}

bool SupprimerFamille(Connexion& connexion, qint64 noFamille) {
    // No transaction is opened for a protected family, and false tells the caller nothing was
    // deleted.
    if (FamilleProtegee(noFamille))
        return false;
    TransactionEcriture t(connexion);
    // True is returned even when no row had this number.
    connexion.executer(QStringLiteral("DELETE FROM Familles WHERE NoFamille = ?"), {noFamille}).finish();
    t.valider();
    return true;
}

} // namespace Familles
