// The consumption journal over the shared generator's data with 1,000,000 withdrawals: its opening beside
// the bare reading of the journal in the order it shows, the name mode beside a bare stable sort by
// French collation keys, the keystrokes of the three searches and the mode changes. SQLite, and PostgreSQL
// when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBenchFormes.h"
#include "counter/JournalVentes.h"
#include "counter/forms/FrmVente.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QApplication>
#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The help text given to executerBenchForme, together with the filler that main passes and this
// file's measurer.
const char* const Usage =
    "Usage: bench_journal [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h, with 1,000,000 withdrawals of one\n"
    "line each) and times, on the offscreen platform:\n"
    "  - the opening of the journal: its load (its own new connection, Ventes read in the date mode's\n"
    "    order) and its first activation (the date mode, the first withdrawal's lines), against a bare\n"
    "    QSqlQuery that opens a new connection and reads every value of every row of Ventes in the order\n"
    "    the window shows (newest date first, newest number first among the same date); alternately in the\n"
    "    same process, one warm-up then 9 timed runs each, medians shown, with the ratio (target: 1.1 at\n"
    "    most) and the sorts the opening made (target: 1 at most);\n"
    "  - the name mode chosen from the date mode (every row sorted by surname, the window drawn), the\n"
    "    first time (collation keys made) and again (keys kept), against bare stable sorts of the same\n"
    "    surnames: with keys made (QCollator's sort keys, and ICU's byte keys), and over keys already made\n"
    "    (ICU's, as bytes); alternately, 5 timed runs each, medians and ratios (target: 1.0 at most); with\n"
    "    the kept keys' bytes against the surnames' texts (UTF-16; target: 1.5 at most);\n"
    "  - the keystrokes of the search box, the window shown, each with its find, the move, the lines\n"
    "    read and the window drawn: dates typed in the date mode (the journal newest first, then oldest\n"
    "    first), badges and surnames of withdrawals late\n"
    "    in their order typed letter by letter, and texts nobody holds; median and worst (target: under\n"
    "    50 ms);\n"
    "  - the mode changes (every row sorted by name, badge, date), the window drawn; each timed\n"
    "    3 times, worst shown (target: under 200 ms).\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq\n"
    "connection string, e.g. under scripts/with-postgres.\n";

// The number of timed runs on each side of the three name-mode comparisons handed to alterner.
constexpr int Fois = 5;
// The number of timed runs handed to ouvertureContreNu for the opening against the bare reading.
constexpr int FoisOuverture = 9;
// The number of withdrawals given to DonneesBench::remplirAvecVentes in main.
constexpr int NbVentes = 1000000;

// Date newest first, then number newest first, with NULLS LAST on both keys so rows with no date
// or number come after every row that has one. The bare side reads in this order so that it does
// the same ordering work as the journal's opening.
const QString OrdreMontre =
    QStringLiteral("SELECT * FROM Ventes ORDER BY LaDate DESC NULLS LAST, NumVente DESC NULLS LAST");

// The form with its activation at hand.
class Banc : public FrmVente {
public:
    using FrmVente::connexion;
    using FrmVente::Form_Activate;
};

// The bare side of the opening. It uses its own Connexion, as the journal's load does, and keeps
// every row until it returns. It gives back the row count, which is checked against the form's
// RecordCount. The Connexion is destroyed on return, so closing it falls inside the timed lambda.
size_t lireJournal(const ParametresConnexion& p) {
    Connexion c(p);
    std::vector<QList<QVariant>> rangs;
    lireNu(c, OrdreMontre, rangs);
    return rangs.size();
}

// The bare sort by surname: Nulls first, then a stable sort of the row numbers by their keys.
template <typename Cles> std::vector<int> trierNu(const std::vector<char>& nuls, const Cles& cles) {
    // Holds row indices: first every Null surname in read order, then the others. For example,
    // with nuls {0,1,0} and keys "b", Null, "a", the list is {1,0,2}, and sorting the tail gives
    // {1,2,0}.
    std::vector<int> ordre;
    ordre.reserve(nuls.size());
    for (size_t i = 0; i < nuls.size(); ++i)
        if (nuls[i])
            ordre.push_back(static_cast<int>(i));
    // Marks where the non-Null rows begin, so only they are sorted and the Nulls stay first.
    const size_t debut = ordre.size();
    for (size_t i = 0; i < nuls.size(); ++i)
        if (!nuls[i])
            ordre.push_back(static_cast<int>(i));
    // A stable sort keeps equal surnames in their read order (newest first), as the journal shows
    // them. The same code serves QCollatorSortKey and std::string, since both have a compare that
    // returns an int below zero for "less".
    std::stable_sort(ordre.begin() + static_cast<std::ptrdiff_t>(debut), ordre.end(), [&](int a, int b) {
        return cles[static_cast<size_t>(a)].compare(cles[static_cast<size_t>(b)]) < 0;
    });
    // Callers use only the size, which they add to ordreNu.
    return ordre;
}

