// The article form over 20,000 articles: its load to the first card beside the bare StockGlobal query,
// a sort from a grid header and a move of the card. SQLite, and PostgreSQL when DORVANE_TEST_PG is set.
#include "OutilsBenchFormes.h"
#include "app/ReglagesProcessus.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MODTranslate.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "stock/forms/FrmStock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numeric>
#include <tuple>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_stock [--help]\n"
    "\n"
    "Makes 20,000 articles (50 families, 40 sizes, 60 suppliers, 4,000 machine slots, a code pool of\n"
    "25,000 codes) and times, on the offscreen platform:\n"
    "  - the load of the article form (its own new connection, the code check, the article list read\n"
    "    and the first card filled) against a bare QSqlQuery that opens a new connection and reads every\n"
    "    value of every row of SELECT * FROM StockGlobal; both sides run alternately in the same process,\n"
    "    one warm-up then 7 timed runs each, medians shown, with the ratio (the target is 1.5 at most);\n"
    "  - the first opening: the load, the window shown and its first activation over (the card's lists,\n"
    "    the search by reference), against a bare program that opens a new connection, reads every value\n"
    "    of every row of SELECT * FROM StockGlobal and the card's lists once (families, suppliers, the\n"
    "    sizes of every family, the free codes, by the statements the form runs) and shows the rows in a\n"
    "    QTableView window until it is active; alternately, one warm-up then 7 timed runs each, medians\n"
    "    and ratio (target: 1.1 at most), with the statements the opening ran and its reads of\n"
    "    StockGlobal and of each list;\n"
    "  - the first activation after the load, the load done beforehand; then later activations, back\n"
    "    from another form with nothing written meanwhile (the lists are not read again), median of 7,\n"
    "    with the statements of the last one;\n"
    "  - a click on a sorting header of the grid (Famille, Prix achat Unitaire, Qté Global in turn,\n"
    "    until the grid has drawn again), median and worst of 9 (target: under 100 ms);\n"
    "  - a click on the reference header (sort and re-read of the list, as the search option does);\n"
    "  - every sorting header, each from another order (the search options' headers read the list again),\n"
    "    against the bare window sorting the rows it holds with the keys it keeps (ICU's French collation\n"
    "    keys made once, numbers as numbers) and drawing its grid, and for the headers that read again\n"
    "    against a bare reading and that sort; alternately, 7 timed runs each, medians and ratios (target:\n"
    "    under 100 ms, 1.0 at most);\n"
    "  - a move of the card with the spin button (the move, the card fill and the grid following),\n"
    "    median and worst of 300 moves (target: under 10 ms);\n"
    "  - a move from a changed card (its save in one transaction, the list read again), median of 15;\n"
    "  - a keystroke in the search box (the search from the current row, the card filled, the grid\n"
    "    following): designations typed letter by letter, a text found nowhere from the current row\n"
    "    (the whole list searched, the row kept), references and a scanned bar code, median and worst\n"
    "    (target: under 20 ms); the designation keystrokes beside bare Qt code holding the same rows in\n"
    "    designation order, whose search box finds from the current row of its QTableView the first\n"
    "    designation that begins with the text without regard to case (made current, scrolled to),\n"
    "    the same words typed, medians, means and their ratios.\n"
    "TZ is set as the program's start sets it. SQLite always (a temporary folder); PostgreSQL as well\n"
    "when DORVANE_TEST_PG holds a libpq connection string, e.g. under scripts/with-postgres.\n";

// Timed runs for the opening, activation and header comparisons. The opening loop runs Fois + 1
// trials, and trial 0 is a warm-up left out of the medians.
constexpr int Fois = 7;
// References run from 1000 to 1000 + Articles - 1, so the machine slots' references, 1000 + (i *
// 5) % Articles, always name an existing article.
constexpr int Articles = 20000;

