/*
 * Drives the quota-profile window through its widgets as a user would, and checks each effect in
 * the ProfileQuota, Quota, Utilisateurs and PlageHoraire tables. Before each test the fixture
 * looks up the three reserved profile numbers by name and stores them in the global state, then
 * seeds two complete article cards. TearDown destroys the window and article-picker instances,
 * calls the scripted session's check and restores the C locale. Message boxes are answered in
 * advance through dialogues.attendreMessage, and the article picker through a callback queued with
 * session.surModal. Helpers read grid columns, click rows and type new profile names.
 */
#include "staff/forms/FenQuota.h"
#include "app/forms/RegistreMenu.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/Instance.h"
#include "db/Valeurs.h"
#include "stock/forms/FrmStock.h"
#include "support/FormeSurBase.h"
#include "support/ServiceSessionScripte.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

namespace {

// Expected styles for this window's boxes: an OK/Cancel exclamation for refusals and a Yes/No
// exclamation for delete confirmations.
constexpr int StyleErreur = StyleMessage::OKCancel | StyleMessage::Exclamation;
constexpr int StyleQuestion = StyleMessage::YesNo | StyleMessage::Exclamation;

class FenQuotaTest : public FormeSurBaseTest {
protected:
    void SetUp() override {
        FormeSurBaseTest::SetUp();
        // When the base SetUp fails fatally there is no database to query, so the lookups below
        // are skipped.
        if (HasFatalFailure())
            return;
        // The reserved numbers are read from ProfileQuota by name rather than hard-coded, so they
        // follow whatever ids the seeded rows got; static_cast narrows the 64-bit read to the int
        // fields of EtatGlobal.
        EtatGlobal& g = Global();
        g.NoProfilIllimite = static_cast<int>(numero("ILLIMITÉ"));
        g.NoProfilQuotasGeneral = static_cast<int>(numero("QUOTAS GENERAL"));
        g.NoProfilChef = static_cast<int>(numero("CHEF"));
        // Complete cards, which the article form lets the picker leave.
        referentielCartes(*base);
        carteComplete(*base, 12, 5, QStringLiteral("ZINC GANT"));
        carteComplete(*base, 13, 6, QStringLiteral("CASQUE"));
    }
    void TearDown() override {
        // Instance<> hands back the same window on every call within a test, so both windows are
        // destroyed here to keep one test's state out of the next.
        DetruireInstance<FenQuota>();
        DetruireInstance<FrmStock>();
        session.verifierTout();
        // The week-window test switches the default locale to French; it is reset here so later
        // tests format dates and day names as before.
        QLocale::setDefault(QLocale::c());
        FormeSurBaseTest::TearDown();
    }
    // Returns NoQuota for the profile with exactly that name; the name is read as UTF-8 so
    // accented names such as ILLIMITÉ match.
    qint64 numero(const char* profil) {
        return Valeurs::lireEntier(
            base->valeurUnique(QStringLiteral("SELECT NoQuota FROM ProfileQuota WHERE Profile = ?"),
                               {QString::fromUtf8(profil)}));
    }
    qint64 nombre(const QString& sql, const QVariantList& valeurs = {}) {
        return Valeurs::lireEntier(base->valeurUnique(sql, valeurs));
    }
    // Reads column c of every model row as text, in model row order, so a sort done by the header
    // shows in the result.
    QStringList colonne(QTableView* g, int c = 0) {
        QStringList l;
        for (int r = 0; r < g->model()->rowCount(); ++r)
            l << g->model()->index(r, c).data().toString();
        return l;
    }
    // A real mouse click at the centre of the row's first cell, so the window's own current-row
    // handling runs.
    void cliquerLigne(QTableView* g, int ligne) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {},
                          g->visualRect(g->model()->index(ligne, 0)).center());
    }
    // Shows the one FenQuota and waits for it to be the active window, which the key tests need;
    // on timeout the failure is recorded and the reference is still returned.
    FenQuota& ouvrir() {
        FenQuota& f = Instance<FenQuota>();
        f.Show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    // The name frame from "Ajouter Profil", typed, then OK.
    void nouveauProfil(FenQuota& f, const QString& tape) {
        QTest::mouseClick(f.CmdAddProfile, Qt::LeftButton);
        // The frame must open with an empty box, else the typed text would be appended to an
        // earlier name.
        EXPECT_TRUE(f.SSFrame1->isVisible() && f.Text1->text().isEmpty());
        QTest::keyClicks(f.Text1, tape);
        QTest::mouseClick(f.Command1, Qt::LeftButton);
    }
    // Plays the user in the article picker, which offers only "Séléctionner": picks that reference, or
    // closes it when 0.
    void choisir(qint64 reference) {
        // The callback is only queued here and runs when the next modal window opens, so choisir
        // must come before the click that opens the picker.
        session.surModal([reference](QObject* forme) {
            FrmStock& stock = Instance<FrmStock>();
            EXPECT_EQ(forme, &stock);
            EXPECT_TRUE(stock.CmdSelectionerVide->isHidden() && stock.FrameFicheProduit->isHidden());
            // Find moves RsStockGlobal to the first row whose Reference equals the value; if none
            // matches, or the reference is 0, the picker is closed without a choice and the window
            // must add nothing.
            if (reference != 0 &&
                stock.RsStockGlobal->Find(QStringLiteral("Reference"), Recordset::Comparaison::Egal,
                                          reference, Recordset::Depart::Premier))
                stock.CmdSelectioner->click();
            else
                stock.cmdClose->click();
        });
    }
    // True once the article form is back in browsing mode: select button hidden, add button shown,
    // form not on screen.
    bool articleEnGrille() {
        FrmStock& stock = Instance<FrmStock>();
        return stock.CmdSelectioner->isHidden() && !stock.CmdAjout->isHidden() && !stock.isVisible();
    }

    // Shared by the helpers and the tests; TearDown calls its check after every test.
    ServiceSessionScripte session;
};

} // namespace

