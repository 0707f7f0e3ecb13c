#include "db/ClesRecordset.h"

#include <QDateTime>
#include <gtest/gtest.h>

using Valeurs::TypeColonne;
using Tri = ClesRecordset::Tri;
using C = ClesRecordset::Comparaison;

namespace {

// Rows held in memory as a recordset holds them, counting the values read.
class Lignes final : public ClesRecordset::Source {
public:
    QList<TypeColonne> types;
    QList<QVariantList> rangs;
    mutable int lectures = 0;

    int nombreRangs() const override { return static_cast<int>(rangs.size()); }
    TypeColonne typeColonne(int colonne) const override { return types.at(colonne); }
    const QVariant& valeurRang(int rang, int colonne) const override {
        ++lectures;
        return rangs.at(rang).at(colonne);
    }
};

const QVariant Nul;

QVariantList texte(std::initializer_list<const char*> noms) {
    QVariantList v;
    for (const char* n : noms)
        v << (n ? QVariant(QString::fromUtf8(n)) : Nul);
    return v;
}

// The values of column `c` of `rangs`, in that order ("-" for a Null).
QStringList valeurs(const Lignes& l, const QList<int>& rangs, int c = 0) {
    QStringList r;
    for (const int i : rangs)
        r << (l.rangs.at(i).at(c).isNull() ? QStringLiteral("-") : l.rangs.at(i).at(c).toString());
    return r;
}

QList<int> tous(const Lignes& l) {
    QList<int> r;
    for (int i = 0; i < l.nombreRangs(); ++i)
        r << i;
    return r;
}

Lignes noms(std::initializer_list<const char*> liste) {
    Lignes l;
    l.types = {TypeColonne::Texte};
    for (const QVariant& v : texte(liste))
        l.rangs.append({v});
    return l;
}

} // namespace

// Text in French dictionary order without regard to case (accents count, equal texts keep their order),
// the Nulls first ascending and last descending; numbers as numbers, dates by their wall-clock time
// whether held as text or converted; several fields field after field.
TEST(ClesRecordsetTest, SortsTextsInFrenchOrderNumbersDatesAndSeveralFields) {
    Lignes l = noms({"Zoé", nullptr, "eve", "Émile", "élodie", "Eve", "elodie", "abel"});
    ClesRecordset cles(l);
    EXPECT_EQ(valeurs(l, cles.trier(tous(l), {{0, true}})),
              QStringList({"-", "abel", "elodie", "élodie", "Émile", "eve", "Eve", "Zoé"}));
    EXPECT_EQ(valeurs(l, cles.trier(tous(l), {{0, false}})),
              QStringList({"Zoé", "eve", "Eve", "Émile", "élodie", "elodie", "abel", "-"}));

    Lignes m;
    m.types = {TypeColonne::Reel, TypeColonne::DateHeure, TypeColonne::Texte};
    m.rangs = {{10, QStringLiteral("2026-03-01 10:00:00"), QStringLiteral("b")},
               {Nul, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QStringLiteral("a")},
               {2.5, Nul, QStringLiteral("B")},
               {-1, QStringLiteral("2025-12-31 23:59:59"), QStringLiteral("a")},
               {qint64(3), QDateTime(QDate(2026, 3, 2), QTime(0, 0)), Nul}};
    ClesRecordset k(m);
    EXPECT_EQ(valeurs(m, k.trier(tous(m), {{0, true}})), QStringList({"-", "-1", "2.5", "3", "10"}));
    EXPECT_EQ(valeurs(m, k.trier(tous(m), {{0, false}})), QStringList({"10", "3", "2.5", "-1", "-"}));
    EXPECT_EQ(k.trier(tous(m), {{1, true}}), QList<int>({2, 3, 1, 0, 4}));
    EXPECT_EQ(k.trier({4, 1, 0}, {{1, false}}), QList<int>({4, 0, 1}));
    // Text, then the number descending; the Nulls of the text first.
    EXPECT_EQ(k.trier(tous(m), {{2, true}, {0, false}}), QList<int>({4, 3, 1, 0, 2}));
    EXPECT_EQ(k.trier(tous(m), {{2, false}, {0, true}}), QList<int>({2, 0, 1, 3, 4}));
}

