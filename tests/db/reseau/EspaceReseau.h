#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

// What the pulled-cable tests share. Each test runs again inside network and PID namespaces of its own
// (`unshare --net --pid`, so that its firewall rule touches nothing of the machine nor of the other tests,
// and its server dies with it whatever happens), where only its loopback exists, with a throw-away
// PostgreSQL 15 server on 127.0.0.1 run as the postgres user. They need root.
namespace EspaceReseau {

// The namespace's own port: no other server there.
constexpr int Port = 5432;

// A program on the PATH or in the system's sbin folders.
QString trouver(const QString& programme);
// Runs a program to its end with `entree` on its standard input: "" when it succeeded, otherwise what went
// wrong and its output.
std::string lancer(const QString& programme, const QStringList& arguments, const QByteArray& entree = {});

// Whether this is the run inside the namespace.
bool dedans();
// The run outside: the current test again in a namespace of its own, its outcome the test's; skipped
// when something it needs is missing.
void relancerDedans();

// Inside: the loopback up.
std::string lienLocal();
// Every packet to or from the server's TCP port dropped on arrival, both directions silent as a pulled
// cable (a drop on output would tell the sender at once); then taken away.
std::string couper();
std::string retablir();

} // namespace EspaceReseau
