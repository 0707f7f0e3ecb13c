// The counter history of one employee with 600 counter withdrawals among the generator's data: the history
// routine beside a bare QSqlQuery running the same statement with the same bound values, then its
// print-out beside a bare QPainter drawing the same strings on a QPdfWriter. SQLite, and PostgreSQL when
// DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "counter/HistoriqueComptoir.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_historique [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h: 100,000 withdrawals, two on average\n"
    "for each of its 50,000 employees) and gives one employee 600 more counter withdrawals, dated over\n"
    "2025. Then times, alternately in the same process, one warm-up then 41 timed runs each:\n"
    "  - the history of that badge, typed in lower case (HistoriqueComptoir::LireHistorique: the 500 newest\n"
    "    lines chosen in SQL, into a Recordset ordered in memory) against a bare QSqlQuery preparing,\n"
    "    binding and running the same statement with the same values and reading every value of its rows\n"
    "    (target: a ratio of 1.3 at most);\n"
    "  - the print-out of those 500 lines and its header (HistoriqueComptoir::ImprimerHistorique on a\n"
    "    QPdfWriter writing into memory) against a bare QPainter drawing the same name and lines with one\n"
    "    drawText each on a QPdfWriter, starting a new page as the lines fill one (target: a ratio of 1.5\n"
    "    at most).\n"
    "Medians and worst times shown, with the ratios.\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq\n"
    "connection string, e.g. under scripts/with-postgres.\n";

// 42 passes in all: the first, i = 0, is the warm-up, and each side then records 41 times.
constexpr int Fois = 41;
constexpr int Retraits = 600;

// The generator's data, then 600 counter withdrawals of the first employee with a badge from number
// 25,000 on, one line each, a few hours apart over 2025.
void remplir(Connexion& c) {
    DonneesBench::remplir(c);
    // This picks the first employee, in IdUtilisateur order, from number 25,000 on who has a
    // badge. If there is none, the error below is thrown.
    QSqlQuery q = c.executer(QStringLiteral("SELECT NoBadge, Nom, Prenom FROM Utilisateurs WHERE "
                                            "IdUtilisateur >= 25000 AND NoBadge IS NOT NULL ORDER BY "
                                            "IdUtilisateur"));
    if (!q.next())
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("no employee with a badge"));
    // The three values are copied before finish() lets go of the result.
    const QVariantList salarie = {q.value(0), q.value(1), q.value(2)};
    q.finish();
    struct Article {
        qint64 reference;
        QVariant designation, refFournisseur;
    };
    std::vector<Article> articles;
    QSqlQuery a = c.executer(QStringLiteral(
        "SELECT Reference, Designation, RefFournisseur FROM ArticleEnStock ORDER BY Reference"));
    while (a.next())
        articles.push_back({Valeurs::lireEntier(a.value(0)), a.value(1), a.value(2)});
    a.finish();
    // The new sales take the numbers that follow the largest one already stored, so they never
    // collide with the generator's sales.
    const qint64 premier =
        Valeurs::lireEntier(c.valeurUnique(QStringLiteral("SELECT MAX(NumVente) FROM Ventes"))) + 1;
    // Both batches are flushed with terminer() inside this transaction, before valider() commits
    // it.
    TransactionEcriture t(c);
    InsertionParLots v(c, QStringLiteral("Ventes"),
                       {"NumVente", "LaDate", "Utilisateur", "Nom", "Prenom", "TypeMouvement"});
    InsertionParLots d(c, QStringLiteral("DetailVente"),
                       {"NumVente", "Reference", "Designation", "Quantite", "RefFournisseur"});
    const QDateTime debut(QDate(2025, 1, 1), QTime(7, 0));
    for (int i = 0; i < Retraits; ++i) {
        // The article index steps by 7919 modulo the number of articles. With 1,000 articles, i =
        // 1 picks index 919 and i = 2 picks index 838. The product stays within int, since 599 ×
        // 7919 is about 4.7 million.
        const Article& art = articles.at(static_cast<size_t>(i * 7919) % articles.size());
        // Each sale is 52,813 s, about 14 h 40 min, after the one before it, counting from 07:00
        // on 1 January 2025. Quantities cycle 1, 2, 3.
        v.ajouter({premier + i, Valeurs::valeurDate(debut.addSecs(i * 52813LL)), salarie.at(0), salarie.at(1),
                   salarie.at(2), 3});
        d.ajouter({premier + i, art.reference, art.designation, 1 + i % 3, art.refFournisseur});
    }
    v.terminer();
    d.terminer();
    t.valider();
    // On SQLite the write-ahead log is emptied. On PostgreSQL the planner's statistics are
    // refreshed so that they count the 600 new rows.
    c.executer(c.estSQLite() ? QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)") : QStringLiteral("ANALYZE"));
}

