/*
 * Draws and edits the locker grid of the machine opened. LireConfigMachineColonne reads the
 * machine's layout into Grille, then fills MSFlexGrid1 with a caption row, a caption column and
 * one cell per locker; the option buttons choose each cell's text. The event filter and the
 * currentCellChanged handler turn a mouse drag or a keyboard move into one MSFlexGrid1_SelChange
 * call per finished selection. Out of configuration mode, that call shows the designation and
 * stock of the cell; in configuration mode, it opens the article picker and fills the range
 * through affecterCellule, which keeps the cell texts and Grille's tables in step.
 * CmdEnregiConfig_Click saves those tables and draws the grid again, and ImageGrille renders the
 * grid at its design width for Command5's print.
 */
#include "machines/forms/FrmConfigMachineCasier.h"

#include "common/Conversions.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/ImprimanteCourante.h"
#include "desktop/forms/ProgessBarre.h"
#include "db/Valeurs.h"
#include "machines/EnregistrerConfigMachine.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>
#include <array>
#include <cmath>

// The locker grid of the machine opened takes the list's place, under its title: one cell per locker,
// the article planned there, and in configuration mode the picker that assigns an article to a cell or
// a range of cells, saved into the machine's plan.

namespace {

using Conversions::couleurVB;
using Conversions::twipsEnPixels;

// Twips, as the design gives them.
constexpr int LargeurLegendes = 900;
// The width of a locker column: the most ajusterColonnesCasiers gives and the width ImageGrille
// always draws.
constexpr int LargeurCasier = 1000;
constexpr int HauteurLigne = 255;

// Colours, &HBBGGRR.
constexpr quint32 Rouge = 0x2532ED;     // lockers of even rows
constexpr quint32 BleuClair = 0xFEDDC9; // the last column of a model 8
constexpr quint32 Blanc = 0xFFFFFF;
constexpr quint32 Noir = 0x000000;
constexpr quint32 FondFixe = 0x8000000F; // the button face of the caption row and column

// The keys that move the grid's current cell.
bool estNavigation(int touche) {
    switch (touche) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

void FrmConfigMachineCasier::preparerGrille() {
    for (QHeaderView* h : {MSFlexGrid1->horizontalHeader(), MSFlexGrid1->verticalHeader()}) {
        // Fixed sections stop the user from resizing rows and columns, and a minimum of 1 pixel
        // lets ajusterColonnesCasiers narrow the columns freely.
        h->setMinimumSectionSize(1);
        h->setSectionResizeMode(QHeaderView::Fixed);
    }
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(twipsEnPixels(HauteurLigne));
    QFont police(QStringLiteral("Arial"));
    police.setPointSizeF(8);
    MSFlexGrid1->setFont(police);
    // A text wider than its cell is cut, never shortened with an ellipsis.
    MSFlexGrid1->setTextElideMode(Qt::ElideNone);
    MSFlexGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Sideways it scrolls only in a window narrower than the design (disposer).
    MSFlexGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse events reach the viewport and key presses reach the table itself, so both need the
    // filter.
    MSFlexGrid1->viewport()->installEventFilter(this);
    MSFlexGrid1->installEventFilter(this);
    // A keyboard move ends a selection change at once; a mouse drag only when the button is released.
    connect(MSFlexGrid1, &QTableWidget::currentCellChanged, this, [this](int r2, int c2, int, int) {
        // No selection change is reported while a mouse button is down (the release reports it),
        // during a redraw (m_dessin), on a caption cell, or when the current cell is cleared to
        // -1.
        if (m_souris || m_dessin || r2 < 1 || c2 < 1)
            return;
        // Without Shift, or with no anchor yet, the new cell starts its own one-cell range; with
        // Shift, the anchor stays, so from anchor (2,3), Shift+Down to (3,3) reports (2,3,3,3).
        if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) || m_ligneAncre < 1) {
            m_ligneAncre = r2;
            m_colonneAncre = c2;
        }
        MSFlexGrid1_SelChange(m_ligneAncre, m_colonneAncre, r2, c2);
    });
    connect(CmdEnregiConfig, &QPushButton::clicked, this, [this] { CmdEnregiConfig_Click(); });
    connect(Command5, &QPushButton::clicked, this, [this] { Command5_Click(); });
    connect(OptionRefFour, &QRadioButton::clicked, this, [this] { OptionRefFour_Click(); });
    connect(OptionReference, &QRadioButton::clicked, this, [this] { OptionReference_Click(); });
    connect(OptionCodeArticle, &QRadioButton::clicked, this, [this] { OptionCodeArticle_Click(); });
}

