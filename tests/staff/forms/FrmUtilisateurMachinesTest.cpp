/*
 * Tests the employee form FrmUtilisateur on its machine-authorisation panel, its badge-reading
 * button and its badge-label printing, against a test database. The fixture helpers seed
 * Utilisateurs and Machines rows, read columns back from the database, open the form singleton,
 * move its recordset to an employee and click a grid cell's button where a user would. Each test
 * compares the value still pending in the current row (enLigne) with the value actually stored
 * (enBase), so the point at which a change is written is checked as well as its content. TearDown
 * destroys every form singleton the tests can create, so each test starts on a fresh form.
 */
#include "staff/forms/FrmUtilisateur.h"

#include "common/EtatGlobal.h"
#include "common/LecteurTag.h"
#include "common/MODTranslate.h"
#include "desktop/forms/Instance.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"
#include "reports/forms/FenCompteRendu.h"
#include "reports/forms/FenCrystalRep.h"
#include "staff/ACR120U.h"
#include "staff/EuroKey.h"
#include "staff/PiloteACR120Scripte.h"
#include "support/CouvertureLangues.h"
#include "support/DossierDeTest.h"
#include "support/FormeSurBase.h"
#include "support/ServiceSessionScripte.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class FrmUtilisateurMachinesTest : public FormeSurBaseTest {
protected:
    // The forms created through Instance<> are destroyed before the base teardown runs, so none of
    // them outlives the fixture's database.
    void TearDown() override {
        DetruireInstance<FrmUtilisateur>();
        DetruireInstance<FenCrystalRep>();
        DetruireInstance<FenCompteRendu>();
        FormeSurBaseTest::TearDown();
    }
    // The id is read back as MAX(IdUtilisateur), which relies on each insert getting a larger id;
    // a null machines QVariant stores NULL in MachineAutorise.
    qint64 salarie(const QString& nom, const QVariant& badge, const QVariant& machines = QVariant()) {
        base->executer(
            QStringLiteral(
                "INSERT INTO Utilisateurs (Nom, Prenom, NoBadge, MachineAutorise) VALUES (?, 'Zoé', ?, ?)"),
            {nom, badge, machines});
        return Valeurs::lireEntier(
            base->valeurUnique(QStringLiteral("SELECT MAX(IdUtilisateur) FROM Utilisateurs")));
    }
    // valeurs is raw SQL VALUES tuples appended to the INSERT, so an empty string leaves Machines
    // empty instead of issuing an INSERT with no values.
    void machines(const QString& valeurs) {
        base->executer(QStringLiteral("DELETE FROM Machines"));
        if (!valeurs.isEmpty())
            base->executer(QStringLiteral("INSERT INTO Machines (NoMachine, Location) VALUES ") + valeurs);
    }
    // champ is spliced into the SQL text while the id is bound, so only literal column names from
    // the tests go here.
    QString enBase(qint64 id, const char* champ) {
        return Valeurs::lireTexte(base->valeurUnique(
            QStringLiteral("SELECT %1 FROM Utilisateurs WHERE IdUtilisateur = ?").arg(QLatin1String(champ)),
            {id}));
    }
    // Waiting for the window to be active makes the later mouse and key events land on a shown
    // form; EXPECT is used because an ASSERT cannot return the reference.
    FrmUtilisateur& ouvrir() {
        FrmUtilisateur& f = Instance<FrmUtilisateur>();
        f.Show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    // A fatal ASSERT here only returns from this helper, so a failed Find leaves the test running
    // on whatever row was current.
    static void aller(FrmUtilisateur& f, qint64 id) {
        ASSERT_TRUE(f.data1->Find(QStringLiteral("IdUtilisateur"), Recordset::Comparaison::Egal, id,
                                  Recordset::Depart::Premier));
    }
    // The cell button of the current row's column, clicked as the user does.
    static void boutonCellule(FrmUtilisateur& f, int colonne) {
        // The model row is taken from the recordset's AbsolutePosition, so the click follows the
        // row chosen by aller.
        const QModelIndex i = f.DBGrid1->model()->index(f.data1->AbsolutePosition(), colonne);
        f.DBGrid1->scrollTo(i);
        const QRect r = f.DBGrid1->visualRect(i);
        // The click lands 4 pixels inside the cell's right edge, where the button sits; qWait(1)
        // lets the events the click queues run before the test checks the panel.
        QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
        QTest::qWait(1);
    }
    // isVisibleTo(SSPanel2) keeps boxes that would show with the panel, even once the panel is
    // closed, and leaves out boxes the form has hidden; with cochees only ticked boxes count.
    static QStringList cases(const FrmUtilisateur& f, bool cochees = false) {
        QStringList l;
        for (QCheckBox* b : f.CheckBox1)
            if (b->isVisibleTo(f.SSPanel2) && (!cochees || b->isChecked()))
                l << b->text();
        return l;
    }
    // Reads the current row's buffer, which can differ from the database until the row is stored.
    static QString enLigne(const FrmUtilisateur& f) {
        return Valeurs::lireTexte(f.data1->Field(QStringLiteral("MachineAutorise")));
    }
};

} // namespace

