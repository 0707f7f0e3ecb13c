/*
 * Fills a fresh database with the sample data the manual's pictures show. remplir builds the bulk
 * rows through DonneesBench, then overwrites a few records for the first day's chapter and adds
 * stock deliveries, returns, maintenance badges and the company details. For Dutch, it finally
 * rewrites the French names in place with REPLACE over a set of table columns. The first-day
 * records and the Dutch rewrite each run in a write transaction committed with valider. Any
 * std::exception thrown while filling is caught, and its text is reported through erreur.
 */
#include "manuel/ExempleManuel.h"

#include "bench/DonneesBench.h"
#include "db/Connexion.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <exception>
#include <tuple>

namespace ExempleManuel {

namespace {

// Pairs a French text with its Dutch counterpart; the French text is replaced as a substring
// wherever it occurs.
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
// The surrounding blanks make these match only as whole words between other words; a kind word at
// the very start or end of a designation is left in French.
const Traduction Sortes[] = {{" confort ", " comfort "},     {" légère ", " licht "},
                             {" renforcée ", " versterkt "}, {" été ", " zomer "},
                             {" hiver ", " winter "},        {" anti-coupure ", " snijbestendig "},
                             {" étanche ", " waterdicht "}};
// "Profil " comes last, so "Profil Atelier" first becomes "Profil Werkplaats" through "Atelier",
// then "Profiel Werkplaats".
const Traduction Metiers[] = {
    {"Bureau d'études", "Studiebureau"}, {"Atelier", "Werkplaats"},  {"Maintenance", "Onderhoud"},
    {"Logistique", "Logistiek"},         {"Qualité", "Kwaliteit"},   {"Expédition", "Verzending"},
    {"Réception", "Ontvangst"},          {"Sécurité", "Veiligheid"}, {"Entretien", "Schoonmaak"},
    {"Production", "Productie"},         {"Profil ", "Profiel "}};
const Traduction Lieux[] = {
    {"Site ", "Vestiging "}, {"Bruxelles", "Brussel"}, {"Gand", "Gent"}, {"Liège", "Luik"}};

// The table and field names go straight into the SQL text, not as parameters, so they must be
// plain identifiers.
struct Colonne {
    const char* table;
    const char* champ;
};

// Runs one UPDATE per column and translation, each over the whole table; for example, 5 columns
// and 10 families give 50 statements. Array order is replacement order, so a later entry sees the
// text that earlier entries produced.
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
    // All renames run inside one write transaction committed at the end by valider.
    TransactionEcriture t(c);
    const auto designations = {Colonne{"ArticleEnStock", "Designation"},
                               Colonne{"MouvementStock", "Designation"},
                               Colonne{"DetailVente", "Designation"}, Colonne{"Retour", "Designation"},
                               Colonne{"CA", "Designation"}};
    // Family words are replaced before the kind words in designations.
    traduire(c, designations, std::begin(Familles), std::end(Familles));
    traduire(c, designations, std::begin(Sortes), std::end(Sortes));
    // Family names are rewritten in every table that copies them, so the copies keep the same text
    // as Familles.
    traduire(c,
             {{"Familles", "NomFamille"},
              {"DetailVente", "NomFamille"},
              {"CA", "NomFamille"},
              {"Retour", "NomFamille"}},
             std::begin(Familles), std::end(Familles));
    // Metiers covers both service names and profile names, hence the Profile columns here.
    traduire(c,
             {{"Services", "NomService"},
              {"DetailVente", "NomService"},
              {"CA", "NomService"},
              {"ProfileQuota", "Profile"},
              {"CA", "Profile"}},
             std::begin(Metiers), std::end(Metiers));
    // Machines.Location holds site names too, so it is renamed with them.
    traduire(c,
             {{"Sites", "NomSite"},
              {"DetailVente", "NomSite"},
              {"CA", "NomSite"},
              {"Retour", "NomSite"},
              {"Machines", "Location"}},
             std::begin(Lieux), std::end(Lieux));
    t.valider();
}

// The picture of the first day's article, as a supplier's catalogue gives it: a white site helmet on a
// light ground, in JPEG.
QByteArray imageCasque() {
    QImage image(360, 300, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fond(0, 0, 0, 300);
    fond.setColorAt(0, QColor(236, 241, 246));
    fond.setColorAt(1, QColor(200, 210, 222));
    p.fillRect(image.rect(), fond);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 160, 172));
    p.drawEllipse(QRectF(40, 232, 280, 34)); // shadow
    // Draws the shell outline as two cubic curves from the left rim at (70,220) over the crown at
    // (190,52) down to (298,220), closed along the bottom.
    QPainterPath coque;
    coque.moveTo(70, 220);
    coque.cubicTo(62, 120, 120, 52, 190, 52);
    coque.cubicTo(260, 52, 306, 120, 298, 220);
    coque.closeSubpath();
    QLinearGradient blanc(90, 60, 260, 220);
    blanc.setColorAt(0, Qt::white);
    blanc.setColorAt(1, QColor(205, 212, 220));
    p.setPen(QPen(QColor(120, 130, 142), 3));
    p.setBrush(blanc);
    p.drawPath(coque);
    // The brim is drawn after the shell with the same pen and brush, so it covers the shell's
    // lower edge.
    p.drawRoundedRect(QRectF(36, 210, 296, 26), 12, 12); // brim
    p.setPen(QPen(QColor(150, 160, 172), 3));
    p.drawLine(QPointF(184, 56), QPointF(184, 212)); // ridge
    for (const qreal x : {130.0, 238.0})
        p.drawLine(QPointF(x, 92), QPointF(x + 8, 120)); // vents
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 143, 213));
    p.drawEllipse(QRectF(204, 150, 44, 30)); // the maker's badge
    p.end();
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // Saves as JPEG at quality 90 into memory; the bytes are stored in ImageProduit.Picture.
    image.save(&tampon, "JPG", 90);
    return octets;
}

