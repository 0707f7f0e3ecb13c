// Recordset::Open beside a bare QSqlQuery reading every value of the same query, on the generator's
// data; every cell read after the opening beside a bare reading that converts its dates as it reads them;
// then a Find, a Sort and a first read of every date. SQLite, and PostgreSQL when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "app/ReglagesProcessus.h"
#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Recordset.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_recordset [--help]\n"
    "\n"
    "TZ is set as the program's start sets it. Times Recordset::Open against a bare QSqlQuery (forward\n"
    "only, every value of every row read with value(i) and kept in a list per row) over the same query on\n"
    "the same connection, for SELECT * FROM Ventes (100,000 rows, dates and money), SELECT LaDate FROM\n"
    "Ventes, SELECT * FROM StockGlobal (2,000 articles) and SELECT * FROM GrUtilisateur (50,000\n"
    "employees).\n"
    "Then every cell read, as the grids and the reports read them: Recordset::Open and ValueAt over every\n"
    "row and column, against the bare QSqlQuery that converts the dates as it reads the rows (SQLite's\n"
    "text by its digits into a local QDateTime; PostgreSQL's driver gives them converted) and then reads\n"
    "every kept value in place; both sides do the same small thing with each value, whose total must\n"
    "agree. Both sides free their rows outside the timer; they run in alternating order, one warm-up then\n"
    "9 timed runs each, and the median is shown (target for the every-cell reads: 1.1 at most).\n"
    "Then, for ours only: a Find near the end of GrUtilisateur, a Sort by Nom, and the first read of every\n"
    "LaDate of Ventes.\n"
    "\n"
    "The data come from bench/DonneesBench.h. SQLite always (a temporary folder); PostgreSQL as well when\n"
    "DORVANE_TEST_PG holds a libpq connection string, e.g. under scripts/with-postgres.\n";

// The number of timed runs after the warm-up, for both sides and for each of autres' timings.
constexpr int Fois = 9;

// `dates` names the columns the bare side converts from SQLite's text. Names are matched without
// regard to case.
struct Requete {
    const char* nom;
    const char* sql;
    QStringList dates; // the date columns, which the bare side converts as it reads SQLite's text
};
// GrUtilisateur lists no date column, so the bare side converts nothing there.
const Requete Requetes[] = {
    {"Ventes *", "SELECT * FROM Ventes", {QStringLiteral("LaDate")}},
    {"Ventes LaDate", "SELECT LaDate FROM Ventes", {QStringLiteral("LaDate")}},
    {"StockGlobal *",
     "SELECT * FROM StockGlobal",
     {QStringLiteral("DateCreation"), QStringLiteral("DateDernierMouvement")}},
    {"GrUtilisateur *", "SELECT * FROM GrUtilisateur", {}},
};

// What both sides do with each value they read: a little that depends on it.
inline qint64 marque(const QVariant& v) {
    // 1 for Null, 2 for anything else. The totals agree only if both sides saw as many cells with
    // the same number of Nulls; for example, three cells with one Null make 5.
    return v.isNull() ? 1 : 2;
}

// The bare side's date: the digits of "yyyy-MM-dd HH:mm:ss" read in place, then Qt's local date-time.
QVariant dateNue(const QVariant& v) {
    // Fields are read by position: year 0–3, month 5–6, day 8–9, hour 11–12, minute 14–15, second
    // 17–18. The characters are not checked as digits. A text shorter than 19 characters gives an
    // invalid QDateTime. The date-time built from QDate and QTime is in local time.
    const QString t = v.toString();
    if (t.size() < 19)
        return QDateTime();
    const auto n = [&t](int debut, int longueur) {
        int r = 0;
        for (int i = debut; i < debut + longueur; ++i)
            r = r * 10 + (t.at(i).unicode() - u'0');
        return r;
    };
    return QDateTime(QDate(n(0, 4), n(5, 2), n(8, 2)), QTime(n(11, 2), n(14, 2), n(17, 2)));
}

// The medians of the bare side and ours, run in turn (dansLOrdre), one warm-up then Fois timed runs each.
// Each side returns its own time, so that what it read is freed outside it.
template <typename N, typename R> std::pair<double, double> medianes(N&& nu, R&& rs) {
    std::vector<double> a, b;
    // Fois + 1 rounds. Round 0 is run but not kept, as the warm-up. The pair is the bare median,
    // then ours.
    for (int essai = 0; essai <= Fois; ++essai) {
        const auto garder = [essai](std::vector<double>& v, double t) {
            if (essai > 0)
                v.push_back(t);
        };
        dansLOrdre(
            essai, [&] { garder(a, nu()); }, [&] { garder(b, rs()); });
    }
    return {mediane(a), mediane(b)};
}

void comparer(const char* moteur, Connexion& c, const Requete& requete) {
    const QString sql = QString::fromLatin1(requete.sql);
    size_t lignes = 0;
    int lignesRs = 0;
    const auto [a, b] = medianes(
        [&] {
            // Rows and the recordset are made inside each lambda, but only the reading is timed.
            // They are freed when the lambda returns, outside the time.
            std::vector<QList<QVariant>> rangs;
            const double t = chronoMs([&] { lireNu(c, sql, rangs); });
            lignes = rangs.size();
            return t;
        },
        [&] {
            Recordset r;
            const double t = chronoMs([&] { r.Open(c, sql); });
            lignesRs = r.RecordCount();
            return t;
        });
    // The ratio is ours over the bare reading.
    std::printf("%-10s | %-16s | %7zu | %9.1f ms | %9.1f ms | %5.2f%s\n", moteur, requete.nom, lignes, a, b,
                b / a, static_cast<size_t>(lignesRs) == lignes ? "" : "  (ROW COUNTS DIFFER)");
}