TEST_F(FenQuotaTest, ProfilesCreatedRenamedDeletedAndMadeForAnEmployee) {
    // Gives ILLIMITÉ one article line, reference 12, so the detail grid has content the moment the
    // window opens.
    base->executer(QStringLiteral("INSERT INTO Quota (NoQota, RefArticle) VALUES (?, 12)"),
                   {Global().NoProfilIllimite});
    RegistreMenu registre;
    enregistrerFormesMenu(registre);
    FenQuota& f = Instance<FenQuota>();
    // Set before opening from the menu; the modal callback expects it false, so opening through
    // the menu clears it.
    f.DepuisFicheSalarie = true;
    session.surModal([&](QObject* forme) {
        EXPECT_EQ(forme, &f);
        EXPECT_FALSE(f.DepuisFicheSalarie);
    });
    // The window is opened through the menu registry under the key CmdProfile, the way the
    // application opens it.
    ASSERT_TRUE(registre.ouvrir(QStringLiteral("CmdProfile"), nullptr));
    ouvrir();
    // With the week-window option off the window keeps this fixed size; the last test compares the
    // wider width used when the option is on.
    EXPECT_EQ(f.size(), QSize(793, 578));
    // The first profile's lines show at once.
    EXPECT_EQ(colonne(f.DBGrid2, 2), (QStringList{"ZINC GANT"}));

    // Typed names in capitals; a taken name keeps the frame open; the unchanged name on a rename too.
    nouveauProfil(f, QStringLiteral("test"));
    EXPECT_FALSE(f.SSFrame1->isVisible());
    // The new profile becomes the current row, and its detail is open with no lines.
    EXPECT_EQ(f.profils().Field(QStringLiteral("Profile")), QStringLiteral("TEST"));
    EXPECT_EQ(f.detail().RecordCount(), 0);
    const QString existe = QStringLiteral("Ce Profil existe déjà !");
    // Queued before the second attempt: the name is upper-cased first, so a lower-case test
    // clashes with TEST.
    dialogues.attendreMessage(existe, Reponse::OK, std::nullopt, StyleMessage::OK | StyleMessage::Critique);
    nouveauProfil(f, QStringLiteral("test"));
    EXPECT_TRUE(f.SSFrame1->isVisible());
    // Command2 cancels the frame without saving.
    QTest::mouseClick(f.Command2, Qt::LeftButton);
    nouveauProfil(f, QStringLiteral("l'atelier"));
    nouveauProfil(f, QStringLiteral("t%"));
    // mid(3) skips the three seeded profiles listed first; names with a quote or a percent sign
    // are stored and shown literally.
    EXPECT_EQ(colonne(f.DataGrid1).mid(3), (QStringList{"TEST", "L'ATELIER", "T%"}));
    cliquerLigne(f.DataGrid1, 3);
    QTest::mouseClick(f.Command3, Qt::LeftButton);
    EXPECT_EQ(f.Text1->text(), QStringLiteral("TEST"));
    // Renaming TEST to its own unchanged name counts as taken, so OK shows the same message and
    // the frame stays.
    dialogues.attendreMessage(existe);
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    cliquerLigne(f.DataGrid1, 0);
    QTest::mouseClick(f.Command3, Qt::LeftButton);
    EXPECT_FALSE(f.SSFrame1->isVisible()); // ILLIMITÉ is never renamed

    // Delete: never ILLIMITÉ, nor a profile in use; an unused one after the question, its lines kept.
    dialogues.attendreMessage(QStringLiteral("Suppression non autorisée !"), Reponse::OK,
                              QStringLiteral("Erreur"), StyleErreur);
    // Row 0 is still current, so this targets ILLIMITÉ and is refused before any confirmation is
    // asked.
    QTest::mouseClick(f.CmdDelProfile, Qt::LeftButton);
    const qint64 test = numero("TEST");
    // L'ATELIER gets an employee and TEST gets an article line, to tell "used by an employee"
    // apart from "has quota lines".
    base->executer(QStringLiteral("INSERT INTO Utilisateurs (NoBadge, Quota) VALUES ('B1', ?)"),
                   {numero("L'ATELIER")});
    base->executer(QStringLiteral("INSERT INTO Quota (NoQota, RefArticle) VALUES (?, 13)"), {test});
    cliquerLigne(f.DataGrid1, 4);
    // Both boxes are queued in order: the confirmation is answered Oui, then the in-use refusal
    // follows and the row stays.
    dialogues.attendreMessage(QStringLiteral("Confirmer la suppression de: L'ATELIER !"), Reponse::Oui,
                              QStringLiteral("Confirmation"), StyleQuestion);
    dialogues.attendreMessage(QStringLiteral("Ce profile est utilisée, la suppression n'est pas autorisée !"),
                              Reponse::OK, QStringLiteral("Erreur"), StyleErreur);
    QTest::mouseClick(f.CmdDelProfile, Qt::LeftButton);
    cliquerLigne(f.DataGrid1, 3);
    dialogues.attendreMessage(QStringLiteral("Confirmer la suppression de: TEST !"), Reponse::Oui);
    QTest::mouseClick(f.CmdDelProfile, Qt::LeftButton);
    EXPECT_EQ(colonne(f.DataGrid1).mid(3), (QStringList{"L'ATELIER", "T%"}));
    // The profile row is deleted but its Quota line for reference 13 remains, so deleting a
    // profile does not delete its lines.
    EXPECT_EQ(nombre(QStringLiteral("SELECT COUNT(*) FROM Quota WHERE NoQota = ?"), {test}), 1);

    // From the employee form: no deletion, the profile made on request, "Fermer" tells the opener.
    f.DepuisFicheSalarie = true;
    // With the flag set the delete button does nothing and asks nothing, so all five profiles
    // remain.
    QTest::mouseClick(f.CmdDelProfile, Qt::LeftButton);
    EXPECT_EQ(f.profils().RecordCount(), 5);
    f.Unload();
    // Called with the window unloaded: the profile is created under the name exactly as given, not
    // upper-cased, and left current with its detail open.
    ResultatProfilSalarie r = f.AjoutProfileSalarie(QStringLiteral("b0042"));
    ASSERT_EQ(r.issue, ResultatProfilSalarie::Issue::Cree);
    EXPECT_EQ(r.noQuota, numero("b0042"));
    EXPECT_EQ(Valeurs::lireEntier(f.profils().Field(QStringLiteral("NoQuota"))), r.noQuota);
    EXPECT_TRUE(f.detail().IsOpen());
    // A name differing only in case is refused, so the duplicate check ignores case.
    EXPECT_EQ(f.AjoutProfileSalarie(QStringLiteral("B0042")).issue, ResultatProfilSalarie::Issue::Refuse);
    // fermee is emitted once when Fermer closes the window.
    QSignalSpy fermee(&f, &FenQuota::fermee);
    ouvrir();
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    EXPECT_EQ(fermee.count(), 1);
    // Renaming the table makes the insert fail; the result reports Echec with a description naming
    // the missing table instead of throwing.
    base->executer(QStringLiteral("ALTER TABLE ProfileQuota RENAME TO ProfilePerdu"));
    r = f.AjoutProfileSalarie(QStringLiteral("B7"));
    EXPECT_EQ(r.issue, ResultatProfilSalarie::Issue::Echec);
    EXPECT_TRUE(r.description.contains(QStringLiteral("ProfileQuota"), Qt::CaseInsensitive));
}

