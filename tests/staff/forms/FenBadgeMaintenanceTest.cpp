/*
 * Tests the maintenance-badge window against a test database. The fixture sets the badge reader
 * type, shows the form, types into Text2 and clicks its buttons with QTest, then compares the
 * BadgeMaintenance rows (stockes) with the grid (grille). An expected dialog is registered through
 * dialogues before the click that raises it. TearDown resets the static reader state so that no
 * test inherits an open reader or an installed driver.
 */
#include "staff/forms/FenBadgeMaintenance.h"

#include "app/forms/RegistreMenu.h"
#include "common/EtatGlobal.h"
#include "db/Valeurs.h"
#include "staff/ACR120U.h"
#include "staff/EuroKey.h"
#include "staff/PiloteACR120Scripte.h"
#include "support/DossierDeTest.h"
#include "support/FormeSurBase.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The message style that attendreMessage expects for a badge already held by an employee:
// OK/Cancel buttons with the exclamation icon.
constexpr int StyleMsg16 = StyleMessage::OKCancel | StyleMessage::Exclamation;
const QString Msg16 = QStringLiteral("Badge déjà utilisé par un salarié!");

// A serial line whose far end no reader answers (socat pty pair): the program's end, or "" when socat
// did not start.
QString lecteurMuet(QProcess& socat, const QTemporaryDir& dossier) {
    // socat links two ptys as "a" and "b" in the temp folder. The form is given "a", and nothing
    // answers on "b". The wait allows up to 5000 ms for the link to appear.
    const QString a = dossier.filePath(QStringLiteral("a"));
    socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a,
                                          QStringLiteral("pty,raw,echo=0,link=") + dossier.filePath("b")});
    return QTest::qWaitFor([&] { return QFileInfo::exists(a); }, 5000) ? a : QString();
}

class FenBadgeMaintenanceTest : public FormeSurBaseTest {
protected:
    // ACR120U's driver and handle and the EuroKey port are static, so they are cleared here.
    // Without this, the next test would start with a reader already open or a scripted driver
    // still installed.
    void TearDown() override {
        f.Unload();
        ACR120U::installerPilote(nullptr);
        ACR120U::HandleLecteurACR120 = 0;
        EuroKey::FermerPortEuroKey();
        FormeSurBaseTest::TearDown();
    }
    void ouvrir(int typeLecteur) {
        // Set before Show so the form loads with this reader mode. The tests use 3 (bar code), 1
        // (typed), 6 (contactless) and 2 (serial).
        Global().TypeLecteurBadge = typeLecteur;
        f.Show();
        ASSERT_TRUE(f.estCharge());
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }
    QStringList stockes() {
        QStringList l;
        // Ordered by Id, so the list follows insertion order and can be compared with the grid.
        QSqlQuery q = base->executer(QStringLiteral("SELECT NoBadge FROM BadgeMaintenance ORDER BY Id"));
        while (q.next())
            l << q.value(0).toString();
        return l;
    }
    QStringList grille() {
        QStringList l;
        for (int r = 0; r < f.DBGrid1->model()->rowCount(); ++r)
            l << f.DBGrid1->model()->index(r, 0).data().toString();
        return l;
    }
    void taper(const QString& texte) {
        // Clearing first makes the keystrokes replace the text. keyClicks sends real key events,
        // so the field's input filter applies, unlike setText.
        f.Text2->clear();
        QTest::keyClicks(f.Text2, texte);
    }
    void ajouter(const QString& texte) {
        taper(texte);
        QTest::mouseClick(f.cmdAdd, Qt::LeftButton);
    }
    void choisirLigne(int ligne) {
        // Clicks the centre of the row's first cell to select that row.
        QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {},
                          f.DBGrid1->visualRect(f.DBGrid1->model()->index(ligne, 0)).center());
    }

    FenBadgeMaintenance f;
};

} // namespace

