/*
 * Tests for the employee window FrmUtilisateur, driven through its widgets against the test
 * database that the FormeSurBaseTest fixtures provide. Each test seeds Utilisateurs and its lookup
 * tables with direct SQL, opens the window's single instance, then clicks, types or emits header
 * signals and checks grid columns, card fields and stored values. FrmUtilisateurTest covers
 * opening from the menu, the name, badge and matricule searches, the card's combo lists and the
 * mobile and badge boxes. FrmUtilisateurTris runs once per test engine and compares each header
 * sort with ordreFrancais.
 */
#include "staff/forms/FrmUtilisateur.h"
#include "support/GrillesDeTest.h"

#include "app/forms/RegistreMenu.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/Instance.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"
#include "support/FormeSurBase.h"
#include "support/OrdreFrancais.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Helpers insert and read rows, open the window and read grid columns or combo entries; principale
// is the widget the menu opens the window from.
class FrmUtilisateurTest : public FormeSurBaseTest {
protected:
    // The window goes first, while the base fixture's database and state are still in place.
    void TearDown() override {
        DetruireInstance<FrmUtilisateur>();
        FormeSurBaseTest::TearDown();
    }
    // Builds the INSERT from the map's keys. QVariantMap iterates keys in sorted order, so the
    // column, marker and value lists stay aligned: {Nom: Abel, NoBadge: A1} gives "(NoBadge,Nom)
    // VALUES (?,?)" bound to A1, Abel.
    qint64 salarie(const QVariantMap& v) {
        QStringList colonnes, marques;
        QVariantList valeurs;
        for (auto it = v.begin(); it != v.end(); ++it) {
            colonnes << it.key();
            marques << QStringLiteral("?");
            valeurs << it.value();
        }
        base->executer(QStringLiteral("INSERT INTO Utilisateurs (%1) VALUES (%2)")
                           .arg(colonnes.join(u','), marques.join(u',')),
                       valeurs);
        // The largest IdUtilisateur is taken as the key of the row just inserted.
        return cle(QStringLiteral("SELECT MAX(IdUtilisateur) FROM Utilisateurs"));
    }
    // Reads the single value of a query as an integer.
    qint64 cle(const QString& sql, const QVariantList& valeurs = {}) {
        return Valeurs::lireEntier(base->valeurUnique(sql, valeurs));
    }
    // EXPECT rather than ASSERT: a window that does not become active is reported, but the test
    // goes on with it.
    FrmUtilisateur& ouvrir() {
        FrmUtilisateur& f = Instance<FrmUtilisateur>();
        f.Show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        return f;
    }
    // The main window takes the focus back, as when the user goes back to the menu.
    void revenirAuMenu() {
        principale.show();
        principale.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&principale));
    }
    // Column c of the grid's model, top to bottom, as text, so a test can compare the whole
    // displayed order.
    static QStringList colonne(const FrmUtilisateur& f, int c) {
        QStringList l;
        for (int r = 0; r < f.DBGrid1->model()->rowCount(); ++r)
            l << f.DBGrid1->model()->index(r, c).data().toString();
        return l;
    }
    // The combo's entries in list order, which is the order the window filled them.
    static QStringList lignes(const QComboBox* c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i)
            l << c->itemText(i);
        return l;
    }

    // A plain widget that stands for the main menu window: it is the parent passed to RegistreMenu
    // and the window that takes focus back.
    QWidget principale;
};

} // namespace