// Types `texte` key by key after emptying the box, each key timed with what it sets off and the window
// drawn.
void taper(Banc& f, const QString& texte, std::vector<double>& temps) {
    // The clearing, and any search it sets off, happen before the first timer starts, so they are
    // not counted.
    f.TextCherche->clear();
    for (const QChar c : texte) {
        QElapsedTimer t;
        t.start();
        frappe(f.TextCherche, c);
        // repaint draws at once rather than scheduling an update, so each keystroke's time
        // includes the drawing.
        f.repaint();
        temps.push_back(t.nsecsElapsed() / 1e6);
    }
}

// The values of a field at the end of the journal in its current order (the longest finds).
QStringList derniers(const Recordset& rs, const char* champ, int nombre) {
    // Walks backwards from the last row and keeps up to `nombre` distinct, non-empty values. For
    // example, rows ending "Z","Y","","X","X" give {"X","Y","Z"}. Fewer come back if the recordset
    // holds fewer distinct values.
    QStringList l;
    const int c = rs.FieldIndex(QLatin1String(champ));
    for (int i = rs.RecordCount() - 1; i >= 0 && l.size() < nombre; --i) {
        const QString v = Valeurs::lireTexte(rs.ValueAt(i, c));
        if (!v.isEmpty() && !l.contains(v))
            l << v;
    }
    return l;
}

// Prints the median and the largest of the keystroke times, their count, and the caller's note.
void imprimer(const char* moteur, const char* quoi, const std::vector<double>& temps, const QString& note) {
    std::printf("%-10s | %s keystroke median %.2f ms, worst %.2f ms (%zu keystrokes%s)\n", moteur, quoi,
                mediane(temps), *std::max_element(temps.begin(), temps.end()), temps.size(),
                qPrintable(note));
}

// Dates typed in the date mode, over the journal newest first as the window shows it, then oldest first
// (sorted apart, not timed); the window is left newest first.
void mesurerDates(const char* moteur, Banc& f) {
    // Includes a day that does not exist (31 February) and forms with a two-digit year, with a
    // time, and with seconds.
    const char* const textes[] = {"15/06/2025", "01/01/24 08:00", "31/12/2025 21:59:59",
                                  "01/01/2030", "01/01/1990",     "31/02/2025"};
    // One pass per order. The recordset is sorted by LaDate before typing, and that sort is not
    // timed.
    for (const Recordset::Ordre ordre : {Recordset::Ordre::Decroissant, Recordset::Ordre::Croissant}) {
        f.data1->Sort(QStringLiteral("LaDate"), ordre);
        std::vector<double> dates;
        QStringList positions;
        for (const char* d : textes) {
            taper(f, QString::fromLatin1(d), dates);
            // The absolute position after each text is printed, to show where each search landed.
            positions << QString::number(f.data1->AbsolutePosition());
        }
        // For comparison, the row-by-row find from the first row that the search made before, alone
        // (no move shown, no lines read, no drawing), for the day typed first.
        const QDateTime jour = JournalVentes::LireDateRecherche(QString::fromLatin1(textes[0]));
        double ligneALigne = 0;
        {
            // Blocks data1's signals for this scope, so the Find's move reaches no view: no lines
            // are read and nothing is drawn.
            const QSignalBlocker muet(f.data1);
            QElapsedTimer t;
            t.start();
            // Newest first, typing a day looks for the first row dated before the next day, e.g.
            // before 16/06 for 15/06. Oldest first, it looks for the first row on or after the day
            // itself.
            if (ordre == Recordset::Ordre::Decroissant)
                f.data1->Find(QStringLiteral("LaDate"), Recordset::Comparaison::Inferieur, jour.addDays(1),
                              Recordset::Depart::Premier);
            else
                f.data1->Find(QStringLiteral("LaDate"), Recordset::Comparaison::SuperieurOuEgal, jour,
                              Recordset::Depart::Premier);
            ligneALigne = t.nsecsElapsed() / 1e6;
        }
        // Done after the blocker is gone, so this move back to the first row is seen by the
        // window.
        f.data1->MoveFirst();
        imprimer(moteur, ordre == Recordset::Ordre::Decroissant ? "date, newest first" : "date, oldest first",
                 dates,
                 QStringLiteral("; rows found %1; the row-by-row find alone %2 ms")
                     .arg(positions.join(u' '))
                     .arg(ligneALigne, 0, 'f', 1));
    }
    // Leaves the journal newest first, the order the opening showed, for the badge and name runs
    // that follow.
    f.data1->Sort(QStringLiteral("LaDate"), Recordset::Ordre::Decroissant);
}

