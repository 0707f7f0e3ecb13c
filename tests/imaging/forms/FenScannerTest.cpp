/*
 * Tests the FenScanner window driving scans through the same test backend. The fixture resets the
 * global state, points Global().FichierImageScan at a temporary file and builds a fresh window for
 * each test. ouvrir shows the window and then sets Reglages. scanner clicks Command2, waits until
 * AcquisitionEnCours turns false, then processes events so the window handles the end of the scan.
 * ServiceDialogueScripte holds the messages each test expects, checked once the window is
 * destroyed. The tests cover when the file is written on OK, a scan that keeps the window
 * responsive and can be cancelled, device choice, the case with no scanner, and F12 translation.
 */
#include "imaging/forms/FenScanner.h"

#include "common/EtatGlobal.h"
#include "common/ServiceDialogue.h"
#include "support/CouvertureLangues.h"
#include "support/DossierDeTest.h"
#include "support/DossierProgrammeTemp.h"
#include "support/ScannerDeTest.h"
#include "support/ServiceDialogueScripte.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageReader>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class FenScannerTest : public ::testing::Test {
protected:
    // The global state is reset before the window is built, so no earlier test's settings leak
    // into it; the backend member already exists by then.
    void SetUp() override {
        reinitialiserEtatGlobal();
        ASSERT_TRUE(sane.valide());
        fichier = dossier.filePath(QStringLiteral("1234.jpg"));
        Global().FichierImageScan = fichier;
        f = std::make_unique<FenScanner>();
    }
    void TearDown() override {
        // The window is destroyed before the dialogue check, so messages raised while it closes
        // are checked too.
        f.reset();
        dialogues.verifierTout();
        reinitialiserEtatGlobal();
    }

    void ouvrir(const QList<Scanner::Option>& reglages = ScannerDeTest::couleur()) {
        f->Show();
        ASSERT_TRUE(f->isVisible());
        // Reglages is set after Show and used by the next click on Command2.
        f->Reglages = reglages;
    }
    // "Scannez", then the wait for the end of the acquisition.
    void scanner() {
        f->Command2->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !f->AcquisitionEnCours(); }, 10000));
        // Delivers the queued end-of-scan notice before the test checks the window.
        QCoreApplication::processEvents(); // the end is heard
    }
    // Reads only the header of the stored file to get its size.
    QSize tailleFichier() const { return QImageReader(fichier).size(); }

    ScannerDeTest sane;
    QTemporaryDir dossier;
    QString fichier;
    ServiceDialogueScripte dialogues;
    std::unique_ptr<FenScanner> f;
};

} // namespace

TEST_F(FenScannerTest, OKStoresOnlyWhatThisWindowScanned) {
    ouvrir();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Scanner"));
    EXPECT_EQ(f->Command1->text(), QStringLiteral("Selectionnez le scanner"));
    EXPECT_EQ(f->Command2->text(), QStringLiteral("Scannez"));
    scanner();
    EXPECT_EQ(f->ImageAcquise().size(), QSize(400, 300));
    EXPECT_FALSE(f->Picture1->pixmap().isNull());
    EXPECT_EQ(f->Combo1->currentData().toString(), QStringLiteral("test:0"));
    f->grab().save(fichierDeTest(QStringLiteral("dorvane-fenscanner.png")));
    f->cmdOK->click();
    EXPECT_FALSE(f->estCharge());
    // OK after a scan from this opening stores the picture at 190 wide: 400 × 300 becomes 190 ×
    // 142.
    EXPECT_TRUE(f->ImageEnregistree);
    EXPECT_EQ(tailleFichier(), QSize(190, 142));

    // 380 x 300 gives 190 x 150.
    ouvrir(ScannerDeTest::couleur(38, 30));
    EXPECT_FALSE(f->ImageEnregistree);
    // Each opening starts with no picture and ImageEnregistree false, whatever the last one left.
    EXPECT_TRUE(f->Picture1->pixmap().isNull()) << "the last opening's picture is gone";
    scanner();
    f->cmdOK->click();
    EXPECT_EQ(tailleFichier(), QSize(190, 150));

    // OK without a scan, and a scan closed without OK, write nothing.
    ASSERT_TRUE(QFile::remove(fichier));
    ouvrir();
    f->cmdOK->click();
    EXPECT_FALSE(f->estCharge());
    EXPECT_FALSE(f->ImageEnregistree);
    ouvrir();
    scanner();
    f->close();
    EXPECT_FALSE(f->estCharge());
    EXPECT_FALSE(f->ImageEnregistree);
    EXPECT_FALSE(QFile::exists(fichier));

    // A failed scan clears the earlier picture: OK then stores nothing.
    ouvrir();
    scanner();
    f->Reglages = ScannerDeTest::enPanne();
    // The expected message is registered before the scan, because the dialogue shows while that
    // scan ends.
    dialogues.attendreMessageContenant(QStringLiteral("Error during device I/O"));
    scanner();
    EXPECT_TRUE(f->ImageAcquise().isNull());
    EXPECT_TRUE(f->Picture1->pixmap().isNull());
    f->cmdOK->click();
    EXPECT_FALSE(f->ImageEnregistree);
    EXPECT_FALSE(QFile::exists(fichier));

    // A folder that cannot be written: the message, nothing stored, the window closes.
    Global().FichierImageScan = dossier.filePath(QStringLiteral("absent/1234.jpg"));
    ouvrir();
    scanner();
    // The critical message naming the path is expected before OK, since OK is when the write
    // fails; the window still closes.
    dialogues.attendreMessage(QStringLiteral("Erreur sur l'image: '") + Global().FichierImageScan +
                                  QStringLiteral("'"),
                              Reponse::OK, std::nullopt, StyleMessage::Critique);
    f->cmdOK->click();
    EXPECT_FALSE(f->estCharge());
    EXPECT_FALSE(f->ImageEnregistree);
}