void remplir(Connexion& c) {
    // All inserts run in one write transaction, committed by valider at the end; a failing insert
    // throws before that point.
    TransactionEcriture t(c);
    for (int i = 1; i <= 50; ++i)
        c.executer(QStringLiteral("INSERT INTO Familles (NomFamille, Fonction) VALUES (?, '')"),
                   {QStringLiteral("FAMILLE %1 %2").arg(QChar(u'A' + i % 26)).arg(i)});
    for (int i = 1; i <= 40; ++i)
        c.executer(QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES (?, ?, ?)"),
                   {QStringLiteral("T%1").arg(i), i, 1 + i % 50});
    for (int i = 1; i <= 60; ++i)
        c.executer(
            QStringLiteral("INSERT INTO Fournisseur (No, CodeFournisseur, Societe, NomContact, Adresse, "
                           "CodePostal, Ville, Tel, Fax) VALUES (?, ?, ?, 'Contact', '12 rue des Forges', "
                           "'69000', 'Lyon', '04 72 00 00 00', '04 72 00 00 01')"),
            {i, QStringLiteral("F%1").arg(i), QStringLiteral("FOURNISSEUR %1").arg(i)});
    static const char* const Mots[] = {"GANT",     "CHAUSSURE", "CASQUE", "LUNETTES", "GILET",
                                       "BOUCHONS", "MASQUE",    "VESTE",  "PANTALON", "CHARLOTTE"};
    // One statement is prepared for all 20,000 rows. Each pass binds its 18 values in order with
    // addBindValue, matching the 18 placeholders.
    QSqlQuery q(c.db());
    q.prepare(QStringLiteral(
        "INSERT INTO ArticleEnStock (Reference, Designation, RefFournisseur, CodeArticle, CodeBar, "
        "QteEnStock, "
        "QteParPaket, StockAlert, DelaiLivraison, PrixAchatUnit, PrixAchatGlobal, Prix, Taille, Famille, "
        "NoFournisseur, Image, DateCreation, DateDernierMouvement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, "
        "?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < Articles; ++i) {
        // The price cycles every 997 articles. Article 1000 gives 0.5 + 3 * 0.37 = 1.61, with a
        // packet of 1 + 1000 % 12 = 5, so its global purchase price is 8.05.
        const double prix = 0.5 + (i % 997) * 0.37;
        const int paquet = 1 + i % 12;
        // Row i gets reference 1000 + i, code i + 1 and bar code 3760 followed by 100000000 + i.
        // Article 31 is VESTE MODELE 31 COLORIS 14: (i * 7) % 10 picks the word, and i % 313 and i
        // % 17 give the numbers.
        const QVariantList v{1000 + i,
                             QStringLiteral("%1 MODELE %2 COLORIS %3")
                                 .arg(QLatin1String(Mots[(i * 7) % 10]))
                                 .arg(i % 313)
                                 .arg(i % 17),
                             QStringLiteral("RF-%1-%2").arg((i * 7919) % 100000).arg(i % 9),
                             i + 1,
                             QStringLiteral("3760%1").arg(100000000 + i),
                             (i * 37) % 500,
                             paquet,
                             (i * 13) % 40,
                             (i * 3) % 60,
                             Valeurs::valeurMonnaie(prix),
                             Valeurs::valeurMonnaie(prix * paquet),
                             i % 3,
                             1 + i % 40,
                             1 + i % 50,
                             1 + i % 60,
                             QStringLiteral("aavierge"),
                             QStringLiteral("2023-01-02 08:30:00"),
                             QStringLiteral("2024-05-06 14:00:00")};
        for (const QVariant& x : v)
            q.addBindValue(x);
        if (!q.exec())
            throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(q),
                                  QStringLiteral("bench"));
    }
    // Ends the prepared statement's activity before the connection runs other statements.
    q.finish();
    // Codes 1 to 25,000 go into the pool. Articles hold codes 1 to 20,000, so 5,000 codes, from
    // 20,001 up, stay free for the free-code list.
    c.executer(
        QStringLiteral("WITH RECURSIVE Serie(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM Serie WHERE i < "
                       "25000) INSERT INTO CodeArticle (CodeArticle) SELECT i FROM Serie"));
    // There are 500 slots per machine, on machines 1 to 8. Slot i holds 1 + i % 6 units of
    // reference 1000 + (i * 5) % Articles.
    for (int i = 0; i < 4000; ++i)
        c.executer(QStringLiteral("INSERT INTO EmplacementsMachine1 (NoMachine, NoEmpl, Etage, Colonne, "
                                  "Reference, Qte) VALUES (?, ?, 1, 1, ?, ?)"),
                   {1 + i / 500, i % 500, 1000 + (i * 5) % Articles, 1 + i % 6});
    t.valider();
}

