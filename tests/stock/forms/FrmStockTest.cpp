/*
 * Drives the stock form FrmStock through its own widgets, against a real database, once per
 * database engine. The fixture seeds two families, three sizes of family 1 and supplier 1, and
 * `ajouter`/`ajouterArticles` write article rows straight into ArticleEnStock. Each test then
 * opens the form with `ouvrir`, or builds it by hand, and moves it on with clicks, key presses,
 * `aller` and `reactiver`. It reads the result back from the widgets, the recordset
 * `RsStockGlobal` and the rows found by `champ`. Every message box a step raises must be scripted
 * on `dialogues` before that step, and TearDown checks the script.
 */
#include "stock/forms/FrmStock.h"
#include "BaseDeTest.h"
#include "app/forms/RegistreMenu.h"
#include "common/DateTexte.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/MODTranslate.h"
#include "desktop/forms/Calendrier.h"
#include "desktop/forms/Instance.h"
#include "desktop/forms/SortieBox.h"
#include "db/Recordset.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "reports/forms/FenCompteRendu.h"
#include "reports/forms/FenCrystalRep.h"
#include "stock/EntreeStock.h"
#include "support/CouvertureLangues.h"
#include "support/EcransDeTest.h"
#include "support/GrillesDeTest.h"
#include "support/OrdreFrancais.h"
#include "support/ReglagesRegionauxDeTest.h"
#include "support/ServiceDialogueScripte.h"
#include "support/ServiceSessionScripte.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <tuple>

namespace {

// One article row; every field may be Null.
struct Article {
    // `reference` and `code` have no default, so a brace list such as `Article{1003, 3}` sets just
    // those two; every other field keeps the default below unless a test overwrites it.
    qint64 reference;
    QVariant code;
    QVariant designation = QStringLiteral("GANT NITRILE");
    QVariant refFournisseur = QStringLiteral("RF-1");
    QVariant qteEnStock = 10;
    QVariant parPaquet = 6;
    // Written to StockAlert; the card shows its alert label when the total stock is below this
    // level, e.g. 5 in all against 8 shows it, 8 against 8 hides it.
    QVariant alerte = 2;
    // Written to DelaiLivraison, not to a column of its own name; the card shows it split into
    // packs of `parPaquet`, e.g. 27 with 6 a pack gives "4 P + 3 U".
    QVariant reserveMini = 12;
    QVariant prixUnit = 2.5;
    QVariant prixPack = 15.0;
    // Written to Prix, which drives Check1 and Check3 on the card: 0 shows Check1 ticked and
    // Check3 not, 1 shows neither, and the save tests trace the writes back.
    QVariant prix = 2;
    QVariant famille = 1;
    QVariant fournisseur = 1;
    QVariant taille = 1; // "S" of family 1: a complete card may be left
};

// Fixture over one form `f` and one dialogue script; each test starts from an empty article table
// on a freshly set-up base.
class FrmStockTest : public TestAvecBase {
protected:
    // The base fixture may skip or fail; the early return keeps the seeding SQL from running on a
    // base that is not there.
    void SetUp() override {
        TestAvecBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The expected messages in the tests are the French texts, so the message table is loaded
        // for "FR" before any form exists.
        Global().Msg = MODTranslate::TextesMessages(QStringLiteral("FR"));
        // GANTS is inserted before CASQUES; the tests treat them as families 1 and 2, which
        // `Article::famille` and ComboBox2's order rely on.
        cnx().executer(QStringLiteral("INSERT INTO Familles (NomFamille) VALUES ('GANTS')"));
        cnx().executer(QStringLiteral("INSERT INTO Familles (NomFamille) VALUES ('CASQUES')"));
        // Sizes S, M and L all belong to family 1; a save that picks "L" later stores Taille 3,
        // and family 2 has no size until a test adds one.
        for (const char* t : {"S", "M", "L"})
            cnx().executer(QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES (?, 1, 1)"),
                           {QLatin1String(t)});
        // Supplier number 1 matches the default `fournisseur`, so every default article shows this
        // supplier's name and address on its card.
        cnx().executer(
            QStringLiteral("INSERT INTO Fournisseur (No, CodeFournisseur, Societe, Adresse, Ville) "
                           "VALUES (1, 'F1', 'PROTECTA', '3 rue des Forges', 'Lyon')"));
    }
    // The form is released before the base teardown, so it is gone before its database is; the
    // global state is reset last, after everything that could still read it.
    void TearDown() override {
        f.reset();
        dialogues.verifierTout();
        TestAvecBase::TearDown();
        reinitialiserEtatGlobal();
    }

    // Binds the 14 fields in column order; the CASTs give each placeholder an SQL type, so a Null
    // QVariant or a double binds to the column's type.
    void ajouter(const Article& a) {
        cnx().executer(
            QStringLiteral(
                "INSERT INTO ArticleEnStock (Reference, CodeArticle, Designation, RefFournisseur, "
                "QteEnStock, QteParPaket, StockAlert, DelaiLivraison, PrixAchatUnit, PrixAchatGlobal, "
                "Prix, Famille, NoFournisseur, Taille) VALUES (?, CAST(? AS INT), ?, ?, CAST(? AS INT), "
                "CAST(? AS INT), CAST(? AS INT), CAST(? AS INT), CAST(? AS NUMERIC(19,4)), "
                "CAST(? AS NUMERIC(19,4)), CAST(? AS INT), CAST(? AS INT), CAST(? AS INT), CAST(? AS INT))"),
            {a.reference, a.code, a.designation, a.refFournisseur, a.qteEnStock, a.parPaquet, a.alerte,
             a.reserveMini, a.prixUnit, a.prixPack, a.prix, a.famille, a.fournisseur, a.taille});
    }
    // `n` plain articles, references 1001 on, each carrying its own code.
    void ajouterArticles(int n) {
        // One transaction for all `n` rows, committed by `valider` at the end; 250 inserts go in
        // as a single write.
        TransactionEcriture t(cnx());
        for (int i = 1; i <= n; ++i) {
            // Row i gets reference 1000 + i and code i, e.g. i = 3 gives reference 1003 with code
            // 3, "ARTICLE 003" and "RF-3".
            Article a{1000 + i, i};
            a.designation = QStringLiteral("ARTICLE %1").arg(i, 3, 10, QLatin1Char('0'));
            a.refFournisseur = QStringLiteral("RF-%1").arg(i);
            ajouter(a);
        }
        t.valider();
    }

    // Load then Show, as the menu does; the wait matters because the form's activation work
    // (refresh, back to the grid) runs only once the window is really active.
    void ouvrir() {
        f = std::make_unique<FrmStock>();
        f->Load();
        f->Show();
        // ASSERT in a void helper only returns from the helper; the calling test goes on, with the
        // failure recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Back to the form from another window, as from the main menu.
    void reactiver() {
        // A real other window takes the activation, so showing `f` again is a true activation, not
        // the synthetic event one test sends itself; `autre` is destroyed on return.
        QWidget autre;
        autre.show();
        autre.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
        f->hide();
        f->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // The article of that reference on the card.
    void aller(qint64 reference) {
        // Searches from the first record for Reference equal to `reference`; a missing article
        // fails the assertion, leaving the current row where it was.
        ASSERT_TRUE(f->RsStockGlobal->Find(QStringLiteral("Reference"), Recordset::Comparaison::Egal,
                                           reference, Recordset::Depart::Premier));
    }
    // The spin button's arrows are unnamed child tool buttons, told apart only by their arrow
    // type; returns null when none matches.
    QToolButton* fleche(Qt::ArrowType sens) {
        for (QToolButton* b : f->SpinButton1->findChildren<QToolButton*>())
            if (b->arrowType() == sens)
                return b;
        return nullptr;
    }
    QString texte(int i) const { return f->Text2[i]->text(); }
    // A label counts as highlighted only when it paints its own background and that background is
    // pure yellow, so a default palette never matches.
    bool jaune(int i) const {
        const QLabel* l = f->Label2.value(i);
        return l->autoFillBackground() && l->palette().color(QPalette::Window) == QColor(255, 255, 0);
    }
    // Reads the column straight from the table, bypassing the form's recordset; `nom` is pasted
    // into the SQL, so only fixed column names are passed.
    QVariant champ(qint64 reference, const char* nom) {
        return cnx().valeurUnique(
            QStringLiteral("SELECT %1 FROM ArticleEnStock WHERE Reference = ?").arg(QLatin1String(nom)),
            {reference});
    }
    // Clicks the right arrow of SpinButton1, moving to the next article, and saving or checking
    // the card first when it has changed.
    void suivant() { QTest::mouseClick(fleche(Qt::RightArrow), Qt::LeftButton); }
    QString libelle(int i) const { return f->Label2.value(i)->text(); }

    // Every message box expected from a step is queued here before that step; `verifierTout` in
    // TearDown checks that each queued message came.
    ServiceDialogueScripte dialogues;
    std::unique_ptr<FrmStock> f;
};

} // namespace

// 250 articles; 1003 carries the reserve and alert values, 1004 stock equal to its alert, 1005 a
// negative alert.
TEST_P(FrmStockTest, CardShowsTheCurrentArticleAndTheSpinButtonWraps) {
    ajouterArticles(250);
    Article reserve{1003, 3};
    reserve.designation = QStringLiteral("ARTICLE 003");
    reserve.refFournisseur = QStringLiteral("RF-3");
    reserve.reserveMini = 27;
    reserve.qteEnStock = 5;
    reserve.alerte = 8;
    reserve.prix = 0;
    reserve.prixPack = 12.5;
    // The row is deleted and rewritten so that 1003 keeps its place in reference order while
    // taking the changed fields.
    cnx().executer(QStringLiteral("DELETE FROM ArticleEnStock WHERE Reference = 1003"));
    ajouter(reserve);
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = 8, StockAlert = 8, DelaiLivraison "
                                  "= 5, Prix = 1 WHERE Reference = 1004"));
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET StockAlert = -4 WHERE Reference = 1005"));
    ouvrir();
    EXPECT_TRUE(f->FrameFicheProduit->isHidden()) << "each activation starts in the grid";
    // Position / count: the first of 250 articles, although the card itself is hidden behind the
    // grid.
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit N°: 1 / 250"));

