/*
 * Edits the sizes of each family: `data1` lists the families, and `data2` is reopened with the
 * sizes of the current family. Every move in `data1` reloads `data2` through
 * `ChargerTaillesFamille`. Every move in `data2` copies its Taille into `Text1`. Each button and
 * arrow acts on the current size by its NoTaille, then reloads the family's sizes and reselects
 * that size by number. `Form_Load` opens only `data1`; `data2` is first opened by the reload.
 */
#include "stock/forms/FenTailles.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/LigneGrille.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "stock/forms/FenetreFichier.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The original's button code 54: the exclamation icon with the Cancel, Try Again, Continue buttons.
constexpr int StyleErreur = StyleMessage::CancelTryContinue | StyleMessage::Exclamation;

using FenetreFichier::legende;
using FenetreFichier::signaler;

// Sets the model before `preparerGrille`, as that helper needs.
QTableView* grilleUneColonne(const QString& nom, RecordsetModel* modele, QWidget* parent) {
    auto* v = new QTableView(parent);
    v->setObjectName(nom);
    v->setModel(modele);
    FenetreFichier::preparerGrille(v);
    return v;
}

} // namespace

FenTailles::FenTailles(QWidget* parent)
    : FormBase(QStringLiteral("FenTailles"), parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Tailles disponibles"));

    m_familles = new RecordsetModel(&data1, this);
    m_familles->setColonnes({QStringLiteral("NomFamille")}, {QStringLiteral("Famille")});
    // The grid's name is given before the grid exists; it must equal the name `grilleUneColonne`
    // sets just below.
    m_familles->setGrille(objectName(), QStringLiteral("DataGrid2"));
    DataGrid2 = grilleUneColonne(QStringLiteral("DataGrid2"), m_familles, this);
    auto* legendeFamilles = legende(QStringLiteral("Familles"), this);
    declarerLegendeGrille(DataGrid2->objectName(), legendeFamilles);

    m_tailles = new RecordsetModel(&data2, this);
    m_tailles->setColonnes({QStringLiteral("Taille")}, {QStringLiteral("Tailles")});
    m_tailles->setGrille(objectName(), QStringLiteral("DBGrid1"));
    DBGrid1 = grilleUneColonne(QStringLiteral("DBGrid1"), m_tailles, this);
    auto* legendeTailles = legende(QStringLiteral("Tailles disponibles"), this);
    declarerLegendeGrille(DBGrid1->objectName(), legendeTailles);

    Label1 = new QLabel(QStringLiteral("Ordre de taille"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    // A plain widget holding the two arrows stacked, with no value of its own.
    SpinButton1 = new QWidget(this);
    SpinButton1->setObjectName(QStringLiteral("SpinButton1"));
    SpinButton1->setToolTip(QStringLiteral("Ordre de taille"));
    SpinUp = new QToolButton(SpinButton1);
    SpinUp->setArrowType(Qt::UpArrow);
    SpinDown = new QToolButton(SpinButton1);
    SpinDown->setArrowType(Qt::DownArrow);
    auto* fleches = new QVBoxLayout(SpinButton1);
    fleches->setContentsMargins(0, 0, 0, 0);
    fleches->setSpacing(2);
    for (QToolButton* b : {SpinUp, SpinDown}) {
        b->setFixedSize(32, 28);
        fleches->addWidget(b, 0, Qt::AlignHCenter);
    }

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    cmdAdd = creerBouton(QStringLiteral("cmdAdd"), QStringLiteral("Ajouter"));
    CmdModifier = creerBouton(QStringLiteral("CmdModifier"), QStringLiteral("Modifer"));
    CmdDel = creerBouton(QStringLiteral("CmdDel"), QStringLiteral("Supprimer"));
    cmdClose = creerBouton(QStringLiteral("cmdClose"), QStringLiteral("Fermer"));
    setBoutonAnnuler(cmdClose);

    // The two stretches centre the caption and arrows vertically beside the sizes.
    auto* ordre = new QVBoxLayout;
    ordre->setSpacing(4);
    ordre->addStretch(1);
    ordre->addWidget(Label1);
    ordre->addWidget(SpinButton1, 0, Qt::AlignHCenter);
    ordre->addStretch(1);

    auto* grilles = new QGridLayout;
    grilles->setHorizontalSpacing(8);
    grilles->setVerticalSpacing(4);
    grilles->addWidget(legendeFamilles, 0, 0);
    grilles->addWidget(legendeTailles, 0, 1);
    grilles->addWidget(DataGrid2, 1, 0);
    grilles->addWidget(DBGrid1, 1, 1);
    grilles->addLayout(ordre, 1, 2);
    // Families take three fifths of the grids' width, sizes two fifths.
    grilles->setColumnStretch(0, 3);
    grilles->setColumnStretch(1, 2);
    grilles->setColumnMinimumWidth(2, 90);

    auto* boutons = new QHBoxLayout;
    boutons->setSpacing(6);
    for (QPushButton* b : {cmdAdd, CmdModifier, CmdDel}) {
        b->setMinimumWidth(90);
        boutons->addWidget(b);
    }
    boutons->addStretch(1);
    cmdClose->setMinimumWidth(90);
    boutons->addWidget(cmdClose);

    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->setSpacing(8);
    principal->addLayout(grilles, 1);
    principal->addWidget(Text1);
    principal->addLayout(boutons);

    new LigneGrille(DataGrid2, &data1);
    new LigneGrille(DBGrid1, &data2);
    connect(&data1, &Recordset::MoveComplete, this, &FenTailles::data1_MoveComplete);
    connect(&data2, &Recordset::MoveComplete, this, &FenTailles::data2_MoveComplete);
    connect(cmdAdd, &QPushButton::clicked, this, &FenTailles::cmdAdd_Click);
    connect(CmdModifier, &QPushButton::clicked, this, &FenTailles::CmdModifier_Click);
    connect(CmdDel, &QPushButton::clicked, this, &FenTailles::CmdDel_Click);
    connect(cmdClose, &QPushButton::clicked, this, &FenTailles::cmdClose_Click);
    connect(SpinUp, &QToolButton::clicked, this, &FenTailles::SpinButton1_SpinUp);
    connect(SpinDown, &QToolButton::clicked, this, &FenTailles::SpinButton1_SpinDown);
    resize(560, 480);
}

void FenTailles::Form_Load() {
    FonctionUtilitaires::CentrerFormEnHaut(this);
    try {
        // Only `ErreurExecution` is caught here. Any other exception leaves this method.
        data1.Open(connexion(), QStringLiteral("Familles order by NoFamille"));
    } catch (const ErreurExecution& e) {
        signaler(QStringLiteral("Form_Load"), e);
        Unload();
    }
}

// Never cancels the unload. The sizes are closed before their families.
void FenTailles::Form_Unload(bool& annuler) {
    Q_UNUSED(annuler);
    data2.Close();
    data1.Close();
}

void FenTailles::Form_Activate() {
    Sablier(false);
}

// No current family (an empty or closed list) gives no number, and every action that needs one
// does nothing.
std::optional<qint64> FenTailles::familleCourante() const {
    if (data1.AbsolutePosition() < 0)
        return std::nullopt;
    return Valeurs::lireEntier(data1.Field(QStringLiteral("NoFamille")));
}

std::optional<qint64> FenTailles::tailleCourante() const {
    if (data2.AbsolutePosition() < 0)
        return std::nullopt;
    return Valeurs::lireEntier(data2.Field(QStringLiteral("NoTaille")));
}

void FenTailles::data1_MoveComplete() {
    ChargerTaillesFamille();
}

void FenTailles::data2_MoveComplete() {
    // An empty list clears the box. With rows but none current, the box keeps its text.
    if (data2.RecordCount() == 0)
        Text1->clear();
    else if (data2.AbsolutePosition() >= 0)
        Text1->setText(Valeurs::lireTexte(data2.Field(QStringLiteral("Taille"))));
}

// Without a current family, `data2` is left as it was and the sort indicator is untouched.
void FenTailles::ChargerTaillesFamille(std::optional<qint64> noTaille) {
    const std::optional<qint64> famille = familleCourante();
    if (!famille)
        return;
    try {
        Tailles::OuvrirTaillesFamille(data2, connexion(), *famille);
        // A number not found in the reloaded list falls back to the first size. Without a number,
        // the current row is whatever the opening leaves.
        if (noTaille && !data2.Find(QStringLiteral("NoTaille"), Recordset::Comparaison::Egal, *noTaille,
                                    Recordset::Depart::Premier))
            data2.MoveFirst();
    } catch (const std::exception& e) {
        signaler(QStringLiteral("ChargerTaillesFamille"), e);
    }
    // The list is in its order again.
    DBGrid1->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void FenTailles::cmdAdd_Click() {
    const QString taille = Text1->text();
    const std::optional<qint64> famille = familleCourante();
    // An empty text or no family adds nothing.
    if (taille.isEmpty() || !famille)
        return;
    std::optional<qint64> numero;
    try {
        numero = Tailles::AjouterTaille(connexion(), *famille, taille);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("cmdAdd_Click"), e);
        return;
    }
    // No number back means the size was not added. The message wraps the typed text between two
    // global texts. The box is cleared, and the list is not reloaded.
    if (!numero) {
        const EtatGlobal& g = Global();
        MsgBox(g.msg(32) + taille + g.msg(30), StyleErreur, QStringLiteral("Erreur"));
        Text1->clear();
        return;
    }
    ChargerTaillesFamille(numero);
}

void FenTailles::CmdModifier_Click() {
    const std::optional<qint64> numero = tailleCourante();
    if (!numero)
        return;
    const EtatGlobal& g = Global();
    // The answer is compared with `Reponse::Oui`. Any other answer puts the current size back in
    // the box and discards the edit.
    const int reponse = MsgBox(g.msg(20) + QLatin1Char('\n') + g.msg(26),
                               StyleMessage::YesNo | StyleMessage::Exclamation, QStringLiteral("Attention!"));
    if (reponse != Reponse::Oui) {
        Text1->setText(Valeurs::lireTexte(data2.Field(QStringLiteral("Taille"))));
        return;
    }
    // An empty text is checked only after the confirmation and renames nothing.
    if (Text1->text().isEmpty())
        return;
    try {
        Tailles::ModifierTaille(connexion(), *numero, Text1->text());
    } catch (const std::exception& e) {
        // The box keeps what was typed.
        signaler(QStringLiteral("CmdModifier_Click"), e);
        return;
    }
    ChargerTaillesFamille(numero);
}

void FenTailles::CmdDel_Click() {
    const std::optional<qint64> numero = tailleCourante();
    if (!numero)
        return;
    Tailles::Suppression resultat;
    try {
        resultat = Tailles::SupprimerTaille(connexion(), *numero);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("CmdDel_Click"), e);
        return;
    }
    // Any result other than `Faite` counts as a refusal; the size and the list stay.
    if (resultat != Tailles::Suppression::Faite) {
        MsgBox(QStringLiteral("Suppression non autorisé !"), StyleErreur, QStringLiteral("Erreur"));
        return;
    }
    // No number to reselect, as the deleted size is gone.
    ChargerTaillesFamille();
}

// Does nothing without a current size.
void FenTailles::deplacer(Tailles::Sens sens) {
    const std::optional<qint64> numero = tailleCourante();
    if (!numero)
        return;
    try {
        Tailles::DeplacerTaille(connexion(), *numero, sens);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("SpinButton1"), e);
        return;
    }
    // The moved size stays selected, also when it went round to the other end.
    ChargerTaillesFamille(numero);
}

// `VersDebut` moves the size one place towards the start of the order.
void FenTailles::SpinButton1_SpinUp() {
    deplacer(Tailles::Sens::VersDebut);
}

void FenTailles::SpinButton1_SpinDown() {
    deplacer(Tailles::Sens::VersFin);
}

void FenTailles::cmdClose_Click() {
    Unload();
}
