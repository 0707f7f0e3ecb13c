/*
 * A report viewer window: it builds a top row of page, zoom, export and e-mail controls over a
 * print preview, prepares a report by reading its tables through ReportData and laying it out with
 * ReportEngine, and keeps the definition, tables and document for printing, export or mail.
 * ImprimerEtat calls ImprimerEtat2, which calls preparer; CreerEtatConsoParCentreCout calls
 * preparer directly, and each layer handles failures its own way. Long work runs inside
 * avecProgression, which sets m_progression (occupe) and clears m_arret; closeEvent sets m_arret
 * and montrerProgression then returns false to stop it. The e-mail recipients are read from
 * section "Email" at each activation and written back at unload and destruction.
 */
#include "reports/forms/FenCrystalRep.h"

#include "common/Conversions.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/IniFile.h"
#include "common/MODTranslate.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Instance.h"
#include "desktop/forms/ListeAdresses.h"
#include "desktop/forms/ProgessBarre.h"
#include "desktop/forms/RangeeRepliable.h"
#include "db/Connexion.h"
#include "reports/ReportEngine.h"
#include "reports/forms/FenCompteRendu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace {

// The section that holds both the sending method "Type" and the recipient keys "Mailto<n>".
const QString SectionEmail = QStringLiteral("Email");
constexpr int NombreDestinataires = 51; // Mailto0 to Mailto50

// The sending methods; the index is the settings value "Type".
const QStringList MethodesEnvoi = {QStringLiteral("Outlook MAPI"), QStringLiteral("Lotus"),
                                   QStringLiteral("VIM"), QStringLiteral("Exchange"), QStringLiteral("SMTP")};

// Auto-default is turned off, so the button does not become the default button that Enter presses
// while it has the focus.
QPushButton* bouton(const QString& nom, const QString& legende, QWidget* parent) {
    auto* b = new QPushButton(legende, parent);
    b->setObjectName(nom);
    b->setAutoDefault(false);
    return b;
}

QToolButton* fleche(const QString& nom, Qt::ArrowType sens, const QString& bulle, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setArrowType(sens);
    b->setToolTip(bulle);
    return b;
}

// The parent is dereferenced for its style, so it must not be null.
QToolButton* extremite(const QString& nom, QStyle::StandardPixmap image, const QString& bulle,
                       QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setIcon(parent->style()->standardIcon(image));
    b->setToolTip(bulle);
    return b;
}

// Where a long piece of work stands, in the interface's language.
QString texteProgression(const QString& section, Progression::Etape etape, qint64 fait, qint64 total) {
    // Looks up the key in the given section of the translation table, with the French text as the
    // default.
    const auto texte = [&](const char* cle, const char* francais) {
        return MODTranslate::TexteLangue(section, QLatin1String(cle), QString::fromUtf8(francais));
    };
    // Every step fills %1 with fait; the last three also fill %2 with total. Example: Apercu, 3,
    // 10 gives "Préparation de l'aperçu : page 3 sur 10" in French.
    switch (etape) {
    case Progression::Etape::Lecture:
        return texte("MsgProgressionLecture", "Lecture des données : ligne %1").arg(fait);
    case Progression::Etape::MiseEnPage:
        return texte("MsgProgressionMiseEnPage", "Mise en page : page %1").arg(fait);
    case Progression::Etape::Apercu:
        return texte("MsgProgressionApercu", "Préparation de l'aperçu : page %1 sur %2").arg(fait).arg(total);
    case Progression::Etape::Pdf:
        return texte("MsgProgressionPdf", "Écriture du PDF : page %1 sur %2").arg(fait).arg(total);
    case Progression::Etape::Classeur:
        return texte("MsgProgressionClasseur", "Écriture du classeur : ligne %1 sur %2").arg(fait).arg(total);
    }
    // Reached only for a value outside the five cases: no text.
    return QString();
}

} // namespace

