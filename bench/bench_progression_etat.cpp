// A long report in the viewer: its preparation, its PDF export and its workbook export timed over a CA of
// a million lines, with the longest time the event loop did not run and the moment the viewer showed.
#include "DonneesBench.h"
#include "OutilsBenchFormes.h"

#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Instance.h"
#include "db/InsertionParLots.h"
#include "reports/ReportData.h"
#include "reports/ReportEngine.h"
#include "reports/forms/FenCompteRendu.h"
#include "reports/forms/FenCrystalRep.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

namespace {

const char* const Usage =
    "Usage: bench_progression_etat [--help] [--lignes N]\n"
    "\n"
    "Fills CA with N lines (1,000,000 by default; 200 lines an employee, 7 sites, 400 articles) and drives\n"
    "the viewer on the offscreen platform over the shipped \"ConsParSalariedetail.RPT\" (a line per\n"
    "withdrawal grouped per employee, group and report totals, page numbers):\n"
    "  - the preparation (FenCrystalRep::ImprimerEtat2: header, read, layout, preview) and the viewer's\n"
    "    first display (shown, then painted);\n"
    "  - the PDF export (the button, the file chosen through a dialog service of the benchmark's);\n"
    "  - the workbook export (the same).\n"
    "For each: the time, the longest stretch without the event loop running (a 10 ms timer's longest\n"
    "gap), and for the preparation when the viewer first showed. One run each, SQLite, then PostgreSQL\n"
    "when DORVANE_TEST_PG holds a libpq connection string.\n";

// CA's line count. It is set from --lignes in main before filling.
int lignes = 1000000;

void remplir(Connexion& c) {
    TransactionEcriture t(c);
    InsertionParLots lots(c, QStringLiteral("CA"),
                          {"LaDate", "Utilisateur", "Nom", "Prenom", "NomSite", "Reference", "Designation",
                           "Taille", "Quantite", "PrixAchatUnit"});
    for (int i = 0; i < lignes; ++i) {
        const int salarie = i / 200;
        lots.ajouter({DonneesBench::detail::texteDate(QDate(2026, 3, 1 + i % 28), 8 * 3600 + i % 36000),
                      QStringLiteral("S%1").arg(salarie, 6, 10, QLatin1Char('0')),
                      QStringLiteral("Nom %1").arg(salarie), QStringLiteral("Prénom %1").arg(salarie),
                      QStringLiteral("Site %1").arg(i % 7), 100000 + i % 400,
                      QStringLiteral("Gants de protection lot %1").arg(i % 400),
                      QStringLiteral("T%1").arg(i % 11), 1 + i % 5, 2.5 + (i % 40) * 0.25});
    }
    lots.terminer();
    t.valider();
    c.executer(QStringLiteral("UPDATE InfoSociete SET NOM = 'Société Élan', Adresse = '12 rue des Forges', "
                              "CodePostal = '69002', Ville = 'Lyon'"));
}

// Answers every save request with the file the benchmark chose.
class DialoguesBench : public ServiceDialogue {
public:
    // Set before each export click to the file that export should write.
    QString fichier;
    int message(const QString& texte, int, const QString&) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(texte));
        return 1;
    }
    QString saisie(const QString&, const QString&, const QString&) override { return {}; }
    ResultatOuvertureFichier ouvrirFichier(const DemandeOuvertureFichier&) override { return {}; }
    ResultatEnregistrementFichier enregistrerFichier(const DemandeEnregistrementFichier&) override {
        ResultatEnregistrementFichier r;
        r.Accepte = true;
        r.FileName = fichier;
        return r;
    }
    ResultatImprimante choisirImprimante(const QString&) override { return {}; }
};

// The time of `travail`, the longest gap between two ticks of a 10 ms timer meanwhile (from its start to
// the first tick, and from the last tick to its end, included), and when `fenetre` first showed.
struct Mesure {
    // `visible` stays -1 while the window has not been seen visible at any tick.
    double ms = 0, trou = 0, visible = -1;
};
// The timer only ticks when `travail` lets the event loop run, so `trou` is the longest stretch
// without the loop. For example, ticks at 10 and 20 ms, then nothing until the work ends at 310
// ms, give 290 ms. With no tick at all, `trou` equals `ms`. `visible` is taken at a tick, so it is
// known only to the timer's step.
template <typename F> Mesure mesurerTravail(QWidget& fenetre, F&& travail) {
    Mesure m;
    QElapsedTimer chrono;
    chrono.start();
    double dernier = 0;
    QTimer tic;
    tic.setInterval(10);
    QObject::connect(&tic, &QTimer::timeout, [&] {
        const double t = chrono.nsecsElapsed() / 1e6;
        m.trou = std::max(m.trou, t - dernier);
        dernier = t;
        if (m.visible < 0 && fenetre.isVisible())
            m.visible = t;
    });
    tic.start();
    travail();
    m.ms = chrono.nsecsElapsed() / 1e6;
    m.trou = std::max(m.trou, m.ms - dernier);
    return m;
}

