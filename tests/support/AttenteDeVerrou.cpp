#include "support/AttenteDeVerrou.h"

#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <chrono>

AttenteDeVerrou::AttenteDeVerrou() {
    Connexion::setSuiviRequetes([this](const QString& sql) {
        {
            const std::lock_guard l(m_verrou);
            m_dernieres[std::this_thread::get_id()] = sql;
        }
        m_entendu.notify_all();
    });
}

AttenteDeVerrou::~AttenteDeVerrou() {
    Connexion::setSuiviRequetes(nullptr);
}

bool AttenteDeVerrou::attendre(Connexion& tenant, int delaiMs) {
    const auto fin = std::chrono::steady_clock::now() + std::chrono::milliseconds(delaiMs);
    if (tenant.estSQLite()) {
        const auto moi = std::this_thread::get_id();
        std::unique_lock l(m_verrou);
        return m_entendu.wait_until(l, fin, [&] {
            for (const auto& [fil, sql] : m_dernieres)
                if (fil != moi && sql == QLatin1String("BEGIN IMMEDIATE"))
                    return true;
            return false;
        });
    }
    for (;;) {
        // Only sessions that wait for the holder count: the server is shared by the suite's other tests.
        // Both are read live, inside the holder's transaction too, where pg_stat_activity would not be.
        if (Valeurs::lireEntier(
                tenant.valeurUnique(QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE NOT granted AND "
                                                   "pg_backend_pid() = ANY(pg_blocking_pids(pid))"))) > 0)
            return true;
        if (std::chrono::steady_clock::now() >= fin)
            return false;
        // Polling the server's account of its locks, which signals nothing: `delaiMs` at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}
