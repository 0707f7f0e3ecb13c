/*
 * Runs the "Profils" form: the profile list in DataGrid1 over data1, the current profile's quota
 * lines in DBGrid2 over data2, and the quantity and period boxes under them. A move in data1 hides
 * the name frame and re-opens data2 for that profile's NoQuota, plus its time windows when the
 * option is set. A move in data2 fills the boxes and records the line's NoLigne in m_ligneBoites.
 * Typing marks a box as modified, and ecrireBoites writes the modified boxes back to that line.
 * Every step that moves, re-reads or sorts data2 must call ecrireBoites first, or the typed values
 * are dropped. Profile and line changes go through Profils functions, followed by a Requery and a
 * Find of the new row.
 */
#include "staff/forms/FenQuota.h"

#include "common/Conversions.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/ColonnesAuxLegendes.h"
#include "desktop/forms/FiltreSaisie.h"
#include "desktop/forms/Instance.h"
#include "desktop/forms/LigneGrille.h"
#include "db/Connexion.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "staff/Profils.h"
#include "stock/forms/FenetreFichier.h"
#include "stock/forms/FrmStock.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The form's design: 8670 twips high; 11890 wide, or 15495 with the time windows, whose block begins
// 12000 twips from the left edge.
constexpr int HauteurTwips = 8670;
constexpr int LargeurTwips = 11890;
constexpr int LargeurPlagesTwips = 15495;
constexpr int DebutPlagesTwips = 12000;
// The quota lines' designation column, and the room it keeps at least when captions are long.
constexpr int ColonneDesignation = 2;
constexpr int DesignationMinimum = 160;

// An ErreurExecution gives its own description; any other exception gives its what() text, read as
// UTF-8.
QString texteErreur(const std::exception& e) {
    const auto* erreur = dynamic_cast<const ErreurExecution*>(&e);
    return erreur ? erreur->description() : QString::fromUtf8(e.what());
}

// Builds a read-only grid that selects one whole row at a time. Header clicks stay clickable while
// the view's own sorting is off, so the lambdas in the constructor sort the recordset itself. Each
// row is the font height plus 6 pixels.
QTableView* grille(const QString& nom, RecordsetModel* modele, QWidget* parent) {
    auto* g = new QTableView(parent);
    g->setObjectName(nom);
    g->setModel(modele);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSortingEnabled(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setSectionsClickable(true);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

using FenetreFichier::legende;

QLabel* etiquette(const QString& nom, const QString& texte, QWidget* parent) {
    auto* l = new QLabel(texte, parent);
    l->setObjectName(nom);
    return l;
}

// Text2 and Text3 both come from here, so any change to the width or the filter applies to both
// boxes.
QLineEdit* boiteQuantite(const QString& nom, QWidget* parent) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(nom);
    t->setMaximumWidth(110);
    // Digits and blanks ("1 000"), typed or pasted.
    FiltreSaisie::installer(t, QStringLiteral(" "));
    return t;
}

} // namespace