// One box per machine writing its own number, whatever the gaps; numbers of no machine kept; garbage
// logged and dropped; the value waits in the row until Enter or another row stores it.
TEST_F(FrmUtilisateurMachinesTest, UneCaseParMachineQuiEcritSonNumero) {
    // Machine 3 has a NULL location, so its caption ends with the colon and a blank.
    machines(QStringLiteral("(1, 'Hall A'), (2, 'Hall B'), (3, NULL), (4, 'Quai'), (5, 'Atelier')"));
    // Abel's 7 matches no machine; Bruno's value holds a letter and an empty item; Carl is given
    // NULL.
    const qint64 a = salarie(QStringLiteral("Abel"), QStringLiteral("A1"), QStringLiteral("1,7"));
    const qint64 b = salarie(QStringLiteral("Bruno"), QStringLiteral("B1"), QStringLiteral("1,a,,3"));
    const qint64 c = salarie(QStringLiteral("Carl"), QStringLiteral("C1"));
    FrmUtilisateur& f = ouvrir();
    aller(f, a);
    boutonCellule(f, 9);
    ASSERT_TRUE(f.SSPanel2->isVisible());
    EXPECT_EQ(cases(f), (QStringList{"Machine N° 1: Hall A", "Machine N° 2: Hall B",
                                     "Machine N° 3: ", "Machine N° 4: Quai", "Machine N° 5: Atelier"}));
    // Only machine 1 is ticked for "1,7", since machine 7 has no box here.
    EXPECT_EQ(cases(f, true), QStringList{"Machine N° 1: Hall A"});
    // Boxes are named "CheckBox1(index)"; the second test passes these names along when looking
    // for missing translations.
    EXPECT_EQ(f.CheckBox1[0]->objectName(), QStringLiteral("CheckBox1(0)"));
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    EXPECT_FALSE(f.SSPanel2->isVisible());
    // OK with nothing changed still writes back the 7 that matches no machine.
    EXPECT_EQ(enLigne(f), QStringLiteral("1,7"));

    // A click in the grid closes the panel, writing nothing; another column's button does nothing.
    boutonCellule(f, 9);
    // Box 2 is ticked, then the centre of column 2's cell is clicked, so that tick must be lost.
    f.CheckBox1[1]->setChecked(true);
    const QRect cellule = f.DBGrid1->visualRect(f.DBGrid1->model()->index(f.data1->AbsolutePosition(), 2));
    QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {}, cellule.center());
    EXPECT_FALSE(f.SSPanel2->isVisible());
    EXPECT_EQ(enLigne(f), QStringLiteral("1,7"));
    // The signal is emitted directly with column 2 to show that only column 9's button opens the
    // panel.
    emit f.DBGrid1_ButtonClick(2);
    EXPECT_FALSE(f.SSPanel2->isVisible());

    // Ticked, "OK", then Enter in the card stores the row.
    boutonCellule(f, 9);
    f.CheckBox1[1]->setChecked(true);
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    // After OK the change is only in the row buffer; the database keeps "1,7".
    EXPECT_EQ(enBase(a, "MachineAutorise"), QStringLiteral("1,7"));
    f.Text2[1]->setFocus();
    QTest::keyClick(f.Text2[1], Qt::Key_Return);
    // Enter stores the row; the 2 takes its place in number order between 1 and 7, and the unknown
    // 7 is kept.
    EXPECT_EQ(enBase(a, "MachineAutorise"), QStringLiteral("1,2,7"));

    // Garbage among the numbers: one log row, the panel opens with the numbers around it.
    const int journal = static_cast<int>(dossier->lignesJournal().size());
    aller(f, b);
    boutonCellule(f, 9);
    // The letter and the empty item are skipped; 1 and 3 are still ticked.
    EXPECT_EQ(cases(f, true), (QStringList{"Machine N° 1: Hall A", "Machine N° 3: "}));
    const QStringList lignes = dossier->lignesJournal().mid(journal);
    ASSERT_EQ(lignes.size(), 1);
    EXPECT_TRUE(lignes[0].startsWith(QStringLiteral(" DBGrid1_ButtonClick|N°: 13 ")))
        << lignes[0].toStdString();
    // Select-all ticks all five boxes, giving "1,2,3,4,5" once the row is stored.
    QTest::mouseClick(f.CmdMachAutoriseSelec, Qt::LeftButton);
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    // Leaving the row stores it; the panel closes when the row changes under it.
    boutonCellule(f, 9);
    aller(f, c);
    EXPECT_FALSE(f.SSPanel2->isVisible());
    EXPECT_EQ(enBase(b, "MachineAutorise"), QStringLiteral("1,2,3,4,5"));

    // Machines 1 and 7: the box of machine 7 writes 7; on "1,2,7" the 2 of no machine stays, until
    // "Tout sélectionner".
    machines(QStringLiteral("(1, 'Hall A'), (7, 'Toit')"));
    boutonCellule(f, 9);
    // Carl's NULL ticks nothing; CheckBox1[1] is machine 7, so its box writes 7 and not its
    // position 2.
    EXPECT_TRUE(cases(f, true).isEmpty());
    EXPECT_EQ(cases(f), (QStringList{"Machine N° 1: Hall A", "Machine N° 7: Toit"}));
    f.CheckBox1[1]->setChecked(true);
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    EXPECT_EQ(enLigne(f), QStringLiteral("7"));
    // Moving to Abel stores Carl's pending "7".
    aller(f, a);
    EXPECT_EQ(enBase(c, "MachineAutorise"), QStringLiteral("7"));
    boutonCellule(f, 9);
    EXPECT_EQ(cases(f, true), (QStringList{"Machine N° 1: Hall A", "Machine N° 7: Toit"}));
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    // OK keeps the 2, which matches no machine and so has no box.
    EXPECT_EQ(enLigne(f), QStringLiteral("1,2,7"));
    boutonCellule(f, 9);
    QTest::mouseClick(f.CmdMachAutoriseSelec, Qt::LeftButton);
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    // Select-all rebuilds the value from the boxes alone, so the 2 goes.
    EXPECT_EQ(enLigne(f), QStringLiteral("1,7"));

    // No machine: nothing shows. The table failing: logged, said, nothing shows.
    machines(QString());
    boutonCellule(f, 9);
    EXPECT_FALSE(f.SSPanel2->isVisible());
    // Once the table is dropped the next press fails; the expected message naming Machines is
    // registered before the click that raises it.
    base->executer(QStringLiteral("DROP TABLE Machines"));
    dialogues.attendreMessageContenant(QStringLiteral("Machines"));
    boutonCellule(f, 9);
    EXPECT_FALSE(f.SSPanel2->isVisible());
    EXPECT_TRUE(dossier->lignesJournal().last().startsWith(QStringLiteral(" DBGrid1_ButtonClick|")));
}