bool FrmConfigMachineCasier::eventFilter(QObject* objet, QEvent* evenement) {
    if (objet == MSFlexGrid1->viewport()) {
        switch (evenement->type()) {
        case QEvent::MouseButtonPress: {
            const QModelIndex i =
                MSFlexGrid1->indexAt(static_cast<QMouseEvent*>(evenement)->position().toPoint());
            // A press on a caption cell or outside the cells leaves m_souris false, so its release
            // reports nothing.
            m_souris = i.isValid() && i.row() >= 1 && i.column() >= 1;
            if (m_souris) {
                m_ligneAncre = i.row();
                m_colonneAncre = i.column();
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (m_souris) {
                m_souris = false;
                // Qt's current cell followed the drag: the selection's other corner.
                const int r2 = std::max(1, MSFlexGrid1->currentRow());
                const int c2 = std::max(1, MSFlexGrid1->currentColumn());
                MSFlexGrid1_SelChange(m_ligneAncre, m_colonneAncre, r2, c2);
            }
            break;
        case QEvent::MouseButtonDblClick:
            // The press of the second click opens no second selection change.
            m_souris = false;
            MSFlexGrid1_DblClick();
            // Returning true keeps the double click from reaching the table.
            return true;
        default:
            break;
        }
    } else if (objet == MSFlexGrid1 && evenement->type() == QEvent::KeyPress &&
               estNavigation(static_cast<QKeyEvent*>(evenement)->key())) {
        // A key move while the mouse is down clears m_souris, so the currentCellChanged handler
        // reports the move instead of waiting for a release.
        m_souris = false;
    }
    return FormeMachine::eventFilter(objet, evenement);
}

GrilleCasiers::Option FrmConfigMachineCasier::optionChoisie() const {
    if (OptionRefFour->isChecked())
        return GrilleCasiers::Option::RefFournisseur;
    if (OptionReference->isChecked())
        return GrilleCasiers::Option::Reference;
    // With neither of the first two buttons checked, the code article is shown.
    return GrilleCasiers::Option::CodeArticle;
}

void FrmConfigMachineCasier::LireConfigMachineColonne() {
    if (NoMachineCourante == 0)
        return;
    const int type = static_cast<int>(Valeurs::lireEntier(champ(QStringLiteral("Type"))));
    const qint64 portes = Valeurs::lireEntier(champ(QStringLiteral("NbPorte")));
    try {
        // Grille.Lire can throw; the catch below keeps the window out of a half-drawn grid.
        Grille.Lire(connexion(), NoMachineCourante, type, portes);
    } catch (const std::exception& e) {
        // Nothing to show nor to save: the list comes back.
        MajBase::SignalerErreur(QStringLiteral("LireConfigMachineColonne"), e);
        passerEnListe();
        return;
    }

    // Resizing the grid, setting items and clearing the current cell fire currentCellChanged;
    // m_dessin makes the handler ignore them until the drawing is done, and updates stay off so
    // the grid is not repainted for each cell.
    m_dessin = true;
    montrerDisposition();
    MSFlexGrid1->setUpdatesEnabled(false);
    MSFlexGrid1->setVerticalScrollBarPolicy(Grille.defilement ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
    // NbPorte 6 gives 7 columns, one of them for the captions; 0 or a negative value gives the
    // caption column alone.
    const int colonnes = static_cast<int>(std::clamp<qint64>(portes, 0, 1000)) + 1;
    MSFlexGrid1->setRowCount(Grille.lignes);
    MSFlexGrid1->setColumnCount(colonnes);
    for (int k = 1; k <= 36; ++k)
        SSPanel2[static_cast<size_t>(k)]->hide();

    // Captions as long as "Colonne 62" fit the narrow caption column in a smaller font.
    QFont petite = MSFlexGrid1->font();
    petite.setPointSizeF(7);
    const QBrush fondFixe(couleurVB(FondFixe));
    // Caption cells are enabled only, so they are never selectable nor editable.
    auto fixe = [&](int r, int c, const QString& texte) {
        auto* item = new QTableWidgetItem(texte);
        item->setFlags(Qt::ItemIsEnabled);
        item->setBackground(fondFixe);
        if (c == 0)
            item->setFont(petite);
        else
            item->setTextAlignment(Qt::AlignCenter);
        MSFlexGrid1->setItem(r, c, item);
    };
    // Row X's caption is written once a locker of that row is drawn.
    std::array<bool, GrilleCasiers::NbLignes> lignesDessinees{};
    for (const GrilleCasiers::Casier& k : std::as_const(Grille.casiers))
        lignesDessinees[static_cast<size_t>(k.x)] = true;
    const QString colonne = Global().msg(10);
    MSFlexGrid1->setColumnWidth(0, twipsEnPixels(LargeurLegendes));
    for (int r = 0; r < Grille.lignes; ++r)
        fixe(r, 0,
             r > 0 && lignesDessinees[static_cast<size_t>(r)] ? colonne + QString::number(r) : QString());
    const QString etage = Global().msg(40);
    for (int i = 1; i < colonnes; ++i)
        fixe(0, i, etage + QString::number(i));
    // The widths come after the captions because ajusterColonnesCasiers measures them, and the
    // title comes after the column count because afficherTitre sizes itself from it.
    ajusterColonnesCasiers();
    afficherTitre();

    const GrilleCasiers::Option option = optionChoisie();
    // Each cell a copy of its row's model: centred, and red with white text in even rows.
    QTableWidgetItem impaire(QString{});
    impaire.setTextAlignment(Qt::AlignCenter);
    QTableWidgetItem paire(impaire);
    paire.setBackground(couleurVB(Rouge));
    paire.setForeground(couleurVB(Blanc));
    for (const GrilleCasiers::Casier& k : std::as_const(Grille.casiers)) {
        // Odd rows take the plain model, and even rows take the red one.
        QTableWidgetItem* item = (ModeleMachine::EstImpair(k.x) ? impaire : paire).clone();
        item->setText(GrilleCasiers::Texte(k, option));
        MSFlexGrid1->setItem(k.x, k.y, item);
    }
    // In a model 8, the last column of rows 1 to 36 turns light blue with black text; an empty
    // item is created where no locker was drawn.
    if (type == 8 && colonnes > 1) {
        for (int r = 1; r <= 36 && r < Grille.lignes; ++r) {
            QTableWidgetItem* item = MSFlexGrid1->item(r, colonnes - 1);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                MSFlexGrid1->setItem(r, colonnes - 1, item);
            }
            item->setBackground(couleurVB(BleuClair));
            item->setForeground(couleurVB(Noir));
        }
    }
    // No cell starts current, so the first click or key move is reported as a change.
    MSFlexGrid1->setCurrentCell(-1, -1);
    MSFlexGrid1->scrollToTop();
    MSFlexGrid1->setUpdatesEnabled(true);
    m_dessin = false;
    // The print and export buttons come back on, now that a grid is drawn.
    Command5->setEnabled(true);
    Command6->setEnabled(true);
}

void FrmConfigMachineCasier::ajusterColonnesCasiers() {
    const int portes = MSFlexGrid1->columnCount() - 1;
    if (portes < 1)
        return;
    // The room is the viewport's full width less the caption column.
    const int place = MSFlexGrid1->maximumViewportSize().width() - MSFlexGrid1->columnWidth(0);
    const QFontMetrics mesure(MSFlexGrid1->font());
    int legende = 0;
    for (int i = 1; i <= portes; ++i)
        if (const QTableWidgetItem* item = MSFlexGrid1->item(0, i))
            legende = std::max(legende, mesure.horizontalAdvance(item->text()));
    // The focus frame's horizontal margin, plus one pixel, is added on each side of the widest
    // caption.
    legende +=
        2 * (MSFlexGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, MSFlexGrid1) + 1);
    // With 300 px of room, 10 lockers, a 45 px caption and a design width of 67 px, the result is
    // min(67, max(45, 30)) = 45 px, so 450 px in all and the grid scrolls.
    const int largeur = std::min(twipsEnPixels(LargeurCasier), std::max(legende, place / portes));
    for (int i = 1; i <= portes; ++i)
        MSFlexGrid1->setColumnWidth(i, largeur);
}

void FrmConfigMachineCasier::afficherTitre() {
    using Conversions::twipsEnPixels;
    Label3->setText(titreMachine());
    // As wide as the grid's locker columns, and never narrower than the title (few columns, a long site,
    // a longer language), within the window.
    const int portes = MSFlexGrid1->columnCount() - 1;
    // No locker column gives 960 twips; 4 columns give 5 × 1000 − 40 = 4960 twips, before the
    // clamp to the title's own width and to the window's right edge.
    const int colonnes =
        twipsEnPixels(static_cast<double>(portes < 1 ? 960 : (portes + 1) * LargeurCasier - 40));
    Label3->resize(std::min(std::max(colonnes, Label3->sizeHint().width()),
                            Label3->parentWidget()->width() - Label3->x()),
                   Label3->height());
    Label3->repaint();
}

qint32 FrmConfigMachineCasier::LireStockMachine(double reference) {
    if (NoMachineCourante == 0)
        return 0;
    // Machine 0 gives 0 without a query; otherwise the free function of the same name counts the
    // units, in the way the QuantiteMultiple option sets.
    return ::LireStockMachine(connexion(), NoMachineCourante, reference, Global().OptionQuantiteMultiple);
}

bool FrmConfigMachineCasier::VerifierMachineVide() {
    // The free function fills OccupationCase for the machine shown and gives the result.
    return ::VerifierMachineVide(connexion(), NoMachineCourante, OccupationCase);
}

void FrmConfigMachineCasier::affecterCellule(int r, int c, bool article) {
    // Caption cells, cells beyond the tables' bounds and cells beyond the grid drawn are ignored.
    if (r < 1 || c < 1 || r >= GrilleCasiers::NbLignes || c >= GrilleCasiers::NbColonnes ||
        r >= MSFlexGrid1->rowCount() || c >= MSFlexGrid1->columnCount())
        return;
    QTableWidgetItem* item = MSFlexGrid1->item(r, c);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        MSFlexGrid1->setItem(r, c, item);
    }
    GrilleCasiers::Tables& t = Grille.tables;
    if (article) {
        item->setText(RefFournisseur);
        // The reference is rounded to the nearest whole number for the integer table, so 1234.0 is
        // stored as 1234.
        t.ReferenceCase[r][c] = static_cast<qint64>(std::nearbyint(Reference));
        t.DesignationCase[r][c] = Designation;
        t.CodeArticleCase[r][c] = CodeArticle;
    } else {
        // Clearing empties the cell's text and all three tables for it.
        item->setText(QString());
        t.ReferenceCase[r][c] = 0;
        t.DesignationCase[r][c].clear();
        t.CodeArticleCase[r][c] = 0;
    }
}

