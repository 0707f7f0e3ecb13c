// The report builders over the generator's 100,000 withdrawal lines: ConsoParCentreCout beside its
// statements timed in one sqlite3 / psql session, and CreerEtatCA's step with the viewer's read of CA beside
// EtatCA followed by a bare SELECT * FROM CA.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Routines.h"
#include "db/Valeurs.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <cstdio>
#include <vector>

namespace {

// Times two report paths over the shared generated data, through surLesDeuxBases, which is handed
// DonneesBench::remplir to fill each backend and mesurer to run on it. mesurer first passes the
// ConsoParCentreCout routine, its SQL text and the period bounds to routineContreShell, then calls
// mesurerEtape on the same connection. In each iteration, mesurerEtape times ReportData::read with
// a fresh EtatCA builder, then times Routines::EtatCA followed by a plain read of every value of
// CA. Both paths use the whole-period bounds Debut and Fin, which are computed once at start-up.
const char* const Usage =
    "Usage: bench_conso_centre_cout [--help]\n"
    "\n"
    "Over the generated data (bench/DonneesBench.h: 100,000 withdrawal lines over two years), whole period:\n"
    "  1. Routines::ConsoParCentreCout against the same statements (BEGIN, the lock on PostgreSQL, DELETE\n"
    "     FROM ConsoParMachineSecteur, the INSERT ... SELECT, COMMIT) run in one session of the engine's "
    "own\n"
    "     shell and timed there: sqlite3 with \".timer on\" on the same file, psql with \"\\timing on\" on "
    "the\n"
    "     same database (target: 1.1 at most). No process start nor connection is timed on either side.\n"
    "  2. CreerEtatCA's step as the viewer runs it (ReportData::read: EtatCA, the count, the header written\n"
    "     and CA, InfoEtat and InfoSociete read into memory, in one transaction) against, in the same run,\n"
    "     Routines::EtatCA then a bare QSqlQuery reading every value of SELECT * FROM CA (target: 1.2 at\n"
    "     most).\n"
    "One warm-up, then the median of 7 runs on each side, the two sides of step 2 alternating.\n"
    "SQLite always (a temporary folder; needs the sqlite3 shell); PostgreSQL as well when DORVANE_TEST_PG\n"
    "holds a libpq connection string, e.g. under scripts/with-postgres (needs psql).\n";

// Timed runs per side. Each loop makes Fois + 1 passes and drops the first as a warm-up, which
// leaves 7 samples on each side.
constexpr int Fois = 7;

// These are namespace-level constants, built during static initialization before main runs. They
// hold the start of the generated data's first day and the end of its last day, and both the
// routine calls and the shell run use them.
const QDateTime Debut = Valeurs::debutPeriode(DonneesBench::premierJour());
const QDateTime Fin = Valeurs::finPeriode(DonneesBench::dernierJour());

// CreerEtatCA's step with the viewer's read, beside EtatCA and a bare read of CA, alternately.
void mesurerEtape(const char* moteur, Connexion& c) {
    const ReportBuilders::Periode periode{true, DateTexte::ecrire(DonneesBench::premierJour()),
                                          DateTexte::ecrire(DonneesBench::dernierJour())};
    ReportData::Request requete;
    requete.fileName = QStringLiteral("ConsParSite.RPT");
    requete.title = QStringLiteral("Consommations par Sites");
    requete.period = ReportData::periodLine(periode.debut, periode.fin, true);
    requete.source = QStringLiteral("CA");
    std::vector<double> etape, nu;
    int lignesEtape = 0;
    size_t lignesNues = 0;
    // Pass i = 0 is the warm-up. It runs both sides, but its times are not kept, so each vector
    // ends with Fois values.
    for (int i = 0; i <= Fois; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        // A new builder is made on every run, inside the timed span, so its construction counts in
        // the step's time.
        requete.builder = ReportBuilders::etatCA(periode);
        const ReportData::Snapshot s = ReportData::read(c, requete);
        const double a = chrono.nsecsElapsed() / 1e6;
        // The row counts of the last run are printed beside the times, so a mismatch between the
        // two sides shows.
        lignesEtape = s.tables.value(0).rowCount();

        chrono.restart();
        // On the bare side, the routine refills CA for the same bounds, then lireNu reads every
        // row into rangs. rangs is declared inside the loop, so each run starts with it empty.
        Routines::EtatCA(c, Debut, Fin);
        std::vector<QList<QVariant>> rangs;
        lireNu(c, QStringLiteral("SELECT * FROM CA"), rangs);
        const double b = chrono.nsecsElapsed() / 1e6;
        lignesNues = rangs.size();
        if (i > 0) {
            etape.push_back(a);
            nu.push_back(b);
        }
    }
    // When the bare median is zero, the ratio is printed as 0 instead of dividing by zero.
    const double me = mediane(etape), mn = mediane(nu);
    std::printf(
        "%-10s | CreerEtatCA step + read %8.1f ms | EtatCA + bare SELECT * FROM CA %8.1f ms | ratio %.2f "
        "| rows %d / %zu\n",
        moteur, me, mn, mn > 0 ? me / mn : 0.0, lignesEtape, lignesNues);
}

// The routine against the engine's own shell, then the report's step against the bare routine.
void mesurer(const char* moteur, Connexion& c, const BaseBench& base) {
    // The shell side receives the bounds as text through Valeurs::texteDate, so its statements
    // cover the same period as the routine called in the lambda.
    routineContreShell(
        moteur, c, base, QStringLiteral("ConsoParMachineSecteur"), Routines::sqlConsoParCentreCout(),
        Valeurs::texteDate(Debut), Valeurs::texteDate(Fin),
        [&c] { Routines::ConsoParCentreCout(c, Debut, Fin); }, Fois, "ConsoParCentreCout", "rows");
    mesurerEtape(moteur, c);
}

} // namespace

int main(int argc, char** argv) {
    if (aideDemandee(argc, argv, Usage))
        return 0;
    QCoreApplication app(argc, argv);
    // Runs mesurer on each backend after the generator has filled it; the returned value becomes
    // the process exit code.
    return surLesDeuxBases(QStringLiteral("bench_centre"), DonneesBench::remplir, mesurer);
}