// The name frame takes Enter as OK and Esc as cancel; Esc hides the window only once the frame is
// hidden. Tab leaves the profile list.
TEST_F(FenQuotaTest, NameFrameKeysAndTabOutOfTheProfileList) {
    FenQuota& f = ouvrir();
    QTest::mouseClick(f.CmdAddProfile, Qt::LeftButton);
    QTest::keyClicks(f.Text1, QStringLiteral("entree"));
    // Return acts as OK: the name is saved upper-cased and the frame closes.
    QTest::keyClick(f.Text1, Qt::Key_Return);
    EXPECT_FALSE(f.SSFrame1->isVisible());
    EXPECT_EQ(f.profils().Field(QStringLiteral("Profile")), QStringLiteral("ENTREE"));

    QTest::mouseClick(f.CmdAddProfile, Qt::LeftButton);
    QTest::keyClicks(f.Text1, QStringLiteral("echap"));
    // While the frame is visible Escape only cancels it: the window stays and ECHAP is not saved.
    QTest::keyClick(f.Text1, Qt::Key_Escape);
    EXPECT_FALSE(f.SSFrame1->isVisible());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(nombre(QStringLiteral("SELECT COUNT(*) FROM ProfileQuota WHERE Profile = 'ECHAP'")), 0);

    f.DataGrid1->setFocus();
    // Tab and Shift+Tab must move focus out of the grid rather than between its cells.
    QTest::keyClick(f.DataGrid1, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), f.DataGrid1);
    f.DataGrid1->setFocus();
    QTest::keyClick(f.DataGrid1, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), f.DataGrid1);

    // With the frame hidden, Escape from whatever holds focus hides the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
}

