// A pulled cable between the program and its PostgreSQL server: a statement already waiting and one sent
// after the cut must fail within about 35 s with a message, and the same connections must work again
// once the network is back (in a network namespace of its own: EspaceReseau.h).

#include "EspaceReseau.h"
#include "ServeurPostgreSQLJetable.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <latch>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

using namespace EspaceReseau;

// What one connection went through: its statement before the cut, during it, after it.
struct Parcours {
    QString avant, apres;          // the value read, or the failure's text
    std::optional<QString> erreur; // the failure of the statement during the cut
    qint64 ms = 0;
};

QString lire(Connexion& c, const QString& sql) {
    try {
        return c.valeurUnique(sql).toString();
    } catch (const ErreurExecution& e) {
        return e.description();
    }
}

// One connection, in a thread of its own (a Qt connection serves only the thread that opened it): counts
// `pret` down once it has read, runs `pendant` when `depart` is ready (at once without it), counts `fini`
// down and reads again when `retour` is ready.
Parcours parcourir(const ParametresConnexion& p, const QString& pendant, std::latch& pret,
                   std::shared_future<void>* depart, std::latch& fini, std::shared_future<void> retour) {
    Parcours r;
    std::optional<Connexion> c;
    try {
        c.emplace(p);
        r.avant = lire(*c, QStringLiteral("SELECT 'vivant'"));
    } catch (const ErreurExecution& e) {
        r.avant = e.description();
    }
    pret.count_down();
    if (depart)
        depart->wait();
    if (c) {
        QElapsedTimer chrono;
        chrono.start();
        try {
            c->valeurUnique(pendant);
        } catch (const ErreurExecution& e) {
            r.erreur = e.description();
        }
        r.ms = chrono.elapsed();
    }
    fini.count_down();
    retour.wait();
    if (c)
        r.apres = lire(*c, QStringLiteral("SELECT 'revenu'"));
    return r;
}

// Inside the namespace.
void couperLeReseau() {
    ASSERT_EQ(lienLocal(), "");
    ServeurPostgreSQLJetable serveur(QStringLiteral("127.0.0.1"), Port);
    ASSERT_TRUE(serveur.absent().isEmpty()) << serveur.absent().toStdString();
    const ParametresConnexion p = serveur.parametres();

    // (a) waits for the server when the rule comes, (b) is sent after it: both at once.
    std::latch prets(2), finis(2);
    std::promise<void> regleMise, regleOtee;
    std::shared_future<void> apresRegle = regleMise.get_future().share(),
                             retour = regleOtee.get_future().share();
    auto a = std::async(std::launch::async, parcourir, p, QStringLiteral("SELECT pg_sleep(20)"),
                        std::ref(prets), nullptr, std::ref(finis), retour);
    auto b = std::async(std::launch::async, parcourir, p, QStringLiteral("SELECT 'perdu'"), std::ref(prets),
                        &apresRegle, std::ref(finis), retour);
    prets.wait();
    // The rule comes once (a)'s statement is running at the server, as the server itself tells.
    {
        Connexion temoin(p);
        QElapsedTimer attente;
        attente.start();
        while (Valeurs::lireEntier(
                   temoin.valeurUnique(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE state = "
                                                      "'active' AND query LIKE 'SELECT pg_sleep%'"))) == 0) {
            ASSERT_LT(attente.elapsed(), 10000) << "(a) never reached the server";
            QThread::msleep(20); // polling the server's own account, 10 s at most
        }
    }
    EXPECT_EQ(couper(), "");
    regleMise.set_value();
    finis.wait();
    EXPECT_EQ(retablir(), "");
    regleOtee.set_value();

    for (auto [nom, r] : {std::pair{"(a) waiting", a.get()}, std::pair{"(b) sent after the cut", b.get()}}) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(r.avant.toStdString(), "vivant");
        if (!r.erreur) {
            ADD_FAILURE() << "the statement returned in " << r.ms << " ms during the cut";
            continue;
        }
        std::cout << nom << ": failed in " << r.ms << " ms: " << r.erreur->toStdString() << std::endl;
        EXPECT_FALSE(r.erreur->trimmed().isEmpty());
        EXPECT_LT(r.ms, 40000) << r.erreur->toStdString();
        // The connection layer opens a new connection for the next action.
        EXPECT_EQ(r.apres.toStdString(), "revenu");
    }
}

} // namespace

TEST(PerteReseau, ServeurMuetEchoueViteEtLaConnexionRevient) {
    if (dedans())
        return couperLeReseau();
    relancerDedans();
}
