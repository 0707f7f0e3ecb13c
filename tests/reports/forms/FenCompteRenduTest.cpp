/*
 * Drives the report menu FenCompteRendu through its shared instance, with the clock fixed by
 * aujourdhui. The tests check what Load sets up, and how the date shortcuts and the date dialog
 * fill the two period boxes and raise the global EtatDepuisCompteRendu flag. They also check when
 * leaving a box warns, how the customer variant and F12 change the menu, and which period the
 * viewer FenCrystalRep prints. Before each test the fixture fixes the day; afterwards it destroys
 * the menu, viewer and calendar and gives the real clock back. A second fixture runs the profile
 * list against both database backends.
 */
#include "reports/forms/FenCompteRendu.h"

#include "BaseDeTest.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "desktop/forms/Calendrier.h"
#include "desktop/forms/Instance.h"
#include "reports/forms/FenCrystalRep.h"
#include "support/CouvertureLangues.h"
#include "support/DossierDeTest.h"
#include "support/FormeSurBase.h"
#include "support/ServiceSessionScripte.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Replaces the application clock so every "now" reads 10:00 on the given day; an empty function,
// as in TearDown, gives the real clock back.
void aujourdhui(const QDate& jour) {
    FnWendrox::definirHorloge([jour] { return QDateTime(jour, QTime(10, 0)); });
}

FenCompteRendu& menu() {
    return Instance<FenCompteRendu>();
}

// Joins both boxes as "start - end", the form every expectation below compares against.
QString periode() {
    return menu().TextDebut->text() + QStringLiteral(" - ") + menu().TextFin->text();
}

// Loading the menu also loads the viewer, and the date dialog may have been opened, so all three
// are destroyed for the next test to start from fresh instances.
void detruireFormes() {
    DetruireInstance<FenCompteRendu>();
    DetruireInstance<FenCrystalRep>();
    DetruireInstance<Calendrier>();
}

class FenCompteRenduTest : public FormeSurBaseTest {
protected:
    void SetUp() override {
        FormeSurBaseTest::SetUp();
        aujourdhui(QDate(2028, 3, 14)); // a Tuesday
    }
    void TearDown() override {
        detruireFormes();
        FnWendrox::definirHorloge({});
        session.verifierTout();
        FormeSurBaseTest::TearDown();
    }
    void montrer() {
        // Showing the window is not enough; it must also be active before the focus and mouse
        // steps below.
        menu().Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&menu()));
    }
    ServiceSessionScripte session;
};

} // namespace