// The caption's prefix in every language file (a blank before the number); 12 machines in two columns,
// 200 machines scrolling inside the panel.
TEST_F(FrmUtilisateurMachinesTest, LegendesTraduitesEtPanneauQuiTientDansLaGrille) {
    // A caption of at most three characters, or one without a trailing blank, fails for that file,
    // since the machine number is written straight after it.
    for (const QString& fichier : fichiersLangueLivres()) {
        const QString p =
            MODTranslate::LireTraduction(dossier->fichier(fichier), QStringLiteral("FrmUtilisateur"),
                                         QStringLiteral("CheckBox1.Caption"), QString());
        EXPECT_TRUE(p.size() > 3 && p.endsWith(u' ')) << fichier.toStdString() << ": " << p.toStdString();
    }
    QStringList douze;
    // (i - 1) / 4 gives 0 for machines 1 to 4, 1 for 5 to 8 and 2 for 9 to 12, so locations use
    // the letters A, B and C.
    for (int i = 1; i <= 12; ++i)
        douze << QStringLiteral("(%1, 'Bâtiment %2 - vestiaire')").arg(i).arg(QChar(u'A' + (i - 1) / 4));
    machines(douze.join(u','));
    salarie(QStringLiteral("Abel"), QStringLiteral("A1"), QStringLiteral("1,2,5,9,12"));
    FrmUtilisateur& f = ouvrir();
    boutonCellule(f, 9);
    ASSERT_TRUE(f.SSPanel2->isVisible());
    // All five numbers in "1,2,5,9,12" exist, so five boxes are ticked.
    EXPECT_EQ(cases(f, true).size(), 5);
    // Down, then across: machine 7 heads the second column.
    EXPECT_GT(f.CheckBox1[6]->x(), f.CheckBox1[5]->x());
    EXPECT_EQ(f.CheckBox1[6]->y(), f.CheckBox1[0]->y());
    // Screenshots are saved to the test folder so the layout can be looked at.
    f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmutilisateur-machines.png")));
    QStringList dynamiques;
    for (const QCheckBox* c : f.CheckBox1)
        dynamiques << c->objectName();
    // The dynamic box names are passed with the form; no missing key reported may concern the
    // panel's buttons or boxes.
    for (const QString& m : clesManquantes(&f, dynamiques))
        EXPECT_FALSE(m.contains(QStringLiteral("CmdMach")) || m.contains(QStringLiteral("CheckBox1")))
            << m.toStdString();

    // With German set, the panel's next opening takes its captions from deutch.lng, as "Automat
    // Nr." shows.
    Global().LangueCourante = QStringLiteral("DE");
    Global().FichierLangue = dossier->fichier(QStringLiteral("deutch.lng"));
    QStringList deux_cents;
    // Machine numbers run by threes from 3 to 600, all with NULL locations.
    for (int i = 1; i <= 200; ++i)
        deux_cents << QStringLiteral("(%1, NULL)").arg(i * 3);
    machines(deux_cents.join(u','));
    boutonCellule(f, 9);
    const QStringList toutes = cases(f);
    ASSERT_EQ(toutes.size(), 200);
    EXPECT_EQ(toutes.last(), QStringLiteral("Automat Nr. 600: "));
    // Of 1, 2, 5, 9 and 12, only 9 and 12 are multiples of three, so only they have ticked boxes.
    EXPECT_EQ(cases(f, true), (QStringList{"Automat Nr. 9: ", "Automat Nr. 12: "}));
    // The grid's grandparent is the area the panel must fit in; with 200 boxes the panel scrolls
    // instead of growing past it.
    const QRect zone = f.DBGrid1->parentWidget()->parentWidget()->rect();
    EXPECT_TRUE(zone.contains(f.SSPanel2->geometry())) << "the panel stays over the grid";
    f.grab().save(fichierDeTest(QStringLiteral("dorvane-frmutilisateur-machines-200.png")));
    QTest::mouseClick(f.CmdMachAuriseOK, Qt::LeftButton);
    // 1, 2 and 5 match no machine here, yet OK keeps them.
    EXPECT_EQ(enLigne(f), QStringLiteral("1,2,5,9,12"));
}

