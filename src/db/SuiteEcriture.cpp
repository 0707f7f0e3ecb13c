/*
 * Writes the bytes a commit still owes on a pool thread, over a connection of its own. `lancer`
 * copies how to reach the database (the SQLite file name or libpq's parameters), turns each
 * `OctetsDus` into a queued task, and starts `derouler`. `derouler` opens the connection, runs the
 * tasks in order until the queue is empty, then clears `m_enCours` and wakes `attendre`. `ajouter`
 * accepts tasks only while `m_enCours` holds. `attendre` collects the failures and any unwritten
 * bytes, writes those bytes on the caller's handle, and logs everything.
 */
#include "db/SuiteEcriture.h"

#include "common/ErreurExecution.h"
#include "common/MajBase.h"
#include "db/PoigneesNatives.h"

#include <QThreadPool>
#include <libpq-fe.h>
#include <sqlite3.h>

std::shared_ptr<SuiteEcriture> SuiteEcriture::lancer(sqlite3* sqlite, pg_conn* serveur,
                                                     std::vector<OctetsDus> dus) {
    // The constructor is private, so `std::make_shared` cannot reach it.
    std::shared_ptr<SuiteEcriture> suite(new SuiteEcriture());
    if (sqlite) {
        const char* fichier = sqlite3_db_filename(sqlite, "main");
        // An in-memory or temporary database gives an empty name, and a second connection could
        // not open it.
        if (!fichier || !*fichier)
            return nullptr;
        suite->m_fichier = fichier;
    } else if (serveur) {
        PQconninfoOption* options = PQconninfo(serveur);
        // The option array ends at an entry with a null keyword. Values are copied because the
        // array is freed just below.
        for (PQconninfoOption* o = options; o && o->keyword; ++o)
            if (o->val)
                suite->m_parametres.emplace_back(o->keyword, o->val);
        PQconninfoFree(options);
    } else {
        return nullptr;
    }
    for (OctetsDus& d : dus)
        suite->m_travaux.push_back([s = suite.get(), d = std::move(d)](sqlite3* sqlite, pg_conn* serveur) {
            // Both handles are null only when `derouler` could not connect, so the bytes are kept
            // for `attendre`.
            if (!sqlite && !serveur) {
                const std::lock_guard<std::mutex> l(s->m_verrou);
                s->m_restants.push_back(d);
                return;
            }
            QList<ErreurExecution> echecs;
            if (const auto echec = ecrireOctetsDus(sqlite, serveur, d, true, &echecs))
                echecs << *echec;
            const std::lock_guard<std::mutex> l(s->m_verrou);
            s->m_echecs += echecs;
        });
    // The lambda's copy keeps the suite alive until `derouler` returns, even if the caller drops
    // its own.
    QThreadPool::globalInstance()->start([suite] { suite->derouler(); });
    return suite;
}

void SuiteEcriture::derouler() {
    sqlite3* sqlite = nullptr;
    PGconn* serveur = nullptr;
    if (!m_fichier.isEmpty()) {
        if (sqlite3_open_v2(m_fichier.constData(), &sqlite, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            // The main connection's wait, cache and mapping: the pictures' pages stay in memory until the
            // commit, and so do the bytes listed by key (OctetsDus). Tables rebuilt at every use: the commit
            // does not wait for the disk, and the log is copied into the file afterwards, away from the
            // caller (EcritureTableTravail).
            sqlite3_busy_timeout(sqlite, PoigneesNatives::AttenteVerrouSQLite);
            sqlite3_exec(sqlite, PoigneesNatives::ReglagesSQLite, nullptr, nullptr, nullptr);
            sqlite3_exec(sqlite, "PRAGMA synchronous = NORMAL; PRAGMA temp_store = MEMORY", nullptr, nullptr,
                         nullptr);
            sqlite3_wal_autocheckpoint(sqlite, 0);
        } else {
            // A failed `sqlite3_open_v2` can still allocate a handle, which must be closed.
            sqlite3_close(sqlite);
            sqlite = nullptr;
        }
    } else {
        std::vector<const char*> cles, valeurs;
        for (const auto& [cle, valeur] : m_parametres) {
            cles.push_back(cle.constData());
            valeurs.push_back(valeur.constData());
        }
        cles.push_back(nullptr);
        valeurs.push_back(nullptr);
        serveur = PQconnectdbParams(cles.data(), valeurs.data(), 0);
        // A failed connection still has to be released with `PQfinish`.
        if (PQstatus(serveur) != CONNECTION_OK) {
            PQfinish(serveur);
            serveur = nullptr;
        }
    }
    for (;;) {
        Travail travail;
        {
            const std::lock_guard<std::mutex> l(m_verrou);
            // `m_enCours` is cleared under the same lock that `ajouter` checks. Any task that
            // `ajouter` accepted is therefore popped by this loop.
            if (m_travaux.empty()) {
                m_enCours = false;
                break;
            }
            travail = std::move(m_travaux.front());
            m_travaux.pop_front();
        }
        // The task runs outside the lock, so `ajouter` can queue more while it runs.
        travail(sqlite, serveur);
    }
    sqlite3_close(sqlite);
    PQfinish(serveur);
    m_finie.notify_all();
}

bool SuiteEcriture::ajouter(Travail travail) {
    const std::lock_guard<std::mutex> l(m_verrou);
    if (!m_enCours)
        return false;
    m_travaux.push_back(std::move(travail));
    return true;
}

void SuiteEcriture::attendre(sqlite3* sqlite, pg_conn* serveur) {
    // `m_attendue` is cleared by the first wait, so later calls return at once.
    if (!m_attendue.load())
        return;
    QList<ErreurExecution> echecs;
    std::vector<OctetsDus> restants;
    {
        std::unique_lock<std::mutex> l(m_verrou);
        // The predicate also covers a `notify_all` that came before the wait began.
        m_finie.wait(l, [&] { return !m_enCours; });
        echecs = std::exchange(m_echecs, {});
        restants = std::exchange(m_restants, {});
        m_attendue = false;
    }
    for (const OctetsDus& d : restants)
        if (const auto echec = ecrireOctetsDus(sqlite, serveur, d, true, &echecs))
            echecs << *echec;
    signalerEchecs(echecs);
}

void signalerEchecs(const QList<ErreurExecution>& echecs) {
    for (const ErreurExecution& e : echecs)
        MajBase::SignalerErreur(e.source(), e);
}