FenCrystalRep::FenCrystalRep(QWidget* parent) : FormBase(QStringLiteral("FenCrystalRep"), parent) {
    // The top row, 480 twips high: the viewer's own controls, then the e-mail controls.
    auto* barre = new QWidget(this);
    CmdImprimer = bouton(QStringLiteral("CmdImprimer"), QStringLiteral("Imprimer"), barre);
    CmdExportPdf = bouton(QStringLiteral("CmdExportPdf"), QStringLiteral("Exporter en PDF"), barre);
    CmdExportExcel = bouton(QStringLiteral("CmdExportExcel"), QStringLiteral("Exporter vers Excel"), barre);
    CmdPremierePage = extremite(QStringLiteral("CmdPremierePage"), QStyle::SP_MediaSkipBackward,
                                QStringLiteral("Première page"), barre);
    CmdPagePrecedente =
        fleche(QStringLiteral("CmdPagePrecedente"), Qt::LeftArrow, QStringLiteral("Page précédente"), barre);
    TextPage = new QSpinBox(barre);
    TextPage->setObjectName(QStringLiteral("TextPage"));
    // One page until a report sets the range.
    TextPage->setRange(1, 1);
    // Without keyboard tracking, valueChanged fires on Enter or focus loss, not on each digit:
    // typing "12" does not jump to page 1 first.
    TextPage->setKeyboardTracking(false);
    LabelPages = new QLabel(QStringLiteral("/ 1"), barre);
    LabelPages->setObjectName(QStringLiteral("LabelPages"));
    CmdPageSuivante =
        fleche(QStringLiteral("CmdPageSuivante"), Qt::RightArrow, QStringLiteral("Page suivante"), barre);
    CmdDernierePage = extremite(QStringLiteral("CmdDernierePage"), QStyle::SP_MediaSkipForward,
                                QStringLiteral("Dernière page"), barre);
    CmdZoomMoins = bouton(QStringLiteral("CmdZoomMoins"), QStringLiteral("Réduire"), barre);
    CmdZoomPlus = bouton(QStringLiteral("CmdZoomPlus"), QStringLiteral("Agrandir"), barre);
    CmdPageEntiere = bouton(QStringLiteral("CmdPageEntiere"), QStringLiteral("Page entière"), barre);
    CmdPleineLargeur = bouton(QStringLiteral("CmdPleineLargeur"), QStringLiteral("Pleine largeur"), barre);

    Label1 = new QLabel(QStringLiteral("Adresse E-mail:"), barre);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboAdressEmail = new QComboBox(barre);
    ComboAdressEmail->setObjectName(QStringLiteral("ComboAdressEmail"));
    ComboAdressEmail->setEditable(true);
    // Only the rule of the focus loss adds an address, never Enter.
    ComboAdressEmail->setInsertPolicy(QComboBox::NoInsert);
    // Room for an address, and the e-mail row within a 1200-pixel window.
    ComboAdressEmail->setMinimumWidth(180);
    // The filter is how the focus loss of the address box reaches ComboAdressEmail_LostFocus.
    ComboAdressEmail->installEventFilter(this);
    ComboEmail = new QComboBox(barre);
    ComboEmail->setObjectName(QStringLiteral("ComboEmail"));
    CmdEmail = bouton(QStringLiteral("CmdEmail"), QStringLiteral("Envoyer en PDF"), barre);
    CmdenvoieEmailExcel =
        bouton(QStringLiteral("CmdenvoieEmailExcel"), QStringLiteral("Envoyer en Excel"), barre);
    ProgressBar1 = new ProgessBarre(barre);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedSize(120, 20);

    // Two groups, the viewer's own controls and the e-mail controls, each 480 twips high: side by side
    // where the window is wide enough, else the e-mail controls on a second line.
    const auto groupe = [barre](std::initializer_list<QWidget*> controles) {
        auto* g = new QWidget(barre);
        g->setFixedHeight(Conversions::twipsEnPixels(480));
        auto* l = new QHBoxLayout(g);
        l->setContentsMargins(4, 2, 4, 2);
        l->setSpacing(4);
        for (QWidget* w : controles)
            l->addWidget(w);
        return g;
    };
    // m_commandes keeps both groups, so that avecProgression and montrerProgression can turn all
    // the commands off and on together.
    auto* rangee = new RangeeRepliable(barre, 8);
    m_commandes = {
        groupe({CmdImprimer, CmdExportPdf, CmdExportExcel, CmdPremierePage, CmdPagePrecedente, TextPage,
                LabelPages, CmdPageSuivante, CmdDernierePage, CmdZoomMoins, CmdZoomPlus, CmdPageEntiere,
                CmdPleineLargeur}),
        groupe({Label1, ComboAdressEmail, ComboEmail, CmdEmail, CmdenvoieEmailExcel, ProgressBar1})};
    for (QWidget* g : std::as_const(m_commandes))
        rangee->addWidget(g);
    LabelProgression = new QLabel(this);
    LabelProgression->setObjectName(QStringLiteral("LabelProgression"));
    LabelProgression->setContentsMargins(8, 4, 8, 4);
    LabelProgression->hide();

    // Screen resolution for the preview's page set-up; the printer is owned here, and the preview
    // only gets its raw pointer.
    m_apercu = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    CRViewer1 = new QPrintPreviewWidget(m_apercu.get(), this);
    CRViewer1->setObjectName(QStringLiteral("CRViewer1"));
    // One page at a time, which is what the first, previous, next and last buttons step through.
    CRViewer1->setViewMode(QPrintPreviewWidget::SinglePageView);

    // The top row across the window (two lines on a narrow one); the viewer under it, 100 twips short of
    // the right edge, the reserved height (Form_Load) below it.
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(barre);
    disposition->addWidget(LabelProgression);
    auto* vue = new QHBoxLayout;
    vue->setContentsMargins(0, 0, Conversions::twipsEnPixels(100), 0);
    vue->addWidget(CRViewer1);
    disposition->addLayout(vue, 1);

    m_envoiEmail = new EnvoiEmail(this);
    brancherEmail();

    connect(CRViewer1, &QPrintPreviewWidget::paintRequested, this, &FenCrystalRep::CRViewer1_paintRequested);
    connect(CRViewer1, &QPrintPreviewWidget::previewChanged, this, &FenCrystalRep::CRViewer1_previewChanged);
    connect(CmdImprimer, &QPushButton::clicked, this, &FenCrystalRep::CRViewer1_PrintButtonClicked);
    connect(CmdExportPdf, &QPushButton::clicked, this, &FenCrystalRep::CmdExportPdf_Click);
    connect(CmdExportExcel, &QPushButton::clicked, this, &FenCrystalRep::CmdExportExcel_Click);
    connect(CmdEmail, &QPushButton::clicked, this, &FenCrystalRep::CmdEmail_Click);
    connect(CmdenvoieEmailExcel, &QPushButton::clicked, this, &FenCrystalRep::CmdenvoieEmailExcel_Click);
    connect(CmdPremierePage, &QToolButton::clicked, this, [this] { allerPage(1); });
    connect(CmdPagePrecedente, &QToolButton::clicked, this,
            [this] { allerPage(CRViewer1->currentPage() - 1); });
    connect(CmdPageSuivante, &QToolButton::clicked, this,
            [this] { allerPage(CRViewer1->currentPage() + 1); });
    connect(CmdDernierePage, &QToolButton::clicked, this, [this] { allerPage(CRViewer1->pageCount()); });
    // The check skips the call when TextPage only echoes the page already shown, so setting the
    // box from the viewer does not navigate again.
    connect(TextPage, &QSpinBox::valueChanged, this, [this](int page) {
        if (page != CRViewer1->currentPage())
            allerPage(page);
    });
    // The viewer is the context object, so these connections go when the preview widget goes.
    connect(CmdZoomMoins, &QPushButton::clicked, CRViewer1, [this] { CRViewer1->zoomOut(); });
    connect(CmdZoomPlus, &QPushButton::clicked, CRViewer1, [this] { CRViewer1->zoomIn(); });
    connect(CmdPageEntiere, &QPushButton::clicked, CRViewer1, &QPrintPreviewWidget::fitInView);
    connect(CmdPleineLargeur, &QPushButton::clicked, CRViewer1, &QPrintPreviewWidget::fitToWidth);
    // A size until Form_Load resizes to the main window's.
    resize(1024, 700);
}