// Each key is made once and kept: a sort again, or one after a row was written, added, deleted or read
// again, makes the changed rows' keys only; a write folds the changed row's text again, no other. The
// order of every row is kept for the filters until a row or the sort changes.
TEST(ClesRecordsetTest, KeysAreMadeOnceAndAgainOnlyForTheChangedRows) {
    Lignes l = noms({"Zoé", nullptr, "eve", "Émile", "élodie"});
    ClesRecordset cles(l);
    const QList<Tri> parNom = {{0, true}};
    EXPECT_EQ(cles.ordreGarde(parNom), nullptr);
    const QList<int>* ordre = cles.ordreTrie(parNom);
    ASSERT_NE(ordre, nullptr);
    EXPECT_EQ(valeurs(l, *ordre), QStringList({"-", "élodie", "Émile", "eve", "Zoé"}));
    EXPECT_EQ(cles.travail().clesCalculees, 4);
    EXPECT_EQ(cles.travail().tris, 1);
    cles.ordreTrie(parNom);
    cles.trier(tous(l), {{0, false}});
    EXPECT_EQ(cles.travail().tris, 2);
    EXPECT_EQ(cles.travail().clesCalculees, 4);
    // Another sort, even of some rows, drops the order kept.
    EXPECT_NE(cles.ordreGarde({{0, false}}), nullptr);
    cles.trier({0, 2}, {});
    EXPECT_EQ(cles.ordreGarde({{0, false}}), nullptr);
    EXPECT_GT(cles.octetsCles(), 0);
    // The sort folded the texts while it read them: a filter reads no value.
    l.lectures = 0;
    EXPECT_EQ(valeurs(l, cles.contenant(0, QStringLiteral("E"), nullptr)),
              QStringList({"eve", "Émile", "élodie"}));
    EXPECT_EQ(l.lectures, 0);

    // Written: that row alone read, folded and its key made again.
    l.rangs[2][0] = QStringLiteral("Aaron");
    cles.rangEcrit(2, {true});
    EXPECT_EQ(l.lectures, 1);
    EXPECT_EQ(valeurs(l, cles.contenant(0, QStringLiteral("a"), nullptr)), QStringList({"Aaron"}));
    EXPECT_EQ(cles.ordreGarde(parNom), nullptr);
    EXPECT_EQ(valeurs(l, *cles.ordreTrie(parNom)), QStringList({"-", "Aaron", "élodie", "Émile", "Zoé"}));
    EXPECT_EQ(cles.travail().clesCalculees, 5);
    // A column not written keeps its keys and texts.
    cles.rangEcrit(2, {false});
    cles.ordreTrie(parNom);
    EXPECT_EQ(cles.travail().clesCalculees, 5);

    // Added, then deleted.
    l.rangs.append({QStringLiteral("Émilie")});
    cles.rangAjoute();
    l.rangs.removeAt(0);
    cles.rangSupprime(0);
    l.lectures = 0;
    EXPECT_EQ(valeurs(l, cles.contenant(0, QStringLiteral("ÉMI"), nullptr)),
              QStringList({"Émile", "Émilie"}));
    EXPECT_EQ(l.lectures, 0);
    EXPECT_EQ(valeurs(l, *cles.ordreTrie(parNom)), QStringList({"-", "Aaron", "élodie", "Émile", "Émilie"}));
    EXPECT_EQ(cles.travail().clesCalculees, 6);

    // Read again with one text changed: the texts held lend their keys, wherever they moved.
    Lignes avant = l;
    l.rangs = {{QStringLiteral("Émilie")}, {Nul}, {QStringLiteral("Yves")}, {QStringLiteral("élodie")}};
    cles.rangsLus(&avant);
    EXPECT_EQ(valeurs(l, *cles.ordreTrie(parNom)), QStringList({"-", "élodie", "Émilie", "Yves"}));
    EXPECT_EQ(cles.travail().clesCalculees, 7);
    // Other columns: every key made again.
    cles.rangsLus(nullptr);
    cles.ordreTrie({{0, false}});
    EXPECT_EQ(cles.travail().clesCalculees, 10);
}

