/*
 * Shared pieces of the stock's file windows. They build the bold caption, set up the grid's
 * selection and sorting, and lay out caption, grid, panel and buttons. They also show and log a
 * failure, and requery a recordset after a deletion. Each function stands alone and keeps no
 * state.
 */
#include "stock/forms/FenetreFichier.h"

#include "common/ErreurExecution.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "db/Recordset.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace FenetreFichier {

QLabel* legende(const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setAlignment(Qt::AlignCenter);
    QFont gras = l->font();
    gras.setBold(true);
    l->setFont(gras);
    return l;
}

// Each row is the font height plus 6 pixels. A sort indicator of -1 keeps `setSortingEnabled` from
// sorting at once, so rows stay in the recordset's order until a header is clicked.
void preparerGrille(QTableView* grille) {
    grille->setSelectionBehavior(QAbstractItemView::SelectRows);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grille->verticalHeader()->setDefaultSectionSize(grille->fontMetrics().height() + 6);
    grille->horizontalHeader()->setStretchLastSection(true);
    grille->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grille->setSortingEnabled(true);
}

void disposer(QWidget* forme, QLabel* legende, QTableView* grille, QWidget* panneau,
              const QList<QPushButton*>& boutons, bool aDroite) {
    auto* rangee = new QHBoxLayout;
    rangee->setSpacing(6);
    if (aDroite)
        rangee->addStretch(1);
    for (QPushButton* b : boutons) {
        b->setMinimumWidth(90);
        rangee->addWidget(b);
    }
    // Installs the layout on `forme`, so the form must not have one yet.
    auto* principal = new QVBoxLayout(forme);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->setSpacing(6);
    principal->addWidget(legende);
    principal->addWidget(grille, 1);
    principal->addWidget(panneau);
    principal->addLayout(rangee);
}

void signaler(const QString& procedure, const std::exception& e) {
    // A runtime error shows its own description; any other exception shows `what()` read as UTF-8.
    // The message comes before the log entry.
    const auto* erreur = dynamic_cast<const ErreurExecution*>(&e);
    MsgBox(erreur ? erreur->description() : QString::fromUtf8(e.what()),
           StyleMessage::OK | StyleMessage::Exclamation);
    MajBase::SignalerErreur(procedure, e);
}

void relireALaPlace(Recordset& rs, int position) {
    rs.Requery();
    // Clamped to the new last row: deleting row 4 of 5 leaves 4 rows, so row min(4, 3) = 3 becomes
    // current. An empty result moves nowhere.
    if (rs.RecordCount() > 0)
        rs.MoveTo(std::min(position, rs.RecordCount() - 1));
}

} // namespace FenetreFichier