    QToolButton* suivant = fleche(Qt::RightArrow);
    QToolButton* precedent = fleche(Qt::LeftArrow);
    ASSERT_TRUE(suivant && precedent);
    QTest::mouseClick(suivant, Qt::LeftButton);
    QTest::mouseClick(suivant, Qt::LeftButton);
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit N°: 3 / 250"));
    EXPECT_EQ(texte(0), QStringLiteral("1003"));
    EXPECT_EQ(texte(1), QStringLiteral("ARTICLE 003"));
    // DelaiLivraison 27 with 6 a pack: 27 = 4 × 6 + 3, hence "4 P + 3 U".
    EXPECT_EQ(libelle(40), QStringLiteral("4 P + 3 U"));
    EXPECT_EQ(libelle(39), QStringLiteral("5"));
    // The total of label 37 is the stock of label 39 plus the machines' quantity, here none, so
    // both read 5.
    EXPECT_EQ(libelle(37), QStringLiteral("5"));
    EXPECT_FALSE(f->LabelStockAlerte->isHidden()) << "5 in all, alert at 8";
    // Prix 0 shows Check1 ticked and Check3 not.
    EXPECT_TRUE(f->Check1->isChecked());
    EXPECT_FALSE(f->Check3->isChecked());
    // The pack price 12.5 shown with the decimal comma of the French setting.
    EXPECT_EQ(texte(9), QStringLiteral("12,5"));
    EXPECT_EQ(f->ComboBox2->currentText(), QStringLiteral("GANTS"));
    EXPECT_EQ(f->ComboBox2->currentIndex(), 0);
    EXPECT_EQ(f->ComboBox3->currentText(), QStringLiteral("PROTECTA"));
    EXPECT_EQ(texte(10), QStringLiteral("3 rue des Forges"));
    // Article 1003's code is 3; the combo is disabled since the article already holds a code.
    EXPECT_EQ(f->ComboBox4->currentText(), QStringLiteral("3"));
    EXPECT_FALSE(f->ComboBox4->isEnabled()) << "a code changes only through its own button";
    EXPECT_EQ(f->Command9->text(), QStringLiteral("Historique article RF-3"));
    // A positive alert level (8) keeps the alert box's text black; a negative one turns it red two
    // articles on.
    EXPECT_EQ(f->Text2[5]->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(f->DBGrid2->currentIndex().row(), 2) << "the grid follows the card";

    QTest::mouseClick(suivant, Qt::LeftButton);
    // 1004's DelaiLivraison 5 is less than one pack of 6: "0 P + 5 U".
    EXPECT_EQ(libelle(40), QStringLiteral("0 P + 5 U"));
    EXPECT_TRUE(f->LabelStockAlerte->isHidden()) << "8 in all, alert at 8";
    // Prix 1 on 1004 leaves both boxes unticked.
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_FALSE(f->Check3->isChecked());
    QTest::mouseClick(suivant, Qt::LeftButton);
    // Article 1005 has StockAlert -4.
    EXPECT_EQ(f->Text2[5]->palette().color(QPalette::Text), QColor(255, 0, 0)) << "a negative alert level";
    QTest::mouseClick(suivant, Qt::LeftButton);
    // Article 1006 has the default alert 2, so the text is black again.
    EXPECT_EQ(f->Text2[5]->palette().color(QPalette::Text), QColor(Qt::black));

    // Past the last article: the first; before the first: the first.
    f->RsStockGlobal->MoveLast();
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit N°: 250 / 250"));
    // From the last of 250 the right arrow wraps to the first.
    QTest::mouseClick(suivant, Qt::LeftButton);
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit N°: 1 / 250"));
    EXPECT_EQ(texte(0), QStringLiteral("1001"));
    // The left arrow on the first article does not wrap to the last.
    QTest::mouseClick(precedent, Qt::LeftButton);
    EXPECT_EQ(texte(0), QStringLiteral("1001"));
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit N°: 1 / 250"));
}

TEST_P(FrmStockTest, NullFieldsLeaveTheBoxesEmpty) {
    ajouterArticles(5);
    // Its reference is the code of another article: it keeps no code at load.
    ajouter({1, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // Both articles get stock 325, a bar code and 27 in reserve, which with 6 a pack gives "4 P +
    // 3 U".
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = 325, CodeBar = '3760123456789', "
                                  "DelaiLivraison = 27 WHERE Reference IN (1002, 1004)"));
    // A free code, not held by any article, for the new article below to pick.
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) VALUES (9)"));
    const auto valeursVides = [this](const char* quand) {
        for (int i : {31, 37, 39, 40})
            EXPECT_TRUE(libelle(i).isEmpty())
                << quand << ": Label2(" << i << ") " << libelle(i).toStdString();
    };
    ouvrir();
    aller(1002);
    // The labels are filled on 1002 first, so the check on article 1 shows that Null fields clear
    // them rather than keep the previous values.
    ASSERT_EQ(libelle(39) + u'|' + libelle(31) + u'|' + libelle(40),
              QStringLiteral("325|3760123456789|4 P + 3 U"));
    // The caption built from 1002's supplier reference; article 1 has none and must leave it
    // unchanged.
    const QString avant = f->Command9->text();
    aller(1);
    valeursVides("an article without values");
    EXPECT_EQ(texte(0), QStringLiteral("1"));
    // The card's text boxes bound to the Null columns, each expected empty.
    for (int i : {1, 4, 5, 7, 9, 16, 18, 10})
        EXPECT_TRUE(texte(i).isEmpty()) << i;
    EXPECT_TRUE(f->ComboBox2->currentText().isEmpty());
    EXPECT_TRUE(f->ComboBox3->currentText().isEmpty());
    EXPECT_TRUE(f->ComboBox4->currentText().isEmpty());
    EXPECT_TRUE(f->ComboBox4->isEnabled()) << "a free code can be chosen";
    EXPECT_FALSE(f->Check1->isChecked());
    EXPECT_TRUE(f->LabelStockAlerte->isHidden());
    EXPECT_EQ(f->Command9->text(), avant) << "no supplier reference: the caption stays";
    // Confirms in the table that the load left article 1's code Null.
    EXPECT_TRUE(
        cnx()
            .valeurUnique(QStringLiteral("SELECT CodeArticle FROM ArticleEnStock WHERE Reference = 1"))
            .isNull());

    // A new article shows nothing of the article shown before it, neither when added nor once saved.
    f->OptionFiche->click();
    aller(1004);
    // The new reference is one above the highest, 1005, hence 1006.
    f->CmdAjout->click();
    ASSERT_EQ(texte(0), QStringLiteral("1006"));
    valeursVides("a new article");
    // Picks the free code 9 seeded above, so the card can be left.
    f->ComboBox4->setCurrentIndex(f->ComboBox4->findText(QStringLiteral("9")));
    QTest::keyClicks(f->Text2[1], QStringLiteral("bouchons"));
    f->Text2[16]->setText(QStringLiteral("RF-9"));
    f->Text2[9]->setText(QStringLiteral("12"));
    f->ComboBox2->setCurrentIndex(0);
    f->ComboBox1->setCurrentIndex(0);
    f->ComboBox3->setCurrentIndex(0);
    // Going to the grid and back leaves the card, which saves the new article; the table row
    // proves it.
    f->OptionTableau->click();
    f->OptionFiche->click();
    // Typed in lower case, stored in upper case.
    ASSERT_EQ(champ(1006, "Designation").toString(), QStringLiteral("BOUCHONS")) << "saved";
    EXPECT_EQ(texte(0), QStringLiteral("1006"));
    valeursVides("a saved new article");
    // The saved new article writes no stock or bar code from the article shown before it.
    EXPECT_TRUE(champ(1006, "QteEnStock").isNull());
    EXPECT_TRUE(champ(1006, "CodeBar").isNull());
}

TEST_P(FrmStockTest, GridColumnsHeadersKeysAndViews) {
    ajouterArticles(3);
    // Article 1010 in family 2, without a code; the load gives it its reference as code.
    Article sansCode{1010, QVariant()};
    sansCode.designation = QStringLiteral("BOUCHONS");
    sansCode.famille = 2;
    ajouter(sansCode);
    ouvrir();
    // The article without code got its reference as code at load.
    EXPECT_EQ(
        cnx()
            .valeurUnique(QStringLiteral("SELECT CodeArticle FROM ArticleEnStock WHERE Reference = 1010"))
            .toLongLong(),
        1010);
    // The code is cleared again after the load and the form reactivated, so 1010 is a code-less
    // article for the card checks below.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = NULL WHERE Reference = 1010"));
    reactiver();

    RecordsetModel* m = f->ModeleStock;
    // The model shows 12 of the table's columns, indexed 0 to 11 below.
    ASSERT_EQ(m->columnCount(), 12);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Réference"));
    EXPECT_EQ(m->headerData(11, Qt::Horizontal).toString(), QStringLiteral("Stock Alarm"));
    // Unit price 2.5 as currency, a non-breaking space before the euro sign.
    EXPECT_EQ(m->data(m->index(0, 6)).toString(), QStringLiteral("2,50\u00a0€"));
    // 25,00 matches 2,50 times the 10 in stock of article 1001.
    EXPECT_EQ(m->data(m->index(0, 7)).toString(), QStringLiteral("25,00\u00a0€"));
    QHeaderView* entete = f->DBGrid2->horizontalHeader();
    EXPECT_EQ(entete->sectionResizeMode(7), QHeaderView::Fixed);
    EXPECT_EQ(entete->sectionResizeMode(8), QHeaderView::Interactive);
    // Column 2 (designation) cannot be edited in the grid.
    EXPECT_FALSE(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);

    // Headers: a search option, or a sort, or nothing.
    QTest::mouseClick(entete->viewport(), Qt::LeftButton, {},
                      QPoint(entete->sectionViewportPosition(5) + 5, entete->height() / 2));
    EXPECT_EQ(f->RsStockGlobal->SortField(), QStringLiteral("NomFamille"));
    // Family 2 is CASQUES, which sorts before GANTS; only 1010 is in it.
    EXPECT_EQ(m->data(m->index(0, 5)).toString(), QStringLiteral("CASQUES"));
    // The signal alone, without a mouse, is enough to switch both the search option and the sort.
    emit entete->sectionClicked(2);
    EXPECT_TRUE(f->SSOptionDesi->isChecked());
    EXPECT_EQ(f->ModeRecherche, 2);
    EXPECT_EQ(f->RsStockGlobal->SortField(), QStringLiteral("Designation"));
    // Column 7 neither sorts nor sets a search option: the designation sort stays.
    emit entete->sectionClicked(7);
    EXPECT_EQ(f->RsStockGlobal->SortField(), QStringLiteral("Designation"));

    // The grid takes digits only; "@" anywhere empties and focuses the search box.
    f->RsStockGlobal->MoveFirst(); // "ARTICLE 001" in designation order
    f->DBGrid2->setFocus();
    f->DBGrid2->setCurrentIndex(m->index(0, 2));
    // A letter typed in the grid is swallowed; the grid's own keyboard search would otherwise move
    // the current row.
    QTest::keyClick(f->DBGrid2, 'B');
    EXPECT_EQ(f->DBGrid2->currentIndex().row(), 0) << "the letter never reached the grid's search";
    f->TextCherche->setText(QStringLiteral("123"));
    // "@" starts a bar-code entry: the search box is emptied and focused, and SaisieCodeBarre set.
    QTest::keyClick(f->DBGrid2, '@');
    EXPECT_TRUE(f->TextCherche->text().isEmpty());
    EXPECT_TRUE(f->TextCherche->hasFocus());
    EXPECT_TRUE(f->SaisieCodeBarre);
    f->Text2[1]->setFocus();
    const QString designation = texte(1);
    f->TextCherche->setText(QStringLiteral("9"));
    // From a card box too "@" goes to the search box and is not typed into the box.
    QTest::keyClick(f->Text2[1], '@');
    EXPECT_EQ(texte(1), designation);
    EXPECT_TRUE(f->TextCherche->text().isEmpty());
    EXPECT_TRUE(f->TextCherche->hasFocus());

    // A double click shows that article's card; "Tableau" needs an article code.
    const QModelIndex bouchons = m->index(3, 2);
    ASSERT_EQ(m->data(bouchons).toString(), QStringLiteral("BOUCHONS"));
    // A click makes the row current before the double click opens its card.
    QTest::mouseClick(f->DBGrid2->viewport(), Qt::LeftButton, {}, f->DBGrid2->visualRect(bouchons).center());
    QTest::mouseDClick(f->DBGrid2->viewport(), Qt::LeftButton, {}, f->DBGrid2->visualRect(bouchons).center());
    EXPECT_FALSE(f->FrameFicheProduit->isHidden());
    EXPECT_EQ(texte(0), QStringLiteral("1010"));
    // Scripted before the click on OptionTableau: leaving a card whose article has no code raises
    // this message.
    dialogues.attendreMessage(
        QStringLiteral("Veuillez d'abord choisir un Code Article pour cette référence !"), Reponse::OK,
        QStringLiteral("Dorvane"), 16);
    QTest::mouseClick(f->OptionTableau, Qt::LeftButton);
    // The card stays and its option is ticked again.
    EXPECT_FALSE(f->FrameFicheProduit->isHidden());
    EXPECT_TRUE(f->OptionFiche->isChecked());
    // Coming back from a message box or another program is no activation: the card stays.
    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(f.get(), &activation);
    EXPECT_FALSE(f->FrameFicheProduit->isHidden());
    // Nor is a card without code left by the arrows.
    dialogues.attendreMessage(
        QStringLiteral("Veuillez d'abord choisir un Code Article pour cette référence !"));
    // The arrow refuses to leave the code-less card with the same message, and 1010 stays shown.
    QTest::mouseClick(fleche(Qt::RightArrow), Qt::LeftButton);
    EXPECT_EQ(texte(0), QStringLiteral("1010"));
    // On 1001, which has a code, the grid can be shown again.
    aller(1001);
    QTest::mouseClick(f->OptionTableau, Qt::LeftButton);
    EXPECT_TRUE(f->FrameFicheProduit->isHidden());
}

