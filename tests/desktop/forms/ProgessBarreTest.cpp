/*
 * Tests four desktop form helpers: a progress bar that draws a fill shape and a percent label, a
 * key filter on line edits, helpers that centre widgets on the main window or the screen, and a
 * service that shows a widget modally until it closes. Several tests write shared settings through
 * Global() and reset them with reinitialiserEtatGlobal() at the end, so later tests see default
 * values.
 */
#include "desktop/forms/ProgessBarre.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/FiltreSaisie.h"
#include "desktop/forms/ServiceSessionWidgets.h"
#include "support/DossierDeTest.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ProgessBarre, ValeurTexteEtLargeur) {
    ProgessBarre p;
    p.resize(200, 24);
    p.show();
    ASSERT_NE(p.findChild<QWidget*>(QStringLiteral("Shape1")), nullptr);
    ASSERT_NE(p.findChild<QLabel*>(QStringLiteral("Label1")), nullptr);
    // Before any value: "100%" and the design width.
    EXPECT_EQ(p.Label1->text(), QStringLiteral("100%"));

    p.setValue(0);
    EXPECT_EQ(p.Label1->text(), QStringLiteral("0%"));
    EXPECT_EQ(p.Shape1->width(), 0);
    p.setValue(100);
    EXPECT_EQ(p.Shape1->width(), p.width());
    EXPECT_EQ(p.Label1->text(), QStringLiteral("100%"));
    // The fill width is the value as a percent of the widget width and is not clamped: 150 on 200
    // pixels gives 300, and 37 gives 74.
    p.setValue(150);
    EXPECT_GT(p.Shape1->width(), p.width());
    EXPECT_EQ(p.Shape1->width(), 300);
    p.setValue(37);
    EXPECT_EQ(p.Shape1->width(), 74);
    EXPECT_EQ(p.Shape1->height(), 24);

    // A resize lays the label out again and keeps the bar until the next value.
    p.resize(400, 40);
    // The resize alone keeps the width of 74 from the last value, while the height follows the new
    // 40.
    EXPECT_EQ(p.Shape1->width(), 74);
    EXPECT_EQ(p.Shape1->height(), 40);
    EXPECT_EQ(p.Label1->width(), 400);
    const int h = p.Label1->height();
    // Allows one pixel for rounding when the label is centred vertically.
    EXPECT_LE(std::abs(p.Label1->y() - (40 - h) / 2), 1);

    p.setValue(50);
    p.setBackColor(0xFFFFFF);
    p.setFillCouleur(0x0000FF); // red
    p.setFontColor(0xFF0000);   // blue
    p.setFontBold(true);
    p.setFontSize(10);
    EXPECT_EQ(p.FillCouleur(), 0x0000FFu);
    EXPECT_EQ(p.FontColor(), 0xFF0000u);
    EXPECT_TRUE(p.FontBold());
    EXPECT_DOUBLE_EQ(p.FontSize(), 10.0);
    const QImage image = p.grab().toImage();
    image.save(fichierDeTest(QStringLiteral("dorvane-progessbarre.png")));
    // At value 50 on a 400-pixel widget, the fill covers x below 200, so x 5 shows the fill and x
    // 395 shows the background.
    EXPECT_EQ(QColor(image.pixel(5, 3)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(395, 3)), QColor(255, 255, 255));
}

