// The employee file over the shared generator's 50,000 employees: its opening beside the bare
// GrUtilisateur query, a name keystroke, a badge search and the sorts. SQLite, and PostgreSQL when
// DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBenchFormes.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MODTranslate.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "staff/forms/FrmUtilisateur.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_salaries_fiche [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h: 50,000 employees) and times, on the\n"
    "offscreen platform:\n"
    "  - the opening of the employee file: its load (its own new connection, GrUtilisateur read) and the\n"
    "    activation that follows (machines counted, the card's lists, name mode: sort by Nom), against a\n"
    "    bare QSqlQuery that opens a new connection and reads every value of every row of\n"
    "    SELECT * FROM GrUtilisateur; alternately in the same process, one warm-up then 7 timed runs\n"
    "    each, medians shown, with the ratio (target: 1.5 at most);\n"
    "  - a keystroke of the name search, the window shown (the filter over the loaded rows, the grid's\n"
    "    model reset and repaint, the card): surnames typed letter by letter, median and worst\n"
    "    (target: under 50 ms), against the floor of an in-memory filter over the same rows: bare Qt\n"
    "    code holding the rows of GrUtilisateur as read, in name order, whose search box keeps at each\n"
    "    keystroke the rows whose Nom contains the text without regard to case and shows them in a\n"
    "    QTableView of as many columns (model reset and repaint); the same keystrokes, the two sides\n"
    "    name by name in turn, medians and ratio (target: 1.3 at most);\n"
    "  - a badge search from the first row (a badge near the end of the list, and one nobody holds:\n"
    "    the whole list searched, the row kept), median and worst (target: under 50 ms);\n"
    "  - the sort by name of the list, median of 9 (target: under 100 ms);\n"
    "  - the click on the name header from the badge mode (the mode switch: the list read again in name\n"
    "    order, the grid drawn), against bare Qt code that reads GrUtilisateur again on an open\n"
    "    connection, sorts the rows by Nom with QCollator's sort keys (French, without regard to case)\n"
    "    and shows them in its QTableView; alternately, 7 timed runs each, medians and ratio (target:\n"
    "    1.1 at most);\n"
    "  - each header sort of the list (No Matricule, No Badge, Nom, each from another mode: the list read\n"
    "    again and sorted, the grid drawn), against bare Qt code that sorts the rows it holds with the\n"
    "    collation keys it keeps (ICU's French keys, made once) and shows them in its QTableView, and\n"
    "    against the same after reading GrUtilisateur again; alternately, 7 timed runs each, medians and\n"
    "    ratios (target: under 100 ms, 1.0 at most).\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq\n"
    "connection string, e.g. under scripts/with-postgres.\n";

constexpr int Fois = 7;

// The form with its activation at hand.
class Banc : public FrmUtilisateur {
public:
    using FrmUtilisateur::Form_Activate;
};

// Opens a new connection on each call, as the form's load does, and reads every row; only the row
// count is kept, for the comparison in the printout.
size_t lireNu(const ParametresConnexion& p) {
    Connexion c(p);
    std::vector<QList<QVariant>> rangs;
    lireNu(c, QStringLiteral("SELECT * FROM GrUtilisateur"), rangs);
    return rangs.size();
}