// Every sorting header orders its column as the collator compares (accents, case, blanks, Null first),
// numbers as numbers; a sort again by a text column makes no key again.
TEST_P(FrmStockTest, HeaderSortsOrderAsTheCollatorComparesAndKeepTheirKeys) {
    // Family 1 becomes "Émile", family 3 " Eric" with a leading blank, so the family column tests
    // accents and blanks.
    cnx().executer(QStringLiteral("UPDATE Familles SET NomFamille = 'Émile' WHERE NomFamille = 'GANTS'"));
    cnx().executer(QStringLiteral("INSERT INTO Familles (NomFamille) VALUES (' Eric')"));
    // The Null entry is a typed Null QString, so the column still holds strings and is checked as
    // text.
    const QVariantList textes{QStringLiteral("Élodie"),
                              QStringLiteral("elodie"),
                              QStringLiteral("Émile"),
                              QStringLiteral("Eric"),
                              QVariant(QMetaType::fromType<QString>()),
                              QStringLiteral("Eric ")};
    for (int i = 0; i < textes.size(); ++i) {
        // (i × 7) % 6 equals i here, so references run 2000 to 2005; codes run 50 down to 45.
        Article a{2000 + (i * 7) % 6, 50 - i};
        a.designation = textes.at(i);
        // Shifted by two, the supplier references put their Null on another row than the
        // designations do.
        a.refFournisseur = textes.at((i + 2) % textes.size());
        // Families cycle 1, 2, 3, 1, 2, 3.
        a.famille = 1 + i % 3;
        // Prices for i = 0 to 5: 0, Null, 3, 0, 1.5, Null, so the numeric sort meets Nulls and
        // ties.
        a.prixUnit = i % 4 == 1 ? QVariant() : QVariant(1.5 * (i % 3));
        // Stock runs 5 down to 0, the reverse of reference order.
        a.qteEnStock = 5 - i;
        ajouter(a);
    }
    ouvrir();
    // Sorting by header is done from the grid view.
    f->OptionTableau->click();
    Recordset& rs = *f->RsStockGlobal;
    // The column's values as displayed, in the recordset's current order.
    const auto montres = [&](int c) {
        QStringList l;
        for (int i = 0; i < rs.RecordCount(); ++i)
            l << texteOuNul(rs.ValueAt(i, c));
        return l;
    };
    QHeaderView* entete = f->DBGrid2->horizontalHeader();
    // Columns 2 and 5 are clicked a second time at the end; those repeats must compute no new
    // keys.
    for (const int colonne : {2, 1, 5, 0, 4, 6, 8, 9, 10, 11, 2, 5}) {
        emit entete->sectionClicked(colonne);
        // The view column maps to a recordset field through the model, as the two orders differ.
        const int c = rs.FieldIndex(f->ModeleStock->champ(colonne));
        QVariantList valeurs;
        bool texte = false;
        for (int i = 0; i < rs.RecordCount(); ++i) {
            valeurs << rs.ValueAt(i, c);
            // A column counts as text when any of its values is a QString.
            texte = texte || valeurs.last().metaType().id() == QMetaType::QString;
        }
        if (texte) {
            // Text columns must come out in the French collation order computed independently by
            // `ordreFrancais`.
            EXPECT_EQ(montres(c), ordreFrancais(valeurs)) << colonne;
        } else {
            // Numbers: Nulls only at the front, then non-decreasing values.
            for (int i = 1; i < valeurs.size(); ++i)
                EXPECT_TRUE(
                    valeurs.at(i - 1).isNull() ||
                    (!valeurs.at(i).isNull() && valeurs.at(i - 1).toDouble() <= valeurs.at(i).toDouble()))
                    << colonne;
        }
    }
    // Designations, suppliers' references and families: their texts, each key made once.
    EXPECT_EQ(rs.TravailFait().clesCalculees, 5 + 5 + 6);
}

TEST_P(FrmStockTest, ActivationRefreshesAndKeepsTheArticle) {
    ajouterArticles(5);
    ouvrir();
    // Search by designation, mode 2, before the activation resets it.
    f->SSOptionDesi->click();
    EXPECT_EQ(f->ModeRecherche, 2);
    // The activation's change back to the search by reference keeps the article shown.
    aller(1004);
    f->OptionFiche->click();
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = 77 WHERE Reference = 1004"));
    // Machine 1 holds 3 of article 1004.
    cnx().executer(QStringLiteral("INSERT INTO EmplacementsMachine1 (NoMachine, NoEmpl, Reference, Qte) "
                                  "VALUES (1, 1, 1004, 3)"));
    // The rows were changed behind the form; the real activation re-reads them.
    reactiver();
    EXPECT_EQ(texte(0), QStringLiteral("1004"));
    EXPECT_EQ(libelle(39), QStringLiteral("77"));
    EXPECT_EQ(libelle(38), QStringLiteral("3"));
    // Total = stock 77 + 3 in machines = 80.
    EXPECT_EQ(libelle(37), QStringLiteral("80"));
    // The activation leaves the card for the grid, back on search and sort by reference, while the
    // current article stays 1004.
    EXPECT_TRUE(f->FrameFicheProduit->isHidden());
    EXPECT_TRUE(f->SSOptionRef->isChecked());
    EXPECT_EQ(f->ModeRecherche, 1);
    EXPECT_EQ(f->RsStockGlobal->SortField(), QStringLiteral("Reference"));

    // Unloading closes the list and the connection.
    EXPECT_TRUE(f->Unload());
    EXPECT_FALSE(f->RsStockGlobal->IsOpen());
    EXPECT_EQ(f->connexionOuverte(), nullptr);
}

