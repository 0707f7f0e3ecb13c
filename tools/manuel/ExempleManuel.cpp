#include "manuel/ExempleManuel.h"

#include "bench/DonneesBench.h"
#include "db/Connexion.h"

#include <QDateTime>
#include <exception>

namespace ExempleManuel {

namespace {

struct Traduction {
    const char* francais;
    const char* neerlandais;
};

// The Dutch names of what the sample data names in French: families, then the kinds of article, trades,
// sites, profiles, cities.
const Traduction Familles[] = {{"Vêtements haute visibilité", "Fluokledij"},
                               {"Chaussures de sécurité", "Veiligheidsschoenen"},
                               {"Bouchons d'oreilles", "Oordopjes"},
                               {"Crèmes protectrices", "Beschermcrèmes"},
                               {"Masques FFP2", "FFP2-maskers"},
                               {"Genouillères", "Kniebeschermers"},
                               {"Lunettes", "Veiligheidsbrillen"},
                               {"Casques", "Helmen"},
                               {"Harnais", "Harnassen"},
                               {"Gants", "Handschoenen"}};
const Traduction Sortes[] = {{" confort ", " comfort "},     {" légère ", " licht "},
                             {" renforcée ", " versterkt "}, {" été ", " zomer "},
                             {" hiver ", " winter "},        {" anti-coupure ", " snijbestendig "},
                             {" étanche ", " waterdicht "}};
const Traduction Metiers[] = {
    {"Bureau d'études", "Studiebureau"}, {"Atelier", "Werkplaats"},  {"Maintenance", "Onderhoud"},
    {"Logistique", "Logistiek"},         {"Qualité", "Kwaliteit"},   {"Expédition", "Verzending"},
    {"Réception", "Ontvangst"},          {"Sécurité", "Veiligheid"}, {"Entretien", "Schoonmaak"},
    {"Production", "Productie"},         {"Profil ", "Profiel "}};
const Traduction Lieux[] = {
    {"Site ", "Vestiging "}, {"Bruxelles", "Brussel"}, {"Gand", "Gent"}, {"Liège", "Luik"}};

struct Colonne {
    const char* table;
    const char* champ;
};

void traduire(Connexion& c, std::initializer_list<Colonne> colonnes, const Traduction* debut,
              const Traduction* fin) {
    for (const Colonne& col : colonnes)
        for (const Traduction* t = debut; t != fin; ++t)
            c.executer(QStringLiteral("UPDATE %1 SET %2 = REPLACE(%2, ?, ?)")
                           .arg(QLatin1String(col.table), QLatin1String(col.champ)),
                       {QString::fromUtf8(t->francais), QString::fromUtf8(t->neerlandais)});
}

// The sample data as a Dutch-speaking site names it.
void enNeerlandais(Connexion& c) {
    TransactionEcriture t(c);
    const auto designations = {Colonne{"ArticleEnStock", "Designation"},
                               Colonne{"MouvementStock", "Designation"},
                               Colonne{"DetailVente", "Designation"}, Colonne{"Retour", "Designation"},
                               Colonne{"CA", "Designation"}};
    traduire(c, designations, std::begin(Familles), std::end(Familles));
    traduire(c, designations, std::begin(Sortes), std::end(Sortes));
    traduire(c,
             {{"Familles", "NomFamille"},
              {"DetailVente", "NomFamille"},
              {"CA", "NomFamille"},
              {"Retour", "NomFamille"}},
             std::begin(Familles), std::end(Familles));
    traduire(c,
             {{"Services", "NomService"},
              {"DetailVente", "NomService"},
              {"CA", "NomService"},
              {"ProfileQuota", "Profile"},
              {"CA", "Profile"}},
             std::begin(Metiers), std::end(Metiers));
    traduire(c,
             {{"Sites", "NomSite"},
              {"DetailVente", "NomSite"},
              {"CA", "NomSite"},
              {"Retour", "NomSite"},
              {"Machines", "Location"}},
             std::begin(Lieux), std::end(Lieux));
    t.valider();
}

} // namespace

bool remplir(Connexion& c, const QString& langue, QString* erreur) {
    const bool neerlandais = langue.compare(QLatin1String("NL"), Qt::CaseInsensitive) == 0;
    try {
        DonneesBench::Volumes v;
        v.salaries = 40;
        v.articles = 30;
        v.ventes = 120;
        v.codesAffaires = 20;
        DonneesBench::remplirVolumes(c, v);
        // Machines with their plans and loaded slots: floors, columns, and from the 13th, lockers.
        DonneesBench::remplirMachines(c, 13);
        // Stock received: one delivery of each of the first articles, a week apart, newest first in the
        // window.
        const QStringList commentaires =
            neerlandais
                ? QStringList{QStringLiteral("Levering bestelling %1"),
                              QStringLiteral("Maandelijkse aanvulling %1"),
                              QStringLiteral("Retour leverancier %1")}
                : QStringList{QStringLiteral("Livraison commande %1"), QStringLiteral("Réassort mensuel %1"),
                              QStringLiteral("Retour fournisseur %1")};
        for (int i = 0; i < 12; ++i) {
            const qint64 reference = DonneesBench::PremiereReference + i;
            c.executer(QStringLiteral(
                           "INSERT INTO MouvementStock (DateEntree, Qte, NomFournisseur, RefProduit, "
                           "RefFournisseur, Designation, Commentaire) "
                           "SELECT ?, ?, F.Societe, A.Reference, A.RefFournisseur, A.Designation, ? "
                           "FROM ArticleEnStock A LEFT OUTER JOIN Fournisseur F ON F.No = A.NoFournisseur "
                           "WHERE A.Reference = ?"),
                       {DonneesBench::detail::texteDate(DonneesBench::dernierJour().addDays(-7 * i),
                                                        9 * 3600 + 600 * i),
                        QVariant(12 * (1 + i % 4)), commentaires.at(i % 3).arg(2400 + i),
                        QVariant(reference)});
        }
        // Articles brought back to the machines: every tenth withdrawal, two days later.
        for (int vente = 10; vente <= 120; vente += 10) {
            const QDateTime retrait =
                c.lireValeur(QStringLiteral("SELECT LaDate FROM Ventes WHERE NumVente = ?"), {vente})
                    .toDateTime();
            if (!retrait.isValid())
                continue;
            const QDateTime retour = retrait.addDays(2).addSecs(3600);
            c.executer(
                QStringLiteral(
                    "INSERT INTO Retour (ReferenceArticle, RefFournisseur, Designation, NomFamille, "
                    "Utilisateur, NomUser, PrenomUser, NomService, NomSite, LaDateRetrait, LaDateRetour, "
                    "NoMachine, Ticket) "
                    "SELECT D.Reference, D.RefFournisseur, D.Designation, D.NomFamille, V.Utilisateur, "
                    "V.Nom, V.Prenom, D.NomService, D.NomSite, V.LaDate, ?, V.NoMachine, V.Ticket "
                    "FROM Ventes V JOIN DetailVente D ON D.NumVente = V.NumVente WHERE V.NumVente = ?"),
                {DonneesBench::detail::texteDate(retour.date(), retour.time().msecsSinceStartOfDay() / 1000),
                 QVariant(vente)});
        }
        // The badges that open the machines for their maintenance.
        for (const char* badge : {"MAINT-0001", "MAINT-0002", "TECH-7F3A21", "TECH-7F3A22", "04A1B2C3D4"})
            c.executer(QStringLiteral("INSERT INTO BadgeMaintenance (NoBadge) VALUES (?)"),
                       {QString::fromLatin1(badge)});
        const QStringList societe =
            neerlandais
                ? QStringList{QStringLiteral("KESTAVON WERKPLAATSEN GENT"), QStringLiteral("Industrieweg 12"),
                              QStringLiteral("9000"), QStringLiteral("Gent"), QStringLiteral("09 200 00 00")}
                : QStringList{QStringLiteral("KESTAVON ATELIERS DU RHÔNE"),
                              QStringLiteral("12 rue de l'Industrie"), QStringLiteral("69007"),
                              QStringLiteral("Lyon"), QStringLiteral("04 72 00 00 00")};
        c.executer(
            QStringLiteral("UPDATE InfoSociete SET NOM = ?, Adresse = ?, CodePostal = ?, Ville = ?, Tel = ?"),
            {societe.at(0), societe.at(1), societe.at(2), societe.at(3), societe.at(4)});
        if (neerlandais)
            enNeerlandais(c);
    } catch (const std::exception& e) {
        if (erreur)
            *erreur = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace ExempleManuel