// The card's lists, as the form reads them: families, suppliers, the sizes of every family, the free codes.
const char* const Listes[] = {
    "SELECT NoFamille, NomFamille FROM Familles ORDER BY NoFamille",
    "SELECT No, Societe FROM Fournisseur ORDER BY Nauto",
    "SELECT NoFamille, NoTaille, Taille FROM Tailles WHERE NoFamille IS NOT NULL ORDER BY NoFamille, Ordre, "
    "NoTaille",
    "SELECT C.CodeArticle FROM CodeArticle C LEFT JOIN ArticleEnStock A ON A.CodeArticle = C.CodeArticle "
    "WHERE C.CodeArticle IS NOT NULL AND A.CodeArticle IS NULL ORDER BY C.CodeArticle",
};

// What the form ran: its statements, and its reads of the article list and of each list.
struct Lectures {
    // Taken when the value is made, so assigning a fresh Lectures() restarts the statement count
    // from that point.
    quint64 debut = Connexion::nombreRequetes();
    quint64 instructions = 0;
    int stock = 0, familles = 0, fournisseurs = 0, tailles = 0, codes = 0;

    // What was run until now.
    Lectures fin() const {
        Lectures l = *this;
        l.instructions = Connexion::nombreRequetes() - debut;
        return l;
    }
    // Called for every traced statement. Each counter grows by at most one per statement, through
    // a case-insensitive text match. The trailing space and the C alias tie the supplier and
    // free-code counters to the statements of Listes.
    void entendre(const QString& sql) {
        const auto lit = [&](const char* table) {
            return sql.contains(QLatin1String(table), Qt::CaseInsensitive);
        };
        stock += lit("StockGlobal");
        familles += lit("FROM Familles");
        fournisseurs += lit("FROM Fournisseur ");
        tailles += lit("FROM Tailles");
        codes += lit("FROM CodeArticle C");
    }
    QString texte() const {
        return QStringLiteral(
                   "%1 statement(s): %2 read(s) of StockGlobal, of the families %3, the suppliers %4, "
                   "the sizes %5, the free codes %6")
            .arg(instructions)
            .arg(stock)
            .arg(familles)
            .arg(fournisseurs)
            .arg(tailles)
            .arg(codes);
    }
};

// The bare reading, on a connection of its own as the form opens one.
size_t lireNu(const ParametresConnexion& p) {
    // Opening the connection is part of the timed work, as it is on the form's side.
    Connexion c(p);
    std::vector<QList<QVariant>> rangs;
    lireNu(c, QStringLiteral("SELECT * FROM StockGlobal"), rangs);
    return rangs.size();
}