void FrmConfigMachineCasier::prendreArticle(const ChoixArticle& choix) {
    CodeArticle = static_cast<qint32>(choix.codeArticle);
    Reference = static_cast<double>(choix.reference);
    RefFournisseur = choix.refFournisseur;
    Designation = choix.designation;
}

void FrmConfigMachineCasier::montrerArticle() {
    Label4->setText(Designation);
    Label5->setText(QString::number(LireStockMachine(Reference)));
}

void FrmConfigMachineCasier::MSFlexGrid1_SelChange(int r, int c, int r2, int c2) {
    if (!ModeConfig) {
        // Outside configuration mode, only the cell where the selection ended matters: its
        // designation and its article's units are shown.
        if (r2 < 1 || c2 < 1 || r2 >= GrilleCasiers::NbLignes || c2 >= GrilleCasiers::NbColonnes)
            return;
        Label4->setText(Grille.tables.DesignationCase[r2][c2]);
        Label5->setText(
            QString::number(LireStockMachine(static_cast<double>(Grille.tables.ReferenceCase[r2][c2]))));
        return;
    }
    // The picker opens once for the whole range, and its answer replaces the article fields even
    // when the answer is empty.
    const ChoixArticle choix = choisirArticle(true);
    prendreArticle(choix);
    // Closed without a choice: the range stays as it was.
    if (choix.nature == ChoixArticle::Nature::Aucun)
        return;
    // An answer with code 0 empties every cell of the range.
    const bool article = CodeArticle != 0;
    // Rows outer, columns inner; a range drawn upwards or leftwards covers no cell.
    for (int i = r; i <= r2; ++i)
        for (int j = c; j <= c2; ++j)
            affecterCellule(i, j, article);
    MSFlexGrid1->viewport()->update();
    // The labels change only when an article is written; clearing a range leaves them as they
    // were.
    if (article)
        montrerArticle();
}

