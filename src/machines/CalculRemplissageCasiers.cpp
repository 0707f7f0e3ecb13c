/*
 * Computes the locker machines' refill sheets and label rows, which go into TRemplissageMachine
 * through CalculRemplissage::EcrireTravail or straight into ARemplissageMachine, and exports the
 * locker grid as a CSV file. The sheets read the machine's units per article through
 * StockMachineParArticle and turn stored locker numbers into grid rows with LigneCasier and
 * CasiersParColonne. Each computation runs inside sousLeNom, so its failure is logged under its
 * name before it propagates.
 */
#include "machines/CalculRemplissageCasiers.h"

#include "common/ChampCSV.h"
#include "common/EchecEcriture.h"
#include "common/ErreurExecution.h"
#include "common/MajBase.h"
#include "common/PageDeCode.h"
#include "db/Connexion.h"
#include "db/InsertionParLots.h"
#include "db/Valeurs.h"
#include "machines/ModeleMachine.h"

#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <functional>

namespace CalculRemplissageCasiers {

namespace {

const QVariant NulEntier = QVariant(QMetaType::fromType<qint64>());
const QVariant NulReel = QVariant(QMetaType::fromType<double>());

using CalculRemplissage::LigneTravail;

// Runs a computation; a failure is logged under its name and thrown on, to roll the sheet back.
void sousLeNom(const char* nom, const std::function<void()>& travail) {
    // The exception goes on unchanged after logging, so the caller's transaction can still roll
    // back.
    try {
        travail();
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QLatin1String(nom), e);
        throw;
    }
}

// A reference as LireStockMachine's caller hands it over: Null reads 0.
qint64 referenceOuZero(const QVariant& v) {
    // Only isNull is tested; 0 then serves both as the stock key and as the sort key of a locker
    // without article.
    return v.isNull() ? 0 : Valeurs::lireEntier(v);
}

} // namespace

int CasiersParColonne(int type) {
    // Any other factor, including one not listed, gives 36.
    switch (ModeleMachine::FacteurModele(type)) {
    case 4:
        return 9;
    case 2:
        return 18;
    default:
        return 36;
    }
}

// Example with G = 9: locker 10 gives 10 − 9 × (18 / 9 − 1) = 1, locker 9 gives 9, locker 0 gives
// 0 − 9 × (8 / 9 − 1) = 9, that is G.
qint64 LigneCasier(qint64 n, int G) {
    // n - G * (Int-toward-zero((n + G - 1) / G) - 1): C++ division drops the fraction toward zero too.
    return n - static_cast<qint64>(G) * ((n + G - 1) / G - 1);
}

void RemplisageMachine(Connexion& c, qint32 machine, bool quantiteMultiple) {
    sousLeNom("RemplisageMachine", [&] {
        const QHash<qint64, qint32> stock = StockMachineParArticle(c, machine, quantiteMultiple);
        // A locker is one ConfigMachines row: the count of the article's rows is its lockers.
        QSqlQuery q =
            c.lire(QStringLiteral(
                       "SELECT ReferenceArticle, COUNT(ReferenceArticle) FROM ConfigMachines WHERE NoMachine "
                       "= ? AND CodeArticle IS NOT NULL GROUP BY ReferenceArticle, CodeArticle ORDER BY "
                       "ReferenceArticle"),
                   {machine});
        // All rows are read before EcrireTravail empties and refills the work table on the same
        // connection.
        QList<std::pair<QVariant, qint64>> articles;
        while (q.next())
            articles.append({q.value(0), Valeurs::lireEntier(q.value(1))});
        QList<LigneTravail> travail;
        // Grouping is also by CodeArticle, so an article configured under two codes gives two
        // lines. Example: 4 lockers with 1 unit held gives Aremplir 3.
        for (const auto& [reference, casiers] : std::as_const(articles)) {
            const qint32 unites = stock.value(referenceOuZero(reference));
            travail << LigneTravail{NulEntier, reference, NulEntier, double(unites), double(casiers - unites),
                                    machine};
        }
        CalculRemplissage::EcrireTravail(c, travail);
    });
}

void RemplisageMachineFicheReappro(Connexion& c, qint32 machine, int type, bool quantiteMultiple) {
    sousLeNom("RemplisageMachineFicheReappro", [&] {
        const int G = CasiersParColonne(type);
        const QHash<qint64, qint32> stock = StockMachineParArticle(c, machine, quantiteMultiple);
        struct Ligne {
            qint64 etage;
            QVariant reference, code;
        };
        QList<Ligne> lignes;
        QSqlQuery q = c.lire(QStringLiteral("SELECT Etage, ReferenceArticle, CodeArticle FROM ConfigMachines "
                                            "WHERE NoMachine = ? AND CodeArticle IS NOT NULL ORDER BY Etage"),
                             {machine});
        // Etage holds a locker number and becomes its grid row; a Null Etage reads as locker 0,
        // that is row G.
        while (q.next())
            lignes.append({LigneCasier(referenceOuZero(q.value(0)), G), q.value(1), q.value(2)});
        // stable_sort keeps the query's floor order among equal keys. Example with G = 18: lockers
        // 3 and 21 both land on row 3 and are then ordered by reference.
        std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) {
            return a.etage != b.etage ? a.etage < b.etage
                                      : referenceOuZero(a.reference) < referenceOuZero(b.reference);
        });
        QList<LigneTravail> travail;
        for (const Ligne& l : std::as_const(lignes)) {
            const qint32 unites = stock.value(referenceOuZero(l.reference));
            // The locker's own row counts once when it plans an article.
            const int planifie = l.reference.isNull() ? 0 : 1;
            travail << LigneTravail{l.etage, l.reference, l.code, double(unites), double(planifie - unites),
                                    machine};
        }
        CalculRemplissage::EcrireTravail(c, travail);
    });
}

