/*
 * Tests the scanner module against a SANE test backend that ScannerDeTest sets up for the length
 * of each test. It covers device listing, the blocking Scanner::acquerir with its cancel flag and
 * progress callback, and the threaded Scanner::Acquisition with its progression and terminee
 * signals. It also covers the separate dorvane-scanner program and how stuck scans are ended, and
 * the saving of a scan as a reduced JPEG. Progress values are gathered into lists so their order
 * and last value can be checked. enfantsScanner reads /proc to find the scanner programs this
 * process started, so each test can check that none outlives a scan.
 */
#include "imaging/Scanner.h"
#include "common/ErreurExecution.h"
#include "support/AuxiliaireEnEssai.h"
#include "support/ScannerDeTest.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using Scanner::Issue;
using Scanner::Option;

namespace {

// Runs a blocking scan whose cancel flag is never set, so the result depends only on the options
// and the device.
Scanner::Resultat scanner(const QList<Option>& options, const QString& appareil = QStringLiteral("test:0")) {
    std::atomic_bool annuler{false};
    return Scanner::acquerir(appareil, options, annuler);
}

// o is taken by value, so the caller's list is left unchanged and plus is appended after its
// options.
QList<Option> avec(QList<Option> o, const QList<Option>& plus) {
    return o + plus;
}

// The states ("S", "T" stopped, "Z"...) of the scanner's programs this process started that still exist.
QByteArrayList enfantsScanner() {
    QByteArrayList etats;
    const QByteArray parent = QByteArray::number(QCoreApplication::applicationPid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ..."
        const QByteArray ligne = stat.readAll();
        // The command name may itself hold spaces or parentheses, so fields are split after the
        // last ')', skipping ") ". For "123 (dorvane-scanner) S 456 ..." this gives ["S", "456",
        // ...]: the state at index 0, the parent pid at index 1.
        const QList<QByteArray> apres = ligne.mid(ligne.lastIndexOf(')') + 2).split(' ');
        // The size check guards a stat line cut short; only programs whose parent is this process
        // are kept.
        if (ligne.contains("(dorvane-scanner)") && apres.size() > 1 && apres[1] == parent)
            etats << apres[0];
    }
    return etats;
}

} // namespace

TEST(Scanner, DevicesAndAColourScanOfTheAskedSize) {
    ScannerDeTest sane;
    ASSERT_TRUE(sane.valide());
    const QList<Scanner::Peripherique> liste = Scanner::listePeripheriques();
    ASSERT_GE(liste.size(), 1);
    EXPECT_EQ(liste.first().nom, QStringLiteral("test:0"));
    EXPECT_TRUE(liste.first().libelle().contains(QStringLiteral("test:0")));

    QList<int> etapes;
    std::atomic_bool annuler{false};
    // Each progress value is recorded; the scan must end at 100 with values that never go down.
    const Scanner::Resultat r = Scanner::acquerir(QStringLiteral("test:0"), ScannerDeTest::couleur(), annuler,
                                                  [&](int p) { etapes << p; });
    ASSERT_EQ(r.issue, Issue::Acquise) << r.erreur.toStdString();
    EXPECT_EQ(r.image.size(), QSize(400, 300));
    ASSERT_FALSE(etapes.isEmpty());
    EXPECT_EQ(etapes.last(), 100);
    EXPECT_TRUE(std::is_sorted(etapes.begin(), etapes.end()));
    // Different options give a different size (380 × 300), so the size is not fixed by the
    // backend.
    EXPECT_EQ(scanner(ScannerDeTest::couleur(38, 30)).image.size(), QSize(380, 300));
}

