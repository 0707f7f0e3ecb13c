/*
 * Fits a table's column widths and header height to its captions; ajuster() reruns on model
 * changes, viewport resizes, show and font change. Each visible column is measured twice: caption
 * on one line, and its longest word, both widened to the cells. ajuster() keeps the set that
 * leaves the supple column its need, gives that column the rest and raises the header to the
 * tallest wrapped caption.
 */
#include "desktop/forms/ColonnesAuxLegendes.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QList>
#include <QTableView>
#include <algorithm>

// Connections go to the model the grid holds now. Sections are made Interactive and the last one
// is not stretched, so the widths resizeSection sets are kept as given.
ColonnesAuxLegendes::ColonnesAuxLegendes(QTableView* grille, int colonneSouple, int minimumSouple)
    : QObject(grille), m_grille(grille), m_souple(colonneSouple), m_minimumSouple(minimumSouple) {
    QHeaderView* entete = grille->horizontalHeader();
    entete->setStretchLastSection(false);
    entete->setSectionResizeMode(QHeaderView::Interactive);
    entete->setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    const auto suivre = [this] { ajuster(); };
    QAbstractItemModel* modele = grille->model();
    connect(modele, &QAbstractItemModel::modelReset, this, suivre);
    connect(modele, &QAbstractItemModel::layoutChanged, this, suivre);
    connect(modele, &QAbstractItemModel::headerDataChanged, this, suivre);
    connect(modele, &QAbstractItemModel::rowsInserted, this, suivre);
    connect(modele, &QAbstractItemModel::dataChanged, this, suivre);
    grille->viewport()->installEventFilter(this);
    grille->installEventFilter(this);
    ajuster();
}

bool ColonnesAuxLegendes::eventFilter(QObject* objet, QEvent* e) {
    if ((objet == m_grille->viewport() && e->type() == QEvent::Resize) ||
        (objet == m_grille && (e->type() == QEvent::Show || e->type() == QEvent::FontChange)))
        ajuster();
    return QObject::eventFilter(objet, e);
}

void ColonnesAuxLegendes::ajuster() {
    // Widths set here resize the viewport (a scroll bar comes or goes), which asks again.
    if (m_enCours)
        return;
    m_enCours = true;
    QHeaderView* entete = m_grille->horizontalHeader();
    const QAbstractItemModel* modele = m_grille->model();
    const QFontMetrics fm(entete->font());
    const int n = modele->columnCount();
    // Per column: the caption on one line, its longest word, and the blanks the header adds to a text.
    QList<int> entiere(n, 0), mot(n, 0), marge(n, 0);
    int totalEntiere = 0, totalMot = 0;
    for (int c = 0; c < n; ++c) {
        if (m_grille->isColumnHidden(c))
            continue;
        const QString legende = modele->headerData(c, Qt::Horizontal).toString();
        // marge is what the header adds around a caption's text: a size hint of 90 with a text 70
        // wide gives 20, so a longest word 40 wide needs 60.
        marge[c] = std::max(0, entete->sectionSizeHint(c) - fm.horizontalAdvance(legende));
        entiere[c] = fm.horizontalAdvance(legende) + marge[c];
        for (const QString& m : legende.split(u' ', Qt::SkipEmptyParts))
            mot[c] = std::max(mot[c], fm.horizontalAdvance(m) + marge[c]);
        mot[c] = std::max(mot[c], marge[c]);
        if (c == m_souple)
            continue;
        // Called through QAbstractItemView, where sizeHintForColumn is public; the table's own
        // version still answers. The supple column takes no cell width and is left out of both
        // totals.
        const int cellules = static_cast<QAbstractItemView*>(m_grille)->sizeHintForColumn(c);
        entiere[c] = std::max(entiere[c], cellules);
        mot[c] = std::max(mot[c], cellules);
        totalEntiere += entiere[c];
        totalMot += mot[c];
    }
    const int place = m_grille->viewport()->width();
    const bool souple = m_souple >= 0 && m_souple < n && !m_grille->isColumnHidden(m_souple);
    const int besoinSouple = souple ? std::max(m_minimumSouple, entiere[m_souple]) : 0;
    // Short when the other columns at their one-line widths leave less than the supple column
    // needs. For example, place 500, totalEntiere 420 and need 120 give 80 < 120, so each column
    // drops to its longest word and the supple one takes the larger of its minimum-and-word width
    // and 500 - totalMot.
    const bool court = place - totalEntiere < besoinSouple;
    QList<int> largeurs = court ? mot : entiere;
    if (souple)
        largeurs[m_souple] = std::max({court ? std::max(m_minimumSouple, mot[m_souple]) : besoinSouple,
                                       place - (court ? totalMot : totalEntiere)});
    // The header as high as the caption that wraps on the most lines.
    int hauteur = fm.height();
    for (int c = 0; c < n; ++c) {
        if (m_grille->isColumnHidden(c))
            continue;
        const QString legende = modele->headerData(c, Qt::Horizontal).toString();
        const QRect lignes = fm.boundingRect(QRect(0, 0, std::max(1, largeurs[c] - marge[c]), 10000),
                                             Qt::AlignCenter | Qt::TextWordWrap, legende);
        hauteur = std::max(hauteur, lignes.height());
        if (entete->sectionSize(c) != largeurs[c])
            entete->resizeSection(c, largeurs[c]);
    }
    // bord is the header's height beyond one text line. The fixed height is set only when it
    // changes, so a steady fit asks for no new layout.
    const int bord = std::max(0, entete->sizeHint().height() - fm.height());
    if (entete->height() != hauteur + bord || entete->minimumHeight() != hauteur + bord) {
        entete->setFixedHeight(hauteur + bord);
        // The rows move under the new header (a protected slot of the view).
        QMetaObject::invokeMethod(m_grille, "updateGeometries");
    }
    m_enCours = false;
}