// Rows read in the order a sort makes need no sort by its first fields, until a row is written or added
// (a delete keeps the order).
TEST(ClesRecordsetTest, RowsReadInTheSortsOrderAreNotSortedAgain) {
    Lignes l;
    l.types = {TypeColonne::Entier, TypeColonne::Texte};
    l.rangs = {{1, QStringLiteral("b")}, {2, QStringLiteral("a")}, {3, QStringLiteral("c")}};
    ClesRecordset cles(l);
    cles.ordreLu({{0, true}, {1, true}});
    EXPECT_TRUE(cles.dejaDansLOrdre({{0, true}}));
    EXPECT_FALSE(cles.dejaDansLOrdre({{0, false}}));
    EXPECT_FALSE(cles.dejaDansLOrdre({{1, true}}));
    EXPECT_EQ(cles.ordreTrie({{0, true}}), nullptr);
    EXPECT_EQ(cles.trier({2, 0}, {{0, true}}), QList<int>({0, 2}));
    EXPECT_EQ(cles.travail().tris, 0);
    l.rangs.removeAt(1);
    cles.rangSupprime(1);
    EXPECT_TRUE(cles.dejaDansLOrdre({{0, true}}));
    l.rangs[0][0] = 9;
    cles.rangEcrit(0, {true, false});
    EXPECT_FALSE(cles.dejaDansLOrdre({{0, true}}));
    EXPECT_EQ(*cles.ordreTrie({{0, true}}), QList<int>({1, 0}));
    EXPECT_EQ(cles.travail().tris, 1);
}

// A search walks its positions from the one given, over the folded texts for text (literal beginnings
// and equalities, patterns with "*" or "%"), over the values for numbers and dates; a Null never
// matches a text; none found leaves the position past the end walked.
TEST(ClesRecordsetTest, SearchesCompareFoldedTextsNumbersAndDates) {
    Lignes l;
    l.types = {TypeColonne::Texte, TypeColonne::Entier, TypeColonne::DateHeure};
    l.rangs = {{QStringLiteral("Durand"), 5, QStringLiteral("2026-01-02 08:00:00")},
               {Nul, Nul, Nul},
               {QStringLiteral("DUPONT_%"), 12, QStringLiteral("2026-01-03 08:00:00")},
               {QStringLiteral("Hélène Dürr"), 7, QDateTime(QDate(2026, 1, 2), QTime(8, 0))}};
    ClesRecordset cles(l);
    const QList<int> vue = tous(l);
    EXPECT_EQ(cles.chercher(0, C::CommencePar, QStringLiteral("du"), vue, 0, 1), 0);
    EXPECT_EQ(cles.chercher(0, C::CommencePar, QStringLiteral("du"), vue, 1, 1), 2);
    EXPECT_EQ(cles.chercher(0, C::CommencePar, QStringLiteral("du"), vue, 3, -1), 2);
    EXPECT_EQ(cles.chercher(0, C::EgalTexte, QStringLiteral("dupont_%"), vue, 0, 1), 2);
    EXPECT_EQ(cles.chercher(0, C::Comme, QStringLiteral("*LÈNE*"), vue, 0, 1), 3);
    EXPECT_EQ(cles.chercher(0, C::Comme, QStringLiteral("*lene*"), vue, 0, 1), 4);
    EXPECT_EQ(cles.chercher(0, C::Comme, QStringLiteral("h%d_rr"), vue, 3, -1), -1);
    EXPECT_EQ(cles.chercher(0, C::Comme, QStringLiteral("h%dürr"), vue, 3, -1), 3);
    EXPECT_EQ(cles.chercher(0, C::Egal, QStringLiteral("durand"), vue, 0, 1), 0);
    EXPECT_EQ(cles.chercher(0, C::CommencePar, Nul, vue, 0, 1), 4);
    EXPECT_EQ(cles.chercher(1, C::Superieur, 6, vue, 0, 1), 2);
    EXPECT_EQ(cles.chercher(1, C::Egal, Nul, vue, 0, 1), 1);
    EXPECT_EQ(cles.chercher(1, C::Different, 5, vue, 0, 1), 1);
    const QVariant jour = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    EXPECT_EQ(cles.chercher(2, C::Egal, jour, vue, 0, 1), 0);
    EXPECT_EQ(cles.chercher(2, C::Egal, jour, vue, 1, 1), 3);
    EXPECT_EQ(cles.chercher(2, C::Superieur, jour, vue, 0, 1), 2);
    const QList<int> ordre = {3, 2, 0};
    EXPECT_EQ(valeurs(l, cles.contenant(0, QStringLiteral("R"), &ordre)),
              QStringList({"Hélène Dürr", "Durand"}));
}