TEST(Scanner, GreyAndColourFramesDepthsAndUnknownHeight) {
    ScannerDeTest sane;
    // Returns false at the first pixel that differs; a null image skips both loops, so the final
    // test is what makes it false.
    auto uni = [](const QImage& im, QRgb attendu) {
        for (int y = 0; y < im.height(); ++y)
            for (int x = 0; x < im.width(); ++x)
                if (im.pixel(x, y) != attendu)
                    return false;
        return !im.isNull();
    };
    const QRgb blanc = qRgb(255, 255, 255), noir = qRgb(0, 0, 0);
    auto image = [](const QList<Option>& plus) {
        return scanner(avec(ScannerDeTest::couleur(), plus)).image;
    };
    const Option gris{QStringLiteral("mode"), QStringLiteral("Gray")};
    const Option toutBlanc{QStringLiteral("test-picture"), QStringLiteral("Solid white")};
    const Option toutNoir{QStringLiteral("test-picture"), QStringLiteral("Solid black")};
    const Option unBit{QStringLiteral("depth"), 1};
    EXPECT_TRUE(uni(image({gris, toutBlanc}), blanc));
    // Line art: a set bit is black in grey, full intensity in colour.
    EXPECT_TRUE(uni(image({gris, unBit, toutNoir}), noir));
    EXPECT_TRUE(uni(image({gris, unBit, toutBlanc}), blanc));
    EXPECT_TRUE(uni(image({unBit, toutBlanc}), blanc));
    EXPECT_TRUE(uni(image({unBit, toutNoir}), noir));

    // Three one-colour passes give the single pass's picture.
    const QImage unePasse = image({});
    // The same picture taken in three colour passes must equal the single-pass one, whatever the
    // pass order.
    EXPECT_EQ(image({{QStringLiteral("three-pass"), true}}), unePasse);
    EXPECT_EQ(image({{QStringLiteral("three-pass"), true},
                     {QStringLiteral("three-pass-order"), QStringLiteral("BGR")}}),
              unePasse);

    // 16 bits in the machine's order: the pattern's red ramp rises smoothly (the wrong byte would jump).
    const QImage seize = image({{QStringLiteral("depth"), 16}});
    ASSERT_EQ(seize.size(), QSize(400, 300));
    // Each step of the red ramp along row 150 must rise by 0 to 3; a 16-bit sample read with its
    // bytes swapped would break that bound.
    for (int x = 10; x < 250; ++x) {
        EXPECT_LE(qRed(seize.pixel(x, 150)), qRed(seize.pixel(x + 1, 150))) << x;
        EXPECT_LE(qRed(seize.pixel(x + 1, 150)) - qRed(seize.pixel(x, 150)), 3) << x;
    }
    const QImage seizeGris = image({gris, {QStringLiteral("depth"), 16}});
    // Grey at 16 bits gives equal channels, and the same red as the colour scan at that pixel.
    EXPECT_EQ(qRed(seizeGris.pixel(100, 150)), qGreen(seizeGris.pixel(100, 150)));
    EXPECT_EQ(qRed(seizeGris.pixel(100, 150)), qRed(seize.pixel(100, 150)));

    // A hand scanner does not say its height: the bar cannot show a share meanwhile.
    QList<int> etapes;
    std::atomic_bool annuler{false};
    const Scanner::Resultat main = Scanner::acquerir(
        QStringLiteral("test:0"), avec(ScannerDeTest::couleur(), {{QStringLiteral("hand-scanner"), true}}),
        annuler, [&](int p) { etapes << p; });
    ASSERT_EQ(main.issue, Issue::Acquise) << main.erreur.toStdString();
    EXPECT_EQ(main.image.width(), 1100); // its fixed 11 cm
    EXPECT_GT(main.image.height(), 0);
    // -1 is the progress value sent while the share cannot be known; the last value is still 100.
    EXPECT_TRUE(etapes.contains(-1));
    EXPECT_EQ(etapes.last(), 100);
}