TEST_P(FrmStockTest, OpenedItReadsItsListOnceAndEachLaterShowingReadsTheQuantitiesAgain) {
    ajouterArticles(3);
    int lectures = 0, codesLibres = 0;
    // Counts the statements that read the stock list and those that read the free codes; the
    // tracer sees every statement through Connexion.
    Connexion::setSuiviRequetes([&](const QString& sql) {
        if (sql.contains(QLatin1String("StockGlobal"), Qt::CaseInsensitive))
            ++lectures;
        if (sql.contains(QLatin1String("FROM CodeArticle C"), Qt::CaseInsensitive))
            ++codesLibres;
    });
    // The destructor clears the tracer on any exit from the test, a failed ASSERT included, so the
    // lambda's captures never outlive the scope.
    struct Fin {
        ~Fin() { Connexion::setSuiviRequetes(nullptr); }
    } fin;
    // Books a stock entry of `qte` on 1001 through EntreeStock, as another window would.
    const auto entree = [this](int qte) {
        EntreeStock::Mouvement m;
        m.reference = 1001;
        m.qte = qte;
        m.jour = QDate::currentDate();
        ASSERT_TRUE(EntreeStock::entrerStock(cnx(), m));
    };
    const auto montrer = [this] {
        f->Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    };

    // Opened as the menu opens an unloaded form: the load reads the list, the activation does not, with
    // nothing written meanwhile (on PostgreSQL, by anyone on the server: other tests may write).
    f = std::make_unique<FrmStock>();
    montrer();
    // On PostgreSQL writes by other tests can change the state and cost one more read, hence at
    // most 2.
    if (GetParam() == Moteur::SQLite)
        EXPECT_EQ(lectures, 1);
    else
        EXPECT_LE(lectures, 2);
    EXPECT_EQ(codesLibres, 1) << "the free codes read once";
    // The default stock of 10.
    EXPECT_EQ(libelle(39), QStringLiteral("10"));
    // ComboBox1 shows size "S" of family 1, so the card was filled after its lists.
    EXPECT_EQ(f->ComboBox1->currentText(), QStringLiteral("S")) << "the card filled over the lists";

    // A stock entry elsewhere, then the form again: read again.
    entree(5);
    lectures = 0;
    reactiver();
    EXPECT_EQ(lectures, 1);
    EXPECT_EQ(libelle(39), QStringLiteral("15"));

    // Loaded beforehand as the main window loads it, shown later: the quantities of the showing.
    QWidget principale;
    const auto fermer = [&] {
        ASSERT_TRUE(f->Unload());
        principale.show();
        principale.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principale));
    };
    fermer();
    f->Load();
    // Events are processed after the load, before the outside write.
    QApplication::processEvents();
    {
        // Another workstation's entry: nothing this program runs.
        QSqlQuery q(cnx().db());
        ASSERT_TRUE(q.exec(
            QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = QteEnStock + 5 WHERE Reference = 1001")));
    }
    lectures = 0;
    montrer();
    EXPECT_EQ(lectures, 1);
    // 15 + 5 = 20, read at the showing, not at the earlier load.
    EXPECT_EQ(libelle(39), QStringLiteral("20"));
    // Loaded, a stock entry at once, shown: no event loop between, read again all the same.
    fermer();
    f->Load();
    // The entry comes right after Load with no event loop between; the showing must still read 20
    // + 5 = 25.
    entree(5);
    lectures = 0;
    montrer();
    EXPECT_EQ(lectures, 1);
    EXPECT_EQ(libelle(39), QStringLiteral("25"));
}

TEST_P(FrmStockTest, TheCardsListsAreReadOncePerOpeningAndAgainOnlyAfterAWrite) {
    ajouterArticles(3);
    // 1002 in family 2, which has no sizes, so the card of 1002 shows an empty size list.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET Famille = 2 WHERE Reference = 1002"));
    // Articles 1001 to 1003 hold codes 1 to 3, leaving 4 and 5 free.
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) VALUES (1), (2), (3), (4), (5)"));
    // One counter per list read; the defaulted == compares all four at once.
    struct Lectures {
        int familles = 0, tailles = 0, fournisseurs = 0, codes = 0;
        bool operator==(const Lectures&) const = default;
    } lu;
    quint64 avant = Connexion::nombreRequetes();
    Connexion::setSuiviRequetes([&](const QString& sql) {
        lu.familles += sql.contains(QLatin1String("FROM Familles"));
        lu.tailles += sql.contains(QLatin1String("FROM Tailles"));
        // "FROM Fournisseur " with its trailing space, so that only statements with that exact
        // text count.
        lu.fournisseurs += sql.contains(QLatin1String("FROM Fournisseur "));
        lu.codes += sql.contains(QLatin1String("FROM CodeArticle C "));
    });
    struct Fin {
        ~Fin() { Connexion::setSuiviRequetes(nullptr); }
    } fin;
    // Returns the counts since the last call and resets them, with the statement counter.
    const auto compter = [&] {
        const Lectures l = lu;
        lu = Lectures();
        avant = Connexion::nombreRequetes();
        return l;
    };
    const auto liste = [](const QComboBox* c) {
        QStringList lignes;
        for (int i = 0; i < c->count(); ++i)
            lignes << c->itemText(i);
        return lignes;
    };

    // The opening reads each list once, the sizes of both families in one read.
    f = std::make_unique<FrmStock>();
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    // The look for an article without code, the article list and its state, the lists and their state,
    // the state again for the activation's requery. On PostgreSQL the state follows every commit on the
    // server, other tests' included, and a changed state reads the article list again.
    if (GetParam() == Moteur::SQLite) {
        // An upper bound of 9 statements on SQLite only, where no other writer can change the
        // state.
        EXPECT_LE(Connexion::nombreRequetes() - avant, 9u) << "the statements of an opening";
    }
    EXPECT_EQ(compter(), (Lectures{1, 1, 1, 1}));
    // Only the free codes 4 and 5.
    EXPECT_EQ(liste(f->ComboBox4), (QStringList{"4", "5"}));
    f->OptionFiche->click();
    // Three steps from 1001 go through 1002 (family 2) and 1003 and wrap to 1001.
    for (int i = 0; i < 3; ++i)
        suivant();
    EXPECT_EQ(texte(0), QStringLiteral("1001"));
    EXPECT_EQ(liste(f->ComboBox1), (QStringList{"S", "M", "L"})) << "family 1's sizes";
    // Both families' sizes were read at the opening, so moving through a family 2 article reads
    // none.
    EXPECT_EQ(compter(), Lectures()) << "a change of family reads no sizes";

    // Back with nothing written (on PostgreSQL, by anyone on the server: other tests may write).
    reactiver();
    if (GetParam() == Moteur::SQLite)
        EXPECT_EQ(compter(), Lectures());
    else
        compter();

    // Written elsewhere meanwhile, by this program's other windows or another workstation: read again.
    cnx().executer(QStringLiteral("INSERT INTO Familles (NomFamille) VALUES ('LUNETTES')"));
    cnx().executer(QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES ('56', 1, 2)"));
    {
        QSqlQuery q(cnx().db());
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO Fournisseur (No, CodeFournisseur, Societe) "
                                          "VALUES (2, 'F2', 'SECURIMAX')")));
        // Frees code 2, which the code list must offer after the read.
        ASSERT_TRUE(
            q.exec(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = NULL WHERE Reference = 1002")));
    }
    reactiver();
    EXPECT_EQ(compter(), (Lectures{1, 1, 1, 1}));
    EXPECT_EQ(liste(f->ComboBox2), (QStringList{"GANTS", "CASQUES", "LUNETTES"}));
    EXPECT_EQ(liste(f->ComboBox3), (QStringList{"PROTECTA", "SECURIMAX"}));
    // Code 2 is freed, 4 and 5 stay free; the list is in ascending order.
    EXPECT_EQ(liste(f->ComboBox4), (QStringList{"2", "4", "5"}));
    f->OptionFiche->click();
    aller(1002);
    // The size added for family 2 shows on 1002's card with no further read.
    EXPECT_EQ(liste(f->ComboBox1), (QStringList{"56"})) << "family 2's new size";
    EXPECT_EQ(compter(), Lectures());

    // A new load reads them again, on its new connection.
    aller(1001);
    ASSERT_TRUE(f->Unload());
    reactiver();
    // A new load, then a real activation, must read the four lists again.
    EXPECT_EQ(compter(), (Lectures{1, 1, 1, 1}));
}

TEST_P(FrmStockTest, EmptyArticleTable) {
    ouvrir();
    EXPECT_EQ(f->ModeleStock->rowCount(), 0);
    // With no articles the title has no position / count.
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Fiche produit:"));
    // The arrow on an empty table must not fail.
    QTest::mouseClick(fleche(Qt::RightArrow), Qt::LeftButton);
    f->OptionFiche->click();
    // On an empty table the card cannot be left for the grid; the message comes and the card
    // stays.
    dialogues.attendreMessage(
        QStringLiteral("Veuillez d'abord choisir un Code Article pour cette référence !"));
    f->OptionTableau->click();
    EXPECT_FALSE(f->FrameFicheProduit->isHidden());
}

TEST_P(FrmStockTest, CodePoolFromTheForm) {
    ajouterArticles(2);
    // 1001 holds code 1, 1002 code 3; the code table itself is still empty.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = 3 WHERE Reference = 1002"));
    ouvrir();
    // No row of CodeArticle yet, so nothing is free.
    EXPECT_EQ(f->ComboBox4->count(), 0);

    f->Command2->click();
    EXPECT_FALSE(f->Frame1->isHidden());
    f->Text3->clear();
    // Letters are dropped as typed: "5x0" becomes "50".
    QTest::keyClicks(f->Text3, QStringLiteral("5x0"));
    EXPECT_EQ(f->Text3->text(), QStringLiteral("50")) << "digits only";
    // 50001 is refused: the frame stays and no code is created.
    f->Text3->setText(QStringLiteral("50001"));
    f->Command3->click();
    EXPECT_FALSE(f->Frame1->isHidden());
    EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle")).toLongLong(), 0);
    // Creates 5 codes; the frame closes and the box shows 99 again.
    f->Text3->setText(QStringLiteral("5"));
    f->Command3->click();
    EXPECT_TRUE(f->Frame1->isHidden());
    EXPECT_EQ(f->Text3->text(), QStringLiteral("99"));
    EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle")).toLongLong(), 5);
    // Codes 1 and 3 are the articles'.
    EXPECT_EQ(f->ComboBox4->count(), 3);
    EXPECT_EQ(f->ComboBox4->itemText(0), QStringLiteral("2"));

    // Releasing a code: refused, then confirmed.
    aller(1002);
    // Answering No keeps 1002's code 3.
    dialogues.attendreMessage(QStringLiteral("Confirmer la modification du code article!"), Reponse::Non,
                              QStringLiteral("Confirmation"), 4);
    f->Command7->click();
    EXPECT_EQ(f->ComboBox4->currentText(), QStringLiteral("3"));
    // Yes releases the code: Null in the table, the combo emptied and enabled for a free code.
    dialogues.attendreMessage(QStringLiteral("Confirmer la modification du code article!"), Reponse::Oui);
    f->Command7->click();
    EXPECT_TRUE(
        cnx()
            .valeurUnique(QStringLiteral("SELECT CodeArticle FROM ArticleEnStock WHERE Reference = 1002"))
            .isNull());
    EXPECT_EQ(texte(0), QStringLiteral("1002"));
    EXPECT_TRUE(f->ComboBox4->currentText().isEmpty());
    EXPECT_TRUE(f->ComboBox4->isEnabled());
    EXPECT_EQ(f->ComboBox4->findText(QStringLiteral("1")), -1);
    // The list becomes 2, 3, 4, 5; code 1 stays held by 1001.
    EXPECT_EQ(f->ComboBox4->itemText(1), QStringLiteral("3")) << "the released code is free again";
    f->Command2->click();
    // Command4 closes the frame without creating any code.
    f->Command4->click();
    EXPECT_TRUE(f->Frame1->isHidden());
}

