// The employee's own profile (made with the profile form), the quota lines of the current employee's
// profile under the card with the size warning, and the consumption report of the current employee.
#include "staff/forms/FrmUtilisateur.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MODTranslate.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/Calendrier.h"
#include "desktop/forms/ColonnesAuxLegendes.h"
#include "desktop/forms/Instance.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/RecordsetModel.h"
#include "db/Valeurs.h"
#include "reports/forms/FenCompteRendu.h"
#include "reports/forms/FenCrystalRep.h"
#include "staff/ConsoSalarie.h"
#include "staff/forms/FenQuota.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// Column 0 holds the line's key, out of sight, so that the grid's caption keys 1 to 5 land on their
// columns.
const char* const ColonnesDetail[][2] = {
    {"NoLigne", "NoLigne"},         {"RefArticle", "Réf. Article"}, {"CodeArticle", "Code Article"},
    {"Designation", "Désignation"}, {"Taille", "Taille"},           {"QtePermise", "Quota"},
    {"Periodicite", "Periodicité"},
};
// Index of the "Designation" entry in ColonnesDetail; if the table's order changes, this must move
// with it.
constexpr int ColonneDesignation = 3;

QString texte(const QVariant& v) {
    return Valeurs::lireTexte(v);
}

// An ErreurExecution gives its own description; any other std::exception falls back to what(),
// read as UTF-8.
QString description(const std::exception& e) {
    const auto* erreur = dynamic_cast<const ErreurExecution*>(&e);
    return erreur ? erreur->description() : QString::fromUtf8(e.what());
}

} // namespace

// Splits the table into field names and captions for the model, then sets formats by column: 1, 2
// and 5 (RefArticle, CodeArticle, QtePermise) as integers, 3 and 4 (Designation, Taille) as text,
// and 6 (Periodicite) through a motif ending in " Jours". Column 0 gets no format, being hidden.
void FrmUtilisateur::construireDetailProfil() {
    QStringList champs, legendes;
    for (const auto& c : ColonnesDetail) {
        champs << QLatin1String(c[0]);
        legendes << QString::fromUtf8(c[1]);
    }
    ModeleDetail->setColonnes(champs, legendes);
    for (int c : {1, 2, 5})
        ModeleDetail->setFormat(c, RecordsetModel::Format::Entier);
    for (int c : {3, 4})
        ModeleDetail->setFormat(c, RecordsetModel::Format::Texte);
    ModeleDetail->setMotif(6, QStringLiteral("#### Jours"));
    // Every caption whole, in any language; the designation takes the rest.
    m_colonnesDetail = new ColonnesAuxLegendes(DBGrid2, ColonneDesignation);
    DBGrid2->setColumnHidden(0, true);

    connect(CmdQuota, &QPushButton::clicked, this, [this] { CmdQuota_Click(); });
    connect(CmdConso, &QPushButton::clicked, this, [this] { CmdConso_Click(); });
    connect(CmdPeriode, &QToolButton::clicked, this, [this] { CmdPeriode_Click(); });
}

// Does nothing without an open connection, an open list or a current row (AbsolutePosition below
// zero). Otherwise it reloads data2 with the lines of the profile whose key is the row's Quota
// field, then sets the caption and the size warning.
void FrmUtilisateur::AfficherDetailProfil() {
    Connexion* c = connexionOuverte();
    const Recordset& rs = *data1;
    if (!c || !rs.IsOpen() || rs.AbsolutePosition() < 0)
        return;
    const EtatGlobal& g = Global();
    try {
        ConsoSalarie::OuvrirDetailProfil(*c, *data2, rs.Field(QStringLiteral("Quota")));
        // A new set of rows shows every column again.
        DBGrid2->setColumnHidden(0, true);
        m_colonnesDetail->ajuster();
        // The caption comes from the language file under "Grid", or "Détail profil " when absent;
        // the profile's name follows after one more blank.
        const QString legende = MODTranslate::LireTraduction(g.FichierLangue, QStringLiteral("Grid"),
                                                             QStringLiteral("FrmUtilisateur.DBGrid2.Caption"),
                                                             QStringLiteral("Détail profil "));
        LegendeDBGrid2->setText(legende + u' ' + texte(rs.Field(QStringLiteral("Profile"))));
        // A profile without a line leaves the warning as it was.
        const std::optional<bool> manque = ConsoSalarie::TailleManquante(
            *data2, rs.Field(QStringLiteral("TailleChaussure")), rs.Field(QStringLiteral("OrdreM")),
            g.FamilleChaussures, g.FamilleGants);
        // A known answer sets the warning: true shows Label3, false hides it.
        if (manque)
            Label3->setVisible(*manque);
    } catch (const std::exception& e) {
        // Logged under the failure's own description.
        MajBase::SignalerErreur(description(e), e);
    }
}

