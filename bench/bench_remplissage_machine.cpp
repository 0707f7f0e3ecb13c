// The global refill lines of the generator's 200 machines beside a bare QSqlQuery doing the same work on
// the same connection, alternately; then the global sheet from its button to its preview. SQLite, and
// PostgreSQL when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBenchFormes.h"
#include "RemplissageNu.h"
#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"
#include "desktop/forms/BoutonMultiligne.h"
#include "desktop/forms/Instance.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"
#include "machines/CalculRemplissage.h"
#include "machines/forms/FrmConfigMachine.h"
#include "reports/forms/FenCrystalRep.h"

#include <QFile>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const char* const Usage =
    "Usage: bench_remplissage_machine [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h) and its 200 machines\n"
    "(remplirMachines), then times:\n"
    "  - the global refill lines of the 200 machines: CalculRemplissage::RemplissageMachineGlobal in a\n"
    "    write transaction holding TRemplissageMachine, beside a bare QSqlQuery beginning the same\n"
    "    transaction (BEGIN IMMEDIATE on SQLite; LOCK TABLE on PostgreSQL), emptying the table, running the\n"
    "    same two grouped statements (planned articles, loaded slots), computing the lines in a plain loop\n"
    "    and writing them with the same multi-row INSERTs, then committing; both sides alternately, each\n"
    "    first every other run, one warm-up then 101 timed runs each; medians and the ratio (target: under\n"
    "    1.5); the lines written are checked against each other;\n"
    "  - the global sheet from its button: Command3 clicked on the shown machine window (machine 1 open)\n"
    "    until the viewer, holding the sheet of every machine, has painted its first page; median of 7.\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq connection\n"
    "string, e.g. under scripts/with-postgres.\n";

constexpr int Fois = 101;

// The lines of the table, summed into one figure each: count, NbUnite, Aremplir.
QString bilan(Connexion& c) {
    // The fourth sum weighs each line's Reference by its machine number, so two tables with the
    // same count and totals but with lines filed under different machines will usually still give
    // different strings.
    QSqlQuery q = c.executer(
        QStringLiteral("SELECT COUNT(*), SUM(NbUnite), SUM(Aremplir), SUM(NumMach * Reference) FROM "
                       "TRemplissageMachine"));
    q.next();
    // The fourth figure is printed in fixed notation with no decimals, so a large sum cannot turn
    // into exponent form and the string comparison between the two sides stays exact.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(q.value(0).toLongLong())
        .arg(q.value(1).toDouble())
        .arg(q.value(2).toDouble())
        .arg(q.value(3).toDouble(), 0, 'f', 0);
}

// Times the library refill against the bare one on the same connection and machine list, then runs
// each once more outside the timer and compares what each left in TRemplissageMachine.
void mesurerCalcul(const char* moteur, Connexion& c) {
    // The list is read once, so both sides compute over identical input and its reading stays
    // outside every timing.
    const QList<CalculRemplissage::Machine> liste = machines(c);
    QString routine, bare;
    const auto [r, n] = alterner(
        [&] {
            // The routine side takes the same lock as the bare side's start, so both pay the same
            // locking cost inside the timed region.
            TransactionEcriture t(c);
            c.verrouillerTable(QStringLiteral("TRemplissageMachine"));
            CalculRemplissage::RemplissageMachineGlobal(c, liste);
            t.valider();
        },
        [&] {
            // debutNu and finNue open and commit the bare transaction, matching the routine side's
            // transaction and lock.
            debutNu(c);
            remplissageNu(c, liste);
            finNue(c);
        },
        Fois);
    {
        // One untimed run of each side in turn; bilan is read right after each, so each figure
        // reflects the table as that side alone left it.
        TransactionEcriture t(c);
        CalculRemplissage::RemplissageMachineGlobal(c, liste);
        t.valider();
    }
    routine = bilan(c);
    debutNu(c);
    remplissageNu(c, liste);
    finNue(c);
    bare = bilan(c);
    // Equal figures are not enough: a count of 0 on both sides would also match, so a leading '0'
    // in the count makes the check fail.
    const bool juste = routine == bare && !routine.startsWith(u'0');
    // The ratio is routine over bare, so above 1 means the routine is slower; it prints 0 when the
    // bare median is 0. The first field of routine is the line count.
    std::printf("%-10s | global lines of %lld machines (%s) | RemplissageMachineGlobal %7.3f ms | QSqlQuery "
                "%7.3f ms | ratio %.2f | %s\n",
                moteur, static_cast<long long>(liste.size()),
                qPrintable(routine.section(u' ', 0, 0) + " lines"), r, n, n > 0 ? r / n : 0.0,
                juste ? "checked" : "WRONG");
    // The line is printed first, so a mismatch appears as WRONG in the output before the run
    // fails.
    if (!juste)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("lines differ: %1 / %2").arg(routine, bare));
}