TEST_P(FrmStockTest, TranslationsAndMenu) {
    std::unique_ptr<FrmStock> neuve = std::make_unique<FrmStock>();
    // Every text of a fresh form must have a translation key.
    const QStringList manquantes = clesManquantes(neuve.get());
    EXPECT_TRUE(manquantes.isEmpty()) << manquantes.join(QLatin1Char('\n')).toStdString();

    ajouterArticles(3);
    // Dutch language file and message table, set before the form opens.
    Global().LangueCourante = QStringLiteral("NL");
    Global().FichierLangue = QStringLiteral(DORVANE_RESOURCES_DIR) + QStringLiteral("/nederlands.lng");
    Global().Msg = MODTranslate::TextesMessages(QStringLiteral("NL"));
    ouvrir();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Artikelen in voorraad"));
    EXPECT_EQ(f->FrameFicheProduit->title(), QStringLiteral("Productfiche N°: 1 / 3"));
    EXPECT_EQ(f->ModeleStock->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Referentie"));
    EXPECT_EQ(f->Command9->text(), QStringLiteral("Artikels historisch RF-1"));

    // The menu's button opens the single instance, preloaded.
    RegistreMenu& r = RegistreMenu::global();
    // The menu button CmdStock is registered as preloaded and opens the single Instance of
    // FrmStock, destroyed at the end.
    EXPECT_TRUE(r.boutonsPrecharges().contains(QStringLiteral("CmdStock")));
    EXPECT_EQ(r.instance(QStringLiteral("CmdStock")), &Instance<FrmStock>());
    DetruireInstance<FrmStock>();
}

TEST_P(FrmStockTest, KeyFiltersAndTheComputationsOnLeavingABox) {
    ajouterArticles(2);
    ouvrir();
    f->OptionFiche->click();
    aller(1001);
    // Moving to an article leaves the card unmodified.
    ASSERT_FALSE(f->FicheModifiee);
    f->Text2[4]->setFocus();
    f->Text2[4]->clear();
    // The refused key leaves the box empty but still marks the card changed.
    QTest::keyClick(f->Text2[4], 'a');
    EXPECT_TRUE(f->FicheModifiee) << "a refused key marks the card too";
    // This box takes digits only: "-" and "," are dropped.
    QTest::keyClicks(f->Text2[4], QStringLiteral("4-,"));
    EXPECT_EQ(texte(4), QStringLiteral("4"));
    f->Text2[9]->setText(QStringLiteral("10"));
    f->Text2[5]->setFocus();
    // Leaving the pack price box (10) with 4 a pack gives the unit price 10 / 4 = 2,50.
    EXPECT_EQ(texte(7), QStringLiteral("2,50")) << "10 a pack of 4";
    f->Text2[5]->clear();
    // This box takes a minus sign; the letter is dropped.
    QTest::keyClicks(f->Text2[5], QStringLiteral("-3x"));
    EXPECT_EQ(texte(5), QStringLiteral("-3"));
    f->Text2[1]->clear();
    // Designations are upper-cased as typed.
    QTest::keyClicks(f->Text2[1], QStringLiteral("gant d'hiver 100%"));
    EXPECT_EQ(texte(1), QStringLiteral("GANT D'HIVER 100%"));

    // Prices: letters refused, "." typed as the separator; Enter leaves the box.
    f->Text2[9]->setFocus();
    f->Text2[9]->clear();
    // The letter is dropped and "." typed becomes the decimal comma: "12,5".
    QTest::keyClicks(f->Text2[9], QStringLiteral("1x2.5"));
    EXPECT_EQ(texte(9), QStringLiteral("12,5"));
    // Return moves the focus to OptionFiche and, leaving the box, computes 12,5 / 4 = 3,125, shown
    // as 3,13.
    QTest::keyClick(f->Text2[9], Qt::Key_Return);
    EXPECT_TRUE(f->OptionFiche->hasFocus());
    EXPECT_EQ(texte(7), QStringLiteral("3,13"));
    f->Text2[7]->setFocus();
    // Leaving the unit price: 2,555 rounds to 2,56, and 4 × 2,56 gives the pack price 10,24.
    f->Text2[7]->setText(QStringLiteral("2,555"));
    f->Text2[1]->setFocus();
    EXPECT_EQ(texte(9), QStringLiteral("10,24")) << "4 x 2,56";
    // With "." as separator the typed comma is turned into ".".
    Global().SeparateurDecimal = QStringLiteral(".");
    f->Text2[7]->clear();
    QTest::keyClicks(f->Text2[7], QStringLiteral("1,5"));
    EXPECT_EQ(texte(7), QStringLiteral("1.5"));
}

TEST_P(FrmStockTest, LeavingTheCardChecksItThenSavesItWhole) {
    ajouterArticles(2);
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) VALUES (1), (2), (3), (4)"));
    // A machine slot holding 1002 under code 2 and an old designation; the save must rewrite both.
    cnx().executer(
        QStringLiteral("INSERT INTO ConfigMachines (NoMachine, Etage, ReferenceArticle, CodeArticle, "
                       "Designation) VALUES (1, 1, 1002, 2, 'ANCIEN')"));
    ouvrir();
    // Code and family cleared after the load, then the form reactivated, so 1002's card opens
    // without them.
    cnx().executer(QStringLiteral(
        "UPDATE ArticleEnStock SET CodeArticle = NULL, Famille = NULL WHERE Reference = 1002"));
    reactiver();
    f->OptionFiche->click();
    aller(1002);
    f->Text2[1]->clear();

    // The code first, then the boxes in their order; nothing moves.
    const QString msg12 = QStringLiteral("Veuillez d'abord choisir un Code Article pour cette référence !");
    const QString msg15 = QStringLiteral("Veuillez compléter le champ en jaune !");
    // The first check is the code; the card stays on 1002 with the code's label 6 highlighted.
    dialogues.attendreMessage(msg12, Reponse::OK, QStringLiteral("Dorvane"), StyleMessage::Critique);
    suivant();
    EXPECT_EQ(texte(0), QStringLiteral("1002"));
    EXPECT_TRUE(jaune(6));
    // Opening the code list clears the highlight and marks the card changed.
    f->ComboBox4->showPopup();
    f->ComboBox4->hidePopup();
    EXPECT_FALSE(jaune(6));
    EXPECT_TRUE(f->FicheModifiee);
    f->ComboBox4->setCurrentIndex(f->ComboBox4->findText(QStringLiteral("3")));
    // With a code chosen, the next check is the emptied designation, label 1, which takes the
    // focus.
    dialogues.attendreMessage(msg15, Reponse::OK, QStringLiteral("Dorvane"), StyleMessage::Critique);
    suivant();
    EXPECT_TRUE(jaune(1));
    EXPECT_TRUE(f->Text2[1]->hasFocus());
    QTest::keyClicks(f->Text2[1], QStringLiteral("gant d'hiver 100%"));
    EXPECT_FALSE(jaune(1));

    // Sizes are a family's.
    dialogues.attendreMessage(QStringLiteral("Veuillez d'abord sélectionner la famille !"), Reponse::OK,
                              std::nullopt, StyleMessage::Exclamation);
    // Opening the size list with no family raises the message, selects nothing and moves the focus
    // to the family list.
    f->ComboBox1->showPopup();
    EXPECT_TRUE(f->ComboBox1->currentText().isEmpty());
    EXPECT_TRUE(f->ComboBox2->hasFocus());
    f->ComboBox2->showPopup();
    f->ComboBox2->hidePopup();
    // Family 1 gives the three sizes S, M, L; "L" is stored as Taille 3.
    f->ComboBox2->setCurrentIndex(0);
    ASSERT_EQ(f->ComboBox1->count(), 3);
    f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(QStringLiteral("L")));
    // 1002 starts at Prix 2 (Check3 ticked); these two clicks tick Check1 and untick Check3, which
    // stores 0.
    f->Check1->click();
    f->Check3->click();
    suivant();
    // With two articles, the arrow after 1002 wraps to 1001, so the save and the move both
    // happened.
    EXPECT_EQ(texte(0), QStringLiteral("1001")) << "saved, then moved";
    EXPECT_FALSE(f->FicheModifiee);
    EXPECT_EQ(champ(1002, "Designation").toString(), QStringLiteral("GANT D'HIVER 100%"));
    EXPECT_EQ(champ(1002, "CodeArticle").toLongLong(), 3);
    EXPECT_EQ(champ(1002, "Famille").toLongLong(), 1);
    EXPECT_EQ(champ(1002, "Taille").toLongLong(), 3);
    EXPECT_EQ(champ(1002, "Prix").toLongLong(), 0) << "both boxes ticked";
    // The machine slot now carries the new code 3 and the new designation.
    QSqlQuery q = cnx().executer(QStringLiteral("SELECT CodeArticle, Designation FROM ConfigMachines"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 3);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("GANT D'HIVER 100%"));
    q.finish();

    // Only "Commande Possible", then neither.
    aller(1002);
    // Toggled back: Check3 alone gives Prix 2; then Check3 cleared too gives Prix 1.
    f->Check1->click();
    f->Check3->click();
    suivant();
    EXPECT_EQ(champ(1002, "Prix").toLongLong(), 2);
    aller(1002);
    f->Check3->click();
    suivant();
    EXPECT_EQ(champ(1002, "Prix").toLongLong(), 1);
}

TEST_P(FrmStockTest, AFailedSaveKeepsTheCardAndWhatWasTyped) {
    ajouterArticles(2);
    ouvrir();
    f->OptionFiche->click();
    aller(1001);
    // Renaming ConfigMachines makes the save fail inside its write.
    cnx().executer(QStringLiteral("ALTER TABLE ConfigMachines RENAME TO ConfigMachinesAbsente"));
    f->Text2[1]->setFocus();
    f->Text2[1]->end(false);
    QTest::keyClicks(f->Text2[1], QStringLiteral(" bis"));
    f->Text2[7]->setText(QStringLiteral("9,99"));
    // The failed save's message names the missing table; only a fragment of it is matched.
    dialogues.attendreMessageContenant(QStringLiteral("achines"));
    suivant();
    // The card stays on 1001 with the typed designation and unit price, still marked changed, and
    // the table unchanged.
    EXPECT_EQ(texte(0), QStringLiteral("1001"));
    EXPECT_EQ(texte(1), QStringLiteral("ARTICLE 001 BIS"));
    EXPECT_EQ(texte(7), QStringLiteral("9,99"));
    EXPECT_TRUE(f->FicheModifiee);
    EXPECT_EQ(champ(1001, "Designation").toString(), QStringLiteral("ARTICLE 001")) << "nothing written";
    EXPECT_DOUBLE_EQ(champ(1001, "PrixAchatUnit").toDouble(), 2.5);
    // Nor is the form closed.
    dialogues.attendreMessageContenant(QStringLiteral("achines"));
    // The close button goes through the same failing save and keeps the form open.
    f->cmdClose->click();
    EXPECT_TRUE(f->isVisible());
    // A box without a number is refused before anything is written.
    f->Text2[9]->setText(QStringLiteral("1,2,3"));
    dialogues.attendreMessage(QStringLiteral("Veuillez compléter le champ en jaune !"));
    suivant();
    EXPECT_TRUE(jaune(23));
    EXPECT_TRUE(f->Text2[9]->hasFocus());

    cnx().executer(QStringLiteral("ALTER TABLE ConfigMachinesAbsente RENAME TO ConfigMachines"));
    f->Text2[9]->setText(QStringLiteral("40"));
    // With the table back and a valid price, the save succeeds and the arrow moves on to 1002.
    suivant();
    EXPECT_EQ(texte(0), QStringLiteral("1002"));
    EXPECT_EQ(champ(1001, "Designation").toString(), QStringLiteral("ARTICLE 001 BIS"));
    EXPECT_DOUBLE_EQ(champ(1001, "PrixAchatUnit").toDouble(), 9.99);

    // A free code chosen on the card, given to another article by another workstation meanwhile.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = NULL WHERE Reference = 1002"));
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) VALUES (5)"));
    reactiver();
    f->OptionFiche->click();
    aller(1002);
    f->ComboBox4->setCurrentIndex(f->ComboBox4->findText(QStringLiteral("5")));
    QTest::keyClicks(f->Text2[1], QStringLiteral(" X"));
    // Meanwhile code 5 is given to 1001 behind the form.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = 5 WHERE Reference = 1001"));
    dialogues.attendreMessageContenant(QStringLiteral("Le code article 5 vient d'être attribué"));
    // The save is refused with the code's message: the card keeps what was typed, 5 leaves the
    // list and the table keeps 1002's Null code.
    suivant();
    EXPECT_EQ(texte(0) + texte(1) + f->ComboBox4->currentText(), QStringLiteral("1002ARTICLE 002 X5"));
    EXPECT_LT(f->ComboBox4->findText(QStringLiteral("5")), 0) << "no longer offered";
    EXPECT_TRUE(champ(1002, "CodeArticle").isNull());
}