// Every control is a child of m_zone, whose geometry dimensionner sets by hand; no layout on the
// form itself places the zone or the time-window block beside it.
FenQuota::FenQuota(QWidget* parent)
    : FormBase(QStringLiteral("FenQuota"), parent, Qt::Dialog | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("Profils"));

    auto* zone = new QWidget(this);
    m_zone = zone;

    // The profile list and its buttons.
    auto* legendeProfils = legende(QStringLiteral("Liste des profils"), zone);
    m_modeleProfils = new RecordsetModel(&data1, this);
    m_modeleProfils->setColonnes({QStringLiteral("Profile")}, {QStringLiteral("Libellé")});
    m_modeleProfils->setGrille(objectName(), QStringLiteral("DataGrid1"));
    DataGrid1 = grille(QStringLiteral("DataGrid1"), m_modeleProfils, zone);
    declarerLegendeGrille(DataGrid1->objectName(), legendeProfils);
    CmdAddProfile = creerBouton(QStringLiteral("CmdAddProfile"), QStringLiteral("Ajouter Profil"), zone);
    Command3 = creerBouton(QStringLiteral("Command3"), QStringLiteral("Modifer le nom du profil"), zone);
    CmdDelProfile = creerBouton(QStringLiteral("CmdDelProfile"), QStringLiteral("Supprimer Profil"), zone);

    SSFrame1 = new QGroupBox(QStringLiteral("Profil"), zone);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    Label2 = etiquette(QStringLiteral("Label2"), QStringLiteral("Libellé:"), SSFrame1);
    Text1 = new QLineEdit(SSFrame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Label2->setBuddy(Text1);
    Command1 = creerBouton(QStringLiteral("Command1"), QStringLiteral("OK"), SSFrame1);
    Command2 = creerBouton(QStringLiteral("Command2"), QStringLiteral("Annuler"), SSFrame1);
    {
        auto* l = new QGridLayout(SSFrame1);
        l->addWidget(Label2, 0, 0);
        l->addWidget(Text1, 0, 1, 1, 2);
        l->addWidget(Command1, 1, 1);
        l->addWidget(Command2, 1, 2);
    }
    // Stays hidden until "Ajouter Profil" or the rename button opens it.
    SSFrame1->hide();

    auto* gauche = new QVBoxLayout;
    gauche->addWidget(legendeProfils);
    gauche->addWidget(DataGrid1, 1);
    for (QPushButton* b : {CmdAddProfile, Command3, CmdDelProfile})
        gauche->addWidget(b);
    gauche->addWidget(SSFrame1);

    // The quota lines of the current profile.
    auto* legendeDetail = legende(QStringLiteral("Détail Quotas"), zone);
    m_modeleDetail = new RecordsetModel(&data2, this);
    m_modeleDetail->setColonnes(
        {QStringLiteral("RefArticle"), QStringLiteral("CodeArticle"), QStringLiteral("Designation"),
         QStringLiteral("Taille"), QStringLiteral("QtePermise"), QStringLiteral("Periodicite")},
        {QStringLiteral("Réf. Article"), QStringLiteral("Code Article"), QStringLiteral("Désignation"),
         QStringLiteral("Taille"), QStringLiteral("Qté Permise"), QStringLiteral("Périodicité")});
    m_modeleDetail->setGrille(objectName(), QStringLiteral("DBGrid2"));
    DBGrid2 = grille(QStringLiteral("DBGrid2"), m_modeleDetail, zone);
    declarerLegendeGrille(DBGrid2->objectName(), legendeDetail);
    // Long captions (other languages) wrap rather than squeeze the designation.
    new ColonnesAuxLegendes(DBGrid2, ColonneDesignation, DesignationMinimum);

    SSFrame2 = new QGroupBox(QStringLiteral("Détail Quotas"), zone);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    LabelRefArticle = etiquette(QStringLiteral("LabelRefArticle"), QString(), SSFrame2);
    LabelDesignation = etiquette(QStringLiteral("LabelDesignation"), QString(), SSFrame2);
    LabelTaille = etiquette(QStringLiteral("LabelTaille"), QString(), SSFrame2);
    Label5 = etiquette(QStringLiteral("Label5"), QStringLiteral("Quota:"), SSFrame2);
    Text2 = boiteQuantite(QStringLiteral("Text2"), SSFrame2);
    Label6 = etiquette(QStringLiteral("Label6"), QStringLiteral("Périodicité (Nb jours):"), SSFrame2);
    Text3 = boiteQuantite(QStringLiteral("Text3"), SSFrame2);
    Label5->setBuddy(Text2);
    Label6->setBuddy(Text3);
    {
        auto* l = new QGridLayout(SSFrame2);
        l->addWidget(LabelRefArticle, 0, 0);
        l->addWidget(LabelDesignation, 0, 1, 1, 2);
        l->addWidget(LabelTaille, 0, 3);
        l->addWidget(Label5, 1, 0);
        l->addWidget(Text2, 1, 1);
        l->addWidget(Label6, 1, 2, Qt::AlignRight);
        l->addWidget(Text3, 1, 3);
        l->setColumnStretch(1, 1);
    }
    CmdAddArticle = creerBouton(QStringLiteral("CmdAddArticle"), QStringLiteral("Ajout d'article"), zone);
    CmdDelArticle =
        creerBouton(QStringLiteral("CmdDelArticle"), QStringLiteral("Suppression d'article"), zone);
    cmdClose = creerBouton(QStringLiteral("cmdClose"), QStringLiteral("Fermer"), zone);
    setBoutonAnnuler(cmdClose);
    // The name frame: Enter is its OK, Esc its cancel; Esc closes the window only when it is hidden.
    declarerPanneau(SSFrame1, Command1, Command2);

    auto* boutons = new QHBoxLayout;
    boutons->addWidget(CmdAddArticle);
    boutons->addWidget(CmdDelArticle);
    boutons->addStretch(1);
    boutons->addWidget(cmdClose);
    auto* droite = new QVBoxLayout;
    droite->addWidget(legendeDetail);
    droite->addWidget(DBGrid2, 1);
    droite->addWidget(SSFrame2);
    droite->addLayout(boutons);

    auto* principal = new QHBoxLayout(zone);
    principal->setContentsMargins(10, 10, 10, 10);
    principal->addLayout(gauche, 1);
    // The quota side gets twice the spare width that the profile side gets.
    principal->addLayout(droite, 2);

    // Must run before the connections below and before dimensionner, since it creates Command4 and
    // BlocPlageHoraire, which both of them use.
    construireBlocPlages();
    // Runs after the time block exists, so its buttons also get the 80-pixel minimum width.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setMinimumWidth(80);

    new LigneGrille(DataGrid1, &data1);
    // What was typed for the quota line left goes to it first.
    (new LigneGrille(DBGrid2, &data2))->setChoix([this](int ligne) {
        ecrireBoites();
        data2.MoveTo(ligne);
    });
    // A header click sorts the list by that column, ascending.
    connect(DataGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (data1.IsOpen())
            data1.Sort(m_modeleProfils->champ(c));
    });
    connect(DBGrid2->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) {
        if (!data2.IsOpen())
            return;
        // ecrireBoites only writes while the current row's NoLigne still equals m_ligneBoites, so
        // it must run before the sort moves the row.
        ecrireBoites();
        data2.Sort(m_modeleDetail->champ(c));
    });
    connect(&data1, &Recordset::MoveComplete, this, &FenQuota::data1_MoveComplete);
    connect(&data2, &Recordset::MoveComplete, this, &FenQuota::data2_MoveComplete);
    // setText also emits textChanged, so m_remplissageBoites keeps the form's own fills from
    // counting as edits; only the user's typing marks a box.
    connect(Text2, &QLineEdit::textChanged, this, [this] {
        if (!m_remplissageBoites)
            m_text2Modifie = true;
    });
    connect(Text3, &QLineEdit::textChanged, this, [this] {
        if (!m_remplissageBoites)
            m_text3Modifie = true;
    });
    connect(CmdAddProfile, &QPushButton::clicked, this, &FenQuota::CmdAddProfile_Click);
    connect(Command3, &QPushButton::clicked, this, &FenQuota::Command3_Click);
    connect(CmdDelProfile, &QPushButton::clicked, this, &FenQuota::CmdDelProfile_Click);
    connect(Command1, &QPushButton::clicked, this, &FenQuota::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FenQuota::Command2_Click);
    connect(CmdAddArticle, &QPushButton::clicked, this, &FenQuota::CmdAddArticle_Click);
    connect(CmdDelArticle, &QPushButton::clicked, this, &FenQuota::CmdDelArticle_Click);
    connect(cmdClose, &QPushButton::clicked, this, &FenQuota::cmdClose_Click);
    connect(Command4, &QPushButton::clicked, this, &FenQuota::Command4_Click);
    // Sizes the form once at construction; showEvent and Form_Load size it again for the screen
    // actually used.
    dimensionner();
}

