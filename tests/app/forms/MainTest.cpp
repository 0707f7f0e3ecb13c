/*
 * Tests Main, the program's start: settings read into Global(), the single-copy lock in the
 * fixture's lock folder, the multi-database chooser, the loading window, the company password
 * dialog and its three tries, and a failed main-window load. In these tests, Main returns no value
 * when the program runs on with the main window shown, and an exit code when the start ends.
 * motPasse sets the company password. repondreMotsDePasse scripts the dialog through
 * session->surModal. Expected boxes are queued on dialogues before Main is called.
 */
#include "DemarrageFixture.h"

#include "Version.h"
#include "app/forms/FrmChoixBD.h"
#include "desktop/forms/FormBase.h"
#include "support/ReglagesRegionauxDeTest.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class MainTest : public DemarrageFixture {
protected:
    void motPasse(const QVariant& mdp) {
        // Changes every row of InfoSociete.
        executer(QStringLiteral("UPDATE InfoSociete SET MotPasse = ?"), {mdp});
    }

    // Plays the password dialog: each entry typed, then Ok.
    void repondreMotsDePasse(const QStringList& essais) {
        // The callback runs when the dialog is shown modally. Each try is typed and Ok clicked,
        // and essaisJoues counts the clicks. Playing stops once access is granted or the end is
        // requested, and also when the dialog has closed with the end requested.
        session->surModal([this, essais](QObject* form) {
            auto* dlg = qobject_cast<CodeAccesDlg*>(form);
            ASSERT_NE(dlg, nullptr) << form->objectName().toStdString();
            for (const QString& e : essais) {
                if (!dlg->isVisible() && Global().FinDemandee)
                    break;
                dlg->Text1->setText(e);
                QTest::mouseClick(dlg->Command1, Qt::LeftButton);
                ++essaisJoues;
                if (Global().FinDemandee || dlg->AccesValide)
                    break;
            }
        });
    }
    int essaisJoues = 0;
};

TEST_F(MainTest, DemarrageNormalSansMotDePasse) {
    const auto code = Main();
    EXPECT_FALSE(code.has_value());
    EXPECT_FALSE(session->termine());
    EXPECT_TRUE(frmPrincipal().isVisible());
    EXPECT_FALSE(fenLoading().isVisible());
    // The loading window is hidden but stays loaded.
    EXPECT_TRUE(fenLoading().estCharge()); // kept loaded, hidden
    EXPECT_EQ(frmPrincipal().windowTitle(), QStringLiteral("Dorvane - " DORVANE_VERSION_STRING));
    EXPECT_EQ(fenLoading().Label1->text(), QStringLiteral("Connexion au serveur en cours...  "));
    EXPECT_EQ(fenLoading().lblVersion->text(), QStringLiteral("Version " DORVANE_VERSION_STRING));
    EXPECT_EQ(fenLoading().windowTitle(), QStringLiteral("Loading VEZ"));
    // The program's built-in picture is expected, 48 by 48.
    EXPECT_EQ(fenLoading().picIcon->pixmap().size(), QSize(48, 48)) << "the picture built into the program";
    // Settings and login reached the state.
    EXPECT_EQ(Global().NomBase, QStringLiteral("VEZ"));
    EXPECT_EQ(Global().UtilisateurSQL, QStringLiteral("sa"));
    EXPECT_EQ(Global().LangueCourante, QStringLiteral("FR"));
    EXPECT_TRUE(Global().FichierLangue.endsWith(QStringLiteral("french.lng")));
    EXPECT_TRUE(Global().CheminImage.endsWith(QStringLiteral("image")));
    EXPECT_EQ(Global().Msg[1], QStringLiteral("Fermer"));
    EXPECT_TRUE(Global().ChaineConnexion.startsWith(QStringLiteral("uid=sa;pwd=")));
    // A normal start takes the single-copy lock.
    EXPECT_TRUE(instanceProgramme().estPris());
}