void afficher(const char* moteur, const char* quoi, const Mesure& m, const QString& suite = {}) {
    // Flushed after each line, so results appear while the next long step runs.
    std::printf("%-10s %-12s %8.0f ms | event loop still for at most %6.0f ms", moteur, quoi, m.ms, m.trou);
    if (m.visible >= 0)
        std::printf(" | viewer shown at %.0f ms", m.visible);
    std::printf("%s\n", qPrintable(suite));
    std::fflush(stdout);
}

void mesurer(const char* moteur, const ParametresConnexion& p) {
    QTemporaryDir dossier;
    // With no server (SQLite), the program folder is the database's own; otherwise a folder is
    // made in the temporary directory.
    const QString programme = p.serveur.isEmpty() ? p.dossier : dossier.filePath(QStringLiteral("programme"));
    QDir().mkpath(programme);
    EtatGlobal& g = etatSurBaseBench(p);
    g.OptionVersionGSM = false;
    g.CheminRapports = FnWendrox::AjouteBackslash(
        QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(QStringLiteral("RPT SQL")));
    dossierProgrammeBench(programme);
    // The period fields are set before the report is prepared.
    FenCompteRendu::periode().TextDebut->setText(QStringLiteral("01/03/2026"));
    FenCompteRendu::periode().TextFin->setText(QStringLiteral("31/03/2026"));
    DialoguesBench dialogues;
    // Installed before the viewer loads, so its dialogs come here. It is removed before
    // `dialogues` goes out of scope.
    installerServiceDialogue(&dialogues);

    FenCrystalRep& f = Instance<FenCrystalRep>();
    f.Load();
    QString fichier = QStringLiteral("ConsParSalariedetail.RPT");
    ResultatEtat r = ResultatEtat::Abandonne;
    // The time includes showing and painting only when the report is ready and montrerNu returns
    // true.
    const Mesure preparation = mesurerTravail(f, [&] {
        r = f.ImprimerEtat2(fichier, QString(), QStringLiteral("Conso 03/2026"), QStringLiteral("CA"));
        if (r == ResultatEtat::Pret && montrerNu(f))
            f.repaint();
    });
    // Stops here if the report was not ready, so no export is timed without a prepared report.
    if (r != ResultatEtat::Pret)
        throw ErreurExecution(0, QStringLiteral("the report was not prepared"), QString());
    afficher(moteur, "preparation", preparation,
             QStringLiteral(" | %1 lines, %2 pages")
                 .arg(f.tables().first().rowCount())
                 .arg(f.document().pageCount()));

    // The same read and layout alone, for where the time goes.
    {
        // A second read on a new connection, and a layout with the viewer's definition, timed
        // apart from the viewer.
        Connexion c(p);
        QElapsedTimer chrono;
        chrono.start();
        ReportData::Request requete;
        requete.fileName = fichier;
        requete.title = QStringLiteral("Conso 03/2026");
        requete.source = QStringLiteral("CA");
        const ReportData::Snapshot s = ReportData::read(c, requete);
        const double lecture = chrono.nsecsElapsed() / 1e6;
        chrono.restart();
        const ReportDocument d = ReportEngine::layout(f.definition(), s.tables);
        std::printf("%-10s (alone: read %.0f ms, layout %.0f ms)\n", moteur, lecture,
                    chrono.nsecsElapsed() / 1e6);
    }

    dialogues.fichier = dossier.filePath(QStringLiteral("etat.pdf"));
    const Mesure pdf = mesurerTravail(f, [&] { f.CmdExportPdf->click(); });
    afficher(moteur, "PDF", pdf,
             QStringLiteral(" | %1 MB").arg(QFileInfo(dialogues.fichier).size() / 1048576.0, 0, 'f', 1));
    dialogues.fichier = dossier.filePath(QStringLiteral("etat.xlsx"));
    const Mesure classeur = mesurerTravail(f, [&] { f.CmdExportExcel->click(); });
    afficher(moteur, "workbook", classeur,
             QStringLiteral(" | %1 MB").arg(QFileInfo(dialogues.fichier).size() / 1048576.0, 0, 'f', 1));
    // VmHWM is the process's peak resident set so far, so it covers the preparation and both
    // exports.
    std::printf("%-10s peak resident memory %.0f MB\n", moteur, memoire("VmHWM:"));
    f.Unload();
    // The instance is destroyed after Unload, before the dialog service is removed.
    DetruireInstance<FenCrystalRep>();
    installerServiceDialogue(nullptr);
}

} // namespace

int main(int argc, char** argv) {
    // Read before filling, since remplir uses `lignes`.
    lignes = optionEntiere(argc, argv, "--lignes", lignes);
    return executerBenchForme(argc, argv, Usage, QStringLiteral("bench_progression_etat"), remplir,
                              [](const char* moteur, const ParametresConnexion& p) { mesurer(moteur, p); });
}
