/*
 * Tests the main window and the about box. On the main window it covers the load (captions, tab
 * order, colours, icons), the client variants chosen from the company row, the company panel's key
 * filtering and save, closing, the rights database, missing or unreadable databases, menu buttons
 * dispatched through RegistreMenu, the help manual, the machine list and resizing. charger repeats
 * what Main sets before Load and clears FinDemandee, so a test can load again after an Unload.
 * societe and droits write the company row and a rights row before the load. dialogues and session
 * script the expected boxes, modal shows and document opens.
 */
#include "DemarrageFixture.h"

#include "Version.h"
#include "app/DroitsAcces.h"
#include "app/forms/frmAbout.h"
#include "common/ErreurExecution.h"
#include "common/LecteurTag.h"
#include "desktop/forms/Instance.h"
#include "reports/forms/FenCompteRendu.h"
#include "reports/forms/FenCrystalRep.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

namespace {

// Types a text key by key, accented letters included (QTest::keyClicks takes ASCII only).
void taper(QWidget* w, const QString& texte) {
    // The key code is the upper-cased code point and the text is the character itself: 'é' is sent
    // as key 'É' with text "é". Events are sent straight to w, so it does not need the focus.
    for (const QChar c : texte) {
        const int touche = c.toUpper().unicode();
        QKeyEvent appui(QEvent::KeyPress, touche, Qt::NoModifier, QString(c));
        QKeyEvent relache(QEvent::KeyRelease, touche, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &appui);
        QCoreApplication::sendEvent(w, &relache);
    }
}

class FrmPrincipalTest : public DemarrageFixture {
protected:
    // What Main would have set before the load.
    void preparerEtat() {
        Global().NomBase = QStringLiteral("VEZ");
        Global().CheminIni = dossier->cheminIni();
        Global().LangueCourante = QStringLiteral("FR");
    }
    void charger() {
        preparerEtat();
        Global().FinDemandee = false; // a previous unload ended the (scripted) run
        frmPrincipal().Load();
    }
    void societe(const QString& nom, const QString& ville) {
        // No WHERE clause: every row of InfoSociete is changed.
        executer(QStringLiteral("UPDATE InfoSociete SET NOM = ?, Ville = ?"), {nom, ville});
    }
    void droits(const QString& login, bool comptoir) {
        // Opens the rights database named by Global().NomBaseDroits in the fixture's folder.
        ParametresConnexion p;
        p.base = Global().NomBaseDroits;
        p.dossier = dossier->chemin();
        Connexion c(p);
        QVariantList v{login};
        // Thirteen flags follow the login, matching the 13 columns after Utilisateur. Only i ==
        // 12, the 13th, takes comptoir, and it binds to the last column, Comptoir. So droits(x,
        // false) grants everything except Comptoir.
        for (int i = 0; i < 13; ++i)
            v << (i == 12 ? comptoir : true);
        c.executer(QStringLiteral("INSERT INTO Gestionnaire (Utilisateur, Salarie, ArticleEnStock, "
                                  "JournalConsomation, Report, BadgesMaintenances, Machines, Fournisseurs, "
                                  "MouvementDeStock, Profils, Familles, Tailles, SitesEtServices, Comptoir) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   v);
    }
};

TEST_F(FrmPrincipalTest, ChargementLegendeBoutonsEtCouleurs) {
    // The journal's button with no form behind it.
    RegistreMenu::global().retirer(QStringLiteral("CmdVente"));
    charger();
    ASSERT_FALSE(frmPrincipal().baseInaccessible());
    EXPECT_TRUE(frmPrincipal().societe().estCharge());
    EXPECT_EQ(frmPrincipal().windowTitle(), QStringLiteral("Dorvane - " DORVANE_VERSION_STRING));
    // CmdImportSalarie and CmdDotation are the only captions without a leading space.
    const QList<QPair<QString, QString>> legendes{
        {QStringLiteral("CmdEmplacement"), QStringLiteral(" Salariés")},
        {QStringLiteral("CmdStock"), QStringLiteral(" Articles en Stock")},
        {QStringLiteral("CmdVente"), QStringLiteral(" Journal des consommations")},
        {QStringLiteral("CmdReport"), QStringLiteral(" Report")},
        {QStringLiteral("CmdComptoir"), QStringLiteral(" Comptoir")},
        {QStringLiteral("CmdMachines"), QStringLiteral(" Machines")},
        {QStringLiteral("CmdProfile"), QStringLiteral(" Profils")},
        {QStringLiteral("CmdSites"), QStringLiteral(" Sites et Services")},
        {QStringLiteral("CmdBadgeMainten"), QStringLiteral(" Badges Maintenances")},
        {QStringLiteral("CmdFamilles"), QStringLiteral(" Familles")},
        {QStringLiteral("CmdTailles"), QStringLiteral(" Tailles")},
        {QStringLiteral("CmdFournissueur"), QStringLiteral(" Fournisseurs")},
        {QStringLiteral("CmdMouvementStock"), QStringLiteral(" Mouvements de Stock")},
        {QStringLiteral("CmdListealarme"), QStringLiteral(" Liste des codes affaires")},
        {QStringLiteral("CmdApropos"), QStringLiteral(" Info Version")},
        {QStringLiteral("CmdInfoCom"), QStringLiteral(" Informations Société")},
        {QStringLiteral("cmdClose"), QStringLiteral(" Quitter")},
        {QStringLiteral("CmdImportSalarie"), QStringLiteral("Importation Salariés")},
        {QStringLiteral("Commandhelp"), QStringLiteral(" Aide sur Dorvane")},
        {QStringLiteral("CmdDotation"), QStringLiteral("Calcul des besoins")},
    };
    for (const auto& [nom, texte] : legendes) {
        auto* b = bouton(nom);
        ASSERT_NE(b, nullptr) << nom.toStdString();
        EXPECT_EQ(b->text(), texte) << nom.toStdString();
    }
    // Tab goes down the first column, then on to the top of the next.
    QStringList ordre;
    // The focus chain also holds non-button widgets, so only push buttons are collected, until
    // eight are gathered.
    for (QWidget* w = bouton(QStringLiteral("CmdEmplacement")); ordre.size() < 8; w = w->nextInFocusChain())
        if (qobject_cast<QPushButton*>(w))
            ordre << w->objectName();
    EXPECT_EQ(ordre, (QStringList{"CmdEmplacement", "CmdProfile", "CmdSites", "CmdBadgeMainten",
                                  "CmdComptoir", "CmdImportSalarie", "CmdListealarme", "CmdStock"}));
    // The window's blue, which SSPanel1 shares in the company panel test.
    EXPECT_EQ(frmPrincipal().palette().color(QPalette::Window), QColor(0, 143, 213));
    EXPECT_EQ(frmPrincipal().boutonsMenu().size(), 17);
    // Pictures come from the folder's "icon/"; help has none.
    EXPECT_FALSE(bouton(QStringLiteral("CmdStock"))->icon().isNull());
    EXPECT_TRUE(bouton(QStringLiteral("Commandhelp"))->icon().isNull());
    // No form registered: visible but greyed; the window's own buttons work.
    EXPECT_FALSE(bouton(QStringLiteral("CmdVente"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdApropos"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdInfoCom"))->isEnabled());
    // Hidden here, where no Dotation setting is written. VariantesClient shows it with Dotation
    // set to OUI.
    EXPECT_FALSE(bouton(QStringLiteral("CmdDotation"))->isVisibleTo(&frmPrincipal()));
    EXPECT_TRUE(Global().CheminRapports.endsWith(QStringLiteral("RPT SQL/")));
    EXPECT_GT(Global().LargeurFenPrincipale, 0);
}

TEST_F(FrmPrincipalTest, DossierIconesAbsentSansMessage) {
    // Removes the folder the menu pictures come from. The load must go on without pictures and
    // without a box.
    QDir(dossier->fichier(QStringLiteral("icon"))).removeRecursively();
    charger();
    for (QPushButton* b : frmPrincipal().boutonsMenu())
        EXPECT_TRUE(b->icon().isNull()) << b->objectName().toStdString();
    EXPECT_TRUE(dialogues->appels().isEmpty());
}

TEST_F(FrmPrincipalTest, VariantesClient) {
    // The client flags are derived from the company row at load. With this name, ClientOrmax is
    // set and the import and Listealarme buttons stay hidden even though ButtonImport is OUI.
    societe(QStringLiteral("ormax sa"), QStringLiteral("Brelaz"));
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("ButtonImport"), QStringLiteral("OUI"));
    dossier->ecrireIni(QStringLiteral("APPLICATION"), QStringLiteral("Dotation"), QStringLiteral("OUI"));
    charger();
    EXPECT_TRUE(Global().ClientOrmax);
    EXPECT_FALSE(bouton(QStringLiteral("CmdImportSalarie"))->isVisibleTo(&frmPrincipal()));
    EXPECT_FALSE(bouton(QStringLiteral("CmdListealarme"))->isVisibleTo(&frmPrincipal()));
    EXPECT_TRUE(bouton(QStringLiteral("CmdDotation"))->isVisibleTo(&frmPrincipal()));

    // The window is unloaded so the next load reads the new row. ClientOrmax going back to false
    // shows the flags are worked out again at each load.
    frmPrincipal().Unload();
    societe(QStringLiteral("Kestavon Talmer"), QStringLiteral("Brelaz"));
    charger();
    EXPECT_FALSE(Global().ClientOrmax);
    EXPECT_TRUE(Global().ClientTalmer);
    EXPECT_TRUE(bouton(QStringLiteral("CmdImportSalarie"))->isVisibleTo(&frmPrincipal()));
    EXPECT_TRUE(bouton(QStringLiteral("CmdListealarme"))->isVisibleTo(&frmPrincipal()));
}

TEST_F(FrmPrincipalTest, PanneauSocieteEnregistreEtFiltreLesTouches) {
    // NOM, Tel and Fax are made Null. Ville keeps a value, which the save must leave unchanged.
    executer(QStringLiteral("UPDATE InfoSociete SET NOM = NULL, Tel = NULL, Fax = NULL, Ville = 'Lyon'"));
    charger();
    auto& f = frmPrincipal();
    QTest::mouseClick(bouton(QStringLiteral("CmdInfoCom")), Qt::LeftButton);
    EXPECT_TRUE(f.SSPanelInfoCom->isVisibleTo(&f));
    // Black labels on the window's blue would not be readable.
    EXPECT_NE(f.SSPanelInfoCom->palette().color(QPalette::Window), QColor(0, 143, 213));
    EXPECT_EQ(f.SSPanel1->palette().color(QPalette::Window), QColor(0, 143, 213));

    f.TextTel->clear();
    // "01 a2B3-.45é" becomes "01 2345": letters, '-', '.' and 'é' are dropped, and digits and
    // spaces are kept.
    taper(f.TextTel, QStringLiteral("01 a2B3-.45é"));
    EXPECT_EQ(f.TextTel->text(), QStringLiteral("01 2345"));
    // Control keys pass.
    QTest::keyClick(f.TextTel, Qt::Key_Backspace);
    QTest::keyClick(f.TextTel, Qt::Key_Backspace);
    EXPECT_EQ(f.TextTel->text(), QStringLiteral("01 23"));
    taper(f.TextTel, QStringLiteral(" 45"));
    // TextNom starts empty because NOM was Null. Every letter, accented or not, is upper-cased as
    // it is typed.
    taper(f.TextNom, QStringLiteral("société éa"));
    EXPECT_EQ(f.TextNom->text(), QStringLiteral("SOCIÉTÉ ÉA"));
    // OK hides the panel and writes the fields to the row.
    QTest::mouseClick(f.cmdOK, Qt::LeftButton);
    EXPECT_FALSE(f.SSPanelInfoCom->isVisibleTo(&f));

    EXPECT_EQ(valeur(QStringLiteral("SELECT Tel FROM InfoSociete")).toString(), QStringLiteral("01 23 45"));
    EXPECT_EQ(valeur(QStringLiteral("SELECT NOM FROM InfoSociete")).toString(), QStringLiteral("SOCIÉTÉ ÉA"));
    // A Null field left empty stays Null.
    EXPECT_TRUE(valeur(QStringLiteral("SELECT Fax FROM InfoSociete")).isNull());
    EXPECT_EQ(valeur(QStringLiteral("SELECT Ville FROM InfoSociete")).toString(), QStringLiteral("Lyon"));
}

TEST_F(FrmPrincipalTest, FermetureEcritAdEmail) {
    // With AdEmail Null, the loaded address is an empty string.
    executer(QStringLiteral("UPDATE InfoSociete SET AdEmail = NULL"));
    charger();
    EXPECT_EQ(Global().AdresseEmail, QString());
    QTest::mouseClick(bouton(QStringLiteral("cmdClose")), Qt::LeftButton);
    EXPECT_EQ(session->codeFin(), 0);
    const QVariant v = valeur(QStringLiteral("SELECT AdEmail FROM InfoSociete"));
    // On closing, the address is written back as an empty string, not Null.
    EXPECT_FALSE(v.isNull());
    EXPECT_EQ(v.toString(), QString());
    EXPECT_EQ(frmPrincipal().connexionOuverte(), nullptr);

    executer(QStringLiteral("UPDATE InfoSociete SET AdEmail = 'achats@exemple.fr'"));
    // This second load works after the close only because charger clears FinDemandee.
    charger();
    EXPECT_EQ(Global().AdresseEmail, QStringLiteral("achats@exemple.fr"));
    // The value changed in memory after the load is the one written, and close() takes the same
    // path as the Quitter button.
    Global().AdresseEmail = QStringLiteral("magasin@exemple.fr");
    frmPrincipal().close();
    EXPECT_EQ(valeur(QStringLiteral("SELECT AdEmail FROM InfoSociete")).toString(),
              QStringLiteral("magasin@exemple.fr"));
}

// A refused save of the address still ends the program, its reason logged first.
TEST_F(FrmPrincipalTest, FermetureAdEmailRefuseJournaliseEtTermine) {
    // Aborts any update of AdEmail, so the save made while closing fails.
    executer(QStringLiteral("CREATE TRIGGER refus BEFORE UPDATE OF AdEmail ON InfoSociete "
                            "BEGIN SELECT RAISE(ABORT, 'adresse refusée'); END"));
    charger();
    QTest::mouseClick(bouton(QStringLiteral("cmdClose")), Qt::LeftButton);
    EXPECT_EQ(session->codeFin(), 0);
    EXPECT_EQ(frmPrincipal().connexionOuverte(), nullptr);
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    // The single log line names Form_Unload and the ErreurBase number, followed by SQLite's
    // reason.
    EXPECT_TRUE(
        journal[0].startsWith(QStringLiteral("Form_Unload|N°: %1 ").arg(ErreurExecution::ErreurBase)));
    EXPECT_TRUE(journal[0].contains(QStringLiteral("adresse refusée")));
}

TEST_F(FrmPrincipalTest, LecteurTagAbsentPrevientEtContinue) {
    // With this reader type set, the load shows the absent-reader text followed by a second line.
    // After OK it goes on and sets the title.
    Global().TypeLecteurBadge = 6;
    dialogues->attendreMessage(texteLecteurTagAbsent() + QStringLiteral("\nDefaut Lecteur Tag"), Reponse::OK);
    charger();
    EXPECT_FALSE(session->termine());
    EXPECT_TRUE(frmPrincipal().windowTitle().startsWith(QStringLiteral("Dorvane - ")));
}

TEST_F(FrmPrincipalTest, BaseAbsente) {
    preparerEtat();
    Global().NomBase = QStringLiteral("ABSENTE");
    Global().OptionLimitationAcces = true;
    // Registers forms behind the buttons, so the greyed buttons below come from the missing rights
    // and not from missing forms.
    enregistrerFormesFactices();
    dialogues->attendreMessage(QStringLiteral("Pas de base de donnée!"), Reponse::OK);
    frmPrincipal().Load();
    EXPECT_TRUE(frmPrincipal().baseInaccessible());
    // Opening did not create a database file for the missing name.
    EXPECT_FALSE(QFile::exists(dossier->fichier(QStringLiteral("ABSENTE.db"))));
    // The rights were never read: the buttons they govern stay closed, the others work.
    EXPECT_FALSE(bouton(QStringLiteral("CmdStock"))->isEnabled());
    EXPECT_FALSE(bouton(QStringLiteral("CmdVente"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdListealarme"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdApropos"))->isEnabled());
    // Without a connection, reading the company password throws.
    EXPECT_THROW(frmPrincipal().motPasseSociete(), ErreurExecution);
    EXPECT_TRUE(dossier->lignesJournal().value(0).contains(QStringLiteral("introuvable")));
}

// Garbage bytes for the file: the same box, OK only, and the engine's reason in the log.
TEST_F(FrmPrincipalTest, BaseIllisibleJournaliseLaRaison) {
    preparerEtat();
    // 8192 random bytes put in place of the database file.
    QByteArray octets(8192, '\0');
    for (char& o : octets)
        o = static_cast<char>(QRandomGenerator::global()->bounded(256));
    // The -wal and -shm files are removed so that SQLite opens only the bytes written below.
    for (const char* suffixe : {"-wal", "-shm"})
        QFile::remove(dossier->fichier(QStringLiteral("VEZ.db") + QLatin1String(suffixe)));
    dossier->ecrireFichier(QStringLiteral("VEZ.db"), octets);
    // The box has the title "Dorvane" and an OK button only.
    dialogues->attendreMessage(QStringLiteral("Pas de base de donnée!"), Reponse::OK,
                               QStringLiteral("Dorvane"), StyleMessage::OK);
    frmPrincipal().Load();
    EXPECT_TRUE(frmPrincipal().baseInaccessible());
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal[0].startsWith(
        QStringLiteral("Form load frm principale|N°: %1 ").arg(ErreurExecution::BaseInaccessible)));
    EXPECT_TRUE(journal[0].contains(QStringLiteral("file is not a database"))) << journal[0].toStdString();
}

TEST_F(FrmPrincipalTest, DroitsSansComptoir) {
    enregistrerFormesFactices();
    Global().OptionLimitationAcces = true;
    // A row for the current user, upper-cased, with only Comptoir refused.
    droits(DroitsAcces::UserName().toUpper(), false);
    charger();
    EXPECT_TRUE(frmPrincipal().droitsAppliques());
    for (const QString& nom : DroitsAcces::boutonsGouvernes())
        EXPECT_EQ(bouton(nom)->isEnabled(), nom != QLatin1String("CmdComptoir")) << nom.toStdString();
    // cmdClose and CmdInfoCom stay enabled whatever the rights say.
    EXPECT_TRUE(bouton(QStringLiteral("cmdClose"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdInfoCom"))->isEnabled());
}

TEST_F(FrmPrincipalTest, DroitsSansLigneOuSansLimitation) {
    enregistrerFormesFactices();
    Global().OptionLimitationAcces = true;
    // The only row is for the login "%", so the current user has no row, and every governed button
    // stays enabled.
    droits(QStringLiteral("%"), false);
    charger();
    for (const QString& nom : DroitsAcces::boutonsGouvernes())
        EXPECT_TRUE(bouton(nom)->isEnabled()) << nom.toStdString();

    frmPrincipal().Unload();
    // Without the limitation, the rights database is not even opened.
    QFile::remove(dossier->fichier(QStringLiteral("gestionnaire.db")));
    Global().OptionLimitationAcces = false;
    charger();
    EXPECT_FALSE(frmPrincipal().droitsAppliques());
    EXPECT_TRUE(bouton(QStringLiteral("CmdComptoir"))->isEnabled());
}

TEST_F(FrmPrincipalTest, BaseDesDroitsAbsenteTermine) {
    enregistrerFormesFactices();
    Global().OptionLimitationAcces = true;
    QFile::remove(dossier->fichier(QStringLiteral("gestionnaire.db")));
    // An empty expected text matches any box. After OK, the session ends and the governed buttons
    // stay closed.
    dialogues->attendreMessageContenant(QString(), Reponse::OK);
    charger();
    EXPECT_TRUE(session->termine());
    EXPECT_FALSE(bouton(QStringLiteral("CmdStock"))->isEnabled());
}

TEST_F(FrmPrincipalTest, BoutonsMenuPassentParLeRegistre) {
    int preparations = 0;
    EntreeMenu e;
    // A factory and a preparer counting its calls, so the test can tell that the form is built
    // once and prepared at each click.
    e.fabrique = [] { return new QWidget; };
    e.preparer = [&](QWidget*) { ++preparations; };
    e.affichage = AffichageMenu::Modal;
    RegistreMenu::global().enregistrer(QStringLiteral("CmdVente"), e);
    charger();
    QTest::mouseClick(bouton(QStringLiteral("CmdInfoCom")), Qt::LeftButton);
    ASSERT_TRUE(frmPrincipal().SSPanelInfoCom->isVisibleTo(&frmPrincipal()));
    QList<QObject*> montrees;
    // Each modal show reports the form it shows.
    session->surModal([&](QObject* f) { montrees << f; });
    QTest::mouseClick(bouton(QStringLiteral("CmdVente")), Qt::LeftButton);
    QTest::mouseClick(bouton(QStringLiteral("CmdVente")), Qt::LeftButton);
    EXPECT_EQ(preparations, 2);
    ASSERT_EQ(montrees.size(), 2);
    EXPECT_EQ(montrees[0], montrees[1]); // one instance
    // Opening a menu form hides the company panel first.
    EXPECT_FALSE(frmPrincipal().SSPanelInfoCom->isVisibleTo(&frmPrincipal()));
}

// " Report": the reports menu, modal over the main window, the company panel hidden first; greyed for a
// user without the right.
TEST_F(FrmPrincipalTest, ReportOuvreLeMenuDesEtatsModalSansLePanneau) {
    enregistrerFormesMenu(RegistreMenu::global());
    charger();
    QTest::mouseClick(bouton(QStringLiteral("CmdInfoCom")), Qt::LeftButton);
    ASSERT_TRUE(frmPrincipal().SSPanelInfoCom->isVisibleTo(&frmPrincipal()));
    QList<QObject*> montrees;
    // The callback runs while the form is shown modally. It checks the reports menu is loaded with
    // the main window as its modal owner, then unloads it so the modal returns.
    session->surModal([&](QObject* f) {
        montrees << f;
        EXPECT_TRUE(Instance<FenCompteRendu>().estCharge());
        EXPECT_EQ(Instance<FenCompteRendu>().proprietaireModal(), &frmPrincipal());
        Instance<FenCompteRendu>().Unload();
    });
    QTest::mouseClick(bouton(QStringLiteral("CmdReport")), Qt::LeftButton);
    EXPECT_EQ(montrees, QList<QObject*>{&Instance<FenCompteRendu>()});
    EXPECT_FALSE(frmPrincipal().SSPanelInfoCom->isVisibleTo(&frmPrincipal()));

    frmPrincipal().Unload();
    Global().OptionLimitationAcces = true;
    // A row for the current user with every right, including Comptoir.
    droits(DroitsAcces::UserName().toUpper(), true);
    ParametresConnexion p;
    p.base = Global().NomBaseDroits;
    p.dossier = dossier->chemin();
    // Then Report is refused for every row, so only CmdReport is greyed.
    Connexion(p).executer(QStringLiteral("UPDATE Gestionnaire SET Report = ?"), {false});
    charger();
    EXPECT_FALSE(bouton(QStringLiteral("CmdReport"))->isEnabled());
    EXPECT_TRUE(bouton(QStringLiteral("CmdVente"))->isEnabled());
    DetruireInstance<FenCrystalRep>();
}

// The window opens on its first menu button: a Space pressed at once opens nothing and never ends the
// program.
TEST_F(FrmPrincipalTest, FocusInitialSurLePremierBoutonDuMenu) {
    EntreeMenu e;
    e.fabrique = [] { return new QWidget; };
    e.affichage = AffichageMenu::Modal;
    // Registered as a modal form, so a Space on this button would only open it.
    RegistreMenu::global().enregistrer(QStringLiteral("CmdEmplacement"), e);
    charger();
    auto& f = frmPrincipal();
    f.Show();
    // Waits for the window to be active, because focus is only given to an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), bouton(QStringLiteral("CmdEmplacement")));
    // The focus is not on cmdClose, where a Space would end the program.
    EXPECT_NE(QApplication::focusWidget(), f.cmdClose);
}

TEST_F(FrmPrincipalTest, AideOuvreLeManuel) {
    charger();
    // The manual has no NL variant yet, so with NL set the plain manual is opened.
    const QString manuel = dossier->fichier(QStringLiteral("documents/mu_quorel.pdf"));
    dossier->ecrireFichier(QStringLiteral("documents/mu_quorel.pdf"), QByteArray("%PDF-1.4\n"));
    Global().LangueCourante = QStringLiteral("NL");
    session->attendreOuvrirDocument(manuel);
    QTest::mouseClick(bouton(QStringLiteral("Commandhelp")), Qt::LeftButton);

    // Once mu_quorelNL.pdf exists, the NL language picks it over the plain one.
    dossier->ecrireFichier(QStringLiteral("documents/mu_quorelNL.pdf"), QByteArray("%PDF-1.4\n"));
    session->attendreOuvrirDocument(dossier->fichier(QStringLiteral("documents/mu_quorelNL.pdf")));
    QTest::mouseClick(bouton(QStringLiteral("Commandhelp")), Qt::LeftButton);

    // A manual no program opens: a box names it.
    Global().LangueCourante = QStringLiteral("FR");
    // The open is scripted to fail. The box names the manual by its native path, followed by a
    // period.
    session->attendreOuvrirDocument(manuel, false);
    dialogues->attendreMessage(QStringLiteral("Aucun programme ne peut ouvrir le manuel ") +
                               QDir::toNativeSeparators(manuel) + u'.');
    QTest::mouseClick(bouton(QStringLiteral("Commandhelp")), Qt::LeftButton);
    dialogues->verifierTout();

    // Missing manual: nothing at all (an unexpected box would fail the test).
    QFile::remove(manuel);
    QTest::mouseClick(bouton(QStringLiteral("Commandhelp")), Qt::LeftButton);
    // Three clicks tried an open, the failed one included. The click with the manual missing
    // attempts none.
    EXPECT_EQ(session->documentsOuverts().size(), 3);
}

TEST_F(FrmPrincipalTest, ListeDesMachinesEnOrdreNumerique) {
    charger();
    EXPECT_EQ(frmPrincipal().ListeDesMachinesAutorise(), QString());
    for (int no : {12, 3, 7})
        executer(QStringLiteral("INSERT INTO Machines (NoMachine, Location, NbEmplacement, NbPorte, Type, "
                                "Chargement) VALUES (?, 'Atelier', 10, 1, 1, 'ETAGE')"),
                 {no});
    // Inserted as 12, 3, 7 and listed as "3,7,12", in numeric order; text order would give
    // "12,3,7".
    EXPECT_EQ(frmPrincipal().ListeDesMachinesAutorise(), QStringLiteral("3,7,12"));
    // After the window's connection is closed it still answers, on a connection of its own.
    frmPrincipal().Unload();
    EXPECT_EQ(frmPrincipal().ListeDesMachinesAutorise(), QStringLiteral("3,7,12"));
}

TEST_F(FrmPrincipalTest, RedimensionnementCentreLesPanneaux) {
    charger();
    frmPrincipal().resize(1200, 900);
    frmPrincipal().show();
    QCoreApplication::processEvents();
    const QRect r = frmPrincipal().SSPanel1->geometry();
    // Centred with integer division: left = (window width − panel width) / 2, and the same for
    // top.
    EXPECT_EQ(r.left(), (frmPrincipal().width() - r.width()) / 2);
    EXPECT_EQ(r.top(), (frmPrincipal().height() - r.height()) / 2);

    // At its smallest every button is whole.
    frmPrincipal().resize(frmPrincipal().minimumSize());
    QCoreApplication::processEvents();
    for (QPushButton* b : frmPrincipal().SSPanel1->findChildren<QPushButton*>()) {
        // Each button's rectangle, mapped into the window's coordinates, must lie fully inside the
        // window.
        const QRect place(b->mapTo(&frmPrincipal(), QPoint(0, 0)), b->size());
        EXPECT_TRUE(frmPrincipal().rect().contains(place)) << b->objectName().toStdString();
    }
}

// ---------------------------------------------------------------------------------------------------

class FrmAboutTest : public DemarrageFixture {};

TEST_F(FrmAboutTest, LegendeVersionEtTouches) {
    // The title and labels come from the version macros.
    frmAbout about;
    about.Load();
    about.show();
    EXPECT_EQ(about.windowTitle(), QStringLiteral("A propos de Dorvane"));
    EXPECT_EQ(about.lblVersion->text(), QStringLiteral("Version " DORVANE_VERSION_STRING));
    EXPECT_EQ(about.lblTitle->text(), QStringLiteral(DORVANE_FILE_DESCRIPTION));
    // F1 alone and Shift+Ctrl+F1 do nothing; Shift+F1 opens the settings file.
    QTest::keyClick(&about, Qt::Key_F1);
    QTest::keyClick(&about, Qt::Key_F1, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(session->documentsOuverts().isEmpty());
    session->attendreOuvrirDocument(dossier->fichier(QStringLiteral("automat.ini")));
    // The key is sent to the OK button, so the shortcut works even when a child of the box has the
    // key.
    QTest::keyClick(about.cmdOK, Qt::Key_F1, Qt::ShiftModifier);
    EXPECT_EQ(session->documentsOuverts().size(), 1);
}

TEST_F(FrmAboutTest, MiseAJourNeTermineQueSiElleDemarre) {
    frmAbout about;
    about.Load();
    // Missing: nothing.
    QTest::mouseClick(about.Command1, Qt::LeftButton);
    EXPECT_TRUE(session->programmesDemarres().isEmpty());

    dossier->ecrireFichier(QStringLiteral("DVUpdate.exe"), QByteArray("MZ"));
    const QString chemin = dossier->fichier(QStringLiteral("DVUpdate.exe"));
    // Scripted as a start that fails: the program goes on.
    session->attendreDemarrerProgramme(chemin, false);
    QTest::mouseClick(about.Command1, Qt::LeftButton);
    EXPECT_FALSE(session->termine());

    // A start that succeeds ends the session with code 0.
    session->attendreDemarrerProgramme(chemin, true);
    QTest::mouseClick(about.Command1, Qt::LeftButton);
    EXPECT_EQ(session->codeFin(), 0);
}

TEST_F(FrmAboutTest, BoutonInfoVersionOuvreLaBoite) {
    // Sets the ini path before the main window's load, which needs it.
    Global().CheminIni = dossier->cheminIni();
    frmPrincipal().Load();
    QObject* montree = nullptr;
    session->surModal([&](QObject* f) { montree = f; });
    QTest::mouseClick(bouton(QStringLiteral("CmdApropos")), Qt::LeftButton);
    ASSERT_NE(qobject_cast<frmAbout*>(montree), nullptr);
}

} // namespace
