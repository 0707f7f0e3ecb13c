// The badge look-up among the generator's 50,000 employees: BadgeIndentifie beside a bare QSqlQuery
// running the same statement in the same process. SQLite, and PostgreSQL when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Routines.h"
#include "db/Valeurs.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_staff [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h: 50,000 employees with ten-digit\n"
    "hexadecimal badges) and times the look-up of one badge, typed in lower case as a reader may give it:\n"
    "  - Routines::BadgeIndentifie (the GrUtilisateur rows of the badge, into a Recordset);\n"
    "  - a bare QSqlQuery on the same connection preparing, binding and running the same statement and\n"
    "    reading every value of its rows.\n"
    "Then, on SQLite, the same with badges holding a \"k\" (which its own equality cannot answer), so that\n"
    "every row passes the layer's LIKE: the worst case of the look-up.\n"
    "Both run alternately over the same badges (found ones, and one that no employee holds), one warm-up\n"
    "then 41 timed runs each; medians and worst times shown, with the ratio. Target: under 20 ms.\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq\n"
    "connection string, e.g. under scripts/with-postgres.\n";

// Timed runs per side. mesurer loops from 0 to Fois, so each side does 42 look-ups; the first is a
// warm-up, left out of the medians but still counted in the rows found and in the printed look-up
// count.
constexpr int Fois = 41;

// Badges of the data, typed in lower case, and one nobody holds.
QStringList badges(Connexion& c) {
    QStringList r;
    // Four employees spread over the data. Those with a null badge drop out, so the list holds at
    // most four found badges plus the unknown one, and never fewer than one entry.
    QSqlQuery q = c.executer(QStringLiteral("SELECT NoBadge FROM Utilisateurs WHERE NoBadge IS NOT NULL AND "
                                            "IdUtilisateur IN (7, 12345, 25000, 49999)"));
    while (q.next())
        r << q.value(0).toString().toLower();
    r << QStringLiteral("zz-aucun");
    return r;
}

// Builds the condition the layer uses for this badge, which fills valeurs with its bound values,
// then reads every value of every row. mesurer ignores the count and uses only the time.
size_t requeteNue(Connexion& c, const QString& badge) {
    QVariantList valeurs;
    const QString sql = QStringLiteral("SELECT * FROM GrUtilisateur WHERE ") +
                        Routines::conditionNoBadge(c, QStringLiteral("NoBadge"), badge, valeurs);
    std::vector<QList<QVariant>> rangs;
    lireNu(c, sql, valeurs, rangs);
    return rangs.size();
}

void mesurer(const char* moteur, Connexion& c, const QStringList& liste) {
    std::vector<double> routine, nue;
    qsizetype trouves = 0;
    // Each round times the layer first and then the bare query on the same badge, cycling through
    // the list. With five badges, badge 0 comes back at rounds 5, 10 and so on.
    for (int i = 0; i <= Fois; ++i) {
        const QString& badge = liste.at(i % liste.size());
        QElapsedTimer chrono;
        chrono.start();
        Recordset rs;
        Routines::BadgeIndentifie(c, badge, rs);
        const double a = chrono.nsecsElapsed() / 1e6;
        trouves += rs.RecordCount();
        chrono.restart();
        requeteNue(c, badge);
        const double b = chrono.nsecsElapsed() / 1e6;
        // Round 0 warms both sides up and is left out of the medians.
        if (i > 0) {
            routine.push_back(a);
            nue.push_back(b);
        }
    }
    const double mr = mediane(routine), mn = mediane(nue);
    // The ratio is layer over bare; a zero bare median prints 0 instead of dividing.
    std::printf("%-10s | BadgeIndentifie %7.2f ms (worst %7.2f) | QSqlQuery %7.2f ms (worst %7.2f) | ratio "
                "%.2f | rows found %lld of %d look-ups\n",
                moteur, mr, *std::max_element(routine.begin(), routine.end()), mn,
                *std::max_element(nue.begin(), nue.end()), mn > 0 ? mr / mn : 0.0,
                static_cast<long long>(trouves), Fois + 1);
}

// On SQLite also with a "k" before every badge.
void mesurerBadges(const char* moteur, Connexion& c) {
    const QStringList liste = badges(c);
    mesurer(moteur, c, liste);
    if (!c.estSQLite())
        return;
    // The same badges with a k in front, so that SQLite takes the worst path of the look-up
    // described in the usage text.
    QStringList avecK;
    for (const QString& b : liste)
        avecK << u'k' + b;
    mesurer("SQLite (k)", c, avecK);
}

} // namespace

int main(int argc, char** argv) {
    // Help is answered before the application object exists. surLesDeuxBases then fills each base
    // with the shared generator and runs mesurerBadges on it.
    if (aideDemandee(argc, argv, Usage))
        return 0;
    QCoreApplication app(argc, argv);
    return surLesDeuxBases(QStringLiteral("bench_staff"), DonneesBench::remplir, mesurerBadges);
}
