#pragma once

#include "db/OctetsDus.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// What a commit leaves to write (the bytes owed, Connexion::devoir), done one task after another on a
// thread of the pool over a connection of its own to the same database: the same SQLite file (its commits
// not waiting for the disk, its log copied in afterwards), or the same server with the committing
// connection's own parameters. The committing connection's handle is never touched: its owner goes on
// using it (Qt's statements finish on it whenever they go).
class SuiteEcriture {
public:
    // A task, over the suite's own handle (one of the two, the other null; both null when the database could
    // not be reached).
    using Travail = std::function<void(sqlite3*, pg_conn*)>;

    // Starts writing `dus` beside the caller, reaching the database as `sqlite` or `serveur` (the
    // committing connection's handle, read here and never after) reaches it. Null when it cannot be reached
    // so (a SQLite database without a file): the caller then writes them itself.
    static std::shared_ptr<SuiteEcriture> lancer(sqlite3* sqlite, pg_conn* serveur,
                                                 std::vector<OctetsDus> dus);

    // `travail` after the tasks still to run, on their thread: false, and nothing done, once they are done.
    bool ajouter(Travail travail);
    // Whether a wait is owed (the work runs, or its failures are still to log).
    bool attendue() const { return m_attendue.load(); }
    // Waits for the work; what it could not reach the database for is written on the caller's handle
    // (`sqlite` or `serveur`), in a transaction of its own; the failures are logged under their procedures.
    void attendre(sqlite3* sqlite, pg_conn* serveur);

private:
    SuiteEcriture() = default;
    void derouler();

    std::mutex m_verrou;
    std::condition_variable m_finie;
    std::deque<Travail> m_travaux;
    bool m_enCours = true;
    std::atomic<bool> m_attendue{true};
    // How the suite reaches the database: the SQLite file, or libpq's parameters.
    QByteArray m_fichier;
    std::vector<std::pair<QByteArray, QByteArray>> m_parametres;
    // The failures (under their procedures), and the bytes not written for want of a connection.
    QList<ErreurExecution> m_echecs;
    std::vector<OctetsDus> m_restants;
};

// Logs each failure under its own procedure (its source), on the caller's thread.
void signalerEchecs(const QList<ErreurExecution>& echecs);