// On the smallest screen the card scrolls: it still behaves as the full-size card.
TEST_P(FrmStockTest, OnASmallScreenClicksLeaveTheFocusAndTheScrolledCardFollowsIt) {
    // The screen of 1024 x 768 from the offscreen platform's test screens; without it the test is
    // skipped.
    QScreen* petit = ecranDeTest("2 1024x768");
    if (!petit)
        GTEST_SKIP() << "needs the test screens of the offscreen platform";
    ajouterArticles(2);
    f = std::make_unique<FrmStock>();
    f->Load();
    // The card fits 1024 x 768 in every language; with a larger font it does not (measured at the show,
    // the card showing).
    QFont police = f->font();
    // 1.5 times the font, so the card no longer fits and its scroll area scrolls.
    police.setPointSizeF(police.pointSizeF() * 1.5);
    f->setFont(police);
    // The card is shown before Show, which measures the form with the card showing.
    f->OptionFiche->click();
    f->move(petit->geometry().topLeft() + QPoint(10, 10));
    f->Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    // The form's direct child scroll area holding the card.
    auto* defilement = f->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(defilement, nullptr);
    f->OptionFiche->click();
    aller(1001);
    QWidget* contenu = defilement->widget();
    const auto decale = [&] {
        return defilement->horizontalScrollBar()->value() + defilement->verticalScrollBar()->value();
    };
    const auto auDebut = [&] {
        defilement->horizontalScrollBar()->setValue(0);
        defilement->verticalScrollBar()->setValue(0);
    };

    // Clicks on what takes no focus: the pack price keeps the focus and what was typed, unformatted.
    f->Text2[9]->setFocus();
    f->Text2[9]->selectAll();
    QTest::keyClicks(f->Text2[9], QStringLiteral("40"));
    f->Text2[7]->setText(QStringLiteral("9,99"));
    int sorties = 0;
    // Counts the callbacks of the SortieBox on the pack price box; none is expected through the
    // steps below.
    f->Text2[9]->installEventFilter(new SortieBox(f->Text2[9], [&] { ++sorties; }));
    // Scans the visible viewport every 4 pixels for a point of the card with no child widget.
    QPoint vide;
    for (int y = 0; y < defilement->viewport()->height() && vide.isNull(); y += 4)
        for (int x = 0; x < defilement->viewport()->width() && vide.isNull(); x += 4)
            if (const QPoint p = contenu->mapFrom(defilement->viewport(), QPoint(x, y)); !contenu->childAt(p))
                vide = p;
    ASSERT_FALSE(vide.isNull()) << "no empty space in sight";
    // Clicks on empty card space and on label 23 must neither take the focus nor format the pack
    // price.
    QTest::mouseClick(contenu, Qt::LeftButton, {}, vide);
    defilement->ensureWidgetVisible(f->Label2.value(23));
    QTest::mouseClick(f->Label2.value(23), Qt::LeftButton);
    EXPECT_EQ(texte(7), QStringLiteral("9,99"));
    // The arrows leave the card as typed: 9.99 saved, not 40 / 6.
    defilement->ensureWidgetVisible(f->SpinButton1);
    // The arrow leaves the card with the values as typed: 9.99 saved for 1001.
    suivant();
    EXPECT_EQ(texte(0), QStringLiteral("1002"));
    EXPECT_DOUBLE_EQ(champ(1001, "PrixAchatUnit").toDouble(), 9.99);
    QTest::mouseClick(fleche(Qt::LeftArrow), Qt::LeftButton);
    // Back on 1001: unit price 9,99 and pack price 40 unchanged, focus again on the pack price.
    EXPECT_EQ(texte(0) + texte(7) + texte(9), QStringLiteral("10019,9940"));
    EXPECT_TRUE(f->Text2[9]->hasFocus());
    EXPECT_EQ(sorties, 0);

    // Keys a box leaves do not scroll the card, nor does the wheel a control leaves unused (a disabled
    // combo); the wheel over a label does.
    auDebut();
    // PageDown in a box must not scroll the card.
    QTest::keyClick(f->Text2[9], Qt::Key_PageDown);
    // Wheels vertically when the card scrolls that way, else horizontally; -120 is one notch.
    const QPoint pas = defilement->verticalScrollBar()->maximum() > 0 ? QPoint(0, -120) : QPoint(-120, 0);
    const auto molette = [&](QWidget* sous) {
        const QPointF ici = sous->mapTo(defilement->viewport(), QPointF(2, 2));
        // The event is sent to the viewport at the point over the widget, as a real wheel turn
        // would arrive.
        QWheelEvent e(ici, defilement->viewport()->mapToGlobal(ici), {}, pas, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(defilement->viewport(), &e);
    };
    // The code combo is disabled on 1001, which holds a code, so it leaves the wheel unused; that
    // must not scroll either.
    ASSERT_FALSE(f->ComboBox4->isEnabled());
    molette(f->ComboBox4);
    EXPECT_EQ(decale(), 0);
    molette(f->Label2.value(23));
    EXPECT_GT(decale(), 0);

    // Every control of the card reached by Tab, or moved to by Enter, is brought into view.
    f->Text2[0]->setFocus();
    auDebut();
    bool defile = false;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == f->DBGrid2) // larger than the window: it keeps Tab for its cells
            break;
        EXPECT_TRUE(enVue(focus, f.get())) << focus->objectName().toStdString();
        defile = defile || decale() > 0;
    }
    EXPECT_TRUE(defile) << "some control to tab to out of sight";
    defilement->ensureWidgetVisible(f->Text2[9]);
    // Return in the pack price moves the focus to OptionFiche and brings it into view.
    QTest::keyClick(f->Text2[9], Qt::Key_Return);
    EXPECT_TRUE(f->OptionFiche->hasFocus());
    EXPECT_TRUE(enVue(f->OptionFiche, f.get()));
}

TEST_P(FrmStockTest, AddingDeletingBarCodeReturnsAndClosing) {
    // Turns on the returnable-articles option, which Check2 uses below.
    Global().OptionAvecRetour = true;
    ouvrir();
    f->CmdAjout->click();
    // On an empty table the first new reference is 1000.
    EXPECT_EQ(texte(0), QStringLiteral("1000")) << "empty table";
    EXPECT_FALSE(f->FrameFicheProduit->isHidden());
    EXPECT_TRUE(f->Text2[1]->hasFocus());
    // A new row gets the image "aavierge" and today's date at midnight as creation date.
    EXPECT_EQ(champ(1000, "Image").toString(), QStringLiteral("aavierge"));
    EXPECT_EQ(Valeurs::lireDate(champ(1000, "DateCreation")), QDateTime(QDate::currentDate(), QTime(0, 0)));
    // Article 1234 holds code 57, recorded in the code table too, so the next new reference is
    // 1235.
    ajouter({1234, 57});
    cnx().executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle, Reference) VALUES (57, 1234)"));
    f->CmdAjout->click();
    EXPECT_EQ(texte(0), QStringLiteral("1235"));

    // The bar code is written alone: what is typed on the card stays.
    aller(1234);
    f->Text2[1]->setFocus();
    f->Text2[1]->end(false);
    QTest::keyClicks(f->Text2[1], QStringLiteral(" neuf"));
    // The scanned answer starts with "@"; the stored bar code is the digits after it.
    dialogues.attendreSaisie(QStringLiteral("Veuillez scanner le Code EAN !"),
                             QStringLiteral("@3760123456789"));
    f->CmdCodeBar->click();
    EXPECT_EQ(dialogues.appels().last().titre, QStringLiteral("Code à Bar"));
    EXPECT_EQ(champ(1234, "CodeBar").toString(), QStringLiteral("3760123456789"));
    EXPECT_EQ(libelle(31), QStringLiteral("3760123456789"));
    // The bar code is written alone: the typed designation stays on the card, not saved, the card
    // still changed.
    EXPECT_EQ(texte(1), QStringLiteral("GANT NITRILE NEUF"));
    EXPECT_TRUE(f->FicheModifiee);

    // Deleting (the card saved first): refused, then confirmed; the code goes back to the pool.
    const QString question = QStringLiteral("Confirmer la suppression de l'article!");
    // The card is saved before the question; answering No deletes nothing, so the typed
    // designation is now in the table.
    dialogues.attendreMessage(question, Reponse::Non, QStringLiteral("Confirmation"), StyleMessage::YesNo);
    f->cmdDelete->click();
    EXPECT_EQ(champ(1234, "Designation").toString(), QStringLiteral("GANT NITRILE NEUF"));
    dialogues.attendreMessage(question, Reponse::Oui);
    f->cmdDelete->click();
    // Yes deletes the row, frees code 57 in CodeArticle and offers it again; articles 1000 and
    // 1235 remain.
    EXPECT_TRUE(champ(1234, "Reference").isNull());
    EXPECT_TRUE(cnx()
                    .valeurUnique(QStringLiteral("SELECT Reference FROM CodeArticle WHERE CodeArticle = 57"))
                    .isNull());
    EXPECT_GE(f->ComboBox4->findText(QStringLiteral("57")), 0);
    EXPECT_EQ(f->ModeleStock->rowCount(), 2);

    // The returnable articles only, and back.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET Prix = 0 WHERE Reference = 1235"));
    f->Check2->click();
    EXPECT_EQ(f->ModeleStock->rowCount(), 1);
    EXPECT_EQ(texte(0), QStringLiteral("1235"));
    f->Check2->click();
    EXPECT_EQ(f->ModeleStock->rowCount(), 2);

    // "Fermer": the picture folder is written only once one was chosen, even when the card stays.
    Global().CheminIni = QDir(base().dossier()).filePath(QStringLiteral("automat.ini"));
    FnWendrox::EcrireIniString(Global().CheminIni, QStringLiteral("Base de donnée"),
                               QStringLiteral("Chemin Image"), QStringLiteral("/srv/images"));
    auto dossierImages = [] {
        return FnWendrox::LireIniString(Global().CheminIni, QStringLiteral("Base de donnée"),
                                        QStringLiteral("Chemin Image"), QString());
    };
    const QString msg12 = QStringLiteral("Veuillez d'abord choisir un Code Article pour cette référence !");
    // Article 1000 has no code, so closing is refused and the form stays; the folder, never
    // chosen, is not rewritten.
    dialogues.attendreMessage(msg12);
    f->cmdClose->click();
    EXPECT_EQ(dossierImages(), QStringLiteral("/srv/images"));
    EXPECT_TRUE(f->isVisible());
    // A chosen folder is written even though the close is refused.
    f->DossierImages = QStringLiteral("/srv/photos");
    f->DossierImagesChoisi = true;
    dialogues.attendreMessage(msg12);
    f->cmdClose->click();
    EXPECT_EQ(dossierImages(), QStringLiteral("/srv/photos"));
    // Completes every row, so no check refuses the card, and requeries the list.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = Reference, Designation = 'X', "
                                  "RefFournisseur = 'R', PrixAchatGlobal = 1, Famille = 1, Taille = 1, "
                                  "NoFournisseur = 1"));
    f->RsStockGlobal->Requery();
    QTest::keyClicks(f->Text2[1], QStringLiteral("y"));
    // The close saves the typed "Y" after "X" and hides the form, the card option off.
    f->cmdClose->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_FALSE(f->OptionFiche->isChecked());
    EXPECT_EQ(champ(1000, "Designation").toString(), QStringLiteral("XY")) << "saved on the way out";
}