void mesurer(const char* moteur, const ParametresConnexion& p) {
    etatSurBaseBench(p);

    size_t lignes = 0, lignesForme = 0;
    int trisOuverture = 0;
    bool premiereLaPlusRecente = true;
    // `a` comes from the bare lambda and `b` from the form, as the printout uses them. The third
    // lambda reads the form's state after a run and then unloads it.
    const auto [a, b] = ouvertureContreNu<Banc>(
        FoisOuverture, [&] { lignes = lireJournal(p); },
        [](Banc& f) {
            f.Load();
            f.Form_Activate();
        },
        [&](Banc& f) {
            lignesForme = static_cast<size_t>(f.data1->RecordCount());
            // Keeps the largest sort count seen in any run, not the last one.
            trisOuverture = std::max(trisOuverture, f.data1->TravailFait().tris);
            const int c = f.data1->FieldIndex(QStringLiteral("LaDate"));
            // Stays true only while every run had lines for its current withdrawal (data2 not
            // empty) and row 0 dates no earlier than row 1.
            premiereLaPlusRecente =
                premiereLaPlusRecente && f.data2->RecordCount() > 0 &&
                Valeurs::lireDate(f.data1->ValueAt(0, c)) >= Valeurs::lireDate(f.data1->ValueAt(1, c));
            f.Unload();
        });
    // The ratio is the form over the bare reading. The flags are appended only when the row counts
    // differ or the order/lines check failed.
    std::printf(
        "%-10s | load and activation %8.1f ms | bare journal in the order shown %8.1f ms | ratio %4.2f"
        "%s%s | %zu rows | sorts made %d\n",
        moteur, b, a, b / a, lignesForme == lignes ? "" : " (ROW COUNTS DIFFER)",
        premiereLaPlusRecente ? "" : " (NOT NEWEST FIRST OR NO LINES)", lignes, trisOuverture);

    // Shown, as from the menu.
    Banc f;
    f.Show();
    // Lets the events queued by Show run before the first timed action, so that action does not
    // pay for them.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    f.repaint();

    // The name mode, from the date mode: the first time, every surname's key made; then kept.
    std::vector<QString> nomsNus;
    std::vector<char> nuls;
    {
        Connexion c(p);
        std::vector<QList<QVariant>> rangs;
        lireNu(c, OrdreMontre, rangs);
        const int colonne = f.data1->FieldIndex(QStringLiteral("Nom"));
        for (const QList<QVariant>& r : rangs) {
            // A Null's toString is empty, so the flag is kept apart; the bare sort puts Nulls
            // first from this flag, not from the empty text.
            nuls.push_back(r.at(colonne).isNull() ? 1 : 0);
            nomsNus.push_back(r.at(colonne).toString());
        }
    }
    // The ICU collator serves every ICU key made below and is closed only after the last of them.
    UCollator* icu = collateurIcu();
    std::vector<std::string> clesIcu;
    size_t ordreNu = 0;
    // Builds a French, case-insensitive QCollator and one key per surname (Nulls included) inside
    // each run, so making the keys is part of the bare time.
    const auto nuQt = [&] {
        QCollator collateur(QLocale(QLocale::French, QLocale::France));
        collateur.setCaseSensitivity(Qt::CaseInsensitive);
        std::vector<QCollatorSortKey> cles;
        cles.reserve(nomsNus.size());
        for (const QString& n : nomsNus)
            cles.push_back(collateur.sortKey(n));
        ordreNu += trierNu(nuls, cles).size();
    };
    // Empties and refills clesIcu on each run. The keys from the last run stay for nuGardees,
    // which sorts them without making any.
    const auto nuIcu = [&] {
        clesIcu.clear();
        clesIcu.reserve(nomsNus.size());
        for (const QString& n : nomsNus)
            clesIcu.push_back(cleIcu(icu, n));
        ordreNu += trierNu(nuls, clesIcu).size();
    };
    const auto nuGardees = [&] { ordreNu += trierNu(nuls, clesIcu).size(); };
    const auto nom = [&] {
        f.SSOptionNom->click();
        f.repaint();
    };
    const auto versLaDate = [&] {
        f.SSOptionDate->click();
        f.repaint();
    };
    // The first time, each run on a journal read again (no key kept).
    const auto relire = [&] {
        versLaDate();
        f.data1->Close();
        JournalVentes::OuvrirJournal(f.connexion(), *f.data1);
    };
    const auto [premierNom, premierNuQt] = alterner(nom, nuQt, Fois, relire);
    const auto [premierNomBis, premierNuIcu] = alterner(nom, nuIcu, Fois, relire);
    // One more name click before reading clesCalculees, so the difference printed below counts
    // only keys made during the kept-keys runs.
    nom();
    const qint64 clesFaites = f.data1->TravailFait().clesCalculees;
    // versLaDate runs between the name clicks, so each click starts from date mode with the keys
    // kept.
    const auto [nomGarde, nuGarde] = alterner(nom, nuGardees, Fois, versLaDate);
    qint64 octetsTextes = 0;
    // Two bytes per UTF-16 unit of each non-Null surname; for example, "Dupont" counts 12.
    for (size_t i = 0; i < nomsNus.size(); ++i)
        octetsTextes += nuls[i] ? 0 : nomsNus[i].size() * 2;
    const qsizetype octetsCles = f.data1->OctetsClesCollation();
    // Each ratio is the name mode over its bare counterpart.
    std::printf("%-10s | name mode, keys made %.1f ms | bare, QCollator's keys made %.1f ms | ratio %4.2f | "
                "again %.1f ms | bare, ICU's keys made %.1f ms | ratio %4.2f\n",
                moteur, premierNom, premierNuQt, premierNom / premierNuQt, premierNomBis, premierNuIcu,
                premierNomBis / premierNuIcu);
    std::printf("%-10s | name mode, keys kept %.1f ms | bare stable sort over kept ICU keys %.1f ms | ratio "
                "%4.2f | keys made again meanwhile %lld\n",
                moteur, nomGarde, nuGarde, nomGarde / nuGarde,
                static_cast<long long>(f.data1->TravailFait().clesCalculees - clesFaites));
    std::printf("%-10s | kept keys %.1f MB for %.1f MB of surnames (UTF-16) | ratio %4.2f\n", moteur,
                octetsCles / 1048576.0, octetsTextes / 1048576.0,
                static_cast<double>(octetsCles) / static_cast<double>(octetsTextes));
    ucol_close(icu);
    // The ICU keys are no longer needed; they are emptied before the search timings.
    clesIcu = {};
    // mesurerDates expects the date mode.
    versLaDate();

    mesurerDates(moteur, f);

    std::vector<double> badges;
    // In the SSOptionClient mode, the last three distinct Utilisateur values are the ones the
    // search reaches last. A text no row holds is added.
    f.SSOptionClient->click();
    QStringList textes = derniers(*f.data1, "Utilisateur", 3);
    textes << QStringLiteral("ZZ0000AUCUN");
    for (const QString& t : std::as_const(textes))
        taper(f, t, badges);
    f.TextCherche->clear();
    // Typing the first badge again after clearing makes the printed position the row where that
    // badge ends; its times join the same list.
    taper(f, textes.first(), badges);
    imprimer(moteur, "badge", badges,
             QStringLiteral("; \"%1\" ends on row %2 of %3")
                 .arg(textes.first())
                 .arg(f.data1->AbsolutePosition())
                 .arg(f.data1->RecordCount()));

    std::vector<double> noms;
    f.SSOptionNom->click();
    // The last three surnames in name order, then three texts: one past the others, one with an
    // apostrophe and one beginning with '*'.
    textes = derniers(*f.data1, "Nom", 3);
    textes << QStringLiteral("Zzz") << QStringLiteral("o'n") << QStringLiteral("*ère");
    for (const QString& t : std::as_const(textes))
        taper(f, t, noms);
    f.TextCherche->clear();
    taper(f, textes.first(), noms);
    imprimer(moteur, "name", noms,
             QStringLiteral("; \"%1\" ends on row %2").arg(textes.first()).arg(f.data1->AbsolutePosition()));

    std::vector<double> modes;
    // Three rounds of name, SSOptionClient and date, nine timed clicks in all, each with its
    // drawing.
    for (int i = 0; i < 3; ++i) {
        for (QRadioButton* o : {f.SSOptionNom, f.SSOptionClient, f.SSOptionDate}) {
            QElapsedTimer t;
            t.start();
            o->click();
            f.repaint();
            modes.push_back(t.nsecsElapsed() / 1e6);
        }
    }
    std::printf("%-10s | mode change median %.1f ms, worst %.1f ms (%zu changes of %d rows)\n", moteur,
                mediane(modes), *std::max_element(modes.begin(), modes.end()), modes.size(),
                f.data1->RecordCount());
    f.Unload();
}

} // namespace

int main(int argc, char** argv) {
    // Fills the database with NbVentes withdrawals, then runs mesurer on each engine
    // executerBenchForme offers.
    return executerBenchForme(
        argc, argv, Usage, QStringLiteral("bench_journal"),
        [](Connexion& c) { DonneesBench::remplirAvecVentes(c, NbVentes); },
        [](const char* moteur, const ParametresConnexion& p) { mesurer(moteur, p); });
}
