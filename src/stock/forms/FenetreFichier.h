#pragma once

#include <QList>
#include <QString>
#include <exception>

class QLabel;
class QPushButton;
class QTableView;
class QWidget;
class Recordset;

// What the stock's file windows (families, suppliers, sizes) share: a bold caption over a grid of one
// record a row, the record's panel under it and a row of buttons at the bottom.
namespace FenetreFichier {

// The caption over a grid, centred and bold (the quota profiles' grids have it too).
QLabel* legende(const QString& texte, QWidget* parent);
// Whole rows chosen one at a time, never edited in the grid, the last column taking the rest of the
// width; a header click sorts by its column, nothing is sorted before. After the model and the widths.
void preparerGrille(QTableView* grille);
// Top to bottom: the caption, the grid (which takes the height), the panel and the buttons, these
// pushed to the right when `aDroite`.
void disposer(QWidget* forme, QLabel* legende, QTableView* grille, QWidget* panneau,
              const QList<QPushButton*>& boutons, bool aDroite);
// The failure in a message box, then logged under `procedure`.
void signaler(const QString& procedure, const std::exception& e);
// After a deletion: the records read again, and the one that took the deleted one's place (at
// `position`, or the last) made current rather than the first.
void relireALaPlace(Recordset& rs, int position);

} // namespace FenetreFichier