// The names with "%" and a quote check that the search is literal, and the row with only a badge
// checks where a missing surname goes.
TEST_F(FrmUtilisateurTest, OpensByNameSearchesTheLoadedRowsLiterallyAndComesBackFromTheMenu) {
    for (const char* nom : {"Martin", "DUPONT", "Leduc", "Dupré", "Lot 50%", "Lot 500", "O'Neil"})
        salarie(
            {{"Nom", QString::fromUtf8(nom)}, {"NoBadge", QStringLiteral("B-") + QString::fromUtf8(nom)}});
    salarie({{"NoBadge", QStringLiteral("sans-nom")}});
    ASSERT_TRUE(RegistreMenu::global().ouvrir(QStringLiteral("CmdEmplacement"), &principale));
    FrmUtilisateur& f = Instance<FrmUtilisateur>();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Gestion des salariés"));
    EXPECT_TRUE(f.SSOptionNom->isChecked());
    EXPECT_EQ(f.ModeRecherche, 2);
    // The row without a surname sorts first as an empty cell; the others sort without regard to
    // case (DUPONT before Dupré).
    EXPECT_EQ(colonne(f, 2),
              (QStringList{"", "DUPONT", "Dupré", "Leduc", "Lot 50%", "Lot 500", "Martin", "O'Neil"}));
    EXPECT_EQ(f.DBGrid1->model()->columnCount(), 10);
    EXPECT_EQ(f.DBGrid1->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Accès Machine"));
    // Read-only: a double click edits nothing; column 9 offers its cell button.
    for (int c = 0; c < 10; ++c)
        EXPECT_FALSE(f.DBGrid1->model()->flags(f.DBGrid1->model()->index(1, c)) & Qt::ItemIsEditable) << c;
    EXPECT_EQ(f.DBGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
    const QModelIndex machines = f.DBGrid1->model()->index(1, 9);
    f.DBGrid1->scrollTo(machines);
    const QRect cellule = f.DBGrid1->visualRect(machines);
    // The click lands 4 pixels inside the right edge of row 1's column-9 cell, where the cell
    // button is drawn; exactly one emission, carrying column 9, is expected.
    QSignalSpy bouton(&f, &FrmUtilisateur::DBGrid1_ButtonClick);
    QTest::mouseClick(f.DBGrid1->viewport(), Qt::LeftButton, {},
                      QPoint(cellule.right() - 4, cellule.center().y()));
    ASSERT_EQ(bouton.size(), 1);
    EXPECT_EQ(bouton.at(0).at(0).toInt(), 9);

    // "du" matches anywhere in the surname without regard to case (Leduc too), and the card moves
    // to the first match.
    QTest::keyClicks(f.TextCherche, QStringLiteral("du"));
    EXPECT_EQ(colonne(f, 2), (QStringList{"DUPONT", "Dupré", "Leduc"}));
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("DUPONT"));
    // Only "Lot 50%" is kept, not "Lot 500", so "%" matches itself rather than acting as a
    // wildcard; "o'n" likewise shows the quote is a plain character.
    f.TextCherche->setText(QStringLiteral("50%"));
    EXPECT_EQ(colonne(f, 2), (QStringList{"Lot 50%"}));
    f.TextCherche->setText(QStringLiteral("o'n"));
    EXPECT_EQ(colonne(f, 2), (QStringList{"O'Neil"}));
    // Nobody: the box and the list empty; typing then searches every surname; the option chosen again
    // shows everyone.
    f.TextCherche->setText(QString(300, u'x'));
    EXPECT_TRUE(f.TextCherche->text().isEmpty());
    EXPECT_EQ(f.data1->RecordCount(), 0);
    EXPECT_EQ(f.DBGrid1->model()->rowCount(), 0);
    // After the empty list, "a" is searched over every surname again: of the seven names only
    // Martin contains it.
    QTest::keyClicks(f.TextCherche, QStringLiteral("a"));
    EXPECT_EQ(colonne(f, 2), (QStringList{"Martin"}));
    // Choosing the name option again lists all 8 rows, and the card shows the first, the row
    // without a surname.
    QTest::mouseClick(f.SSOptionNom, Qt::LeftButton);
    EXPECT_EQ(f.data1->RecordCount(), 8);
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("sans-nom"));
    // A click in the box empties it; an empty box still leaves out the row without a surname.
    QTest::keyClicks(f.TextCherche, QStringLiteral("lot"));
    EXPECT_EQ(f.data1->RecordCount(), 2);
    QTest::mouseClick(f.TextCherche, Qt::LeftButton);
    EXPECT_TRUE(f.TextCherche->text().isEmpty());
    EXPECT_EQ(f.data1->RecordCount(), 7);

    // After "Fermer" the menu shows the same window, in name mode, the box empty, everyone listed.
    QTest::mouseClick(f.SSOptionBadge, Qt::LeftButton);
    f.TextCherche->setText(QStringLiteral("B-Martin"));
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("Martin"));
    // Closing hides the window but leaves it loaded.
    QTest::mouseClick(f.cmdClose, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.estCharge());
    revenirAuMenu();
    ASSERT_TRUE(RegistreMenu::global().ouvrir(QStringLiteral("CmdEmplacement"), &principale));
    // The menu reuses the loaded instance instead of building a new one, and reopening resets it
    // to name mode with the full list.
    EXPECT_EQ(RegistreMenu::global().instanceExistante(QStringLiteral("CmdEmplacement")), &f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    EXPECT_TRUE(f.SSOptionNom->isChecked());
    EXPECT_EQ(f.ModeRecherche, 2);
    EXPECT_TRUE(f.TextCherche->text().isEmpty());
    EXPECT_EQ(f.data1->RecordCount(), 8);
    EXPECT_EQ(colonne(f, 2).at(1), QStringLiteral("DUPONT"));
}