// The lines of the print-out as the counter makes them from its grid.
QStringList lignes(Recordset& rs) {
    // The model is given the counter's five columns and captions, with column 0 shown as a date.
    // The first line is the header built from those captions, and one line follows for each row of
    // the Recordset.
    RecordsetModel modele(&rs);
    modele.setColonnes({"LaDate", "Reference", "RefFournisseur", "Designation", "Quantite"},
                       {"Date", "Référence", "Réf. fournisseur", "Désignation", "Qté"});
    modele.setFormat(0, RecordsetModel::Format::Date);
    QStringList legendes;
    for (int c = 0; c < 5; ++c)
        legendes << modele.headerData(c, Qt::Horizontal).toString();
    QStringList l = {HistoriqueComptoir::LigneEntete(legendes)};
    for (int r = 0; r < modele.rowCount(); ++r) {
        QStringList cellules;
        for (int c = 0; c < 5; ++c)
            cellules << modele.index(r, c).data().toString();
        l << HistoriqueComptoir::LigneHistorique(cellules);
    }
    return l;
}

// The same name and lines, one drawText each, from the same place and with the same fonts and breaks.
int dessinNu(const QString& nom, const QStringList& lignes) {
    QBuffer sortie;
    sortie.open(QIODevice::WriteOnly);
    QPdfWriter w(&sortie);
    QPainter p(&w);
    // The left margin of 500 and the top of 200 are in twentieths of a point (1,440 per inch),
    // converted to device units. At a resolution of 1,200 dpi, x is about 416.7 and y starts near
    // 166.7.
    const double x = 500 * w.logicalDpiX() / 1440.0;
    double y = 200 * w.logicalDpiY() / 1440.0;
    int pages = 1;
    QFont police(QStringLiteral("Arial"));
    auto ecrire = [&](const QString& texte) {
        const QFontMetricsF m(p.font(), &w);
        // A new page is started only when y > 0, so a line taller than a page is still drawn at
        // the top of a fresh page instead of looping. After the break, y restarts at 0.
        if (y > 0 && y + m.lineSpacing() > w.height()) {
            w.newPage();
            ++pages;
            y = 0;
        }
        // drawText takes the baseline, so the ascent is added to the top of the line.
        p.drawText(QPointF(x, y + m.ascent()), texte);
        y += m.lineSpacing();
    };
    police.setPointSize(14);
    police.setBold(true);
    p.setFont(police);
    ecrire(nom);
    ecrire(QString());
    ecrire(QString());
    police.setPointSize(10);
    police.setBold(false);
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        police.setUnderline(i == 0);
        p.setFont(police);
        ecrire(lignes.at(i));
    }
    p.end();
    return pages;
}

qint64 impression(const QString& nom, const QStringList& lignes) {
    QBuffer sortie;
    sortie.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&sortie);
        HistoriqueComptoir::ImprimerHistorique(w, nom, lignes, QStringLiteral("bench"));
    }
    return sortie.size();
}

// This expects a non-empty vector. The callers pass the 41 recorded times.
double pire(const std::vector<double>& t) {
    return *std::max_element(t.begin(), t.end());
}

