/*
 * Edits the suppliers: a grid over `data2` and a panel of line edits built from `Elements`, both
 * kept on the same record. Each move of `data2` ends in `data2_MoveComplete`, which fills the
 * boxes through `afficherFiche` and keeps a copy of what it put there (`m_textesLus`) together
 * with the shown `Nauto` (`m_nautoAffiche`). `enregistrer` compares the boxes with that copy and
 * writes only the fields that differ. Enter, Tab, a row change, "Ajouter" and the unload each call
 * it before they act, and stop when it does not return `Fait`.
 */
#include "stock/forms/FenFournisseur.h"

#include "common/Conversions.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/LigneGrille.h"
#include "desktop/forms/SortieBox.h"
#include "db/Connexion.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "stock/Fournisseurs.h"
#include "stock/forms/FenetreFichier.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <iterator>

namespace {

// One panel box. `index` is its key in `MaskEdBox1` and `Label1` and the number in its object
// name. `champ` is the column it reads and writes. An index below 10 puts it in the left pair of
// columns at row `index`; otherwise it goes in the right pair at row `index - 10`, so Ville (12)
// lands on the right at row 2.
struct Element {
    int index;
    const char* champ;
    const char* libelle;
    bool majuscules; // typed in capitals
};
// In the order of the panel and of Tab.
const Element Elements[] = {{0, "Societe", "Société:", true},
                            {1, "NomContact", "Nom du contact:", false},
                            {2, "CodeFournisseur", "Code fournisseur:", true},
                            {10, "Adresse", "Adresse:", false},
                            {11, "CodePostal", "Code postal:", false},
                            {12, "Ville", "Ville:", true},
                            {13, "Tel", "Tel:", false},
                            {14, "Fax", "Fax:", false}};

// These must equal the indexes of CodePostal and Ville in `Elements`: the town lookup fetches both
// boxes by these keys.
constexpr int BoiteCodePostal = 11;
constexpr int BoiteVille = 12;
// The grid's columns follow the captions of the language files; Nauto (always No) is not shown.
constexpr int ColonneNauto = 0;
// Position of "Societe" in the field list given to `setColonnes` below (Nauto, No,
// CodeFournisseur, Societe, ...).
constexpr int ColonneSociete = 3;

using FenetreFichier::signaler;

} // namespace