TEST_F(FrmUtilisateurTest, ASurnameMatchingNobodyEmptiesTheListLosingNoEmployeeAndAFoundRowIsWhollyInView) {
    {
        // The 3,998 filler rows go in one write transaction, committed by valider; with the two
        // below the table holds 4,000 rows.
        TransactionEcriture t(*base);
        for (int i = 0; i < 3998; ++i)
            base->executer(QStringLiteral("INSERT INTO Utilisateurs (Nom, NoBadge) VALUES (?, ?)"),
                           {QStringLiteral("NOM%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("B%1").arg(i, 4, 10, QLatin1Char('0'))});
        t.valider();
    }
    salarie({{"Nom", QStringLiteral("DUPONT")}, {"NoBadge", QStringLiteral("D1")}});
    salarie({{"Nom", QStringLiteral("DURAND")}, {"NoBadge", QStringLiteral("D2")}});
    FrmUtilisateur& f = ouvrir();
    QTest::keyClicks(f.TextCherche, QStringLiteral("XYZ"));
    EXPECT_TRUE(f.TextCherche->text().isEmpty());
    EXPECT_EQ(f.data1->RecordCount(), 0);
    // None of the NOMnnnn fillers contains "DU", so only the two real surnames are listed.
    QTest::keyClicks(f.TextCherche, QStringLiteral("DU"));
    EXPECT_EQ(colonne(f, 2), (QStringList{"DUPONT", "DURAND"}));
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("DUPONT"));
    // "DUX" is nobody again; the box emptied by hand lists everyone.
    QTest::keyClicks(f.TextCherche, QStringLiteral("X"));
    EXPECT_EQ(f.data1->RecordCount(), 0);
    QTest::keyClicks(f.TextCherche, QStringLiteral("DU"));
    f.TextCherche->selectAll();
    QTest::keyClick(f.TextCherche, Qt::Key_Delete);
    EXPECT_EQ(f.data1->RecordCount(), 4000);

    // A badge far down the list: its row wholly inside the grid.
    QTest::mouseClick(f.SSOptionBadge, Qt::LeftButton);
    f.TextCherche->setText(QStringLiteral("B3900"));
    for (int k = 0; k < 3; ++k)
        QApplication::processEvents();
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("NOM3900"));
    const QRect ligne = f.DBGrid1->visualRect(f.DBGrid1->currentIndex());
    EXPECT_EQ(f.DBGrid1->currentIndex().row(), f.data1->AbsolutePosition());
    EXPECT_TRUE(ligne.top() >= 0 && ligne.bottom() < f.DBGrid1->viewport()->height());
}

// Badges are stored as text, so clicking the badge header sorts them 0999, 12, 1234; matricules
// M9, M1, M2 are given out of order for the same reason.
TEST_F(FrmUtilisateurTest, BadgeModeFindsWholeBadgesForwardAndHeadersChooseTheMode) {
    salarie(
        {{"Nom", QStringLiteral("Abel")}, {"NoBadge", QStringLiteral("0999")}, {"MatriculeSalarie", "M9"}});
    salarie(
        {{"Nom", QStringLiteral("Bruno")}, {"NoBadge", QStringLiteral("1234")}, {"MatriculeSalarie", "M1"}});
    salarie({{"Nom", QStringLiteral("Carl")}, {"NoBadge", QStringLiteral("12")}, {"MatriculeSalarie", "M2"}});
    FrmUtilisateur& f = ouvrir();
    QHeaderView* entete = f.DBGrid1->horizontalHeader();
    emit entete->sectionClicked(1);
    EXPECT_TRUE(f.SSOptionBadge->isChecked());
    EXPECT_EQ(colonne(f, 1), (QStringList{"0999", "12", "1234"}));
    f.data1->MoveFirst();
    // "1" is no whole badge: the row stays; "12" reaches badge 12, below.
    QTest::keyClicks(f.TextCherche, QStringLiteral("1"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0999"));
    QTest::keyClicks(f.TextCherche, QStringLiteral("2"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(f.DBGrid1->currentIndex().row(), 1);
    // Typed wildcards; a quote is a character; nothing found keeps the row; no wrap to the rows above.
    f.TextCherche->setText(QStringLiteral("12*"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("12"));
    f.TextCherche->setText(QStringLiteral("'%"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("12"));
    f.data1->MoveLast();
    f.TextCherche->setText(QStringLiteral("0999"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("1234"));
    EXPECT_EQ(f.DBGrid1->currentIndex().row(), 2);

    emit entete->sectionClicked(4); // "Profil": nothing
    EXPECT_TRUE(f.SSOptionBadge->isChecked());
    // The matricule header switches the mode, empties the box and sorts M1, M2, M9; "m9" finds
    // Abel's M9 without regard to case.
    emit entete->sectionClicked(0);
    EXPECT_TRUE(f.SSOptionMatricule->isChecked());
    EXPECT_TRUE(f.TextCherche->text().isEmpty());
    EXPECT_EQ(colonne(f, 0), (QStringList{"M1", "M2", "M9"}));
    f.data1->MoveFirst();
    f.TextCherche->setText(QStringLiteral("m9"));
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("Abel"));
    emit entete->sectionClicked(2);
    EXPECT_TRUE(f.SSOptionNom->isChecked());
    EXPECT_EQ(colonne(f, 2), (QStringList{"Abel", "Bruno", "Carl"}));
}

// Nord has Atelier and Bureau; Quai has site 0. Family 1 sizes carry Ordre 3, 1, 2 for L, S, M, so
// the list must come out S, M, L. Bruno's keys of 999 point at no row, and Carl has no site at
// all.
TEST_F(FrmUtilisateurTest, CardListsByKeyServicesOfTheChosenSiteAndMaintenanceBadges) {
    Global().OptionLienSiteService = true;
    base->executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES ('Nord'), ('Sud')"));
    const qint64 nord = cle(QStringLiteral("SELECT NoSite FROM Sites WHERE NomSite = 'Nord'"));
    base->executer(
        QStringLiteral("INSERT INTO Services (NomService, Site) VALUES ('Atelier', ?), ('Bureau', ?), "
                       "('Quai', 0)"),
        {nord, nord});
    const qint64 bureau = cle(QStringLiteral("SELECT NoService FROM Services WHERE NomService = 'Bureau'"));
    base->executer(
        QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES ('L', 3, 1), ('S', 1, 1), "
                       "('M', 2, 1), ('42', 1, 3)"));
    // These settings name which size family fills the glove list (Combo4) and which fills the shoe
    // list (Combo5).
    Global().FamilleGants = 1;
    Global().FamilleChaussures = 3;
    const qint64 m = cle(QStringLiteral("SELECT NoTaille FROM Tailles WHERE Taille = 'M'"));
    const qint64 chef = cle(QStringLiteral("SELECT NoQuota FROM ProfileQuota WHERE Profile = 'CHEF'"));
    salarie({{"Nom", QStringLiteral("Abel")},
             {"NoBadge", QStringLiteral("A1")},
             {"Site", nord},
             {"Service", bureau},
             {"Quota", chef},
             {"TailleMain", m},
             {"Langue", QStringLiteral("NL")}});
    const qint64 perdu = salarie({{"Nom", QStringLiteral("Bruno")},
                                  {"NoBadge", QStringLiteral("B1")},
                                  {"Site", 999},
                                  {"Service", 999},
                                  {"TailleMain", 999}});
    salarie({{"Nom", QStringLiteral("Carl")}, {"NoBadge", QStringLiteral("C1")}});
    base->executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES ('M1')"));
    FrmUtilisateur& f = ouvrir();

    EXPECT_EQ(lignes(f.Combo1), (QStringList{"Nord", "Sud"}));
    EXPECT_EQ(lignes(f.Combo3).size(), 3); // the profiles of a new database
    EXPECT_EQ(lignes(f.Combo4), (QStringList{"S", "M", "L"}));
    EXPECT_EQ(lignes(f.Combo5), (QStringList{"42"}));
    // The five language codes are listed whatever the database holds.
    EXPECT_EQ(lignes(f.Combo6), (QStringList{"FR", "DE", "NL", "PL", "SK"}));
    EXPECT_EQ(f.Combo1->currentText(), QStringLiteral("Nord"));
    EXPECT_EQ(lignes(f.Combo2), (QStringList{"Atelier", "Bureau"}));
    EXPECT_EQ(f.Combo2->currentData().toLongLong(), bureau);
    EXPECT_EQ(f.Combo3->currentText(), QStringLiteral("CHEF"));
    EXPECT_EQ(f.Combo4->currentText(), QStringLiteral("M"));
    EXPECT_EQ(f.Combo4->currentData().toLongLong(), m);
    EXPECT_EQ(f.Combo6->currentText(), QStringLiteral("NL"));
    // Choosing a site lists its services; a site without any leaves the list empty.
    f.Combo1->setCurrentIndex(1);
    EXPECT_EQ(f.Combo2->count(), 0);
    f.Combo1->setCurrentIndex(0);
    EXPECT_EQ(lignes(f.Combo2), (QStringList{"Atelier", "Bureau"}));

    // Keys pointing at nothing show empty and stay in the row; no site, no service list; no language, "FR".
    f.data1->MoveNext();
    EXPECT_EQ(f.Text2[1]->text(), QStringLiteral("Bruno"));
    EXPECT_EQ(f.Combo1->currentIndex(), -1);
    EXPECT_EQ(f.Combo4->currentIndex(), -1);
    EXPECT_EQ(f.Combo2->count(), 0);
    f.data1->MoveNext();
    EXPECT_EQ(f.Combo2->count(), 0);
    EXPECT_EQ(f.Combo6->currentText(), QStringLiteral("FR"));
    // Showing keys that point at nothing leaves the stored value untouched.
    EXPECT_EQ(cle(QStringLiteral("SELECT Site FROM Utilisateurs WHERE IdUtilisateur = ?"), {perdu}), 999);

    // Services shared by all sites: every service, whatever the site chosen.
    Global().OptionLienSiteService = false;
    f.Combo1->setCurrentIndex(1);
    EXPECT_EQ(lignes(f.Combo2), (QStringList{"Atelier", "Bureau", "Quai"}));

    // 2,000 sites: no length limit on the lists.
    base->executer(
        QStringLiteral("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 2000) "
                       "INSERT INTO Sites (NomSite) SELECT 'S' || i FROM s"));
    // Two seeded sites plus 2,000 generated ones: 2,002 entries.
    f.RemplirColSite();
    EXPECT_EQ(f.Combo1->count(), 2002);

    // A maintenance badge, compared whole without regard to case.
    dialogues.attendreMessage(QStringLiteral("Badge déjà utilisé pour la maintenance!"), Reponse::OK,
                              QStringLiteral("Erreur"), StyleMessage::OKCancel | StyleMessage::Exclamation);
    // "m1" equals the stored M1 without regard to case; "M" is only a prefix and does not count.
    // The expected message is queued before the call that finds the badge.
    EXPECT_TRUE(f.BadgeMaintenanceUtilise(QStringLiteral("m1")));
    EXPECT_FALSE(f.BadgeMaintenanceUtilise(QStringLiteral("M")));
}

TEST_F(FrmUtilisateurTest, MobileBoxDigitsOnlyAndBarCodeBadgesKeptWhole) {
    // Exactly "OUI" under this key shows the mobile box in place of the language list and relabels
    // its caption.
    dossier->ecrireIni(QStringLiteral("Machine "), QStringLiteral("ControlRetourProduitavecSMS"),
                       QStringLiteral("OUI"));
    Global().TypeLecteurBadge = 3;
    const qint64 id = salarie({{"Nom", QStringLiteral("Abel")},
                               {"NoBadge", QStringLiteral("0000000047111")},
                               {"NoUtilisateur", QStringLiteral("0612")}});
    salarie({{"Nom", QStringLiteral("Bruno")}, {"NoBadge", QStringLiteral("B1")}});
    FrmUtilisateur& f = ouvrir();
    EXPECT_TRUE(f.Text2[4]->isVisible());
    EXPECT_FALSE(f.Combo6->isVisible());
    EXPECT_EQ(f.Label2[9]->text(), QStringLiteral("Tel mobile:"));
    EXPECT_EQ(f.Text2[4]->text(), QStringLiteral("0612"));
    f.Text2[4]->setFocus();
    f.Text2[4]->end(false);
    // Typed at the end of "0612", only the digits 3 and 4 are kept: 061234.
    QTest::keyClicks(f.Text2[4], QStringLiteral("a3-b4"));
    EXPECT_EQ(f.Text2[4]->text(), QStringLiteral("061234"));
    // Enter moves on as Tab.
    f.Text2[1]->setFocus();
    QTest::keyClick(f.Text2[1], Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.Text2[2]);

    // The stored 13 digits show whole and refuse a further character; typing and pasting stop at 12.
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0000000047111"));
    f.Text2[0]->setFocus();
    f.Text2[0]->end(false);
    QTest::keyClicks(f.Text2[0], QStringLiteral("9"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0000000047111"));
    // On Bruno's row, 13 typed digits are cut to 12, and a 13-digit paste over the whole text is
    // cut the same way.
    f.data1->MoveNext();
    f.Text2[0]->clear();
    QTest::keyClicks(f.Text2[0], QStringLiteral("1234567890123"));
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("123456789012"));
    QApplication::clipboard()->setText(QStringLiteral("9876543210987"));
    f.Text2[0]->selectAll();
    f.Text2[0]->paste();
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("987654321098"));
    // Back to the first row: unchanged on the card and in the database.
    f.data1->MoveFirst();
    EXPECT_EQ(f.Text2[0]->text(), QStringLiteral("0000000047111"));
    EXPECT_EQ(
        base->valeurUnique(QStringLiteral("SELECT NoBadge FROM Utilisateurs WHERE IdUtilisateur = ?"), {id})
            .toString(),
        QStringLiteral("0000000047111"));

    // "oui" is not "OUI": no mobile box after the next load.
    f.Unload();
    revenirAuMenu();
    dossier->ecrireIni(QStringLiteral("Machine "), QStringLiteral("ControlRetourProduitavecSMS"),
                       QStringLiteral("oui"));
    ouvrir();
    EXPECT_FALSE(f.Text2[4]->isVisible());
    EXPECT_TRUE(f.Combo6->isVisible());
    EXPECT_EQ(f.Label2[9]->text(), QStringLiteral("Langue:"));
}

namespace {

// bd() is the connection of the engine the test is running on.
class FrmUtilisateurTris : public FormeSurLesDeuxBasesTest {
protected:
    void TearDown() override {
        DetruireInstance<FrmUtilisateur>();
        FormeSurLesDeuxBasesTest::TearDown();
    }
    // A column of the view, in the order the list reads it.
    QVariantList lus(const char* champ) {
        QVariantList v;
        // Reads the GrUtilisateur view in its own order. Nulls stay invalid QVariants and every
        // other value becomes text, the form ordreFrancais compares.
        QSqlQuery q = bd().executer(QStringLiteral("SELECT %1 FROM GrUtilisateur").arg(QLatin1String(champ)));
        while (q.next())
            v << (q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toString()));
        return v;
    }
    // The values as the recordset holds them after the sort, texteOuNul marking the nulls.
    static QStringList montres(const FrmUtilisateur& f, const char* champ) {
        QStringList l;
        for (int i = 0; i < f.data1->RecordCount(); ++i)
            l << texteOuNul(f.data1->ValueAt(i, f.data1->FieldIndex(QLatin1String(champ))));
        return l;
    }
};

} // namespace

// Each header orders its column as the collator compares (accents, case, blanks, Null first), on either
// backend, each column's keys made once; a name changed on the card and saved takes its new place at the
// next sort.
TEST_P(FrmUtilisateurTris, HeaderSortsOrderAsTheCollatorAndASavedNameMovesToItsPlace) {
    // Row i gets Nom = noms[i], NoBadge = noms[i+1] and MatriculeSalarie = noms[i+2], indices
    // taken modulo 6, so each column holds the same six values in a different row order. For i =
    // 5: Nom " Eric", badge "Élodie", matricule "elodie".
    const QVariantList noms{QStringLiteral("Élodie"),
                            QStringLiteral("elodie"),
                            QStringLiteral("Émile"),
                            QStringLiteral("Eric"),
                            QVariant(QMetaType::fromType<QString>()),
                            QStringLiteral(" Eric")};
    for (int i = 0; i < noms.size(); ++i)
        bd().executer(
            QStringLiteral("INSERT INTO Utilisateurs (Nom, Prenom, NoBadge, MatriculeSalarie) VALUES "
                           "(?, 'Léa', ?, ?)"),
            {noms.at(i), noms.at((i + 1) % noms.size()), noms.at((i + 2) % noms.size())});
    FrmUtilisateur& f = Instance<FrmUtilisateur>();
    f.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QHeaderView* entete = f.DBGrid1->horizontalHeader();
    const char* const champs[] = {"MatriculeSalarie", "NoBadge", "Nom"};
    // Each column is clicked twice, so its second sort must reuse the keys made by the first.
    for (const int c : {0, 1, 2, 1, 0, 2}) {
        emit entete->sectionClicked(c);
        EXPECT_EQ(montres(f, champs[c]), ordreFrancais(lus(champs[c]))) << c;
    }
    EXPECT_EQ(f.data1->TravailFait().clesCalculees, 15); // three columns of five texts, each made once
    // Émile's card is renamed Aaron and saved; the badge and name clicks then sort again, putting
    // Aaron before elodie with Émile gone.
    ASSERT_TRUE(f.data1->Find(QStringLiteral("Nom"), Recordset::Comparaison::EgalTexte,
                              QStringLiteral("Émile"), Recordset::Depart::Premier));
    f.Text2[1]->setText(QStringLiteral("Aaron"));
    QTest::mouseClick(f.CmdModif, Qt::LeftButton);
    emit entete->sectionClicked(1);
    emit entete->sectionClicked(2);
    EXPECT_EQ(montres(f, "Nom"), ordreFrancais(lus("Nom")));
    EXPECT_FALSE(montres(f, "Nom").contains(QStringLiteral("Émile")));
    EXPECT_LT(montres(f, "Nom").indexOf(QStringLiteral("Aaron")),
              montres(f, "Nom").indexOf(QStringLiteral("elodie")));
}

// One instance per engine from moteursDeTest, named by nomMoteur.
INSTANTIATE_TEST_SUITE_P(Bases, FrmUtilisateurTris, ::testing::ValuesIn(moteursDeTest()), nomMoteur);

// Tab and Shift+Tab leave each grid of the window for another control, never walking its cells.
TEST_F(FrmUtilisateurTest, TabLeavesEachGrid) {
    salarie({{"Nom", QStringLiteral("DUPONT")}, {"NoBadge", QStringLiteral("D1")}});
    salarie({{"Nom", QStringLiteral("DURAND")}, {"NoBadge", QStringLiteral("D2")}});
    FrmUtilisateur& f = ouvrir();
    // The shared grid check must return a positive count for this window.
    EXPECT_GT(tabQuitteChaqueGrille(f), 0);
}