void FrmConfigMachineCasier::MSFlexGrid1_DblClick() {
    if (!ModeConfig)
        return;
    // The current cell is read before the picker opens, so the article goes to the cell that was
    // double-clicked.
    const int r = MSFlexGrid1->currentRow(), c = MSFlexGrid1->currentColumn();
    const ChoixArticle choix = choisirArticle(false);
    const bool article = choix.nature == ChoixArticle::Nature::Article && choix.codeArticle != 0;
    // Any answer other than an article with a non-zero code resets the article fields to an empty
    // choice and leaves the cell as it was.
    prendreArticle(article ? choix : ChoixArticle());
    if (!article)
        return;
    affecterCellule(r, c, true);
    montrerArticle();
}

void FrmConfigMachineCasier::CmdEnregiConfig_Click() {
    // Only the grid on screen is saved.
    if (!dispositionAffichee() || MSFlexGrid1->isHidden())
        return;
    // On failure nothing is written: the grid stays as assigned, to save again.
    if (!enregistrerConfig([this] {
            EnregistrerConfigCasiers(connexion(), NoMachineCourante, Grille.parColonne, Grille.tables);
        }))
        return;
    // After a save that succeeded, the button hides and the grid is read back from the database.
    CmdEnregiConfig->hide();
    LireConfigMachineColonne();
}

