#pragma once

#include "BaseDeTest.h"
#include "bench/DonneesBench.h"

#include "db/Routines.h"
#include "db/Valeurs.h"
#include "reports/ReportTable.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

// The tables the viewer binds to the shipped reports, over the benchmarks' generated data.
namespace DonneesEtats {

// The benchmark's database at `volumes` on SQLite, CA filled over its whole period, returns of some of
// the withdrawals, the machine sheets' rows of `machines` machines, a title and a company: every table
// and record source a shipped report reads, by the name the viewer opens it with.
inline QHash<QString, ReportTable> tablesLivrees(const DonneesBench::Volumes& volumes, int machines) {
    QHash<QString, ReportTable> r;
    BaseDeTest base(Moteur::SQLite);
    EXPECT_TRUE(base.valide()) << base.erreur().toStdString();
    if (!base.valide())
        return r;
    const std::unique_ptr<Connexion> c = base.ouvrir();
    DonneesBench::remplirVolumes(*c, volumes);
    Routines::EtatCA(*c, Valeurs::debutPeriode(DonneesBench::premierJour()),
                     Valeurs::finPeriode(DonneesBench::dernierJour()));
    Routines::ConsoParCentreCout(*c, Valeurs::debutPeriode(DonneesBench::premierJour()),
                                 Valeurs::finPeriode(DonneesBench::dernierJour()));
    // Returns of some of the withdrawals, with the generator's names, articles and families.
    c->executer(QStringLiteral("INSERT INTO Retour (ReferenceArticle, Designation, NomFamille, NomUser, "
                               "PrenomUser, LaDateRetrait, "
                               "LaDateRetour, NoMachine) SELECT Reference, Designation, NomFamille, Nom, "
                               "Prenom, LaDate, LaDate, "
                               "NoMachine FROM CA LIMIT 3000"));
    c->executer(QStringLiteral("INSERT INTO InfoEtat (Titre, Periode) VALUES (?, ?)"),
                {QStringLiteral("Consommations du Site Saint-Étienne"),
                 QStringLiteral("Période du 01/01/2024 au 31/12/2025")});
    // The machine sheets' rows: every planned position of the machines, fractions and overloads among
    // them.
    DonneesBench::remplirMachines(*c, machines);
    c->executer(QStringLiteral(
        "INSERT INTO ARemplissageMachine (Etage, ReferenceArticle, Designation, RefFournisseur, "
        "CodeArticle, "
        "NbUnite, Aremplir, NoMachine, Location) SELECT C.Etage, C.ReferenceArticle, A.Designation, "
        "A.RefFournisseur, CAST(A.CodeArticle AS TEXT), C.Etage % 7, 12.5 - C.Etage, C.NoMachine, "
        "M.Location "
        "FROM ConfigMachines C JOIN ArticleEnStock A ON A.Reference = C.ReferenceArticle JOIN Machines M "
        "ON "
        "M.NoMachine = C.NoMachine"));
    c->executer(QStringLiteral("UPDATE InfoSociete SET NOM = ?, Adresse = ?, CodePostal = ?, Ville = ?"),
                {QStringLiteral("Société Élan Protection Individuelle"), QStringLiteral("12 rue des Forges"),
                 QStringLiteral("69002"), QStringLiteral("Lyon")});
    for (const char* t :
         {"CA", "InfoEtat", "InfoSociete", "Machines", "ArticleEnStock", "Familles", "Fournisseur",
          "GrUtilisateur", "ARemplissageMachine order by Etage", "ARemplissageMachine",
          "ARemplissageMachine  order by ReferenceArticle", "ARemplissageMachine order by ReferenceArticle",
          "ConsoParMachineSecteur", "StockGlobal", "Retour"})
        r.insert(QLatin1String(t), ReportTable::read(*c, QLatin1String(t)));
    return r;
}

// The tables of `noms` out of `tables`; the first `lignes` rows of CA only when given.
inline QList<ReportTable> tablesDe(const QHash<QString, ReportTable>& tables, const QStringList& noms,
                                   int lignes = -1) {
    QList<ReportTable> t;
    for (const QString& n : noms) {
        const ReportTable& entiere = tables[n];
        if (n != QLatin1String("CA") || lignes < 0) {
            t << entiere;
            continue;
        }
        ReportTable debut;
        debut.setColumns(entiere.columns());
        for (int r = 0; r < std::min(lignes, entiere.rowCount()); ++r) {
            QVariantList valeurs;
            for (int c = 0; c < entiere.columnCount(); ++c)
                valeurs << entiere.value(r, c);
            debut.appendRow(valeurs);
        }
        t << debut;
    }
    return t;
}

} // namespace DonneesEtats