FenCrystalRep::~FenCrystalRep() {
    // The destructor is where the recipient list gets its last silent write.
    Form_Terminate();
}

// Example: a 40-pixel task bar gives 880 twips; 30 pixels gives 660, raised to 800; an unknown
// height (negative) gives 800.
int FenCrystalRep::HauteurReservee(int hauteurBarre) {
    if (hauteurBarre < 0)
        return 800;
    return qMax(800, hauteurBarre * 22);
}

void FenCrystalRep::Form_Load() {
    // Marks a load, so that Form_Terminate writes the recipients only for a viewer that was loaded
    // and does not overwrite the stored keys from an empty box.
    m_dejaCharge = true;
    const EtatGlobal& g = Global();
    // In the GSM configuration the report leaves by e-mail only: printing and export are off.
    for (QWidget* w :
         std::initializer_list<QWidget*>{CmdEmail, CmdenvoieEmailExcel, Label1, ComboAdressEmail})
        w->setVisible(g.OptionVersionGSM);
    // Outside GSM the progress bar is hidden; in GSM its visibility is left as it is.
    if (!g.OptionVersionGSM)
        ProgressBar1->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{CmdImprimer, CmdExportPdf, CmdExportExcel})
        w->setVisible(!g.OptionVersionGSM);
    // The method box is always hidden, yet still read and written as the settings value "Type".
    ComboEmail->setVisible(false);

    // The task bar: what the screen keeps from the windows.
    const QScreen* ecran = screen() ? screen() : QGuiApplication::primaryScreen();
    m_hauteurReservee =
        HauteurReservee(ecran ? ecran->geometry().height() - ecran->availableGeometry().height() : -1);
    // The main window's size when it is known, else 1024 by 768.
    const int largeur = g.LargeurFenPrincipale > 0 ? qRound(g.LargeurFenPrincipale) : 1024;
    const int hauteur = g.HauteurFenPrincipale > 0 ? qRound(g.HauteurFenPrincipale) : 768;
    resize(largeur, hauteur);
    setWindowIcon(QGuiApplication::windowIcon());
    // The reserved height below the viewer, the top row's 480 twips above it.
    if (auto* disposition = qobject_cast<QBoxLayout*>(CRViewer1->parentWidget()->layout()))
        disposition->setContentsMargins(
            0, 0, 0,
            std::max(0, Conversions::twipsEnPixels(m_hauteurReservee) - Conversions::twipsEnPixels(480)));

    ComboEmail->clear();
    ComboEmail->addItems(MethodesEnvoi);
    const int type = FnWendrox::LireIniInteger(g.CheminIni, SectionEmail, QStringLiteral("Type"), 0);
    // An out-of-range stored value falls back to the first method: Type 7 selects "Outlook MAPI".
    ComboEmail->setCurrentIndex(type >= 0 && type < MethodesEnvoi.size() ? type : 0);
    ProgressBar1->setValue(0);
    // Each load starts the mail control with an empty log.
    m_envoiEmail->viderJournal();
}

