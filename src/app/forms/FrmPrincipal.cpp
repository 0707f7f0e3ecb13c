/*
 * Builds and runs the main menu window: a grid of buttons described by MenuPrincipal's table, plus
 * a hidden company-details panel shown over it. The constructor creates the buttons from that
 * table, binds the named members by object name and sets the Tab order column by column. Form_Load
 * greys the buttons whose forms are not registered, then runs chargerEtapes. That method updates
 * and reads the database, loads the company record RsSociete, applies the customer variants and
 * access rights, and preloads through the menu registry. Errors are caught in Form_Load: an
 * unreachable database sets m_baseInaccessible and shows one message, while any other error is
 * logged and kept in m_erreurChargement. RsSociete is shared by the panel, by motPasseSociete for
 * the password dialog, and by Form_Unload, which saves the e-mail address.
 */
#include "app/forms/FrmPrincipal.h"

#include "Version.h"
#include "app/CheminsProgramme.h"
#include "app/DroitsAcces.h"
#include "app/MenuPrincipal.h"
#include "app/MiseAJourBase.h"
#include "app/forms/RegistreMenu.h"
#include "app/forms/frmAbout.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/LecteurTag.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"
#include "desktop/forms/Centrage.h"
#include "desktop/forms/FiltreSaisie.h"
#include "desktop/forms/Instance.h"
#include "desktop/forms/ProgessBarre.h"
#include "db/Connexion.h"
#include "db/ListeMachines.h"
#include "db/Schema.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Blue used for the form and the menu panel; the two colours below are the menu buttons' face and
// text in the style sheet built by appliquerCouleurs.
const QColor kBleuFenetre(0, 143, 213);
const QColor kFondBouton(221, 229, 233);
const QColor kTexteBouton(33, 45, 103);

// A panel centred in the window, or in its scrolled contents on a screen too small for the menu.
void centrerDansSonFond(QWidget* panneau) {
    // The offset is half the spare room, in integers; a panel larger than its parent gets a
    // negative offset and overhangs both sides equally. For example, a 1024×740 parent and a
    // 920×560 panel give (52, 90).
    const QSize fond = panneau->parentWidget()->size();
    panneau->move((fond.width() - panneau->width()) / 2, (fond.height() - panneau->height()) / 2);
}

// Context strings passed to the error log; kContexteChargement also heads the text kept in
// m_erreurChargement.
const QString kContexteChargement = QStringLiteral("Form load frm principale");
const QString kContexteFermeture = QStringLiteral("Form_Unload");

} // namespace