TEST(FiltreSaisie, ChiffresSeulementEtSeparateur) {
    Global().SeparateurDecimal = QStringLiteral(",");
    QLineEdit champ;
    FiltreSaisie::installer(&champ);
    QTest::keyClicks(&champ, QStringLiteral("12a-3 4"));
    EXPECT_EQ(champ.text(), QStringLiteral("1234"));
    QTest::keyClick(&champ, Qt::Key_Backspace);
    EXPECT_EQ(champ.text(), QStringLiteral("123"));
    // A paste keeps what a typed key could bring; what code set stays as it is.
    QApplication::clipboard()->setText(QStringLiteral("4A-5"));
    champ.paste();
    EXPECT_EQ(champ.text(), QStringLiteral("12345"));
    // setText goes around the filter, so "+33" stays even though '+' cannot be typed; the paste of
    // "x1" then adds only "1".
    champ.setText(QStringLiteral("+33"));
    QApplication::clipboard()->setText(QStringLiteral("x1"));
    champ.paste();
    EXPECT_EQ(champ.text(), QStringLiteral("+331"));

    QLineEdit tel;
    FiltreSaisie::installer(&tel, QStringLiteral(" "));
    QTest::keyClicks(&tel, QStringLiteral("01 23x"));
    EXPECT_EQ(tel.text(), QStringLiteral("01 23"));

    QLineEdit prix;
    FiltreSaisie::installer(&prix, QString(), true);
    // With the decimal flag, a typed '.' becomes the separator held in Global(), and so does a ','
    // later on.
    QTest::keyClicks(&prix, QStringLiteral("12.5"));
    EXPECT_EQ(prix.text(), QStringLiteral("12,5"));
    Global().SeparateurDecimal = QStringLiteral(".");
    prix.clear();
    QTest::keyClicks(&prix, QStringLiteral("3,25"));
    EXPECT_EQ(prix.text(), QStringLiteral("3.25"));
    prix.clear();
    QApplication::clipboard()->setText(QStringLiteral("7,5 €"));
    prix.paste();
    // The pasted comma is turned into the current separator, and the space and currency sign are
    // dropped.
    EXPECT_EQ(prix.text(), QStringLiteral("7.5"));
    reinitialiserEtatGlobal();
}

TEST(Centrage, SurLaFenetrePrincipale) {
    Global().LargeurFenPrincipale = 1000;
    Global().HauteurFenPrincipale = 700;
    QWidget f;
    f.resize(400, 300);
    FonctionUtilitaires::CentrerForm(&f);
    // Centred on the main window size: (1000-400)/2 = 300 and (700-300)/2 = 200. The frame lands
    // at 400,300 from that same size, not from its unsized parent.
    EXPECT_EQ(f.pos(), QPoint(300, 200));
    FonctionUtilitaires::CentrerFormEnHaut(&f);
    EXPECT_EQ(f.pos(), QPoint(300, 0));
    QWidget parent;
    auto* cadre = new QWidget(&parent);
    cadre->resize(200, 100);
    FonctionUtilitaires::CentrerFrame(cadre);
    EXPECT_EQ(cadre->pos(), QPoint(400, 300));
    reinitialiserEtatGlobal();

    // Before the main window exists: the middle of the screen.
    const QRect ecran = QGuiApplication::primaryScreen()->geometry();
    // The main window sizes were cleared by the reset just above, so the screen geometry is used.
    FonctionUtilitaires::CentrerSurEcran(&f);
    EXPECT_EQ(f.pos(), QPoint(ecran.x() + (ecran.width() - 400) / 2, ecran.y() + (ecran.height() - 300) / 2));
}

TEST(ServiceSessionWidgets, ModalJusquALaFermeture) {
    ServiceSessionWidgets s;
    QWidget form;
    form.setObjectName(QStringLiteral("FenTest"));
    bool vuModal = false;
    // A zero-delay timer fires inside montrerModal's own event loop, so the lambda sees the form
    // while it is shown, and hiding the form ends the call.
    QTimer::singleShot(0, [&] {
        vuModal = form.isVisible() && form.windowModality() == Qt::ApplicationModal;
        form.hide();
    });
    s.montrerModal(&form);
    EXPECT_TRUE(vuModal);
    EXPECT_FALSE(form.isVisible());

    // A close also ends the show, and a later modeless show is possible.
    QTimer::singleShot(0, [&] { form.close(); });
    s.montrerModal(&form);
    EXPECT_EQ(form.windowModality(), Qt::NonModal);

    // A form destroyed while shown.
    auto* dialogue = new QWidget;
    QTimer::singleShot(0, [&] { delete dialogue; });
    // montrerModal has to return even though the widget it shows is destroyed during the show.
    s.montrerModal(dialogue);

    // terminer() leaves the modal show and records the end.
    QWidget autre;
    QTimer::singleShot(0, [&] { s.terminer(3); });
    s.montrerModal(&autre);
    EXPECT_TRUE(Global().FinDemandee);
    EXPECT_EQ(Global().CodeSortie, 3);
    reinitialiserEtatGlobal();
}
