/*
 * Checks that taillesParFamille, reading every family's sizes at once, gives each family the same
 * lines in the same order as tailles reads for that family alone. It covers sizes with equal
 * order, a NULL name, a NULL order and a size without family, run on each database backend.
 */
#include "BaseDeTest.h"

#include "stock/ListesArticle.h"

#include <gtest/gtest.h>

using namespace ListesArticle;

class ListesArticleTest : public TestAvecBase {};

TEST_P(ListesArticleTest, TheSizesOfEveryFamilyInOneReadAreEachFamilysOwn) {
    // A null name binds as NULL; the CASTs give the order and family an integer type so empty
    // QVariants store NULL.
    const auto taille = [this](const char* nom, const QVariant& ordre, const QVariant& famille) {
        cnx().executer(
            QStringLiteral(
                "INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES (?, CAST(? AS INT), CAST(? AS INT))"),
            {nom ? QVariant(QString::fromLatin1(nom)) : QVariant(), ordre, famille});
    };
    EXPECT_TRUE(taillesParFamille(cnx()).isEmpty());
    taille("L", 2, 1);
    taille("S", 1, 1);
    taille("M", 1, 1); // the same order as "S": then as created
    taille("42", 1, 3);
    taille(nullptr, 5, 3);
    taille("SANS FAMILLE", 1, QVariant());
    taille("XL", QVariant(), 4);

    const QHash<qint64, QList<Ligne>> toutes = taillesParFamille(cnx());
    const auto noms = [](const QList<Ligne>& lignes) {
        QStringList n;
        for (const Ligne& l : lignes)
            n << l.nom;
        return n;
    };
    // "S" and "M" share order 1 and keep their insertion order; the NULL name reads as an empty
    // QString.
    EXPECT_EQ(noms(toutes.value(1)), (QStringList{"S", "M", "L"}));
    EXPECT_EQ(noms(toutes.value(3)), (QStringList{"42", QString()}));
    EXPECT_EQ(toutes.keys().size(), 3) << "families 1, 3 and 4; none for the size without family";
    // Family 2 has no sizes and must be empty in both reads; family 4's size with NULL order is
    // still listed.
    for (qint64 famille : {1, 2, 3, 4}) {
        const QList<Ligne> uneParUne = tailles(cnx(), famille);
        ASSERT_EQ(toutes.value(famille).size(), uneParUne.size()) << famille;
        for (qsizetype i = 0; i < uneParUne.size(); ++i) {
            EXPECT_EQ(toutes.value(famille).at(i).numero.toLongLong(), uneParUne.at(i).numero.toLongLong());
            EXPECT_EQ(toutes.value(famille).at(i).nom, uneParUne.at(i).nom);
        }
    }
}

DORVANE_SUR_CHAQUE_BASE(ListesArticleTest);