TEST_F(MainTest, ReglagesParticuliers) {
    // An empty Langue falls back to FR, and an empty Chemin Image to the "image" folder next to
    // the ini file.
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), QString());
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("Chemin Image"), QString());
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("LimitationAcces"), QStringLiteral("oui"));
    // The trailing space in "2008 " still selects the driver checked below.
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("VersionSQLserver"),
                       QStringLiteral("2008 "));
    dossier->ecrireIni(QStringLiteral("Badge"), QStringLiteral("Gants"), QStringLiteral("7"));
    dossier->ecrireIni(QStringLiteral("Badge"), QStringLiteral("LectureBadge16Bits"), QStringLiteral("OUI"));
    dossier->ecrireIni(QStringLiteral("PortCom"), QStringLiteral("PeripheriqueLecteurBadge"),
                       QStringLiteral("/dev/ttyUSB0"));
    ASSERT_FALSE(Main().has_value());
    EXPECT_TRUE(Global().LectureBadge16Bits);
    EXPECT_EQ(Global().PeripheriqueLecteurBadge, QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Global().LangueCourante, QStringLiteral("FR"));
    EXPECT_EQ(Global().CheminImage, QDir(dossier->chemin()).filePath(QStringLiteral("image")));
    EXPECT_FALSE(Global().OptionLimitationAcces); // "OUI" exactly
    EXPECT_TRUE(Global().ChaineConnexion.contains(QStringLiteral("{SQL Server Native Client 10.0}")));
    EXPECT_EQ(Global().FamilleGants, 7);
}

TEST_F(MainTest, ParametresAbsentsDonnentLesDefauts) {
    // With no settings file, each value below is a default.
    QFile::remove(dossier->cheminIni());
    ASSERT_FALSE(Main().has_value());
    EXPECT_EQ(Global().NomBase, QStringLiteral("VEZ"));
    EXPECT_EQ(Global().TypeLecteurBadge, 1);
    EXPECT_EQ(Global().FamilleChaussures, 3);
    // The start's profile check leaves the number of the database's unlimited profile, not the default.
    EXPECT_EQ(Global().NoProfilIllimite,
              valeur(QStringLiteral("SELECT NoQuota FROM ProfileQuota WHERE Profile = ?"),
                     {QStringLiteral("ILLIMITÉ")})
                  .toInt());
    EXPECT_NE(Global().NoProfilIllimite, 83);
    EXPECT_TRUE(Global().OptionLienSiteService);
    EXPECT_EQ(Global().LongeurCodeArticle, 2);
}

// The decimal separator comes from the workstation's regional settings: French when the environment
// names no locale (the tests' own environment), English ones where LC_ALL names them.
TEST_F(MainTest, SeparateurDesReglagesRegionaux) {
    Global().SeparateurDecimal.clear();
    ASSERT_FALSE(Main().has_value());
    EXPECT_EQ(Global().SeparateurDecimal, QStringLiteral(","));
    // Tears the fixture down and sets it up again, so Main runs a second time from a fresh state
    // within the same test.
    TearDown();
    SetUp();
    VariablesLocale env;
    env.poser("en_GB.UTF-8", nullptr, nullptr, "C.UTF-8");
    ASSERT_FALSE(Main().has_value());
    EXPECT_EQ(Global().SeparateurDecimal, QStringLiteral("."));
}

TEST_F(MainTest, MultiBaseDeuxiemeBoutonPrendAutomat1) {
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("MultiBase"), QStringLiteral("OUI"));
    // The two captions of the chooser's buttons.
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("TextBD0"),
                       QStringLiteral("Usine Nord"));
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("TextBD1"),
                       QStringLiteral("Usine Sud"));
    // The second file names a database that does not exist.
    QFile::copy(dossier->cheminIni(), dossier->fichier(QStringLiteral("automat1.ini")));
    IniFile::ecrire(dossier->fichier(QStringLiteral("automat1.ini")), QStringLiteral("Base de donnée"),
                    QStringLiteral("Nom"), QStringLiteral("SUD"));
    IniFile::ecrire(dossier->fichier(QStringLiteral("automat1.ini")), QStringLiteral("Base de donnée"),
                    QStringLiteral("MultiBase"), QStringLiteral("NON"));

    QStringList legendes;
    session->surModal([&](QObject* form) {
        auto* choix = qobject_cast<FrmChoixBD*>(form);
        ASSERT_NE(choix, nullptr);
        EXPECT_EQ(choix->windowTitle(), QStringLiteral("Choix BD"));
        for (auto* b : choix->CommandButtonDataBase)
            legendes << b->text();
        // Each button's object name carries its index in parentheses.
        EXPECT_EQ(choix->CommandButtonDataBase[1]->objectName(), QStringLiteral("CommandButtonDataBase(1)"));
        // The second button switches the start to automat1.ini and closes the chooser.
        QTest::mouseClick(choix->CommandButtonDataBase[1], Qt::LeftButton);
        EXPECT_FALSE(choix->estCharge());
    });
    dialogues->attendreMessage(QStringLiteral("Pas de base de donnée!"), Reponse::OK);
    const auto code = Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(legendes, (QStringList{QStringLiteral("Usine Nord"), QStringLiteral("Usine Sud")}));
    EXPECT_TRUE(Global().CheminIni.endsWith(QStringLiteral("automat1.ini")));
    EXPECT_EQ(Global().NomBase, QStringLiteral("SUD"));
    // The missing database ends the start cleanly, without the main window and without creating a file.
    EXPECT_TRUE(session->termine());
    EXPECT_FALSE(frmPrincipal().isVisible());
    EXPECT_FALSE(fenLoading().isVisible());
    EXPECT_FALSE(QFile::exists(dossier->fichier(QStringLiteral("SUD.db"))));
}

