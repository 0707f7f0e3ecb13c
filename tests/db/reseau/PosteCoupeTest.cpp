// A workstation whose cable is pulled in the middle of a hand-out, while it holds the article's reserve,
// and a second workstation handing out the same article meanwhile: the second waits its bound, is told
// that another workstation is writing, and goes through once the server has ended the lost session by
// itself; the lost workstation is told that nothing was written, nothing of it was, and its connection
// works again once the network is back.
//
// As beside it (PerteReseauTest.cpp), the test runs again inside network and PID namespaces of its own,
// with a throw-away server run as the postgres user. That server listens on 127.0.0.1 and on its Unix
// socket: workstation A comes over TCP, which the firewall rule cuts; workstation B, the schema and the
// test's witness come over the socket, which the rule leaves alone.

#include "BaseDeTest.h"
#include "EspaceReseau.h"
#include "ServeurPostgreSQLJetable.h"

#include "common/ErreurExecution.h"
#include "counter/EnregistrerVente.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <pwd.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Horloge = std::chrono::steady_clock;

using namespace EspaceReseau;

constexpr qint64 Article = 1001;
constexpr qint64 Reserve = 1000;
// How long after the cut the workstations may take before the test gives up on them.
constexpr auto Limite = 55s;

const QString RienEcrit = QStringLiteral(
    "Le serveur de base de données a été perdu pendant l'enregistrement : rien n'a été écrit. Réessayez.");
const QString VerrouPris = QStringLiteral(
    "Un autre poste enregistre les mêmes données : rien n'a été écrit. Réessayez dans un instant.");

qint64 msDepuis(Horloge::time_point debut) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Horloge::now() - debut).count();
}

ValeursVente remise(const QString& badge) {
    return {badge,     "M-0042",     "BERTIN",  "Zoé",      1.25,      Article,   "Gants nitrile",
            "Gants",   "Usine Nord", qint64(2), "Atelier",  qint64(3), qint64(4), "F100",
            QString(), "9",          "GT-42",   qint64(17), qint64(1)};
}

// A failed hand-out: what it said, and when.
struct Echec {
    qint32 numero = 0;
    QString message;
    qint64 msEssai = 0;   // from the start of that hand-out
    qint64 msCoupure = 0; // from the cut
};

// What the main thread and the two workstations share. The main thread sets `debut` before `mise`.
struct Coupure {
    std::promise<void> tenue; // A holds the reserve and waits in the listener (or ended without it)
    bool aAttendu = false;    // A's thread only, read after `tenue`
    std::promise<void> mise;  // the rule is in
    std::shared_future<void> miseF = mise.get_future().share();
    Horloge::time_point debut;
    std::atomic<qint64> pidA{0}; // A's session on the server, read through A's connection
    std::promise<void> finA;     // A's hand-out is over
    std::promise<void> otee;     // the rule is gone
    std::shared_future<void> oteeF = otee.get_future().share();
    std::atomic<bool> fin{false}; // B stops trying again
};

thread_local bool t_posteA = false;

struct PosteA {
    QString avant; // the failure to open, if any
    std::optional<Echec> echec;
    QString apres;
};

// Workstation A, over TCP: its hand-out stops in the listener, holding the reserve, until the rule is in.
PosteA posteA(const ParametresConnexion& p, Coupure& k) {
    PosteA r;
    std::optional<Connexion> c;
    try {
        c.emplace(p);
        k.pidA = Valeurs::lireEntier(c->lireValeur(QStringLiteral("SELECT pg_backend_pid()")));
        t_posteA = true;
        const Horloge::time_point essai = Horloge::now();
        try {
            EnregistrerVente(*c, remise(QStringLiteral("POSTE-A")), 1);
        } catch (const ErreurExecution& e) {
            r.echec = Echec{e.numero(), e.description(), msDepuis(essai), msDepuis(k.debut)};
        }
        t_posteA = false;
    } catch (const ErreurExecution& e) {
        r.avant = e.description();
    }
    if (!k.aAttendu)
        k.tenue.set_value();
    k.finA.set_value();
    if (k.oteeF.wait_for(90s) == std::future_status::ready && c) {
        try {
            r.apres = c->lireValeur(QStringLiteral("SELECT 'revenu'")).toString();
        } catch (const ErreurExecution& e) {
            r.apres = e.description();
        }
    }
    return r;
}

struct PosteB {
    QString avant;
    bool parSocket = false;
    std::vector<Echec> echecs;
    qint64 msReussite = -1; // from the cut
};

