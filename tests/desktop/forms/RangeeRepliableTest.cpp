#include "desktop/forms/RangeeRepliable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A group of three buttons, 30 pixels high.
QWidget* groupe(QWidget* parent, const QString& legende) {
    auto* g = new QWidget(parent);
    g->setFixedHeight(30);
    auto* l = new QHBoxLayout(g);
    l->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        l->addWidget(new QPushButton(legende + QString::number(i), g));
    return g;
}

} // namespace

// Groups side by side where they fit, the next one on a further line where they do not, each whole; the
// row asks no more width than its widest group, and the height of its lines at the width it has.
TEST(RangeeRepliable, GroupsGoOnToTheNextLineWholeWhereTheWidthRunsShort) {
    QWidget barre;
    auto* rangee = new RangeeRepliable(&barre, 8);
    QWidget* a = groupe(&barre, QStringLiteral("Première page "));
    QWidget* b = groupe(&barre, QStringLiteral("Envoyer en Excel "));
    rangee->addWidget(a);
    rangee->addWidget(b);
    const int la = a->sizeHint().width(), lb = b->sizeHint().width();
    EXPECT_EQ(rangee->minimumSize().width(),
              std::max(a->minimumSizeHint().width(), b->minimumSizeHint().width()));
    EXPECT_EQ(rangee->sizeHint(), QSize(la + 8 + lb, 30));

    barre.resize(la + 8 + lb, rangee->heightForWidth(la + 8 + lb));
    barre.show();
    rangee->activate();
    EXPECT_EQ(barre.height(), 30);
    EXPECT_EQ(a->geometry(), QRect(0, 0, la, 30));
    EXPECT_EQ(b->geometry(), QRect(la + 8, 0, lb, 30));

    // One pixel short: the second group opens a line of its own, whole.
    const int etroite = la + 8 + lb - 1;
    EXPECT_EQ(rangee->heightForWidth(etroite), 30 + 4 + 30);
    barre.resize(etroite, rangee->heightForWidth(etroite));
    rangee->activate();
    EXPECT_EQ(a->geometry(), QRect(0, 0, la, 30));
    EXPECT_EQ(b->geometry(), QRect(0, 34, lb, 30));

    // A hidden group takes no room.
    b->hide();
    EXPECT_EQ(rangee->heightForWidth(etroite), 30);
    EXPECT_EQ(rangee->sizeHint().width(), la);
}