FenFournisseur::FenFournisseur(QWidget* parent)
    : FormBase(QStringLiteral("FenFournisseur"), parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Fichier Fournisseurs"));

    QLabel* legende = FenetreFichier::legende(QStringLiteral("FOURNISSEUR"), this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The model reads `data2` itself. The first list holds the fields in column order, the second
    // their captions.
    m_modele = new RecordsetModel(&data2, this);
    m_modele->setColonnes({QStringLiteral("Nauto"), QStringLiteral("No"), QStringLiteral("CodeFournisseur"),
                           QStringLiteral("Societe"), QStringLiteral("Adresse"), QStringLiteral("CodePostal"),
                           QStringLiteral("Ville"), QStringLiteral("NomContact")},
                          {QStringLiteral("Nauto"), QStringLiteral("No"), QStringLiteral("Code Four."),
                           QStringLiteral("Société"), QStringLiteral("Adresse"),
                           QStringLiteral("Code Postal"), QStringLiteral("Ville"),
                           QStringLiteral("Nom du Contact")});
    m_modele->setGrille(objectName(), DBGrid1->objectName());
    DBGrid1->setModel(m_modele);
    // Nauto identifies the row for `enregistrer`, `data2_MoveComplete` and `cmdDelete_Click` but
    // stays hidden.
    DBGrid1->setColumnHidden(ColonneNauto, true);
    DBGrid1->verticalHeader()->hide();
    // One width per model column. Entry 0 belongs to the hidden Nauto, so the loop starts at 1.
    // The eight entries match the eight columns.
    const int largeurs[] = {0, 35, 95, 130, 125, 100, 105, 120};
    for (int c = 1; c < int(std::size(largeurs)); ++c)
        DBGrid1->setColumnWidth(c, largeurs[c]);
    // Called after the model and the widths are set, as `preparerGrille` needs.
    FenetreFichier::preparerGrille(DBGrid1);
    declarerLegendeGrille(DBGrid1->objectName(), legende);

    SSFrame1 = new QGroupBox(QStringLiteral("Fournisseur"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    auto* panneau = new QGridLayout(SSFrame1);
    panneau->setHorizontalSpacing(8);
    QWidget* precedent = nullptr;
    // Tab follows `Elements`, not the grid's layout: Societe, NomContact, CodeFournisseur, then
    // Adresse through Fax.
    for (const Element& e : Elements) {
        auto* libelle = new QLabel(QString::fromUtf8(e.libelle), SSFrame1);
        libelle->setObjectName(QStringLiteral("Label1(%1)").arg(e.index));
        auto* boite = new QLineEdit(SSFrame1);
        boite->setObjectName(QStringLiteral("MaskEdBox1(%1)").arg(e.index));
        libelle->setBuddy(boite);
        Label1.insert(e.index, libelle);
        MaskEdBox1.insert(e.index, boite);
        // Only the postal code box reports losing the focus. That report is what triggers the town
        // lookup.
        if (e.index == BoiteCodePostal)
            boite->installEventFilter(
                new SortieBox(boite, [this] { MaskEdBox1_LostFocus(BoiteCodePostal); }));
        // The company, its contact and code on the left; the address, telephone and fax on the right.
        const bool gauche = e.index < 10;
        const int ligne = gauche ? e.index : e.index - 10;
        panneau->addWidget(libelle, ligne, gauche ? 0 : 2);
        panneau->addWidget(boite, ligne, gauche ? 1 : 3);
        if (precedent)
            setTabOrder(precedent, boite);
        precedent = boite;
    }
    panneau->setColumnStretch(1, 1);
    panneau->setColumnStretch(3, 1);
    panneau->setColumnMinimumWidth(2, 90);
    // Rows 0 to 4 are used (the right side has five boxes). The empty row 5 takes the spare height
    // so the boxes stay at the top.
    panneau->setRowStretch(5, 1);

    cmdAdd = creerBouton(QStringLiteral("cmdAdd"), QStringLiteral("Ajouter"));
    cmdDelete = creerBouton(QStringLiteral("cmdDelete"), QStringLiteral("Supprimer"));
    cmdClose = creerBouton(QStringLiteral("cmdClose"), QStringLiteral("Fermer"));
    setBoutonAnnuler(cmdClose);
    // `true`: the three buttons are pushed to the right edge.
    FenetreFichier::disposer(this, legende, DBGrid1, SSFrame1, {cmdAdd, cmdDelete, cmdClose}, true);

    // Handled once the grid's own event is over: the supplier left may have to be stored first, with a
    // message when it cannot be, and the grid then put back on it.
    m_ligneGrille = new LigneGrille(DBGrid1, &data2);
    m_ligneGrille->setColonne(ColonneSociete);
    m_ligneGrille->setChoix([this](int ligne) { DBGrid1_RowColChange(ligne); }, true);
    // Every current-record change, whether from the grid, `MoveTo`, `Find` or a requery, ends in
    // `data2_MoveComplete`.
    connect(&data2, &Recordset::MoveComplete, this, &FenFournisseur::data2_MoveComplete);
    connect(cmdAdd, &QPushButton::clicked, this, &FenFournisseur::cmdAdd_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &FenFournisseur::cmdDelete_Click);
    connect(cmdClose, &QPushButton::clicked, this, &FenFournisseur::cmdClose_Click);
    // Also done again in `Form_Load`.
    resize(Conversions::twipsEnPixels(11400), Conversions::twipsEnPixels(8400));
}

FenFournisseur::~FenFournisseur() = default;

void FenFournisseur::Form_Load() {
    resize(Conversions::twipsEnPixels(11400), Conversions::twipsEnPixels(8400));
    FonctionUtilitaires::CentrerForm(this);
    // With -1 and an empty copy, whatever row the opening makes current counts as a new supplier
    // and is shown in full.
    m_nautoAffiche = -1;
    m_textesLus.clear();
    try {
        // Failure is only logged, without a message. `m_codesPostaux` then stays null, and
        // `ChercherLocalite` returns an empty text.
        m_codesPostaux = Fournisseurs::OuvrirCodesPostaux();
    } catch (const std::exception& e) {
        // The form works without the lookup.
        MajBase::SignalerErreur(QStringLiteral("Form_Load"), e);
    }
    try {
        // Without the supplier table the form is unloaded after the message.
        data2.Open(connexion(), QStringLiteral("Fournisseur order by No"));
    } catch (const std::exception& e) {
        signaler(QStringLiteral("Form_Load"), e);
        Unload();
    }
}

// Only `Refuse` cancels the unload. `Echec` has already shown its message and lets the form close,
// dropping what was typed.
void FenFournisseur::Form_Unload(bool& annuler) {
    // A code another supplier has keeps the form open with what was typed; a database failure has been
    // shown and does not keep it.
    if (enregistrer(QStringLiteral("cmdClose_Click")) == Stockage::Refuse) {
        annuler = true;
        return;
    }
    data2.Close();
    // Closes the lookup database until the next load.
    m_codesPostaux.reset();
    m_nautoAffiche = -1;
}

void FenFournisseur::Form_Activate() {
    Sablier(false);
}

// Only keys typed in one of the panel boxes are handled; `it.key()` is then that box's element
// index.
void FenFournisseur::Form_KeyPress(QObject* controle, int& KeyAscii) {
    const auto it = std::find_if(MaskEdBox1.cbegin(), MaskEdBox1.cend(),
                                 [controle](const QLineEdit* b) { return b == controle; });
    if (it == MaskEdBox1.cend())
        return;
    // Enter is always swallowed. The focus moves on only when storing succeeded or there was
    // nothing to store.
    if (KeyAscii == 13) {
        // Stored, then on to the next box as Tab would go.
        if (enregistrer(QStringLiteral("MaskEdBox1_KeyPress")) == Stockage::Fait)
            focusNextChild();
        KeyAscii = 0;
        return;
    }
    // A stored or unchanged Tab keeps its value, so the focus moves on as usual.
    if (KeyAscii == 9) {
        // A refused code keeps the focus in its box.
        if (enregistrer(QStringLiteral("MaskEdBox1_KeyPress")) != Stockage::Fait)
            KeyAscii = 0;
        return;
    }
    // True only for boxes flagged for capitals: Societe, CodeFournisseur and Ville.
    const bool majuscules = std::any_of(std::begin(Elements), std::end(Elements), [&](const Element& e) {
        return e.index == it.key() && e.majuscules;
    });
    // Control codes and surrogate halves pass unchanged. Any other key is upper-cased as one
    // UTF-16 unit: 'é' (233) becomes 'É' (201).
    if (!majuscules || KeyAscii < 32 || QChar::isSurrogate(char32_t(KeyAscii)))
        return;
    KeyAscii = QChar(char16_t(KeyAscii)).toUpper().unicode();
}

// The lookup never overwrites a town. It runs only for exactly five characters, so "1000" does
// nothing.
void FenFournisseur::MaskEdBox1_LostFocus(int index) {
    if (index != BoiteCodePostal)
        return;
    QLineEdit* ville = MaskEdBox1.value(BoiteVille);
    const QString code = MaskEdBox1.value(BoiteCodePostal)->text();
    if (!ville->text().isEmpty() || code.size() != 5)
        return;
    // The focus is moved to the town before its text is set. An empty lookup result leaves the
    // town empty.
    ville->setFocus();
    ville->setText(ChercherLocalite(code));
}

QString FenFournisseur::ChercherLocalite(const QString& codePostal) {
    return m_codesPostaux ? Fournisseurs::ChercherLocalite(*m_codesPostaux, codePostal) : QString();
}

// A box whose index is missing from the copy is compared with an empty text. Any text in it then
// counts as a change.
bool FenFournisseur::ficheModifiee() const {
    for (auto it = MaskEdBox1.cbegin(); it != MaskEdBox1.cend(); ++it)
        if (it.value()->text() != m_textesLus.value(it.key()))
            return true;
    return false;
}

FenFournisseur::Stockage FenFournisseur::enregistrer(const QString& procedure) {
    // With no supplier shown, or the table closed, there is nothing to store and the caller goes
    // on.
    if (m_nautoAffiche < 0 || !data2.IsOpen())
        return Stockage::Fait;
    Fournisseurs::Champs champs;
    QHash<int, QString> textes;
    for (const Element& e : Elements) {
        const QString texte = MaskEdBox1.value(e.index)->text();
        textes.insert(e.index, texte);
        // Only changed fields are sent, in `Elements` order. An unchanged panel returns `Fait`
        // without touching the database.
        if (texte != m_textesLus.value(e.index))
            champs.append({QString::fromLatin1(e.champ), texte});
    }
    if (champs.isEmpty())
        return Stockage::Fait;
    // Enter, Tab, the grid, the buttons and the closing all store here.
    const AvecSablier sablier;
    try {
        // On a refusal the copy is left as it was, so the typed code still counts as unstored and
        // `data2_MoveComplete` keeps it.
        if (Fournisseurs::ModifierFournisseur(connexion(), m_nautoAffiche, champs) ==
            Fournisseurs::Enregistrement::CodeExistant) {
            MsgBox(Fournisseurs::MessageCodeExistant, StyleMessage::OK | StyleMessage::Critique);
            return Stockage::Refuse;
        }
    } catch (const std::exception& e) {
        signaler(procedure, e);
        return Stockage::Echec;
    }
    // The copy is updated before the requery. The requery's move then sees the same supplier and
    // no pending change, and shows the stored row.
    m_textesLus = textes;
    try {
        // A failed requery is shown, but the write is done, so the result is still `Fait`.
        data2.Requery();
    } catch (const std::exception& e) {
        signaler(procedure, e);
    }
    return Stockage::Fait;
}

void FenFournisseur::data2_MoveComplete() {
    const int position = data2.AbsolutePosition();
    // With no current row, nauto is -1, the value `m_nautoAffiche` uses for none.
    const qint64 nauto = position < 0 ? -1 : Valeurs::lireEntier(data2.Field(QStringLiteral("Nauto")));
    // The same supplier again (a sort, a requery): what is typed and not stored yet stays.
    if (nauto != m_nautoAffiche || !ficheModifiee())
        afficherFiche();
}

void FenFournisseur::afficherFiche() {
    // Takes the supplier and the texts from the current row, or none and empty texts when there is
    // no row.
    const int position = data2.AbsolutePosition();
    m_nautoAffiche = position < 0 ? -1 : Valeurs::lireEntier(data2.Field(QStringLiteral("Nauto")));
    m_textesLus.clear();
    for (const Element& e : Elements) {
        const QString texte =
            position < 0 ? QString() : Valeurs::lireTexte(data2.Field(QString::fromLatin1(e.champ)));
        m_textesLus.insert(e.index, texte);
        QLineEdit* boite = MaskEdBox1.value(e.index);
        // A box that already shows the value is left alone.
        if (boite->text() != texte)
            boite->setText(texte);
    }
    // Without a supplier nothing typed could be stored.
    SSFrame1->setEnabled(position >= 0);
}

void FenFournisseur::DBGrid1_RowColChange(int ligne) {
    // Clicks on the current row, on a row past the end, or with the table closed are ignored.
    if (!data2.IsOpen() || ligne == data2.AbsolutePosition() || ligne >= data2.RecordCount())
        return;
    // The supplier left is stored first; when it cannot be, the grid goes back to it.
    if (enregistrer(QStringLiteral("DBGrid1_RowColChange")) != Stockage::Fait) {
        m_ligneGrille->suivre();
        return;
    }
    // The move ends in `data2_MoveComplete`, which shows the new row.
    data2.MoveTo(ligne);
}

void FenFournisseur::cmdAdd_Click() {
    // The current supplier is stored first; a refused or failed store cancels the addition.
    if (enregistrer(QStringLiteral("cmdAdd_Click")) != Stockage::Fait)
        return;
    try {
        const std::optional<qint64> nauto = Fournisseurs::AjouterFournisseur(connexion());
        // No number back means the new record's code is already taken; the same message as for a
        // typed code is shown.
        if (!nauto) {
            MsgBox(Fournisseurs::MessageCodeExistant, StyleMessage::OK | StyleMessage::Critique);
            return;
        }
        data2.Requery();
        // The new supplier, found by its number whatever order the grid shows.
        data2.Find(QStringLiteral("Nauto"), Recordset::Comparaison::Egal, *nauto, Recordset::Depart::Premier);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("cmdAdd_Click"), e);
        return;
    }
    // The first box is Societe, ready for the new supplier's name.
    MaskEdBox1.value(0)->setFocus();
}

void FenFournisseur::cmdDelete_Click() {
    // The row to delete and the place to return to after the requery.
    const int position = data2.AbsolutePosition();
    if (position < 0)
        return;
    // The answer is compared with `Reponse::Oui`. Any other answer leaves the supplier.
    if (MsgBox(QStringLiteral("Confirmer la suppression !"), StyleMessage::YesNo | StyleMessage::Exclamation,
               Global().msg(22)) != Reponse::Oui)
        return;
    try {
        // Deleted by its Nauto, read from the current row.
        Fournisseurs::SupprimerFournisseur(connexion(),
                                           Valeurs::lireEntier(data2.Field(QStringLiteral("Nauto"))));
        FenetreFichier::relireALaPlace(data2, position);
    } catch (const std::exception& e) {
        signaler(QStringLiteral("cmdDelete_Click"), e);
    }
}

void FenFournisseur::cmdClose_Click() {
    // The unload goes through `Form_Unload`, so a refused code keeps the form open.
    Unload();
}
