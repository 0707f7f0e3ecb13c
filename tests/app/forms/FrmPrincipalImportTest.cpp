/*
 * Checks the main window's employee-import button from end to end. Once per suite, a Python script
 * builds the .xls workbooks in a temporary folder. Each test then loads the main window with only
 * that button registered, scripts the file dialog and message boxes, clicks, and checks the
 * database, the log and the window's state. TemoinBarre, a filter installed on the progress bar,
 * records at each Show whether the menu could be used, which lets a test prove the menu was closed
 * while the bar showed. Script failures are gathered in s_erreur and reported by each test's
 * SetUp.
 */
#include "DemarrageFixture.h"

#include "common/MODTranslate.h"
#include "desktop/forms/ProgessBarre.h"

#include <QProcess>
#include <QTest>

namespace {

// Notes, each time the bar shows, whether the menu and the company panel could be used then.
class TemoinBarre : public QObject {
public:
    // One entry per Show event of the watched widget, true when either panel was enabled at that
    // moment. An empty list means the bar never showed.
    QList<bool> menuActif;

protected:
    bool eventFilter(QObject* objet, QEvent* e) override {
        if (e->type() == QEvent::Show)
            menuActif << (frmPrincipal().SSPanel1->isEnabled() || frmPrincipal().SSPanelInfoCom->isEnabled());
        // The base class's answer is returned, so the filter only observes the Show and does not
        // stop it.
        return QObject::eventFilter(objet, e);
    }
};

} // namespace

class FrmPrincipalImportTest : public DemarrageFixture {
protected:
    // Runs the script twice. The first run writes the workbooks into the folder. The second, with
    // "--echec", writes echec.xls, passing the two numbers on as given. Each process gets up to 60
    // seconds. A non-zero exit code adds the process's stderr to s_erreur instead of failing here.
    static void SetUpTestSuite() {
        s_dossier = std::make_unique<QTemporaryDir>();
        const QString script = QStringLiteral(DORVANE_RESOURCES_DIR "/../tests/staff/classeurs_xls.py");
        s_erreur.clear();
        for (const QStringList& arguments :
             {QStringList{script, s_dossier->path()},
              QStringList{script, QStringLiteral("--echec"), s_dossier->filePath(QStringLiteral("echec.xls")),
                          QStringLiteral("6000"), QStringLiteral("5000")}}) {
            QProcess p;
            p.start(QStringLiteral("/usr/bin/python3"), arguments);
            p.waitForFinished(60000);
            if (p.exitCode() != 0)
                s_erreur += QString::fromUtf8(p.readAllStandardError());
        }
    }
    // Destroying the QTemporaryDir removes the folder and every workbook in it.
    static void TearDownTestSuite() { s_dossier.reset(); }