void mesurer(const char* moteur, const ParametresConnexion& p) {
    etatSurBaseBench(p);

    size_t lignes = 0;
    int lignesForme = 0;
    // a is the bare reading and b is the form's load and activation. The last step records the
    // form's row count and unloads it, and the two counts are compared in the printout.
    const auto [a, b] = ouvertureContreNu<Banc>(
        Fois, [&] { lignes = lireNu(p); },
        [](Banc& f) {
            f.Load();
            f.Form_Activate();
        },
        [&](Banc& f) {
            lignesForme = f.data1->RecordCount();
            f.Unload();
        });
    // The ratio is form over bare; a row count differing from the bare reading is flagged on the
    // same line.
    std::printf(
        "%-10s | load and activation %8.1f ms | bare GrUtilisateur %8.1f ms | ratio %4.2f%s | %zu rows\n",
        moteur, b, a, b / a, static_cast<size_t>(lignesForme) == lignes ? "" : " (ROW COUNTS DIFFER)",
        lignes);

    // Shown, as from the menu.
    Banc f;
    f.Show();
    // Pending events from the show are processed before the activation and the first repaint, so
    // neither is left to a timed keystroke.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    // Activation is called explicitly, as when the form is opened from the menu.
    f.Form_Activate();
    f.DBGrid1->viewport()->repaint();

    // The bare side: the same rows held as read, in name order, a search box and a grid of as many
    // columns as the form's.
    const int colonneNom = f.data1->FieldIndex(QStringLiteral("Nom"));
    // The bare side uses the same query, the form's own index for Nom and as many grid columns as
    // the form's grid, so both filter the same column and draw the same width.
    RechercheNue nue(p, QStringLiteral("SELECT * FROM GrUtilisateur"), colonneNom,
                     f.DBGrid1->model()->columnCount());
    const std::vector<int>& ordreNom = nue.ordre;
    std::vector<QList<QVariant>>& rangs = nue.rangs;
    QWidget& fenetreNue = nue.fenetre;
    QLineEdit* boiteNue = nue.boite;
    QTableView* grilleNue = nue.grille;
    ModeleNu& modeleNu = *nue.modele;
    // Walks the rows in name order and keeps those with a non-null Nom containing the text,
    // ignoring case. The kept rows stay in name order, and montrer resets the model with them.
    QObject::connect(boiteNue, &QLineEdit::textChanged, &fenetreNue, [&](const QString& texte) {
        std::vector<int> lignes;
        lignes.reserve(ordreNom.size());
        for (const int r : ordreNom) {
            const QVariant& nom = rangs[static_cast<size_t>(r)].at(colonneNom);
            if (!nom.isNull() && nom.toString().contains(texte, Qt::CaseInsensitive))
                lignes.push_back(r);
        }
        modeleNu.montrer(std::move(lignes));
    });
    // Both windows are the same size, so each repaint covers a comparable area.
    fenetreNue.resize(f.size());
    montrerNu(fenetreNue);

    // Name keystrokes, each drawn before the next; the two sides name by name in turn.
    std::vector<double> frappes, frappesNues;
    int apresNom = 0, apresNomNu = 0;
    // Two rounds of five names; the row counts are taken after each round's last name, "kov", and
    // the second round's counts are the ones printed.
    for (int essai = 0; essai < 2; ++essai) {
        for (const char* nom : {"Lefèvre", "dup", "Van den", "zzz", "kov"}) {
            // Clearing both boxes and clicking the name mode happen outside the timer; clearing
            // the bare box fires its filter too, untimed.
            f.TextCherche->clear();
            f.SSOptionNom->click();
            boiteNue->clear();
            // The names go through fromUtf8 so the accented letter in "Lefèvre" is typed as one
            // character.
            for (const QChar c : QString::fromUtf8(nom)) {
                QElapsedTimer t;
                t.start();
                // Each keystroke is timed together with its repaint, so the figure includes
                // drawing the grid.
                frappe(f.TextCherche, c);
                f.DBGrid1->viewport()->repaint();
                frappes.push_back(t.nsecsElapsed() / 1e6);
            }
            for (const QChar c : QString::fromUtf8(nom)) {
                QElapsedTimer t;
                t.start();
                frappe(boiteNue, c);
                grilleNue->viewport()->repaint();
                frappesNues.push_back(t.nsecsElapsed() / 1e6);
            }
        }
        apresNom = f.data1->RecordCount();
        apresNomNu = modeleNu.rowCount();
    }

    // Badge searches from the first row.
    f.SSOptionBadge->click();
    // The last row's badge and the one before it give searches that must run almost the whole
    // list.
    f.data1->MoveLast();
    const QString loin = f.data1->Field(QStringLiteral("NoBadge")).toString();
    f.data1->MoveTo(f.data1->RecordCount() - 2);
    const QString avantDernier = f.data1->Field(QStringLiteral("NoBadge")).toString();
    std::vector<double> badges;
    QString trouve;
    for (int i = 0; i < 20; ++i) {
        f.data1->MoveFirst();
        // One pass in three searches a badge nobody holds. Otherwise odd passes search loin and
        // even ones avantDernier: for example, i 0 is avantDernier, 1 is loin, 2 is ZZ-AUCUN and 3
        // is loin.
        const QString b = i % 3 == 2 ? QStringLiteral("ZZ-AUCUN") : (i % 2 ? loin : avantDernier);
        QElapsedTimer t;
        t.start();
        f.TextCherche->setText(b);
        f.DBGrid1->viewport()->repaint();
        badges.push_back(t.nsecsElapsed() / 1e6);
        // Pass 1 searches loin; the text the card then shows is printed beside loin, so a wrong
        // match can be seen.
        if (i == 1)
            trouve = f.Text2[0]->text();
    }

    // Sorts.
    std::vector<double> tris;
    for (int i = 0; i < 9; ++i) {
        // The untimed sort by badge first means the timed sort by name always reorders the list.
        f.data1->Sort(QStringLiteral("NoBadge"));
        QElapsedTimer t;
        t.start();
        f.data1->Sort(QStringLiteral("Nom"));
        f.DBGrid1->viewport()->repaint();
        tris.push_back(t.nsecsElapsed() / 1e6);
    }
    // The name header from the badge mode, beside the bare reading and sort.
    std::vector<double> entetes, entetesNus;
    // Eight passes; the first is a warm-up whose times are dropped, and dansLOrdre picks by essai
    // which side goes first.
    for (int essai = 0; essai <= Fois; ++essai) {
        auto mesurerNu = [&] {
            QElapsedTimer t;
            t.start();
            // The bare side reads again on its open connection and sorts by name, as the form does
            // when it switches to name mode.
            rangs.clear();
            lireNu(nue.connexion, QStringLiteral("SELECT * FROM GrUtilisateur"), rangs);
            modeleNu.montrer(ordreFrancais(rangs, colonneNom));
            grilleNue->viewport()->repaint();
            if (essai > 0)
                entetesNus.push_back(t.nsecsElapsed() / 1e6);
        };
        auto mesurerForme = [&] {
            // The switch to badge mode is untimed, so the timed header click is always a change of
            // mode.
            f.SSOptionBadge->click();
            QElapsedTimer t;
            t.start();
            emit f.DBGrid1->horizontalHeader()->sectionClicked(2);
            f.DBGrid1->viewport()->repaint();
            if (essai > 0)
                entetes.push_back(t.nsecsElapsed() / 1e6);
        };
        dansLOrdre(essai, mesurerNu, mesurerForme);
    }

    // Every header sort, each from the mode of the next header.
    struct Entete {
        // Grid column of the header, the field it sorts and the three medians: form, bare sort
        // over kept keys, and bare read again plus sort.
        int colonne;
        const char* champ;
        double forme = 0, nu = 0, nuRelu = 0;
    };
    std::vector<Entete> entetesTries{{0, "MatriculeSalarie"}, {1, "NoBadge"}, {2, "Nom"}};
    for (Entete& e : entetesTries) {
        ClesNues cles;
        // Keys are built once per field outside the timers, so the bare side's timed work is only
        // ordering and drawing.
        cles.faire(rangs, f.data1->FieldIndex(QLatin1String(e.champ)));
        const auto avant = [&] {
            // Clicks the next header, (colonne+1)%3, before each run, so the timed click always
            // leaves another mode: column 0 after 1, 1 after 2 and 2 after 0.
            emit f.DBGrid1->horizontalHeader()->sectionClicked((e.colonne + 1) % 3);
            f.DBGrid1->viewport()->repaint();
        };
        std::tie(e.forme, e.nu) = alterner(
            [&] {
                emit f.DBGrid1->horizontalHeader()->sectionClicked(e.colonne);
                f.DBGrid1->viewport()->repaint();
            },
            [&] {
                modeleNu.montrer(cles.ordre());
                grilleNue->viewport()->repaint();
            },
            Fois, avant);
        // The form side is timed again only so the two alternate; its median is dropped and the
        // first pass's is kept.
        std::tie(std::ignore, e.nuRelu) = alterner(
            [&] {
                emit f.DBGrid1->horizontalHeader()->sectionClicked(e.colonne);
                f.DBGrid1->viewport()->repaint();
            },
            [&] {
                rangs.clear();
                lireNu(nue.connexion, QStringLiteral("SELECT * FROM GrUtilisateur"), rangs);
                modeleNu.montrer(cles.ordre());
                grilleNue->viewport()->repaint();
            },
            Fois, avant);
    }

    // Each ratio is form over bare, so above 1 means the form is slower.
    std::printf("%-10s | name keystroke median %.2f ms, worst %.2f ms (%zu keystrokes, %d rows after "
                "\"kov\") | in-memory filter floor median %.2f ms (%d rows) | ratio %4.2f\n",
                moteur, mediane(frappes), *std::max_element(frappes.begin(), frappes.end()), frappes.size(),
                apresNom, mediane(frappesNues), apresNomNu, mediane(frappes) / mediane(frappesNues));
    std::printf("%-10s | badge search from the first row median %.2f ms, worst %.2f ms (found \"%s\" for "
                "\"%s\")\n",
                moteur, mediane(badges), *std::max_element(badges.begin(), badges.end()), qPrintable(trouve),
                qPrintable(loin));
    std::printf("%-10s | sort by name median %.1f ms, worst %.1f ms\n", moteur, mediane(tris),
                *std::max_element(tris.begin(), tris.end()));
    std::printf(
        "%-10s | name header from the badge mode (the list read again in name order) median %.1f ms | "
        "bare read and sort %.1f ms | ratio %4.2f\n",
        moteur, mediane(entetes), mediane(entetesNus), mediane(entetes) / mediane(entetesNus));
    for (const Entete& e : entetesTries)
        std::printf("%-10s | header sort %-16s %6.1f ms | bare sort over kept keys %6.1f ms | ratio %5.2f | "
                    "bare read again and sort over kept keys %6.1f ms | ratio %4.2f\n",
                    moteur, e.champ, e.forme, e.nu, e.forme / e.nu, e.nuRelu, e.forme / e.nuRelu);
    // The list's own counters: how many collation keys it computed and the bytes it keeps for
    // them, shown in MB.
    std::printf("%-10s | collation keys made by the list %lld, kept %.2f MB\n", moteur,
                static_cast<long long>(f.data1->TravailFait().clesCalculees),
                f.data1->OctetsClesCollation() / 1048576.0);
    f.Unload();
}

} // namespace

int main(int argc, char** argv) {
    // Each engine's database gets the shared data, and mesurer then runs on it.
    return executerBenchForme(argc, argv, Usage, QStringLiteral("bench_salaries_fiche"),
                              DonneesBench::remplir,
                              [](const char* moteur, const ParametresConnexion& p) { mesurer(moteur, p); });
}