// The badge read goes to the current employee at once; a maintenance badge, another employee's badge or a
// reader failure changes nothing, and the failures cancel the row's pending changes.
TEST_F(FrmUtilisateurMachinesTest, BadgeLuEnregistreOuRefuse) {
    const qint64 a = salarie(QStringLiteral("Abel"), QStringLiteral("A1"), QStringLiteral("1"));
    salarie(QStringLiteral("Bruno"), QStringLiteral("B2C3"));
    // 0A0B is listed as a maintenance badge, so reading it must be refused.
    base->executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES ('0A0B')"));
    // A scripted ACR120 driver and the matching tag reader are installed in place of the hardware.
    PiloteACR120Scripte pilote;
    pilote.definirPort(0, 5);
    ACR120U::installerPilote(&pilote);
    LecteurTagACR120 lecteur;
    installerLecteurTag(&lecteur);
    // Fin's destructor undoes every install and closes the serial port at scope exit, even when an
    // ASSERT leaves the test early.
    struct Fin {
        ~Fin() {
            installerLecteurTag(nullptr);
            ACR120U::installerPilote(nullptr);
            ACR120U::HandleLecteurACR120 = 0;
            EuroKey::FermerPortEuroKey();
        }
    } fin;
    Global().TypeLecteurBadge = 6;
    FrmUtilisateur& f = ouvrir();
    aller(f, a);
    // Each read queues one scripted listing holding the tag bytes, then presses Command1.
    auto lire = [&](std::initializer_list<int> octets) {
        QByteArray tag;
        for (int o : octets)
            tag.append(static_cast<char>(o));
        pilote.ajouterListage({0, {tag}});
        QTest::mouseClick(f.Command1, Qt::LeftButton);
    };

    // No reader open at start: nothing read, nothing said.
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    EXPECT_EQ(enBase(a, "NoBadge"), QStringLiteral("A1"));
    ASSERT_EQ(ACR120U::OuvrirACR120(), QStringLiteral("OK"));
    // A pending machine change is made first; the read stores it along with the badge.
    f.data1->SetField(QStringLiteral("MachineAutorise"), QStringLiteral("9"));
    lire({0x0A, 0x1B, 0x2C, 0x3D});
    // Each byte is written as two upper-case hex digits: 0x0A, 0x1B, 0x2C, 0x3D give "0A1B2C3D".
    EXPECT_EQ(enBase(a, "NoBadge") + u'|' + enBase(a, "MachineAutorise"), QStringLiteral("0A1B2C3D|9"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0A1B2C3D"));

    // Both refusals are expected with the same title and OK/Cancel exclamation style.
    const int titreEtStyle = StyleMessage::OKCancel | StyleMessage::Exclamation;
    dialogues.attendreMessage(QStringLiteral("Badge déjà utilisé pour la maintenance!"), Reponse::OK,
                              QStringLiteral("Erreur"), titreEtStyle);
    lire({0x0A, 0x0B});
    // A new pending "4" is set so that the next refusal can be seen cancelling it.
    f.data1->SetField(QStringLiteral("MachineAutorise"), QStringLiteral("4"));
    dialogues.attendreMessage(QStringLiteral("Badge déjà utilisé !"), Reponse::Annuler,
                              QStringLiteral("Erreur"), titreEtStyle);
    // 0xB2 0xC3 reads as Bruno's badge B2C3; answering Cancel leaves Abel's badge and stored value
    // unchanged.
    lire({0xB2, 0xC3});
    EXPECT_EQ(enBase(a, "NoBadge") + u'|' + enBase(a, "MachineAutorise"), QStringLiteral("0A1B2C3D|9"));
    // The refusal cancels the row's edit, so the buffer goes back to "9".
    EXPECT_FALSE(f.data1->EditMode());
    EXPECT_EQ(enLigne(f), QStringLiteral("9"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0A1B2C3D"));

    // The serial reader: no answer ("ERREUR") keeps even the pending changes; a port that cannot be opened
    // is the button's failure, told with the reader's reason, never as a badge in use.
    Global().TypeLecteurBadge = 2;
    // socat joins two pseudo-terminals; nothing writes on the "-b" end, so the reader opened on
    // "-a" gets no answer. The pid in the link name keeps parallel runs apart.
    QTemporaryDir pty;
    const QString bout = pty.filePath(QStringLiteral("lecteur-%1").arg(QCoreApplication::applicationPid()));
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("pty,raw,echo=0,link=") + bout + QStringLiteral("-a"),
                 QStringLiteral("pty,raw,echo=0,link=") + bout + QStringLiteral("-b")});
    QElapsedTimer chrono;
    chrono.start();
    // Polling for socat's link, which it announces nowhere we can wait on: 5 s at most.
    while (!QFileInfo::exists(bout + QStringLiteral("-a")) && chrono.elapsed() < 5000)
        QThread::msleep(5);
    Global().PeripheriqueLecteurBadge = bout + QStringLiteral("-a");
    f.data1->SetField(QStringLiteral("MachineAutorise"), QStringLiteral("4"));
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    // With no answer, the pending "4" stays and the row is still being edited.
    EXPECT_TRUE(f.data1->EditMode());
    // The port the click opened is closed before socat is killed.
    EuroKey::FermerPortEuroKey();
    socat.kill();
    socat.waitForFinished(5000);
    Global().PeripheriqueLecteurBadge = pty.filePath(QStringLiteral("absent"));
    // The message must contain the missing device path.
    dialogues.attendreMessageContenant(pty.filePath(QStringLiteral("absent")), Reponse::OK,
                                       QStringLiteral("Erreur"));
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    // The ternary avoids calling constLast on an empty list when no dialog was shown.
    EXPECT_EQ(dialogues.appels().isEmpty() ? 0 : dialogues.appels().constLast().style, titreEtStyle);
    // This failure cancels the pending "4".
    EXPECT_FALSE(f.data1->EditMode());
    EXPECT_EQ(enBase(a, "NoBadge") + u'|' + enBase(a, "MachineAutorise"), QStringLiteral("0A1B2C3D|9"));

    // Badges typed by hand: the button does nothing.
    Global().TypeLecteurBadge = 1;
    QTest::mouseClick(f.Command1, Qt::LeftButton);
}

// Bar-code badges: the button prints every employee's label through the viewer; a report that cannot be
// opened takes the viewer's own failure.
TEST_F(FrmUtilisateurMachinesTest, EtiquettesDesBadgesDansLeVisualiseur) {
    // Labels are built from the report files under the resources folder.
    Global().TypeLecteurBadge = 3;
    Global().CheminRapports = QStringLiteral(DORVANE_RESOURCES_DIR "/RPT SQL/");
    // Twenty-two employees named Nom00 to Nom21, with badges "00000000" followed by 47110 to
    // 47131.
    for (int i = 0; i < 22; ++i)
        salarie(QStringLiteral("Nom%1").arg(i, 2, 10, QLatin1Char('0')),
                QStringLiteral("00000000%1").arg(47110 + i));
    // An employee with an empty name and a short badge is added as well.
    salarie(QString(), QStringLiteral("AB12"));
    ServiceSessionScripte session;
    FrmUtilisateur& f = ouvrir();
    QString titre;
    int pages = 0;
    // The modal callback reads the viewer's title and page count, then closes it so the click can
    // return.
    session.surModal([&](QObject* o) {
        auto* v = qobject_cast<FenCrystalRep*>(o);
        ASSERT_TRUE(v);
        titre = v->titre();
        pages = v->document().pageCount();
        v->close();
    });
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    EXPECT_EQ(titre, QStringLiteral("Etiquette - Avery L7060 - 63,5 x 38,1 mm"));
    EXPECT_EQ(pages, 2);

    // An empty reports folder holds no CodeBarSalarie.RPT; the message names the file, and the
    // modal count staying at 1 shows no second viewer opened.
    QTemporaryDir vide;
    Global().CheminRapports = vide.path() + u'/';
    dialogues.attendreMessageContenant(QStringLiteral("CodeBarSalarie.RPT"));
    QTest::mouseClick(f.Command1, Qt::LeftButton);
    EXPECT_EQ(session.formsModales().size(), 1);
}
