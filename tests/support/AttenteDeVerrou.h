#pragma once

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

class Connexion;

// Tells when another workstation waits for a lock that the caller's transaction holds, so that a test
// lets the other one in before it goes on, with no guess at how long that takes. On PostgreSQL the server's
// account of its locks shows a session that the caller holds up; on SQLite the other thread's last
// statement heard is its "BEGIN IMMEDIATE", which cannot pass while the caller holds the file. It listens to
// the statements from construction to destruction: build it before the workstations start.
class AttenteDeVerrou {
public:
    AttenteDeVerrou();
    ~AttenteDeVerrou();
    AttenteDeVerrou(const AttenteDeVerrou&) = delete;
    AttenteDeVerrou& operator=(const AttenteDeVerrou&) = delete;

    // True once a workstation other than the calling thread waits; false after `delaiMs` without one.
    bool attendre(Connexion& tenant, int delaiMs = 20000);

private:
    std::mutex m_verrou;
    std::condition_variable m_entendu;
    std::unordered_map<std::thread::id, QString> m_dernieres;
};