// Worked example with the time windows shown: the converted design widths are largeur 1033, zone
// 793 and bloc 800, the screen offers 900 and the zone's least width is 600. Then manque =
// min(133, 193) = 133, so the window becomes 900 wide, the zone 660 and the block starts at 667.
// Had the zone's least width been 700, manque would be min(133, 93) = 93, leaving a 940-pixel
// window wider than the screen.
void FenQuota::dimensionner() {
    using Conversions::twipsEnPixels;
    const bool plages = Global().OptionPlageHoraire;
    int largeur = twipsEnPixels(plages ? LargeurPlagesTwips : LargeurTwips);
    int zone = twipsEnPixels(LargeurTwips);
    int bloc = twipsEnPixels(DebutPlagesTwips);
    // A screen narrower than the design: the profiles and their lines give up the width the time
    // windows need, so that the week and its button stay in sight; down to their own least width, below
    // which the form scrolls.
    const QSize place = isWindow() ? placeSurLEcran() : QSize();
    // Shrinks only with the time windows shown and only for a top-level window whose screen space
    // is known; otherwise the design widths stand.
    if (plages && place.isValid() && place.width() < largeur) {
        const int manque =
            std::min(largeur - place.width(), std::max(0, zone - m_zone->minimumSizeHint().width()));
        largeur -= manque;
        zone -= manque;
        bloc -= manque;
    }
    m_zone->setGeometry(0, 0, zone, twipsEnPixels(HauteurTwips));
    BlocPlageHoraire->move(bloc, 0);
    // A fixed size, so the user cannot resize the form; the height is always the design height.
    setFixedSize(largeur, twipsEnPixels(HauteurTwips));
}