// Workstation B, over the socket: the same hand-out from the cut on, again after each failure.
PosteB posteB(const ParametresConnexion& p, Coupure& k) {
    PosteB r;
    std::optional<Connexion> c;
    try {
        c.emplace(p);
        r.parSocket =
            c->lireValeur(QStringLiteral("SELECT client_addr IS NULL FROM pg_stat_activity WHERE pid = "
                                         "pg_backend_pid()"))
                .toBool();
    } catch (const ErreurExecution& e) {
        r.avant = e.description();
        return r;
    }
    if (k.miseF.wait_for(90s) != std::future_status::ready)
        return r;
    while (!k.fin) {
        const Horloge::time_point essai = Horloge::now();
        try {
            EnregistrerVente(*c, remise(QStringLiteral("POSTE-B")), 1);
            r.msReussite = msDepuis(k.debut);
            break;
        } catch (const ErreurExecution& e) {
            r.echecs.push_back({e.numero(), e.description(), msDepuis(essai), msDepuis(k.debut)});
        }
        if (Horloge::now() - k.debut > Limite)
            break;
        std::this_thread::sleep_for(200ms); // as a user trying again, not in a tight loop
    }
    return r;
}

qint64 entier(Connexion& c, const QString& sql, const QVariantList& valeurs = {}) {
    return Valeurs::lireEntier(c.lireValeur(sql, valeurs));
}