bool FenCrystalRep::toucheEchap(QObject* controle) {
    Q_UNUSED(controle);
    // close() goes through closeEvent, so Esc during a long piece of work only asks it to stop;
    // true marks the key as handled.
    close();
    return true;
}

void FenCrystalRep::Form_Activate() {
    // Rebuilt at each activation, so empty keys close up: Mailto0=a, Mailto1 empty, Mailto2=b give
    // the entries a and b, written back as Mailto0=a and Mailto1=b, while Mailto2 keeps b.
    ComboAdressEmail->clear();
    for (int i = 0; i < NombreDestinataires; ++i) {
        const QString adresse = FnWendrox::LireIniString(Global().CheminIni, SectionEmail,
                                                         QStringLiteral("Mailto%1").arg(i), QString());
        if (!adresse.isEmpty())
            ComboAdressEmail->addItem(adresse);
    }
}

void FenCrystalRep::Form_Unload(bool& annuler) {
    // annuler is never set: an unload is never refused.
    Q_UNUSED(annuler);
    // The report stays until the next one: a caller may still mail it once the viewer is closed.
    FnWendrox::EcrireIniString(Global().CheminIni, SectionEmail, QStringLiteral("Type"),
                               QString::number(ComboEmail->currentIndex()));
    // The non-silent write goes through FnWendrox, key after key.
    ecrireDestinataires(false);
}