TEST_P(FrmStockTest, StockEntry) {
    ajouterArticles(3);
    // 12 in stock, packs of 5.
    cnx().executer(
        QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = 12, QteParPaket = 5 WHERE Reference = 1002"));
    auto mouvements = [this] {
        return Valeurs::lireEntier(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM MouvementStock")));
    };
    ouvrir();
    f->OptionFiche->click();
    aller(1002);
    f->CmdEntreStock->click();
    EXPECT_FALSE(f->FrmEntreStock->isHidden());
    EXPECT_TRUE(f->Text2[3]->hasFocus());
    // "x" is dropped; 4 packs of 5 make 20.
    QTest::keyClicks(f->Text2[3], QStringLiteral("4x"));
    EXPECT_EQ(f->Label4->text(), QStringLiteral("TOTAL: 4 x 5 = 20"));
    QTest::keyClicks(f->Text1, QStringLiteral("Livraison d'avril"));
    // 12 + 20 = 32: the frame closes, focus on the close button, and one journal row records the
    // entry.
    f->CmdOkStock->click();
    EXPECT_TRUE(f->FrmEntreStock->isHidden());
    EXPECT_TRUE(f->cmdClose->hasFocus());
    EXPECT_EQ(texte(0), QStringLiteral("1002"));
    EXPECT_EQ(libelle(39), QStringLiteral("32"));
    EXPECT_EQ(champ(1002, "QteEnStock").toLongLong(), 32);
    QSqlQuery q = cnx().executer(QStringLiteral("SELECT Qte, NomFournisseur, RefProduit, RefFournisseur, "
                                                "Designation, Commentaire FROM MouvementStock"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), 20);
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("PROTECTA"));
    EXPECT_EQ(q.value(2).toLongLong(), 1002);
    EXPECT_EQ(q.value(3).toString(), QStringLiteral("RF-2"));
    EXPECT_EQ(q.value(4).toString(), QStringLiteral("ARTICLE 002"));
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("Livraison d'avril"));
    q.finish();

    // An empty count books nothing and keeps the article.
    aller(1003);
    f->CmdEntreStock->click();
    f->CmdOkStock->click();
    EXPECT_TRUE(f->FrmEntreStock->isHidden());
    EXPECT_EQ(texte(0), QStringLiteral("1003"));
    EXPECT_EQ(mouvements(), 1);

    // Too many: the message while typing and at OK; nothing written, the frame stays.
    const QString msg37 = QStringLiteral("Quantité trop grande!");
    f->CmdEntreStock->click();
    // Queued twice: once for typing 999999999, once for OK; the frame stays and nothing is booked.
    dialogues.attendreMessage(msg37, Reponse::OK, std::nullopt, StyleMessage::Critique);
    f->Text2[3]->setText(QStringLiteral("999999999"));
    dialogues.attendreMessage(msg37, Reponse::OK, std::nullopt, StyleMessage::Critique);
    f->CmdOkStock->click();
    EXPECT_FALSE(f->FrmEntreStock->isHidden());
    EXPECT_EQ(mouvements(), 1);

    // The journal refuses its row: the reserve stays as it was.
    cnx().executer(QStringLiteral("ALTER TABLE MouvementStock RENAME TO MouvementStockAbsent"));
    f->Text2[3]->setText(QStringLiteral("2"));
    // Article 1003 has 6 a pack: 2 × 6 = 12.
    EXPECT_EQ(f->Label4->text(), QStringLiteral("TOTAL: 2 x 6 = 12"));
    dialogues.attendreMessageContenant(QStringLiteral("ouvement"));
    f->CmdOkStock->click();
    EXPECT_FALSE(f->FrmEntreStock->isHidden());
    // The stock stays at the default 10.
    EXPECT_EQ(champ(1003, "QteEnStock").toLongLong(), 10);
    f->CmdAnnulStock->click();
    EXPECT_TRUE(f->FrmEntreStock->isHidden());
}

TEST_P(FrmStockTest, SearchBoxFromTheCurrentRowAndBarCodes) {
    // In designation order: CASQUE 1001, GANT CUIR 1002, GANT NITRILE 1004, LUNETTES 1003.
    const char* const designations[] = {"CASQUE", "GANT CUIR", "LUNETTES", "GANT NITRILE"};
    for (int i = 0; i < 4; ++i) {
        Article a{1001 + i, i + 1};
        a.designation = QString::fromUtf8(designations[i]);
        ajouter(a);
    }
    // A bar code for 1003 whose start "3760" is typed below.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeBar = '3760123' WHERE Reference = 1003"));
    ouvrir();
    auto ici = [this] { return f->RsStockGlobal->Field(QStringLiteral("Reference")).toLongLong(); };
    auto taper = [this](const char* t) {
        f->TextCherche->clear();
        QTest::keyClicks(f->TextCherche, QString::fromUtf8(t));
    };
    // A change of option puts the list on its first row in the new order: from the last article by
    // reference, the first designation is found by its initial.
    f->Command6->click();
    ASSERT_EQ(ici(), 1004);
    f->SSOptionDesi->click();
    taper("c");
    EXPECT_EQ(ici(), 1001);

    // Command5 back to the first row; "gan" finds GANT CUIR.
    f->Command5->click();
    taper("gan");
    EXPECT_EQ(ici(), 1002);
    // From LUNETTES, the last row by designation, no later row matches "gan", so the row stays
    // 1003.
    f->Command6->click();
    taper("gan");
    EXPECT_EQ(ici(), 1003) << "nothing from the last row (LUNETTES) on: the list stays";

    // By reference letters cannot be typed; "@", the code and Enter search the bar codes, then the
    // options' column applies again.
    f->SSOptionRef->click();
    f->Command5->click();
    // The letter is dropped in search by reference.
    taper("10a03");
    EXPECT_EQ(f->TextCherche->text(), QStringLiteral("1003"));
    f->SSOptionDesi->click();
    f->Command5->click();
    // "@" in the grid starts a bar-code search: the typed start of 1003's bar code finds it.
    QTest::keyClick(f->DBGrid2, '@');
    QTest::keyClicks(f->TextCherche, QStringLiteral("3760"));
    EXPECT_EQ(ici(), 1003);
    EXPECT_EQ(f->TextCherche->text(), QStringLiteral("3760"));
    // Return ends the bar-code entry; "gant n" then searches designations again and finds 1004.
    QTest::keyClick(f->TextCherche, Qt::Key_Return);
    f->Command5->click();
    taper("gant n");
    EXPECT_EQ(ici(), 1004);

    // From a changed card the card is saved before the list moves; a click empties the box and shows
    // the grid.
    f->OptionFiche->click();
    aller(1001);
    QTest::keyClicks(f->Text2[1], QStringLiteral(" bis"));
    // The changed card of 1001 is saved before the search moves to GANT CUIR.
    taper("gant c");
    EXPECT_EQ(ici(), 1002);
    EXPECT_EQ(champ(1001, "Designation").toString(), QStringLiteral("CASQUE BIS"));
    // A click in the search box empties it and shows the grid.
    QTest::mouseClick(f->TextCherche, Qt::LeftButton);
    EXPECT_TRUE(f->FrameFicheProduit->isHidden());
    EXPECT_TRUE(f->TextCherche->text().isEmpty());
}

TEST_P(FrmStockTest, PickerAnswersMachineAndProfileCallers) {
    ajouterArticles(3);
    ServiceSessionScripte session;
    f = std::make_unique<FrmStock>();
    f->Load();
    // After the load, 1002 has no code.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET CodeArticle = NULL WHERE Reference = 1002"));
    QWidget appelant;
    std::function<void()> utilisateur;
    // Runs each time the form enters a modal loop: shows it, plays the scripted user steps, hides
    // it to end the choice.
    session.surModal([&](QObject*) {
        f->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        utilisateur();
        f->hide();
    });

    // A machine form: an article without code is refused and the picker stays.
    Global().ConfigMachineOuverte = true;
    utilisateur = [&] {
        aller(1002);
        dialogues.attendreMessage(QStringLiteral("Pas de code article attribué.\nOpération annulée !"),
                                  Reponse::OK, std::nullopt, StyleMessage::Exclamation);
        f->CmdSelectioner->click();
        EXPECT_TRUE(f->isVisible());
        aller(1003);
        f->CmdSelectioner->click();
    };
    ChoixArticle c = f->ChoisirArticle(&appelant, {true, false});
    EXPECT_EQ(c.nature, ChoixArticle::Nature::Article);
    EXPECT_EQ(std::tuple(c.codeArticle, c.reference, c.designation, c.refFournisseur),
              std::tuple(3, 1003, QStringLiteral("ARTICLE 003"), QStringLiteral("RF-3")));
    utilisateur = [&] { f->CmdSelectionerVide->click(); };
    c = f->ChoisirArticle(&appelant, {true, false});
    EXPECT_EQ(c.nature, ChoixArticle::Nature::Vide);
    EXPECT_EQ(std::tuple(c.codeArticle, c.reference, c.designation, c.refFournisseur),
              std::tuple(0, 0, QString(), QStringLiteral("0")));
    utilisateur = [&] { f->cmdClose->click(); };
    // Closing the picker returns no choice.
    EXPECT_EQ(f->ChoisirArticle(&appelant).nature, ChoixArticle::Nature::Aucun);

    // The profile form takes an article without code (here by a double click).
    Global().ConfigMachineOuverte = false;
    Global().FenQuotaOuverte = true;
    utilisateur = [&] {
        aller(1002);
        emit f->DBGrid2->doubleClicked(f->DBGrid2->currentIndex());
    };
    c = f->ChoisirArticle(&appelant, {false, true});
    EXPECT_EQ(std::tuple(c.nature, c.reference, c.codeArticle),
              std::tuple(ChoixArticle::Nature::Article, 1002, 0));

    // The caller closes: the normal form, searching by designation unless by reference.
    f->SSOptionRefFour->click();
    // Back to the normal form: picking buttons hidden, adding shown, and the supplier reference
    // search turned into search by designation.
    f->DBGridStockVisible();
    EXPECT_TRUE(f->CmdSelectioner->isHidden());
    EXPECT_FALSE(f->CmdAjout->isHidden());
    EXPECT_EQ(f->ModeRecherche, 2);
}

// Instantiates the parameterized suite once per database engine; GetParam() gives the engine.
DORVANE_SUR_CHAQUE_BASE(FrmStockTest);

