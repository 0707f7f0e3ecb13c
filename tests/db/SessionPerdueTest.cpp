// A PostgreSQL session ended by the server under an open connection (here by pg_terminate_backend, as an
// administrator, a restart or a lost workstation's timeout would): what is sent again, what breaks, what the
// user and the error log are told.
#include "BaseDeTest.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString RienEcrit = QStringLiteral(
    "Le serveur de base de données a été perdu pendant l'enregistrement : rien n'a été écrit. Réessayez.");

class SessionPerdue : public ::testing::Test {
protected:
    void SetUp() override {
        ParametresConnexion p;
        if (!serveurPostgreSQLDeTest(&p))
            GTEST_SKIP() << "DORVANE_TEST_PG not set";
        m_base = std::make_unique<BaseDeTest>(Moteur::PostgreSQL);
        ASSERT_TRUE(m_base->valide()) << m_base->erreur().toStdString();
        ASSERT_TRUE(m_journal.creer(m_base->dossier()));
        m_c = m_base->ouvrir();
        m_temoin = m_base->ouvrir();
    }
    // The failure of `f`, or a failure of the test when it succeeds.
    ErreurExecution echec(const std::function<void()>& f) {
        try {
            f();
        } catch (const ErreurExecution& e) {
            return e;
        }
        ADD_FAILURE() << "the statement succeeded";
        return ErreurExecution(0, QString());
    }
    qint64 envois() {
        return Valeurs::lireEntier(m_temoin->lireValeur(QStringLiteral("SELECT last_value FROM envois")));
    }
    std::unique_ptr<BaseDeTest> m_base;
    JournalDeTest m_journal;
    std::unique_ptr<Connexion> m_c, m_temoin;
};

} // namespace