// The object lives for the whole run; when it goes, the list is written once more, silently.
void FenCrystalRep::Form_Terminate() {
    // Only after a Form_Load and only when the settings file exists, so the destructor never
    // creates the file.
    if (m_dejaCharge && QFileInfo::exists(Global().CheminIni))
        ecrireDestinataires(true);
}

void FenCrystalRep::ecrireDestinataires(bool silencieux) {
    // Keys beyond the list keep their values: an address once stored is offered again.
    for (int i = 0; i < ComboAdressEmail->count(); ++i) {
        const QString cle = QStringLiteral("Mailto%1").arg(i);
        if (!silencieux) {
            FnWendrox::EcrireIniString(Global().CheminIni, SectionEmail, cle, ComboAdressEmail->itemText(i));
            continue;
        }
        try {
            IniFile::ecrire(Global().CheminIni, SectionEmail, cle, ComboAdressEmail->itemText(i));
        } catch (const ErreurExecution&) {
            // In the silent write the first failure ends it: the remaining keys are left as they
            // were.
            return;
        }
    }
}

void FenCrystalRep::closeEvent(QCloseEvent* e) {
    // While work runs, the close is refused now; m_arret makes the next montrerProgression call
    // return false, which stops the work.
    if (occupe()) {
        m_arret = true;
        e->ignore();
        return;
    }
    FormBase::closeEvent(e);
}

void FenCrystalRep::avecProgression(const std::function<void(Progression&)>& travail) {
    Progression progression([this](Progression::Etape etape, qint64 fait,
                                   qint64 total) { return montrerProgression(etape, fait, total); },
                            m_delaiProgression, m_intervalleProgression);
    // occupe() reads this pointer to a local object; the guard below clears it before the object
    // goes out of scope, on return or on an exception.
    m_progression = &progression;
    // Cleared, so that a stop asked during earlier work does not cancel this one.
    m_arret = false;
    const auto fin = qScopeGuard([this] {
        m_progression = nullptr;
        LabelProgression->clear();
        // The commands are turned back on only when the label was shown, the only case in which
        // montrerProgression turned them off.
        if (!LabelProgression->isHidden()) {
            LabelProgression->hide();
            for (QWidget* g : std::as_const(m_commandes))
                g->setEnabled(true);
        }
    });
    travail(progression);
}

