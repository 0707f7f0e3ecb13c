/*
 * Tests how ReportData picks a rule from a report's file name and source, and how it reads a
 * report into a snapshot whose tables come by position. Table 0 holds the source rows, table 1 the
 * header row written to InfoEtat, and table 2 the company row. The fixture seeds one old header
 * row, three machine rows and three CA rows, and `entete` reads back every InfoEtat row as
 * "Titre|Periode". Builders run inside `read` and call its read step themselves. Their failures
 * must leave the tables untouched, and two connections printing at once must each get their own
 * title and rows.
 */
#include "BaseDeTest.h"

#include "common/ErreurExecution.h"
#include "db/Routines.h"
#include "db/Valeurs.h"
#include "reports/ReportData.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using ReportData::Rule;
using ReportData::Snapshot;

namespace {

// Each row's value of column `nom` as text, in the table's row order.
QStringList colonne(const ReportTable& t, const QString& nom) {
    QStringList r;
    for (int i = 0; i < t.rowCount(); ++i)
        r << Valeurs::lireTexte(t.value(i, t.columnIndex(nom)));
    return r;
}

ReportData::Request demande(const QString& fichier, const QString& source, const QString& titre = "Essai") {
    ReportData::Request r;
    r.fileName = fichier;
    r.source = source;
    r.title = titre;
    r.period = ReportData::periodLine("1/3/2026", "31/03/2026", true);
    return r;
}

} // namespace

// The rule turns on the source as well as the file: "ConsUnSalarie.rpt" gives Returns for a Retour
// query, Articles for an empty source and CA for "CA". ConsParMachineGraf stays Machines even over
// a Retour query.
TEST(ReportData, RulesInTheirOrderWithExactNames) {
    EXPECT_EQ(ReportData::rule("ConsParMachineGraf.rpt", "select * from Retour"), Rule::Machines);
    EXPECT_EQ(ReportData::rule("ConsUnSalarie.rpt", "select * from Retour"), Rule::Returns);
    EXPECT_EQ(ReportData::rule("ConsUnSalarie.rpt", ""), Rule::Articles);
    EXPECT_EQ(ReportData::rule("ConsSur1refeParSalarieTalmer.RPT", "select * from CA where Nom = ?"),
              Rule::Source);
    EXPECT_EQ(ReportData::rule("ConsUnSalarie.RPT", "CA"), Rule::CA);
    EXPECT_EQ(ReportData::rule("Stock.RPT", "select * from ca"), Rule::Source);
}

class ReportDataBase : public TestAvecBase {
protected:
    void SetUp() override {
        TestAvecBase::SetUp();
        // A skipped base or a failed base setup leaves nothing to seed.
        if (IsSkipped() || HasFatalFailure())
            return;
        cnx().executer("UPDATE InfoSociete SET NOM = ?", {QStringLiteral("Société Élan")});
        // One prior header row, so the tests can check that a read replaces it rather than adding
        // to it, and that a failure keeps it.
        cnx().executer("INSERT INTO InfoEtat (Titre, Periode) VALUES ('Ancien', 'Ancienne')");
        cnx().executer(
            "INSERT INTO ARemplissageMachine (Etage, Designation) VALUES (3, 'Gants'), (1, 'Bottes'), "
            "(2, 'Lunettes')");
        // Rows: O'Neil ref 1, Dupont ref 2, Dupont ref 1; later counts lean on them (3 whole, 1
        // for Dupont with ref 1, 2 once ref 2 is deleted).
        cnx().executer(
            "INSERT INTO CA (Nom, Prenom, Reference) VALUES ('O''Neil', 'Zoé', 1), ('Dupont', 'Émile', "
            "2), ('Dupont', 'Émile', 1)");
    }
    QStringList entete() {
        QStringList r;
        QSqlQuery q = cnx().executer("SELECT Titre, Periode FROM InfoEtat");
        while (q.next())
            r << q.value(0).toString() + u'|' + q.value(1).toString();
        return r;
    }
};

