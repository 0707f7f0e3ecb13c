#include "manuel/ExempleManuel.h"

#include "bench/DonneesBench.h"
#include "db/Connexion.h"

#include <exception>

namespace ExempleManuel {

bool remplir(Connexion& c, const QString& langue, QString* erreur) {
    Q_UNUSED(langue);
    try {
        DonneesBench::Volumes v;
        v.salaries = 40;
        v.articles = 30;
        v.ventes = 120;
        v.codesAffaires = 20;
        DonneesBench::remplirVolumes(c, v);
        // Stock received: one delivery of each of the first articles, a week apart, newest first in the
        // window.
        const QStringList commentaires = {QStringLiteral("Livraison commande %1"),
                                          QStringLiteral("Réassort mensuel %1"),
                                          QStringLiteral("Retour fournisseur %1")};
        for (int i = 0; i < 12; ++i) {
            const qint64 reference = DonneesBench::PremiereReference + i;
            c.executer(QStringLiteral(
                           "INSERT INTO MouvementStock (DateEntree, Qte, NomFournisseur, RefProduit, "
                           "RefFournisseur, Designation, Commentaire) "
                           "SELECT ?, ?, F.Societe, A.Reference, A.RefFournisseur, A.Designation, ? "
                           "FROM ArticleEnStock A LEFT OUTER JOIN Fournisseur F ON F.No = A.NoFournisseur "
                           "WHERE A.Reference = ?"),
                       {DonneesBench::detail::texteDate(DonneesBench::dernierJour().addDays(-7 * i),
                                                        9 * 3600 + 600 * i),
                        QVariant(12 * (1 + i % 4)), commentaires.at(i % 3).arg(2400 + i),
                        QVariant(reference)});
        }
        // The badges that open the machines for their maintenance.
        for (const char* badge : {"MAINT-0001", "MAINT-0002", "TECH-7F3A21", "TECH-7F3A22", "04A1B2C3D4"})
            c.executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES (?)"),
                       {QString::fromLatin1(badge)});
        c.executer(
            QStringLiteral("UPDATE InfoSociete SET NOM = ?, Adresse = ?, CodePostal = ?, Ville = ?, Tel = ?"),
            {QStringLiteral("KESTAVON ATELIERS DU RHÔNE"), QStringLiteral("12 rue de l'Industrie"),
             QStringLiteral("69007"), QStringLiteral("Lyon"), QStringLiteral("04 72 00 00 00")});
    } catch (const std::exception& e) {
        if (erreur)
            *erreur = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace ExempleManuel