bool FenCrystalRep::montrerProgression(Progression::Etape etape, qint64 fait, qint64 total) {
    // false is the answer that stops the work.
    if (m_arret)
        return false;
    LabelProgression->setText(texteProgression(objectName(), etape, fait, total));
    // Inside the transaction that holds the shared work tables nothing else may run, nor wait on them:
    // the label is painted where it shows, no more.
    if (const Connexion* c = connexionOuverte(); c && c->enTransaction()) {
        if (LabelProgression->isVisible())
            LabelProgression->repaint();
        return true;
    }
    if (LabelProgression->isHidden()) {
        for (QWidget* g : std::as_const(m_commandes))
            g->setEnabled(false);
        LabelProgression->show();
    }
    // Not yet on screen means a preparation before ShowModal: the window shows itself now,
    // application-modal over the requesting window.
    if (!isVisible()) {
        // A preparation: the viewer comes up modal over the window the report was asked from, as it stays.
        QWidget* demandeur = m_demandeur ? m_demandeur.data() : QApplication::activeWindow();
        setWindowModality(Qt::ApplicationModal);
        if (demandeur && demandeur->window() != this) {
            // winId() creates the native window, so windowHandle() is not null for the transient
            // parent.
            winId();
            if (QWindow* w = windowHandle(); w && demandeur->window()->windowHandle())
                w->setTransientParent(demandeur->window()->windowHandle());
        }
        show();
        raise();
        activateWindow();
    }
    // Lets a click on the close button arrive here; closeEvent sets m_arret, read just below.
    QCoreApplication::processEvents();
    return !m_arret;
}

bool FenCrystalRep::eventFilter(QObject* objet, QEvent* e) {
    // The combo's focus-out adds the typed address; the event still goes on to FormBase.
    if (objet == ComboAdressEmail && e->type() == QEvent::FocusOut)
        ComboAdressEmail_LostFocus();
    return FormBase::eventFilter(objet, e);
}

void FenCrystalRep::ComboAdressEmail_LostFocus() {
    ListeAdresses::AjouterAdresseSaisie(ComboAdressEmail);
}

void FenCrystalRep::ChargerProviderDatabase() {
    connexion();
}

ResultatEtat FenCrystalRep::ImprimerEtat(QString& fichier, const QString& formule, const QString& titre,
                                         const QString& source, QWidget* proprietaire, const QString& filtre,
                                         const OptionsEtat& options) {
    try {
        // m_demandeur is what montrerProgression shows over; the guard clears it when the call
        // ends, also after ShowModal returns.
        m_demandeur = proprietaire;
        const auto oubli = qScopeGuard([this] { m_demandeur = nullptr; });
        Sablier(true);
        Load();
        // ImprimerEtat2 reports its own failures; this catch covers Load, Sablier and ShowModal.
        const ResultatEtat r = ImprimerEtat2(fichier, formule, titre, source, filtre, options);
        // An unloaded viewer stays closed: showing it would only load it again, empty.
        if (r == ResultatEtat::Pret)
            ShowModal(proprietaire);
        return r;
    } catch (const std::exception& e) {
        Sablier(false);
        MajBase::SignalerErreur(QStringLiteral("ImprimerEtat"), e);
        return ResultatEtat::Abandonne;
    }
}

ResultatEtat FenCrystalRep::ImprimerEtat2(QString& fichier, const QString& formule, const QString& titre,
                                          const QString& source, const QString& filtre,
                                          const OptionsEtat& options) {
    Q_UNUSED(formule);
    // Busy: refused without a message, an hourglass reset or an unload.
    if (occupe())
        return ResultatEtat::Abandonne;
    try {
        return preparer(fichier, titre, source, filtre, options);
    } catch (const Progression::Annulee&) {
        // Closed meanwhile: the user knows.
    } catch (const ErreurExecution& e) {
        // Shown as "<number> <description>"; any other exception as "0 <what()>".
        MsgBox(QString::number(e.numero()) + QLatin1Char(' ') + e.description());
    } catch (const std::exception& e) {
        MsgBox(QStringLiteral("0 ") + QString::fromUtf8(e.what()));
    }
    Sablier(false);
    Unload();
    return ResultatEtat::Abandonne;
}

