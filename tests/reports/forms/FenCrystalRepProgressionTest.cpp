#include "reports/forms/FenCrystalRep.h"

#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "desktop/forms/Instance.h"
#include "db/Connexion.h"
#include "reports/forms/FenCompteRendu.h"
#include "support/BaseDeTest.h"
#include "support/FormeSurBase.h"
#include "support/ServiceSessionScripte.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A line per row of CA, about 50 a page.
const char* const Definition = R"({"tables": ["CA", "InfoEtat", "InfoSociete"],
  "reportHeader": {"height": 12, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 120, "height": 6, "field": "InfoSociete.NOM"},
    {"type": "text", "x": 0, "y": 6, "width": 180, "height": 6, "field": "InfoEtat.Titre"}]},
  "detail": {"height": 5, "elements": [{"type": "text", "x": 0, "y": 0, "width": 60, "height": 5, "field": "Nom"}]}})";

constexpr int Lignes = 600;

class FenCrystalRepProgressionTest : public FormeSurLesDeuxBasesTest {
protected:
    void SetUp() override {
        FormeSurLesDeuxBasesTest::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        Global().CheminRapports = FnWendrox::AjouteBackslash(dossier->fichier("RPT SQL"));
        dossier->ecrireFichier("RPT SQL/ConsParSite.RPT", Definition);
        QFile::remove(dossier->fichier("RPT SQL/ConsParSiteEN.rpt"));
        bd().executer("UPDATE InfoSociete SET NOM = 'Société Élan'");
        remplir(bd());
        FenCompteRendu::periode().TextDebut->setText("01/03/2026");
        FenCompteRendu::periode().TextFin->setText("31/03/2026");
        Instance<FenCrystalRep>().setDelaisProgression(0, 0);
    }
    void TearDown() override {
        DetruireInstance<FenCrystalRep>();
        DetruireInstance<FenCompteRendu>();
        session.verifierTout();
        FormeSurLesDeuxBasesTest::TearDown();
    }
    static bool remplir(Connexion& c) {
        c.executer("DELETE FROM CA");
        QStringList valeurs;
        for (int i = 0; i < Lignes; ++i)
            valeurs << QStringLiteral("('Salarié %1')").arg(i);
        c.executer(QStringLiteral("INSERT INTO CA (Nom) VALUES ") + valeurs.join(u','));
        return true;
    }
    // Every turn of the event loop while the viewer shows its progress: `vu` with the progress text.
    // The loop must never turn inside a transaction of the viewer's connection.
    void pendantLeTravail(std::function<void(const QString& texte)> vu) {
        auto* tic = new QTimer(&Instance<FenCrystalRep>());
        QObject::connect(tic, &QTimer::timeout, tic, [this, vu] {
            FenCrystalRep& f = Instance<FenCrystalRep>();
            if (!f.LabelProgression->isVisible())
                return;
            const Connexion* c = f.connexionOuverte();
            EXPECT_FALSE(c && c->enTransaction());
            textes << f.LabelProgression->text();
            vu(f.LabelProgression->text());
        });
        tic->start(0);
    }
    // Whether a text seen starts with `debut`.
    bool vu(const QString& debut) const {
        return std::any_of(textes.begin(), textes.end(),
                           [&](const QString& t) { return t.startsWith(debut); });
    }

    ServiceSessionScripte session;
    QStringList textes;
};

} // namespace

// Past the delay the viewer comes up modal while the report is laid out and painted, says where it stands,
// keeps the event loop turning outside the transaction, and refuses every other command; short work shows
// nothing.
TEST_P(FenCrystalRepProgressionTest, ALongPreparationShowsWhereItStandsAndRefusesEverythingElse) {
    FenCrystalRep& f = Instance<FenCrystalRep>();
    pendantLeTravail([&](const QString&) {
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.windowModality(), Qt::ApplicationModal);
        EXPECT_TRUE(FormBase::SablierActif());
        EXPECT_FALSE(f.CmdExportPdf->isEnabled());
        EXPECT_FALSE(f.CmdEmail->isEnabled());
        f.CmdEmail_Click(); // refused: no message about the missing address
        QString autre = "ConsParSite.RPT";
        EXPECT_EQ(f.ImprimerEtat2(autre, "", "Autre", "CA"), ResultatEtat::Abandonne);
    });
    session.surModal([&](QObject*) {
        EXPECT_TRUE(f.LabelProgression->isHidden());
        EXPECT_TRUE(f.CmdExportPdf->isEnabled());
        EXPECT_EQ(f.CRViewer1->pageCount(), f.document().pageCount());
        f.close();
    });
    QString fichier = "ConsParSite.RPT";
    OptionsEtat options;
    options.constructeur = ReportData::inTransaction({"CA"}, &remplir);
    ASSERT_EQ(f.ImprimerEtat(fichier, "", "Consommations", "CA", nullptr, "", options), ResultatEtat::Pret);
    const int pages = f.document().pageCount();
    ASSERT_GE(pages, 10);
    EXPECT_TRUE(vu("Mise en page : page ")) << textes.join(u'\n').toStdString();
    EXPECT_TRUE(textes.contains(QStringLiteral("Préparation de l'aperçu : page %1 sur %1").arg(pages)));
    EXPECT_FALSE(vu("Lecture")); // read inside the transaction: no turn of the loop there
    EXPECT_EQ(session.formsModales().size(), 1);

    // Work shorter than the delay: the viewer stays out of sight until its caller shows it.
    textes.clear();
    f.setDelaisProgression(1000, 100);
    f.Load();
    ASSERT_EQ(f.ImprimerEtat2(fichier, "", "Consommations", "CA"), ResultatEtat::Pret);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(textes.isEmpty());
}

