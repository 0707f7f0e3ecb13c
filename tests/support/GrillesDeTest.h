#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>

// Tab and Shift+Tab pressed in each visible grid with rows of `fenetre`: each must leave the grid for another
// control, never walk its cells. The number of grids tried.
inline int tabQuitteChaqueGrille(QWidget& fenetre) {
    int grilles = 0;
    for (QAbstractItemView* g : fenetre.findChildren<QAbstractItemView*>()) {
        if (!g->isVisible() || g->window() != &fenetre || g->model()->rowCount() == 0)
            continue;
        ++grilles;
        for (const auto& [touche, modificateur] :
             {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::NoModifier)},
              std::pair{Qt::Key_Backtab, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
            g->setFocus();
            QTest::keyClick(g, touche, modificateur);
            EXPECT_NE(QApplication::focusWidget(), g) << g->objectName().toStdString();
        }
    }
    return grilles;
}