// Inside the namespace.
void coupureEnPleineRemise() {
    ASSERT_EQ(lienLocal(), "");
    ServeurPostgreSQLJetable serveur(QStringLiteral("127.0.0.1"), Port);
    ASSERT_TRUE(serveur.absent().isEmpty()) << serveur.absent().toStdString();
    // The schema on the server, through its socket (this process is the namespace's run alone).
    qputenv("DORVANE_TEST_PG", QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres")
                                   .arg(serveur.dossierSocket())
                                   .arg(Port)
                                   .toUtf8());
    BaseDeTest base(Moteur::PostgreSQL);
    ASSERT_TRUE(base.valide()) << base.erreur().toStdString();
    const ParametresConnexion parSocket = base.parametres();
    ParametresConnexion parTcp = parSocket;
    parTcp.serveur = QStringLiteral("127.0.0.1:%1").arg(Port);

    Connexion temoin(parSocket);
    temoin.executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference, QteEnStock) VALUES (?, ?)"),
                    {Article, Reserve});
    // The reserve's update is the hand-out's last statement before its COMMIT, which the statements'
    // listener does not hear and which, lost, leaves the outcome unknown. So the line's insert takes the
    // same row lock first, and A is held in the listener before the reserve's update, its transaction
    // holding the reserve as at any moment of its hand-out after that update.
    temoin.executer(QStringLiteral(
        "CREATE FUNCTION tenir_reserve() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM 1 FROM "
        "ArticleEnStock WHERE Reference = NEW.Reference FOR NO KEY UPDATE; RETURN NEW; END $$"));
    temoin.executer(QStringLiteral("CREATE TRIGGER tenir_reserve BEFORE INSERT ON DetailVente FOR EACH ROW "
                                   "EXECUTE FUNCTION tenir_reserve()"));

    Coupure k;
    // The listener is the whole process's: it holds A's thread alone, once.
    Connexion::setSuiviRequetes([&k](const QString& sql) {
        if (!t_posteA || !sql.startsWith(QLatin1String("UPDATE ArticleEnStock"), Qt::CaseInsensitive))
            return;
        t_posteA = false;
        k.aAttendu = true;
        k.tenue.set_value();
        k.miseF.wait_for(60s);
    });
    std::future<void> tenue = k.tenue.get_future(), finA = k.finA.get_future();
    auto a = std::async(std::launch::async, posteA, parTcp, std::ref(k));
    auto b = std::async(std::launch::async, posteB, parSocket, std::ref(k));

    const bool enPlace = tenue.wait_for(30s) == std::future_status::ready && k.aAttendu;
    EXPECT_TRUE(enPlace) << "A's hand-out never reached the reserve's update";
    bool regleMise = false;
    const qint64 pidA = k.pidA;
    std::optional<qint64> msFinSessionA;
    if (enPlace) {
        // What the test stands on: A over TCP, idle in its transaction, holding the reserve.
        EXPECT_EQ(
            temoin
                .lireValeur(QStringLiteral("SELECT state || ' ' || host(client_addr) FROM pg_stat_activity "
                                           "WHERE pid = ?"),
                            {pidA})
                .toString()
                .toStdString(),
            "idle in transaction 127.0.0.1");
        bool reserveTenue = false;
        try {
            TransactionEcriture t(temoin);
            temoin.lire(QStringLiteral("SELECT Reference FROM ArticleEnStock WHERE Reference = ? FOR NO KEY "
                                       "UPDATE NOWAIT"),
                        {Article});
        } catch (const ErreurExecution&) {
            reserveTenue = true;
        }
        EXPECT_TRUE(reserveTenue) << "A does not hold the article's reserve";

        // Every packet to or from the server's port dropped on arrival: both directions silent, as a
        // pulled cable; the socket goes on.
        regleMise = couper().empty();
        EXPECT_TRUE(regleMise);
    } else {
        k.fin = true;
    }
    k.debut = Horloge::now();
    k.mise.set_value();

    // The server's own account of A's session, until it ends, while A and B go on.
    if (regleMise && pidA > 0) {
        while (Horloge::now() - k.debut < Limite) {
            if (!msFinSessionA &&
                entier(temoin, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"),
                       {pidA}) == 0)
                msFinSessionA = msDepuis(k.debut);
            if (msFinSessionA && finA.wait_for(0s) == std::future_status::ready &&
                b.wait_for(0s) == std::future_status::ready)
                break;
            std::this_thread::sleep_for(250ms); // polling the server's account, 55 s at most
        }
    }
    k.fin = true;
    if (regleMise) {
        EXPECT_EQ(retablir(), "");
    }
    k.otee.set_value();
    // A workstation still waiting on A's locks waits for ever without the bound: after the failure, A's
    // session is ended here so that the run can finish.
    if (b.wait_for(12s) != std::future_status::ready && pidA > 0) {
        ADD_FAILURE() << "B still waits for A's reserve " << msDepuis(k.debut) << " ms after the cut";
        temoin.executer(QStringLiteral("SELECT pg_terminate_backend(?)"), {pidA});
    }
    if (a.wait_for(30s) != std::future_status::ready || b.wait_for(30s) != std::future_status::ready) {
        std::cout << "a workstation is stuck: the run stops here" << std::endl;
        std::fflush(nullptr);
        std::_Exit(1);
    }
    Connexion::setSuiviRequetes({});
    const PosteA ra = a.get();
    const PosteB rb = b.get();

    EXPECT_EQ(ra.avant.toStdString(), "");
    EXPECT_EQ(rb.avant.toStdString(), "");
    EXPECT_TRUE(rb.parSocket) << "B must come over the socket";
    if (!enPlace || !regleMise)
        return;

    if (ra.echec) {
        std::cout << "A failed " << ra.echec->msCoupure
                  << " ms after the cut: " << ra.echec->message.toStdString() << std::endl;
        EXPECT_EQ(ra.echec->numero, ErreurExecution::ErreurBase);
        EXPECT_EQ(ra.echec->message.toStdString(), RienEcrit.toStdString());
        EXPECT_LT(ra.echec->msCoupure, 40000);
    } else {
        ADD_FAILURE() << "A's hand-out went through the cut";
    }
    for (const Echec& e : rb.echecs)
        std::cout << "B refused " << e.msCoupure << " ms after the cut, after waiting " << e.msEssai
                  << " ms: " << e.message.toStdString() << std::endl;
    if (rb.echecs.empty()) {
        ADD_FAILURE() << "B was never refused A's reserve";
    } else {
        EXPECT_GE(rb.echecs.front().msEssai, 8000);
        EXPECT_LE(rb.echecs.front().msEssai, 20000);
    }
    for (const Echec& e : rb.echecs) {
        EXPECT_EQ(e.numero, ErreurExecution::VerrouOccupe);
        EXPECT_EQ(e.message.toStdString(), VerrouPris.toStdString());
    }
    if (msFinSessionA)
        std::cout << "A's session gone from the server " << *msFinSessionA << " ms after the cut"
                  << std::endl;
    else
        ADD_FAILURE() << "A's session still on the server " << msDepuis(k.debut) << " ms after the cut";
    std::cout << "B went through " << rb.msReussite << " ms after the cut, attempt " << rb.echecs.size() + 1
              << std::endl;
    EXPECT_GE(rb.msReussite, 0) << "B never went through";
    EXPECT_LE(rb.msReussite, 40000);

    // Nothing of A, B's one hand-out once, and A's connection back with the network.
    EXPECT_EQ(entier(temoin, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"), {pidA}),
              0);
    EXPECT_EQ(entier(temoin, QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE Utilisateur = 'POSTE-A'")), 0);
    EXPECT_EQ(entier(temoin, QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE Utilisateur = 'POSTE-B'")), 1);
    EXPECT_EQ(entier(temoin, QStringLiteral("SELECT QteEnStock FROM ArticleEnStock WHERE Reference = ?"),
                     {Article}),
              Reserve - 1);
    EXPECT_EQ(ra.apres.toStdString(), "revenu");
}

} // namespace

TEST(PerteReseau, UnPosteCoupeEnPleineRemiseNeBloquePasLesAutres) {
    if (dedans())
        return coupureEnPleineRemise();
    relancerDedans();
}