void mesurer(const char* moteur, Connexion& c) {
    // The largest NumVente is the last withdrawal that remplir added, so this finds that employee.
    QSqlQuery q = c.executer(QStringLiteral("SELECT Utilisateur, Nom, Prenom FROM Ventes WHERE NumVente = "
                                            "(SELECT MAX(NumVente) FROM Ventes)"));
    q.next();
    // The badge is lower-cased to match the usage's "typed in lower case".
    const QString badge = q.value(0).toString().toLower();
    const QString nom = q.value(2).toString() + u' ' + q.value(1).toString();
    q.finish();

    std::vector<double> routine, nue;
    size_t lignesNues = 0;
    // One Recordset is reused on every pass. The one left after the last pass feeds the print-out
    // below.
    Recordset rs;
    for (int i = 0; i <= Fois; ++i) {
        auto a = [&] {
            QElapsedTimer chrono;
            chrono.start();
            HistoriqueComptoir::LireHistorique(c, badge, rs);
            if (i > 0)
                routine.push_back(chrono.nsecsElapsed() / 1e6);
        };
        auto b = [&] {
            QElapsedTimer chrono;
            chrono.start();
            QVariantList valeurs;
            // The statement is built inside the timed span, so the bare side pays for choosing the
            // SQL as well.
            const QString sql = HistoriqueComptoir::sqlHistorique(c, badge, valeurs);
            std::vector<QList<QVariant>> rangs;
            lireNu(c, sql, valeurs, rangs);
            lignesNues = rangs.size();
            if (i > 0)
                nue.push_back(chrono.nsecsElapsed() / 1e6);
        };
        // The first side swaps on each pass: the routine goes first when i is even and the bare
        // query when i is odd. This way neither side always runs on a warmer cache.
        if (i % 2 == 0) {
            a();
            b();
        } else {
            b();
            a();
        }
    }
    const double mr = mediane(routine), mn = mediane(nue);
    std::printf("%-10s | LireHistorique %7.2f ms (worst %7.2f) | QSqlQuery %7.2f ms (worst %7.2f) | ratio "
                "%.2f | %d rows (bare %zu)\n",
                moteur, mr, pire(routine), mn, pire(nue), mn > 0 ? mr / mn : 0.0, rs.RecordCount(),
                lignesNues);

    // The lines are built once, outside the timing, so both print sides draw exactly the same
    // strings.
    const QStringList l = lignes(rs);
    std::vector<double> imprime, dessine;
    int pages = 0;
    qint64 octets = 0;
    for (int i = 0; i <= Fois; ++i) {
        auto a = [&] {
            QElapsedTimer chrono;
            chrono.start();
            octets = impression(nom, l);
            if (i > 0)
                imprime.push_back(chrono.nsecsElapsed() / 1e6);
        };
        auto b = [&] {
            QElapsedTimer chrono;
            chrono.start();
            pages = dessinNu(nom, l);
            if (i > 0)
                dessine.push_back(chrono.nsecsElapsed() / 1e6);
        };
        if (i % 2 == 0) {
            a();
            b();
        } else {
            b();
            a();
        }
    }
    const double mi = mediane(imprime), md = mediane(dessine);
    std::printf("%-10s | ImprimerHistorique %7.2f ms (worst %7.2f) | bare drawText %7.2f ms (worst %7.2f) | "
                "ratio %.2f | %lld lines, %d pages, %lld bytes\n",
                moteur, mi, pire(imprime), md, pire(dessine), md > 0 ? mi / md : 0.0,
                static_cast<long long>(l.size()), pages, static_cast<long long>(octets));
}

} // namespace

int main(int argc, char** argv) {
    const auto app = applicationBench(argc, argv, Usage);
    return surLesDeuxBases(QStringLiteral("bench_historique"), remplir,
                           [](const char* moteur, Connexion& c) { mesurer(moteur, c); });
}