    void SetUp() override {
        // A script failure from the suite setup fails each test here, before the base fixture
        // loads anything.
        ASSERT_TRUE(s_erreur.isEmpty()) << qPrintable(s_erreur);
        DemarrageFixture::SetUp();
        // Stops when the base fixture's own SetUp asserted, so nothing below runs on a broken
        // setup.
        if (HasFatalFailure())
            return;
        // The program's own registration of the button, without the task forms (nothing preloaded).
        RegistreMenu& registre = RegistreMenu::global();
        enregistrerFormesMenu(registre);
        for (const QString& b : registre.boutons())
            if (b != QLatin1String("CmdImportSalarie"))
                registre.retirer(b);
        // The state Main would have set. Msg is filled from the FR texts so that Global().msg(41)
        // in the tests resolves to a real message.
        Global().NomBase = QStringLiteral("VEZ");
        Global().CheminIni = dossier->cheminIni();
        Global().LangueCourante = QStringLiteral("FR");
        Global().Msg = MODTranslate::TextesMessages(QStringLiteral("FR"));
        // Written before Load, which reads the ini file.
        dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("ButtonImport"), QStringLiteral("OUI"));
        frmPrincipal().Load();
        frmPrincipal().show();
        // Installed after Load and show, so Show events from the first display are never recorded.
        // menuActif then holds only the bar's showings during clicks.
        frmPrincipal().ProgessBarre1->installEventFilter(&temoin);
    }

    static QString fichier(const char* nom) { return s_dossier->filePath(QString::fromUtf8(nom)); }
    // The checks that follow each click expect the whole import, its dialogs included, to have
    // finished within this call.
    void cliquer() { QTest::mouseClick(bouton(QStringLiteral("CmdImportSalarie")), Qt::LeftButton); }
    qint64 salaries() { return valeur(QStringLiteral("SELECT COUNT(*) FROM Utilisateurs")).toLongLong(); }
    // After a run: the bar is gone and the menu usable again.
    void verifierFin() {
        EXPECT_TRUE(frmPrincipal().ProgessBarre1->isHidden());
        EXPECT_TRUE(frmPrincipal().SSPanel1->isEnabled());
        EXPECT_TRUE(bouton(QStringLiteral("CmdImportSalarie"))->isEnabled());
        EXPECT_FALSE(frmPrincipal().importEnCours());
    }

    // One witness per test, so each test's list starts empty.
    TemoinBarre temoin;
    static inline std::unique_ptr<QTemporaryDir> s_dossier;
    static inline QString s_erreur;
};

TEST_F(FrmPrincipalImportTest, ButtonRunsTheVariantsRoutineWithTheMenuClosedMeanwhile) {
    // Expected box text for a file the chosen routine cannot read.
    const QString mauvaisFormat = QStringLiteral("Le fichier n'est pas au bon format !");
    ASSERT_TRUE(bouton(QStringLiteral("CmdImportSalarie"))->isEnabled());
    // Cancelled: nothing.
    dialogues->attendreOuvertureAnnulee();
    // A cancelled open dialog stops before the bar, so the list stays empty.
    cliquer();
    EXPECT_TRUE(temoin.menuActif.isEmpty());

    // The generic routine: the request of the import, the bar shown with the menu closed.
    ResultatOuvertureFichier choisi;
    choisi.Accepte = true;
    choisi.FileName = fichier("import_generique.xls");
    // The request must ask for a single existing .xls file, with xls as the default extension.
    dialogues->attendreOuverture(choisi, [](const DemandeOuvertureFichier& d) {
        EXPECT_EQ(d.Filter, QStringLiteral("Excel Files (*.xls)|*.xls"));
        EXPECT_EQ(d.FilterIndex, 1);
        EXPECT_TRUE(d.FileMustExist);
        EXPECT_TRUE(d.HideReadOnly);
        EXPECT_FALSE(d.MultiSelect);
        EXPECT_EQ(d.DefaultExt, QStringLiteral("xls"));
    });
    cliquer();
    // Exactly one Show of the bar, with both panels disabled at that moment.
    EXPECT_EQ(temoin.menuActif, QList<bool>{false});
    verifierFin();
    EXPECT_EQ(salaries(), 9);
    // A successful import writes nothing to the log.
    EXPECT_TRUE(dossier->lignesJournal().isEmpty());

    // A workbook without the routine's sheet, or a file gone since the dialog: each routine's message.
    dialogues->attendreFichierChoisi(fichier("import_liste.xls"));
    // The workbook lacks the sheet the routine expects, so the box shows message 41 of the FR
    // texts.
    dialogues->attendreMessage(Global().msg(41), Reponse::OK, std::nullopt, StyleMessage::OK);
    cliquer();
    // ClientFenorel selects another routine. It is given a path with no file behind it.
    frmPrincipal().ClientFenorel = true;
    dialogues->attendreFichierChoisi(fichier("efface.xls"));
    dialogues->attendreMessage(mauvaisFormat, Reponse::OK, std::nullopt, StyleMessage::OK);
    cliquer();
    frmPrincipal().ClientFenorel = false;
    // With ClientTalmer, the workbook that imported 9 rows above is refused, and the box also
    // carries the critical style.
    Global().ClientTalmer = true;
    dialogues->attendreFichierChoisi(fichier("import_generique.xls"));
    dialogues->attendreMessage(mauvaisFormat, Reponse::OK, std::nullopt,
                               StyleMessage::OK | StyleMessage::Critique);
    cliquer();
    verifierFin();
    // Logged under the routine's name, except "Rapport 1"'s.
    const QStringList journal = dossier->lignesJournal();
    // Three failures but only two lines: the ClientTalmer run writes nothing to the log.
    ASSERT_EQ(journal.size(), 2);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("ImportSalarie|"))) << journal[0].toStdString();
    EXPECT_TRUE(journal[1].startsWith(QStringLiteral("ImportSalarieFenorel|"))) << journal[1].toStdString();

    // "Rapport 1" imports its two rows, the bar shown once more.
    dialogues->attendreFichierChoisi(fichier("import_rapport.xls"));
    // ClientTalmer is still set here. This workbook adds 2 rows (9 → 11), and the failed runs
    // never showed the bar, so the list only grows from {false} to {false, false}.
    cliquer();
    verifierFin();
    EXPECT_EQ(salaries(), 11);
    EXPECT_EQ(temoin.menuActif, (QList<bool>{false, false}));
}

