/*
 * Lays out its items left to right and wraps to a new line when the next one would cross the right
 * edge. The layout owns the items in m_elements and deletes them when it is destroyed. disposer
 * holds the one set of rules for both measuring (heightForWidth) and placing (setGeometry), so the
 * height reported matches what is placed. Empty items are skipped throughout.
 */
#include "desktop/forms/RangeeRepliable.h"

#include <QWidget>
#include <algorithm>

RangeeRepliable::RangeeRepliable(QWidget* parent, int espacement)
    : QLayout(parent), m_espacement(espacement) {
    setContentsMargins(0, 0, 0, 0);
}

RangeeRepliable::~RangeeRepliable() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void RangeeRepliable::addItem(QLayoutItem* item) {
    m_elements.append(item);
}

QLayoutItem* RangeeRepliable::itemAt(int index) const {
    return index >= 0 && index < m_elements.size() ? m_elements.at(index) : nullptr;
}

QLayoutItem* RangeeRepliable::takeAt(int index) {
    return index >= 0 && index < m_elements.size() ? m_elements.takeAt(index) : nullptr;
}

int RangeeRepliable::heightForWidth(int largeur) const {
    // Only the width matters to the measure, so the rectangle has no height.
    return disposer(QRect(0, 0, largeur, 0), false);
}

QSize RangeeRepliable::minimumSize() const {
    QSize s;
    for (const QLayoutItem* item : m_elements)
        if (!item->isEmpty())
            s = s.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return s.grownBy(m);
}

QSize RangeeRepliable::sizeHint() const {
    // Every group on one line.
    int largeur = 0, hauteur = 0;
    for (const QLayoutItem* item : m_elements) {
        if (item->isEmpty())
            continue;
        // Spacing goes only between groups: widths 100 and 80 with spacing 12 give 192.
        largeur += (largeur > 0 ? m_espacement : 0) + item->sizeHint().width();
        hauteur = std::max(hauteur, item->sizeHint().height());
    }
    return QSize(largeur, hauteur).grownBy(contentsMargins());
}

void RangeeRepliable::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    disposer(rect, true);
}

int RangeeRepliable::disposer(const QRect& zone, bool placer) const {
    const QRect interieur = zone.marginsRemoved(contentsMargins());
    int x = interieur.x(), y = interieur.y(), hauteurLigne = 0;
    for (QLayoutItem* item : m_elements) {
        if (item->isEmpty())
            continue;
        const QSize voulue = item->sizeHint();
        // A group that does not fit after another opens the next line; alone on its line it takes
        // what there is, down to its least width.
        if (x > interieur.x() && x + voulue.width() > interieur.right() + 1) {
            x = interieur.x();
            // Lines are half the spacing apart: spacing 12 gives 6.
            y += hauteurLigne + m_espacement / 2;
            hauteurLigne = 0;
        }
        // A group is cut to the room left, but never below its minimum width, so a wide minimum
        // can still cross the right edge.
        const int largeur =
            std::max(item->minimumSize().width(), std::min(voulue.width(), interieur.right() + 1 - x));
        if (placer)
            item->setGeometry(QRect(QPoint(x, y), QSize(largeur, voulue.height())));
        x += largeur + m_espacement;
        hauteurLigne = std::max(hauteurLigne, voulue.height());
    }
    const QMargins m = contentsMargins();
    // With no visible group this is just the top and bottom margins.
    return y + hauteurLigne - interieur.y() + m.top() + m.bottom();
}