// The session of the benchmark: a modal show paints the viewer once, then closes it.
class SessionBench : public ServiceSessionCommun {
public:
    // Started by mesurerFiche just before each click; montrerModal reads it once the viewer has
    // painted.
    QElapsedTimer chrono;
    double ms = 0;
    int pages = 0;
    // This is the end point of the click-to-preview timing: the viewer is shown, pending events
    // are processed so it paints, and the elapsed time and page count are taken before it is
    // closed.
    void montrerModal(QObject* form) override {
        auto* v = qobject_cast<FenCrystalRep*>(form);
        // Any other modal form returns at once and records nothing.
        if (!v)
            return;
        v->show();
        QCoreApplication::processEvents();
        ms = chrono.nsecsElapsed() / 1e6;
        pages = v->document().pageCount();
        v->Unload();
    }
};

// A message would stop the timing: it is printed, and the run fails.
class DialoguesBench : public ServiceDialogue {
public:
    QStringList messages;
    // Every message is answered OK so the flow goes on; mesurerFiche fails the run afterwards if
    // any were collected.
    int message(const QString& texte, int, const QString&) override {
        messages << texte;
        return Reponse::OK;
    }
    QString saisie(const QString&, const QString&, const QString&) override { return {}; }
    ResultatOuvertureFichier ouvrirFichier(const DemandeOuvertureFichier&) override { return {}; }
    ResultatEnregistrementFichier enregistrerFichier(const DemandeEnregistrementFichier&) override {
        return {};
    }
    ResultatImprimante choisirImprimante(const QString&) override { return {}; }
};

// Opens the machine window on machine 1 and times eight clicks of Command3, each until the
// viewer's first paint, keeping the last seven.
void mesurerFiche(const char* moteur) {
    Global().CheminRapports = FnWendrox::AjouteBackslash(QStringLiteral(DORVANE_RAPPORTS));
    // The viewer keeps its recipients in the settings.
    QTemporaryDir reglages;
    reglagesBench(reglages.path());
    SessionBench session;
    // The installed session and dialogue services are kept so they can be put back once the form
    // is gone.
    ServiceSession* avant = serviceSessionInstalle();
    installerServiceSession(&session);
    DialoguesBench dialogues;
    ServiceDialogue* dialoguesAvant = serviceDialogueInstalle();
    installerServiceDialogue(&dialogues);
    FrmConfigMachine& f = Instance<FrmConfigMachine>();
    f.Show();
    if (!QTest::qWaitForWindowExposed(&f))
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("window not shown"));
    f.allerALaMachine(1);
    // Opens machine 1 before the sheet is asked for, as the usage describes.
    f.DataGrid1_DblClick();
    std::vector<double> t;
    for (int i = 0; i < 8; ++i) {
        // Resetting to 0 means a click that never reaches montrerModal records 0 instead of the
        // previous time.
        session.ms = 0;
        session.chrono.start();
        f.Command3->click();
        // The first click is a warm-up and is not kept, which leaves seven timings for the median.
        if (i > 0)
            t.push_back(session.ms);
    }
    // The machine count comes from the form's last sheet, or 0 when none was made.
    const int machines = f.derniereFiche() ? f.derniereFiche()->nombre : 0;
    f.Unload();
    // Both forms are destroyed so the next engine's run starts from new instances.
    DetruireInstance<FrmConfigMachine>();
    DetruireInstance<FenCrystalRep>();
    installerServiceSession(avant);
    installerServiceDialogue(dialoguesAvant);
    // Messages are checked only after the services are restored, and all of them are joined into
    // the error.
    if (!dialogues.messages.isEmpty())
        throw ErreurExecution(ErreurExecution::ErreurBase, dialogues.messages.join(u'\n'));
    std::printf("%-10s | global sheet of %d machines, %d pages | click to preview %8.1f ms\n", moteur,
                machines, session.pages, mediane(t));
    // Zero pages means the viewer never showed a sheet.
    if (session.pages == 0)
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("no sheet"));
}

void mesurer(const char* moteur, const ParametresConnexion& p) {
    etatSurBaseBench(p);
    {
        // The connection lives in its own block, so it is destroyed before the sheet is timed.
        Connexion c(p);
        mesurerCalcul(moteur, c);
    }
    mesurerFiche(moteur);
}

} // namespace

int main(int argc, char** argv) {
    return executerBenchForme(
        argc, argv, Usage, QStringLiteral("bench_remplissage_machine"),
        [](Connexion& c) {
            DonneesBench::remplir(c);
            DonneesBench::remplirMachines(c, 200);
        },
        mesurer);
}
