/*
 * Tests the three filling computations of CalculRemplissage and the capacity they rest on. Each
 * test seeds articles, builds machines, plans and loaded slots through the EtatMachineDeTest
 * helpers, and runs a computation inside a write transaction. It then compares the rows read back
 * by lignesRemplissage or, for VerifierMachineVide, the row flags and the journal. The last test
 * builds sheets on four threads at once and checks that each sheet's transaction sees only the
 * rows computed for its own machine.
 */
#include "BaseDeTest.h"
#include "EtatMachineDeTest.h"

#include "common/ErreurExecution.h"
#include "machines/CalculRemplissage.h"
#include "reports/ReportBuilders.h"
#include "support/DossierProgrammeTemp.h"

#include <QMutex>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace EtatMachineDeTest;
using ModeleMachine::Disposition;

namespace {

// A Null value of type qint64, given wherever a count, a plan row, a reference or a loading must
// be Null.
const QVariant Nul = QVariant(QMetaType::fromType<qint64>());

class CalculRemplissageTest : public TestAvecBase {
protected:
    void SetUp() override {
        TestAvecBase::SetUp();
        // If the base fixture skipped or failed fatally, the connection cannot be relied on, so no
        // articles are seeded.
        if (IsSkipped() || HasFatalFailure())
            return;
        articles(cnx());
    }
    void machine(int no, int type, const QVariant& chargement, const QVariant& places, const QVariant& portes,
                 const QList<std::pair<int, QVariant>>& lignes) {
        EtatMachineDeTest::machine(cnx(), no, type, chargement, places, portes, lignes);
    }
    void emplacements(int no, int n, const QVariant& etage, const QVariant& colonne, const QVariant& ref) {
        // The fixture's m_numeros is handed to every call, so whatever the helper records per
        // machine carries over from one batch of slots to the next.
        EtatMachineDeTest::emplacements(cnx(), m_numeros, no, n, etage, colonne, ref);
    }
    // The machines as the window's list holds them.
    QList<CalculRemplissage::Machine> liste(const QList<int>& numeros) {
        QList<CalculRemplissage::Machine> l;
        for (int no : numeros) {
            QSqlQuery q =
                cnx().executer(QStringLiteral("SELECT Type, NbEmplacement, NbPorte, Chargement FROM "
                                              "Machines WHERE NoMachine = ?"),
                               {no});
            EXPECT_TRUE(q.next()) << no;
            // Only Type is converted to an int; the slot, door and loading values stay QVariants
            // so that their Nulls reach the computation unchanged.
            l.append({no, int(Valeurs::lireEntier(q.value(0))), q.value(1), q.value(2), q.value(3)});
        }
        return l;
    }
    QStringList lignes() { return lignesRemplissage(cnx()); }
    template <typename F> auto enTransaction(F&& calcul) {
        TransactionEcriture t(cnx());
        // If the computation throws, valider is never reached and the exception leaves this
        // helper.
        auto r = calcul();
        t.valider();
        return r;
    }

    QHash<int, int> m_numeros;
};

} // namespace

TEST_P(CalculRemplissageTest, LesLignesDuTableauTellesQuellesJusquAuPremierZero) {
    // This row is already in the table before any copy; the copies below must still yield exactly
    // the grid's rows.
    cnx().executer(QStringLiteral("INSERT INTO TRemplissageMachine (NumMach) VALUES (99)"));
    DispositionMachine::Tableau t{};
    for (size_t i = 1; i <= 37; ++i)
        t[i] = {0, double(i), 5001, 1, double(i % 5), 4.5 - double(i), 4};
    auto copier = [&] {
        return enTransaction([&] {
            CalculRemplissage::RemplisageMachine(cnx(), t);
            return lignes();
        });
    };
    QStringList l = copier();
    // 36 rows, never row 37; fractions and negative values as computed.
    ASSERT_EQ(l.size(), 36);
    EXPECT_EQ(l.first(), QStringLiteral("4 1 5001 1 1 3.5"));
    EXPECT_EQ(l.last(), QStringLiteral("4 36 5001 1 1 -31.5"));
    // A zero in column 1 of row 3 stops the copy after rows 1 and 2.
    t[3][1] = 0;
    EXPECT_EQ(copier().size(), 2);
    t[1][1] = 0;
    EXPECT_TRUE(copier().isEmpty());
    // Outside a transaction nothing is written.
    t[1][1] = 1;
    EXPECT_THROW(CalculRemplissage::RemplisageMachine(cnx(), t), ErreurExecution);
    EXPECT_TRUE(lignes().isEmpty());
}