ResultatEtat FenCrystalRep::preparer(QString& fichier, const QString& titre, const QString& source,
                                     const QString& filtre, const OptionsEtat& options) {
    const EtatGlobal& g = Global();
    Load();
    // The previous report is dropped first, so a failure below leaves no stale report to mail.
    vider();
    const bool francais = g.LangueCourante == QLatin1String("FR");
    // The requested name is kept for the request, even when fichier becomes the English twin's
    // name.
    const QString demande = fichier;
    if (!options.sansJumeau)
        fichier = ReportData::reportFile(g.CheminRapports, fichier, francais);
    ReportDefinition definition = ReportDefinition::load(g.CheminRapports, fichier);

    const FenCompteRendu::BoitesPeriode periode = FenCompteRendu::periode();
    ReportData::Request requete;
    requete.fileName = demande;
    requete.title = titre;
    requete.period = ReportData::periodLine(periode.TextDebut->text(), periode.TextFin->text(), francais);
    requete.source = source;
    requete.values = options.valeurs;
    requete.columns = definition.fieldsOf(0);
    requete.filter = filtre;
    requete.filterValues = options.valeursFiltre;
    requete.builder = options.constructeur;
    // The preview shows the last report's pages until it is painted again: out of sight meanwhile.
    CRViewer1->hide();
    const auto apercu = qScopeGuard([this] { CRViewer1->show(); });
    ReportData::Snapshot donnees;
    ReportDocument document;
    avecProgression([&](Progression& progression) {
        requete.progression = &progression;
        donnees = ReportData::read(connexion(), requete);
        // The connection is closed right after the read, so it is not held during layout and
        // painting.
        fermerConnexion();
        // Any outcome but Ready leaves the members empty, as vider left them; the outcome is
        // checked after avecProgression.
        if (donnees.outcome != ReportData::Snapshot::Outcome::Ready)
            return;
        document = ReportEngine::layout(definition, donnees.tables, &progression);
        setWindowTitle(titre);
        m_titre = titre;
        // The definition, tables and document move into the members, so they outlive this call for
        // printing, export and mail.
        m_definition = std::move(definition);
        m_tables = std::move(donnees.tables);
        m_document = std::move(document);
        // A report stopped halfway is not kept: nothing of it may be mailed afterwards.
        auto inacheve = qScopeGuard([this] { vider(); });
        afficher();
        // Stopped while the preview was painted (nothing may cross its signal).
        if (m_arret)
            throw Progression::Annulee();
        inacheve.dismiss();
    });

    // Nothing to print: the viewer is unloaded silently; the returns case shows message 27 first;
    // any other outcome reaches Pret.
    if (donnees.outcome == ReportData::Snapshot::Outcome::NothingToPrint) {
        Sablier(false);
        Unload();
        return ResultatEtat::RienAImprimer;
    }
    if (donnees.outcome == ReportData::Snapshot::Outcome::EmptyReturns) {
        MsgBox(g.msg(27));
        Sablier(false);
        Unload();
        return ResultatEtat::Abandonne;
    }
    Sablier(false);
    return ResultatEtat::Pret;
}

ReportBuilders::Periode FenCrystalRep::periodeMenu(bool lireDrapeau) const {
    // With lireDrapeau false the flag keeps its default and the texts are always read.
    ReportBuilders::Periode p;
    if (lireDrapeau) {
        p.depuisCompteRendu = Global().EtatDepuisCompteRendu;
        // Without the flag the menu's texts are not the report's: they are not even read.
        if (!p.depuisCompteRendu)
            return p;
    }
    const FenCompteRendu::BoitesPeriode boites = FenCompteRendu::periode();
    p.debut = boites.TextDebut->text();
    p.fin = boites.TextFin->text();
    return p;
}

ReportData::Builder FenCrystalRep::CreerEtatCA(const QString& instruction, const QVariantList& valeurs) {
    return ReportBuilders::etatCA(periodeMenu(true), instruction, valeurs);
}

