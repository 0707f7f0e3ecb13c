/*
 * Tests the item-code routines: reading the count typed for new codes, filling the CodeArticle
 * pool with codes 1 to N, listing the free codes, releasing an article's code, and giving an
 * article without code its own reference. Each test gets a database through TestAvecBase and runs
 * once per backend through DORVANE_SUR_CHAQUE_BASE. The fixture's helpers insert articles, read
 * one article's code and read the whole pool in ascending order. A free code is judged by the
 * articles' CodeArticle column, not by the pool's Reference column. The last test checks that the
 * statements actually sent read the index IX_ArticleEnStock_CodeArticle.
 */
#include "BaseDeTest.h"

#include "db/Valeurs.h"
#include "stock/CodesArticles.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace CodesArticles;

class CodesArticlesTest : public TestAvecBase {
protected:
    // Every article gets the designation 'ARTICLE'. The CAST gives the bound code an integer type,
    // so an empty QVariant is stored as NULL, meaning an article without code.
    void article(qint64 reference, const QVariant& code) {
        cnx().executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference, Designation, CodeArticle) "
                                      "VALUES (?, 'ARTICLE', CAST(? AS INT))"),
                       {reference, code});
    }
    // Yields a null QVariant when the article has no code, which tests check with isNull().
    QVariant codeDe(qint64 reference) {
        return cnx().valeurUnique(
            QStringLiteral("SELECT CodeArticle FROM ArticleEnStock WHERE Reference = ?"), {reference});
    }
    // Reads the pool sorted, so tests can compare it with a literal list; a NULL code in the pool
    // would read as 0.
    QList<qint64> pool() {
        QList<qint64> codes;
        QSqlQuery q =
            cnx().executer(QStringLiteral("SELECT CodeArticle FROM CodeArticle ORDER BY CodeArticle"));
        while (q.next())
            codes << q.value(0).toLongLong();
        return codes;
    }
};

// Accepts 0 to 50000 with blanks around the digits; above 50000, an empty text, letters, trailing
// letters, an exponent or "inf" give an empty optional.
TEST(CodesArticles, CountTypedInTheCreationBox) {
    EXPECT_EQ(lireNombreCodes(QStringLiteral("5")), 5);
    EXPECT_EQ(lireNombreCodes(QStringLiteral(" 50000 ")), 50000);
    EXPECT_EQ(lireNombreCodes(QStringLiteral("0")), 0);
    for (const char* refuse : {"50001", "", "A", "12a", "1e9", "inf"})
        EXPECT_FALSE(lireNombreCodes(QString::fromLatin1(refuse)).has_value()) << refuse;
}