TEST_F(MainTest, MultiBaseFermeeGardeAutomatIni) {
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("MultiBase"), QStringLiteral("OUI"));
    session->surModal([&](QObject* form) {
        auto* choix = qobject_cast<FrmChoixBD*>(form);
        ASSERT_NE(choix, nullptr);
        // With no TextBD0 written, the first button reads "--".
        EXPECT_EQ(choix->CommandButtonDataBase[0]->text(), QStringLiteral("--"));
        // Closing the chooser without a choice keeps the first settings file.
        choix->close();
    });
    ASSERT_FALSE(Main().has_value());
    EXPECT_TRUE(Global().CheminIni.endsWith(QStringLiteral("automat.ini")));
}

TEST_F(MainTest, SecondeCopieSeTaitQuandUneCopieVivanteTientLeVerrou) {
    QLockFile autre(verrou.filePath(QStringLiteral("dorvane.lock")));
    // tryLock(0) takes the lock at once or fails. Held here, the lock makes Main end quietly with
    // code 0, with no box and nothing loaded.
    ASSERT_TRUE(autre.tryLock(0));
    const auto code = Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_EQ(session->codeFin(), 0);
    EXPECT_TRUE(dialogues->appels().isEmpty());
    EXPECT_FALSE(fenLoading().estCharge());
    EXPECT_FALSE(frmPrincipal().estCharge());
}

// A lock folder of the shared temporary folder that another account could have made, holding a lock of
// a live copy: said in a box, and the program starts without the lock instead of ending silently.
TEST_F(MainTest, DossierDeVerrouPlanteEstDitEtLeProgrammeDemarre) {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR"), tmpdir = qgetenv("TMPDIR");
    QTemporaryDir partage;
    // 01777 makes the folder world-writable with the sticky bit set.
    ASSERT_EQ(::chmod(QFile::encodeName(partage.path()).constData(), 01777), 0);
    const QString plante = partage.filePath(QStringLiteral("dorvane-%1").arg(::getuid()));
    ASSERT_TRUE(QDir().mkdir(plante));
    // chmod is called explicitly because mkdir's mode is reduced by the umask. This leaves the
    // lock folder writable by any account.
    ASSERT_EQ(::chmod(QFile::encodeName(plante).constData(), 0777), 0);
    QLockFile autre(QDir(plante).filePath(QStringLiteral("dorvane.lock")));
    ASSERT_TRUE(autre.tryLock(0));
    // With XDG_RUNTIME_DIR unset and TMPDIR pointed at the shared folder, and the fixture's lock
    // path cleared, Main looks for its lock folder there.
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", QFile::encodeName(partage.path()));
    definirCheminVerrou(QString());

    dialogues->attendreMessageContenant(
        QStringLiteral("« %1 » est ouvert en écriture à d'autres utilisateurs").arg(plante));
    const auto code = Main();
    dialogues->verifierTout();
    // The environment is restored. XDG_RUNTIME_DIR is set again only if qgetenv found it set
    // before.
    qputenv("TMPDIR", tmpdir);
    if (!xdg.isNull())
        qputenv("XDG_RUNTIME_DIR", xdg);
    EXPECT_FALSE(code.has_value());
    EXPECT_TRUE(frmPrincipal().isVisible());
    // The program starts without taking the lock.
    EXPECT_FALSE(instanceProgramme().estPris());
}