// The period buttons, the alert prompt and its computation, and the article history through the viewer.
TEST_P(FrmStockTest, AlertsAndArticleHistory) {
    ajouterArticles(2);
    // Alert 50 on both articles and no delay, so a computation shows as a change of 50.
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET StockAlert = 50, DelaiLivraison = NULL"));
    cnx().executer(QStringLiteral("UPDATE InfoSociete SET NOM = 'Société Élan'"));
    const QDate hier = QDate::currentDate().addDays(-1);
    // Writes one withdrawal of `qte` of `reference` on `machine`: a sale dated yesterday at 10:00,
    // then its detail row.
    const auto retrait = [&](qint64 reference, int machine, const char* nom, int qte) {
        const QVariant num = cnx().valeurUnique(
            QStringLiteral("INSERT INTO Ventes (LaDate, Utilisateur, Nom, Prenom) VALUES (?, ?, ?, 'Jo') "
                           "RETURNING NumVente"),
            {Valeurs::valeurDate(QDateTime(hier, QTime(10, 0))), QLatin1String(nom), QLatin1String(nom)});
        cnx().executer(QStringLiteral("INSERT INTO DetailVente (NumVente, Reference, Designation, Quantite, "
                                      "NomFamille, NoMachine) VALUES (?, ?, 'ARTICLE 001', ?, 'GANTS', ?)"),
                       {num, reference, qte, machine});
    };
    // Three withdrawals of 1001: 31, 62 and 5, on machines 3, 4 and 7, 98 in all.
    retrait(1001, 3, "MARTIN", 31);
    retrait(1001, 4, "DURAND", 62);
    retrait(1001, 7, "LEROY", 5);
    Global().ClientOrmax = true;
    Global().CheminRapports = QStringLiteral(DORVANE_RESOURCES_DIR "/RPT SQL/");
    QTemporaryDir dossier;
    // The ini sits in a temporary folder removed at the end.
    Global().CheminIni = dossier.filePath(QStringLiteral("automat.ini"));
    ServiceSessionScripte session;
    ouvrir();

    // Without a period: the history reads nothing, the prompt offers the last 31 days.
    dialogues.attendreMessage(Global().msg(27), Reponse::OK, std::nullopt, StyleMessage::Exclamation);
    // Without a period chosen, the history gives a message and reads nothing.
    QTest::mouseClick(f->Command9, Qt::LeftButton);
    const QString du = Calendrier::texteDate(QDate::currentDate().addDays(-30));
    const QString au = Calendrier::texteDate(QDate::currentDate());
    // The default period runs from 30 days before today to today, both counted: 31 days.
    const QString invite =
        Global().msg(18) + QStringLiteral("\ndu %1 au %2 soit 31 jour(s)\nchoisissez oui!").arg(du, au);
    dialogues.attendreMessage(invite, Reponse::Non, Global().msg(17),
                              StyleMessage::YesNoCancel | StyleMessage::Information);
    // Answering No computes nothing: the alert stays 50.
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    EXPECT_EQ(champ(1001, "StockAlert").toLongLong(), 50);
    // The period stays; the count is the dialog's.
    dialogues.attendreMessage(
        QString(invite).replace(QStringLiteral("31 jour"),
                                QStringLiteral("%1 jour").arg(Instance<Calendrier>().NombreJours)),
        Reponse::Oui);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    // 98 × 7 / 31 = 22.1, stored as 22.
    EXPECT_EQ(champ(1001, "StockAlert").toLongLong(), 22) << "98 units over 31 days, 7 days of it";
    EXPECT_EQ(champ(1002, "StockAlert").toLongLong(), 50) << "no consumption";

    // A period chosen in the dialog; an end before the start computes nothing.
    const auto choisir = [&](const QDate& debut, const QDate& fin) {
        session.surModal([=](QObject* o) {
            auto* cal = qobject_cast<Calendrier*>(o);
            ASSERT_TRUE(cal);
            Global().DateDebut = QDateTime(debut, QTime());
            Global().DateFin = QDateTime(fin, QTime());
            cal->Text2->setText(Calendrier::texteDate(fin));
            cal->Unload();
        });
    };
    // End three days before the start: the period is taken but the computation gives a message and
    // writes nothing.
    choisir(hier, hier.addDays(-3));
    QTest::mouseClick(f->CmdPeriode, Qt::LeftButton);
    EXPECT_EQ(f->DateDebutPeriode, Calendrier::texteDate(hier));
    f->DateFinPeriode = Calendrier::texteDate(hier.addDays(-3));
    dialogues.attendreMessage(Global().msg(35), Reponse::OK, std::nullopt, StyleMessage::Exclamation);
    f->CalulDesStockAlerte();
    EXPECT_EQ(champ(1001, "StockAlert").toLongLong(), 22);

    // The history of one business unit, then of all, each printing its own period.
    choisir(hier, hier);
    QTest::mouseClick(f->CmdPeriode, Qt::LeftButton);
    // A stray start date in the report window; the report must print its own period, yesterday to
    // yesterday.
    FenCompteRendu::periode().TextDebut->setText(QStringLiteral("01/01/2000"));
    aller(1001);
    const QString pdf = dossier.filePath(QStringLiteral("historique.pdf"));
    QStringList textes;
    // Collects the texts of every page of the viewer, exports a PDF through the scripted save
    // dialog and closes it.
    session.surModal([&](QObject* o) {
        auto* v = qobject_cast<FenCrystalRep*>(o);
        ASSERT_TRUE(v);
        textes.clear();
        for (int p = 0; p < v->document().pageCount(); ++p)
            for (const ReportItem& i : v->document().items(p))
                textes << i.text;
        dialogues.attendreEnregistrementChoisi(pdf);
        QTest::mouseClick(v->CmdExportPdf, Qt::LeftButton);
        v->close();
    });
    // A single business unit: the withdrawals on machines 3 and 4 show, the one on machine 7 does
    // not.
    f->Combo1->setCurrentText(QStringLiteral("KRV Brelaz"));
    QTest::mouseClick(f->Command9, Qt::LeftButton);
    EXPECT_TRUE(textes.contains(QStringLiteral("MARTIN")) && textes.contains(QStringLiteral("DURAND")));
    EXPECT_FALSE(textes.contains(QStringLiteral("LEROY"))) << "machine 7 is no machine of KRV Brelaz";
    EXPECT_EQ(Instance<FenCompteRendu>().TextDebut->text(), Calendrier::texteDate(hier));
    QProcess p;
    // The external pdftotext tool turns the exported PDF into text; 93 is 31 + 62.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString texte = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& attendu : {QStringLiteral("ARTICLE 001"), QStringLiteral("MARTIN"),
                                   QStringLiteral("93"), QStringLiteral("Total général"),
                                   QStringLiteral("Période du %1 au %1").arg(Calendrier::texteDate(hier))})
        EXPECT_TRUE(texte.contains(attendu)) << attendu.toStdString() << "\n" << texte.toStdString();

    // All units: machine 7's withdrawal shows too.
    f->Combo1->setCurrentText(QStringLiteral("TOUTES!"));
    QTest::mouseClick(f->Command9, Qt::LeftButton);
    EXPECT_TRUE(textes.contains(QStringLiteral("LEROY")));

    // A period without withdrawals of the article.
    aller(1002);
    // 1002 has no withdrawals in the period: the message, no report.
    dialogues.attendreMessage(Global().msg(27), Reponse::OK, std::nullopt, StyleMessage::Exclamation);
    QTest::mouseClick(f->Command9, Qt::LeftButton);
    // Destroys the singletons this test created, so later tests start without them.
    DetruireInstance<FenCrystalRep>();
    DetruireInstance<FenCompteRendu>();
    DetruireInstance<Calendrier>();
}

// A workstation whose environment names no locale (LANG=C.UTF-8, a service, a container) shows amounts
// the French way; one that names English shows them with "."; and a typed amount reaches a grid's money
// cell as it reaches the card.
TEST_P(FrmStockTest, AmountsFollowTheWorkstationsRegionalSettings) {
    VariablesLocale env;
    // Sets only the last of the four locale variables to C.UTF-8, naming no language.
    env.poser(nullptr, nullptr, nullptr, "C.UTF-8");
    Global().SeparateurDecimal = DateTexte::separateurRegional(); // as the start does
    Article a{1001, 1};
    a.prixUnit = 145.35;
    ajouter(a);
    ouvrir();
    RecordsetModel* m = f->ModeleStock;
    // With no locale named, amounts come out the French way.
    EXPECT_EQ(m->data(m->index(0, 6)).toString(), QStringLiteral("145,35\u00a0€"));
    f->OptionFiche->click();
    EXPECT_EQ(texte(7), QStringLiteral("145,35"));
    if (const QString dossier = qEnvironmentVariable("DORVANE_CAPTURES"); !dossier.isEmpty())
        f->grab().save(QDir(dossier).filePath(QStringLiteral("fiche-article.png")));

    // Typed in a grid's money cell: the same reading as the card's.
    Recordset rs;
    rs.Open(cnx(), QStringLiteral("ArticleEnStock"));
    RecordsetModel grille(&rs);
    grille.setModifiable(true);
    const QModelIndex prix = grille.index(0, rs.FieldIndex(QStringLiteral("PrixAchatUnit")));
    // "1,500" reads as 1.5 with the comma separator; "1 500,25 €" takes the group blank and the
    // symbol.
    for (const auto& [saisie, attendu] : {std::pair("1,500", 1.5), std::pair("1 500,25 €", 1500.25)}) {
        EXPECT_TRUE(grille.setData(prix, QString::fromUtf8(saisie))) << saisie;
        EXPECT_DOUBLE_EQ(Valeurs::lireMonnaie(champ(1001, "PrixAchatUnit")), attendu) << saisie;
    }
    // A refused entry shows the message and returns false, leaving the last stored 1500.25.
    for (const char* refuse : {"1,2,3", "abc"}) {
        dialogues.attendreMessageContenant(QStringLiteral("Valeur incorrecte"));
        EXPECT_FALSE(grille.setData(prix, QString::fromLatin1(refuse))) << refuse;
    }
    EXPECT_DOUBLE_EQ(Valeurs::lireMonnaie(champ(1001, "PrixAchatUnit")), 1500.25);
    rs.Close();

    // English named first: amounts then show with ".".
    env.poser("en_GB.UTF-8", nullptr, nullptr, "C.UTF-8");
    Global().SeparateurDecimal = DateTexte::separateurRegional();
    cnx().executer(QStringLiteral("UPDATE ArticleEnStock SET PrixAchatUnit = 145.35"));
    reactiver();
    EXPECT_EQ(m->data(m->index(0, 6)).toString(), QStringLiteral("145.35\u00a0€"));
}

// Tab and Shift+Tab leave each grid of the window for another control, never walking its cells.
TEST_P(FrmStockTest, TabLeavesEachGrid) {
    ajouterArticles(3);
    ouvrir();
    // Returns how many grids it checked; at least one must have been left by Tab and Shift+Tab.
    EXPECT_GT(tabQuitteChaqueGrille((*f)), 0);
}
