/*
 * Tests the stock-movement form on each database. Opened through the menu command as a modal form,
 * its grid lists the journal newest first and reloads at each showing. It also takes its texts
 * from the shipped language files and unloads when the journal cannot be read. The fixture books
 * entries for reference 1001, reads the grid's quantity column as one line, and shows the form
 * again after another window was active.
 */
#include "stock/forms/frmMouvtStock.h"
#include "BaseDeTest.h"
#include "app/forms/RegistreMenu.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/Instance.h"
#include "db/RecordsetModel.h"
#include "stock/EntreeStock.h"
#include "support/CouvertureLangues.h"
#include "support/ServiceDialogueScripte.h"
#include "support/ServiceSessionScripte.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class frmMouvtStockTest : public TestAvecBase {
protected:
    void TearDown() override {
        DetruireInstance<frmMouvtStock>();
        dialogues.verifierTout();
        TestAvecBase::TearDown();
        reinitialiserEtatGlobal();
    }
    void entrer(qint32 qte, const QDate& jour) {
        ASSERT_TRUE(EntreeStock::entrerStock(cnx(), {1001, qte, {}, {}, {}, QString(), jour}));
    }
    QString quantites(frmMouvtStock& f) {
        QStringList q;
        for (int r = 0; r < f.modele()->rowCount(); ++r)
            q << f.modele()->index(r, 4).data().toString();
        return q.join(u' ');
    }
    // Shown again, coming from another window.
    void montrer(frmMouvtStock& f) {
        // Another window is made active first, so that the form's own activation is a real switch
        // back to it.
        QWidget autre;
        autre.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&autre));
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    }

    ServiceDialogueScripte dialogues;
};

} // namespace

TEST_P(frmMouvtStockTest, NewestFirstRefreshedAtEachShowingTranslatedAndALoadFailure) {
    cnx().executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference, QteEnStock) VALUES (1001, 0)"));
    const QDate jour = QDate::currentDate();
    entrer(5, jour.addDays(-3));
    entrer(7, jour);
    ServiceSessionScripte session;
    // The session runs montrer in place of each modal showing and keeps the form it was given.
    session.surModal([&](QObject* forme) { montrer(*static_cast<frmMouvtStock*>(forme)); });
    ASSERT_TRUE(RegistreMenu::global().ouvrir(QStringLiteral("CmdMouvementStock"), nullptr));
    frmMouvtStock& f = Instance<frmMouvtStock>();
    ASSERT_EQ(session.formsModales().value(0), &f);
    // Today's entry of 7 comes above the one of 5 booked three days back.
    EXPECT_EQ(quantites(f), QStringLiteral("7 5"));

    // A header sorts; "Fermer" hides, loaded; an entry booked meanwhile is on top when shown again,
    // above the older one of the same day, the header's sort dropped.
    emit f.DBGrid1->horizontalHeader()->sectionClicked(4);
    // Clicking the quantity header sorts in ascending order.
    EXPECT_EQ(quantites(f), QStringLiteral("5 7"));
    f.cmdClose->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(f.estCharge());
    entrer(3, jour);
    montrer(f);
    // The 3 and the 7 share today's date, and the 3, booked later, comes first.
    EXPECT_EQ(quantites(f), QStringLiteral("3 7 5"));
    f.Unload();

    // Every caption and tooltip of the form must be in all five shipped files before the language
    // changes.
    const QStringList manquantes = clesManquantes(&f);
    EXPECT_TRUE(manquantes.isEmpty()) << manquantes.join(QLatin1Char('\n')).toStdString();
    Global().LangueCourante = QStringLiteral("NL");
    Global().FichierLangue = QStringLiteral(DORVANE_RESOURCES_DIR) + QStringLiteral("/nederlands.lng");
    montrer(f);
    // The title, the grid's caption and column 2's header all come from the Dutch file at this
    // showing.
    EXPECT_EQ(f.windowTitle() + u'|' + f.LegendeDBGrid1->text() + u'|' +
                  f.modele()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("Voorraadbewegingen|VOORRAADBEWEGINGEN|Ref. product"));
    f.Unload();

    // The journal cannot be read: "Error:", the number, a blank and the description; the form unloads.
    cnx().executer(QStringLiteral("ALTER TABLE MouvementStock RENAME TO MouvementStockAbsent"));
    // Set before Load, which raises the message.
    dialogues.attendreMessageContenant(QStringLiteral("Error:") +
                                       QString::number(ErreurExecution::ErreurBase) + u' ');
    f.Load();
    EXPECT_FALSE(f.estCharge());
    EXPECT_EQ(f.connexionOuverte(), nullptr);
}

DORVANE_SUR_CHAQUE_BASE(frmMouvtStockTest);