void mesurer(const char* moteur, const ParametresConnexion& p) {
    etatSurBaseBench(p);

    size_t lignes = 0;
    int lignesForme = 0;
    QString titre;
    // The printout treats a as the bare reading and b as the load. The third lambda keeps the
    // form's row count and card title for the check below, then unloads the form.
    const auto [a, b] = ouvertureContreNu<FrmStock>(
        Fois, [&] { lignes = lireNu(p); }, [](FrmStock& f) { f.Load(); },
        [&](FrmStock& f) {
            lignesForme = f.RsStockGlobal->RecordCount();
            titre = f.FrameFicheProduit->title();
            f.Unload();
        });
    std::printf(
        "%-10s | load to the first card %8.1f ms | bare StockGlobal %8.1f ms | ratio %4.2f%s | %zu rows, "
        "card \"%s\"\n",
        moteur, b, a, b / a, static_cast<size_t>(lignesForme) == lignes ? "" : " (ROW COUNTS DIFFER)", lignes,
        qPrintable(titre));

    // The first opening, as the menu opens an unloaded form, beside the bare program's window.
    std::vector<double> nuFenetre, premiere;
    Lectures lectures, ouverture;
    // From here until the tracer is removed, every statement run goes through entendre; the
    // tallies are reset before each measured step.
    Connexion::setSuiviRequetes([&](const QString& sql) { lectures.entendre(sql); });
    for (int essai = 0; essai <= Fois; ++essai) {
        // A new form for each trial, so every Show is the first opening of an unloaded form.
        auto f = std::make_unique<FrmStock>();
        f->resize(1320, 760);
        auto mesurerNu = [&] {
            QElapsedTimer chrono;
            chrono.start();
            Connexion c(p);
            std::vector<QList<QVariant>> rangs;
            lireNu(c, QStringLiteral("SELECT * FROM StockGlobal"), rangs);
            // One vector of rows per statement of Listes, each read in full, as the form reads its
            // lists.
            std::vector<QList<QVariant>> listes[std::size(Listes)];
            for (size_t i = 0; i < std::size(Listes); ++i)
                lireNu(c, QString::fromLatin1(Listes[i]), listes[i]);
            // Shows the first twelve columns of StockGlobal, 0 to 11, in the order the rows were
            // read, given by the identity order built below.
            ModeleNu modele(&rangs, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
            std::vector<int> lignes(rangs.size());
            std::iota(lignes.begin(), lignes.end(), 0);
            modele.montrer(std::move(lignes));
            QTableView vue;
            vue.setModel(&modele);
            vue.resize(1320, 760);
            vue.show();
            vue.activateWindow();
            // The time runs until the window is active, and the pending events, such as paints,
            // are processed before the timer is read.
            attendre([&] { return vue.isActiveWindow(); });
            QCoreApplication::processEvents();
            if (essai > 0)
                nuFenetre.push_back(chrono.nsecsElapsed() / 1e6);
        };
        auto mesurerForme = [&] {
            // Reset just before Show, so the counts hold only this opening's statements; ouverture
            // keeps those of the last trial.
            lectures = Lectures();
            QElapsedTimer chrono;
            chrono.start();
            f->Show();
            // The opening counts as over only once the form is active and FormulairePret is set.
            attendre([&] { return f->isActiveWindow() && f->FormulairePret; });
            QCoreApplication::processEvents();
            if (essai > 0)
                premiere.push_back(chrono.nsecsElapsed() / 1e6);
            ouverture = lectures.fin();
            f->Unload();
        };
        dansLOrdre(essai, mesurerNu, mesurerForme);
    }
    std::printf(
        "%-10s | first opening %8.1f ms | bare window over StockGlobal and the lists %8.1f ms | ratio "
        "%4.2f | %s\n",
        moteur, mediane(premiere), mediane(nuFenetre), mediane(premiere) / mediane(nuFenetre),
        qPrintable(ouverture.texte()));

    // Shown from the menu: the first activation.
    FrmStock f;
    // Loaded before the timer starts, so only the show and the first activation are measured.
    f.Load();
    QElapsedTimer chrono;
    chrono.start();
    f.Show();
    // Polls events instead of blocking, with a 30-second cap: a form that never gets ready gives
    // about 30,000 ms instead of hanging.
    while (!f.FormulairePret && chrono.elapsed() < 30000)
        QCoreApplication::processEvents();
    const double activation = chrono.nsecsElapsed() / 1e6;

    // Back from another form, nothing written meanwhile: the article list and the lists stay as read.
    std::vector<double> reactivations;
    Lectures reactivation;
    {
        FormBase autre(QStringLiteral("Autre"));
        autre.resize(300, 200);
        for (int i = 0; i < Fois; ++i) {
            // Showing the other form takes activation away from the article form.
            autre.Show();
            attendre([&] { return autre.isActiveWindow(); });
            // Cleared so that the wait below sees this activation's readiness, not the readiness
            // left from before.
            f.FormulairePret = false;
            lectures = Lectures();
            QElapsedTimer t;
            t.start();
            f.activateWindow();
            attendre([&] { return f.isActiveWindow() && f.FormulairePret; });
            reactivations.push_back(t.nsecsElapsed() / 1e6);
            reactivation = lectures.fin();
        }
    }
    // Tracing stops here; the sorts, moves and searches below are not tallied.
    Connexion::setSuiviRequetes(nullptr);

    // Header sorts, each drawn before the next.
    QHeaderView* entete = f.DBGrid2->horizontalHeader();
    // Columns 5, 6 and 10 in turn, so each click changes the sorting column instead of repeating
    // one.
    const int colonnes[] = {5, 6, 10};
    std::vector<double> tris;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        emit entete->sectionClicked(colonnes[i % 3]);
        // repaint draws at once, so each time includes the grid's drawing as well as the sort.
        f.DBGrid2->viewport()->repaint();
        tris.push_back(t.nsecsElapsed() / 1e6);
    }
    // Header 0 sorts by reference and reads the list again; it is timed separately, as a median of
    // 5.
    const double reference = medianeMs(5, [&] {
        emit entete->sectionClicked(0);
        f.DBGrid2->viewport()->repaint();
    });

    // Card moves, with the card shown.
    f.OptionFiche->click();
    // The next button is the spin button's child with a right arrow; the last one found is kept.
    QToolButton* suivant = nullptr;
    for (QToolButton* b : f.SpinButton1->findChildren<QToolButton*>())
        if (b->arrowType() == Qt::RightArrow)
            suivant = b;
    std::vector<double> moves;
    for (int i = 0; i < 300; ++i) {
        QElapsedTimer t;
        t.start();
        suivant->click();
        moves.push_back(t.nsecsElapsed() / 1e6);
    }
    // A changed card: saved on the way to the next one (the save, the list read again, the move).
    std::vector<double> sauvegardes;
    for (int i = 0; i < 15; ++i) {
        // Set before every move, so each click saves the card first and then moves.
        f.FicheModifiee = true;
        QElapsedTimer t;
        t.start();
        suivant->click();
        sauvegardes.push_back(t.nsecsElapsed() / 1e6);
    }
    // Search keystrokes, in the grid, as typed: each character is a key press and release on the box.
    f.OptionTableau->click();
    auto frapper = [](QWidget* boite, QChar c) {
        QElapsedTimer t;
        t.start();
        frappe(boite, c);
        return t.nsecsElapsed() / 1e6;
    };
    std::vector<double> frappes, frappesDesignation;
    // Each word starts from the first record with an empty box. Every character is timed alone
    // and, for designations, also kept in aussi. The Return press that ends the word is not timed.
    auto taper = [&](QRadioButton* option, const QString& texte, std::vector<double>* aussi = nullptr) {
        option->click();
        f.RsStockGlobal->MoveFirst();
        f.TextCherche->clear();
        for (const QChar c : texte) {
            frappes.push_back(frapper(f.TextCherche, c));
            if (aussi)
                aussi->push_back(frappes.back());
        }
        QKeyEvent entree(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(f.TextCherche, &entree);
    };

    // The bare side of the designation search: the same rows as read, in designation order, a search
    // box whose text finds from the current row of a QTableView the first designation that begins with
    // it without regard to case, made current and scrolled to.
    const int designation = f.RsStockGlobal->FieldIndex(QStringLiteral("Designation"));
    RechercheNue nue(p, QStringLiteral("SELECT * FROM StockGlobal"), designation, 12);
    const std::vector<int>& ordre = nue.ordre;
    const std::vector<QList<QVariant>>& rangs = nue.rangs;
    QWidget& fenetreNue = nue.fenetre;
    QLineEdit* boiteNue = nue.boite;
    QTableView* grilleNue = nue.grille;
    ModeleNu& modeleNu = *nue.modele;
    grilleNue->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Clearing the box sends an empty text, which is ignored. The scan starts at the current row,
    // or at row 0 when there is none, and only goes forward: a text found nowhere, such as ZZZ,
    // leaves the current row where it was.
    QObject::connect(boiteNue, &QLineEdit::textChanged, &fenetreNue, [&](const QString& texte) {
        if (texte.isEmpty())
            return;
        for (int i = std::max(0, grilleNue->currentIndex().row()); i < static_cast<int>(ordre.size()); ++i) {
            // Row i of the grid is row ordre[i] of the data, so i maps straight to a model index.
            const QVariant& d = rangs[static_cast<size_t>(ordre[static_cast<size_t>(i)])].at(designation);
            if (!d.isNull() && d.toString().startsWith(texte, Qt::CaseInsensitive)) {
                grilleNue->setCurrentIndex(modeleNu.index(i, 0));
                grilleNue->scrollTo(grilleNue->currentIndex());
                return;
            }
        }
    });
    fenetreNue.resize(f.size());
    montrerNu(fenetreNue);
    std::vector<double> frappesNues;
    // Each word is typed on the form first and then on the bare side from its first row, so both
    // search the same text from the same starting point.
    for (const char* mot : {"VESTE MODELE 31", "CHARLOTTE MODELE 299 COLORIS 1", "ZZZ"}) {
        taper(f.SSOptionDesi, QString::fromLatin1(mot), &frappesDesignation);
        grilleNue->setCurrentIndex(modeleNu.index(0, 0));
        boiteNue->clear();
        for (const QChar c : QString::fromLatin1(mot))
            frappesNues.push_back(frapper(boiteNue, c));
    }
    // Nothing matched ZZZ, so this is the designation in the bare grid's first row.
    const QString trouveNu = grilleNue->currentIndex().siblingAtColumn(designation).data().toString();
    taper(f.SSOptionRefFour, QStringLiteral("RF-9"));
    // 20999 is the last reference, 1000 + 19999; 3760100019998 is the bar code of article 19998,
    // reference 20998.
    for (const char* mot : {"20999", "1", "@3760100019998"})
        taper(f.SSOptionRef, QString::fromLatin1(mot));
    const QString trouve = f.Text2[1]->text();

    // Every sorting header, each from another order, beside the bare window's sort over the collation
    // keys it keeps (and, for the headers that read the list again, beside a bare reading and that sort).
    struct Tri {
        int colonne;
        const char* champ;
        bool relu;
        double forme = 0, nu = 0, nuRelu = 0;
    };
    // relu marks the headers whose sort also reads the list again: reference, supplier reference,
    // designation and code.
    std::vector<Tri> trisEntetes{{0, "Reference", true},   {1, "RefFournisseur", true},
                                 {2, "Designation", true}, {4, "CodeArticle", true},
                                 {5, "NomFamille", false}, {6, "PrixAchatUnit", false},
                                 {8, "QteEnStock", false}, {9, "QteEnMachine", false},
                                 {10, "QteGlobal", false}, {11, "StockAlert", false}};
    std::vector<QList<QVariant>> relus;
    for (Tri& t : trisEntetes) {
        ClesNues cles;
        // Keys for the header's field are made once per header, before any timed run.
        cles.faire(rangs, f.RsStockGlobal->FieldIndex(QLatin1String(t.champ)));
        // Two clicks on other headers leave a different order before the timed click. Header 2
        // replaces 1 and header 5 replaces 6, so the timed header is never one of the two: for
        // column 1, the clicks go to headers 2 and then 6.
        const auto avant = [&] {
            emit entete->sectionClicked(t.colonne == 1 ? 2 : 1);
            emit entete->sectionClicked(t.colonne == 6 ? 5 : 6);
            f.DBGrid2->viewport()->repaint();
        };
        const auto forme = [&] {
            emit entete->sectionClicked(t.colonne);
            f.DBGrid2->viewport()->repaint();
        };
        // The form's time goes to forme and the bare window's to nu; avant is passed so that
        // another order is set first.
        std::tie(t.forme, t.nu) = alterner(
            forme,
            [&] {
                modeleNu.montrer(cles.ordre());
                grilleNue->viewport()->repaint();
            },
            Fois, avant);
        if (t.relu)
            std::tie(std::ignore, t.nuRelu) = alterner(
                forme,
                [&] {
                    // Emptied before each read, so each run starts with no rows.
                    relus.clear();
                    lireNu(nue.connexion, QStringLiteral("SELECT * FROM StockGlobal"), relus);
                    modeleNu.montrer(cles.ordre());
                    grilleNue->viewport()->repaint();
                },
                Fois, avant);
    }

    std::printf("%-10s | first activation %.1f ms | header sort median %.1f ms, worst %.1f ms | reference "
                "header (sort and re-read) %.1f ms | card move median %.2f ms, worst %.2f ms | changed card "
                "saved and left median %.1f ms\n",
                moteur, activation, mediane(tris), *std::max_element(tris.begin(), tris.end()), reference,
                mediane(moves), *std::max_element(moves.begin(), moves.end()), mediane(sauvegardes));
    std::printf("%-10s | later activation, nothing written, median %.1f ms | %s\n", moteur,
                mediane(reactivations), qPrintable(reactivation.texte()));
    std::printf(
        "%-10s | search keystroke median %.2f ms, worst %.2f ms (%zu keystrokes; last found \"%s\")\n",
        moteur, mediane(frappes), *std::max_element(frappes.begin(), frappes.end()), frappes.size(),
        qPrintable(trouve));
    // Mean of a vector. Each vector passed here holds one time per character typed, so none is
    // empty.
    const auto moyenne = [](const std::vector<double>& v) {
        return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
    };
    std::printf("%-10s | designation keystroke median %.3f ms, mean %.3f ms | bare search and grid median "
                "%.3f ms, mean %.3f ms | ratios %4.2f, %4.2f (%zu keystrokes each; the bare side's last "
                "\"%s\")\n",
                moteur, mediane(frappesDesignation), moyenne(frappesDesignation), mediane(frappesNues),
                moyenne(frappesNues), mediane(frappesDesignation) / mediane(frappesNues),
                moyenne(frappesDesignation) / moyenne(frappesNues), frappesNues.size(), qPrintable(trouveNu));
    // Each ratio divides the form's time by the bare side's time; a value above 1 means the form
    // is slower.
    for (const Tri& t : trisEntetes) {
        std::printf("%-10s | header sort %-15s %6.1f ms | bare sort over kept keys %6.1f ms | ratio %5.2f",
                    moteur, t.champ, t.forme, t.nu, t.forme / t.nu);
        if (t.relu)
            std::printf(" | bare read again and sort %6.1f ms | ratio %4.2f", t.nuRelu, t.forme / t.nuRelu);
        std::printf("\n");
    }
    // The recordset's work counters: the collation keys it computed and the bytes its kept keys
    // take, shown in MB.
    std::printf("%-10s | collation keys made by the list %lld, kept %.2f MB\n", moteur,
                static_cast<long long>(f.RsStockGlobal->TravailFait().clesCalculees),
                f.RsStockGlobal->OctetsClesCollation() / 1048576.0);
    f.Unload();
}

} // namespace

int main(int argc, char** argv) {
    // As the program's start does, before any date is converted.
    ReglagesProcessus::fixerFuseauHoraire();
    return executerBenchForme(argc, argv, Usage, QStringLiteral("bench_stock"), remplir,
                              [](const char* moteur, const ParametresConnexion& p) { mesurer(moteur, p); });
}
