// The hand-out: the selected article given to the selected employee, recorded in the journal and taken
// from the reserve, after a question from the save button or at once from F11.
#include "counter/forms/FenComptoir.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "counter/EnregistrerVente.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int MsgConfirmation = 25;
constexpr int MsgSelectionIncomplete = 34;

// The reader's timer waits while a box is open: its nested event loop would otherwise let the timer write
// another badge under the question, and the hand-out would go to an employee nobody confirmed.
class PauseLecteur {
public:
    explicit PauseLecteur(FenComptoir& f) : m_f(f), m_actif(f.TimerLecteurComptoir->isActive()) {
        m_f.TimerLecteurComptoir->stop();
    }
    ~PauseLecteur() {
        if (m_actif && m_f.estCharge())
            m_f.TimerLecteurComptoir->start();
    }
    PauseLecteur(const PauseLecteur&) = delete;
    PauseLecteur& operator=(const PauseLecteur&) = delete;

private:
    FenComptoir& m_f;
    bool m_actif;
};

void montrerErreur(const ErreurExecution& e) {
    MsgBox(FormBase::messageErreur(e));
}

} // namespace

void FenComptoir::connecterRemise() {
    connect(CmdSave, &QPushButton::clicked, this, [this] { CmdSave_Click(); });
}

void FenComptoir::CmdSave_Click() {
    const PauseLecteur pause(*this);
    const QString question =
        Global().msg(MsgConfirmation) + QStringLiteral("\r\n") + Label2[9]->text() + u' ' + Label2[3]->text();
    if (MsgBox(question, StyleMessage::YesNo) != Reponse::Oui)
        return;
    const AvecSablier sablier;
    EffectuerRemiseArticle();
}

void FenComptoir::EffectuerRemiseArticle() {
    const PauseLecteur pause(*this);
    // The previous hand-out's "ENREGISTREMENT OK" never stands beside this one's outcome: only a hand-out
    // that succeeds shows it again.
    LabelMessage->hide();
    if (!SalarieSelectionne || !ArticleSelectionne) {
        MsgBox(QStringLiteral("Erreur\r\n") + Global().msg(MsgSelectionIncomplete));
        return;
    }
    ValeursVente vente;
    try {
        vente = ValeursCourantes(*RsSalaries, *RsArticles);
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("EffectuerRemiseArticle"), e);
        montrerErreur(e);
        return;
    }
    // A failure writes nothing: the card and the quantity stay for another try.
    try {
        EnregistrerVente(connexion(), vente, QuantiteVente(TextQte->text()));
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("EnregistrerVente"), e);
        // The answer to the write was lost: the employee's withdrawals are read again before the box, so
        // that the grid under it shows whether this one was written; the box says so only when it does.
        QString texte = FormBase::messageErreur(e);
        if (e.numero() == ErreurExecution::IssueInconnue &&
            RelireApresIssueInconnue(Valeurs::lireTexte(vente.NoBadge)))
            texte += QStringLiteral(" La liste est relue pour le montrer.");
        MsgBox(texte);
        return;
    }
    AfficherMessage(QStringLiteral("ENREGISTREMENT OK"));
}

bool FenComptoir::RelireApresIssueInconnue(const QString& badge) {
    try {
        RafraichirHistorique();
    } catch (const ErreurExecution& e) {
        // Still out of reach: the grid shows nothing rather than a list that may lack the withdrawal.
        FermerHistorique();
        MajBase::SignalerErreur(QStringLiteral("AfficherHistorique"), e);
        return false;
    }
    // The grid is the badge box's history: another employee's (a name found by its beginning leaves
    // the box as it was) or none shows nothing of this withdrawal.
    return !badge.isEmpty() && TextUtilisateur->text() == badge;
}

void FenComptoir::AfficherMessage(const QString& texte) {
    LabelMessage->setText(texte);
    LabelMessage->show();
}
