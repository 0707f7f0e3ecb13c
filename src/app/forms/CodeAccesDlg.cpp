/*
 * Asks for a password and records in AccesValide whether it was accepted. In check mode, Ok
 * compares Text1 with whatever MotPasseSociete returns, which by default is the main window's
 * company password. Three wrong tries since the last Form_Load end the session with code 0.
 * NouveauMDP switches to new-password mode: it shows the confirmation pair and keeps Ok enabled
 * only while both boxes match. Form_Load resets the mode and the counters, Form_Activate empties
 * and focuses Text1, and Enter released in Text1 acts like Ok.
 */
#include "app/forms/CodeAccesDlg.h"

#include "app/forms/FrmPrincipal.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"
#include "desktop/forms/Centrage.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CodeAccesDlg::CodeAccesDlg(QWidget* parent) : FormBase(QStringLiteral("CodeAccesDlg"), parent, Qt::Dialog) {
    setWindowTitle(QStringLiteral("Contrôle d'accès"));
    setMasqueALaFermeture(true);

    Label1 = new QLabel(QStringLiteral("Entrez le mot de passe:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setEchoMode(QLineEdit::Password);
    Label2 = new QLabel(QStringLiteral("Confirmez le mot de passe:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2 = new QLineEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setEchoMode(QLineEdit::Password);
    Command1 = new QPushButton(QStringLiteral("Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command1->setMinimumWidth(90);
    Command2->setMinimumWidth(90);
    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);

    auto* grille = new QGridLayout(this);
    grille->setContentsMargins(16, 14, 16, 14);
    grille->setVerticalSpacing(6);
    grille->addWidget(Label1, 0, 0);
    grille->addWidget(Text1, 1, 0);
    grille->addWidget(Label2, 2, 0);
    grille->addWidget(Text2, 3, 0);
    grille->addWidget(Command1, 1, 1);
    grille->addWidget(Command2, 3, 1);
    grille->setColumnMinimumWidth(0, 240);
    grille->setHorizontalSpacing(14);
    // The confirmation pair stays hidden until NouveauMDP shows it; check mode needs only Text1.
    Label2->hide();
    Text2->hide();

    // Text1's keys pass through eventFilter so that Enter can trigger Ok.
    Text1->installEventFilter(this);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    setBoutonAnnuler(Command2);
    connect(Text2, &QLineEdit::textChanged, this, [this] { Text2_Change(); });

    // Called afresh on each Ok, so the main window's record is read at that moment; if the record
    // is not loaded, motPasseSociete throws, and that error leaves Command1_Click.
    MotPasseSociete = [] { return frmPrincipal().motPasseSociete(); };
}

// In new-password mode this is the new password, meaningful once AccesValide is true.
QString CodeAccesDlg::MDP() const {
    return Text1->text();
}

// Text1 is emptied but Text2 is not, so Ok starts enabled only when Text2 is empty too.
void CodeAccesDlg::NouveauMDP() {
    Text1->clear();
    Label1->setText(QStringLiteral("Entrez le nouveau mot de passe:"));
    Text2->show();
    Label2->show();
    ModeNouveauMDP = true;
    Command1->setEnabled(Text1->text() == Text2->text());
}

// Because the failed-try counter is reset here, a dialog loaded again after three failures gets
// three fresh tries.
void CodeAccesDlg::Form_Load() {
    ModeNouveauMDP = false;
    AccesValide = false;
    EssaisRates = 0;
    adjustSize();
    FonctionUtilitaires::CentrerSurEcran(this);
}

void CodeAccesDlg::Form_Activate() {
    Text1->clear();
    Text1->setFocus();
}

// Only key events on Text1 are handled here. The base filter still sees them first, and its result
// is returned unchanged, so no key is swallowed.
bool CodeAccesDlg::eventFilter(QObject* objet, QEvent* e) {
    const bool touche = e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease;
    if (objet != Text1 || !touche)
        return FormBase::eventFilter(objet, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool entree = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool resultat = FormBase::eventFilter(objet, e);
    // Auto-repeat is ignored and the action happens on release, so holding Enter gives a single
    // Ok.
    if (entree && !k->isAutoRepeat()) {
        if (e->type() == QEvent::KeyPress) {
            m_entreeEnfonceeDansText1 = true;
        } else if (m_entreeEnfonceeDansText1) {
            m_entreeEnfonceeDansText1 = false;
            Command1_Click();
        }
    }
    return resultat;
}

void CodeAccesDlg::Command1_Click() {
    // New-password mode only records whether both entries match and hides; nothing is checked
    // against the stored password.
    if (ModeNouveauMDP) {
        AccesValide = Text1->text() == Text2->text();
        Hide();
        return;
    }
    // With no source set, or with a Null password field, the expected value is a null QVariant,
    // which never matches, so every try counts as a failure.
    const QVariant attendu = MotPasseSociete ? MotPasseSociete() : QVariant();
    if (!attendu.isNull() && Text1->text() == attendu.toString()) {
        AccesValide = true;
        Hide();
        return;
    }
    MsgBox(QStringLiteral("Mot de passe incorect !"), StyleMessage::OK);
    ++EssaisRates;
    // On the third failure the session ends with code 0, and the dialog then hides with
    // AccesValide false.
    if (EssaisRates >= 3) {
        AccesValide = false;
        Session().terminer(0);
        Hide();
        return;
    }
    // Below the limit the dialog stays open with Text1 emptied for another try.
    Text1->clear();
    Text1->setFocus();
}

void CodeAccesDlg::Command2_Click() {
    AccesValide = false;
    Hide();
}

void CodeAccesDlg::Text2_Change() {
    if (ModeNouveauMDP)
        Command1->setEnabled(Text1->text() == Text2->text());
}

// Created with no parent on the first call; every caller shares this one dialog and its state.
CodeAccesDlg& codeAccesDlg() {
    static CodeAccesDlg* instance = new CodeAccesDlg;
    return *instance;
}