// The records the first day's chapter follows from window to window: the family of helmets with its one
// size, a supplier, a helmet with its picture, the workshop's profile that allows it, and an employee of
// the first site's workshop who has that profile.
void premierJour(Connexion& c, bool neerlandais) {
    // Runs before enNeerlandais, so the French names the bench data created, such as 'Casques' and
    // 'Profil Atelier', still match here and are renamed later.
    const QVariant casques =
        c.lireValeur(QStringLiteral("SELECT NoFamille FROM Familles WHERE NomFamille = 'Casques'"));
    // Adds a single size 'T.U.' with order 1; its id is read back next by family and label.
    c.executer(QStringLiteral("INSERT INTO Tailles (Taille, Ordre, NoFamille) VALUES ('T.U.', 1, ?)"),
               {casques});
    const QVariant taille = c.lireValeur(
        QStringLiteral("SELECT NoTaille FROM Tailles WHERE NoFamille = ? AND Taille = 'T.U.'"), {casques});
    // Supplier 100 is overwritten in place, with contact details chosen by language.
    c.executer(
        QStringLiteral("UPDATE Fournisseur SET CodeFournisseur = 'ALTI', Societe = 'ALTIPRO ÉQUIPEMENTS', "
                       "NomContact = ?, Adresse = ?, CodePostal = ?, Ville = ?, Tel = ?, Fax = ? "
                       "WHERE No = 100"),
        neerlandais ? QVariantList{QStringLiteral("Lieve Peeters"), QStringLiteral("Havenlaan 4"),
                                   QStringLiteral("9000"), QStringLiteral("Gent"),
                                   QStringLiteral("09 210 40 40"), QStringLiteral("09 210 40 41")}
                    : QVariantList{QStringLiteral("Claire Morel"), QStringLiteral("4 quai Perrache"),
                                   QStringLiteral("69002"), QStringLiteral("Lyon"),
                                   QStringLiteral("04 78 40 40 40"), QStringLiteral("04 78 40 40 41")});
    const QString casque = neerlandais ? QStringLiteral("Werfhelm geventileerd wit")
                                       : QStringLiteral("Casque de chantier ventilé blanc");
    // The first article reference the bench data creates, which becomes the helmet.
    const qint64 reference = DonneesBench::PremiereReference;
    // Image holds the key 'AP-2210' under which the picture is inserted below. A package of 10 at
    // 18.5 each gives PrixAchatGlobal 185.
    c.executer(
        QStringLiteral("UPDATE ArticleEnStock SET Designation = ?, RefFournisseur = 'AP-2210', Famille = ?, "
                       "Taille = ?, NoFournisseur = 100, Image = 'AP-2210', QteParPaket = 10, "
                       "PrixAchatUnit = 18.5, PrixAchatGlobal = 185, StockAlert = 20 WHERE Reference = ?"),
        {casque, casques, taille, reference});
    // Also rewrites the withdrawal lines of that article so past withdrawals show the helmet.
    // NomFamille is set to the French 'Casques' in both languages; the Dutch pass renames it
    // later.
    c.executer(
        QStringLiteral("UPDATE DetailVente SET Designation = ?, RefFournisseur = 'AP-2210', NomFamille = "
                       "'Casques', NoFamille = ?, Taille = 'T.U.' WHERE Reference = ?"),
        {casque, casques, reference});
    c.executer(QStringLiteral("INSERT INTO ImageProduit (RefImage, Picture) VALUES ('AP-2210', ?)"),
               {imageCasque()});
    // The workshop's profile: the helmet once a year, glasses and ear plugs more often.
    const QVariant atelier =
        c.lireValeur(QStringLiteral("SELECT NoQuota FROM ProfileQuota WHERE Profile = 'Profil Atelier'"));
    // Clears the profile's existing quotas before adding three: the helmet at 1 per 365 days and
    // two per-family rules.
    c.executer(QStringLiteral("DELETE FROM Quota WHERE NoQota = ?"), {atelier});
    c.executer(QStringLiteral(
                   "INSERT INTO Quota (NoQota, RefArticle, QtePermise, Periodicite) VALUES (?, ?, 1, 365)"),
               {atelier, reference});
    // For each family, the quota goes to the article with the smallest reference in it: glasses at
    // 1 per 90 days, ear plugs at 10 per 30 days.
    for (const auto& [famille, quantite, jours] :
         {std::tuple{"Lunettes", 1, 90}, std::tuple{"Bouchons d'oreilles", 10, 30}})
        c.executer(QStringLiteral("INSERT INTO Quota (NoQota, RefArticle, QtePermise, Periodicite) "
                                  "SELECT ?, MIN(A.Reference), ?, ? FROM ArticleEnStock A JOIN Familles F "
                                  "ON F.NoFamille = A.Famille WHERE F.NomFamille = ?"),
                   {atelier, quantite, jours, QString::fromUtf8(famille)});
    // Puts the employee matched by surname and first name on site 1 and service 1, with the
    // workshop profile.
    c.executer(QStringLiteral("UPDATE Utilisateurs SET Site = 1, Service = 1, Quota = ? "
                              "WHERE Nom = 'Gaillard' AND Prenom = ?"),
               {atelier, QStringLiteral("André")});
}

} // namespace

