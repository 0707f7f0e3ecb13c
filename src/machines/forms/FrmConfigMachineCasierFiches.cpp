/*
 * Prints the locker window's sheets and exports its grid. Each sheet button builds a filler for
 * the work table and hands it, with a report file, a title and a data source, to imprimerFiche.
 * imprimerFiche opens the report viewer modal over the window, then draws the locker grid again if
 * it is shown. The fillers run either in a transaction on ARemplissageMachine alone or wrapped by
 * CreerEtatRemplissageMach for the list's machine. ExportCsv writes the grid's displayed text to a
 * file in the application's folder, then opens that file or, with the GSM option, mails it.
 */
#include "machines/forms/FrmConfigMachineCasier.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"
#include "desktop/forms/BoutonMultiligne.h"
#include "desktop/forms/Instance.h"
#include "db/Valeurs.h"
#include "machines/CalculRemplissageCasiers.h"
#include "reports/forms/FenCrystalRep.h"

#include <QDir>
#include <QPushButton>
#include <QTableWidget>

// The locker window's sheets, label sheet and configuration file: each sheet fills its work table in the
// viewer's transaction and opens modal over the window, which then draws its grid again.

using namespace CalculRemplissageCasiers;

// Each call adds one connection per button, so this must run once only, or each click would run
// its handler twice.
void FrmConfigMachineCasier::brancherFiches() {
    connect(CmdRmplir, &QPushButton::clicked, this, [this] { CmdRmplir_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });
    connect(Command6, &QPushButton::clicked, this, [this] { Command6_Click(); });
}

ResultatEtat FrmConfigMachineCasier::imprimerFiche(const QString& fichier, const QString& titre,
                                                   const QString& source,
                                                   const ReportData::Builder& constructeur) {
    QString nom = fichier;
    OptionsEtat options;
    options.constructeur = constructeur;
    const ResultatEtat r =
        Instance<FenCrystalRep>().ImprimerEtat(nom, QString(), titre, source, this, QString(), options);
    // Once the modal viewer has closed, the grid is read again from the database, but only while
    // the locker layout is on screen; with the list showing, nothing is redrawn.
    if (dispositionAffichee())
        LireConfigMachineColonne();
    return r;
}

void FrmConfigMachineCasier::CmdRmplir_Click() {
    // The machine and its Type are read at click time; the fillers capture them by value, so their
    // run inside the viewer does not depend on the window's later state.
    const qint32 machine = NoMachineCourante;
    const int type = static_cast<int>(Valeurs::lireEntier(champ(QStringLiteral("Type"))));
    // With QuantiteMultiple, the filler runs in a plain transaction on ARemplissageMachine, and
    // the sheet is sorted by Etage; otherwise CreerEtatRemplissageMach wraps it for the list's
    // machine with a count of 1.
    if (Global().OptionQuantiteMultiple) {
        imprimerFiche(QStringLiteral("RemplissageMachineCasierQteMulti.RPT"), CmdRmplir->text(),
                      QStringLiteral("ARemplissageMachine order by Etage"),
                      ReportData::inTransaction({QStringLiteral("ARemplissageMachine")}, [=](Connexion& c) {
                          RemplisageMachineFicheReapproQteMultiple(c, machine, type, true);
                          return true;
                      }));
        return;
    }
    imprimerFiche(QStringLiteral("RemplissageMachineCasier.RPT"), CmdRmplir->text(),
                  QStringLiteral("ARemplissageMachine"),
                  Instance<FenCrystalRep>().CreerEtatRemplissageMach(
                      machineDeLaListe(), 1, QStringLiteral("RemplissageMachine"), [=](Connexion& c) {
                          RemplisageMachineFicheReappro(c, machine, type, false);
                          return true;
                      }));
}

void FrmConfigMachineCasier::Command1_Click() {
    imprimerFiche(QStringLiteral("FicheSelectProduit.RPT"), Command1->text(),
                  QStringLiteral("ARemplissageMachine"),
                  Instance<FenCrystalRep>().CreerEtatRemplissageMach(machineDeLaListe(), 1,
                                                                     QStringLiteral("PresentationArticle")));
}

void FrmConfigMachineCasier::Command2_Click() {
    ImprimerPlancheEtiquettes();
}

