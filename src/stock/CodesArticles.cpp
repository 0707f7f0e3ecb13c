#include "stock/CodesArticles.h"

#include "common/DateTexte.h"
#include "db/Connexion.h"

#include <QSqlQuery>
#include <cmath>

namespace CodesArticles {

namespace {

// Codes are INT columns: a reference beyond that range cannot become a code.
constexpr qint64 PlusGrandCode = 2147483647;

} // namespace

std::optional<int> lireNombreCodes(const QString& texte) {
    const DateTexte::Decimal lu = DateTexte::lireDecimal(texte);
    if (!lu.estNombre() || lu.valeur > MaximumCodes)
        return std::nullopt;
    return lu.valeur < 1 ? 0 : static_cast<int>(std::floor(lu.valeur));
}

int creerCodes(Connexion& connexion, int n) {
    if (n < 1)
        return 0;
    TransactionEcriture transaction(connexion);
    // One statement for the whole range: the missing numbers come from a series, not from n round trips.
    QSqlQuery q = connexion.executer(
        QStringLiteral("WITH RECURSIVE Serie(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM Serie WHERE i < ?) "
                       "INSERT INTO CodeArticle (CodeArticle) SELECT i FROM Serie WHERE i NOT IN "
                       "(SELECT CodeArticle FROM CodeArticle WHERE CodeArticle IS NOT NULL)"),
        {n});
    const int ajoutes = q.numRowsAffected();
    q.finish();
    transaction.valider();
    return ajoutes < 0 ? 0 : ajoutes;
}

QList<qint64> codesLibres(Connexion& connexion) {
    QList<qint64> codes;
    // An anti-join the two indexes answer (the pool's key, IX_ArticleEnStock_CodeArticle): PostgreSQL
    // merges them without reading a row, SQLite searches each code in the articles' index. A NOT IN
    // builds the list of every article's code first. (Without the articles' index, SQLite would run a
    // NOT EXISTS over every article for each code.)
    QSqlQuery q = connexion.lire(QStringLiteral(
        "SELECT C.CodeArticle FROM CodeArticle C LEFT JOIN ArticleEnStock A ON A.CodeArticle = "
        "C.CodeArticle WHERE C.CodeArticle IS NOT NULL AND A.CodeArticle IS NULL ORDER BY "
        "C.CodeArticle"));
    while (q.next())
        codes.append(q.value(0).toLongLong());
    return codes;
}

bool libererCode(Connexion& connexion, qint64 reference) {
    TransactionEcriture transaction(connexion);
    QSqlQuery q = connexion.executer(
        QStringLiteral(
            "UPDATE ArticleEnStock SET CodeArticle = NULL WHERE Reference = ? AND CodeArticle IS NOT NULL"),
        {reference});
    const bool libere = q.numRowsAffected() > 0;
    q.finish();
    transaction.valider();
    return libere;
}

std::optional<qint64> attribuerCodeArticleVierge(Connexion& connexion) {
    // Most openings find every article with its code: a plain read says so without holding the articles
    // (the lock would keep the other workstations' hand-outs waiting).
    if (connexion
            .lireValeur(QStringLiteral("SELECT 1 FROM ArticleEnStock WHERE CodeArticle IS NULL AND "
                                       "Reference BETWEEN 1 AND ? LIMIT 1"),
                        {PlusGrandCode})
            .isNull())
        return std::nullopt;
    TransactionEcriture transaction(connexion);
    // Chosen while the articles are held: another workstation may be giving codes at the same time.
    connexion.verrouillerTable(QStringLiteral("ArticleEnStock"));
    const QVariant r = connexion.lireValeur(
        QStringLiteral(
            "SELECT Reference FROM ArticleEnStock WHERE CodeArticle IS NULL AND Reference BETWEEN 1 "
            "AND ? AND Reference NOT IN (SELECT CodeArticle FROM ArticleEnStock WHERE CodeArticle "
            "IS NOT NULL) ORDER BY Reference LIMIT 1"),
        {PlusGrandCode});
    if (r.isNull())
        return std::nullopt;
    const qint64 reference = r.toLongLong();
    connexion.executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) SELECT CAST(? AS INT) WHERE NOT "
                                      "EXISTS (SELECT 1 FROM CodeArticle WHERE CodeArticle = ?)"),
                       {reference, reference});
    connexion.executer(
        QStringLiteral(
            "UPDATE ArticleEnStock SET CodeArticle = ? WHERE Reference = ? AND CodeArticle IS NULL"),
        {reference, reference});
    transaction.valider();
    return reference;
}

} // namespace CodesArticles
