/*
 * Turns a typed pack count and an article's units per pack into a 32-bit quantity, and records a
 * stock entry. The quantity is added to the article's reserve under a range guard, then a
 * MouvementStock row is written, both in one transaction. Text that is not a whole number throws
 * ErreurExecution with TypeMismatch, and any value or result outside the 32-bit range throws
 * Overflow.
 */
#include "stock/EntreeStock.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QDateTime>
#include <QSqlQuery>
#include <limits>

namespace EntreeStock {

namespace {

// The range of the 32-bit quantity columns.
constexpr qint64 Minimum = std::numeric_limits<qint32>::min();
constexpr qint64 Maximum = std::numeric_limits<qint32>::max();

ErreurExecution tropGrand() {
    return ErreurExecution(ErreurExecution::Overflow, QStringLiteral("Dépassement de capacité"),
                           QStringLiteral("EntreeStock"));
}

// The typed count as a 32-bit whole number.
qint32 nombrePaquets(const QString& paquets) {
    // Example: "12" gives 12, " -3 " gives -3, "3.5" or "" throw TypeMismatch, and "3000000000"
    // throws Overflow.
    const QString t = paquets.trimmed();
    const QStringView chiffres = t.startsWith(u'-') ? QStringView(t).mid(1) : QStringView(t);
    bool seulementChiffres = !chiffres.isEmpty();
    for (QChar c : chiffres)
        seulementChiffres = seulementChiffres && c >= u'0' && c <= u'9';
    if (!seulementChiffres)
        throw ErreurExecution(
            ErreurExecution::TypeMismatch,
            QStringLiteral("Type incompatible : « %1 » n'est pas un nombre entier").arg(paquets),
            QStringLiteral("EntreeStock"));
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (!ok || n < Minimum || n > Maximum)
        throw tropGrand();
    return static_cast<qint32>(n);
}

// Both factors fit 32 bits, so the 64-bit product is exact. Example: 100000 × 30000 = 3000000000,
// above 2147483647, throws.
qint32 produit(qint32 paquets, qint64 parPaquet) {
    if (parPaquet < Minimum || parPaquet > Maximum)
        throw tropGrand();
    const qint64 p = static_cast<qint64>(paquets) * parPaquet;
    if (p < Minimum || p > Maximum)
        throw tropGrand();
    return static_cast<qint32>(p);
}

} // namespace

qint32 quantiteEntree(const QString& paquets, const QVariant& parPaquet) {
    // The count is read first, so bad text throws before the missing-pack-size error.
    const qint32 n = nombrePaquets(paquets);
    if (parPaquet.isNull() || !Valeurs::estNombre(parPaquet))
        throw ErreurExecution(ErreurExecution::TypeMismatch,
                              QStringLiteral("Le nombre d'unités par pack de l'article n'est pas renseigné"),
                              QStringLiteral("EntreeStock"));
    return produit(n, Valeurs::lireEntier(parPaquet));
}

// Example: "3", 12, "Entrée" gives "Entrée 3 x 12 = 36". Without a pack size both numbers are left
// blank: "Entrée 3 x  = ". The count is shown as typed, untrimmed.
QString texteTotal(const QString& paquets, const QVariant& parPaquet, const QString& libelle) {
    const qint32 n = nombrePaquets(paquets);
    QString taille, total;
    if (!parPaquet.isNull() && Valeurs::estNombre(parPaquet)) {
        const qint64 p = Valeurs::lireEntier(parPaquet);
        taille = QString::number(p);
        total = QString::number(produit(n, p));
    }
    return libelle + u' ' + paquets + QStringLiteral(" x ") + taille + QStringLiteral(" = ") + total;
}

// A Null reserve counts as 0. When no row changes, the count tells a missing article (false) from
// a sum out of range (Overflow). Example: reserve 2147483600 plus 100 leaves the row as it is and
// throws.
bool changerReserve(Connexion& connexion, qint64 reference, qint64 qte,
                    const std::optional<QDateTime>& dernierMouvement) {
    // The guard leaves a reserve that would leave the column's range untouched.
    QString sql = QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = COALESCE(QteEnStock, 0) + ?");
    QVariantList valeurs = {qte};
    if (dernierMouvement) {
        sql += QStringLiteral(", DateDernierMouvement = ?");
        valeurs << Valeurs::valeurDate(*dernierMouvement);
    }
    sql += QStringLiteral(" WHERE Reference = ? AND COALESCE(QteEnStock, 0) + CAST(? AS BIGINT) "
                          "BETWEEN CAST(? AS BIGINT) AND CAST(? AS BIGINT)");
    valeurs << reference << qte << Minimum << Maximum;
    const bool ecrit = InstructionPreparee(connexion, sql).executer(valeurs).numRowsAffected() > 0;
    if (ecrit)
        return true;
    const QVariant existe = connexion.lireValeur(
        QStringLiteral("SELECT COUNT(*) FROM ArticleEnStock WHERE Reference = ?"), {reference});
    if (Valeurs::lireEntier(existe) > 0)
        throw tropGrand();
    return false;
}

bool entrerStock(Connexion& connexion, const Mouvement& m) {
    TransactionEcriture transaction(connexion);
    // The movement and DateDernierMouvement both get midnight of the entry's day.
    const QDateTime jour(m.jour, QTime(0, 0));
    // No movement is written when the article is missing; the transaction is left without valider.
    if (!changerReserve(connexion, m.reference, m.qte, jour))
        return false;
    InstructionPreparee(
        connexion, QStringLiteral("INSERT INTO MouvementStock (DateEntree, Qte, NomFournisseur, RefProduit, "
                                  "RefFournisseur, Designation, Commentaire) VALUES (?, ?, ?, ?, ?, ?, ?)"))
        .executer({Valeurs::valeurDate(jour), m.qte, m.nomFournisseur, m.reference, m.refFournisseur,
                   m.designation, m.commentaire});
    transaction.valider();
    return true;
}

} // namespace EntreeStock
