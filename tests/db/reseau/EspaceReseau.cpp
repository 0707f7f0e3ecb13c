/*
 * Reruns a test inside network and PID namespaces of its own and cuts the server's port there.
 * relancerDedans checks for root, the tools and PostgreSQL 15, then starts this same binary under
 * unshare with a marker variable set, which dedans detects in the child. Inside, lienLocal brings
 * the loopback up, couper loads an nftables table that drops the port's traffic, and retablir
 * deletes that table by name, so it only succeeds after couper. Every program runs through lancer,
 * where an empty string means success.
 */
#include "EspaceReseau.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace EspaceReseau {

namespace {

// relancerDedans skips the test unless initdb and pg_ctl are executable in this folder.
const QString PgBin = QStringLiteral("/usr/lib/postgresql/15/bin");
// Set in the run inside the namespace.
constexpr char VariableDedans[] = "DORVANE_PERTE_RESEAU_DEDANS";

} // namespace

QString trouver(const QString& programme) {
    const QString chemin = QStandardPaths::findExecutable(programme);
    // The sbin folders are searched only when the PATH finds nothing; an empty result means
    // neither has the program.
    return chemin.isEmpty() ? QStandardPaths::findExecutable(
                                  programme, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")})
                            : chemin;
}

std::string lancer(const QString& programme, const QStringList& arguments, const QByteArray& entree) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A relative name that trouver cannot find gives an empty program, so the start fails and the
    // report carries the process error text.
    p.start(programme.startsWith(u'/') ? programme : trouver(programme), arguments);
    p.write(entree);
    // Closing the input gives the program its end of input, so that `nft -f -` reads the whole
    // rule and finishes.
    p.closeWriteChannel();
    // A timeout after 60 s, a crash or a non-zero code all give a non-empty report with the merged
    // output.
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return {};
    return (programme + u' ' + arguments.join(u' ') + QStringLiteral(": ") + p.errorString() + u'\n' +
            QString::fromLocal8Bit(p.readAll()))
        .toStdString();
}

bool dedans() {
    return qEnvironmentVariableIsSet(VariableDedans);
}

void relancerDedans() {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root: a network namespace of its own (unshare --net) for its firewall rule, "
                        "and a PostgreSQL server run as the postgres user";
    for (const char* outil : {"unshare", "nft", "ip", "runuser"})
        if (trouver(QString::fromLatin1(outil)).isEmpty())
            GTEST_SKIP() << outil << " is missing (scripts/install-deps)";
    if (!QFileInfo(PgBin + QStringLiteral("/initdb")).isExecutable() ||
        !QFileInfo(PgBin + QStringLiteral("/pg_ctl")).isExecutable())
        GTEST_SKIP() << "PostgreSQL 15 is missing (" << PgBin.toStdString() << ")";
    if (!getpwnam("postgres"))
        GTEST_SKIP() << "no postgres user";

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess enfant;
    enfant.setProcessChannelMode(QProcess::ForwardedChannels);
    QProcessEnvironment environnement = QProcessEnvironment::systemEnvironment();
    // The marker makes dedans() true in the child, so it does the test's work instead of
    // relaunching itself.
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
    // The child's failures appear in its forwarded output; here only its exit status counts.
    EXPECT_TRUE(enfant.exitStatus() == QProcess::NormalExit && enfant.exitCode() == 0)
        << "the run in the namespace failed (its output is above)";
}

std::string lienLocal() {
    return lancer(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                                         QStringLiteral("up")});
}

std::string couper() {
    const QByteArray regle = QStringLiteral("table inet coupure {\n chain entree {\n"
                                            "  type filter hook input priority 0;\n"
                                            "  tcp dport %1 drop\n  tcp sport %1 drop\n }\n}\n")
                                 .arg(Port)
                                 .toUtf8();
    return lancer(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, regle);
}

std::string retablir() {
    return lancer(QStringLiteral("nft"), {QStringLiteral("delete"), QStringLiteral("table"),
                                          QStringLiteral("inet"), QStringLiteral("coupure")});
}

} // namespace EspaceReseau