TEST_F(FenCompteRenduTest, OpensOnLastMonthByReferenceOnBlueWithEveryReportButtonEnabled) {
    montrer();
    FenCompteRendu& f = menu();
    // With today 14/03/2028, last month runs from 01/02 to 29/02, since 2028 is a leap year.
    EXPECT_EQ(periode(), QStringLiteral("01/02/2028 - 29/02/2028"));
    EXPECT_TRUE(Global().EtatDepuisCompteRendu);
    EXPECT_TRUE(f.SSOption2->isChecked());
    for (QWidget* w :
         std::initializer_list<QWidget*>{&f, f.Frame1, f.Frame2, f.Frame3, f.SSOption1, f.SSOption2}) {
        EXPECT_EQ(w->palette().color(w->backgroundRole()), QColor(0, 116, 177))
            << qPrintable(w->objectName());
        EXPECT_TRUE(w->autoFillBackground()) << qPrintable(w->objectName());
    }
    // Loading the menu also loads the viewer but leaves it hidden.
    EXPECT_TRUE(Instance<FenCrystalRep>().estCharge());
    EXPECT_FALSE(Instance<FenCrystalRep>().isVisible());
    // No database connection stays open once Load has returned.
    EXPECT_EQ(f.connexionOuverte(), nullptr);

    // Name and caption of each button; a picture button has no caption.
    const QStringList boutons =
        QString::fromUtf8(
            "Command3|Consommations par Machines;CmdConsoMachineGraph|;Command4|KRV Vardel;"
            "Command7|ZNT Orlenz;CmdConsoParSalarie|Consommations par Salariés;Command9|;"
            "CmdConsoParSalarieDetail|Consommations par Salariés détaillées;"
            "CmdCAparFamille|Consommations par Familles;cmdConsoMensuel|Consommations Mensuelles;"
            "CmdConsoMensuelGraph|;CmdConsoParFournisseur|Consommations par Fournisseurs;"
            "CmdConsoParProfile|Consommations par Profil;CmdConsoParService|Consommations par Services;"
            "CmdConsoParSite|Consommations par Sites;Command1|Consommations par Profil par salariés;"
            "Command2|Consommations Services par salariés;CmdConsoGlobal|Consommations par Articles;"
            "Command10|Consommations par Profil et salariés détaillées;"
            "Command11|Consommations par centre de coût;CmdArticleRupture|Article à commander;"
            "cmdPaieModeJournalier|Article en stock;CmdValeurStock|Valeur du Stock;"
            "CmdValeurStockParFournisseur|Valeur du Stock par Fournisseur;"
            "CmdSalarié(0)|Salariés par Nom;CmdSalarié(5)|Salariés par Taille chaussure;"
            "CmdSalarié(8)|Salariés par No Machine;CmdRetourRetrait|Liste Sortie-Retour;"
            "Command8|Status des articles avec retour")
            .split(u';');
    // Each entry is "name|caption"; section(u'|', 1) takes everything after the bar, which is
    // empty for a picture button, so a button has an icon exactly when its caption is empty.
    for (const QString& bouton : boutons) {
        const QString nom = bouton.section(u'|', 0, 0), legende = bouton.section(u'|', 1);
        auto* b = f.findChild<QPushButton*>(nom);
        ASSERT_TRUE(b) << qPrintable(nom);
        EXPECT_EQ(b->text(), legende);
        EXPECT_EQ(b->icon().isNull(), !legende.isEmpty()) << qPrintable(nom);
        EXPECT_TRUE(b->isEnabled()) << qPrintable(nom);
    }
    // Every caption and tooltip, the pictures' included, in the five languages.
    EXPECT_EQ(clesManquantes(&f), QStringList());
    // Command4 sits inside Frame3, so hiding the frame hides it too, though it is not named in the
    // list below.
    EXPECT_EQ(f.Command4->parentWidget(), f.Frame3);
    EXPECT_EQ(f.Frame3->title(), QStringLiteral("Consommations par Business Unit "));
    EXPECT_TRUE(f.Frame2->title().isEmpty());
    // Neither the customer variant nor the returns option here.
    for (QWidget* w : std::initializer_list<QWidget*>{f.Frame3, f.CmdRetourRetrait, f.Command8, f.List1})
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());

    // "Par référence" again at each load; the period is last month's again.
    f.SSOption1->setChecked(true);
    // Option 1 and the start box are changed before closing, to prove the next Load resets both
    // rather than keeping them.
    f.TextDebut->setText(QStringLiteral("01/01/2028"));
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    // The close button unloads the form, so montrer below runs a fresh Load.
    EXPECT_FALSE(f.estCharge());
    montrer();
    EXPECT_TRUE(f.SSOption2->isChecked());
    EXPECT_EQ(periode(), QStringLiteral("01/02/2028 - 29/02/2028"));
}