// Inside a transaction the loss breaks it for good: a caller that catches the failure and goes on has every
// later statement and its COMMIT refused, so that nothing is written outside the transaction it believes
// in; the rollback ends it and the connection serves again. The box says the sentence; the log has the
// driver's words.
TEST_F(SessionPerdue, ATransactionTheServerWasLostUnderStaysBrokenUntilRolledBack) {
    const QString ajout = QStringLiteral("INSERT INTO Ventes (Utilisateur, TypeMouvement) VALUES (?, 9)");
    const qint64 pid = Valeurs::lireEntier(m_c->lireValeur(QStringLiteral("SELECT pg_backend_pid()")));
    m_c->debutEcriture();
    m_c->executer(ajout, {QStringLiteral("RANG1")});
    ASSERT_TRUE(
        m_temoin->lireValeur(QStringLiteral("SELECT pg_terminate_backend(?, 10000)"), {pid}).toBool());

    for (const QString& rang : {QStringLiteral("RANG2"), QStringLiteral("RANG3")}) {
        const ErreurExecution e = echec([&] { m_c->executer(ajout, {rang}); });
        EXPECT_EQ(e.description(), RienEcrit);
    }
    EXPECT_EQ(echec([&] { m_c->lire(QStringLiteral("SELECT 1")); }).description(), RienEcrit);
    EXPECT_EQ(echec([&] { m_c->valider(); }).description(), RienEcrit);
    EXPECT_EQ(echec([&] { m_c->debutEcriture(); }).description(), RienEcrit);
    EXPECT_TRUE(m_c->enTransaction());
    m_c->annuler();
    EXPECT_FALSE(m_c->enTransaction());

    EXPECT_EQ(Valeurs::lireEntier(m_temoin->lireValeur(
                  QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE Utilisateur LIKE 'RANG%'"))),
              0);
    EXPECT_EQ(m_c->lireValeur(QStringLiteral("SELECT ? + 1"), {1}).toInt(), 2);

    const QString journal = m_journal.lignes().join(u'\n');
    EXPECT_TRUE(journal.contains(QStringLiteral("terminating connection"))) << journal.toStdString();
    EXPECT_FALSE(journal.contains(QStringLiteral("RANG"))) << "values stay out of the log";
    EXPECT_TRUE(journal.contains(ajout)) << journal.toStdString();
}

// Only what its caller declared a read is sent again on the connection opened anew: a statement through
// executer or valeurUnique may write whatever its text looks like, and its lost outcome is said unknown, the
// statement sent once. Each statement ends its own session after counting its sending in a sequence
// (which no rollback undoes).
TEST_F(SessionPerdue, OnlyDeclaredReadsAreSentAgainAfterALoss) {
    m_temoin->executer(QStringLiteral("CREATE SEQUENCE envois"));
    m_temoin->executer(QStringLiteral("CREATE SEQUENCE coups"));
    m_temoin->executer(QStringLiteral("CREATE TABLE Essai (Id INT)"));
    m_temoin->executer(QStringLiteral(
        "CREATE FUNCTION envoyer(n INT) RETURNS BIGINT LANGUAGE plpgsql AS $$ DECLARE r BIGINT := "
        "nextval('envois'); BEGIN INSERT INTO Essai VALUES (n); PERFORM "
        "pg_terminate_backend(pg_backend_pid()); "
        "RETURN r; END $$"));
    const QString fin = QStringLiteral("pg_terminate_backend(pg_backend_pid())");
    const std::vector<std::pair<QString, std::function<void(Connexion&, const QString&)>>> ecritures = {
        {QStringLiteral("SELECT nextval('envois'), ") + fin,
         [](Connexion& c, const QString& sql) { c.valeurUnique(sql); }},
        {QStringLiteral("SELECT nextval('envois') AS n, %1 AS t INTO Copie").arg(fin),
         [](Connexion& c, const QString& sql) { c.executer(sql); }},
        {QStringLiteral("SELECT nextval('envois'), %1; DELETE FROM Essai").arg(fin),
         [](Connexion& c, const QString& sql) { c.executer(sql); }},
        {QStringLiteral("SELECT envoyer(?)"),
         [](Connexion& c, const QString& sql) { c.valeurUnique(sql, {7}); }},
    };
    m_c->lireValeur(QStringLiteral("SELECT 1"));
    for (const auto& [sql, lancer] : ecritures) {
        SCOPED_TRACE(sql.toStdString());
        m_temoin->executer(QStringLiteral("SELECT setval('envois', 1)"));
        const ErreurExecution e = echec([&] { lancer(*m_c, sql); });
        EXPECT_EQ(e.numero(), ErreurExecution::IssueInconnue) << e.description().toStdString();
        EXPECT_EQ(e.description(),
                  QStringLiteral("Le serveur de base de données a été perdu avant de confirmer "
                                 "l'enregistrement : on ne sait pas s'il a été fait."));
        EXPECT_EQ(envois(), 2) << "sent more than once";
        EXPECT_EQ(m_c->lireValeur(QStringLiteral("SELECT 'revenu'")).toString(), QStringLiteral("revenu"));
    }

    // A declared read beginning with WITH, whose first sending loses the session: sent again, and answered.
    const QString lecture = QStringLiteral("WITH a AS (SELECT ?::int AS v) SELECT v + nextval('envois'), "
                                           "CASE WHEN nextval('coups') = 1 THEN %1 END FROM a")
                                .arg(fin);
    for (const bool preparee : {false, true}) {
        SCOPED_TRACE(preparee ? "kept statement" : "statement");
        m_temoin->executer(QStringLiteral("SELECT setval('envois', 1)"));
        m_temoin->executer(QStringLiteral("ALTER SEQUENCE coups RESTART"));
        qint64 lu = -1;
        if (preparee) {
            lu = Valeurs::lireEntier(m_c->lireValeur(lecture, {100}));
        } else {
            QSqlQuery q = m_c->lire(QString(lecture).replace(u'?', QStringLiteral("100")));
            if (q.next())
                lu = Valeurs::lireEntier(q.value(0));
        }
        EXPECT_EQ(lu, 103) << "the answer of the second sending";
        EXPECT_EQ(envois(), 3);
    }
}

// A business write waits 10 s at most for a lock; a long transaction (a report's work tables, the schema's
// steps) as long as it must.
TEST_F(SessionPerdue, OnlyALongTransactionWaitsForLocksWithoutBound) {
    for (const auto& [attente, attendu] :
         {std::pair{AttenteVerrou::Bornee, "10s"}, std::pair{AttenteVerrou::Longue, "0"}}) {
        TransactionEcriture t(*m_c, attente);
        EXPECT_EQ(m_c->lireValeur(QStringLiteral("SHOW lock_timeout")).toString(), QLatin1String(attendu));
    }
    EXPECT_EQ(m_c->lireValeur(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("10s"));
}
