/*
 * Finds a product picture by name, either as a .jpg path under the image folder or as a row of the
 * ImageProduit table.
 */
#include "imaging/ImageProduit.h"

#include "common/FnWendrox.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

namespace ImagesArticle {

QString fichierImage(const QString& cheminImage, const QString& nom) {
    return FnWendrox::AjouteBackslash(cheminImage) + nom.trimmed() + QStringLiteral(".jpg");
}

// The name is escaped for LIKE, so its wildcards match literally; the ORDER BY fixes which
// matching row comes first.
QVariant ligneImage(Connexion& c, const QString& nom) {
    return c.lireValeur(
        QStringLiteral(
            "SELECT RefImage FROM ImageProduit WHERE RefImage LIKE ? ESCAPE '\\' ORDER BY RefImage"),
        {Valeurs::echapperLike(nom)});
}

std::optional<QByteArray> lireImage(Connexion& c, const QString& nom) {
    const QVariant ligne = ligneImage(c, nom);
    if (ligne.isNull())
        return std::nullopt;
    // The picture is read by the key exactly as stored, not as given.
    return c.lireValeur(QStringLiteral("SELECT Picture FROM ImageProduit WHERE RefImage = ?"), {ligne})
        .toByteArray();
}

} // namespace ImagesArticle