// The program's own databases are refused before anything opens them (closing them in this process would
// drop SQLite's locks), through a link of another name too.
TEST_F(FrmPrincipalImportTest, TheProgramsOwnDatabasesAreRefusedBeforeAnyRead) {
    const QDir programme(dossier->chemin());
    const QString lien = s_dossier->filePath(QStringLiteral("base.xls"));
    // The suite folder is shared across tests, and QFile::link fails when the link name already
    // exists.
    QFile::remove(lien);
    // The link's name hides that it points at the program's own database.
    ASSERT_TRUE(QFile::link(programme.filePath(QStringLiteral("VEZ.db")), lien));
    for (const QString& chemin : {lien, programme.filePath(QStringLiteral("gestionnaire.db")),
                                  programme.filePath(QStringLiteral("MAINTEN.MDB"))}) {
        dialogues->attendreFichierChoisi(chemin);
        dialogues->attendreMessageContenant(
            QStringLiteral("est un fichier de la base de données du programme"));
        // Each refusal comes with a box containing the text above. The bar never shows and nothing
        // is logged.
        cliquer();
    }
    verifierFin();
    EXPECT_TRUE(temoin.menuActif.isEmpty());
    EXPECT_TRUE(dossier->lignesJournal().isEmpty());
}

TEST_F(FrmPrincipalImportTest, FailureAtARowKeepsNothingLogsOnceAndNamesTheRow) {
    // The trigger aborts only the insert of the row whose badge is ECHEC, using SQLite's
    // RAISE(ABORT).
    executer(QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON Utilisateurs WHEN NEW.NoBadge = 'ECHEC' "
                            "BEGIN SELECT RAISE(ABORT, 'badge refusé'); END"));
    dialogues->attendreFichierChoisi(fichier("echec.xls"));
    // The message names the sheet and the row in the workbook, then SQLite's reason on a new line.
    dialogues->attendreMessageContenant(QStringLiteral("« Feuil1 », ligne 5001 :\nbadge refusé"));
    cliquer();
    verifierFin();
    // Zero rows in both Utilisateurs and Sites: the rows inserted before the failing one are not
    // kept either.
    EXPECT_EQ(salaries(), 0);
    EXPECT_EQ(valeur(QStringLiteral("SELECT COUNT(*) FROM Sites")).toLongLong(), 0);
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("ImportSalarie|"))) << journal[0].toStdString();
    EXPECT_TRUE(journal[0].contains(QStringLiteral("badge refusé")));
}
