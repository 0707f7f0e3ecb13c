// EtatCA over the generator's 100,000 withdrawal lines: the routine beside the same statements timed
// inside one sqlite3 shell session (".timer on") on the same file, and inside one psql session
// ("\timing") on the same PostgreSQL database when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Routines.h"
#include "db/Valeurs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>

namespace {

const char* const Usage =
    "Usage: bench_etatca [--help]\n"
    "\n"
    "Times Routines::EtatCA over the whole period of the generated data (bench/DonneesBench.h: 100,000\n"
    "withdrawal lines over two years) against the same statements (BEGIN, the lock on PostgreSQL, DELETE\n"
    "FROM CA, the INSERT ... SELECT, COMMIT) run in one session of the engine's own shell, timed there:\n"
    "sqlite3 with \".timer on\" on the same file, psql with \"\\timing on\" on the same database. No "
    "process\n"
    "start nor connection is timed on either side. One warm-up, then the median of 7 runs on each side.\n"
    "\n"
    "SQLite always (a temporary folder; needs the sqlite3 shell); PostgreSQL as well when DORVANE_TEST_PG\n"
    "holds a libpq connection string, e.g. under scripts/with-postgres (needs psql).\n";

constexpr int Fois = 7;

const QDateTime Debut = Valeurs::debutPeriode(DonneesBench::premierJour());
const QDateTime Fin = Valeurs::finPeriode(DonneesBench::dernierJour());

// The routine against the engine's own shell.
void mesurer(const char* moteur, Connexion& c, const BaseBench& base) {
    routineContreShell(
        moteur, c, base, QStringLiteral("CA"), Routines::sqlEtatCA(), Valeurs::texteDate(Debut),
        Valeurs::texteDate(Fin), [&c] { Routines::EtatCA(c, Debut, Fin); }, Fois, "EtatCA routine",
        "CA rows");
}

} // namespace

int main(int argc, char** argv) {
    if (aideDemandee(argc, argv, Usage))
        return 0;
    QCoreApplication app(argc, argv);
    return surLesDeuxBases(QStringLiteral("bench_etatca"), DonneesBench::remplir, mesurer);
}