void RemplisageMachineFicheReapproQteMultiple(Connexion& c, qint32 machine, int type, bool quantiteMultiple) {
    sousLeNom("RemplisageMachineFicheReapproQteMultiple", [&] {
        const int G = CasiersParColonne(type);
        const QHash<qint64, qint32> stock = StockMachineParArticle(c, machine, quantiteMultiple);
        struct Ligne {
            qint64 etage, reference;
            QVariant designation, refFournisseur;
        };
        QList<Ligne> lignes;
        // The INNER JOIN keeps only lockers whose article exists in ArticleEnStock, so the
        // reference read here is never Null.
        QSqlQuery q =
            c.lire(QStringLiteral(
                       "SELECT ConfigMachines.Etage, ArticleEnStock.Reference, ConfigMachines.Designation, "
                       "ArticleEnStock.RefFournisseur FROM ConfigMachines INNER JOIN ArticleEnStock ON "
                       "ConfigMachines.ReferenceArticle = ArticleEnStock.Reference WHERE "
                       "ConfigMachines.NoMachine = ? ORDER BY ConfigMachines.Etage"),
                   {machine});
        while (q.next())
            lignes.append({LigneCasier(referenceOuZero(q.value(0)), G), Valeurs::lireEntier(q.value(1)),
                           q.value(2), q.value(3)});
        std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) {
            return a.etage != b.etage ? a.etage < b.etage : a.reference < b.reference;
        });
        // This sheet does not use TRemplissageMachine: its own table is emptied with a plain
        // DELETE and refilled in batches, in the sorted order.
        c.executer(QStringLiteral("DELETE FROM ARemplissageMachine"));
        InsertionParLots lots(c, QStringLiteral("ARemplissageMachine"),
                              {QStringLiteral("Etage"), QStringLiteral("ReferenceArticle"),
                               QStringLiteral("Designation"), QStringLiteral("NoMachine"),
                               QStringLiteral("RefFournisseur"), QStringLiteral("NbArticle")});
        // NbArticle is 0 for an article the machine holds no unit of, since a missing hash key
        // reads 0.
        for (const Ligne& l : std::as_const(lignes))
            lots.ajouter(
                {l.etage, l.reference, l.designation, machine, l.refFournisseur, stock.value(l.reference)});
        lots.terminer();
    });
}

QList<qint32> RemplissageMachineGlobal(Connexion& c, const QList<CalculRemplissage::Machine>& machines) {
    QList<qint32> laissees;
    // casiers = true makes a locker position hold NbPorte instead of 1.
    sousLeNom("RemplissageMachineGlobal",
              [&] { laissees = CalculRemplissage::RemplissageMachineParEtage(c, machines, true); });
    return laissees;
}

bool PlancheEtiquettes(Connexion& c, qint32 machine, const GrilleCasiers::Table<qint64>& references,
                       int lignes, int colonnes) {
    QList<LigneTravail> travail;
    // Both bounds are cut to the reference table's size; the loops start at 1, skipping the
    // caption row and column.
    const int R = std::min(lignes, GrilleCasiers::NbLignes);
    const int C = std::min(colonnes, GrilleCasiers::NbColonnes);
    for (int i = 1; i < R; ++i) {
        qint64 derniere = 0;
        for (int j = 1; j < C; ++j) {
            const qint64 r = references[static_cast<size_t>(i)][static_cast<size_t>(j)];
            // Zero cells are skipped without resetting derniere, so a run broken only by empty
            // cells gives one label: cells 5, 5, 0, 5, 7 give labels for 5 at column 1 and 7 at
            // column 5.
            if (r == 0 || r == derniere)
                continue;
            derniere = r;
            travail << LigneTravail{i, r, NulEntier, double(j), NulReel, machine};
        }
    }
    // Called even with no line, so the work table is emptied and false is returned.
    CalculRemplissage::EcrireTravail(c, travail);
    return !travail.isEmpty();
}

void ExporterConfigurationCsv(const QString& chemin, const QList<QStringList>& cellules) {
    QString texte;
    for (const QStringList& ligne : cellules) {
        // The separator goes before every cell but the first, so no line ends with ";"; an empty
        // row writes only CR LF.
        for (qsizetype j = 0; j < ligne.size(); ++j) {
            if (j > 0)
                texte += u';';
            ChampCSV::ajouter(texte, ligne.at(j));
        }
        texte += QLatin1String("\r\n");
    }
    const QByteArray octets = PageDeCode::versFichier(texte);
    // QSaveFile writes into a temporary file and replaces the target only at commit.
    QSaveFile sortie(chemin);
    // A folder of that name, or a missing folder, is refused before any byte is written.
    if (!sortie.open(QIODevice::WriteOnly) || sortie.write(octets) != octets.size() || !sortie.commit())
        throw ErreurExecution(ErreurExecution::PathFileAccess,
                              QStringLiteral("Erreur d'accès au chemin/fichier : ") +
                                  EchecEcriture::message(sortie),
                              QStringLiteral("ExportCsv"));
}

} // namespace CalculRemplissageCasiers