TEST_P(CalculRemplissageTest, GlobalUneLigneParArticlePlanifieEtMachineSansPortesLaissee) {
    DossierProgrammeTemp dossier;
    ASSERT_TRUE(dossier.valide());
    const QVariant etage = QStringLiteral("ETAGE");
    // Floors: 45 slots, 5 doors (9 a floor); A on 4 floors, 20 loaded; B planned, never loaded; X loaded,
    // not planned.
    machine(1, 3, etage, 45, 5, {{1, A}, {2, A}, {3, A}, {4, A}, {5, B}, {6, Nul}});
    emplacements(1, 20, 1, 1, A);
    emplacements(1, 2, 5, 1, X);
    emplacements(1, 3, 5, 1, Nul);
    // Columns, 8 doors: A on 2 columns, 5 loaded (11); C overloaded (8 - 10).
    machine(2, 3, QStringLiteral("COLONNE"), 180, 8, {{1, C}, {2, A}, {3, A}});
    emplacements(2, 5, 1, 2, A);
    emplacements(2, 10, 1, 1, C);
    // Lockers: 4 of D, 1 loaded.
    machine(3, 10, QStringLiteral("CASIER"), 868, 14, {{1, D}, {2, D}, {7, D}, {9, D}});
    emplacements(3, 1, 1, 1, D);
    // A floor machine without doors, another without plan, a Null loading (by columns), a machine not listed.
    machine(4, 3, etage, 180, 0, {{1, A}});
    machine(5, 3, etage, 180, Nul, {{1, A}});
    machine(6, 3, etage, 180, 5, {});
    machine(7, 3, QVariant(QMetaType::fromType<QString>()), 180, 6, {{1, B}});
    machine(9, 3, etage, 180, 5, {{1, A}});

    // Machines 4 (0 doors) and 5 (Null doors) have no capacity: they are returned and logged, and
    // they get no row. Machine 6 has no plan and gets no row either.
    QList<qint32> laissees = enTransaction([&] {
        return CalculRemplissage::RemplissageMachineGlobal(cnx(), liste({1, 2, 3, 4, 5, 6, 7}));
    });
    EXPECT_EQ(laissees, (QList<qint32>{4, 5}));
    // By columns, the capacity per column is the door count. For machine 2, A gets 2 × 8 - 5 = 11
    // and C gets 8 - 10 = -2. Lockers hold one each: 4 - 1 = 3. Machine 7's Null loading counts as
    // columns: 6 - 0 = 6.
    EXPECT_EQ(lignes(), (QStringList{"1 - 5001 - 20 16", "1 - 5002 - 0 9", "2 - 5001 - 5 11",
                                     "2 - 5003 - 10 -2", "3 - 5004 - 1 3", "7 - 5002 - 0 6"}));
    EXPECT_EQ(dossier.lignesJournal(),
              (QStringList{"RemplissageMachineGlobal|N°: 11 Division par zéro (machine 4)",
                           "RemplissageMachineGlobal|N°: 11 Division par zéro (machine 5)"}));

    // Capacities: halves to the even neighbour; a locker holds one whatever its counts.
    auto capacite = [](const char* chargement, const QVariant& places, const QVariant& portes) {
        const std::optional<qint16> c =
            CalculRemplissage::Capacite({1, 3, places, portes, QString::fromLatin1(chargement)});
        return c ? int(*c) : -1;
    };
    // 50 / 4 = 12.5 rounds to 12 and 70 / 4 = 17.5 rounds to 18, each to the even neighbour.
    EXPECT_EQ(capacite("ETAGE", 50, 4), 12);
    EXPECT_EQ(capacite("ETAGE", 70, 4), 18);
    EXPECT_EQ(capacite("ETAGE", 100, 8), 12);
    EXPECT_EQ(capacite("ETAGE", 108, 8), 14);
    // The match on the loading is case-sensitive: "etage" is read as columns, so the capacity is
    // the 8 doors.
    EXPECT_EQ(capacite("etage", 108, 8), 8);
    EXPECT_EQ(capacite("CASIER", Nul, 0), 1);
    // On floors, Null doors give no capacity rather than an error. The loop below shows that Null
    // slots on floors, or Null doors on columns, throw instead.
    EXPECT_EQ(capacite("ETAGE", 108, Nul), -1);
    // A Null count where the capacity needs it, or one beyond 16 bits: an error, no sheet.
    for (const auto& [chargement, places, portes, numero] :
         {std::tuple{"ETAGE", Nul, QVariant(4), ErreurExecution::InvalidUseOfNull},
          {"COLONNE", QVariant(4), Nul, ErreurExecution::InvalidUseOfNull},
          {"ETAGE", QVariant(70000), QVariant(2), ErreurExecution::Overflow}}) {
        try {
            capacite(chargement, places, portes);
            ADD_FAILURE() << chargement;
        } catch (const ErreurExecution& e) {
            EXPECT_EQ(e.numero(), numero);
        }
    }
    // Machine 6 has no plan, yet its Null slot count still makes the whole computation throw.
    cnx().executer(QStringLiteral("UPDATE Machines SET NbEmplacement = NULL WHERE NoMachine = 6"));
    {
        TransactionEcriture t(cnx());
        EXPECT_THROW(CalculRemplissage::RemplissageMachineGlobal(cnx(), liste({1, 6})), ErreurExecution);
    }
    // The failed transaction is never committed, and the six rows of the first run are still read
    // back.
    EXPECT_EQ(lignes().size(), 6);
    // An empty list empties the table.
    EXPECT_TRUE(
        enTransaction([&] { return CalculRemplissage::RemplissageMachineGlobal(cnx(), {}); }).isEmpty());
    // The empty list left nothing in the table after its committed transaction.
    EXPECT_TRUE(lignes().isEmpty());
}