QImage FrmConfigMachineCasier::ImageGrille() const {
    const QTableWidget* g = MSFlexGrid1;
    int largeur = 0, hauteur = 0;
    if (g->columnCount() > 0)
        largeur = g->columnWidth(0) + (g->columnCount() - 1) * twipsEnPixels(LargeurCasier);
    for (int r = 0; r < g->rowCount(); ++r)
        hauteur += g->rowHeight(r);
    QImage image(std::max(1, largeur + 1), std::max(1, hauteur + 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(g->font());
    const QColor trait = g->palette().color(QPalette::Mid);
    int y = 0;
    for (int r = 0; r < g->rowCount(); ++r) {
        int x = 0;
        const int h = g->rowHeight(r);
        for (int c = 0; c < g->columnCount(); ++c) {
            // The lockers at their design width, whatever room the screen left them.
            const int w = c == 0 ? g->columnWidth(0) : twipsEnPixels(LargeurCasier);
            const QRect cellule(x, y, w, h);
            if (const QTableWidgetItem* item = g->item(r, c)) {
                const QBrush fond = item->background();
                // A cell without a background stays white, a cell without a foreground is drawn in
                // black, and a cell without its own font uses the grid's font.
                if (fond.style() != Qt::NoBrush)
                    p.fillRect(cellule, fond);
                const QBrush texte = item->foreground();
                p.setPen(texte.style() != Qt::NoBrush ? texte.color() : QColor(Qt::black));
                p.setFont(item->data(Qt::FontRole).isValid() ? item->font() : g->font());
                const int alignement =
                    item->textAlignment() ? item->textAlignment() : int(Qt::AlignLeft | Qt::AlignVCenter);
                // The text is inset by 2 px on each side, and a cell with no alignment set is
                // drawn left-aligned and centred vertically.
                p.drawText(cellule.adjusted(2, 0, -2, 0), alignement, item->text());
            }
            // Every cell gets its border, including the cells without an item.
            p.setPen(trait);
            p.drawRect(cellule);
            x += w;
        }
        y += h;
    }
    return image;
}

void FrmConfigMachineCasier::Command5_Click() {
    // The printer is offered with Machine N.pdf in the home folder as its default file; a null
    // printer means the choice was cancelled, and nothing is printed.
    const std::unique_ptr<QPrinter> imprimante = choisirEtCreerImprimante(
        QDir::home().filePath(QStringLiteral("Machine %1.pdf").arg(NoMachineCourante)));
    if (!imprimante)
        return;
    try {
        // The grid's picture is printed under the title that Label3 shows.
        ImprimerGrilleCasiers(*imprimante, Label3->text(), ImageGrille());
    } catch (const ErreurExecution& e) {
        MsgBox(QString::number(e.numero()) + u' ' + e.description());
    }
}

void FrmConfigMachineCasier::OptionRefFour_Click() {
    // The grid is drawn again with the chosen text, but only while it is on screen.
    if (dispositionAffichee())
        LireConfigMachineColonne();
}

void FrmConfigMachineCasier::OptionReference_Click() {
    if (dispositionAffichee())
        LireConfigMachineColonne();
}

void FrmConfigMachineCasier::OptionCodeArticle_Click() {
    if (dispositionAffichee())
        LireConfigMachineColonne();
}
