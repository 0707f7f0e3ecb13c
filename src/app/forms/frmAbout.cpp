/*
 * Builds the about dialog from an icon, a title, a version, a notice, a clickable web address, an
 * updater button and OK. The constructor lays out the widgets, and Form_Load fills in the product
 * name and version from build macros before sizing and centring the form. A click on the address
 * label is caught by eventFilter rather than by Qt's link handling, and it opens the address
 * through the session. The updater button starts the updater found in the program folder and ends
 * the program only when that start succeeds. Shift+F1 on key release opens the settings file, and
 * each release is handled once.
 */
#include "app/forms/frmAbout.h"

#include "Version.h"
#include "app/CheminsProgramme.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/ServiceSession.h"
#include "desktop/forms/Centrage.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// Every widget is created with the form as its parent, so Qt's object tree deletes them with the
// form.
frmAbout::frmAbout(QWidget* parent) : FormBase(QStringLiteral("frmAbout"), parent, Qt::Dialog) {
    // Translated only through F12.
    setTraductionActivation(false);
    setWindowTitle(QStringLiteral("A propos de"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The icon comes from the current style's standard information icon, drawn at 48 by 48 pixels,
    // so no image file is needed.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    QFont titre = lblTitle->font();
    titre.setPointSize(titre.pointSize() + 3);
    titre.setBold(true);
    lblTitle->setFont(titre);

    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setFrameShape(QFrame::StyledPanel);
    lblDisclaimer->setMargin(6);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setText(QStringLiteral(
        "Avertissement : ce logiciel est protégé par le droit d'auteur et les traités internationaux. "
        "Toute reproduction ou diffusion non autorisée de ce logiciel, ou d'une partie de celui-ci, "
        "expose son auteur à des poursuites."));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Qt's own link handling is switched off. A release on the label is caught by the event filter
    // installed below, which opens the address through the session.
    Label1->setText(QStringLiteral("<a href=\"%1\">www.dorvane.fr</a>").arg(adresseWeb()));
    Label1->setTextInteractionFlags(Qt::NoTextInteraction);
    Label1->setCursor(Qt::PointingHandCursor);
    Label1->installEventFilter(this);

    Command1 = new QPushButton(QStringLiteral("Téléchargement de mise à jour"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setMinimumWidth(100);

    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(16, 16, 16, 14);
    grille->setHorizontalSpacing(16);
    // The icon spans rows 0 to 2 of column 0. The title, version and link go in column 1, the
    // notice takes row 3 across both columns, and the buttons take row 4.
    grille->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    grille->addWidget(lblTitle, 0, 1);
    grille->addWidget(lblVersion, 1, 1);
    grille->addWidget(Label1, 2, 1);
    grille->addWidget(lblDisclaimer, 3, 0, 1, 2);
    auto* boutons = new QHBoxLayout;
    boutons->addWidget(Command1);
    boutons->addStretch(1);
    boutons->addWidget(cmdOK);
    grille->addLayout(boutons, 4, 0, 1, 2);
    setMinimumWidth(520);
    // The height fits five lines plus the 6-pixel margin on each side. With a line spacing of 16
    // this gives 16 × 5 + 12 = 92 pixels.
    lblDisclaimer->setMinimumHeight(lblDisclaimer->fontMetrics().lineSpacing() * 5 + 12);

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    setBoutonAnnuler(cmdOK);
}

QString frmAbout::adresseWeb() {
    return QStringLiteral("https://www.dorvane.fr");
}

// The name without extension is tried first, and "DVUpdate.exe" only when that finds nothing.
QString frmAbout::cheminMiseAJour() {
    const QString dossier = FnWendrox::CheminApplication();
    QString chemin = CheminsProgramme::fichierDuDossier(dossier, QStringLiteral("DVUpdate"));
    if (chemin.isEmpty())
        chemin = CheminsProgramme::fichierDuDossier(dossier, QStringLiteral("DVUpdate.exe"));
    return chemin;
}

void frmAbout::Form_Load() {
    setWindowTitle(QStringLiteral("A propos de ") + QStringLiteral(DORVANE_PRODUCT_NAME));
    // The three version macros are joined with dots, so 3, 2 and 1 give "Version 3.2.1".
    lblVersion->setText(QStringLiteral("Version %1.%2.%3")
                            .arg(DORVANE_VERSION_MAJOR)
                            .arg(DORVANE_VERSION_MINOR)
                            .arg(DORVANE_VERSION_PATCH));
    lblTitle->setText(QStringLiteral(DORVANE_FILE_DESCRIPTION));
    // Sized once the texts are in: the description wraps over two lines.
    adjustSize();
    FonctionUtilitaires::CentrerForm(this);
}

void frmAbout::Command1_Click() {
    // When no updater is found, the click does nothing and shows no message.
    const QString chemin = cheminMiseAJour();
    if (chemin.isEmpty())
        return;
    // End only when the updater really runs: a failed start must not leave the user without the program.
    if (Session().demarrerProgramme(chemin))
        Session().terminer(0);
}

void frmAbout::cmdOK_Click() {
    Unload();
}

void frmAbout::Label1_Click() {
    Session().ouvrirDocument(adresseWeb());
}

void frmAbout::Form_KeyUp(QKeyEvent* e) {
    // Only Shift+F1 passes. The keypad flag is masked out, but any other extra modifier is
    // rejected, so Ctrl+Shift+F1 does nothing.
    if (e->key() != Qt::Key_F1 || (e->modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier)
        return;
    // A release the focused control ignores reaches the preview again on its way to the form: one
    // release opens one editor.
    if (e == m_derniereTouche && e->timestamp() == m_horodatageTouche)
        return;
    // A release is identified by its pointer together with its timestamp. A later event object
    // could reuse the same address, but it would carry a different timestamp.
    m_derniereTouche = e;
    m_horodatageTouche = e->timestamp();
    Session().ouvrirDocument(
        FnWendrox::CheminDansDossier(FnWendrox::CheminApplication(), QStringLiteral("automat.ini")));
}

bool frmAbout::eventFilter(QObject* objet, QEvent* e) {
    // The release on the label is consumed (true is returned) so the label does not handle it
    // again. Every other event goes on to FormBase.
    if (objet == Label1 && e->type() == QEvent::MouseButtonRelease) {
        Label1_Click();
        return true;
    }
    return FormBase::eventFilter(objet, e);
}