TEST_F(FenBadgeMaintenanceTest, BarCodeBadgesTypedDigitsPaddedCheckedAndNeverAnEmployees) {
    EXPECT_TRUE(RegistreMenu::global().estEnregistre(QStringLiteral("CmdBadgeMainten")));
    base->executer(
        QStringLiteral("INSERT INTO Utilisateurs (NoBadge, Nom) VALUES ('0000000000017', 'Durand')"));
    ouvrir(3);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Badges de maintenances"));
    EXPECT_EQ(f.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("N° de Badge"));
    // An empty field stores nothing.
    QTest::mouseClick(f.cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(stockes().isEmpty());

    // Digits only, typed or pasted, at most 12.
    taper(QStringLiteral("4A2"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("42"));
    // Pasted text is filtered too: "4A" adds only "4".
    QApplication::clipboard()->setText(QStringLiteral("4A"));
    f.Text2->paste();
    EXPECT_EQ(f.Text2->text(), QStringLiteral("424"));
    taper(QStringLiteral("12345678901234"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("123456789012"));

    ajouter(QStringLiteral("42"));
    // The 12 padded digits get the EAN-13 check digit. For 000000000042 it is 4×1 + 2×3 = 10,
    // giving 0, so 0000000000420 is stored. The box keeps the 12 digits.
    EXPECT_EQ(stockes(), QStringList{QStringLiteral("0000000000420")});
    EXPECT_EQ(f.Text2->text(), QStringLiteral("000000000042"));
    // A duplicate maintenance badge is dropped silently: the box empties and keeps focus.
    ajouter(QStringLiteral("42"));
    EXPECT_TRUE(f.Text2->text().isEmpty());
    EXPECT_TRUE(f.Text2->hasFocus());
    ajouter(QStringLiteral("123456789012"));
    // The expectation is for the next add. "1" becomes 0000000000017 (check digit 1×3 = 3, giving
    // 7), which is Durand's badge. The message appears and nothing is stored. 123456789012 is
    // stored with check digit 8.
    dialogues.attendreMessage(Msg16, Reponse::OK, QStringLiteral("Erreur"), StyleMsg16);
    ajouter(QStringLiteral("1"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("000000000001"));
    EXPECT_EQ(stockes(), (QStringList{"0000000000420", "1234567890128"}));
    EXPECT_EQ(grille(), stockes());

    // A stored number shows whole and is saved unchanged; a change is checked as an add.
    choisirLigne(1);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("1234567890128"));
    // Saving the selected number unchanged raises no message.
    QTest::mouseClick(f.CmdModif, Qt::LeftButton);
    // Cancel on the employee message when changing to "1" leaves both rows unchanged.
    dialogues.attendreMessage(Msg16, Reponse::Annuler, QStringLiteral("Erreur"), StyleMsg16);
    taper(QStringLiteral("1"));
    QTest::mouseClick(f.CmdModif, Qt::LeftButton);
    EXPECT_EQ(stockes(), (QStringList{"0000000000420", "1234567890128"}));
    taper(QStringLiteral("5"));
    QTest::mouseClick(f.CmdModif, Qt::LeftButton);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("000000000005"));
    // "5" becomes 000000000005. Its check digit is 5×3 = 15, giving 5, so 0000000000055 replaces
    // the selected row.
    EXPECT_EQ(stockes(), (QStringList{"0000000000420", "0000000000055"}));
    EXPECT_EQ(grille(), stockes());
    f.grab().save(fichierDeTest(QStringLiteral("dorvane-fenbadgemaintenance-fr.png")));

    choisirLigne(0);
    const QString question = QStringLiteral("Confirmer la suppression de: 0000000000420 !");
    // "Non" keeps the row. "Oui" on the second click deletes it, and the box then shows the
    // remaining row.
    dialogues.attendreMessage(question, Reponse::Non, QStringLiteral("Confirmation"), StyleMessage::YesNo);
    QTest::mouseClick(f.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(stockes().size(), 2);
    dialogues.attendreMessage(question, Reponse::Oui, QStringLiteral("Confirmation"), StyleMessage::YesNo);
    QTest::mouseClick(f.cmdDelete, Qt::LeftButton);
    EXPECT_EQ(stockes(), QStringList{QStringLiteral("0000000000055")});
    EXPECT_EQ(grille(), stockes());
    EXPECT_EQ(f.Text2->text(), QStringLiteral("0000000000055"));
}

TEST_F(FenBadgeMaintenanceTest, TypedNumbersStoredAsTypedAndARefusedWriteChangesNothing) {
    base->executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES ('Zé-1')"));
    // In typed mode the first stored badge shows in the box as soon as the form opens.
    ouvrir(1);
    EXPECT_EQ(f.Text2->text(), QStringLiteral("Zé-1"));
    // 248 nines plus a quote and a percent sign make 250 characters, checking length and quoting.
    const QString long250 = QString(248, u'9') + QStringLiteral("'%");
    for (const QString& b : {QStringLiteral("o'k %"), long250, QStringLiteral("ZÉ-1")}) {
        f.Text2->setText(b);
        QTest::mouseClick(f.cmdAdd, Qt::LeftButton);
    }
    // "ZÉ-1" matches the stored "Zé-1" when case is ignored, so it is dropped like any duplicate.
    EXPECT_TRUE(f.Text2->text().isEmpty()) << "letters without regard to case";
    EXPECT_EQ(stockes(), (QStringList{"Zé-1", "o'k %", long250}));

    // The database refuses: its reason is shown, the box and the rows stay.
    base->executer(QStringLiteral("CREATE TRIGGER refus BEFORE INSERT ON BadgeMaintenance BEGIN "
                                  "SELECT RAISE(ABORT, 'badge refusé'); END"));
    // The trigger's reason must appear in the error. The typed text and the three rows stay.
    dialogues.attendreMessageContenant(QStringLiteral("badge refusé"), Reponse::OK, QStringLiteral("Erreur"));
    ajouter(QStringLiteral("NEUF"));
    EXPECT_EQ(f.Text2->text(), QStringLiteral("NEUF"));
    EXPECT_EQ(stockes().size(), 3);
    EXPECT_EQ(grille().size(), 3);
}

TEST_F(FenBadgeMaintenanceTest, ContactlessReadUsesTheMainWindowsReaderAndLeavesItOpen) {
    PiloteACR120Scripte pilote;
    pilote.definirPort(0, 5);
    ACR120U::installerPilote(&pilote);
    // Handle 5 stands for the reader the main window opened at start.
    ASSERT_EQ(ACR120U::OuvrirACR120(), QStringLiteral("OK")); // the main window's, at start
    ouvrir(6);
    pilote.ajouterListage({0, {QByteArray::fromHex("0A1B2C3D")}});
    // The read stores the tag's bytes as hex and closes no handle, so the main window's reader
    // stays usable.
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    EXPECT_EQ(stockes(), QStringList{QStringLiteral("0A1B2C3D")});
    EXPECT_TRUE(pilote.handlesFermes().isEmpty());
    pilote.ajouterListage({0, {QByteArray::fromHex("99")}});
    EXPECT_EQ(ACR120U::LireTagACR120(), QStringLiteral("99")) << "the counter still polls";

    // No reader open: one is opened for the read and closed after it; an empty field adds nothing.
    ACR120U::ACR120_Close(ACR120U::HandleLecteurACR120);
    pilote.definirPort(0, 6);
    pilote.ajouterListage({0, {QByteArray::fromHex("0E")}});
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    EXPECT_EQ(pilote.handlesFermes(), (QList<qint16>{5, 6, 6}));
    EXPECT_FALSE(ACR120U::EstOuvert());
    EXPECT_EQ(stockes(), (QStringList{"0A1B2C3D", "0E"}));
}

TEST_F(FenBadgeMaintenanceTest, SerialReadReportsAMissingDeviceAndIgnoresASilentReader) {
    Global().PeripheriqueLecteurBadge = QStringLiteral("/nonexistent/ttyBadge");
    ouvrir(2);
    // Registered after opening: the message about the missing device comes on the read click.
    dialogues.attendreMessageContenant(QStringLiteral("/nonexistent/ttyBadge"), Reponse::OK,
                                       QStringLiteral("Erreur"));
    QTest::mouseClick(f.Command1, Qt::LeftButton);

    QProcess socat;
    QTemporaryDir dossierLigne;
    Global().PeripheriqueLecteurBadge = lecteurMuet(socat, dossierLigne);
    ASSERT_FALSE(Global().PeripheriqueLecteurBadge.isEmpty());
    f.Text2->setText(QStringLiteral("tapé"));
    // A reader that never answers leaves the typed text and stores nothing.
    QTest::mouseClick(f.Command1, Qt::LeftButton); // "ERREUR"
    EXPECT_EQ(f.Text2->text(), QStringLiteral("tapé"));
    EXPECT_TRUE(stockes().isEmpty());
    // The port is closed before socat is killed, so the form does not keep a dead pty.
    EuroKey::FermerPortEuroKey();
    socat.kill();
    socat.waitForFinished(5000);
}

TEST_F(FenBadgeMaintenanceTest, TranslatedInSlovak) {
    base->executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES ('0000000000420'), "
                                  "('1234567890128'), ('0A1B2C3D')"));
    Global().LangueCourante = QStringLiteral("SK");
    // Language and file are set before ouvrir so the form loads its texts in Slovak.
    Global().FichierLangue = dossier->fichier(QStringLiteral("slovaque.lng"));
    ouvrir(3);
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Servisné karty"));
    EXPECT_EQ(f.cmdDelete->text(), QStringLiteral("Odstrániť"));
    EXPECT_EQ(f.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Číslo karty"));
    f.grab().save(fichierDeTest(QStringLiteral("dorvane-fenbadgemaintenance-sk.png")));
}