FrmPrincipal::FrmPrincipal(QWidget* parent) : FormBase(QStringLiteral("FrmPrincipal"), parent, Qt::Window) {
    setWindowTitle(QStringLiteral("Gestion de"));
    resize(1024, 740);

    SSPanel1 = new QFrame(this);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->setFrameShape(QFrame::Panel);
    SSPanel1->setFrameShadow(QFrame::Raised);
    SSPanel1->setLineWidth(2);
    SSPanel1->setAutoFillBackground(true);

    auto* grille = new QGridLayout(SSPanel1);
    grille->setContentsMargins(24, 24, 24, 24);
    grille->setHorizontalSpacing(18);
    grille->setVerticalSpacing(12);
    // Each table row becomes a button on SSPanel1, named d.nom and placed at (ligne, colonne).
    // Only rows marked parRegistre are wired to ouvrirMenu here; the name is captured by value
    // because d is a loop reference.
    for (const BoutonMenu& d : MenuPrincipal::boutons()) {
        QPushButton* b = nouveauBouton(d.nom, d.legende);
        grille->addWidget(b, d.ligne, d.colonne);
        if (d.masque)
            b->hide();
        if (d.parRegistre)
            connect(b, &QPushButton::clicked, this, [this, nom = d.nom] { ouvrirMenu(nom); });
    }
    // Every name here must appear in MenuPrincipal::boutons(): findChild returns null otherwise,
    // and the connect calls at the end of the constructor use these members.
    const QList<QPair<QPushButton**, const char*>> membres{{&CmdFamilles, "CmdFamilles"},
                                                           {&CmdVente, "CmdVente"},
                                                           {&CmdMachines, "CmdMachines"},
                                                           {&CmdMouvementStock, "CmdMouvementStock"},
                                                           {&CmdFournissueur, "CmdFournissueur"},
                                                           {&CmdBadgeMainten, "CmdBadgeMainten"},
                                                           {&cmdClose, "cmdClose"},
                                                           {&CmdSites, "CmdSites"},
                                                           {&CmdProfile, "CmdProfile"},
                                                           {&CmdStock, "CmdStock"},
                                                           {&CmdReport, "CmdReport"},
                                                           {&CmdComptoir, "CmdComptoir"},
                                                           {&CmdApropos, "CmdApropos"},
                                                           {&CmdInfoCom, "CmdInfoCom"},
                                                           {&CmdEmplacement, "CmdEmplacement"},
                                                           {&CmdTailles, "CmdTailles"},
                                                           {&Commandhelp, "Commandhelp"},
                                                           {&CmdDotation, "CmdDotation"},
                                                           {&CmdListealarme, "CmdListealarme"},
                                                           {&CmdImportSalarie, "CmdImportSalarie"}};
    for (const auto& [membre, nom] : membres)
        *membre = SSPanel1->findChild<QPushButton*>(QLatin1String(nom));
    // Tab goes down each column, then to the top of the next.
    QList<QPushButton*> ordre;
    QList<BoutonMenu> parPlace = MenuPrincipal::boutons();
    // The sort is stable and keyed on (column, row). For example, buttons at row 0 col 1, row 2
    // col 0 and row 0 col 0 come out as col 0 row 0, col 0 row 2, then col 1 row 0; rows with the
    // same place keep their table order.
    std::stable_sort(parPlace.begin(), parPlace.end(), [](const BoutonMenu& x, const BoutonMenu& y) {
        return std::pair(x.colonne, x.ligne) < std::pair(y.colonne, y.ligne);
    });
    for (const BoutonMenu& d : parPlace)
        ordre << SSPanel1->findChild<QPushButton*>(d.nom);
    for (int i = 1; i < ordre.size(); ++i)
        setTabOrder(ordre[i - 1], ordre[i]);
    // Kept for focusSurLePremierBouton, which walks this same order.
    m_ordreBoutons = ordre;
    // The panel is at least 920×560 even when the grid asks for less. Its size is fixed, so
    // resizing the window never reflows the menu; Form_Resize only recentres it.
    SSPanel1->setFixedSize(SSPanel1->sizeHint().expandedTo(QSize(920, 560)));
    // Never smaller than the menu: every button stays whole.
    setMinimumSize(SSPanel1->size() + QSize(16, 16));

    // Hosted for the long tasks' progress; hidden until one shows it.
    ProgessBarre1 = new ProgessBarre(this);
    ProgessBarre1->setObjectName(QStringLiteral("ProgessBarre1"));
    ProgessBarre1->hide();

    // Company panel.
    SSPanelInfoCom = new QFrame(this);
    SSPanelInfoCom->setObjectName(QStringLiteral("SSPanelInfoCom"));
    SSPanelInfoCom->setFrameShape(QFrame::Panel);
    SSPanelInfoCom->setFrameShadow(QFrame::Raised);
    SSPanelInfoCom->setLineWidth(2);
    SSPanelInfoCom->setAutoFillBackground(true);
    auto* panneau = new QGridLayout(SSPanelInfoCom);
    panneau->setContentsMargins(20, 14, 20, 16);
    panneau->setVerticalSpacing(8);
    panneau->setHorizontalSpacing(12);
    Label1 = new QLabel(QStringLiteral("Informations société"), SSPanelInfoCom);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    QFont titre(QStringLiteral("Arial"));
    titre.setPointSize(13);
    titre.setBold(true);
    Label1->setFont(titre);
    panneau->addWidget(Label1, 0, 0, 1, 2);
    const QStringList libelles{QStringLiteral("Société:"),   QStringLiteral("Adresse:"),
                               QStringLiteral("Ville:"),     QStringLiteral("Code Postal:"),
                               QStringLiteral("Téléphone:"), QStringLiteral("Fax:")};
    const QStringList noms{QStringLiteral("TextNom"), QStringLiteral("TextAdd"), QStringLiteral("TextVille"),
                           QStringLiteral("TextCP"),  QStringLiteral("TextTel"), QStringLiteral("TextFax")};
    QList<QLineEdit*> boites;
    // One label and one box per entry, with the labels named Label2 to Label7 after the title
    // Label1. libelles and noms must keep the same length and matching order, because the boxes
    // are taken back by index.
    for (int i = 0; i < libelles.size(); ++i) {
        auto* l = new QLabel(libelles[i], SSPanelInfoCom);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        auto* t = new QLineEdit(SSPanelInfoCom);
        t->setObjectName(noms[i]);
        l->setBuddy(t);
        panneau->addWidget(l, i + 1, 0);
        panneau->addWidget(t, i + 1, 1);
        LibellesSociete << l;
        boites << t;
    }
    TextNom = boites[0];
    TextAdd = boites[1];
    TextVille = boites[2];
    TextCP = boites[3];
    TextTel = boites[4];
    TextFax = boites[5];
    // QLineEdit also cuts text set through setText to maxLength, so these caps apply to values
    // loaded from the record as well as to typing.
    TextNom->setMaxLength(100);
    TextAdd->setMaxLength(150);
    TextVille->setMaxLength(100);
    TextCP->setMaxLength(10);
    TextTel->setMaxLength(30);
    TextFax->setMaxLength(30);
    cmdOK = new QPushButton(QStringLiteral("OK"), SSPanelInfoCom);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setMinimumWidth(110);
    panneau->addWidget(cmdOK, libelles.size() + 1, 0, 1, 2, Qt::AlignHCenter);
    panneau->setColumnMinimumWidth(1, 330);
    // Fixed at its laid-out size, so centrerDansSonFond can centre it by its own width and height.
    SSPanelInfoCom->setFixedSize(SSPanelInfoCom->sizeHint());
    SSPanelInfoCom->hide();

    // Key filters of the panel: the name is upper-cased as typed, telephone and fax take digits and blanks.
    connect(TextNom, &QLineEdit::textEdited, this, [this](const QString& texte) {
        // textEdited fires only for user edits, so the setText below does not re-enter this
        // handler; the cursor is put back, clamped to the new length, so typing continues in
        // place.
        const QString majuscules = texte.toUpper();
        if (majuscules != texte) {
            const int position = TextNom->cursorPosition();
            TextNom->setText(majuscules);
            TextNom->setCursorPosition(qMin(position, majuscules.size()));
        }
    });
    FiltreSaisie::installer(TextTel, QStringLiteral(" "));
    FiltreSaisie::installer(TextFax, QStringLiteral(" "));

    // cmdOK lives on SSPanelInfoCom; the other senders are menu buttons bound by name above.
    connect(CmdApropos, &QPushButton::clicked, this, [this] { CmdApropos_Click(); });
    connect(CmdInfoCom, &QPushButton::clicked, this, [this] { CmdInfoCom_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    connect(Commandhelp, &QPushButton::clicked, this, [this] { Commandhelp_Click(); });
}

FrmPrincipal::~FrmPrincipal() = default;

QPushButton* FrmPrincipal::nouveauBouton(const QString& nom, const QString& legende) {
    auto* b = new QPushButton(legende, SSPanel1);
    b->setObjectName(nom);
    b->setMinimumSize(280, 54);
    b->setIconSize(QSize(32, 32));
    return b;
}

QList<QPushButton*> FrmPrincipal::boutonsMenu() const {
    QList<QPushButton*> l;
    for (const BoutonMenu& d : MenuPrincipal::boutons())
        if (d.couleursMenu)
            l << SSPanel1->findChild<QPushButton*>(d.nom);
    return l;
}

// ---------------------------------------------------------------------------------------------------
// Load

void FrmPrincipal::Form_Load() {
    // Resets the outcome of the previous load so that its flags and error text do not carry over,
    // and starts RsSociete from a fresh record before chargerEtapes fills it.
    m_baseInaccessible = false;
    m_droitsAppliques = false;
    m_erreurChargement.clear();
    RsSociete = EnregistrementSociete();
    RegistreMenu& registre = RegistreMenu::global();
    // A button whose form is not there stays visible and greyed.
    for (const QString& nom : MenuPrincipal::boutonsRegistre())
        if (auto* b = findChild<QPushButton*>(nom))
            b->setEnabled(registre.estEnregistre(nom));
    // Until the rights are read, the buttons they govern stay closed.
    if (Global().OptionLimitationAcces)
        for (const QString& nom : DroitsAcces::boutonsGouvernes())
            if (auto* b = findChild<QPushButton*>(nom))
                b->setEnabled(false);

    // chargerEtapes returns early once FinDemandee is set, and the focus step still runs after
    // such a return.
    try {
        chargerEtapes();
        focusSurLePremierBouton();
    } catch (const ErreurExecution& e) {
        // Only the unreachable-database error reaches the user. Every other ErreurExecution, and
        // any std::exception, is logged through echecChargement, and the window stays open with
        // whatever steps had completed.
        if (e.numero() == ErreurExecution::BaseInaccessible) {
            m_baseInaccessible = true;
            // The box keeps its one line; the log keeps the engine's or the server's reason,
            // so that support can tell a damaged file from a wrong setting or a server out of reach.
            MajBase::SignalerErreur(kContexteChargement, e);
            MsgBox(QStringLiteral("Pas de base de donnée!"), StyleMessage::OK);
        } else {
            echecChargement(e.texteJournal());
        }
    } catch (const std::exception& e) {
        echecChargement(MajBase::TexteJournal(e));
    }
}

// If no button qualifies, the focus is left where it was.
void FrmPrincipal::focusSurLePremierBouton() {
    // Buttons greyed or hidden by the load are passed over.
    for (QPushButton* b : std::as_const(m_ordreBoutons))
        if (b && b->isEnabled() && b->isVisibleTo(this)) {
            b->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Writes the log entry, then keeps the same text in m_erreurChargement, preceded by the context
// and a newline.
void FrmPrincipal::echecChargement(const QString& journal) {
    MajBase::EnregistrerErreur(kContexteChargement, journal);
    m_erreurChargement = kContexteChargement + QLatin1Char('\n') + journal;
}

// Runs the load steps in order. At several points it checks FinDemandee and returns at once, so
// none of the remaining steps run after the end of the session has been requested. Any exception
// leaves this method and is handled by Form_Load.
void FrmPrincipal::chargerEtapes() {
    EtatGlobal& g = Global();
    const QString dossier = FnWendrox::CheminApplication();

    // 2. Size as loaded, for the centring services (which work in pixels).
    g.LargeurFenPrincipale = static_cast<float>(width());
    g.HauteurFenPrincipale = static_cast<float>(height());
    // 3-4.
    appliquerCouleurs();
    chargerImages();
    // 5.
    CmdDotation->setVisible(FnWendrox::LireIniString(g.CheminIni, QStringLiteral("APPLICATION"),
                                                     QStringLiteral("Dotation"),
                                                     QStringLiteral("NON")) == QLatin1String("OUI"));
    if (g.FinDemandee)
        return;
    // 6.
    g.CheminRapports = FnWendrox::AjouteBackslash(QDir(dossier).filePath(QStringLiteral("RPT SQL")));
    // 7. The window's connection and the company record.
    Connexion& base = connexion();
    // An older database of ours is brought up to date before anything reads it.
    Schema::mettreAJour(base);
    RsSociete.charger(base);
    afficherSociete();
    // 8.
    MiseAJourBase::MigrerImagesEnBase(base);
    if (g.ImagesEnBase)
        g.CheminImage = QDir(dossier).filePath(QStringLiteral("image"));
    if (g.FinDemandee)
        return;
    // 9.
    appliquerVariantes();
    // 10. Schema version from the first three characters of VD.
    if (const auto version = MiseAJourBase::versionDepuisVD(RsSociete.texte(QStringLiteral("VD")))) {
        g.VersionBase = *version;
        MiseAJourBase::CreerProcedureEtatCA(base, *version);
        // The upkeep may have rewritten VD: hold the record as it now stands.
        if (*version == 0)
            RsSociete.charger(base);
    }
    // 11.
    const QVariant adEmail = RsSociete.champ(QStringLiteral("AdEmail"));
    // A Null AdEmail leaves g.AdresseEmail as it was, and that value is what Form_Unload saves
    // into the record.
    if (!adEmail.isNull())
        g.AdresseEmail = adEmail.toString();
    // 12-13.
    FonctionUtilitaires::CentrerFrame(SSPanel1);
    setWindowTitle(QStringLiteral("Dorvane - %1.%2.%3")
                       .arg(DORVANE_VERSION_MAJOR)
                       .arg(DORVANE_VERSION_MINOR)
                       .arg(DORVANE_VERSION_PATCH));
    // 14. Contactless reader; the program goes on without it.
    if (g.TypeLecteurBadge == 6) {
        const QString reponse = LecteurTagCourant().OuvrirACR120();
        if (reponse != QLatin1String("OK"))
            MsgBox(reponse + QLatin1Char('\n') + QStringLiteral("Defaut Lecteur Tag"), StyleMessage::OK);
        if (g.FinDemandee)
            return;
    }
    // 15.
    if (g.OptionLimitationAcces) {
        // Its failure path calls Session().terminer(1) instead of throwing, so Form_Load's
        // handlers never see that case.
        AppliquerDroitsAcces();
        if (g.FinDemandee)
            return;
    }
    // 16-17.
    VerifierClePrimaireCodeArticle();
    MiseAJourBase::FixerQuotaTOUS(base);
    if (g.FinDemandee)
        return;
    // 18. The stock form stays loaded, hidden, for the whole run.
    RegistreMenu::global().precharger();
}

void FrmPrincipal::appliquerCouleurs() {
    // Only the Window role changes; the rest of the form's palette is kept.
    QPalette fenetre = palette();
    fenetre.setColor(QPalette::Window, kBleuFenetre);
    setPalette(fenetre);
    setAutoFillBackground(true);
    SSPanel1->setPalette(fenetre);
    // The company panel keeps the ordinary face colour: its black labels are unreadable on the blue.
    QPalette panneau = QApplication::palette(SSPanelInfoCom);
    panneau.setColor(QPalette::Window, panneau.color(QPalette::Window));
    SSPanelInfoCom->setPalette(panneau);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(10);
    arial.setBold(true);
    // %1 is the button face and %2 the text colour, which is also the hover border; QColor::name
    // gives each in #rrggbb form.
    const QString style =
        QStringLiteral(
            "QPushButton { background-color: %1; color: %2; border: 1px solid #7d8a99; border-radius: 3px;"
            " padding: 4px 10px; text-align: left; }"
            " QPushButton:hover { border-color: %2; }"
            " QPushButton:pressed { background-color: #c3ced6; }"
            " QPushButton:disabled { color: #8b93a8; }")
            .arg(kFondBouton.name(), kTexteBouton.name());
    // One sheet on the panel for all its buttons: read and applied once, not once a button.
    SSPanel1->setStyleSheet(style);
    // findChildren also reaches nested buttons; the font is set per button, and since the sheet
    // names no font, this Arial 10 bold stays in effect.
    for (QPushButton* b : SSPanel1->findChildren<QPushButton*>())
        b->setFont(arial);
}

// A row with no image name keeps its current icon. A row whose file fichierDuDossier cannot find
// gets an empty path and therefore an empty icon, which clears any earlier icon.
void FrmPrincipal::chargerImages() {
    const QString icones = QDir(FnWendrox::CheminApplication()).filePath(QStringLiteral("icon"));
    for (const BoutonMenu& d : MenuPrincipal::boutons()) {
        auto* b = SSPanel1->findChild<QPushButton*>(d.nom);
        if (!b || d.image.isEmpty())
            continue;
        const QString chemin = CheminsProgramme::fichierDuDossier(icones, d.image);
        b->setIcon(chemin.isEmpty() ? QIcon() : QIcon(chemin));
    }
}

// Only the first true flag of v is applied, checked in this order. The third flag sets this
// window's own member rather than the global state and leaves g.ClientOrmax untouched. The last
// branch clears g.ClientOrmax only.
void FrmPrincipal::appliquerVariantes() {
    EtatGlobal& g = Global();
    // ButtonImport from the Machine section, "NON" when absent, is passed on as read.
    const QString boutonImport = FnWendrox::LireIniString(
        g.CheminIni, QStringLiteral("Machine"), QStringLiteral("ButtonImport"), QStringLiteral("NON"));
    const VariantesClient v = calculerVariantesClient(RsSociete.texte(QStringLiteral("NOM")),
                                                      RsSociete.texte(QStringLiteral("Ville")), boutonImport);
    if (v.ClientOrmax) {
        g.ClientOrmax = true;
    } else if (v.ClientTalmer) {
        g.ClientOrmax = false;
        g.ClientTalmer = true;
    } else if (v.ClientFenorel) {
        ClientFenorel = true;
    } else {
        g.ClientOrmax = false;
    }
    // The import and alarm buttons get their visibility whichever branch ran.
    CmdImportSalarie->setVisible(v.ImportSalarieVisible);
    CmdListealarme->setVisible(v.ListeAlarmeVisible);
}

// Without a rights table (droits empty), every governed button is allowed; with a table, a button
// missing from it is refused. In both cases a button is enabled only if its form is also
// registered.
void FrmPrincipal::AppliquerDroitsAcces() {
    try {
        Sablier(false);
        const auto droits = DroitsAcces::LireDroits(UserName());
        RegistreMenu& registre = RegistreMenu::global();
        for (const QString& nom : DroitsAcces::boutonsGouvernes()) {
            auto* b = findChild<QPushButton*>(nom);
            if (!b)
                continue;
            const bool permis = droits ? droits->value(nom, false) : true;
            b->setEnabled(permis && registre.estEnregistre(nom));
        }
        // Set only when the whole loop ran without an error.
        m_droitsAppliques = true;
    } catch (const ErreurExecution& e) {
        MsgBox(e.description(), StyleMessage::OK);
        // A read failure is shown, then ends the session with code 1; m_droitsAppliques stays
        // false.
        Session().terminer(1);
    }
}

void FrmPrincipal::VerifierClePrimaireCodeArticle() {
    try {
        MiseAJourBase::VerifierClePrimaireCodeArticle(connexion());
    } catch (...) {
        // An older layout that cannot be inspected keeps the previous answer.
    }
}

// ---------------------------------------------------------------------------------------------------
// Company panel

void FrmPrincipal::afficherSociete() {
    // These field names must match the ones lireSaisieSociete reads back and cmdOK_Click saves.
    TextNom->setText(RsSociete.texte(QStringLiteral("NOM")));
    TextAdd->setText(RsSociete.texte(QStringLiteral("Adresse")));
    TextVille->setText(RsSociete.texte(QStringLiteral("Ville")));
    TextCP->setText(RsSociete.texte(QStringLiteral("CodePostal")));
    TextTel->setText(RsSociete.texte(QStringLiteral("Tel")));
    TextFax->setText(RsSociete.texte(QStringLiteral("Fax")));
}

void FrmPrincipal::lireSaisieSociete() {
    // A Null field left empty stays Null.
    const QList<QPair<QString, QLineEdit*>> lies{
        {QStringLiteral("NOM"), TextNom},     {QStringLiteral("Adresse"), TextAdd},
        {QStringLiteral("Ville"), TextVille}, {QStringLiteral("CodePostal"), TextCP},
        {QStringLiteral("Tel"), TextTel},     {QStringLiteral("Fax"), TextFax}};
    for (const auto& [champ, boite] : lies) {
        const QVariant ancien = RsSociete.champ(champ);
        // Every other box is written, even when unchanged. For example, a Null Fax with an empty
        // box stays Null, but an empty-string Fax with an empty box is written again as empty.
        if (ancien.isNull() && boite->text().isEmpty())
            continue;
        RsSociete.definirChamp(champ, boite->text());
    }
}

void FrmPrincipal::CmdInfoCom_Click() {
    // Centred afresh on each opening and raised above the menu panel it overlaps.
    centrerDansSonFond(SSPanelInfoCom);
    SSPanelInfoCom->raise();
    SSPanelInfoCom->setVisible(true);
}

void FrmPrincipal::cmdOK_Click() {
    try {
        // A missing connection or an unloaded record goes through the same path as a database
        // error, so the panel stays open with the typed text.
        if (!connexionOuverte() || !RsSociete.estCharge())
            throw ErreurExecution(ErreurExecution::BaseInaccessible,
                                  QStringLiteral("Pas de base de donnée!"));
        lireSaisieSociete();
        // Only the six panel fields are saved; other columns, such as MotPasse and AdEmail, are
        // not written here.
        RsSociete.enregistrer(*connexionOuverte(),
                              {QStringLiteral("NOM"), QStringLiteral("Adresse"), QStringLiteral("Ville"),
                               QStringLiteral("CodePostal"), QStringLiteral("Tel"), QStringLiteral("Fax")});
        SSPanelInfoCom->hide();
    } catch (const ErreurExecution& e) {
        // The panel stays open with what was typed.
        MsgBox(e.description(), StyleMessage::OK | StyleMessage::Exclamation);
        MajBase::SignalerErreur(QStringLiteral("cmdOK_Click"), e);
    }
}

// ---------------------------------------------------------------------------------------------------
// Menu

void FrmPrincipal::ouvrirMenu(const QString& bouton) {
    // Unknown or unregistered names are ignored. Sablier(true) is undone here only when ouvrir
    // returns false; otherwise it stays until something calls Sablier(false), as Form_Activate
    // does.
    RegistreMenu& registre = RegistreMenu::global();
    const BoutonMenu* d = MenuPrincipal::bouton(bouton);
    if (!d || !registre.estEnregistre(bouton))
        return;
    if (d->sablier)
        Sablier(true);
    if (d->panneau)
        SSPanelInfoCom->hide();
    if (!registre.ouvrir(bouton, this))
        Sablier(false);
}

void FrmPrincipal::CmdApropos_Click() {
    // Created on the first click with this window as parent, then reused.
    if (!m_apropos)
        m_apropos = new frmAbout(this);
    m_apropos->ShowModal(this);
}

void FrmPrincipal::cmdClose_Click() {
    Unload();
}

void FrmPrincipal::Commandhelp_Click() {
    const QString manuel =
        CheminsProgramme::cheminManuel(FnWendrox::CheminApplication(), Global().LangueCourante);
    // No manual installed: the button does nothing. A manual nothing can open is named, so that the
    // user knows why no window came and where to find it.
    if (!manuel.isEmpty() && !Session().ouvrirDocument(manuel))
        MsgBox(QStringLiteral("Aucun programme ne peut ouvrir le manuel ") +
                   QDir::toNativeSeparators(QFileInfo(manuel).absoluteFilePath()) + u'.',
               StyleMessage::OK | StyleMessage::Exclamation);
}

// ---------------------------------------------------------------------------------------------------
// Events

void FrmPrincipal::Form_Activate() {
    // Undoes any Sablier(true) left by ouvrirMenu or by the load each time this runs.
    Sablier(false);
}

void FrmPrincipal::Form_Resize() {
    // Both panels have fixed sizes, so a resize only moves them; the company panel is recentred
    // even while hidden.
    centrerDansSonFond(SSPanel1);
    centrerDansSonFond(SSPanelInfoCom);
}

// Setting annuler refuses the close while m_importEnCours is set, and in that case nothing is
// closed or saved.
void FrmPrincipal::Form_Unload(bool& annuler) {
    // An import's worker still writes through the window's routine: it ends first.
    if (m_importEnCours) {
        annuler = true;
        return;
    }
    EtatGlobal& g = Global();
    // Errors from closing the reader or saving the address are logged, and the session still ends
    // with code 0 afterwards.
    try {
        if (g.TypeLecteurBadge == 6)
            LecteurTagCourant().FermerACR120();
        // Only AdEmail is written back, and only when a connection is open and the record is
        // loaded.
        if (connexionOuverte() && RsSociete.estCharge()) {
            RsSociete.definirChamp(QStringLiteral("AdEmail"), g.AdresseEmail);
            RsSociete.enregistrer(*connexionOuverte(), {QStringLiteral("AdEmail")});
        }
    } catch (const std::exception& e) {
        // The program ends whatever happens here; an address not kept is logged first.
        MajBase::SignalerErreur(kContexteFermeture, e);
    } catch (...) {
        MajBase::EnregistrerErreur(kContexteFermeture, QStringLiteral("N°: 0 Erreur inconnue"));
    }
    Session().terminer(0);
}

// ---------------------------------------------------------------------------------------------------
// Public interface

QString FrmPrincipal::ListeDesMachinesAutorise() {
    // Calls the free function of the same name; the :: prefix keeps this member from calling
    // itself.
    return ::ListeDesMachinesAutorise();
}

void FrmPrincipal::AffichezMessage(const QString& texte1, const QString& texte2) {
    Q_UNUSED(texte1);
    Q_UNUSED(texte2);
}

void FrmPrincipal::ChangerResolutionEcran() {}

QString FrmPrincipal::UserName() const {
    return DroitsAcces::UserName();
}

// Throws when the record is not loaded; otherwise returns MotPasse as stored, Null when the field
// is Null, which CodeAccesDlg treats as no match.
QVariant FrmPrincipal::motPasseSociete() const {
    if (!RsSociete.estCharge())
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("L'enregistrement InfoSociete n'est pas ouvert."));
    return RsSociete.champ(QStringLiteral("MotPasse"));
}

FrmPrincipal& frmPrincipal() {
    // Returns the Instance<FrmPrincipal>() object; CodeAccesDlg's default password source reaches
    // the window through this function.
    return Instance<FrmPrincipal>();
}