TEST_P(CalculRemplissageTest, ParPositionSurSaLigneDeLayoutEtEtagesOccupes) {
    DossierProgrammeTemp dossier;
    ASSERT_TRUE(dossier.valide());
    // Model 1 by columns (factor 4): rows 1, 2, 3 are columns 1, 5, 9; row 3 has no loaded slot.
    machine(1, 1, QStringLiteral("COLONNE"), 36, 9, {{1, A}, {2, B}, {3, Nul}});
    // With factor 4, column 1 is row 1, column 5 is row 2 and column 9 is row 3. The capacity is
    // the 9 doors, so A gives 9 - 2 = 7.
    emplacements(1, 2, 1, 1, A);
    emplacements(1, 3, 2, 5, B);
    emplacements(1, 1, 1, 9, Nul);
    // Floors 30 / 4: 7.5 a floor; floors 2 and 5 planned, counted on their own floors.
    machine(2, 8, QStringLiteral("ETAGE"), 30, 4, {{2, C}, {5, Nul}});
    // 30 / 4 = 7.5 a floor, kept as a fraction here: floor 2 gives 7.5 - 3 = 4.5. Floor 5, Null
    // plan, sits on row 2 and gives 7.5 - 1 = 6.5.
    emplacements(2, 3, 2, 1, C);
    emplacements(2, 1, 5, 1, C);
    machine(3, 10, QStringLiteral("CASIER"), 62, 1, {{4, D}});
    emplacements(3, 4, 1, 1, Nul);
    cnx().executer(QStringLiteral(
        "UPDATE EmplacementsMachine1 SET Reference = 5004 WHERE NoMachine = 3 AND NoEmpl = 4"));
    machine(4, 3, QStringLiteral("ETAGE"), 30, 0, {{1, C}});

    const QList<qint32> laissees = enTransaction([&] {
        return CalculRemplissage::RemplissageMachineParEtage(cnx(), liste({1, 2, 3, 4}));
    });
    EXPECT_EQ(laissees, QList<qint32>{4});
    EXPECT_EQ(lignes(), (QStringList{"1 1 5001 1 2 7", "1 2 5002 2 3 6", "1 3 - - 0 9", "2 1 5003 3 3 4.5",
                                     "2 2 - - 1 6.5", "3 1 5004 4 1 1"}));
    EXPECT_EQ(dossier.lignesJournal(),
              QStringList{"RemplissageMachineParEtage|N°: 11 Division par zéro (machine 4)"});

    // Loaded rows, through the same mapping; rows without slots keep their flags.
    std::array<bool, 38> occupes{};
    // This flag has no slot behind it and must come through both calls still set.
    occupes[7] = true;
    ASSERT_TRUE(
        CalculRemplissage::VerifierMachineVide(cnx(), liste({1}).first(), Disposition::Colonnes, occupes));
    // Row 3 holds only a Null-reference slot, so it does not count as loaded.
    EXPECT_TRUE(occupes[1] && occupes[2] && occupes[7]);
    EXPECT_FALSE(occupes[3]);
    ASSERT_TRUE(
        CalculRemplissage::VerifierMachineVide(cnx(), liste({1}).first(), Disposition::Etages, occupes));
    EXPECT_TRUE(occupes[2]);
    EXPECT_TRUE(occupes[1]);
    // A machine without slot, or a slot beyond row 37: false, logged, the flags kept.
    const std::array<bool, 38> avant = occupes;
    // Machine 4 has no slot: log number 3021. The next call meets a slot on floor 38, beyond the
    // array's 37 rows: log number 9.
    EXPECT_FALSE(
        CalculRemplissage::VerifierMachineVide(cnx(), liste({4}).first(), Disposition::Etages, occupes));
    emplacements(2, 1, 38, 1, C);
    EXPECT_FALSE(
        CalculRemplissage::VerifierMachineVide(cnx(), liste({2}).first(), Disposition::Etages, occupes));
    // Even though machine 2's other floors are loaded, no flag was set: an out-of-range slot
    // leaves the whole array as it was.
    EXPECT_EQ(occupes, avant);
    const QStringList journal = dossier.lignesJournal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_TRUE(journal[1].startsWith("VerifierMachineVide|N°: 3021 ")) << journal[1].toStdString();
    EXPECT_TRUE(journal[2].startsWith("VerifierMachineVide|N°: 9 ")) << journal[2].toStdString();
    // Machine 2 holds C in 3 + 1 slots from the setup plus the one on floor 38, so 5.
    EXPECT_EQ(CalculRemplissage::LireStockMachine(cnx(), 2, double(C)), 5);
}