TEST_P(CodesArticlesTest, CodesOneToNAreCreatedOnceAndFreeCodesFollowTheArticles) {
    // Code 3 already exists with reference 1003, so creating codes 1 to 5 adds only the four
    // missing rows and returns 4.
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle, Reference) VALUES (3, 1003)"));
    EXPECT_EQ(creerCodes(cnx(), 5), 4);
    EXPECT_EQ(pool(), (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(creerCodes(cnx(), 5), 0) << "the second time adds nothing";
    EXPECT_EQ(creerCodes(cnx(), 0), 0);
    EXPECT_EQ(cnx()
                  .valeurUnique(QStringLiteral("SELECT Reference FROM CodeArticle WHERE CodeArticle = 3"))
                  .toLongLong(),
              1003)
        << "an existing code stays as it was";

    // Articles hold codes 2 and 4 and article 1003 holds none. Code 3 is therefore free although
    // its pool row names reference 1003, giving 1, 3, 5.
    article(1001, 2);
    article(1002, 4);
    article(1003, QVariant());
    EXPECT_EQ(codesLibres(cnx()), (QList<qint64>{1, 3, 5}));

    // Releasing sets the article's code to NULL and returns true; code 4 rejoins the free list. A
    // second release of the same article, or a reference with no article, returns false.
    EXPECT_TRUE(libererCode(cnx(), 1002));
    EXPECT_TRUE(codeDe(1002).isNull());
    EXPECT_EQ(codesLibres(cnx()), (QList<qint64>{1, 3, 4, 5}));
    EXPECT_FALSE(libererCode(cnx(), 1002)) << "no code left to release";
    EXPECT_FALSE(libererCode(cnx(), 999));

    // The largest count in one go.
    EXPECT_EQ(creerCodes(cnx(), MaximumCodes), MaximumCodes - 5);
    // The pool held 5 codes, so asking for MaximumCodes adds MaximumCodes - 5 and leaves exactly
    // MaximumCodes rows.
    EXPECT_EQ(Valeurs::lireEntier(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle"))),
              MaximumCodes);
}

// Article 1000 has no code but article 1001 carries 1000 as its code, so 1000 is passed over.
// Article 1002 gets 1002 and a new pool row; 1003 gets 1003 while reusing its existing row. The
// final call finds nothing, and 1000 still has no code.
TEST_P(CodesArticlesTest, AnArticleWithoutCodeGetsItsReferenceUnlessAnotherArticleCarriesIt) {
    EXPECT_FALSE(attribuerCodeArticleVierge(cnx()).has_value()) << "no article";
    article(1000, QVariant());
    article(1001, 1000); // carries the reference of the first as its code
    article(1002, QVariant());
    article(1003, QVariant());
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) VALUES (1003)"));

    EXPECT_EQ(attribuerCodeArticleVierge(cnx()), 1002);
    EXPECT_TRUE(codeDe(1000).isNull()) << "two articles would answer to code 1000";
    EXPECT_EQ(codeDe(1002).toLongLong(), 1002);
    EXPECT_EQ(attribuerCodeArticleVierge(cnx()), 1003) << "one article per call";
    EXPECT_EQ(pool(), (QList<qint64>{1002, 1003})) << "the pool row is added once";
    EXPECT_FALSE(attribuerCodeArticleVierge(cnx()).has_value());
    EXPECT_TRUE(codeDe(1000).isNull());
}

// Pool 1 to 6 against article codes 2 (held twice), NULL, 99 outside the pool, 0 and 6 leaves 1,
// 3, 4, 5. Each case is compared with the NOT IN filter, which must give the same list.
TEST_P(CodesArticlesTest, FreeCodesAreThoseTheFilterOverTheArticlesCodesGave) {
    // The list as it was read before, by a NOT IN over the articles' codes.
    const auto parFiltre = [this] {
        QList<qint64> codes;
        QSqlQuery q = cnx().executer(QStringLiteral(
            "SELECT C.CodeArticle FROM CodeArticle C WHERE C.CodeArticle IS NOT NULL AND C.CodeArticle "
            "NOT IN (SELECT CodeArticle FROM ArticleEnStock WHERE CodeArticle IS NOT NULL) ORDER BY "
            "C.CodeArticle"));
        while (q.next())
            codes << q.value(0).toLongLong();
        return codes;
    };
    EXPECT_TRUE(codesLibres(cnx()).isEmpty()) << "no pool";
    article(1001, 2);
    EXPECT_TRUE(codesLibres(cnx()).isEmpty()) << "an article but no pool";
    creerCodes(cnx(), 6);
    article(1002, 2); // two articles on one code
    article(1003, QVariant());
    article(1004, 99); // a code outside the pool
    article(1005, 0);
    article(1006, 6);
    EXPECT_EQ(codesLibres(cnx()), (QList<qint64>{1, 3, 4, 5}));
    EXPECT_EQ(codesLibres(cnx()), parFiltre());

    // The older layout of the pool, without key: a code twice, a Null, a code 0.
    cnx().executer(QStringLiteral("DROP TABLE CodeArticle"));
    // Without a key the pool may hold duplicates, NULL and 0. Codes 2, 6 and 0 are held, so 3
    // stays listed twice and NULL is never listed: 3, 3, 5, 7. Once no article holds a code,
    // everything but NULL is free.
    cnx().executer(QStringLiteral("CREATE TABLE CodeArticle (CodeArticle INT, Reference BIGINT)"));
    cnx().executer(QStringLiteral(
        "INSERT INTO CodeArticle (CodeArticle) VALUES (5), (3), (NULL), (3), (2), (0), (7), (6)"));
    EXPECT_EQ(codesLibres(cnx()), (QList<qint64>{3, 3, 5, 7}));
    EXPECT_EQ(codesLibres(cnx()), parFiltre());
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = NULL"));
    EXPECT_EQ(codesLibres(cnx()), (QList<qint64>{0, 2, 3, 3, 5, 6, 7}));
    EXPECT_EQ(codesLibres(cnx()), parFiltre());
}

// The query hook records the SQL the routines send; with no article, attribuerCodeArticleVierge
// sends only its lookup, so exactly two statements are expected.
TEST_P(CodesArticlesTest, TheFreeCodesAndTheLookForAnArticleWithoutCodeReadTheArticlesIndex) {
    // The statements as the routines send them (no article: the look alone), and their plans.
    QStringList envoyees;
    Connexion::setSuiviRequetes([&](const QString& sql) { envoyees << sql; });
    codesLibres(cnx());
    attribuerCodeArticleVierge(cnx());
    Connexion::setSuiviRequetes(nullptr);
    ASSERT_EQ(envoyees.size(), 2) << envoyees.join(u'\n').toStdString();
    const bool sqlite = cnx().estSQLite();
    // Empty tables: PostgreSQL is told to prefer any index to a scan, as it would with real volumes.
    TransactionEcriture t(cnx());
    // SET LOCAL lasts only for the transaction t opened above, so forbidding sequential scans ends
    // with this test.
    if (!sqlite)
        cnx().executer(QStringLiteral("SET LOCAL enable_seqscan = off"));
    for (QString sql : envoyees) {
        // EXPLAIN runs without bound parameters, so each "?" becomes the largest 32-bit integer, a
        // valid literal for both backends.
        sql.replace(u'?', QStringLiteral("2147483647"));
        QSqlQuery q = cnx().executer(
            (sqlite ? QStringLiteral("EXPLAIN QUERY PLAN ") : QStringLiteral("EXPLAIN ")) + sql);
        QStringList plan;
        while (q.next())
            plan << q.value(sqlite ? 3 : 0).toString();
        const QString texte = plan.join(u'\n');
        EXPECT_TRUE(texte.contains(QLatin1String("IX_ArticleEnStock_CodeArticle"), Qt::CaseInsensitive))
            << sql.toStdString() << "\n"
            << texte.toStdString();
        // Rejects a plan using an automatic index, a SQLite detail containing "SCAN A", or a
        // PostgreSQL sequential scan of articleenstock.
        EXPECT_FALSE(texte.contains(QLatin1String("AUTOMATIC")) || texte.contains(QLatin1String("SCAN A")) ||
                     texte.contains(QLatin1String("Seq Scan on articleenstock")))
            << sql.toStdString() << "\n"
            << texte.toStdString();
    }
}

// Instantiates every TEST_P above once for each database backend.
DORVANE_SUR_CHAQUE_BASE(CodesArticlesTest);