TEST_F(MainTest, MultiInstanceIgnoreLeVerrou) {
    // With Multi Instance set to OUI, the held lock is ignored: the program starts and does not
    // take it.
    dossier->ecrireIni(QStringLiteral("Base de donnée"), QStringLiteral("Multi Instance"),
                       QStringLiteral("OUI"));
    QLockFile autre(verrou.filePath(QStringLiteral("dorvane.lock")));
    ASSERT_TRUE(autre.tryLock(0));
    EXPECT_FALSE(Main().has_value());
    EXPECT_TRUE(frmPrincipal().isVisible());
    EXPECT_FALSE(instanceProgramme().estPris());
}

TEST_F(MainTest, LegendeTraduiteSansMarqueNePrendPasLeVerrou) {
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), QStringLiteral("NL"));
    // A language file that gives the loading window the caption "Laden".
    dossier->ecrireFichier(QStringLiteral("nederlands.lng"),
                           QByteArray("[FenLoading]\nForm.Caption=Laden\n"));
    EXPECT_FALSE(Main().has_value());
    EXPECT_EQ(fenLoading().windowTitle(), QStringLiteral("Laden"));
    // With that caption as the title, the lock is not taken.
    EXPECT_FALSE(instanceProgramme().estPris());
}

TEST_F(MainTest, MotDePasseRefuseTroisFoisTermine) {
    motPasse(QStringLiteral("Secret"));
    repondreMotsDePasse(
        {QStringLiteral("secret"), QStringLiteral("Secret "), QString(), QStringLiteral("Secret")});
    dialogues->attendreMessage(QStringLiteral("Mot de passe incorect !"))
        .attendreMessage(QStringLiteral("Mot de passe incorect !"))
        .attendreMessage(QStringLiteral("Mot de passe incorect !"));
    const auto code = Main();
    ASSERT_TRUE(code.has_value());
    // Three refusals end the start: only three tries were played.
    EXPECT_EQ(essaisJoues, 3);
    EXPECT_TRUE(session->termine());
    EXPECT_FALSE(frmPrincipal().isVisible());
}

TEST_F(MainTest, DeuxErreursPuisLeBonMotDePasse) {
    motPasse(QStringLiteral("Secret"));
    repondreMotsDePasse({QStringLiteral("secret"), QStringLiteral("SECRET"), QStringLiteral("Secret")});
    dialogues->attendreMessage(QStringLiteral("Mot de passe incorect !"))
        .attendreMessage(QStringLiteral("Mot de passe incorect !"));
    EXPECT_FALSE(Main().has_value());
    // The third try is accepted, so the window shows and the session goes on.
    EXPECT_TRUE(codeAccesDlg().AccesValide);
    EXPECT_TRUE(frmPrincipal().isVisible());
    EXPECT_FALSE(session->termine());
}

TEST_F(MainTest, AnnulerTermine) {
    motPasse(QStringLiteral("Secret"));
    session->surModal([](QObject* form) {
        auto* dlg = qobject_cast<CodeAccesDlg*>(form);
        ASSERT_NE(dlg, nullptr);
        // Command2 cancels the dialog, and the start ends with code 0.
        QTest::mouseClick(dlg->Command2, Qt::LeftButton);
    });
    const auto code = Main();
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0);
    EXPECT_FALSE(frmPrincipal().isVisible());
}

TEST_F(MainTest, MotDePasseVideOuNullSansDialogue) {
    // No modal callback: a password dialog would fail the test.
    motPasse(QString(""));
    EXPECT_FALSE(Main().has_value());
    EXPECT_TRUE(session->formsModales().isEmpty());
}

TEST_F(MainTest, EchecDuChargementJournaliseEtTermine) {
    // A company table without its row: the window's load fails, the user is shown what the log got.
    executer(QStringLiteral("DELETE FROM InfoSociete"));
    dialogues->attendreMessageContenant(
        QStringLiteral("La table InfoSociete ne contient aucun enregistrement."));
    const auto code = Main();
    ASSERT_TRUE(code.has_value());
    // The failed load ends the start with code 1.
    EXPECT_EQ(*code, 1);
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("Form load frm principale|")));
    // The box shows the log line's text after the first '|', under the title and a line break.
    const QString ligne = journal[0].section(QLatin1Char('|'), 1);
    EXPECT_EQ(dialogues->messages().value(0), QStringLiteral("Form load frm principale\n") + ligne);
    EXPECT_FALSE(frmPrincipal().isVisible());
    EXPECT_FALSE(fenLoading().isVisible());
    // No busy state is left active after the failure.
    EXPECT_FALSE(FormBase::SablierActif());
}

} // namespace