// Sheets built at once on several workstations, each computation in its sheet's transaction: each sheet
// reads its own lines, as computed from its grid, its list or its positions.
TEST_P(CalculRemplissageTest, FichesEnMemeTempsSurPlusieursPostesLisentChacuneLeursLignes) {
    // Machine no loads no slots with A on floor 1, and A, B and C are planned on floors 1 to 3.
    for (int no = 1; no <= 4; ++no) {
        machine(no, 3, QStringLiteral("ETAGE"), 180, 5, {{1, A}, {2, B}, {3, C}});
        emplacements(no, no, 1, 1, A);
    }
    const QList<CalculRemplissage::Machine> machines = liste({1, 2, 3, 4});
    QMutex verrou;
    QStringList erreurs;
    auto poste = [&](int no) {
        DispositionMachine::Tableau grille{};
        // Three grid rows whose column 6 is the workstation's machine number, so each computation
        // yields three rows for machine no.
        for (size_t e = 1; e <= 3; ++e)
            grille[e] = {0, double(e), double(A), 1, 0, 36, double(no)};
        const std::function<void(Connexion&)> calculs[] = {
            [&](Connexion& cx) { CalculRemplissage::RemplisageMachine(cx, grille); },
            [&](Connexion& cx) { CalculRemplissage::RemplissageMachineGlobal(cx, {machines.at(no - 1)}); },
            [&](Connexion& cx) { CalculRemplissage::RemplissageMachineParEtage(cx, {machines.at(no - 1)}); }};
        try {
            // Each thread opens its own connection, so its transactions are distinct from the
            // other workstations'.
            auto c = base().ouvrir();
            for (int tour = 0; tour < 24; ++tour) {
                const ReportData::Builder b = ReportBuilders::CreerEtatRemplissageMach(
                    no, 1, QStringLiteral("RemplissageMachine"), [&](Connexion& cx) {
                        // (tour + no) % 3 gives each workstation a different computation on the
                        // same turn.
                        calculs[(tour + no) % 3](cx);
                        return true;
                    });
                b(*c,
                  [&] {
                      // Not a wait: the sheet's transaction held open a moment, so that the other
                      // workstations' computations fall between its filling and its reading.
                      QThread::msleep(1);
                      const QVariant lu = c->valeurUnique(
                          QStringLiteral("SELECT COUNT(*) * 100 + SUM(NoMachine) FROM ARemplissageMachine"));
                      // Three rows of machine no give 3 × 100 + 3 × no; workstation 2 expects 306.
                      // Any row from another sheet changes the sum.
                      if (Valeurs::lireEntier(lu) != 300 + 3 * no) {
                          const QMutexLocker l(&verrou);
                          erreurs << QStringLiteral("poste %1 : %2").arg(no).arg(lu.toString());
                      }
                  },
                  {});
            }
        } catch (const ErreurExecution& e) {
            // Errors are gathered under the mutex and reported only after every thread has joined.
            const QMutexLocker l(&verrou);
            erreurs << e.description();
        }
    };
    std::vector<std::thread> postes;
    for (int no = 1; no <= 4; ++no)
        postes.emplace_back(poste, no);
    for (std::thread& t : postes)
        t.join();
    EXPECT_TRUE(erreurs.isEmpty()) << erreurs.join(u'\n').toStdString();
}

DORVANE_SUR_CHAQUE_BASE(CalculRemplissageTest);