TEST_F(FenCompteRenduTest, ShortcutsAndTheDateDialogWriteBothTextsAndSetTheFlagButFromTheYearStart) {
    FenCompteRendu& f = menu();
    f.Load();
    bool& drapeau = Global().EtatDepuisCompteRendu;
    // Each click lowers the flag first, so the check that follows sees only what that button did;
    // the lambda returns the period shown for the given day.
    const auto cliquer = [&](QPushButton* b, const QDate& jour) {
        aujourdhui(jour);
        drapeau = false;
        QTest::mouseClick(b, Qt::LeftButton);
        return periode();
    };
    // On 3 Jan 2027 the year start gives 01/01 up to today and, unlike the other shortcuts, leaves
    // the flag down.
    EXPECT_EQ(cliquer(f.cmdDebutAnnee, QDate(2027, 1, 3)), QStringLiteral("01/01/2027 - 03/01/2027"));
    EXPECT_FALSE(drapeau);
    // On the same day, last month reaches back across the year into December 2026.
    EXPECT_EQ(cliquer(f.cmdMoisDernier, QDate(2027, 1, 3)), QStringLiteral("01/12/2026 - 31/12/2026"));
    EXPECT_TRUE(drapeau);
    // Month start on 29 Feb 2028 runs from 01/02 to that same day.
    EXPECT_EQ(cliquer(f.cmdDebutMois, QDate(2028, 2, 29)), QStringLiteral("01/02/2028 - 29/02/2028"));
    EXPECT_TRUE(drapeau);
    // 4 Oct 2026 is a Sunday, still inside the week that began on Monday 28/09, so last week runs
    // from Monday 21/09 to Sunday 27/09.
    EXPECT_EQ(cliquer(f.cmdSemaineDerniere, QDate(2026, 10, 4)), QStringLiteral("21/09/2026 - 27/09/2026"));
    EXPECT_TRUE(drapeau);

    // The handler acts as the user of the modal calendar: the first click gives the start and the
    // second the end, then the dialog unloads and control returns to the menu.
    session.surModal([](QObject* o) {
        auto* c = qobject_cast<Calendrier*>(o);
        ASSERT_TRUE(c);
        for (const QDate& jour : {QDate(2026, 1, 5), QDate(2026, 1, 20)}) {
            c->calendar1->setSelectedDate(jour);
            emit c->calendar1->clicked(jour);
        }
        c->Unload();
    });
    // The clock's day plays no part here; the period comes only from the two calendar clicks.
    EXPECT_EQ(cliquer(f.CommandDate, QDate(2026, 10, 4)), QStringLiteral("05/01/2026 - 20/01/2026"));
    EXPECT_TRUE(drapeau);
    // Only one modal, the calendar, was opened during the whole test.
    EXPECT_EQ(session.formsModales().size(), 1);
}

// Only a move to another control of the menu leaves a box: the check then warns, the text stays as
// typed and the focus where it went.
TEST_F(FenCompteRenduTest, LeavingABoxWarnsWhenItsTextIsNoDate) {
    montrer();
    FenCompteRendu& f = menu();
    // Puts a valid date in the target box, types the text into the box under test while it has
    // focus, then clicks the target, so focus moves to another control of the menu.
    const auto quitter = [&](QLineEdit* boite, const QString& texte, QLineEdit* vers) {
        vers->setText(QStringLiteral("01/01/2026"));
        boite->setFocus();
        boite->setText(texte);
        // The flag is lowered so the check below proves that leaving raises it, even when the text
        // is refused.
        Global().EtatDepuisCompteRendu = false;
        QTest::mouseClick(vers, Qt::LeftButton);
        EXPECT_EQ(boite->text(), texte);
        EXPECT_EQ(QApplication::focusWidget(), vers);
        EXPECT_TRUE(Global().EtatDepuisCompteRendu);
    };
    // Flags expected on the warning box: an OK button and the exclamation icon.
    const int exclamation = StyleMessage::OK | StyleMessage::Exclamation;
    dialogues.attendreMessage(QStringLiteral("La date de fin n'est pas valide"), Reponse::OK,
                              QStringLiteral("Dorvane"), exclamation);
    // 30/02/2026 does not exist, so leaving the end box warns about the end date.
    quitter(f.TextFin, QStringLiteral("30/02/2026"), f.TextDebut);
    dialogues.attendreMessage(QStringLiteral("La date de départ n'est pas valide"), Reponse::OK,
                              QStringLiteral("Dorvane"), exclamation);
    quitter(f.TextDebut, QString(), f.TextFin);
    dialogues.attendreMessage(QStringLiteral("La date de départ n'est pas valide"));
    // Three hundred digits are no date either; this warning is matched by its text only.
    quitter(f.TextDebut, QString(300, u'1'), f.TextFin);
    // All three expected warnings must have been met before the next case, which expects none.
    dialogues.verifierTout();
    // A leading blank with a one-digit day and month still reads as a date, so no fourth warning
    // appears.
    quitter(f.TextDebut, QStringLiteral(" 1/3/2026"), f.TextFin);
    EXPECT_EQ(dialogues.appels().size(), 3);

    // Another window taking the focus is no leaving.
    f.TextFin->setText(QStringLiteral("31/02/2026"));
    // Moving focus to another top-level window does not count as leaving the box, so the
    // impossible 31/02 end date draws no warning and focus comes back to TextFin.
    QWidget autre;
    autre.show();
    autre.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.TextFin);
    EXPECT_EQ(dialogues.appels().size(), 3);
}

