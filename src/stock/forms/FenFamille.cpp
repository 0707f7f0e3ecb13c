/*
 * Runs the families dialog: a grid over the recordset data2, with a panel whose two boxes show the
 * current row's name and function. Moving in data2 fills the panel through data2_MoveComplete, and
 * each button calls the matching Familles function, then reads data2 again. m_nouvelle marks a new
 * family being typed: the modify button then shows Global().msg(2) and creates the family instead
 * of updating the current one. Form_Load opens data2 and Form_Unload closes it. If closing fails,
 * the form stays open.
 */
#include "stock/forms/FenFamille.h"

#include "common/Conversions.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/LigneGrille.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "stock/Familles.h"
#include "stock/forms/FenetreFichier.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace {

// The grid's columns: the language files name the family and its function as columns 3 and 4 (the
// original grid's first columns were not shown), so two empty, hidden columns stand between.
constexpr int ColonneNumero = 0;
constexpr int ColonneNom = 3;
constexpr int ColonneFonction = 4;

using FenetreFichier::signaler;

} // namespace

FenFamille::FenFamille(QWidget* parent)
    : FormBase(QStringLiteral("FenFamille"), parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Fichier Familles"));
    // Translated in Form_Activate, so that the modify button keeps the caption of its mode.
    setTraductionActivation(false);

    QLabel* legende = FenetreFichier::legende(QStringLiteral("Familles de produits"), this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model shows data2 in five columns; columns 1 and 2 have no field and no title, and are
    // hidden below.
    m_modele = new RecordsetModel(&data2, this);
    m_modele->setColonnes(
        {QStringLiteral("NoFamille"), QString(), QString(), QStringLiteral("NomFamille"),
         QStringLiteral("Fonction")},
        {QStringLiteral("No"), QString(), QString(), QStringLiteral("Famille"), QStringLiteral("Fonction")});
    m_modele->setGrille(objectName(), DBGrid1->objectName());
    DBGrid1->setModel(m_modele);
    DBGrid1->setColumnHidden(1, true);
    DBGrid1->setColumnHidden(2, true);
    DBGrid1->setColumnWidth(ColonneNumero, 40);
    DBGrid1->setColumnWidth(ColonneNom, 170);
    FenetreFichier::preparerGrille(DBGrid1);
    declarerLegendeGrille(DBGrid1->objectName(), legende);

    SSFrame1 = new QGroupBox(this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    Label1 = new QLabel(QStringLiteral("Famille:"), SSFrame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text2 = new QLineEdit(SSFrame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Label2 = new QLabel(QStringLiteral("Fonction:"), SSFrame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text1 = new QLineEdit(SSFrame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    // The numbering crosses over: Label1 and Text2 hold the name, Label2 and Text1 the function.
    Label1->setBuddy(Text2);
    Label2->setBuddy(Text1);
    auto* panneau = new QGridLayout(SSFrame1);
    panneau->setHorizontalSpacing(8);
    panneau->addWidget(Label1, 0, 0);
    panneau->addWidget(Text2, 0, 1);
    panneau->addWidget(Label2, 1, 0);
    panneau->addWidget(Text1, 1, 1);
    panneau->setColumnStretch(1, 1);

    CmdModif = creerBouton(QStringLiteral("CmdModif"), QStringLiteral("Modifier"));
    cmdDelete = creerBouton(QStringLiteral("cmdDelete"), QStringLiteral("Supprimer"));
    cmdAdd = creerBouton(QStringLiteral("cmdAdd"), QStringLiteral("Ajouter"));
    cmdClose = creerBouton(QStringLiteral("cmdClose"), QStringLiteral("Fermer"));
    setBoutonAnnuler(cmdClose);
    FenetreFichier::disposer(this, legende, DBGrid1, SSFrame1, {CmdModif, cmdDelete, cmdAdd, cmdClose},
                             false);

    (new LigneGrille(DBGrid1, &data2))->setColonne(ColonneNom);
    connect(&data2, &Recordset::MoveComplete, this, &FenFamille::data2_MoveComplete);
    connect(cmdAdd, &QPushButton::clicked, this, &FenFamille::cmdAdd_Click);
    connect(CmdModif, &QPushButton::clicked, this, &FenFamille::CmdModif_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &FenFamille::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &FenFamille::cmdClose_Click);
    // Sizes are given in twips and converted to pixels; Form_Load applies the same size again.
    resize(Conversions::twipsEnPixels(6390), Conversions::twipsEnPixels(9210));
}

void FenFamille::Form_Load() {
    resize(Conversions::twipsEnPixels(6390), Conversions::twipsEnPixels(9210));
    FonctionUtilitaires::CentrerForm(this);
    // Kept so that the caption can be put back once a new family is saved or the current one
    // modified.
    LibelleModif = CmdModif->text();
    m_nouvelle = false;
    try {
        // If the open fails, the error is shown and the form unloads rather than show an empty
        // grid.
        data2.Open(connexion(), QStringLiteral("Familles order by NoFamille"));
    } catch (const ErreurExecution& e) {
        signaler(QStringLiteral("Form_Load"), e);
        Unload();
    }
}

void FenFamille::Form_Unload(bool& annuler) {
    try {
        data2.Close();
    } catch (const std::exception& e) {
        // The form stays open rather than lose what it holds.
        signaler(QStringLiteral("Form_Unload"), e);
        // Setting annuler stops the unload, so the form stays open.
        annuler = true;
    }
}

void FenFamille::Form_Activate() {
    Sablier(false);
    traduireSiEtranger();
    afficherMode();
}

void FenFamille::Form_KeyUp(QKeyEvent* e) {
    // F12 has translated the form again.
    if (e->key() == Qt::Key_F12)
        afficherMode();
}

void FenFamille::Form_KeyPress(QObject* controle, int& KeyAscii) {
    // Only the name box is changed, and only for printable keys: control keys such as Backspace
    // (8) or Enter (13) pass unchanged. A lone surrogate half has no capital. For example, 'é'
    // (233) becomes 'É' (201).
    if (controle != Text2 || KeyAscii < 32 || QChar::isSurrogate(char32_t(KeyAscii)))
        return;
    const QChar majuscule = QChar(char16_t(KeyAscii)).toUpper();
    KeyAscii = majuscule.unicode();
}

void FenFamille::afficherMode() {
    // Outside new mode the caption is left as the translation set it.
    if (m_nouvelle)
        CmdModif->setText(Global().msg(2));
}

void FenFamille::data2_MoveComplete() {
    const int position = data2.AbsolutePosition();
    // A negative position means no current row; the panel keeps what it shows.
    if (position < 0)
        return;
    const QVariant nom = data2.Field(QStringLiteral("NomFamille"));
    const QVariant fonction = data2.Field(QStringLiteral("Fonction"));
    // A Null field leaves the box's current text in place rather than clearing it.
    if (!nom.isNull())
        Text2->setText(Valeurs::lireTexte(nom));
    if (!fonction.isNull())
        Text1->setText(Valeurs::lireTexte(fonction));
    SSFrame1->setTitle(QString());
}

void FenFamille::cmdAdd_Click() {
    // A new family typed and not saved yet is saved first.
    if (m_nouvelle && !EnregisterNewFamille())
        return;
    SSFrame1->setTitle(QStringLiteral("Nouveau"));
    Text2->clear();
    Text1->clear();
    Text2->setFocus();
    // The mode is set before afficherMode so the modify button turns into the save button.
    m_nouvelle = true;
    afficherMode();
}

void FenFamille::CmdModif_Click() {
    // On failure m_nouvelle stays true, so the next click tries the save again with the panel
    // unchanged.
    if (m_nouvelle)
        EnregisterNewFamille();
    else
        ModifierFamilleCourante();
}

bool FenFamille::EnregisterNewFamille() {
    try {
        // The returned number is not used; the new row appears once data2 is read again below.
        Familles::EnregisterNewFamille(connexion(), Text2->text(), Text1->text());
    } catch (const std::exception& e) {
        // Nothing was written; the panel keeps what was typed.
        signaler(QStringLiteral("EnregisterNewFamille"), e);
        return false;
    }
    // Once the write has succeeded, a later Requery failure does not undo the mode change: the
    // family exists.
    m_nouvelle = false;
    CmdModif->setText(LibelleModif);
    try {
        data2.Requery();
    } catch (const std::exception& e) {
        signaler(QStringLiteral("EnregisterNewFamille"), e);
    }
    return true;
}

void FenFamille::ModifierFamilleCourante() {
    if (data2.AbsolutePosition() < 0)
        return;
    // The number is read before the write, since Requery moves data2 afterwards.
    const qint64 numero = Valeurs::lireEntier(data2.Field(QStringLiteral("NoFamille")));
    try {
        // Empty boxes keep the stored values, and a protected family keeps its name whatever Text2
        // holds.
        Familles::ModifierFamille(connexion(), numero, Text2->text(), Text1->text());
        // The same family stays selected (found again by its number).
        data2.Requery();
    } catch (const std::exception& e) {
        signaler(QStringLiteral("CmdModif_Click"), e);
        return;
    }
    // The caption is put back only when both the write and the reread succeeded.
    CmdModif->setText(LibelleModif);
}

void FenFamille::cmdDelete_Click() {
    const int position = data2.AbsolutePosition();
    if (position < 0)
        return;
    const qint64 numero = Valeurs::lireEntier(data2.Field(QStringLiteral("NoFamille")));
    // A protected family returns silently, before any confirmation is asked.
    if (Familles::FamilleProtegee(numero))
        return;
    const EtatGlobal& g = Global();
    const QString nom = Valeurs::lireTexte(data2.Field(QStringLiteral("NomFamille")));
    // The question is msg(24) followed by the family name and " !", titled msg(22); only Oui goes
    // on.
    if (MsgBox(g.msg(24) + nom + QStringLiteral(" !"), StyleMessage::YesNo, g.msg(22)) != Reponse::Oui)
        return;
    try {
        Familles::SupprimerFamille(connexion(), numero);
        // data2 is read again, passing the deleted row's former position.
        FenetreFichier::relireALaPlace(data2, position);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("cmdDelete_Click"), e);
    }
}

void FenFamille::cmdClose_Click() {
    Unload();
}
