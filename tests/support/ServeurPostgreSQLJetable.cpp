/*
 * Builds, starts and tears down a throwaway PostgreSQL 15 cluster for one test. The constructor
 * checks for initdb and a usable temporary folder, hands the folder to the postgres user when
 * running as root, runs initdb into its "db" subfolder, then starts the server. Every program runs
 * through lancer, which wraps PostgreSQL binaries in runuser under root and turns a failed run
 * into a gtest failure. Any failed step leaves m_absent non-empty, which tells the test why to
 * skip and makes the destructor skip the stop.
 */
#include "ServeurPostgreSQLJetable.h"
#include "support/DossierDeTest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Fixed install path of the PostgreSQL 15 binaries; lancer also uses it as a prefix to decide
// which programs must run as postgres.
const QString DossierBinaires = QStringLiteral("/usr/lib/postgresql/15/bin");

} // namespace

ServeurPostgreSQLJetable::ServeurPostgreSQLJetable(QString adresseTcp, int port)
    : m_dossier(fichierDeTest(QStringLiteral("dorvane-pgj.XXXXXX"))), m_adresseTcp(std::move(adresseTcp)),
      m_port(port) {
    // Set first because lancer reads it for every program started below, chown included.
    m_root = ::geteuid() == 0;
    // Each early return leaves m_absent set, so the destructor never tries to stop a server that
    // was not started.
    if (!QFileInfo(DossierBinaires + QStringLiteral("/initdb")).isExecutable()) {
        m_absent = QStringLiteral("PostgreSQL 15 n'est pas installé");
        return;
    }
    if (!m_dossier.isValid()) {
        m_absent = QStringLiteral("dossier temporaire impossible");
        return;
    }
    // The server's user must reach its folder.
    QFile::setPermissions(m_dossier.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther);
    // Under root, initdb runs as postgres and must write into the folder, so ownership is handed
    // over first; chown is not under DossierBinaires, so it runs as root itself. A failing chown
    // is taken to mean the postgres account is missing.
    if (m_root && !lancer(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), m_dossier.path()})) {
        m_absent = QStringLiteral("l'utilisateur postgres manque");
        return;
    }
    // -A trust lets the user postgres connect with no password. The cluster goes into the "db"
    // subfolder so the socket and server.log sit beside it in the temporary folder. initdb must
    // succeed before demarrer is tried.
    if (!lancer(DossierBinaires + QStringLiteral("/initdb"),
                {QStringLiteral("-D"), m_dossier.filePath(QStringLiteral("db")), QStringLiteral("-A"),
                 QStringLiteral("trust"), QStringLiteral("-U"), QStringLiteral("postgres"),
                 QStringLiteral("--encoding=UTF8"), QStringLiteral("--locale=C.UTF-8")}) ||
        !demarrer())
        m_absent = QStringLiteral("le serveur de test ne démarre pas");
}

// Stops with -m immediate. This runs before the members are destroyed, so the server is down
// before QTemporaryDir removes the folder.
ServeurPostgreSQLJetable::~ServeurPostgreSQLJetable() {
    if (m_absent.isEmpty())
        lancer(DossierBinaires + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dossier.filePath(QStringLiteral("db")), QStringLiteral("-m"),
                QStringLiteral("immediate"), QStringLiteral("stop")});
}

bool ServeurPostgreSQLJetable::lancer(const QString& programme, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = arguments;
    QString prog = programme;
    // Under root, "<bin>/pg_ctl -D …" becomes "runuser -u postgres -- env LANG=C.UTF-8
    // <bin>/pg_ctl -D …", with the original arguments following unchanged.
    if (m_root && programme.startsWith(DossierBinaires)) {
        args = QStringList{QStringLiteral("-u"),  QStringLiteral("postgres"),     QStringLiteral("--"),
                           QStringLiteral("env"), QStringLiteral("LANG=C.UTF-8"), programme} +
               arguments;
        prog = QStringLiteral("runuser");
    }
    p.start(prog, args);
    // A run that takes over two minutes, crashes or exits non-zero counts as failed. The merged
    // stdout and stderr go into the failure message, which names the program as called, not the
    // runuser wrapper.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << programme.toStdString() << " " << arguments.join(u' ').toStdString() << ": "
                      << p.readAll().toStdString();
        return false;
    }
    return true;
}

// -w makes pg_ctl wait until start or stop completes, and -l sends the server's output to
// server.log. Callers append the mode and the action.
bool ServeurPostgreSQLJetable::pgCtl(const QStringList& arguments) {
    return lancer(DossierBinaires + QStringLiteral("/pg_ctl"),
                  QStringList{QStringLiteral("-D"), m_dossier.filePath(QStringLiteral("db")),
                              QStringLiteral("-w"), QStringLiteral("-l"),
                              m_dossier.filePath(QStringLiteral("server.log"))} +
                      arguments);
}

bool ServeurPostgreSQLJetable::demarrer() {
    // An empty adresseTcp becomes listen_addresses='', which turns TCP off, so only the Unix
    // socket in the folder given by -k serves clients. fsync=off skips flushes to disk.
    const QString ecoute = m_adresseTcp.isEmpty() ? QStringLiteral("''") : m_adresseTcp;
    return pgCtl({QStringLiteral("-o"),
                  QStringLiteral("-c listen_addresses=%1 -p %2 -k %3 -c fsync=off -c max_connections=100")
                      .arg(ecoute)
                      .arg(m_port)
                      .arg(m_dossier.path()),
                  QStringLiteral("start")});
}

bool ServeurPostgreSQLJetable::redemarrer(const QString& mode) {
    return pgCtl({QStringLiteral("-m"), mode, QStringLiteral("restart")});
}

bool ServeurPostgreSQLJetable::arreter() {
    return pgCtl({QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")});
}

ParametresConnexion ServeurPostgreSQLJetable::parametres() const {
    ParametresConnexion p;
    p.serveur = (m_adresseTcp.isEmpty() ? m_dossier.path() : m_adresseTcp) + u':' + QString::number(m_port);
    p.base = QStringLiteral("postgres");
    p.utilisateur = QStringLiteral("postgres");
    return p;
}

// Uses the same host choice as parametres, in libpq keyword form; libpq treats a host that is a
// directory path as a socket folder.
QString ServeurPostgreSQLJetable::chaineLibpq() const {
    return QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres")
        .arg(m_adresseTcp.isEmpty() ? m_dossier.path() : m_adresseTcp)
        .arg(m_port);
}