TEST_F(FenCompteRenduTest, VariantsShowTheirButtonsAndF12SwitchesTheCaptions) {
    EtatGlobal& g = Global();
    // The machine's language is set to German and the language file points into the test folder;
    // the menu still opens in French, since the first F12 must switch it.
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), QStringLiteral("DE"));
    g.FichierLangue = dossier->fichier(QStringLiteral("deutch.lng"));
    FenCompteRendu& f = menu();
    // Six captions: title, button, option, an element of the CmdSalarie array, frame title and a
    // picture button's tooltip, enough to see a whole switch.
    const auto legendes = [&] {
        return QStringList{
            f.windowTitle(),         f.cmdMoisDernier->text(),    f.SSOption2->text(),
            f.CmdSalarie[8]->text(), f.Frame3->title().trimmed(), f.CmdConsoMachineGraph->toolTip()};
    };
    QWidget principale;
    // Runs once with both the customer variant and the returns option on, then once with both off,
    // on the same menu instance.
    for (const bool variantes : {true, false}) {
        // The customer variant (company "Ormax SA" in "Brelaz") and "AvecRetour" "OUI", then neither.
        g.ClientOrmax = g.OptionAvecRetour = variantes;
        montrer();
        for (QWidget* w : std::initializer_list<QWidget*>{f.Frame3, f.CmdRetourRetrait, f.Command8})
            EXPECT_EQ(w->isVisible(), variantes) << qPrintable(w->objectName());
        // Each run saves its screenshots under its own suffix, so both layouts can be inspected.
        const QString suffixe = variantes ? QString() : QStringLiteral("-sans-variantes");
        f.grab().save(fichierDeTest(QStringLiteral("dorvane-compterendu-FR%1.png").arg(suffixe)));
        // F12 in a box switches the captions to German; the second press below brings French back.
        QTest::keyClick(f.TextDebut, Qt::Key_F12);
        EXPECT_EQ(legendes(), (QStringList{"Berichte", "Letzter Monat", "Nach Referenz",
                                           "Mitarbeiter nach Automatennummer", "Verbrauch pro Business Unit",
                                           "Diagramm des Verbrauchs pro Automat"}));
        f.grab().save(fichierDeTest(QStringLiteral("dorvane-compterendu-DE%1.png").arg(suffixe)));
        QTest::keyClick(f.TextDebut, Qt::Key_F12);
        EXPECT_EQ(legendes(), (QStringList{"Report", "Le mois dernier", "Par référence",
                                           "Salariés par No Machine", "Consommations par Business Unit",
                                           "Graphique des consommations par machines"}));
        // Unloading, then activating another window, lets the next montrer open the menu again
        // from a main window.
        f.Unload();
        // Back to the main window, from which the menu opens again.
        principale.show();
        principale.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principale));
    }
}

// A window that writes the period before the menu was ever opened prints its own period; once the menu
// closed, a report that writes none prints last month.
TEST_F(FenCompteRenduTest, ThePeriodHandedToTheViewerBeforeTheMenuOpensAndAfterItCloses) {
    Global().CheminRapports = FnWendrox::AjouteBackslash(dossier->fichier(QStringLiteral("RPT SQL")));
    // A single CA row gives the viewer something to print.
    base->executer(QStringLiteral("INSERT INTO CA (Nom) VALUES ('Dupont')"));
    // Prints through the viewer without a period of its own, then reads the period text the viewer
    // wrote into InfoEtat.
    const auto imprimer = [&] {
        FenCrystalRep& viewer = Instance<FenCrystalRep>();
        viewer.Load();
        QString fichier = QStringLiteral("ConsParSite.RPT");
        EXPECT_EQ(viewer.ImprimerEtat2(fichier, QString(), QStringLiteral("Site"), QStringLiteral("CA")),
                  ResultatEtat::Pret);
        viewer.Unload();
        return base->valeurUnique(QStringLiteral("SELECT Periode FROM InfoEtat")).toString();
    };
    // The menu must not exist yet, so periode() has to create it.
    ASSERT_EQ(InstanceExistante<FenCompteRendu>(), nullptr);
    // periode() loads the menu without showing it and hands back its two boxes for other windows
    // to write.
    const FenCompteRendu::BoitesPeriode boites = FenCompteRendu::periode();
    EXPECT_TRUE(menu().estCharge());
    EXPECT_FALSE(menu().isVisible());
    boites.TextDebut->setText(QStringLiteral("05/01/2026"));
    boites.TextFin->setText(QStringLiteral("20/01/2026"));
    // Before the menu was ever shown, the dates written by that caller are printed as they stand.
    EXPECT_EQ(imprimer(), QStringLiteral("Période du 05/01/2026 au 20/01/2026"));

    montrer();
    QTest::mouseClick(menu().cmdClose, Qt::LeftButton);
    // Once the menu has been shown and closed, the printed period is last month again, counted
    // from the fixture's 14/03/2028.
    EXPECT_EQ(imprimer(), QStringLiteral("Période du 01/02/2028 au 29/02/2028"));
}

