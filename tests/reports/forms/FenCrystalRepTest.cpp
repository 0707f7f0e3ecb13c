/*
 * Tests the report viewer FenCrystalRep over a test database. Each test writes its own JSON report
 * definition into the reports folder, calls ImprimerEtat or ImprimerEtat2, and checks the returned
 * ResultatEtat, the laid-out document, the InfoEtat header row and any files written. When the
 * viewer goes modal, the session's surModal callback runs; there the test drives the viewer and
 * then closes it. File, printer and message prompts are answered by dialogues queued before the
 * click that raises them. SetUp points the reports path at the temporary folder and sets the
 * period before any viewer is used; TearDown destroys both forms before checking the session.
 */
#include "reports/forms/FenCrystalRep.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/MODTranslate.h"
#include "desktop/forms/Instance.h"
#include "db/Connexion.h"
#include "db/Schema.h"
#include "reports/forms/FenCompteRendu.h"
#include "support/CouvertureLangues.h"
#include "support/DossierProgrammeTemp.h"
#include "support/FormeSurBase.h"
#include "support/ServiceDialogueScripte.h"
#include "support/ServiceSessionScripte.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace {

// A consumption list over CA; `marque` tells a file from its twin.
QByteArray definition(const QString& marque, const QString& champTitre = "Titre") {
    // %1 is the marker printed on the header's last line and %2 the InfoEtat column read for the
    // title. A single arg call fills both in one pass, and passing a column that does not exist,
    // as the failure test does, yields a broken definition.
    return QStringLiteral(R"({"tables": ["CA", "InfoEtat", "InfoSociete"],
  "reportHeader": {"height": 24, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 120, "height": 6, "field": "InfoSociete.NOM"},
    {"type": "text", "x": 0, "y": 6, "width": 180, "height": 6, "field": "InfoEtat.%2"},
    {"type": "text", "x": 0, "y": 12, "width": 180, "height": 6, "field": "InfoEtat.Periode"},
    {"type": "text", "x": 0, "y": 18, "width": 180, "height": 6, "text": "%1"}]},
  "detail": {"height": 5, "elements": [{"type": "text", "x": 0, "y": 0, "width": 60, "height": 5, "field": "Nom"}]}})")
        .arg(marque, champTitre)
        .toUtf8();
}

// The standard output of a program that must succeed.
QByteArray lancerProgramme(const QString& programme, const QStringList& arguments) {
    QProcess p;
    p.start(programme, arguments);
    // A timeout or a non-zero exit is only a non-fatal failure: the output read so far is still
    // returned, so the caller's checks on its content fail as well.
    EXPECT_TRUE(p.waitForFinished(30000)) << programme.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << programme.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

class FenCrystalRepTest : public FormeSurBaseTest {
protected:
    void SetUp() override {
        FormeSurBaseTest::SetUp();
        // If the base fixture failed fatally, nothing here may touch the folder or the database.
        if (HasFatalFailure())
            return;
        // The viewer looks up report files under this path, so it reads the definitions the tests
        // write into the temporary folder rather than the program's own.
        Global().CheminRapports = FnWendrox::AjouteBackslash(dossier->fichier("RPT SQL"));
        // The accented company name is bound as a parameter and later looked for in the PDF text,
        // which checks the encoding end to end.
        base->executer("UPDATE InfoSociete SET NOM = ?", {QStringLiteral("Société Élan")});
        // The doubled quote stores O'Neil, a name the tests expect to see printed as it stands.
        base->executer("INSERT INTO CA (Nom) VALUES ('O''Neil'), ('Dupont')");
        // The test's own report in place of the shipped one, whose twin translates the shipped layout.
        dossier->ecrireFichier("RPT SQL/ConsParSite.RPT", definition("Édition française"));
        // With the English twin gone, a language other than French falls back to the French file
        // unless a test writes its own twin.
        QFile::remove(dossier->fichier("RPT SQL/ConsParSiteEN.rpt"));
        // The header's period line and the proposed export file names are all checked against this
        // period.
        FenCompteRendu::periode().TextDebut->setText("01/03/2026");
        FenCompteRendu::periode().TextFin->setText("31/03/2026");
    }
    void TearDown() override {
        DetruireInstance<FenCrystalRep>();
        DetruireInstance<FenCompteRendu>();
        // Resets the printer choice so one test's choice does not carry into the next.
        ImprimanteCourante() = ChoixImprimante{};
        // Checks the scripted session only after both forms are destroyed, so closing them can
        // still meet its expectations.
        session.verifierTout();
        FormeSurBaseTest::TearDown();
    }
    QStringList entete() {
        QStringList r;
        // Each InfoEtat row is returned as "Titre|Periode"; the failure test reads it after an
        // abandoned report to show the header was still written.
        QSqlQuery q = base->executer("SELECT Titre, Periode FROM InfoEtat");
        while (q.next())
            r << q.value(0).toString() + u'|' + q.value(1).toString();
        return r;
    }
    bool imprime(const FenCrystalRep& f, const QString& texte) {
        // Only page 0 is searched, and only whole-text matches count, so text on later pages or
        // inside a longer item is not found.
        for (const ReportItem& i : f.document().items(0))
            if (i.text == texte)
                return true;
        return false;
    }

    ServiceSessionScripte session;
};

} // namespace