TEST(Scanner, FailuresCancellationAndNoScanner) {
    {
        ScannerDeTest sane;
        // A backend made to fail returns Echec with no image and the backend's message in erreur.
        const Scanner::Resultat panne = scanner(ScannerDeTest::enPanne());
        EXPECT_EQ(panne.issue, Issue::Echec);
        EXPECT_TRUE(panne.image.isNull());
        EXPECT_TRUE(panne.erreur.contains(QStringLiteral("Error during device I/O")))
            << panne.erreur.toStdString();

        // An option the scanner lacks fails the scan, unless it may be left out.
        const Scanner::Resultat inconnue =
            scanner(avec(ScannerDeTest::couleur(), {{QStringLiteral("gamma-x"), 2}}));
        EXPECT_EQ(inconnue.issue, Issue::Echec);
        EXPECT_TRUE(inconnue.erreur.contains(QStringLiteral("gamma-x")));
        // The third field marks the option as one that may be skipped, so the same unknown option
        // no longer fails the scan.
        EXPECT_EQ(scanner(avec(ScannerDeTest::couleur(), {{QStringLiteral("gamma-x"), 2, true}})).issue,
                  Issue::Acquise);

        EXPECT_EQ(scanner(ScannerDeTest::couleur(), QStringLiteral("test:99")).issue, Issue::Echec);

        // A flag already set before the start gives Annulee straight away.
        std::atomic_bool annuler{true};
        EXPECT_EQ(Scanner::acquerir(QStringLiteral("test:0"), ScannerDeTest::couleur(), annuler).issue,
                  Issue::Annulee);
    }
    // Built with false, the backend offers no device, and the listing comes back empty rather than
    // throwing.
    ScannerDeTest aucun(false);
    EXPECT_TRUE(Scanner::listePeripheriques().isEmpty());
}

TEST(Scanner, AcquisitionOnAThreadReportsAndCanBeCancelled) {
    ScannerDeTest sane;
    Scanner::Acquisition a;
    // The spy records terminee so the test can wait on the end of the threaded scan.
    QSignalSpy fin(&a, &Scanner::Acquisition::terminee);
    QList<int> etapes;
    QObject::connect(&a, &Scanner::Acquisition::progression, [&](int p) { etapes << p; });

    // A slowed scan: the caller's thread goes on, sees the bar move, and cancels.
    ASSERT_TRUE(a.demarrer(QStringLiteral("test:0"), ScannerDeTest::lente()));
    EXPECT_TRUE(a.enCours());
    // A second start while one is running is refused and does not disturb the first.
    EXPECT_FALSE(a.demarrer(QStringLiteral("test:0"), ScannerDeTest::couleur()));
    // Waits for a positive progress, so the cancel below lands in the middle of the scan rather
    // than before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !etapes.isEmpty() && etapes.last() > 0; }, 10000));
    QElapsedTimer t;
    t.start();
    a.annuler();
    ASSERT_TRUE(fin.wait(5000));
    // The cancel must be honoured within 2 s of the request, long before the slowed scan would end
    // on its own.
    EXPECT_LT(t.elapsed(), 2000);
    EXPECT_EQ(a.resultat().issue, Issue::Annulee);
    EXPECT_TRUE(a.resultat().image.isNull());
    EXPECT_LT(etapes.last(), 100);

    // The next one runs to its end.
    ASSERT_TRUE(a.demarrer(QStringLiteral("test:0"), ScannerDeTest::couleur()));
    ASSERT_TRUE(fin.wait(10000));
    EXPECT_EQ(a.resultat().issue, Issue::Acquise);
    EXPECT_EQ(a.resultat().image.size(), QSize(400, 300));

    // Destroyed while scanning: it stops and waits.
    {
        // Leaving the scope destroys b while it is still scanning; the test passes only if that
        // destruction returns.
        Scanner::Acquisition b;
        ASSERT_TRUE(b.demarrer(QStringLiteral("test:0"), ScannerDeTest::lente()));
    }
}

