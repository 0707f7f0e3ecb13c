// The PostgreSQL server going away under open connections: a restart (fast, and immediate as a crash)
// while counters write hand-outs, and a server stopped then started again. Each test runs a server of its
// own, so that restarting it leaves the suite's shared server alone.
#include "BaseDeTest.h"
#include "ServeurPostgreSQLJetable.h"

#include "common/ErreurExecution.h"
#include "counter/EnregistrerVente.h"
#include "db/Valeurs.h"

#include <QMutex>
#include <QSet>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;

ValeursVente vente() {
    return {"7A31C",   "M-0042",     "BERTIN",  "Zoé",      1.25,      1001,      "Gants nitrile",
            "Gants",   "Usine Nord", qint64(2), "Atelier",  qint64(3), qint64(4), "F100",
            QString(), "9",          "GT-42",   qint64(17), qint64(1)};
}

// A fresh schema on the test's own server, DORVANE_TEST_PG pointing at it meanwhile.
class SurServeurJetable : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_serveur.absent().isEmpty())
            GTEST_SKIP() << m_serveur.absent().toStdString();
        m_avant = qgetenv("DORVANE_TEST_PG");
        qputenv("DORVANE_TEST_PG", m_serveur.chaineLibpq().toUtf8());
        m_base = std::make_unique<BaseDeTest>(Moteur::PostgreSQL);
        ASSERT_TRUE(m_base->valide()) << m_base->erreur().toStdString();
    }
    void TearDown() override {
        m_base.reset();
        qputenv("DORVANE_TEST_PG", m_avant);
    }
    ServeurPostgreSQLJetable m_serveur;
    std::unique_ptr<BaseDeTest> m_base;
    QByteArray m_avant;
};

// The messages of a lost server name what happened, never the lost session's driver text.
void attendreMessageClair(const ErreurExecution& e) {
    EXPECT_TRUE(e.description().startsWith(QStringLiteral("Le serveur de base de données")))
        << e.description().toStdString();
    EXPECT_FALSE(e.description().contains(QStringLiteral("terminating connection")))
        << e.description().toStdString();
}

} // namespace

// Four counters and a workstation writing lone rows, on connections opened before two restarts: they
// write again afterwards without reopening anything; every hand-out reported done is there with exactly
// its line, none is written twice, the reserve matches, and a lone write cut by a restart is not repeated.
TEST_F(SurServeurJetable, CountersWriteAgainAfterRestartsAndNothingIsWrittenTwice) {
    {
        auto c = m_base->ouvrir();
        c->executer(
            QStringLiteral("INSERT INTO ArticleEnStock (Reference, QteEnStock) VALUES (1001, 1000000)"));
    }
    std::atomic<int> phase{0}; // 2 once both restarts are over
    std::atomic<bool> fin{false};
    QMutex verrou;
    QSet<qint64> faites;
    QStringList lignesFaites, erreursInattendues;
    int inconnues = 0, echecs = 0;
    std::vector<int> apres(5, 0);
    auto noter = [&](const ErreurExecution& e) {
        const QMutexLocker l(&verrou);
        ++echecs;
        if (e.numero() == ErreurExecution::IssueInconnue)
            ++inconnues;
        if (!e.description().startsWith(QStringLiteral("Le serveur de base de données")) ||
            e.description().contains(QStringLiteral("terminating connection")))
            erreursInattendues << e.description();
    };
    std::vector<std::thread> postes;
    for (int poste = 0; poste < 5; ++poste) {
        postes.emplace_back([&, poste] {
            std::unique_ptr<Connexion> c = m_base->ouvrir();
            for (int i = 0; !fin; ++i) {
                const bool finale = phase == 2;
                try {
                    if (poste < 4) {
                        const qint64 n = EnregistrerVente(*c, vente(), 1);
                        const QMutexLocker l(&verrou);
                        faites.insert(n);
                    } else {
                        const QString marque = QStringLiteral("L%1").arg(i);
                        c->executer(
                            QStringLiteral("INSERT INTO Ventes (Utilisateur, TypeMouvement) VALUES (?, 9)"),
                            {marque});
                        const QMutexLocker l(&verrou);
                        lignesFaites << marque;
                    }
                    if (finale)
                        ++apres[poste];
                } catch (const ErreurExecution& e) {
                    noter(e);
                    std::this_thread::sleep_for(10ms); // as a user trying again, not in a tight loop
                }
            }
        });
    }
    std::this_thread::sleep_for(700ms); // a spell of writing before the server goes
    EXPECT_TRUE(m_serveur.redemarrer(QStringLiteral("fast")));
    std::this_thread::sleep_for(700ms); // a spell of writing before the server goes
    EXPECT_TRUE(m_serveur.redemarrer(QStringLiteral("immediate")));
    phase = 2;
    const auto limite = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < limite) {
        {
            const QMutexLocker l(&verrou);
            if (std::all_of(apres.begin(), apres.end(), [](int n) { return n >= 20; }))
                break;
        }
        std::this_thread::sleep_for(50ms); // polling the counts above, 30 s at most
    }
    fin = true;
    for (std::thread& t : postes)
        t.join();

    std::cout << faites.size() << " hand-outs and " << lignesFaites.size() << " lone writes done, " << echecs
              << " failed (" << inconnues << " of unknown outcome)\n";
    for (int poste = 0; poste < 5; ++poste)
        EXPECT_GE(apres[poste], 20) << "workstation " << poste << " did not write again after the restarts";
    EXPECT_TRUE(erreursInattendues.isEmpty()) << erreursInattendues.join(u'\n').toStdString();

    auto c = m_base->ouvrir();
    QSet<qint64> ecrites;
    QSqlQuery q = c->executer(QStringLiteral("SELECT NumVente FROM Ventes WHERE Utilisateur = '7A31C'"));
    while (q.next())
        ecrites.insert(Valeurs::lireEntier(q.value(0)));
    EXPECT_TRUE(ecrites.contains(faites)) << "a hand-out reported done is missing";
    EXPECT_LE(ecrites.size(), faites.size() + inconnues) << "a hand-out not reported done was written";
    EXPECT_EQ(Valeurs::lireEntier(c->valeurUnique(QStringLiteral(
                  "SELECT COUNT(*) FROM Ventes V WHERE Utilisateur = '7A31C' AND (SELECT COUNT(*) FROM "
                  "DetailVente D WHERE D.NumVente = V.NumVente) <> 1"))),
              0)
        << "a header without exactly one line";
    EXPECT_EQ(Valeurs::lireEntier(c->valeurUnique(QStringLiteral(
                  "SELECT 1000000 - QteEnStock - (SELECT COALESCE(SUM(Quantite), 0) FROM "
                  "DetailVente WHERE Reference = 1001) FROM ArticleEnStock WHERE Reference = 1001"))),
              0);
    EXPECT_EQ(Valeurs::lireEntier(c->valeurUnique(QStringLiteral(
                  "SELECT COUNT(*) FROM (SELECT Utilisateur FROM Ventes WHERE TypeMouvement = 9 GROUP BY "
                  "Utilisateur HAVING COUNT(*) > 1) x"))),
              0)
        << "a lone write was written twice";
    const qint64 lignes = Valeurs::lireEntier(
        c->valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE TypeMouvement = 9")));
    EXPECT_GE(lignes, lignesFaites.size());
    EXPECT_LE(lignes, lignesFaites.size() + inconnues);
}

