/*
 * Reads the lists the article card chooses from as pairs of a number and a display name. familles,
 * fournisseurs and tailles each pass one query to lireLignes, which takes the first two columns of
 * every row. taillesParFamille reads all sizes in one query and groups them by family number.
 */
#include "stock/ListesArticle.h"

#include "db/Connexion.h"

#include <QSqlQuery>

namespace ListesArticle {

QList<Ligne> lireLignes(Connexion& connexion, const QString& sql, const QVariantList& valeurs) {
    QList<Ligne> lignes;
    QSqlQuery q = connexion.lire(sql, valeurs);
    while (q.next())
        lignes.append({q.value(0), q.value(1).isNull() ? QString() : q.value(1).toString()});
    return lignes;
}

QList<Ligne> familles(Connexion& connexion) {
    return lireLignes(connexion,
                      QStringLiteral("SELECT NoFamille, NomFamille FROM Familles ORDER BY NoFamille"));
}

QList<Ligne> fournisseurs(Connexion& connexion) {
    return lireLignes(connexion, QStringLiteral("SELECT No, Societe FROM Fournisseur ORDER BY Nauto"));
}

QList<Ligne> tailles(Connexion& connexion, qint64 noFamille) {
    return lireLignes(
        connexion,
        QStringLiteral("SELECT NoTaille, Taille FROM Tailles WHERE NoFamille = ? ORDER BY Ordre, NoTaille"),
        {noFamille});
}

QHash<qint64, QList<Ligne>> taillesParFamille(Connexion& connexion) {
    QHash<qint64, QList<Ligne>> tailles;
    QSqlQuery q =
        connexion.lire(QStringLiteral("SELECT NoFamille, NoTaille, Taille FROM Tailles WHERE NoFamille IS "
                                      "NOT NULL ORDER BY NoFamille, Ordre, NoTaille"));
    while (q.next())
        tailles[q.value(0).toLongLong()].append(
            {q.value(1), q.value(2).isNull() ? QString() : q.value(2).toString()});
    return tailles;
}

} // namespace ListesArticle