// Spontaneous show events come from the window system, such as a restore, and leave the size as it
// is; only shows the program asks for lay the form out again.
void FenQuota::showEvent(QShowEvent* e) {
    // Laid out for the screen it opens on, before the form base fits it there.
    if (!e->spontaneous())
        dimensionner();
    FormBase::showEvent(e);
}

// Resets the box tracking and closes data2, so the detail is opened afresh by the move that
// opening data1 causes. If that opening fails, the error is reported and shown and both lists stay
// empty.
void FenQuota::Form_Load() {
    dimensionner();
    FonctionUtilitaires::CentrerFormEnHaut(this);
    Global().FenQuotaOuverte = true;
    RenommageProfil = false;
    SSFrame1->hide();
    m_ligneBoites = -1;
    m_text2Modifie = m_text3Modifie = false;
    data2.Close();
    try {
        // Opening moves to the first profile, whose detail then shows.
        data1.Open(connexion(), QStringLiteral("SELECT * FROM ProfileQuota ORDER BY NoQuota"), {},
                   QStringLiteral("ProfileQuota"), {QStringLiteral("NoQuota")});
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("Form_Load"), e);
        MsgBox(texteErreur(e), StyleMessage::OK | StyleMessage::Exclamation);
    }
}

void FenQuota::Form_Activate() {
    Global().FenQuotaOuverte = true;
    Sablier(false);
    Command4->setEnabled(false);
}

// annuler is never set, so the unload is never refused. The boxes are written while data2 is still
// open, and data2 is closed before data1, which it depends on.
void FenQuota::Form_Unload(bool& annuler) {
    Q_UNUSED(annuler);
    ecrireBoites();
    // The article form is never left in its picking mode.
    remettreArticleEnGrille();
    Global().FenQuotaOuverte = false;
    data2.Close();
    data1.Close();
}

// The range skips control characters and the space (32) and any value outside one UTF-16 unit.
void FenQuota::Form_KeyPress(QObject* controle, int& KeyAscii) {
    // Profile names are typed in upper case (a pasted text stays as it is).
    if (controle == Text1 && KeyAscii > 32 && KeyAscii < 0x10000)
        KeyAscii = QChar(KeyAscii).toUpper().unicode();
}

// Returns false when the list is closed, has no current row or its NoQuota is null; in those cases
// *noQuota is left untouched, which is why every caller starts it at 0.
bool FenQuota::profilCourant(qint64* noQuota) const {
    if (!data1.IsOpen() || data1.AbsolutePosition() < 0)
        return false;
    const QVariant v = data1.Field(QStringLiteral("NoQuota"));
    if (v.isNull())
        return false;
    *noQuota = Valeurs::lireEntier(v);
    return true;
}

void FenQuota::data1_MoveComplete() {
    SSFrame1->hide();
    AfficherDetailQuota();
}