// Every cell of the query read after the opening, against the bare reading that keeps the values converted.
void chaqueCellule(const char* moteur, Connexion& c, const Requete& requete) {
    const QString sql = QString::fromLatin1(requete.sql);
    qint64 sommeNue = 0, sommeRs = 0;
    const auto [a, b] = medianes(
        [&] {
            std::vector<QList<QVariant>> rangs;
            return chronoMs([&] {
                QSqlQuery q(c.db());
                q.setForwardOnly(true);
                if (!q.exec(sql))
                    throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(q),
                                          QStringLiteral("bench"));
                const QSqlRecord champs = q.record();
                const int n = champs.count();
                // Flags the columns to convert, only on SQLite and only for the listed names. On
                // PostgreSQL, dates are kept as the driver gives them.
                std::vector<char> date(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i)
                    date[static_cast<size_t>(i)] =
                        c.estSQLite() && requete.dates.contains(champs.fieldName(i), Qt::CaseInsensitive);
                while (q.next()) {
                    QList<QVariant> r;
                    r.reserve(n);
                    for (int i = 0; i < n; ++i) {
                        QVariant v = q.value(i);
                        // A Null date is kept as it is rather than converted.
                        r.append(date[static_cast<size_t>(i)] && !v.isNull() ? dateNue(v) : std::move(v));
                    }
                    rangs.push_back(std::move(r));
                }
                // Reset inside the timer, so each run's total stands alone. Reading the kept
                // values is timed, as ours times ValueAt.
                sommeNue = 0;
                for (const QList<QVariant>& r : rangs)
                    for (const QVariant& v : r)
                        sommeNue += marque(v);
            });
        },
        [&] {
            // Declared outside chronoMs, so freeing it is not timed.
            Recordset r;
            return chronoMs([&] {
                r.Open(c, sql);
                sommeRs = 0;
                const int n = r.FieldCount();
                for (int p = 0; p < r.RecordCount(); ++p)
                    for (int i = 0; i < n; ++i)
                        sommeRs += marque(r.ValueAt(p, i));
            });
        });
    std::printf("%-10s | %-16s | every cell | %9.1f ms | %9.1f ms | %5.2f%s\n", moteur, requete.nom, a, b,
                b / a, sommeNue == sommeRs ? "" : "  (VALUES DIFFER)");
}

void autres(const char* moteur, Connexion& c) {
    Recordset u;
    // The badge of the last row. The search from the first row runs up to that row, unless an
    // earlier row holds the same badge.
    u.Open(c, QStringLiteral("SELECT * FROM GrUtilisateur"));
    u.MoveLast();
    const QVariant badge = u.Field(QStringLiteral("NoBadge"));
    const double find = medianeMs(Fois, [&] {
        u.Find(QStringLiteral("NoBadge"), Recordset::Comparaison::Egal, badge, Recordset::Depart::Premier);
    });
    // Each timed run sorts with an empty field name first, then by Nom; both calls are in the
    // time.
    const double tri = medianeMs(Fois, [&] {
        u.Sort(QString());
        u.Sort(QStringLiteral("Nom"));
    });
    std::vector<double> dates;
    for (int essai = 0; essai < Fois; ++essai) {
        // A new recordset each run, so every LaDate read is a first read. The opening is untimed,
        // and the recordset is freed at the end of the loop body, after the time is taken.
        auto v = std::make_unique<Recordset>();
        v->Open(c, QStringLiteral("SELECT * FROM Ventes"));
        const int colonne = v->FieldIndex(QStringLiteral("LaDate"));
        QElapsedTimer chrono;
        chrono.start();
        qint64 somme = 0;
        for (int i = 0; i < v->RecordCount(); ++i)
            somme += v->ValueAt(i, colonne).toDateTime().date().day();
        dates.push_back(chrono.nsecsElapsed() / 1e6);
        // The sum is used, so the reads have an effect.
        if (somme == 0)
            std::printf("(no dates)\n");
    }
    std::printf(
        "%-10s | ours only: Find NoBadge from the first row %.1f ms | Sort by Nom %.1f ms | first read "
        "of every LaDate of Ventes %.1f ms\n",
        moteur, find, tri, mediane(dates));
}

void mesurer(const char* moteur, Connexion& c) {
    for (const Requete& r : Requetes)
        comparer(moteur, c, r);
    for (const Requete& r : Requetes)
        chaqueCellule(moteur, c, r);
    autres(moteur, c);
}

} // namespace

int main(int argc, char** argv) {
    if (aideDemandee(argc, argv, Usage))
        return 0;
    // As the program's start does, before any date is converted.
    ReglagesProcessus::fixerFuseauHoraire();
    QCoreApplication app(argc, argv);
    // The header row is printed once, above the rows of both engines.
    std::printf("%-10s | %-16s | %7s | %12s | %12s | %5s\n", "backend", "query", "rows", "QSqlQuery",
                "Recordset", "ratio");
    return surLesDeuxBases(QStringLiteral("bench_recordset"), DonneesBench::remplir,
                           [](const char* moteur, Connexion& c) { mesurer(moteur, c); });
}