// Asks for confirmation, then has FenQuota build a profile for this employee from their badge
// number. The outcome is kept in the form's fields ErreurProfilSalarie and NouveauNoQuota; once
// the quota window closes, a created profile is written into the employee's Quota field.
void FrmUtilisateur::CmdQuota_Click() {
    const EtatGlobal& g = Global();
    Recordset& rs = *data1;
    if (!rs.IsOpen() || rs.AbsolutePosition() < 0)
        return;
    if (MsgBox(QStringLiteral("Vous allez créer un profile spécifique pour le salarié: ") +
                   texte(rs.Field(QStringLiteral("Nom"))) + QStringLiteral("\r\nVeuillez confirmer !"),
               StyleMessage::YesNo | StyleMessage::Exclamation, g.msg(22)) != Reponse::Oui)
        return;
    try {
        FenQuota& profils = Instance<FenQuota>();
        profils.Load();
        profils.DepuisFicheSalarie = true;
        // UniqueConnection keeps repeated clicks on the same FenQuota instance from connecting
        // FenQuota_fermee twice, so each close rereads the list once.
        connect(&profils, &FenQuota::fermee, this, &FrmUtilisateur::FenQuota_fermee, Qt::UniqueConnection);
        // The row is found again by its key: the list is read again meanwhile.
        const QVariant salarie = rs.Field(QStringLiteral("IdUtilisateur"));
        const ResultatProfilSalarie r =
            profils.AjoutProfileSalarie(texte(rs.Field(QStringLiteral("NoBadge"))));
        // Refuse sets the error flag to 1 and Cree keeps the new profile number; any other issue
        // leaves NouveauNoQuota at 0, so nothing is written after the modal window.
        ErreurProfilSalarie = r.issue == ResultatProfilSalarie::Issue::Refuse ? 1 : 0;
        NouveauNoQuota = r.issue == ResultatProfilSalarie::Issue::Cree ? r.noQuota : 0;
        // A refused profile: the flag is reset, FenQuota unloaded, this form shown again, and
        // message 13 given.
        if (ErreurProfilSalarie == 1) {
            ErreurProfilSalarie = 0;
            profils.Unload();
            Show();
            MsgBox(g.msg(13), StyleMessage::Exclamation, QStringLiteral("Erreur"));
            return;
        }
        if (r.issue == ResultatProfilSalarie::Issue::Echec) {
            profils.Unload();
            MsgBox(r.description, StyleMessage::Exclamation, QStringLiteral("Erreur"));
            return;
        }
        profils.ShowModal(this);
        // The new profile is the employee's, even with no article in it.
        if (NouveauNoQuota != 0) {
            // Searched from the first row; a missing employee throws ErreurBase, which the outer
            // handler logs and shows.
            if (!rs.Find(QStringLiteral("IdUtilisateur"), Recordset::Comparaison::Egal, salarie,
                         Recordset::Depart::Premier))
                throw ErreurExecution(ErreurExecution::ErreurBase,
                                      QStringLiteral("Le salarié n'est plus dans la liste"),
                                      QStringLiteral("CmdQuota_Click"));
            rs.SetField(QStringLiteral("Quota"), NouveauNoQuota);
            // A failed Update drops the pending change before rethrowing, so the row is not left
            // in edit mode with the new quota.
            try {
                rs.Update();
            } catch (const ErreurExecution&) {
                rs.CancelUpdate();
                throw;
            }
            // Read again on that row: the profile's name and its detail.
            rs.Requery();
        }
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdQuota_Click"), e);
        MsgBox(description(e), StyleMessage::Exclamation, QStringLiteral("Erreur"));
    }
    NouveauNoQuota = 0;
}

