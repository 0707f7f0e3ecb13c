// The counter's employee: found by badge (typed or read), by name, or stepped through in name order.
// A box written here runs that box's own search, as typing does, whenever its text changes; the searches
// therefore run into each other and stop once the two boxes agree with the list.
#include "counter/forms/FenComptoir.h"

#include "common/EtatGlobal.h"
#include "common/FonctionUtilitaires.h"
#include "common/LecteurTag.h"
#include "desktop/forms/SpinButton.h"
#include "counter/SelectionSalarie.h"
#include "db/Recordset.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {

constexpr int LecteurSansContact = 6;

} // namespace

std::optional<QString> FenComptoir::texteNonNul(const Recordset& rs, const QString& champ) {
    const QVariant v = rs.Field(champ);
    if (v.isNull())
        return std::nullopt;
    return FonctionUtilitaires::ConvertNullStr(v);
}

void FenComptoir::connecterSalarie() {
    connect(TextUtilisateur, &QLineEdit::textChanged, this, [this] { TextSalarie_Change(TextUtilisateur); });
    connect(TextNom, &QLineEdit::textChanged, this, [this] { TextSalarie_Change(TextNom); });
    connect(SpinButton1, &SpinButton::SpinUp, this, [this] { SpinButton1_SpinUp(); });
    connect(SpinButton1, &SpinButton::SpinDown, this, [this] { SpinButton1_SpinDown(); });
    connect(TimerLecteurComptoir, &QTimer::timeout, this, [this] { TimerLecteurComptoir_Timer(); });
}

void FenComptoir::FermerHistorique() {
    if (RsHistorique->IsOpen())
        RsHistorique->Close();
}

void FenComptoir::AfficherSalarie() {
    if (RsSalaries->IsBOF() || RsSalaries->IsEOF())
        return;
    for (const SelectionSalarie::ChampCarte& c : SelectionSalarie::Carte())
        if (const auto texte = texteNonNul(*RsSalaries, c.champ))
            Label2[c.label]->setText(*texte);
}

void FenComptoir::ViderCarte() {
    for (const SelectionSalarie::ChampCarte& c : SelectionSalarie::Carte())
        Label2[c.label]->clear();
}

void FenComptoir::TextSalarie_Change(QLineEdit* boite) {
    using SelectionSalarie::Resultat;
    // The badge box finds the badge, the name box the first name that begins with its text; each one
    // writes the other box.
    const bool parBadge = boite == TextUtilisateur;
    QLineEdit* autre = parBadge ? TextNom : TextUtilisateur;
    SalarieSelectionne = false;
    LabelMessage->hide();
    FermerHistorique();
    if (!RsSalaries->IsOpen() || RsSalaries->RecordCount() == 0)
        return;
    // The text as typed: a quote is a character like any other.
    const Resultat trouve = parBadge ? SelectionSalarie::ChercherBadge(*RsSalaries, boite->text())
                                     : SelectionSalarie::ChercherNom(*RsSalaries, boite->text());
    switch (trouve) {
    case Resultat::Aucun:
        autre->clear();
        ViderCarte();
        // Nobody, whatever the search of the box just emptied decided.
        SalarieSelectionne = false;
        return;
    case Resultat::Exact:
        // The name to the name box, or the badge to the badge box (whose search fills the card too).
        if (const auto texte =
                texteNonNul(*RsSalaries, parBadge ? QStringLiteral("NOM") : QStringLiteral("NoBadge")))
            autre->setText(*texte);
        break;
    case Resultat::Approche:
        // A wildcard reached another badge: nobody is selected and the name stays. The start of a name
        // shows its first employee and selects them, the badge box left as it was.
        if (parBadge)
            return;
        break;
    }
    AfficherSalarie();
    SalarieSelectionne = true;
}

void FenComptoir::TextUtilisateur_KeyUp(QKeyEvent* e) {
    // Enter goes on to the article, the next box in tab order.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        focusNextChild();
}

void FenComptoir::SpinButton1_SpinUp() {
    avancer(false);
}

void FenComptoir::SpinButton1_SpinDown() {
    avancer(true);
}

void FenComptoir::avancer(bool suivant) {
    FermerHistorique();
    // An empty list has no row to step to, nor a first one to come back to.
    if (!RsSalaries->IsOpen() || RsSalaries->RecordCount() == 0)
        return;
    using SelectionSalarie::Sens;
    if (!SelectionSalarie::Avancer(*RsSalaries, suivant ? Sens::Suivant : Sens::Precedent)) {
        TextNom->clear();
        TextUtilisateur->clear();
        ViderCarte();
        RsSalaries->MoveFirst();
        SalarieSelectionne = false;
        return;
    }
    // Each write searches again and may move to the first employee of that name: the badge is read from
    // the row the name's search left current.
    if (const auto nom = texteNonNul(*RsSalaries, QStringLiteral("NOM")))
        TextNom->setText(*nom);
    if (const auto badge = texteNonNul(*RsSalaries, QStringLiteral("NoBadge")))
        TextUtilisateur->setText(*badge);
    AfficherSalarie();
}

void FenComptoir::TimerLecteurComptoir_Timer() {
    if (Global().TypeLecteurBadge != LecteurSansContact)
        return;
    const QString tag = LecteurTagCourant().LireTagACR120();
    // A tag left on the reader is read again every second: only a new one is written.
    if (tag.isEmpty() || tag == TextUtilisateur->text())
        return;
    TextUtilisateur->setText(tag);
    TextReference->setFocus();
}
