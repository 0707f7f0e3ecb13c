#pragma once

#include <QObject>

class QTableView;

// Column widths of a grid that leave every caption whole, in any language. Each column but the supple one
// is as wide as its widest cell and its caption on one line; when that leaves the supple column (the
// designation) less than it needs, each takes its caption's longest word instead and the captions wrap
// (the header grows to their lines). The supple column takes the rest of the grid's width, and never less
// than its own caption and `minimumSouple`: a grid still too narrow scrolls sideways rather than cut a
// caption. Hidden columns are left alone.
// Belongs to the grid: `new ColonnesAuxLegendes(grille, colonne)`, once the grid shows its model and before
// any column is hidden (the header's sections are made resizable by hand, which would give a hidden one
// room); the widths follow the rows, the captions (a translation) and the grid's size.
class ColonnesAuxLegendes : public QObject {
public:
    ColonnesAuxLegendes(QTableView* grille, int colonneSouple, int minimumSouple = 0);

    // Fits the columns now.
    void ajuster();

protected:
    bool eventFilter(QObject* objet, QEvent* e) override;

private:
    QTableView* m_grille;
    int m_souple;
    int m_minimumSouple;
    bool m_enCours = false;
};