// SANE runs in dorvane-scanner alone: whatever it leaves behind (a reader thread cancelled inside the C
// library) cannot hang this process, and a stuck scan is ended by the program, not waited for.
TEST(Scanner, SaneStaysOutOfTheProgramAndAStuckScanIsKilled) {
    ScannerDeTest sane;
    ASSERT_FALSE(Scanner::listePeripheriques().isEmpty());
    std::atomic_bool annuler{false};
    int etapes = 0;
    const Scanner::Resultat annulee =
        Scanner::acquerir(QStringLiteral("test:0"), ScannerDeTest::lente(), annuler, [&](int) {
            // The callback sets the flag on its second call, which cancels the scan from inside
            // its own progress report.
            if (++etapes == 2)
                annuler = true;
        });
    EXPECT_EQ(annulee.issue, Issue::Annulee);
    QFile cartes(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(cartes.open(QIODevice::ReadOnly));
    // The process's memory map must show no libsane, so SANE only ever runs in the separate
    // program.
    EXPECT_FALSE(cartes.readAll().contains("libsane"));

    // The scanner's program stops for good after its first progress, as a backend locked up would leave it.
    QElapsedTimer t;
    {
        // For this scope the DORVANE_SCANNER variable holds "arret", the setting under which, per
        // the comment above, the program stops after its first progress.
        AuxiliaireEnEssai bloque("DORVANE_SCANNER", "arret");
        Scanner::Acquisition a;
        QSignalSpy fin(&a, &Scanner::Acquisition::terminee);
        ASSERT_TRUE(a.demarrer(QStringLiteral("test:0"), ScannerDeTest::lente()));
        // Waits until exactly one child exists and it is in state T, that is, stopped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return enfantsScanner() == QByteArrayList{"T"}; }, 5000));
        t.start();
        a.annuler();
        ASSERT_TRUE(fin.wait(5000));
        EXPECT_LT(t.elapsed(), 3000);
        EXPECT_EQ(a.resultat().issue, Issue::Annulee);
        EXPECT_TRUE(a.resultat().image.isNull());
        // After the cancel no child is left, not even a zombie, so the stopped program was ended
        // and reaped.
        EXPECT_EQ(enfantsScanner(), QByteArrayList()) << "the stopped program outlived the scan";
    }

    // Left silent for its time, without a cancel: a stuck scan is cancelled, a search for devices fails.
    AuxiliaireEnEssai bloque("DORVANE_SCANNER", "arret", 500);
    t.start();
    std::atomic_bool jamais{false};
    EXPECT_EQ(Scanner::acquerir(QStringLiteral("test:0"), ScannerDeTest::lente(), jamais).issue,
              Issue::Annulee);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(enfantsScanner(), QByteArrayList());
    t.start();
    QString erreur;
    try {
        Scanner::listePeripheriques();
    } catch (const ErreurExecution& e) {
        erreur = e.description();
    }
    EXPECT_EQ(erreur, QStringLiteral(
                          "La liste des scanners n'a pu être lue : la recherche des scanners ne finit pas"));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(enfantsScanner(), QByteArrayList());
}

// Saved pictures are scaled to 190 wide with the height rounded half to even. 400 × 300 gives 300
// × 190 / 400 = 142.5, stored as 142; 380 × 300 gives exactly 150; 1000 × 2000 gives 380. A
// picture already 190 wide keeps its size, and its red only drifts within JPEG loss.
TEST(Scanner, StoredPictureIs190WideRoundedHalfToEven) {
    QTemporaryDir dossier;
    auto enregistrer = [&](const QSize& taille) {
        QImage im(taille, QImage::Format_RGB888);
        im.fill(QColor(200, 40, 40));
        const QString fichier = dossier.filePath(QStringLiteral("1234.jpg"));
        Scanner::EnregistrerImageScannee(im, fichier);
        QImageReader lecteur(fichier);
        EXPECT_EQ(lecteur.format(), "jpeg");
        return lecteur.read();
    };
    EXPECT_EQ(enregistrer({400, 300}).size(), QSize(190, 142)); // 142.5
    EXPECT_EQ(enregistrer({380, 300}).size(), QSize(190, 150));
    const QImage memeLargeur = enregistrer({190, 77});
    EXPECT_EQ(memeLargeur.size(), QSize(190, 77));
    EXPECT_NEAR(qRed(memeLargeur.pixel(95, 38)), 200, 6);
    EXPECT_EQ(Scanner::tailleEnregistree({1000, 2000}), QSize(190, 380));

    QImage im(400, 300, QImage::Format_RGB888);
    im.fill(Qt::white);
    const QString ailleurs = dossier.filePath(QStringLiteral("absent/1234.jpg"));
    // A missing folder raises JpegEchec and must leave no file behind.
    try {
        Scanner::EnregistrerImageScannee(im, ailleurs);
        ADD_FAILURE() << "written to a missing folder";
    } catch (const ErreurExecution& e) {
        EXPECT_EQ(e.numero(), ErreurExecution::JpegEchec);
    }
    EXPECT_FALSE(QFile::exists(ailleurs));
}