// With the connection closed nothing happens and data2 keeps what it shows. With no current
// profile, such as an empty list, data2 is closed, and the boxes then empty through its move.
void FenQuota::AfficherDetailQuota() {
    if (!connexionOuverte())
        return;
    try {
        // What was typed for the line shown goes to it before the detail is read again.
        ecrireBoites();
        qint64 noQuota = 0;
        if (profilCourant(&noQuota))
            data2.Open(connexion(), QLatin1String(Profils::SqlDetailQuota), {noQuota},
                       QStringLiteral("Quota"), {QStringLiteral("NoLigne")});
        else
            data2.Close();
        if (Global().OptionPlageHoraire)
            AfficherPlageHoraire();
    } catch (const std::exception& e) {
        // The windows are then not reloaded.
        MajBase::SignalerErreur(texteErreur(e), e);
    }
}

void FenQuota::data2_MoveComplete() {
    afficherBoites();
}

// Without a current line the labels and boxes are blanked and m_ligneBoites becomes -1. Clearing
// the flags here drops any edit still pending, so anything that moves data2 must call ecrireBoites
// first.
void FenQuota::afficherBoites() {
    const bool ligne = data2.IsOpen() && data2.AbsolutePosition() >= 0;
    auto texte = [&](const char* champ) {
        return ligne ? Valeurs::lireTexte(data2.Field(QLatin1String(champ))) : QString();
    };
    m_remplissageBoites = true;
    LabelRefArticle->setText(texte("RefArticle"));
    LabelDesignation->setText(texte("Designation"));
    LabelTaille->setText(texte("Taille"));
    Text2->setText(texte("QtePermise"));
    Text3->setText(texte("Periodicite"));
    m_remplissageBoites = false;
    m_text2Modifie = m_text3Modifie = false;
    m_ligneBoites = ligne ? Valeurs::lireEntier(data2.Field(QStringLiteral("NoLigne"))) : -1;
}

void FenQuota::ecrireBoites() {
    if (!m_text2Modifie && !m_text3Modifie)
        return;
    const bool modifie2 = m_text2Modifie;
    const bool modifie3 = m_text3Modifie;
    m_text2Modifie = m_text3Modifie = false;
    if (m_ligneBoites < 0 || !data2.IsOpen() || data2.AbsolutePosition() < 0 ||
        Valeurs::lireEntier(data2.Field(QStringLiteral("NoLigne"))) != m_ligneBoites)
        return;
    // Keeps the restoring setText calls below from marking the boxes as modified again.
    m_remplissageBoites = true;
    // Reached from the grid's arrow keys as from the buttons and the closing.
    const AvecSablier sablier;
    try {
        // Each modified box is parsed by Profils::LireQuantite. A valid value goes into its field;
        // any other state leaves the field alone and puts the stored value back in the box, and
        // only TropGrande shows message 37 first.
        for (auto [modifie, boite, champ] : {std::tuple{modifie2, Text2, QStringLiteral("QtePermise")},
                                             std::tuple{modifie3, Text3, QStringLiteral("Periodicite")}}) {
            if (!modifie)
                continue;
            const Profils::Quantite q = Profils::LireQuantite(boite->text());
            if (q.etat == Profils::Quantite::Etat::Valide) {
                data2.SetField(champ, q.valeur);
                continue;
            }
            // Not written: the box shows the stored value again.
            if (q.etat == Profils::Quantite::Etat::TropGrande)
                MsgBox(Global().msg(37), StyleMessage::OK | StyleMessage::Exclamation);
            boite->setText(Valeurs::lireTexte(data2.Field(champ)));
        }
        // Update runs only when a SetField put the row into edit mode; with no valid value there
        // is nothing to save.
        if (data2.EditMode())
            data2.Update();
    } catch (const std::exception& e) {
        // Drops the whole edit, puts both boxes back to the stored values and shows the error. The
        // catch does not rethrow, so the reset below always runs.
        if (data2.EditMode())
            data2.CancelUpdate();
        Text2->setText(Valeurs::lireTexte(data2.Field(QStringLiteral("QtePermise"))));
        Text3->setText(Valeurs::lireTexte(data2.Field(QStringLiteral("Periodicite"))));
        MsgBox(texteErreur(e), StyleMessage::OK | StyleMessage::Exclamation);
    }
    m_remplissageBoites = false;
}