bool remplir(Connexion& c, const QString& langue, QString* erreur) {
    // "NL" is matched case-insensitively; any other value gives the French data.
    const bool neerlandais = langue.compare(QLatin1String("NL"), Qt::CaseInsensitive) == 0;
    try {
        // Sets the volumes: 40 employees, 30 articles, 120 withdrawals and 20 job codes.
        DonneesBench::Volumes v;
        v.salaries = 40;
        v.articles = 30;
        v.ventes = 120;
        v.codesAffaires = 20;
        DonneesBench::remplirVolumes(c, v);
        // Machines with their plans and loaded slots: floors, columns, and from the 13th, lockers.
        DonneesBench::remplirMachines(c, 13);
        {
            TransactionEcriture t(c);
            premierJour(c, neerlandais);
            t.valider();
        }
        // Stock received: one delivery of each of the first articles, a week apart, newest first in the
        // window.
        const QStringList commentaires =
            neerlandais
                ? QStringList{QStringLiteral("Levering bestelling %1"),
                              QStringLiteral("Maandelijkse aanvulling %1"),
                              QStringLiteral("Retour leverancier %1")}
                : QStringList{QStringLiteral("Livraison commande %1"), QStringLiteral("Réassort mensuel %1"),
                              QStringLiteral("Retour fournisseur %1")};
        // Adds 12 deliveries. Article i is dated dernierJour() minus 7·i days at 9*3600 + 600*i
        // seconds after midnight (09:00, 09:10, …). Its quantity is 12·(1 + i mod 4), and its
        // comment cycles the three templates with order number 2400+i; for i = 4 that gives
        // quantity 12, the second template and number 2404. The LEFT OUTER JOIN keeps an article
        // with no supplier, with a NULL supplier name.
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
            // Withdrawals 10, 20, …, 120 give 12 candidates; one whose date reads back invalid is
            // skipped.
            const QDateTime retrait =
                c.lireValeur(QStringLiteral("SELECT LaDate FROM Ventes WHERE NumVente = ?"), {vente})
                    .toDateTime();
            if (!retrait.isValid())
                continue;
            // The return comes two days and one hour after the withdrawal. Its time goes to
            // texteDate as seconds since midnight, so a withdrawal at 14:30 returns at 15:30,
            // which is 55800.
            const QDateTime retour = retrait.addDays(2).addSecs(3600);
            // Adds one Retour row per detail line of that withdrawal, copying article, employee,
            // service, site, machine and ticket from Ventes and DetailVente.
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
        // The fields are ordered name, address, postcode, city, phone and fax, matching the
        // UPDATE's placeholders by position.
        const QStringList societe = neerlandais ? QStringList{QStringLiteral("KESTAVON WERKPLAATSEN GENT"),
                                                              QStringLiteral("Industrieweg 12"),
                                                              QStringLiteral("9000"),
                                                              QStringLiteral("Gent"),
                                                              QStringLiteral("09 200 00 00"),
                                                              QStringLiteral("09 200 00 01")}
                                                : QStringList{QStringLiteral("KESTAVON ATELIERS DU RHÔNE"),
                                                              QStringLiteral("12 rue de l'Industrie"),
                                                              QStringLiteral("69007"),
                                                              QStringLiteral("Lyon"),
                                                              QStringLiteral("04 72 00 00 00"),
                                                              QStringLiteral("04 72 00 00 01")};
        // With no WHERE clause, every row of InfoSociete gets these details and the password
        // "magasin".
        c.executer(
            QStringLiteral("UPDATE InfoSociete SET NOM = ?, Adresse = ?, CodePostal = ?, Ville = ?, Tel = ?, "
                           "Fax = ?, MotPasse = ?"),
            {societe.at(0), societe.at(1), societe.at(2), societe.at(3), societe.at(4), societe.at(5),
             QStringLiteral("magasin")});
        // The Dutch rewrite comes last, so it also covers rows written above, such as the French
        // 'Casques' in DetailVente and the designations copied into MouvementStock and Retour.
        if (neerlandais)
            enNeerlandais(c);
    } catch (const std::exception& e) {
        // erreur may be null, in which case only the false result reports the failure.
        if (erreur)
            *erreur = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

} // namespace ExempleManuel