// A stopped server is named, and each action tries again; once the server is back the same connection
// works, its kept statements prepared again. A write cut inside its transaction says nothing was written,
// and nothing was.
TEST_F(SurServeurJetable, AStoppedServerIsNamedAndTheNextActionWorksOnceItIsBack) {
    auto c = m_base->ouvrir();
    EXPECT_EQ(c->valeurUnique(QStringLiteral("SELECT ? + 1"), {41}).toInt(), 42);
    const QString etat = c->etatDesDonnees();

    ASSERT_TRUE(m_serveur.arreter());
    for (int essai = 0; essai < 2; ++essai) {
        try {
            c->valeurUnique(QStringLiteral("SELECT ? + 1"), {1});
            ADD_FAILURE() << "a read succeeded with the server stopped";
        } catch (const ErreurExecution& e) {
            EXPECT_EQ(e.numero(), ErreurExecution::BaseInaccessible);
            attendreMessageClair(e);
        }
    }
    try {
        TransactionEcriture t(*c);
        ADD_FAILURE() << "a transaction began with the server stopped";
    } catch (const ErreurExecution& e) {
        attendreMessageClair(e);
    }
    EXPECT_FALSE(c->enTransaction());

    ASSERT_TRUE(m_serveur.demarrer());
    EXPECT_EQ(c->valeurUnique(QStringLiteral("SELECT ? + 1"), {1}).toInt(), 2);
    EXPECT_NE(c->etatDesDonnees(), etat) << "a list must read again after a reconnection";

    // Cut inside its transaction: nothing written, said so, and the connection serves again.
    try {
        TransactionEcriture t(*c);
        c->executer(QStringLiteral("INSERT INTO Ventes (Utilisateur, TypeMouvement) VALUES ('COUPEE', 9)"));
        ASSERT_TRUE(m_serveur.redemarrer(QStringLiteral("fast")));
        c->executer(QStringLiteral("INSERT INTO Ventes (Utilisateur, TypeMouvement) VALUES ('COUPEE', 9)"));
        t.valider();
        ADD_FAILURE() << "a write succeeded across a restart";
    } catch (const ErreurExecution& e) {
        attendreMessageClair(e);
        EXPECT_TRUE(e.description().contains(QStringLiteral("rien n'a été écrit")))
            << e.description().toStdString();
    }
    EXPECT_FALSE(c->enTransaction());
    EXPECT_EQ(Valeurs::lireEntier(c->valeurUnique(
                  QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE Utilisateur = 'COUPEE'"))),
              0);
}