bool FenCrystalRep::CreerEtatConsoParCentreCout(const QString& fichier, QWidget* proprietaire,
                                                std::optional<ErreurExecution>* erreur) {
    static const QString Titre = QStringLiteral("ConsoParCentreCout");
    // Cleared first, so that an error from an earlier call is never left in it.
    if (erreur)
        erreur->reset();
    // Busy: false, with the error empty and the viewer left as it is.
    if (occupe())
        return false;
    try {
        m_demandeur = proprietaire;
        const auto oubli = qScopeGuard([this] { m_demandeur = nullptr; });
        Load();
        OptionsEtat options;
        options.sansJumeau = true;
        options.constructeur = ReportBuilders::consoParCentreCout(periodeMenu(false));
        Sablier(true);
        QString nom = fichier;
        if (preparer(nom, Titre, QStringLiteral("ConsoParMachineSecteur"), QString(), options) !=
            ResultatEtat::Pret)
            return false;
        ShowModal(proprietaire);
        return true;
    } catch (const Progression::Annulee&) {
        // Closed meanwhile: nothing to say.
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CreerEtatConsoParCentreCout"), e);
        if (erreur) {
            // A foreign exception lands as number 0 with its what() text.
            const auto* notre = dynamic_cast<const ErreurExecution*>(&e);
            erreur->emplace(notre ? *notre : ErreurExecution(0, QString::fromUtf8(e.what())));
        }
    }
    // Reached only through a catch: the hourglass goes and the viewer is unloaded.
    Sablier(false);
    Unload();
    return false;
}

bool FenCrystalRep::resumePeriode(const QString& procedure,
                                  bool (*resume)(Connexion&, const ReportBuilders::Periode&)) {
    // Stays false when the connection fails.
    bool lignes = false;
    try {
        ChargerProviderDatabase();
        lignes = resume(connexion(), periodeMenu(false));
    } catch (const std::exception& e) {
        // The connection could not be opened: the routine's own failures are logged where they happen.
        MajBase::SignalerErreur(procedure, e);
    }
    // Closed on both paths, after a success and after a failure.
    fermerConnexion();
    return lignes;
}

bool FenCrystalRep::CreerEtatSuiviParHeure() {
    return resumePeriode(QStringLiteral("CreerEtatSuiviParHeure"), &ReportBuilders::CreerEtatSuiviParHeure);
}

bool FenCrystalRep::CreerEtatCAparArticle() {
    return resumePeriode(QStringLiteral("CreerEtatCAparArticle"), &ReportBuilders::CreerEtatCAparArticle);
}

ReportData::Builder FenCrystalRep::CreerEtatRemplissageMach(int machine, int nombre, QString procedure,
                                                            std::function<bool(Connexion&)> travail) {
    return ReportBuilders::CreerEtatRemplissageMach(machine, nombre, std::move(procedure),
                                                    std::move(travail));
}

void FenCrystalRep::CreerImageRPT(const QString& dossier, const QString& reference) {
    try {
        ChargerProviderDatabase();
        ReportBuilders::CreerImageRPT(connexion(), dossier, reference);
    } catch (const std::exception& e) {
        // The connection could not be opened: the picture's own failures are logged where they happen.
        MajBase::SignalerErreur(QStringLiteral("CreerImageRPT"), e);
    }
    fermerConnexion();
}

void FenCrystalRep::signaler(const QString& procedure, const std::exception& e) {
    // An ErreurExecution shows its number and description, any other exception its what() text;
    // both are logged under procedure afterwards.
    const auto* erreur = dynamic_cast<const ErreurExecution*>(&e);
    MsgBox(erreur ? QString::number(erreur->numero()) + QLatin1Char(' ') + erreur->description()
                  : QString::fromUtf8(e.what()),
           StyleMessage::OK | StyleMessage::Exclamation);
    MajBase::SignalerErreur(procedure, e);
}
