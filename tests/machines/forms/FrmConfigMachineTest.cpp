/*
 * Drives the machine configuration window and its locker counterpart against a test database
 * seeded with three machines, opening them through the menu registry as a user would. Each modal
 * show is caught by the scripted session, whose hook shows and activates the form and hands it to
 * the test's callback, so every check runs while the form is on screen. A double click on a row
 * stays in the window or passes to the other one, depending on the row's loading, and the close
 * button first returns to the list, then hides the window. The tests also cover stale lists,
 * unreadable tables, null fields, a 300-row list, a failing activation and translation by language
 * file and by F12.
 */
#include "machines/forms/FrmConfigMachine.h"
#include "machines/forms/FrmConfigMachineCasier.h"

#include "app/forms/RegistreMenu.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/BoutonMultiligne.h"
#include "desktop/forms/Instance.h"
#include "desktop/forms/ProgessBarre.h"
#include "support/CouvertureLangues.h"
#include "support/DossierDeTest.h"
#include "support/FormeSurBase.h"
#include "support/ServiceSessionScripte.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A null QVariant of string type, so that the bound column is stored as NULL rather than as an
// empty string; used for the type, loading and place of machine 30.
const QVariant Nul = QVariant(QMetaType::fromType<QString>());

class FrmConfigMachineTest : public FormeSurBaseTest {
protected:
    void SetUp() override {
        FormeSurBaseTest::SetUp();
        // Rows come in number order 3, 7, 11: machine 3 of type 2 has a real picture, machine 7 of
        // type 10 is the locker machine whose picture file holds text, and machine 11 has its
        // loading in lower case.
        machine(3, 2, QStringLiteral("ETAGE"), QStringLiteral("Hall B"));
        machine(7, 10, QStringLiteral("CASIER"), QStringLiteral("Vestiaire"));
        machine(11, 3, QStringLiteral("casier"), QStringLiteral("Atelier"));
        QImage modele(60, 90, QImage::Format_RGB32);
        modele.fill(Qt::darkCyan);
        // Saved with an upper-case name, so that the window finds it only if its lookup ignores
        // case.
        ASSERT_TRUE(modele.save(dossier->fichier(QStringLiteral("MOD-2.JPG")), "JPG"));
        dossier->ecrireFichier(QStringLiteral("mod-10.jpg"), "pas une image");
        // Registered last, so that the "CmdMachines" entry exists when ouvrirDuMenu calls it.
        enregistrerFormesMenu(registre);
    }
    void TearDown() override {
        registre.vider();
        // Both instances are destroyed, so each test starts from fresh windows; within a test,
        // fm() and fc() keep returning the same loaded objects.
        DetruireInstance<FrmConfigMachineCasier>();
        DetruireInstance<FrmConfigMachine>();
        FormeSurBaseTest::TearDown();
    }
    void machine(int no, const QVariant& type, const QVariant& chargement, const QVariant& lieu) {
        // Every machine gets 90 places and 5 doors; only the number, type, loading and place vary,
        // and the last three may be Nul.
        base->executer(
            QStringLiteral("INSERT INTO Machines (NoMachine, Type, Chargement, Location, NbEmplacement, "
                           "NbPorte) VALUES (?, ?, ?, ?, 90, 5)"),
            {no, type, chargement, lieu});
    }
    FrmConfigMachine& fm() { return Instance<FrmConfigMachine>(); }
    FrmConfigMachineCasier& fc() { return Instance<FrmConfigMachineCasier>(); }