namespace {

// The profile list on either backend.
class FenCompteRenduProfils : public FormeSurLesDeuxBasesTest {
protected:
    void TearDown() override {
        detruireFormes();
        FormeSurLesDeuxBasesTest::TearDown();
    }
    // Returns the list's texts in display order.
    QStringList liste() {
        QStringList l;
        for (int i = 0; i < menu().ListProfil->count(); ++i)
            l << menu().ListProfil->item(i)->text();
        return l;
    }
};

} // namespace

TEST_P(FenCompteRenduProfils, ListedInTableOrderAndCountedAfreshAtEachLoad) {
    // A 100-character name, an apostrophe and double quotes, all passed as a bound parameter, must
    // come back unchanged on each backend.
    const QString long100(100, u'P');
    for (const QString& nom : {QStringLiteral("Soudure"), QStringLiteral("Magasin l'Est"), long100,
                               QStringLiteral("Atelier \"Nord\"")})
        bd().executer(QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES (?)"), {nom});
    // A NULL profile is still listed, as an empty line.
    bd().executer(QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES (NULL)"));
    FenCompteRendu& f = menu();
    f.Load();
    // Three profiles already in the test base come first, then the inserted rows in insertion
    // order.
    EXPECT_EQ(liste(), (QStringList{"ILLIMITÉ", "QUOTAS GENERAL", "CHEF", "Soudure", "Magasin l'Est", long100,
                                    "Atelier \"Nord\"", ""}));
    // Every row counts, the NULL one included: 3 + 5 = 8.
    EXPECT_EQ(f.NbProfils, 8);
    EXPECT_TRUE(f.ListProfil->isVisibleTo(&f));
    EXPECT_EQ(f.connexionOuverte(), nullptr);

    // Unload then Load counts again from the table rather than keeping 8.
    f.Unload();
    bd().executer(QStringLiteral("DELETE FROM ProfileQuota"));
    f.Load();
    EXPECT_TRUE(liste().isEmpty());
    EXPECT_EQ(f.NbProfils, 0);
    EXPECT_TRUE(f.ListProfil->isVisibleTo(&f));
}

// The load goes on after the failure: the period, the viewer.
TEST_P(FenCompteRenduProfils, AFailureIsLoggedAndLeavesTheListHidden) {
    // Renaming the table makes the profile query fail on either backend.
    bd().executer(QStringLiteral("ALTER TABLE ProfileQuota RENAME TO ProfileQuotaAncien"));
    // This fixture sets no clock of its own, so the day is fixed only around Load and given back
    // right after.
    aujourdhui(QDate(2028, 3, 14));
    FenCompteRendu& f = menu();
    f.Load();
    FnWendrox::definirHorloge({});
    EXPECT_FALSE(f.ListProfil->isVisibleTo(&f));
    EXPECT_EQ(f.NbProfils, 0);
    EXPECT_EQ(f.connexionOuverte(), nullptr);
    // The failure leaves exactly one log line, prefixed with the filler's name and the error
    // number.
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_TRUE(journal.first().startsWith(QStringLiteral("RemplirListProfil|N°: ")))
        << qPrintable(journal.first());
    // The period and the viewer are still set up after the failure.
    EXPECT_EQ(periode(), QStringLiteral("01/02/2028 - 29/02/2028"));
    EXPECT_TRUE(Instance<FenCrystalRep>().estCharge());
}

// Creates one instance of each test per backend from moteursDeTest, named by nomMoteur.
INSTANTIATE_TEST_SUITE_P(Bases, FenCompteRenduProfils, ::testing::ValuesIn(moteursDeTest()), nomMoteur);