// Connected in CmdQuota_Click: shows this form again and rereads the list, so a profile made in
// FenQuota appears; a failure is only logged.
void FrmUtilisateur::FenQuota_fermee() {
    Show();
    try {
        if (data1->IsOpen())
            data1->Requery();
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("FenQuota_fermee"), e);
    }
}

void FrmUtilisateur::CmdConso_Click() {
    const EtatGlobal& g = Global();
    const Recordset& rs = *data1;
    if (!rs.IsOpen() || rs.AbsolutePosition() < 0)
        return;
    const QString nom = texte(rs.Field(QStringLiteral("Nom")));
    const QString prenom = texte(rs.Field(QStringLiteral("Prenom")));
    // With no period chosen yet, the period runs from "01/01/" followed by the current year up to
    // today, both kept as text.
    if (DebutPeriode.isEmpty()) {
        const QDate aujourdhui = QDate::currentDate();
        DebutPeriode = QStringLiteral("01/01/") + QString::number(aujourdhui.year());
        FinPeriode = DateTexte::ecrire(aujourdhui);
    }
    struct FinSablier {
        ~FinSablier() { FormBase::Sablier(false); }
    } finSablier;
    try {
        const FenCompteRendu::BoitesPeriode periode = FenCompteRendu::periode();
        periode.TextDebut->setText(DebutPeriode);
        periode.TextFin->setText(FinPeriode);
        Sablier(true);
        ConsoSalarie::DemandeConso demande;
        demande.nom = nom;
        demande.prenom = prenom;
        demande.debut = Valeurs::debutPeriode(DateTexte::lire(DebutPeriode));
        demande.fin = Valeurs::finPeriode(DateTexte::lire(FinPeriode));
        demande.versionGSM = g.OptionVersionGSM;
        // A failure of the builder is logged here and shown by the viewer; CA is then as it was.
        OptionsEtat options;
        // The builder fills the CA table through ConsoSalarie::RemplirCA from the request, passing
        // the viewer's lecture callback through; the report then reads CA.
        options.constructeur = ReportData::logged(
            QStringLiteral("CmdConso_Click"),
            [&](Connexion& c, const std::function<void()>& lecture, const ReportData::ReadColumns&) {
                return ConsoSalarie::RemplirCA(c, demande, lecture);
            });
        FenCrystalRep& viewer = Instance<FenCrystalRep>();
        viewer.Load();
        QString fichier = QStringLiteral("ConsUnSalarie.rpt");
        // The caption is the button's own text, then the name and first name; the rows are CA's,
        // ordered by Reference.
        const ResultatEtat resultat = viewer.ImprimerEtat2(
            fichier, QString(), CmdConso->text() + u' ' + nom + u' ' + prenom,
            QStringLiteral("select * from CA order by CA.Reference"), QString(), options);
        Sablier(false);
        // Pret opens the viewer modal and RienAImprimer shows message 27; any other result shows
        // nothing here.
        if (resultat == ResultatEtat::Pret)
            viewer.ShowModal(this);
        else if (resultat == ResultatEtat::RienAImprimer)
            MsgBox(g.msg(27), StyleMessage::Exclamation);
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("CmdConso_Click"), e);
    }
}

// After the calendar closes, the period is taken from the global DateDebut and DateFin as text,
// and the consumption report is run again at once with it.
void FrmUtilisateur::CmdPeriode_Click() {
    Instance<Calendrier>().ShowModal();
    const EtatGlobal& g = Global();
    DebutPeriode = DateTexte::ecrire(g.DateDebut.date());
    FinPeriode = DateTexte::ecrire(g.DateFin.date());
    CmdConso_Click();
}