    // Opens the machine window from the menu; `utilisateur` plays each modal show, by form, while the
    // form is shown and active.
    void ouvrirDuMenu(const std::function<void(FormeMachine&)>& utilisateur) {
        // The hook runs for every modal show during registre.ouvrir, including the locker window
        // reached by a double click and the machine window shown again from it, so `utilisateur`
        // is called once per show.
        session.surModal([&](QObject* o) {
            auto* f = qobject_cast<FormeMachine*>(o);
            // A failed ASSERT here leaves this hook only, not the test.
            ASSERT_NE(f, nullptr);
            f->show();
            f->activateWindow();
            // The platform may call it active before the activation has reached it.
            ASSERT_TRUE(QTest::qWaitFor([f] { return QApplication::activeWindow() == f; }));
            utilisateur(*f);
        });
        // From the main window, active, as the menu is clicked.
        principale.show();
        principale.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principale));
        // The main window, active, becomes the owner that proprietaireModal() reports. ouvrir
        // returns true whenever the entry exists, even when the window then fails to load.
        ASSERT_TRUE(registre.ouvrir(QStringLiteral("CmdMachines"), &principale));
    }
    static void doubleClic(FormeMachine& f, int ligne) {
        // Clicks column 1 of the row, then double clicks the same point. The first click makes the
        // row current, because the handler works from the list's current record, as the direct
        // DataGrid1_DblClick calls after allerALaMachine show.
        const QRect r = f.DataGrid1->visualRect(f.DataGrid1->model()->index(ligne, 1));
        QTest::mouseClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(f.DataGrid1->viewport(), Qt::LeftButton, {}, r.center());
    }
    // The list's captions, then its numbers.
    static QStringList liste(const FormeMachine& f) {
        QStringList l;
        // Four header captions, then column 0 of every row; with the seeded machines this gives
        // the captions followed by "3", "7", "11".
        for (int c = 0; c < 4; ++c)
            l << f.DataGrid1->model()->headerData(c, Qt::Horizontal).toString();
        for (int r = 0; r < f.DataGrid1->model()->rowCount(); ++r)
            l << f.DataGrid1->model()->index(r, 0).data().toString();
        return l;
    }
    // The list state: the list alone, "Fermer" (Msg(1)).
    static void enListe(const FormeMachine& f) {
        EXPECT_FALSE(f.dispositionAffichee());
        EXPECT_TRUE(f.DataGrid1->isVisible());
        // Every widget of the machine view must be hidden and the grid alone shown. The close
        // button carries Msg(1), the plain close, where the machine view shows Msg(3).
        for (QWidget* w :
             std::initializer_list<QWidget*>{f.MSFlexGrid1, f.Label3, f.CmdModeConfig, f.CmdEnregiConfig,
                                             f.CmdRmplir, f.Command1, f.Command2})
            EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_EQ(f.cmdClose->text(), Global().msg(1));
    }

    // The owner passed to the menu, the registry filled in SetUp, and the session whose hook plays
    // each modal show.
    QWidget principale;
    RegistreMenu registre;
    ServiceSessionScripte session;
};

} // namespace

