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