TEST_F(FenScannerTest, ASlowScanLeavesTheWindowResponsiveAndCanBeCancelled) {
    ouvrir(ScannerDeTest::lente());
    int battements = 0;
    qint64 plusLongSilence = 0;
    QElapsedTimer depuis;
    depuis.start();
    QTimer horloge;
    // Ticks every 10 ms and records the longest gap between two ticks, which measures stalls of
    // the event loop.
    QObject::connect(&horloge, &QTimer::timeout, [&] {
        ++battements;
        plusLongSilence = std::max(plusLongSilence, depuis.restart());
    });
    horloge.start(10);

    f->Command2->click();
    EXPECT_TRUE(f->AcquisitionEnCours());
    EXPECT_TRUE(f->CmdAnnuler->isVisible());
    EXPECT_FALSE(f->cmdOK->isEnabled());
    EXPECT_FALSE(f->Command2->isEnabled());
    // The window's own event loop runs on while the bar moves.
    QEventLoop boucle;
    QObject::connect(f->ProgressBar1, &QProgressBar::valueChanged, &boucle, [&](int v) {
        if (v > 20)
            boucle.quit();
    });
    QTimer::singleShot(10000, &boucle, &QEventLoop::quit);
    QElapsedTimer duree;
    duree.start();
    depuis.restart();
    battements = 0;
    boucle.exec();
    ASSERT_GT(f->ProgressBar1->value(), 20);
    f->grab().save(fichierDeTest(QStringLiteral("dorvane-fenscanner-scan.png")));
    EXPECT_TRUE(f->AcquisitionEnCours());
    // At least a third of the ticks the elapsed time allows must have run during the scan.
    EXPECT_GE(battements, duree.elapsed() / 10 / 3);
    // No gap between ticks may reach 250 ms while the scan runs on its thread.
    EXPECT_LT(plusLongSilence, 250) << "the event loop stalled";

    f->CmdAnnuler->click();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !f->AcquisitionEnCours(); }, 3000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->ImageAcquise().isNull());
    EXPECT_TRUE(f->Picture1->pixmap().isNull());
    EXPECT_FALSE(f->CmdAnnuler->isVisible());
    EXPECT_TRUE(f->cmdOK->isEnabled());
    f->cmdOK->click();
    EXPECT_FALSE(f->ImageEnregistree);
    EXPECT_FALSE(QFile::exists(fichier));

    // Closing the window during a scan stops it.
    ouvrir(ScannerDeTest::lente());
    f->Command2->click();
    ASSERT_TRUE(f->AcquisitionEnCours());
    f->close();
    // Closing the window stops the scan before close returns.
    EXPECT_FALSE(f->AcquisitionEnCours());
    EXPECT_FALSE(f->estCharge());
}

TEST_F(FenScannerTest, ScannerListNoScannerAndTranslations) {
    ouvrir();
    f->Command1->click();
    ASSERT_GE(f->Combo1->count(), 2);
    f->Combo1->hidePopup();
    // setCurrentIndex does not emit activated, so the signal is sent by hand to run the window's
    // choice handler.
    f->Combo1->setCurrentIndex(1);
    emit f->Combo1->activated(1);
    EXPECT_EQ(f->Peripherique, QStringLiteral("test:1"));
    f->Unload();

    {
        // With no scanner, opening the window and clicking either button each raise the message,
        // and Command2 starts no scan.
        ScannerDeTest aucun(false);
        FenScanner seule;
        seule.Show();
        dialogues.attendreMessage(QStringLiteral("Aucun scanner n'a été trouvé."));
        seule.Command1->click();
        dialogues.attendreMessage(QStringLiteral("Aucun scanner n'a été trouvé."));
        seule.Command2->click();
        EXPECT_FALSE(seule.AcquisitionEnCours());
        seule.Unload();
    }

    // clesManquantes must find no text in the window without a translation key.
    const QStringList manquantes = clesManquantes(f.get());
    EXPECT_TRUE(manquantes.isEmpty()) << manquantes.join(QLatin1Char('\n')).toStdString();
    // Translated by F12 only, not by its activation.
    DossierProgrammeTemp programme;
    ASSERT_TRUE(programme.valide());
    programme.ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), QStringLiteral("DE"));
    Global().LangueCourante = QStringLiteral("FR");
    Global().FichierLangue = programme.fichier(QStringLiteral("deutch.lng"));
    ouvrir();
    // The window is active before F12 is pressed, so the check shows that activation alone did not
    // translate it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    EXPECT_EQ(f->Command2->text(), QStringLiteral("Scannez"));
    QTest::keyClick(f->Command2, Qt::Key_F12);
    EXPECT_EQ(f->Command2->text(), QStringLiteral("Scannen"));
    EXPECT_EQ(f->CmdAnnuler->toolTip(), QStringLiteral("Scannen abbrechen"));
}