// RenommageProfil false makes the frame's OK create a profile rather than rename one.
void FenQuota::CmdAddProfile_Click() {
    RenommageProfil = false;
    SSFrame1->show();
    Text1->setFocus();
    Text1->clear();
}

// Nothing happens without a current profile, or when the current one is NoProfilIllimite, which
// cannot be renamed here.
void FenQuota::Command3_Click() {
    qint64 noQuota = 0;
    if (!profilCourant(&noQuota) || noQuota == Global().NoProfilIllimite)
        return;
    SSFrame1->show();
    Text1->setText(Valeurs::lireTexte(data1.Field(QStringLiteral("Profile"))));
    Text1->setFocus();
    RenommageProfil = true;
}

void FenQuota::Command2_Click() {
    SSFrame1->hide();
}

// A refusal (an empty optional for a creation, false for a rename) shows message 13 and leaves the
// frame open for another name. A rename without a current profile returns silently. After a
// success the list is re-read, and the new or renamed profile becomes current, or the first one
// when it is not found.
void FenQuota::Command1_Click() {
    const QString nom = Text1->text();
    try {
        qint64 numero = 0;
        if (!RenommageProfil) {
            const std::optional<qint64> cree = Profils::AjouterProfil(connexion(), nom);
            if (!cree) {
                MsgBox(Global().msg(13), StyleMessage::OK | StyleMessage::Critique);
                return;
            }
            numero = *cree;
        } else {
            if (!profilCourant(&numero))
                return;
            if (!Profils::RenommerProfil(connexion(), numero, nom)) {
                MsgBox(Global().msg(13), StyleMessage::OK | StyleMessage::Critique);
                return;
            }
        }
        data1.Requery();
        // Moving hides the frame and shows the profile's detail.
        if (!data1.Find(QStringLiteral("NoQuota"), Recordset::Comparaison::Egal, numero,
                        Recordset::Depart::Premier))
            data1.MoveFirst();
    } catch (const std::exception& e) {
        // Nothing was written; the frame stays open.
        MsgBox(texteErreur(e), StyleMessage::OK);
    }
}

// The result is Echec with a description when the creation throws, Refuse when Profils declines
// the name, and Cree otherwise. A failure while re-reading the list after a creation is only
// reported through MajBase, and the result stays Cree, since the profile does exist.
ResultatProfilSalarie FenQuota::AjoutProfileSalarie(const QString& nom) {
    ResultatProfilSalarie r;
    if (!estCharge())
        Load();
    try {
        const std::optional<qint64> cree = Profils::AjouterProfil(connexion(), nom);
        if (!cree) {
            r.issue = ResultatProfilSalarie::Issue::Refuse;
            return r;
        }
        r.issue = ResultatProfilSalarie::Issue::Cree;
        r.noQuota = *cree;
    } catch (const std::exception& e) {
        r.description = texteErreur(e);
        return r;
    }
    try {
        // The new profile becomes current, its empty detail shown.
        if (data1.IsOpen())
            data1.Requery();
        else
            data1.Open(connexion(), QStringLiteral("SELECT * FROM ProfileQuota ORDER BY NoQuota"), {},
                       QStringLiteral("ProfileQuota"), {QStringLiteral("NoQuota")});
        data1.Find(QStringLiteral("NoQuota"), Recordset::Comparaison::Egal, r.noQuota,
                   Recordset::Depart::Premier);
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("AjoutProfileSalarie"), e);
    }
    return r;
}