// Every rule binds its tables by position, from the sources as given; the header holds one row.
TEST_P(ReportDataBase, TablesByPositionFromTheSourcesAsGivenAndOneHeaderRow) {
    Snapshot s =
        ReportData::read(cnx(), demande("FicheImageProduit.RPT", "ARemplissageMachine order by Etage"));
    ASSERT_EQ(s.tables.size(), 3);
    // The source's own clause is kept: ordered by Etage gives 1 Bottes, 2 Lunettes, 3 Gants.
    EXPECT_EQ(colonne(s.tables[0], "Designation"), (QStringList{"Bottes", "Lunettes", "Gants"}));
    EXPECT_EQ(colonne(s.tables[2], "NOM"), QStringList{"Société Élan"});
    s = ReportData::read(cnx(), demande("ConsParSite.RPT", "CA", "Consommations du Site Nord"));
    EXPECT_EQ(colonne(s.tables[1], "Titre"), QStringList{"Consommations du Site Nord"});
    EXPECT_EQ(entete(), QStringList{"Consommations du Site Nord|Période du 01/03/2026 au 31/03/2026"});

    // The employee report binds the whole CA whatever the filter; another takes the filter, its value bound.
    ReportData::Request r = demande("ConsUnSalarie.rpt", "CA");
    r.filter = "where Nom = ? order by Prenom";
    r.filterValues = {QStringLiteral("O'Neil")};
    // All three CA rows come back although the filter would keep only O'Neil's.
    EXPECT_EQ(ReportData::read(cnx(), r).tables[0].rowCount(), 3);
    r.fileName = "ConsParSite.RPT";
    // Same filter on another file: only O'Neil's row, whose Prenom is Zoé.
    EXPECT_EQ(colonne(ReportData::read(cnx(), r).tables[0], "Prenom"), QStringList{"Zoé"});
    // The placeholders of a query source take `values` in order: Dupont with ref 1 matches one
    // row.
    r = demande("ConsSur1refeParSalarie.RPT", "select * from CA where Nom = ? and Reference = ?");
    r.values = {QStringLiteral("Dupont"), 1};
    EXPECT_EQ(ReportData::read(cnx(), r).tables[0].rowCount(), 1);

    cnx().executer("INSERT INTO Utilisateurs (Nom) VALUES ('Zoé'), ('émile'), ('Dupont')");
    // Without an order clause this source yields two tables; with one it yields three.
    EXPECT_EQ(ReportData::read(cnx(), demande("CodeBarSalarie.RPT", "GrUtilisateur")).tables.size(), 2);
    s = ReportData::read(cnx(), demande("CodeBarSalarie.RPT", "GrUtilisateur order by Nom"));
    ASSERT_EQ(s.tables.size(), 3);
    // "émile" sorts between "Dupont" and "Zoé", so this is not plain code-point order.
    EXPECT_EQ(colonne(s.tables[0], "Nom"), (QStringList{"Dupont", "émile", "Zoé"}));
    EXPECT_EQ(entete().size(), 1);

    // A table's name read without the bytes a report does not name, in the same order as the whole table.
    cnx().executer("UPDATE ARemplissageMachine SET Picture = ?", {QByteArray("\xff\xd8", 2)});
    r = demande("FicheImageProduit.RPT", "ARemplissageMachine order by Designation desc");
    const Snapshot entiere = ReportData::read(cnx(), r);
    // "designation" matches Designation despite its case; "Montant" names no column, and Picture,
    // not named, is left out, hence one column fewer.
    r.columns = {"designation", "Montant"};
    s = ReportData::read(cnx(), r);
    EXPECT_EQ(s.tables[0].columnCount(), entiere.tables[0].columnCount() - 1);
    EXPECT_EQ(s.tables[0].columnIndex("Picture"), -1);
    EXPECT_EQ(colonne(s.tables[0], "Designation"), (QStringList{"Lunettes", "Gants", "Bottes"}));
    // The kept columns and the row order match the full read's.
    EXPECT_EQ(colonne(s.tables[0], "Etage"), colonne(entiere.tables[0], "Etage"));
    EXPECT_EQ(s.tables[0].order(), entiere.tables[0].order());
    // With Picture named, its bytes come back at the full table's index, so columns keep the same
    // positions.
    r.columns = {"Etage", "picture"};
    EXPECT_EQ(ReportData::read(cnx(), r).tables[0].value(0, entiere.tables[0].columnIndex("Picture")),
              QByteArray("\xff\xd8", 2));
}