TEST_F(FenCrystalRepTest, EnglishTwinOpenedAndNamedToTheCallerElseTheFrenchFile) {
    // The twin is the test's own, in another case than the shipped one.
    dossier->ecrireFichier("RPT SQL/consparsiteEN.RPT", definition("English edition"));
    Global().LangueCourante = "NL";
    FenCrystalRep& f = Instance<FenCrystalRep>();
    f.Load();
    // fichier is passed by reference; the viewer writes back the name of the file it actually
    // opened.
    QString fichier = "ConsParSite.RPT";
    ASSERT_EQ(f.ImprimerEtat2(fichier, "", "Consommations du Site Nord", "CA"), ResultatEtat::Pret);
    // The twin was written in lower case, yet the name handed back has the caller's base name with
    // an "EN.rpt" suffix.
    EXPECT_EQ(fichier, QStringLiteral("ConsParSiteEN.rpt"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Consommations du Site Nord"));
    EXPECT_TRUE(imprime(f, "English edition"));
    EXPECT_TRUE(imprime(f, "O'Neil"));
    // The title passed to the call is stored in InfoEtat, and the period line is expected in
    // English while the language is NL.
    EXPECT_EQ(entete(), QStringList{"Consommations du Site Nord|Period from 01/03/2026 to 31/03/2026"});

    QFile::remove(dossier->fichier("RPT SQL/consparsiteEN.RPT"));
    fichier = "ConsParSite.RPT";
    // fichier is reset because the previous call rewrote it; without the twin the French file is
    // used and its name comes back unchanged.
    ASSERT_EQ(f.ImprimerEtat2(fichier, "", "Deuxième", "CA"), ResultatEtat::Pret);
    EXPECT_EQ(fichier, QStringLiteral("ConsParSite.RPT"));
    EXPECT_TRUE(imprime(f, "Édition française"));
    EXPECT_EQ(entete(), QStringList{"Deuxième|Period from 01/03/2026 to 31/03/2026"});
}

TEST_F(FenCrystalRepTest, ShownModalWithNavigationPrintAndExportsAndThePdfReadsBack) {
    // These 130 rows plus the two from SetUp give 132 detail lines, laid out on three pages.
    for (int i = 0; i < 130; ++i)
        base->executer("INSERT INTO CA (Nom) VALUES (?)", {QStringLiteral("Salarié %1").arg(i)});
    const QString pdf = dossier->fichier("export.pdf");
    const QString xlsx = dossier->fichier("export.xlsx");
    FenCrystalRep& f = Instance<FenCrystalRep>();
    session.surModal([&](QObject*) {
        EXPECT_FALSE(FormBase::SablierActif());
        EXPECT_TRUE(f.CmdImprimer->isVisibleTo(&f));
        EXPECT_FALSE(f.CmdEmail->isVisibleTo(&f));
        ASSERT_EQ(f.CRViewer1->pageCount(), 3);
        // Going to the last page and then back one leaves the page spin box at 2.
        QTest::mouseClick(f.CmdDernierePage, Qt::LeftButton);
        QTest::mouseClick(f.CmdPagePrecedente, Qt::LeftButton);
        EXPECT_EQ(f.TextPage->value(), 2);
        // Setting the spin box moves the preview too, so navigation works both ways.
        f.TextPage->setValue(1);
        EXPECT_EQ(f.CRViewer1->currentPage(), 1);
        EXPECT_EQ(f.LabelPages->text(), QStringLiteral("/ 3"));
        // A printer answer of 0 cancels the print, so the export buttons come next with nothing
        // printed.
        dialogues.attendreImprimante({0, {}}); // cancelled: nothing printed
        QTest::mouseClick(f.CmdImprimer, Qt::LeftButton);
        dialogues.attendreEnregistrement({true, pdf}, [](const DemandeEnregistrementFichier& d) {
            // The title's slash is replaced, giving "Consommations - mars.pdf", so the title
            // cannot turn the proposed name into a path.
            EXPECT_EQ(d.FileName, QStringLiteral("Consommations - mars.pdf"));
        });
        QTest::mouseClick(f.CmdExportPdf, Qt::LeftButton);
        dialogues.attendreEnregistrementChoisi(xlsx);
        QTest::mouseClick(f.CmdExportExcel, Qt::LeftButton);
        // Closing ends the modal loop, which is what lets ImprimerEtat return.
        f.close();
    });
    QString fichier = "ConsParSite.RPT";
    EXPECT_EQ(f.ImprimerEtat(fichier, "", "Consommations / mars", "CA", nullptr), ResultatEtat::Pret);
    EXPECT_EQ(session.formsModales().size(), 1);
    EXPECT_FALSE(f.estCharge());
    EXPECT_EQ(f.document().pageCount(), 3); // kept once closed, for a caller that mails it
    EXPECT_TRUE(QFile::exists(xlsx));

    QProcess p;
    // Reads the exported PDF back as text; the French header line here contrasts with the English
    // one seen in the twin test.
    p.start("pdftotext", {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString texte = QString::fromUtf8(p.readAllStandardOutput());
    for (const char* attendu :
         {"Société Élan", "Consommations / mars", "Période du 01/03/2026 au 31/03/2026"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu << "\n" << texte.toStdString();
}

// With no printer installed "Imprimer" offers a PDF file named after the report; printing to it writes the
// report's pages. A file that cannot be written is named in the failure, in the interface language.
TEST_F(FenCrystalRepTest, PrintingToThePdfFileWritesThePagesAndAFailureNamesTheFile) {
    for (int i = 0; i < 130; ++i)
        base->executer("INSERT INTO CA (Nom) VALUES (?)", {QStringLiteral("Salarié %1").arg(i)});
    FenCrystalRep& f = Instance<FenCrystalRep>();
    f.Load();
    QString fichier = "ConsParSite.RPT";
    ASSERT_EQ(f.ImprimerEtat2(fichier, "", "Consommations / mars", "CA"), ResultatEtat::Pret);
    ASSERT_EQ(f.document().pageCount(), 3);

    const QString pdf = dossier->fichier("impression.pdf");
    // The answer 1 accepts a print to the given PDF path; the callback checks the proposed file
    // sits in the home folder and is named after the title.
    dialogues.attendreImprimante({1, {QString(), 1, 1, pdf}}, [](const QString& propose) {
        EXPECT_EQ(propose, QDir::home().filePath("Consommations - mars.pdf"));
    });
    QTest::mouseClick(f.CmdImprimer, Qt::LeftButton);
    const QString infos = QString::fromUtf8(lancerProgramme("pdfinfo", {pdf}));
    EXPECT_TRUE(infos.contains(QRegularExpression("Pages:\\s+3\\n"))) << infos.toStdString();
    const QString texte = QString::fromUtf8(lancerProgramme("pdftotext", {pdf, "-"}));
    // The first and the last row both appear, so every page reached the file.
    for (const char* attendu : {"Société Élan", "Consommations / mars", "Salarié 0", "Salarié 129"})
        EXPECT_TRUE(texte.contains(QString::fromUtf8(attendu))) << attendu;

    // A path under a regular file cannot be written, whoever runs the test.
    const QString impossible = dossier->fichier("automat.ini/impression.pdf");
    dialogues.attendreImprimante({1, {QString(), 1, 1, impossible}});
    // The failure message carries number 75 and the path, first in French and then, once the
    // language file is switched, in Dutch.
    dialogues.attendreMessage("75 Impression impossible sur " + impossible, Reponse::OK);
    QTest::mouseClick(f.CmdImprimer, Qt::LeftButton);
    Global().LangueCourante = "NL";
    Global().FichierLangue = dossier->fichier("nederlands.lng");
    dialogues.attendreImprimante({1, {QString(), 1, 1, impossible}});
    dialogues.attendreMessage("75 Afdrukken niet mogelijk op " + impossible, Reponse::OK);
    QTest::mouseClick(f.CmdImprimer, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(impossible));
}

// Every failure shows its number and description; nothing is shown and the viewer is unloaded.
TEST_F(FenCrystalRepTest, FailuresEmptyReturnsAndNothingToPrintOpenNoWindow) {
    // Casse reads an InfoEtat column that does not exist, and RetraitRetour reads table Retour
    // instead of CA.
    dossier->ecrireFichier("RPT SQL/Casse.RPT", definition("x", "Inconnu"));
    dossier->ecrireFichier("RPT SQL/RetraitRetour.RPT", definition("x").replace("\"CA\"", "\"Retour\""));
    QFile::remove(dossier->fichier("RPT SQL/RetraitRetourEN.rpt")); // the shipped twin of another layout
    FenCrystalRep& f = Instance<FenCrystalRep>();
    // Every failing path must also leave the viewer unloaded, which is checked after each call.
    const auto essai = [&](QString fichier, const QString& source, const OptionsEtat& options = {}) {
        const ResultatEtat r = f.ImprimerEtat(fichier, "", "Titre", source, nullptr, "", options);
        EXPECT_FALSE(f.estCharge());
        return r;
    };
    Global().LangueCourante = "NL"; // neither twin nor file
    // Each message is queued before its call and matched on the error number followed by a space.
    dialogues.attendreMessageContenant(QStringLiteral("%1 ").arg(ErreurExecution::FileNotFound));
    EXPECT_EQ(essai("Absent.RPT", "CA"), ResultatEtat::Abandonne);
    dialogues.attendreMessageContenant(QStringLiteral("%1 ").arg(ErreurExecution::ErreurBase));
    // A source given as SQL that names an unknown table fails as a database error.
    EXPECT_EQ(essai("ConsParSite.RPT", "select * from TableInconnue"), ResultatEtat::Abandonne);
    dialogues.attendreMessageContenant(QStringLiteral("%1 ").arg(ReportDefinition::ErrorNumber));
    EXPECT_EQ(essai("Casse.RPT", "CA"), ResultatEtat::Abandonne);

    OptionsEtat options;
    // The value fills the query's ? placeholder, and the viewer is expected to answer with message
    // 27 and abandon.
    options.valeurs = {QStringLiteral("O'Neil")};
    dialogues.attendreMessage(Global().msg(27));
    EXPECT_EQ(essai("RetraitRetour.RPT", "select * from Retour where NomUser = ?", options),
              ResultatEtat::Abandonne);
    // A data builder that returns false gives RienAImprimer with no message at all.
    options.constructeur = [](Connexion&, const std::function<void()>&, const ReportData::ReadColumns&) {
        return false;
    };
    EXPECT_EQ(essai("ConsParSite.RPT", "CA", options), ResultatEtat::RienAImprimer);
    // Without an InfoSociete row the report fails, with a message naming that table.
    base->executer("DELETE FROM InfoSociete");
    dialogues.attendreMessageContenant("InfoSociete");
    EXPECT_EQ(essai("ConsParSite.RPT", "CA"), ResultatEtat::Abandonne);
    // The header row is written even though the report was abandoned.
    EXPECT_EQ(entete(), QStringList{"Titre|Period from 01/03/2026 to 31/03/2026"});
    EXPECT_TRUE(session.formsModales().isEmpty());
    EXPECT_FALSE(FormBase::SablierActif());
}

TEST_F(FenCrystalRepTest, GsmShowsTheMailControlsAndTheRecipientListIsKept) {
    Global().OptionVersionGSM = true;
    Global().LargeurFenPrincipale = 1200;
    // Type 7 and two recipients, in slots 0 and 3, are read only at the viewer's next load.
    dossier->ecrireIni("Email", "Type", "7");
    dossier->ecrireIni("Email", "Mailto0", "chef@site.fr");
    dossier->ecrireIni("Email", "Mailto3", "achat@site.fr");
    FenCrystalRep& f = Instance<FenCrystalRep>();
    // The period's menu loaded the viewer; the configuration counts at its next load.
    f.Unload();
    f.Show();
    // The activation event is sent by hand so the viewer lays out its controls as it does when
    // activated.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&f, &activation);
    for (QWidget* w : {(QWidget*)f.CmdImprimer, (QWidget*)f.CmdExportPdf, (QWidget*)f.CmdExportExcel,
                       (QWidget*)f.ComboEmail})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    for (QWidget* w : {(QWidget*)f.CmdEmail, (QWidget*)f.CmdenvoieEmailExcel, (QWidget*)f.ComboAdressEmail})
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_EQ(f.ComboEmail->currentText(), QStringLiteral("Outlook MAPI"));
    // Under the toolbar: one line of 480 twips in a window of 1200 pixels; on a screen narrower than that,
    // the e-mail controls on a second line.
    EXPECT_EQ(f.CRViewer1->geometry().topLeft(), QPoint(0, f.width() >= 1200 ? 32 : 32 + 4 + 32));
    EXPECT_EQ(f.CmdenvoieEmailExcel->mapTo(&f, QPoint()).y() - f.CmdPleineLargeur->mapTo(&f, QPoint()).y(),
              f.width() >= 1200 ? 0 : 32 + 4);
    // Across the window but for the margins (1193 of 1200).
    EXPECT_EQ(f.CRViewer1->width(), f.CRViewer1->parentWidget()->width() - 7);
    EXPECT_EQ(FenCrystalRep::HauteurReservee(40), 880);
    EXPECT_EQ(FenCrystalRep::HauteurReservee(30), 800);

    for (const char* saisie : {"abc", "x@yfr", "x.y.fr", "chef@site.fr", "x@y.fr"}) {
        f.ComboAdressEmail->setEditText(saisie);
        QFocusEvent perte(QEvent::FocusOut);
        QCoreApplication::sendEvent(f.ComboAdressEmail, &perte);
    }
    f.ComboEmail->setCurrentIndex(4);
    f.Unload();
    QStringList ecrit;
    for (const char* cle : {"Mailto0", "Mailto1", "Mailto2", "Mailto3", "Type"})
        ecrit << FnWendrox::LireIniString(Global().CheminIni, "Email", cle, "");
    // Keys beyond the list keep their values.
    EXPECT_EQ(ecrit, (QStringList{"chef@site.fr", "achat@site.fr", "x@y.fr", "achat@site.fr", "4"}));
}

TEST_F(FenCrystalRepTest, LanguageFilesCoverTheViewerAndThePeriodForm) {
    // Lists the translatable keys of both forms that are missing from the language files;
    // LabelPages is left out on the viewer.
    const QStringList manquantes = clesManquantes(&Instance<FenCrystalRep>(), {"LabelPages"}) +
                                   clesManquantes(&Instance<FenCompteRendu>());
    EXPECT_TRUE(manquantes.isEmpty()) << manquantes.join(u'\n').toStdString();
}