TEST_F(FenQuotaTest, ArticlesPickedOnceQuantitiesWrittenAndTheArticleFormGivenBack) {
    FenQuota& f = ouvrir();
    nouveauProfil(f, QStringLiteral("atelier"));
    for (qint64 reference : {12, 12, 0, 13}) {
        choisir(reference);
        QTest::mouseClick(f.CmdAddArticle, Qt::LeftButton);
    }
    EXPECT_EQ(nombre(QStringLiteral("SELECT COUNT(*) FROM Quota WHERE NoQota = ? AND QtePermise IS NULL AND "
                                    "Periodicite IS NULL"),
                     {numero("ATELIER")}),
              2);
    EXPECT_EQ(colonne(f.DBGrid2), (QStringList{"12", "13"}));
    EXPECT_EQ(f.LabelDesignation->text(), QStringLiteral("CASQUE")); // the new line is current
    // No article for ILLIMITÉ or CHEF: the picker does not even open.
    for (int ligne : {0, 2}) {
        cliquerLigne(f.DataGrid1, ligne);
        QTest::mouseClick(f.CmdAddArticle, Qt::LeftButton);
    }
    // Four picker openings from the loop above; the two reserved profiles opened none.
    EXPECT_EQ(session.formsModales().size(), 4);

    // Digits and blanks only, pasted text too; written when the line changes.
    cliquerLigne(f.DataGrid1, 3);
    // Letters are dropped as they are typed, blanks kept: "1a 000" becomes "1 000", stored later
    // as 1000.
    QTest::keyClicks(f.Text2, QStringLiteral("1a 000"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("1 000"));
    // Pasting "3x0" into the period box leaves 30, which the Periodicite check below confirms.
    QApplication::clipboard()->setText(QStringLiteral("3x0"));
    QTest::keyClick(f.Text3, Qt::Key_V, Qt::ControlModifier);
    cliquerLigne(f.DBGrid2, 1);
    const QString ligne12 = QStringLiteral("SELECT %1 FROM Quota WHERE RefArticle = 12");
    EXPECT_EQ(nombre(ligne12.arg(QLatin1String("QtePermise"))), 1000);
    EXPECT_EQ(nombre(ligne12.arg(QLatin1String("Periodicite"))), 30);
    QTest::keyClicks(f.Text2, QStringLiteral("99999999999"));
    dialogues.attendreMessage(QStringLiteral("Quantité trop grande!"), Reponse::OK, std::nullopt,
                              StyleMessage::Exclamation);
    cliquerLigne(f.DBGrid2, 0);
    EXPECT_TRUE(
        base->valeurUnique(QStringLiteral("SELECT QtePermise FROM Quota WHERE RefArticle = 13")).isNull());
    // The header sorts the lines; an emptied box writes Null.
    QTest::mouseClick(f.DBGrid2->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(f.DBGrid2->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    EXPECT_EQ(colonne(f.DBGrid2), (QStringList{"13", "12"}));
    f.Text3->clear();
    cliquerLigne(f.DBGrid2, 0);
    EXPECT_TRUE(base->valeurUnique(ligne12.arg(QLatin1String("Periodicite"))).isNull());
    cliquerLigne(f.DBGrid2, 1);
    dialogues.attendreMessage(QStringLiteral("Confirmer la suppression de: 12 !"), Reponse::Oui,
                              QStringLiteral("Confirmation"), StyleQuestion);
    // The confirmation names the article reference, 12, and the line goes once answered Oui.
    QTest::mouseClick(f.CmdDelArticle, Qt::LeftButton);
    EXPECT_EQ(colonne(f.DBGrid2), (QStringList{"13"}));

    // "Fermer" writes what was typed and gives the article form back; so does closing the window.
    QTest::keyClicks(f.Text2, QStringLiteral("4"));
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(nombre(QStringLiteral("SELECT QtePermise FROM Quota WHERE RefArticle = 13")), 4);
    EXPECT_TRUE(articleEnGrille());
    ouvrir();
    cliquerLigne(f.DataGrid1, 3);
    choisir(13);
    QTest::mouseClick(f.CmdAddArticle, Qt::LeftButton);
    // Picking 13 again, already a line, leaves the picker showing its select button.
    EXPECT_FALSE(Instance<FrmStock>().CmdSelectioner->isHidden());
    // Closing the window directly, not through Fermer, must also clear FenQuotaOuverte and put the
    // article form back in browsing mode.
    f.close();
    EXPECT_FALSE(Global().FenQuotaOuverte);
    EXPECT_TRUE(articleEnGrille());
}

TEST_F(FenQuotaTest, WeekWindowsLoadedAndSavedOnlyAfterAChange) {
    // French locale, so the day names written on save come from it.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Global().OptionPlageHoraire = true;
    const qint64 general = Global().NoProfilQuotasGeneral;
    // The general profile gets Monday with unpadded times and Tuesday with no name and an end time
    // of 'xx', to check how stored rows are read.
    base->executer(
        QStringLiteral("INSERT INTO PlageHoraire (NoQuota, NoJour, NomJour, HeureDebut, Heurefin) "
                       "VALUES (?, 2, 'LUNDI', '7:5:00', '16:30:00'), (?, 3, NULL, '07:05:00', 'xx')"),
        {general, general});
    base->executer(QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES ('ATELIER')"));
    FenQuota& f = ouvrir();
    // Its own width, within the screen's.
    EXPECT_EQ(f.width(), std::min(1033, f.screen()->availableGeometry().width() -
                                            (f.frameGeometry().width() - f.width())));
    // Valider starts disabled until a picker is touched.
    EXPECT_FALSE(f.Command4->isEnabled());
    const auto heures = [&](int jour) {
        return f.DTPickerStart[jour]->time().toString(QStringLiteral("HH:mm")) + u'-' +
               f.DTPickerEnd[jour]->time().toString(QStringLiteral("HH:mm"));
    };
    cliquerLigne(f.DataGrid1, 1);
    // The unpadded 7:5:00 reads as 07:05; the bad end time becomes 00:00 and is logged once with
    // its value in quotes; the Null name falls back to the locale's name, Mardi.
    EXPECT_EQ(heures(2) + u' ' + heures(3), QStringLiteral("07:05-16:30 07:05-00:00"));
    EXPECT_EQ(f.LabelJour[2]->text() + f.LabelJour[3]->text(), QStringLiteral("LUNDIMardi"));
    EXPECT_EQ(dossier->lignesJournal().filter(QStringLiteral("\"xx\"")).size(), 1);
    // ATELIER has no stored rows, so every picker shows midnight and nothing counts as changed.
    cliquerLigne(f.DataGrid1, 3);
    EXPECT_EQ(heures(2), QStringLiteral("00:00-00:00"));
    EXPECT_FALSE(f.Command4->isEnabled());
    // A click into a start picker turns "Valider" on; the digits typed then replace the hours and the
    // minutes.
    QLineEdit* lundi = f.DTPickerStart[2]->findChild<QLineEdit*>();
    // The click at x=6 lands near the left of the editor, in the hours.
    QTest::mouseClick(lundi, Qt::LeftButton, {}, QPoint(6, lundi->height() / 2));
    EXPECT_TRUE(f.Command4->isEnabled());
    QTest::keyClicks(f.DTPickerStart[2], QStringLiteral("9:30"));
    EXPECT_EQ(heures(2), QStringLiteral("09:30-00:00"));
    // Moving to another profile and back reloads the pickers and turns Valider off again.
    cliquerLigne(f.DataGrid1, 2);
    cliquerLigne(f.DataGrid1, 3);
    EXPECT_FALSE(f.Command4->isEnabled());

    // Monday 07:05 to 16:30: the seven days written, named from the locale.
    f.DTPickerStart[2]->setTime(QTime(7, 5));
    f.DTPickerEnd[2]->setTime(QTime(16, 30));
    // Day numbers run from 1 for Sunday to 7 for Saturday, times written unpadded as H:M:SS.
    QTest::mouseClick(f.Command4, Qt::LeftButton);
    EXPECT_FALSE(f.Command4->isEnabled());
    EXPECT_EQ(
        base->valeurUnique(
            QStringLiteral("SELECT group_concat(NoJour || ' ' || NomJour || ' ' || HeureDebut || ' ' || "
                           "Heurefin, ', ') FROM (SELECT * FROM PlageHoraire WHERE NoQuota = ? "
                           "ORDER BY NoJour)"),
            {numero("ATELIER")}),
        QStringLiteral("1 dimanche 0:0:00 0:0:00, 2 lundi 7:5:00 16:30:00, 3 mardi 0:0:00 0:0:00, "
                       "4 mercredi 0:0:00 0:0:00, 5 jeudi 0:0:00 0:0:00, 6 vendredi 0:0:00 0:0:00, "
                       "7 samedi 0:0:00 0:0:00"));

    // An end time alone is a change; a failed save writes nothing, says why and may be tried again.
    f.DTPickerEnd[3]->setTime(QTime(12, 0));
    EXPECT_TRUE(f.Command4->isEnabled());
    f.DTPickerStart[1]->setTime(QTime(6, 0));
    // The trigger aborts only the update of day 5; since neither the 6:00 nor the 12:00 is found
    // afterwards, the failed save leaves every row as it was and Valider stays on.
    base->executer(QStringLiteral("CREATE TRIGGER refus BEFORE UPDATE ON PlageHoraire WHEN NEW.NoJour = 5 "
                                  "BEGIN SELECT RAISE(ABORT, 'jour 5 refusé'); END"));
    dialogues.attendreMessageContenant(QStringLiteral("jour 5 refusé"));
    QTest::mouseClick(f.Command4, Qt::LeftButton);
    EXPECT_TRUE(f.Command4->isEnabled());
    EXPECT_EQ(nombre(QStringLiteral("SELECT COUNT(*) FROM PlageHoraire WHERE HeureDebut = '6:0:00' OR "
                                    "Heurefin = '12:0:00'")),
              0);
    EXPECT_EQ(dossier->lignesJournal().filter(QStringLiteral("jour 5 refusé")).size(), 1);

    // Without the option the block is out of sight and "Valider" does nothing; with an empty list neither.
    f.Unload();
    Global().OptionPlageHoraire = false;
    base->executer(QStringLiteral("DELETE FROM ProfileQuota"));
    ouvrir();
    EXPECT_EQ(f.width(), 793);
    // Without the option the block is placed past the right edge of the narrower window.
    EXPECT_GE(f.BlocPlageHoraire->x(), f.width());
    // Each button is forced on and clicked with no profile current; none may open a modal, which
    // the final count of zero checks.
    for (QPushButton* b : {f.Command3, f.CmdAddArticle, f.CmdDelProfile, f.Command4}) {
        b->setEnabled(true);
        b->click();
    }
    // Option back on, list still empty: Valider writes nothing, leaving the nine earlier rows, two
    // of the general profile and seven of the deleted ATELIER.
    Global().OptionPlageHoraire = true;
    f.DTPickerStart[4]->setTime(QTime(9, 0));
    f.Command4->click();
    EXPECT_EQ(nombre(QStringLiteral("SELECT COUNT(*) FROM PlageHoraire")), 9);
    EXPECT_EQ(session.formsModales().size(), 0);
}
