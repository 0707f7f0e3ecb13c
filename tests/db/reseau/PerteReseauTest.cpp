// A pulled cable between the program and its PostgreSQL server: a statement already waiting and one sent
// after the cut must fail within about 35 s with a message, and the same connections must work again
// once the network is back.
//
// It needs root: the cut is a firewall rule (nftables), which must touch nothing of the machine nor of
// the other tests running at the same time, so the test runs again inside a network namespace of its
// own (`unshare --net`, also a PID namespace so that the server dies with it whatever happens) where only
// its loopback exists, with a throw-away server listening on 127.0.0.1 and run as the postgres user.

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

const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
constexpr int Port = 5432; // the namespace's own: no other server there
// Set in the run inside the namespace.
constexpr char VariableDedans[] = "DORVANE_PERTE_RESEAU_DEDANS";

QString trouver(const QString& programme) {
    const QString chemin = QStandardPaths::findExecutable(programme);
    return chemin.isEmpty() ? QStandardPaths::findExecutable(
                                  programme, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : chemin;
}

// Runs a program to its end with `entree` on its standard input: "" when it succeeded, otherwise what
// went wrong and its output.
std::string lancer(const QString& programme, const QStringList& arguments, const QByteArray& entree = {}) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programme.startsWith(u'/') ? programme : trouver(programme), arguments);
    p.write(entree);
    p.closeWriteChannel();
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return (programme + u' ' + arguments.join(u' ') + QStringLiteral(": ") + p.errorString() + u'\n' +
            QString::fromLocal8Bit(p.readAll()))
        .toStdString();
}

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
    ASSERT_EQ(lancer(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"),
                                            QStringLiteral("lo"), QStringLiteral("up")}),
              "");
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
    // Every packet to or from the server's port dropped on arrival: both directions silent, as a pulled
    // cable (a drop on output would tell the sender at once).
    const QByteArray regle = QStringLiteral("table inet coupure {\n chain entree {\n"
                                            "  type filter hook input priority 0;\n"
                                            "  tcp dport %1 drop\n  tcp sport %1 drop\n }\n}\n")
                                 .arg(Port)
                                 .toUtf8();
    EXPECT_EQ(lancer(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, regle), "");
    regleMise.set_value();
    finis.wait();
    EXPECT_EQ(lancer(QStringLiteral("nft"), {QStringLiteral("delete"), QStringLiteral("table"),
                                             QStringLiteral("inet"), QStringLiteral("coupure")}),
              "");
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
    if (qEnvironmentVariableIsSet(VariableDedans))
        return couperLeReseau();

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: a network namespace of its own (unshare --net) for its firewall rule, "
                        "and a PostgreSQL server run as the postgres user";
    for (const char* outil : {"unshare", "nft", "ip", "runuser"})
        if (trouver(QString::fromLatin1(outil)).isEmpty())
            GTEST_SKIP() << outil << " is missing (scripts/install-deps)";
    if (!QFileInfo(PgBin + QStringLiteral("/initdb")).isExecutable() ||
        !QFileInfo(PgBin + QStringLiteral("/pg_ctl")).isExecutable())
        GTEST_SKIP() << "PostgreSQL 15 is missing (" << PgBin.toStdString() << ")";
    const passwd* postgres = getpwnam("postgres");
    if (!postgres)
        GTEST_SKIP() << "no postgres user";

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess enfant;
    enfant.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    environnement.insert(QString::fromLatin1(VariableDedans), QStringLiteral("1"));
    enfant.setProcessEnvironment(environnement);
    // --kill-child: the namespace and its server go with unshare, even when it is killed.
    enfant.start(trouver(QStringLiteral("unshare")),
                 {QStringLiteral("--net"), QStringLiteral("--pid"), QStringLiteral("--fork"),
                  QStringLiteral("--kill-child"), QStringLiteral("--"),
                  QCoreApplication::applicationFilePath(),
                  QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
    if (!enfant.waitForFinished(120000)) {
        enfant.kill();
        enfant.waitForFinished();
        FAIL() << "the run in the namespace did not finish within 120 s";
    }
    EXPECT_TRUE(enfant.exitStatus() == QProcess::NormalExit && enfant.exitCode() == 0)
        << "the run in the namespace failed (its output is above)";
}