void FrmConfigMachineCasier::Command3_Click() {
    // Every machine of the list; the builder is handed the last one and the count, the list stays where
    // it stands.
    const QList<CalculRemplissage::Machine> machines = machinesDeLaListe();
    // For machines 4, 7 and 9 in the list, the builder gets 9 and a count of 3; an empty list
    // falls back to machineDeLaListe() with a count of 0.
    const int derniere = machines.isEmpty() ? machineDeLaListe() : machines.last().noMachine;
    // laissees is captured by reference and read after imprimerFiche returns, so the filler must
    // have run by then; the machines left out are reported only when the sheet ended Pret.
    QList<qint32> laissees;
    const ResultatEtat r = imprimerFiche(
        QStringLiteral("RemplissageMachineGlobal.RPT"), QStringLiteral("Fiche global de réapprovisionnement"),
        QStringLiteral("ARemplissageMachine"),
        Instance<FenCrystalRep>().CreerEtatRemplissageMach(
            derniere, static_cast<int>(machines.size()), QStringLiteral("RemplissageMachine"),
            [machines, &laissees](Connexion& c) {
                laissees = RemplissageMachineGlobal(c, machines);
                return true;
            }));
    if (r == ResultatEtat::Pret)
        signalerMachinesLaissees(laissees);
}

void FrmConfigMachineCasier::Command4_Click() {
    const qint32 machine = NoMachineCourante;
    const bool quantiteMultiple = Global().OptionQuantiteMultiple;
    // The count handed to the builder is the record count of the window's machine list, not 1.
    imprimerFiche(QStringLiteral("RemplissageMachineGlobalTotalArt.RPT"), Command4->text(),
                  QStringLiteral("ARemplissageMachine"),
                  Instance<FenCrystalRep>().CreerEtatRemplissageMach(
                      machineDeLaListe(), Adodc1.RecordCount(), QStringLiteral("RemplissageMachine"),
                      [=](Connexion& c) {
                          RemplisageMachine(c, machine, quantiteMultiple);
                          return true;
                      }));
}

void FrmConfigMachineCasier::ImprimerPlancheEtiquettes() {
    // The cells as the grid holds them now; no label: no sheet and no message.
    const GrilleCasiers::Table<qint64> references = Grille.tables.ReferenceCase;
    const qint32 machine = NoMachineCourante;
    const int lignes = MSFlexGrid1->rowCount(), colonnes = MSFlexGrid1->columnCount();
    imprimerFiche(QStringLiteral("FicheImageProduit.RPT"),
                  QStringLiteral("Etiquette - Avery L7161 - 63,5 x 46,6 mm"),
                  QStringLiteral("ARemplissageMachine order by etage"),
                  Instance<FenCrystalRep>().CreerEtatRemplissageMach(
                      machineDeLaListe(), 1, QStringLiteral("RemplissageMachine"), [=](Connexion& c) {
                          // Unlike the other fillers, this one returns PlancheEtiquettes's own
                          // result instead of true.
                          return PlancheEtiquettes(c, machine, references, lignes, colonnes);
                      }));
}

void FrmConfigMachineCasier::Command6_Click() {
    ExportCsv();
}

void FrmConfigMachineCasier::ExportCsv() {
    // For machine 12, this gives ConfigMachine12.csv in the application's folder; a later export
    // overwrites it.
    const QString chemin = QDir(FnWendrox::CheminApplication())
                               .filePath(QStringLiteral("ConfigMachine%1.csv").arg(NoMachineCourante));
    try {
        // The grid as displayed, its caption row and column included.
        QList<QStringList> cellules;
        cellules.reserve(MSFlexGrid1->rowCount());
        for (int r = 0; r < MSFlexGrid1->rowCount(); ++r) {
            QStringList ligne;
            ligne.reserve(MSFlexGrid1->columnCount());
            for (int c = 0; c < MSFlexGrid1->columnCount(); ++c) {
                const QTableWidgetItem* item = MSFlexGrid1->item(r, c);
                // A cell without an item gives an empty field, so every line keeps as many fields
                // as the grid has columns.
                ligne.append(item ? item->text() : QString());
            }
            cellules.append(std::move(ligne));
        }
        ExporterConfigurationCsv(chemin, cellules);
        // Without the GSM option, the file is opened and no message is shown; with it, the file is
        // mailed and the end message is shown only after a send that succeeded.
        if (!Global().OptionVersionGSM) {
            OuvrirFichierEcrit(chemin);
            return;
        }
        const ResultatEnvoi envoi = Instance<FenCrystalRep>().EnvoyerEmail(
            QStringLiteral("Configuration distributeur automatique d'E.P.I. : "), QString(), chemin);
        // A failed send throws its own error, so the catch below shows its number and description
        // in the same way as an error from the export.
        if (!envoi.envoye())
            throw *envoi.erreur;
        MsgBox(QStringLiteral("Opération terminée !"));
    } catch (const ErreurExecution& e) {
        MsgBox(QString::number(e.numero()) + u' ' + e.description());
    }
}
