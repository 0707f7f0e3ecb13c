#pragma once

#include "db/Connexion.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A PostgreSQL 15 server of one test's own, in a temporary folder, which the test may restart or stop
// without touching the suite's shared server: initdb and pg_ctl run as the postgres user when the test
// runs as root (PostgreSQL refuses root), else as the test's user. It listens on a socket in its folder,
// and on TCP at `adresseTcp` too when given. Stopped and removed at destruction.
class ServeurPostgreSQLJetable {
public:
    explicit ServeurPostgreSQLJetable(QString adresseTcp = QString(), int port = 5432);
    ~ServeurPostgreSQLJetable();
    ServeurPostgreSQLJetable(const ServeurPostgreSQLJetable&) = delete;
    ServeurPostgreSQLJetable& operator=(const ServeurPostgreSQLJetable&) = delete;

    // Why the server cannot be had on this machine ("" when it runs): the tests skip with it.
    const QString& absent() const { return m_absent; }
    // Our connection parameters for its database "postgres", user "postgres" (over TCP when it listens
    // there).
    ParametresConnexion parametres() const;
    // The folder of its Unix socket, which it listens on in every case: a rule on TCP leaves it alone.
    QString dossierSocket() const { return m_dossier.path(); }
    // The libpq text of DORVANE_TEST_PG for the suite's fixtures.
    QString chaineLibpq() const;

    // pg_ctl with these arguments on the server's folder; false (and a test failure) when it fails.
    bool pgCtl(const QStringList& arguments);
    // "fast" (sessions told and ended) or "immediate" (the server killed, as a crash), then started again.
    bool redemarrer(const QString& mode);
    bool arreter();
    bool demarrer();

private:
    bool lancer(const QString& programme, const QStringList& arguments);

    QTemporaryDir m_dossier;
    QString m_adresseTcp;
    int m_port;
    bool m_root = false;
    QString m_absent;
};