TEST_F(FrmConfigMachineTest, ListeImagesEtagesColonnesEtLesDeuxSensDeFermer) {
    // Set before opening, to check that opening the window clears it.
    fm().ModeConfig = true;
    int ouvertures = 0;
    ouvrirDuMenu([&](FormeMachine& f) {
        ++ouvertures;
        EXPECT_FALSE(fm().ModeConfig);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuration machine"));
        // Its own size; on a screen too low for it, the screen's height, its contents scrolling.
        const QRect zone = f.screen()->availableGeometry();
        // frameGeometry().height() - height() is the title bar and borders, so the 800-pixel
        // client fits only if the available height covers both. For example, 30 pixels of
        // decoration fit in 1040 available pixels but not in 820.
        if (zone.height() >= 800 + f.frameGeometry().height() - f.height())
            EXPECT_EQ(f.size(), QSize(818, 800));
        else
            EXPECT_EQ(f.frameGeometry().height(), zone.height());
        EXPECT_TRUE(Global().ConfigMachineOuverte);
        EXPECT_EQ(liste(f), (QStringList{"Numéro", "Type", "Nbre casier", "Location", "3", "7", "11"}));
        enListe(f);
        EXPECT_TRUE(f.Command3->isVisible());
        EXPECT_FALSE(f.Command4->isVisible() || fm().SSPanel3->isVisible());
        // Row 0 is machine 3, whose place is Hall B.
        EXPECT_EQ(f.Label3->text(), QStringLiteral("Contenu machine Hall B"));
        // "MOD-2.JPG" found whatever its case; "mod-10.jpg" is no picture, "mod-3.jpg" missing.
        EXPECT_FALSE(f.Picture1->pixmap().isNull());
        // The picture follows the current record without a click: MoveNext reaches machine 7,
        // whose mod-10.jpg holds text, so the picture is cleared; MoveFirst brings back MOD-2.JPG.
        f.listeMachines().MoveNext();
        EXPECT_TRUE(f.Picture1->pixmap().isNull());
        f.listeMachines().MoveFirst();
        EXPECT_FALSE(f.Picture1->pixmap().isNull());

        doubleClic(f, 0);
        // Three values packed as digits: 321 reads machine 3, type 2, view mode 1.
        EXPECT_EQ(fm().NoMachineCourante * 100 + fm().TypeMachineCourante * 10 + fm().ModeVue, 321);
        EXPECT_TRUE(f.dispositionAffichee());
        EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Autre Machine"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{f.MSFlexGrid1, fm().SSPanel3, f.Label3, f.CmdModeConfig,
                                             f.CmdRmplir, f.Command1, f.Command2, f.Command3})
            EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        EXPECT_FALSE(f.DataGrid1->isVisible() || f.CmdEnregiConfig->isVisible());
        // The first close goes back to the list, the window stays.
        QTest::mouseClick(f.cmdClose, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        enListe(f);
        // Leaving the machine view also hides these two panels.
        EXPECT_FALSE(fm().SSPanel3->isVisible() || fm().SSPanel2[1]->isVisible());

        // "casier" is no locker machine: its columns open here; Esc is the close button.
        doubleClic(f, 2);
        // 32 reads type 3 and view mode 2: the lower-case loading keeps the machine in this
        // window, and the locker window is never created.
        EXPECT_EQ(fm().TypeMachineCourante * 10 + fm().ModeVue, 32);
        EXPECT_TRUE(f.MSFlexGrid1->isVisible());
        EXPECT_EQ(InstanceExistante<FrmConfigMachineCasier>(), nullptr);
        QTest::keyClick(f.MSFlexGrid1, Qt::Key_Escape);
        enListe(f);
        QTest::mouseClick(f.cmdClose, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
        EXPECT_FALSE(Global().ConfigMachineOuverte);
    });
    // Once the hook returns, the window is hidden but stays loaded, so the next opening reuses it.
    EXPECT_TRUE(fm().estCharge());

    // Opened again: the list is not read again, the title follows its current row.
    machine(12, 1, QStringLiteral("ETAGE"), QStringLiteral("Quai"));
    ouvrirDuMenu([&](FormeMachine& f) {
        ++ouvertures;
        // The current row stayed on machine 11, the last one double clicked, so the title names
        // Atelier.
        EXPECT_EQ(f.Label3->text(), QStringLiteral("Contenu machine Atelier"));
        // Machine 12 was inserted after the first load, yet the list still holds three rows.
        EXPECT_EQ(f.DataGrid1->model()->rowCount(), 3);
        QTest::keyClick(f.DataGrid1, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(ouvertures, 2);
    EXPECT_EQ(Global().msg(1), QStringLiteral("Fermer"));
    EXPECT_EQ(Global().msg(3), QStringLiteral("Autre Machine"));
    // These widgets get their text at run time. For each one, in both windows, clesManquantes must
    // report no missing language key.
    const QStringList dynamiques{"cmdClose", "Label3", "Label4", "Label5"};
    for (QWidget* f : std::initializer_list<QWidget*>{&fm(), &fc()})
        EXPECT_TRUE(clesManquantes(f, dynamiques).isEmpty())
            << clesManquantes(f, dynamiques).join(u'\n').toStdString();
}

TEST_F(FrmConfigMachineTest, CasierPasseALaFenetreCasierEtRevient) {
    fc().Load();
    // Loaded in advance and put in config mode, to check that being opened from the machine window
    // clears that mode.
    fc().ModeConfig = true;
    int tour = 0;
    ouvrirDuMenu([&](FormeMachine& f) {
        ++tour;
        // Every show, of either window, is owned by the main window given to the menu.
        EXPECT_EQ(f.proprietaireModal(), &principale);
        if (tour == 1) {
            doubleClic(f, 1); // machine 7, "CASIER"
        } else if (tour == 2) {
            // The locker window on machine 7, the machine window hidden.
            EXPECT_EQ(&f, &fc());
            EXPECT_FALSE(fm().isVisible());
            EXPECT_FALSE(fc().ModeConfig);
            // 72 reads machine 7 and view mode 2; the locker window's own list has moved to
            // machine 7, at AbsolutePosition 1.
            EXPECT_EQ(f.NoMachineCourante * 10 + f.ModeVue, 72);
            EXPECT_EQ(f.listeMachines().AbsolutePosition(), 1);
            EXPECT_TRUE(f.dispositionAffichee());
            EXPECT_TRUE(f.MSFlexGrid1->isVisible() && f.CmdModeConfig->isVisible() &&
                        f.Command4->isVisible());
            EXPECT_FALSE(f.DataGrid1->isVisible() || f.Command3->isVisible());
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Autre Machine"));
            EXPECT_EQ(f.Label3->text(), QStringLiteral("Contenu machine Vestiaire"));
            EXPECT_TRUE(fc().Command5->isVisible() && fc().OptionRefFour->isChecked());
            QTest::mouseClick(f.cmdClose, Qt::LeftButton);
            enListe(f);
            // Machine 3 goes back to the machine window.
            doubleClic(f, 0);
            EXPECT_FALSE(f.isVisible());
        } else {
            EXPECT_EQ(&f, &fm());
            EXPECT_EQ(f.NoMachineCourante * 10 + f.ModeVue, 31);
            EXPECT_TRUE(f.MSFlexGrid1->isVisible());
            // The first close goes back to the list; the second hides the window and ends the menu
            // opening.
            QTest::mouseClick(f.cmdClose, Qt::LeftButton);
            QTest::mouseClick(f.cmdClose, Qt::LeftButton);
        }
    });
    EXPECT_EQ(tour, 3);
    EXPECT_FALSE(fm().isVisible() || fc().isVisible());
    EXPECT_FALSE(Global().ConfigMachineOuverte);

    // Two closes in the locker window are back at the menu.
    tour = 0;
    ouvrirDuMenu([&](FormeMachine& f) {
        // Round 1 opens machine 7 from the machine window; round 2 is the locker window.
        if (++tour == 1) {
            doubleClic(f, 1);
            return;
        }
        QTest::mouseClick(f.cmdClose, Qt::LeftButton);
        EXPECT_TRUE(f.isVisible());
        QTest::mouseClick(f.cmdClose, Qt::LeftButton);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(tour, 2);
    EXPECT_FALSE(Global().ConfigMachineOuverte);
    // Both windows stay loaded after their shows end.
    EXPECT_TRUE(fm().estCharge() && fc().estCharge());
}

TEST_F(FrmConfigMachineTest, RienNOuvreSansLigneNiMachineNiListeLisible) {
    // Machine 20 comes after the locker window read its list, machine 21 after the machine window's.
    fc().Load();
    machine(20, 10, QStringLiteral("CASIER"), QStringLiteral("Neuf"));
    fm().Show();
    machine(21, 1, QStringLiteral("ETAGE"), QStringLiteral("Neuf aussi"));
    // The machine window's list holds 20 but the locker window's does not, so the double click
    // opens nothing and the machine window stays on its list.
    ASSERT_TRUE(fm().allerALaMachine(20));
    fm().DataGrid1_DblClick();
    EXPECT_TRUE(fm().isVisible());
    enListe(fm());
    // 21 came after the machine window read its list, so it cannot be reached, and the record
    // stays on 20.
    EXPECT_FALSE(fm().allerALaMachine(21));
    EXPECT_EQ(fm().listeMachines().Field(QStringLiteral("NoMachine")).toInt(), 20);
    fc().Unload();
    // Reloading reads machine 21. Its double click must reach the machine window, whose list lacks
    // 21, so nothing opens either, and neither window has a current machine, so the sum is 0.
    fc().Show();
    ASSERT_TRUE(fc().allerALaMachine(21));
    fc().DataGrid1_DblClick();
    EXPECT_TRUE(fc().isVisible());
    enListe(fc());
    EXPECT_EQ(fc().NoMachineCourante + fm().NoMachineCourante, 0);
    // Neither Show nor the failed double clicks went through a modal show.
    EXPECT_TRUE(session.formsModales().isEmpty());
    fc().Unload();

    // The locker window's list unreadable: its error, the machine window stays on its list; then the
    // machine window's: its error, and no window.
    base->executer(QStringLiteral("ALTER TABLE Machines RENAME TO MachinesX"));
    const QString erreur = QString::number(ErreurExecution::ErreurBase) + u' ';
    // Set before each action that raises it: a message containing the base-error number followed
    // by a space.
    dialogues.attendreMessageContenant(erreur);
    ASSERT_TRUE(fm().allerALaMachine(7));
    // The machine window still holds the list read before the rename, so it reaches machine 7, but
    // loading the locker window fails and it stays unloaded.
    fm().DataGrid1_DblClick();
    EXPECT_FALSE(fc().estCharge());
    enListe(fm());
    fm().Unload();
    dialogues.attendreMessageContenant(erreur);
    // The entry is found, so ouvrir returns true, but the machine window fails to load and the
    // open flag stays false.
    ASSERT_TRUE(registre.ouvrir(QStringLiteral("CmdMachines"), &principale));
    EXPECT_FALSE(fm().estCharge());
    EXPECT_FALSE(Global().ConfigMachineOuverte);

    // An empty list: nothing to open, the title without a place, no picture.
    base->executer(QStringLiteral("ALTER TABLE MachinesX RENAME TO Machines"));
    base->executer(QStringLiteral("DELETE FROM Machines"));
    ouvrirDuMenu([&](FormeMachine& f) {
        EXPECT_EQ(f.Label3->text(), QStringLiteral("Contenu machine "));
        EXPECT_TRUE(f.Picture1->pixmap().isNull());
        f.DataGrid1_DblClick();
        enListe(f);
        f.cmdClose->click();
    });
    // One modal show since the count was last checked empty, the one in this opening.
    EXPECT_EQ(session.formsModales().size(), 1);
    // None of these failures writes to the log.
    EXPECT_TRUE(dossier->lignesJournal().isEmpty());
}

TEST_F(FrmConfigMachineTest, ValeursNullesTroisCentsMachinesEtActivationEnEchec) {
    // Null type, place and loading among 300 machines: no picture ("mod-.jpg"), opened by column.
    machine(30, Nul, Nul, Nul);
    // Machines 100 to 395 add 296 rows, for 300 with the seeded three and machine 30; their types
    // run from 1 to 5.
    for (int no = 100; no < 396; ++no)
        machine(no, 1 + no % 5, QStringLiteral("ETAGE"), QStringLiteral("Allée %1").arg(no));
    ouvrirDuMenu([&](FormeMachine& f) {
        EXPECT_EQ(f.DataGrid1->model()->rowCount(), 300);
        ASSERT_TRUE(f.allerALaMachine(30));
        EXPECT_TRUE(f.Picture1->pixmap().isNull());
        f.DataGrid1_DblClick();
        // 2 reads type 0 and view mode 2: the null type counts as 0, and the machine opens by
        // column.
        EXPECT_EQ(fm().TypeMachineCourante * 10 + fm().ModeVue, 2);
        EXPECT_EQ(f.Label3->text(), QStringLiteral("Contenu machine "));
        f.cmdClose->click();
        f.listeMachines().MoveLast();
        doubleClic(f, 299);
        // The list is in number order, so row 299 is machine 395.
        EXPECT_EQ(f.NoMachineCourante, 395);
        f.cmdClose->click();
        f.cmdClose->click();
    });

    // A list without Location: the activation stops at the title and says so in the log.
    fm().Unload();
    base->executer(QStringLiteral("ALTER TABLE Machines RENAME COLUMN Location TO Lieu"));
    ouvrirDuMenu([&](FormeMachine& f) {
        EXPECT_TRUE(f.Label3->text().isEmpty());
        f.cmdClose->click();
    });
    const QStringList journal = dossier->lignesJournal();
    // Exactly one log line, prefixed with the form and its activation event.
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal.first().startsWith(QStringLiteral("frmconfigmachine Form_Activate|N°: ")))
        << journal.first().toStdString();
}

TEST_F(FrmConfigMachineTest, TraductionsAChaqueActivationEtF12) {
    // Nine more machines; 103, 106 and 109 load by COLONNE, and each place holds a comma.
    for (int no = 1; no <= 9; ++no)
        machine(100 + no, 1 + no % 5, no % 3 ? QStringLiteral("ETAGE") : QStringLiteral("COLONNE"),
                QStringLiteral("Hall %1, Lyon").arg(no));
    // French: the machine window translates itself at each activation, the locker window does not.
    dossier->ecrireFichier(QStringLiteral("essai.lng"),
                           "[FrmConfigMachine]\nCmdRmplir.Caption=Fiche A\n"
                           "[FrmConfigMachineCasier]\nCmdRmplir.Caption=Fiche B\n");
    Global().FichierLangue = dossier->fichier(QStringLiteral("essai.lng"));
    fc().Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fc()));
    // The locker window keeps its built-in French caption, although the file gives "Fiche B".
    EXPECT_EQ(fc().CmdRmplir->text(), QStringLiteral("Fiche de réapprovisionnement"));
    fc().grab().save(fichierDeTest(QStringLiteral("dorvane-frmconfigmachinecasier-fr.png")));
    fc().Unload();
    ouvrirDuMenu([&](FormeMachine& f) {
        EXPECT_EQ(f.CmdRmplir->text(), QStringLiteral("Fiche A"));
        f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmconfigmachine-fr.png")));
        f.cmdClose->click();
    });
    // Both windows are destroyed, so the Dutch run builds them anew.
    DetruireInstance<FrmConfigMachine>();
    DetruireInstance<FrmConfigMachineCasier>();

    // The language, its file, the messages and the ini setting all switch to NL before the
    // opening.
    Global().LangueCourante = QStringLiteral("NL");
    Global().FichierLangue = dossier->fichier(QStringLiteral("nederlands.lng"));
    Global().Msg = MODTranslate::TextesMessages(QStringLiteral("NL"));
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), QStringLiteral("NL"));
    int tour = 0;
    ouvrirDuMenu([&](FormeMachine& f) {
        ++tour;
        if (tour == 1) {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuratie automaat"));
            EXPECT_EQ(liste(f).mid(0, 4), (QStringList{"Nummer", "Type", "Aantal lockers", "Locatie"}));
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Sluiten"));
            EXPECT_EQ(Global().msg(1), QStringLiteral("Sluiten"));
            // Row 0 is still machine 3, Hall B, with the Dutch prefix.
            EXPECT_EQ(f.Label3->text(), QStringLiteral("Inhoud Vendaklar Hall B"));
            f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmconfigmachine-nl.png")));
            doubleClic(f, 0);
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Andere Vendaklar"));
            f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmconfigmachine-etages-nl.png")));
            // F12: French, then Dutch again, the close button keeping its meaning.
            QTest::keyClick(f.MSFlexGrid1, Qt::Key_F12);
            EXPECT_EQ(Global().LangueCourante, QStringLiteral("FR"));
            // In the machine view the close button shows Msg(3) in each language, not Msg(1).
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Autre Machine"));
            EXPECT_EQ(f.CmdRmplir->text(), QStringLiteral("Fiche de réapprovisionnement"));
            QTest::keyClick(f.MSFlexGrid1, Qt::Key_F12);
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Andere Vendaklar"));
            EXPECT_EQ(f.CmdRmplir->text(), QStringLiteral("Bevoorradingsblad"));
            f.cmdClose->click();
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Sluiten"));
            // Row 1 is machine 7, which opens the locker window as round two.
            doubleClic(f, 1);
        } else {
            EXPECT_EQ(f.windowTitle(), QStringLiteral("Configuratie lockerautomaat"));
            EXPECT_EQ(liste(f).mid(0, 4), (QStringList{"Nummer", "Type", "Aantal lockers", "Locatie"}));
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Andere Vendaklar"));
            EXPECT_EQ(fc().OptionRefFour->text(), QStringLiteral("Ref. leverancier"));
            f.cmdClose->click();
            // Back on its list, the locker window also shows Msg(1).
            EXPECT_EQ(f.cmdClose->text(), QStringLiteral("Sluiten"));
            f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmconfigmachinecasier-nl.png")));
            f.cmdClose->click();
        }
    });
    EXPECT_EQ(tour, 2);
    // The messages stay Dutch, since F12 was pressed twice.
    EXPECT_EQ(Global().msg(3), QStringLiteral("Andere Vendaklar"));
}