// A failure anywhere, the builder's included, leaves the header and the work table as they were.
TEST_P(ReportDataBase, FailuresAndBuildersLeaveNoHalfWrittenHeader) {
    const QStringList avant{"Ancien|Ancienne"};
    EXPECT_THROW(ReportData::read(cnx(), demande("X.RPT", "select * from TableInconnue")), ErreurExecution);
    ReportData::Request r = demande("ConsParSite.RPT", "CA");
    r.builder = [](Connexion& c, const std::function<void()>& lire, const ReportData::ReadColumns&) -> bool {
        TransactionEcriture t(c);
        c.executer("DELETE FROM CA");
        lire();
        throw ErreurExecution(ErreurExecution::ErreurBase, "échec du constructeur");
    };
    EXPECT_THROW(ReportData::read(cnx(), r), ErreurExecution);
    EXPECT_EQ(cnx().valeurUnique("SELECT COUNT(*) FROM CA").toInt(), 3);
    // A builder answering false prints nothing and leaves the old header row.
    r.builder = [](Connexion&, const std::function<void()>&, const ReportData::ReadColumns&) {
        return false;
    };
    EXPECT_EQ(ReportData::read(cnx(), r).outcome, Snapshot::Outcome::NothingToPrint);
    EXPECT_EQ(entete(), avant);
    // No transaction may stay open after any of these reads.
    EXPECT_FALSE(cnx().enTransaction());

    // The read sees the builder's deletion: two of the three CA rows remain.
    r.builder = ReportData::inTransaction({"CA"}, [](Connexion& c) {
        c.executer("DELETE FROM CA WHERE Reference = 2");
        return true;
    });
    EXPECT_EQ(ReportData::read(cnx(), r).tables[0].rowCount(), 2);
}

// Two workstations printing at once on their own connections, with and without a builder: each prints
// its own title and its own period's rows, and the header table keeps one row.
TEST_P(ReportDataBase, TwoReportsAtOnceEachPrintItsOwnTitleAndRows) {
    for (int mois : {3, 4})
        for (int jour = 2; jour <= mois; ++jour) {
            const QVariant n = cnx().valeurUnique(
                "INSERT INTO Ventes (LaDate, TypeMouvement) VALUES (?, 3) RETURNING NumVente",
                {Valeurs::valeurDate(QDateTime(QDate(2026, mois, jour), QTime(10, 0)))});
            cnx().executer("INSERT INTO DetailVente (NumVente, Reference, Quantite) VALUES (?, ?, 1)",
                           {n, mois});
        }
    const ParametresConnexion parametres = base().parametres();
    std::atomic<int> ecarts{0}, lectures{0};
    // Each workstation opens its own connection from the shared parameters.
    const auto poste = [&](int mois) {
        try {
            Connexion c(parametres);
            for (int i = 0; i < 8; ++i) {
                const QString titre = QStringLiteral("Poste %1 n°%2").arg(mois).arg(i);
                ReportData::Request r = demande("ConsParSite.RPT", "CA", titre);
                // Even passes go through a CA builder; odd ones read the machine table with no
                // builder, so both kinds overlap.
                if (i % 2 == 0) {
                    // The header is held a while before the commit: the other workstation must wait.
                    r.builder = [mois](Connexion& cx, const std::function<void()>& lire,
                                       const ReportData::ReadColumns&) {
                        // Builds CA for days 1 to 28 of the month only.
                        Routines::EtatCA(cx, Valeurs::debutPeriode(QDate(2026, mois, 1)),
                                         Valeurs::finPeriode(QDate(2026, mois, 28)), [&] {
                                             lire();
                                             // Not a wait: the header held 20 ms uncommitted.
                                             QThread::msleep(20);
                                         });
                        return true;
                    };
                } else {
                    r.fileName = "FicheImageProduit.RPT";
                    r.source = "ARemplissageMachine";
                }
                const Snapshot s = ReportData::read(c, r);
                // A title from the other workstation counts as a gap.
                if (colonne(s.tables[1], "Titre") != QStringList{titre})
                    ++ecarts;
                // Only builder passes get the CA rule; their rows must be this month's own.
                if (s.rule == Rule::CA &&
                    colonne(s.tables[0], "Reference") != QStringList(mois - 1, QString::number(mois)))
                    ++ecarts;
                ++lectures;
            }
        } catch (const ErreurExecution& e) {
            // The exception becomes a test failure rather than leaving the thread function, which
            // would end the process.
            ADD_FAILURE() << e.description().toStdString();
        }
    };
    std::thread mars(poste, 3);
    std::thread avril(poste, 4);
    mars.join();
    avril.join();
    // Two workstations of eight passes each.
    EXPECT_EQ(lectures, 16);
    EXPECT_EQ(ecarts, 0);
    // Sixteen overlapping reads still leave one header row.
    EXPECT_EQ(entete().size(), 1);
}

DORVANE_SUR_CHAQUE_BASE(ReportDataBase);