// Never deletes from the employee form or without a current profile. NoProfilIllimite is refused
// with message 38. The user confirms with message 24 followed by the trimmed name and " !". The
// list is re-read in its own try, so it is refreshed even when the deletion was refused or threw.
void FenQuota::CmdDelProfile_Click() {
    if (DepuisFicheSalarie)
        return;
    qint64 noQuota = 0;
    if (!profilCourant(&noQuota))
        return;
    const EtatGlobal& g = Global();
    constexpr int StyleErreur = StyleMessage::OKCancel | StyleMessage::Exclamation;
    if (noQuota == g.NoProfilIllimite) {
        MsgBox(g.msg(38), StyleErreur, QStringLiteral("Erreur"));
        return;
    }
    const QString nom = Valeurs::lireTexte(data1.Field(QStringLiteral("Profile"))).trimmed();
    if (MsgBox(g.msg(24) + nom + QStringLiteral(" !"), StyleMessage::YesNo | StyleMessage::Exclamation,
               g.msg(22)) != Reponse::Oui)
        return;
    try {
        if (!Profils::SupprimerProfil(connexion(), noQuota))
            MsgBox(g.msg(19), StyleErreur, QStringLiteral("Erreur"));
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdDelProfile_Click"), e);
    }
    try {
        data1.Requery();
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdDelProfile_Click"), e);
    }
}

// ReferenceChoisie is reset before any check, so every early return leaves 0. The unlimited and
// chef profiles take no lines from here. The boxes are written before the stock form opens,
// because the list is re-read afterwards.
void FenQuota::CmdAddArticle_Click() {
    EtatGlobal& g = Global();
    g.ConfigMachineOuverte = false;
    ReferenceChoisie = 0;
    qint64 noQuota = 0;
    if (!profilCourant(&noQuota) || noQuota == g.NoProfilIllimite || noQuota == g.NoProfilChef)
        return;
    ecrireBoites();
    try {
        const ChoixArticle choix = Instance<FrmStock>().ChoisirArticle(this, {false, true});
        // Only an article choice sets a reference; any other nature leaves 0 and ends the add.
        if (choix.nature == ChoixArticle::Nature::Article)
            ReferenceChoisie = static_cast<double>(choix.reference);
        if (ReferenceChoisie == 0)
            return;
        const std::optional<qint64> ligne =
            Profils::AjouterLigneQuota(connexion(), noQuota, static_cast<qint64>(ReferenceChoisie));
        if (!ligne)
            return; // the article is already a line of the profile
        // Re-reads the list and makes the new line current, which fills the boxes through data2's
        // move.
        data2.Requery();
        data2.Find(QStringLiteral("NoLigne"), Recordset::Comparaison::Egal, *ligne,
                   Recordset::Depart::Premier);
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdAddArticle_Click"), e);
    }
}

// The confirmation is asked even without a current line, with an empty reference, and then nothing
// is deleted.
void FenQuota::CmdDelArticle_Click() {
    const EtatGlobal& g = Global();
    const bool ligne = data2.IsOpen() && data2.AbsolutePosition() >= 0;
    const QString reference =
        ligne ? Valeurs::lireTexte(data2.Field(QStringLiteral("RefArticle"))) : QString();
    if (MsgBox(g.msg(24) + reference + QStringLiteral(" !"), StyleMessage::YesNo | StyleMessage::Exclamation,
               g.msg(22)) != Reponse::Oui)
        return;
    if (!ligne)
        return;
    // What was typed for the deleted line goes with it.
    m_text2Modifie = m_text3Modifie = false;
    try {
        Profils::SupprimerLigneQuota(connexion(),
                                     Valeurs::lireEntier(data2.Field(QStringLiteral("NoLigne"))));
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdDelArticle_Click"), e);
    }
    // Runs in its own try, so the list is re-read even when the deletion threw.
    try {
        data2.Requery();
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdDelArticle_Click"), e);
    }
}

// Acts only when a FrmStock instance already exists: it hides that form and calls
// DBGridStockVisible on it.
void FenQuota::remettreArticleEnGrille() {
    if (FrmStock* stock = InstanceExistante<FrmStock>()) {
        stock->Hide();
        stock->DBGridStockVisible();
    }
}

// Pending box edits are saved first; the data stays open, since Hide does not go through
// Form_Unload here, and fermee is emitted only for a form opened from the employee form.
void FenQuota::cmdClose_Click() {
    ecrireBoites();
    remettreArticleEnGrille();
    Hide();
    if (DepuisFicheSalarie)
        emit fermee();
}
