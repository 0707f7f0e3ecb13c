/*
 * A read-only dialog that lists stock movements in a grid, backed by a RecordsetModel over the
 * form's own Recordset data1. The constructor builds the caption, the grid and the close button,
 * and the Colonnes table gives each grid column its field, default caption and minimum width.
 * Form_Load centres the form and opens data1 on the form's connection, unloading the form if that
 * throws. Each Form_Activate translates the form, refits the columns and reads the movements
 * again. A header click sorts data1 by that column's field, and Form_Unload closes data1.
 */
#include "stock/forms/frmMouvtStock.h"

#include "common/ErreurExecution.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/LigneGrille.h"
#include "db/RecordsetModel.h"
#include "stock/MouvementsStock.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One grid column: the recordset field it shows, its default caption as UTF-8 text, and its
// minimum width in pixels.
struct Colonne {
    const char* champ;
    const char* legende;
    int largeur;
};

// In the order of the language files' column keys.
const Colonne Colonnes[] = {
    {"Id", "No", 56},
    {"DateEntree", "Date d'entrée", 100},
    {"RefProduit", "Ref. Produit", 90},
    {"Designation", "Désignation", 250},
    {"Qte", "Qté", 56},
    {"Commentaire", "Commentaire", 220},
    {"NomFournisseur", "Fournisseur", 150},
};

} // namespace

frmMouvtStock::frmMouvtStock(QWidget* parent)
    : FormBase(QStringLiteral("frmMouvtStock"), parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Mouvement du stock"));
    // Translated in Form_Activate, before the columns are fitted to their captions.
    setTraductionActivation(false);

    LegendeDBGrid1 = new QLabel(QStringLiteral("MOUVEMENTS DE STOCK"), this);
    LegendeDBGrid1->setAlignment(Qt::AlignCenter);
    QFont gras = LegendeDBGrid1->font();
    gras.setBold(true);
    LegendeDBGrid1->setFont(gras);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model must exist before ajusterColonnes runs at the end of this block, because the
    // widths are taken from its column count and captions.
    m_modele = new RecordsetModel(&data1, this);
    QStringList champs, legendes;
    // Fields and captions are listed in Colonnes order, so model column i is Colonnes[i], which is
    // the index ajusterColonnes relies on.
    for (const Colonne& c : Colonnes) {
        champs << QLatin1String(c.champ);
        legendes << QString::fromUtf8(c.legende);
    }
    m_modele->setColonnes(champs, legendes);
    m_modele->setGrille(objectName(), DBGrid1->objectName());
    DBGrid1->setModel(m_modele);
    declarerLegendeGrille(DBGrid1->objectName(), LegendeDBGrid1);
    // A consultation: nothing is typed into the cells.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setAlternatingRowColors(true);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->hide();
    // Each row is the font height plus 6 pixels, so a 16-pixel font gives 22-pixel rows.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    QHeaderView* entete = DBGrid1->horizontalHeader();
    entete->setSectionsClickable(true);
    entete->setHighlightSections(false);
    // The last column, the supplier, takes whatever width the other columns leave.
    entete->setStretchLastSection(true);
    // At this point the columns are fitted to the default captions; Form_Activate fits them again
    // once the form is translated.
    ajusterColonnes();
    connect(entete, &QHeaderView::sectionClicked, this, [this](int c) { DBGrid1_HeadClick(c); });
    // The grid shows the current movement.
    new LigneGrille(DBGrid1, &data1);

    cmdClose = creerBouton(QStringLiteral("cmdClose"), QStringLiteral("Fermer"));
    cmdClose->setMinimumWidth(100);
    setBoutonAnnuler(cmdClose);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    boutons->addWidget(cmdClose);
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->setSpacing(6);
    principal->addWidget(LegendeDBGrid1);
    principal->addWidget(DBGrid1, 1);
    principal->addLayout(boutons);
    resize(1000, 560);
}

void frmMouvtStock::Form_Load() {
    FonctionUtilitaires::CentrerForm(this);
    try {
        // If ouvrir throws, the error number and description are shown and the form unloads
        // instead of showing an empty grid.
        MouvementsStock::ouvrir(data1, connexion());
    } catch (const ErreurExecution& e) {
        MsgBox(QStringLiteral("Error:") + QString::number(e.numero()) + u' ' + e.description());
        Unload();
    }
}

void frmMouvtStock::Form_Unload(bool& annuler) {
    Q_UNUSED(annuler);
    data1.Close();
}

void frmMouvtStock::Form_Activate() {
    traduireSiEtranger();
    ajusterColonnes();
    // Entries booked meanwhile, on top.
    try {
        // The read is skipped when data1 is not open, for example after ouvrir failed in
        // Form_Load.
        if (data1.IsOpen())
            MouvementsStock::relire(data1);
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("frmMouvtStock.Form_Activate"), e);
    }
    Sablier(false);
}

void frmMouvtStock::Form_KeyUp(QKeyEvent* e) {
    // F12 has translated the form again.
    if (e->key() == Qt::Key_F12)
        ajusterColonnes();
}

// Each column gets the larger of its Colonnes width and its caption width plus 16 pixels of
// padding. A 120-pixel caption on the 100-pixel date column gives 136; a 25-pixel "Qté" keeps 56.
void frmMouvtStock::ajusterColonnes() {
    // Each caption whole, in every language.
    const QFontMetrics fm(DBGrid1->horizontalHeader()->font());
    for (int i = 0; i < m_modele->columnCount(); ++i) {
        const QString legende = m_modele->headerData(i, Qt::Horizontal).toString();
        // Colonnes[i] is read for every model column, so the model must never have more columns
        // than the table.
        DBGrid1->setColumnWidth(i, std::max(Colonnes[i].largeur, fm.horizontalAdvance(legende) + 16));
    }
}

void frmMouvtStock::DBGrid1_HeadClick(int colonne) {
    // A column with no field name, or a recordset that is not open, leaves the order unchanged.
    const QString champ = m_modele->champ(colonne);
    try {
        if (data1.IsOpen() && !champ.isEmpty())
            data1.Sort(champ);
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("frmMouvtStock.DBGrid1_HeadClick"), e);
    }
}

void frmMouvtStock::cmdClose_Click() {
    // The form is only hidden, so data1 stays open until Form_Unload closes it.
    Hide();
}