// Closing the viewer while it lays the report out or paints its preview stops the preparation: nothing is
// shown or said, the viewer is unloaded with no report, and the work tables are free for another connection.
TEST_P(FenCrystalRepProgressionTest, ClosingTheViewerWhileItPreparesStopsAndFreesTheWorkTables) {
    FenCrystalRep& f = Instance<FenCrystalRep>();
    for (const QString etape : {"Mise en page", "Préparation de l'aperçu"}) {
        textes.clear();
        pendantLeTravail([&](const QString& texte) {
            if (texte.startsWith(etape))
                f.close();
        });
        QString fichier = "ConsParSite.RPT";
        OptionsEtat options;
        options.constructeur = ReportData::inTransaction({"CA"}, &remplir);
        EXPECT_EQ(f.ImprimerEtat(fichier, "", "Consommations", "CA", nullptr, "", options),
                  ResultatEtat::Abandonne);
        EXPECT_TRUE(vu(etape)) << etape.toStdString();
        EXPECT_FALSE(f.estCharge());
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.document().pageCount(), 0);
        EXPECT_EQ(f.connexionOuverte(), nullptr);
        EXPECT_FALSE(FormBase::SablierActif());
        // Another workstation takes the work tables at once (a bounded wait, which a held table fails).
        Connexion autre(bd().parametres());
        TransactionEcriture t(autre);
        autre.verrouillerTable("CA");
        autre.verrouillerTable("InfoEtat");
        autre.executer("DELETE FROM CA");
        t.valider();
        qDeleteAll(f.findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
    }
    EXPECT_TRUE(session.formsModales().isEmpty());
}

// The PDF and workbook exports of the report on screen say which page or line they write, the commands off
// meanwhile; closing the viewer during one stops it and leaves the file chosen as it was.
TEST_P(FenCrystalRepProgressionTest, ExportsShowTheirPagesAndLinesAndClosingStopsThem) {
    FenCrystalRep& f = Instance<FenCrystalRep>();
    const QString pdf = dossier->fichier("etat.pdf");
    const QString xlsx = dossier->fichier("etat.xlsx");
    session.surModal([&](QObject*) {
        const int pages = f.document().pageCount();
        bool arreter = false;
        pendantLeTravail([&](const QString& texte) {
            EXPECT_FALSE(f.CmdImprimer->isEnabled());
            if (arreter && texte.startsWith("Écriture du PDF"))
                f.close();
        });
        dialogues.attendreEnregistrementChoisi(pdf);
        QTest::mouseClick(f.CmdExportPdf, Qt::LeftButton);
        EXPECT_TRUE(textes.contains(QStringLiteral("Écriture du PDF : page %1 sur %1").arg(pages)));
        // In the interface's language.
        Global().LangueCourante = "NL";
        Global().FichierLangue = dossier->fichier("nederlands.lng");
        dialogues.attendreEnregistrementChoisi(xlsx);
        QTest::mouseClick(f.CmdExportExcel, Qt::LeftButton);
        EXPECT_TRUE(textes.contains(QStringLiteral("Werkmap schrijven: regel %1 van %1").arg(Lignes)));
        Global().LangueCourante = "FR";
        EXPECT_TRUE(f.LabelProgression->isHidden());
        EXPECT_TRUE(f.CmdImprimer->isEnabled());
        EXPECT_TRUE(QFile::exists(xlsx));

        QFile::resize(pdf, 10); // an older file, which a stopped export leaves as it is
        arreter = true;
        dialogues.attendreEnregistrementChoisi(pdf);
        QTest::mouseClick(f.CmdExportPdf, Qt::LeftButton);
        EXPECT_FALSE(f.estCharge());
    });
    QString fichier = "ConsParSite.RPT";
    ASSERT_EQ(f.ImprimerEtat(fichier, "", "Consommations", "CA", nullptr), ResultatEtat::Pret);
    EXPECT_EQ(QFileInfo(pdf).size(), 10);
    EXPECT_FALSE(f.isVisible());
}

DORVANE_SUR_CHAQUE_BASE(FenCrystalRepProgressionTest);
