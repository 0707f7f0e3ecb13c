#include "OutilsProcessus.h"
#include "reports/OutilsEtats.h"

#include "db/Valeurs.h"
#include "reports/ReportExcel.h"

#include "reports/DonneesEtats.h"
#include "reports/ReportEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

using namespace OutilsEtats;
using namespace OutilsProcessus;

namespace {

// A cell of the first sheet as a spreadsheet program reads it.
struct Cellule {
    QString valeur; // the text, or the number's digits as the file holds them
    bool nombre = false;
    QString format;                // "dd/mm/yyyy", "0", "#,##0.00 \"€\"", "" for the general one
    QString formule;               // "SUBTOTAL(9,G8:G10)", "" for none
    double calcule = std::nan(""); // the formula's value computed from the other cells
};

struct Feuille {
    QString nom;
    int figees = 0;                         // the rows frozen at the top
    QString filtre;                         // the autofilter's range
    QMap<int, QMap<int, Cellule>> cellules; // by line and column (from 0)
};

// The first sheet of `xlsx`, read by the script beside this test with Python's own zip and XML readers.
Feuille lireClasseur(const QString& xlsx) {
    const QString script = QDir(QStringLiteral(DORVANE_RESOURCES_DIR "/../tests/reports"))
                               .filePath(QStringLiteral("lire_classeur.py"));
    const QJsonObject o =
        QJsonDocument::fromJson(lancer(QStringLiteral("/usr/bin/python3"), {script, xlsx})).object();
    Feuille f;
    f.nom = o.value("nom").toString();
    f.figees = o.value("figees").toInt();
    f.filtre = o.value("filtre").toString();
    for (const QJsonValue v : o.value("cellules").toArray()) {
        const QJsonArray c = v.toArray();
        Cellule& x = f.cellules[c[0].toInt()][c[1].toInt()];
        x.nombre = c[2].toString() != QLatin1String("s");
        x.valeur = c[3].toString();
        x.format = x.nombre ? c[4].toString() : QString();
        x.formule = c[5].toString();
        if (c[6].isDouble())
            x.calcule = c[6].toDouble();
    }
    return f;
}

QMap<int, QMap<int, Cellule>> cellules(const QString& xlsx) {
    return lireClasseur(xlsx).cellules;
}

// A cell as "text", or a number as "value|format", followed by "|formula" for a formula.
QString decrire(const Cellule& c) {
    QString t = c.nombre ? c.valeur + u'|' + c.format : c.valeur;
    return c.formule.isEmpty() ? t : t + u'|' + c.formule;
}

// The cells as "A1" -> decrire().
QMap<QString, QString> lireFeuille(const QString& xlsx) {
    QMap<QString, QString> r;
    const QMap<int, QMap<int, Cellule>> c = cellules(xlsx);
    for (auto l = c.begin(); l != c.end(); ++l)
        for (auto k = l->begin(); k != l->end(); ++k)
            r[QChar(u'A' + k.key()) + QString::number(l.key() + 1)] = decrire(*k);
    return r;
}

// The lines of the sheet from line `premiere` (from 0), each as its cells "B:text  C:value|format", an
// empty line for a line without cells.
QStringList lignesDeFeuille(const Feuille& f, int premiere = 0) {
    QStringList r;
    for (auto l = f.cellules.begin(); l != f.cellules.end(); ++l) {
        if (l.key() < premiere)
            continue;
        while (r.size() < l.key() - premiere)
            r << QString();
        QStringList t;
        for (auto c = l->begin(); c != l->end(); ++c)
            t << QChar(u'A' + c.key()) + u':' + decrire(*c);
        r << t.join(QLatin1String("  "));
    }
    return r;
}

// The decimals a number format shows, -1 for a date or the general format.
int decimalesAffichees(const QString& format) {
    if (format.startsWith(QLatin1String("dd")) || format.isEmpty())
        return -1;
    const QString chiffres = format.section(QChar(0x20AC), 0, 0);
    return chiffres.contains(u'.') ? static_cast<int>(chiffres.section(u'.', 1).count(u'0')) : 0;
}

// A number cell as the report shows it, read back through the format of its cell; a text as it is.
QString montre(const Cellule& c) {
    if (!c.nombre)
        return c.valeur;
    const double v = c.valeur.toDouble();
    if (c.format.startsWith(QLatin1String("dd/mm/yyyy"))) {
        const qint64 secondes = std::llround(v * 86400);
        const QDateTime d(QDate(1899, 12, 30).addDays(secondes / 86400),
                          QTime(0, 0).addSecs(secondes % 86400));
        return ReportEngine::formatValue(d, c.format.contains(u'h') ? ReportFormat::DateTime
                                                                    : ReportFormat::Date);
    }
    if (c.format.contains(QChar(0x20AC)))
        return ReportEngine::formatValue(v, ReportFormat::Money);
    if (c.format.startsWith(QLatin1String("0")))
        return ReportEngine::formatValue(
            v, c.format == QLatin1String("0") ? ReportFormat::Integer : ReportFormat::Decimal,
            static_cast<int>(c.format.section(u'.', 1).size()));
    return ReportEngine::formatValue(v, ReportFormat::Text);
}

class ReportExcelTest : public EtatsTest {};

} // namespace

// The grouped report as a workbook, named after its title: header lines, then under the frozen captions
// the group headers as one text each in a first column of their own (the lines' first column holds
// dates), the lines as plain values, the totals as subtotals of their group's rows with their values and
// the grand total as one of the whole table; amounts, quantities and dates are numbers with the report's
// formats, a date without its time; a text that looks like a formula stays a text.
TEST_F(ReportExcelTest, WorkbookHoldsTheReportLinesWithNumbersAndDatesAsSuch) {
    const QDateTime le2(QDate(2026, 3, 2), QTime(6, 0)), le9(QDate(2026, 3, 9), QTime(12, 0));
    const QList<ReportTable> tables = {
        table({"LaDate", "Nom", "Prenom", "Reference", "Designation", "Quantite", "PrixAchatUnit"},
              {{le9, "Martin", "Léa", 1002, "Lunettes", 1, 7.3},
               {le2, "Dupont", "Jean", 1001, "Gant nitrile", 3, 12.5},
               {QVariant(), "Dupont", "Jean", 1003, "=SOMME(A1)", 2, 0.45}}),
        table({"Titre", "Periode"}, {{"Consommations par Salariés", "Période du 01/03/2026 au 31/03/2026"}}),
        table({"NOM", "Adresse", "CodePostal", "Ville"},
              {{"Société Élan", "12 rue des Forges", "69002", "Lyon"}})};
    const QString xlsx = fichier(ReportExcel::fileName(QStringLiteral("Consommations par Salariés")));
    EXPECT_TRUE(xlsx.endsWith(QStringLiteral("/Consommations par Salariés.xlsx")));
    ReportExcel::write(ReportDefinition::load(dossierEssais(), QStringLiteral("EssaiConsGroupee.RPT")),
                       tables, xlsx);
    lancer(QStringLiteral("unzip"), {"-tq", xlsx});

    const Feuille f = lireClasseur(xlsx);
    EXPECT_EQ(f.nom, QStringLiteral("Consommations par Salariés"));
    EXPECT_EQ(f.figees, 7);
    EXPECT_EQ(f.filtre, QStringLiteral("A7:G14"));
    auto date = [](const QDateTime& d) { return QString::number(QDate(1899, 12, 30).daysTo(d.date())); };
    const QString e = QStringLiteral("|#,##0.00 \"€\"");
    EXPECT_EQ(
        lignesDeFeuille(f).join(u'\n').toStdString(),
        QStringList(
            {"A:Société Élan", "A:12 rue des Forges", "A:69002 Lyon", "A:Consommations par Salariés",
             "A:Période du 01/03/2026 au 31/03/2026", "",
             "B:Date  C:Référence  D:Désignation  E:Qté  F:Prix unitaire  G:Montant", "A:Dupont Jean",
             "C:1003|0  D:=SOMME(A1)  E:2|0  F:0.45" + e + "  G:0.9" + e,
             "B:" + date(le2) + "|dd/mm/yyyy  C:1001|0  D:Gant nitrile  E:3|0  F:12.5" + e + "  G:37.5" + e,
             "A:Total  D:2|0|SUBTOTAL(3,D8:D10)  E:5|0|SUBTOTAL(9,E8:E10)  G:38.4" + e +
                 "|SUBTOTAL(9,G8:G10)",
             "A:Martin Léa",
             "B:" + date(le9) + "|dd/mm/yyyy  C:1002|0  D:Lunettes  E:1|0  F:7.3" + e + "  G:7.3" + e,
             "A:Total  D:1|0|SUBTOTAL(3,D12:D13)  E:1|0|SUBTOTAL(9,E12:E13)  G:7.3" + e +
                 "|SUBTOTAL(9,G12:G13)",
             "A:Total général  E:6|0|SUBTOTAL(9,E8:E14)  G:45.7" + e + "|SUBTOTAL(9,G8:G14)"})
            .join(u'\n')
            .toStdString());
    // A spreadsheet computes the values the file holds.
    for (const QMap<int, Cellule>& l : f.cellules)
        for (const Cellule& c : l)
            EXPECT_TRUE(c.formule.isEmpty() || std::fabs(c.calcule - c.valeur.toDouble()) < 1e-9)
                << c.formule.toStdString();
}

// A date with its time is a date cell that shows its time; a date the report shows without its time (its
// format, or a field without one) is that day alone; a missing one an empty cell. A column without a
// caption over it is headed by its field's name.
TEST_F(ReportExcelTest, DatesKeepTheirTimeOnlyWhereTheReportShowsIt) {
    const ReportDefinition d = ReportDefinition::parse(R"({"tables": ["Retour"], "detail": {"height": 5,
      "elements": [{"type": "text", "width": 30, "height": 5, "field": "LaDateRetrait", "format": "datetime"},
                   {"type": "text", "x": 32, "width": 30, "height": 5, "field": "LaDateRetour",
                    "format": "datetime"},
                   {"type": "text", "x": 64, "width": 20, "height": 5, "field": "LaDateRetrait", "format": "date"},
                   {"type": "text", "x": 86, "width": 20, "height": 5, "field": "Retour.LaDateRetrait"}]}})",
                                                       QStringLiteral("Essai.RPT"));
    const QList<ReportTable> tables = {table({"LaDateRetrait", "LaDateRetour"},
                                             {{QDateTime(QDate(2026, 11, 30), QTime(18, 0)), QVariant()}})};
    const QString xlsx = fichier(QStringLiteral("retours.xlsx"));
    ReportExcel::write(d, tables, xlsx);
    EXPECT_EQ(lignesDeFeuille(lireClasseur(xlsx)),
              QStringList({"A:LaDateRetrait  B:LaDateRetour  C:LaDateRetrait  D:LaDateRetrait",
                           "A:46356.75|dd/mm/yyyy hh:mm:ss  C:46356|dd/mm/yyyy  D:46356|dd/mm/yyyy"}));
}

// A write that fails leaves nothing behind: no partial file, no temporary one, and an older workbook of
// that name whole.
TEST_F(ReportExcelTest, FailedWritesLeaveNoPartialFile) {
    const ReportDefinition d =
        ReportDefinition::parse(R"({"tables": ["CA", "InfoEtat"], "detail": {"height": 5,
      "elements": [{"type": "text", "width": 20, "height": 5, "field": "Quantite"}]}})",
                                QStringLiteral("Essai.RPT"));
    const QList<ReportTable> tables = {table({"Quantite"}, {{1}, {2}}), table({"Titre"}, {})};
    QFile(fichier(QStringLiteral("f"))).open(QIODevice::WriteOnly);
    const QString sousFichier = fichier(QStringLiteral("f/etat.xlsx"));
    EXPECT_TRUE(echec([&] { ReportExcel::write(d, tables, sousFichier); }, ErreurExecution::PathFileAccess)
                    .contains(sousFichier));
    ASSERT_TRUE(QDir(m_dossier.path()).mkdir(QStringLiteral("etat.xlsx")));
    echec([&] { ReportExcel::write(d, tables, fichier(QStringLiteral("etat.xlsx"))); },
          ErreurExecution::PathFileAccess);

    const QString bon = fichier(QStringLiteral("bon.xlsx"));
    ReportExcel::write(d, tables, bon);
    const QByteArray avant = lancer(QStringLiteral("cat"), {bon});
    echec([&] { ReportExcel::write(d, {tables[0]}, bon); }, ReportDefinition::ErrorNumber);
    EXPECT_EQ(lancer(QStringLiteral("cat"), {bon}), avant);
    EXPECT_EQ(lireFeuille(bon).value(QStringLiteral("A3")), QStringLiteral("2|"));
    EXPECT_EQ(QDir(m_dossier.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"bon.xlsx", "f"}));

    EXPECT_EQ(ReportExcel::fileName(QStringLiteral(" Ventes 01/03 : \"A\" ")),
              QStringLiteral("Ventes 01-03 - -A-.xlsx"));
    EXPECT_EQ(ReportExcel::fileName(QStringLiteral("..")), QStringLiteral("Etat.xlsx"));
}

// A report of one line per group: its columns are the fields of the innermost group's footer, headed by
// the page header's captions one a cell; the machine's header and total label go in a first column of
// their own, whole, and the totals under their columns; amounts are numbers at the 4 decimals they are
// kept to, whatever the sum's binary tail.
TEST_F(ReportExcelTest, LinesPrintedByAGroupFooterKeepTheirColumnsAndCaptions) {
    const QStringList colonnes = {"NoMachine", "Reference", "Designation",
                                  "Taille",    "Quantite",  "PrixAchatUnit"};
    const QList<ReportTable> tables = {
        table(colonnes, {{1, 1001, "Gants nitrile", "9", 4, 1.1},
                         {1, 1001, "Gants nitrile", "9", 2, 2.2},
                         {1, 1002, "Bouchons d'oreilles", QVariant(), 3, 3565229.159999999},
                         {2, 1001, "Gants nitrile", "8", 1, 0.1234}}),
        table({"Titre", "Periode"}, {{"Consommations par Machines", "Période du 01/03/2026 au 31/03/2026"}}),
        table({"NOM", "Adresse", "CodePostal", "Ville"}, {{"Société Élan", "", "69002", "Lyon"}}),
        table({"NoMachine", "Location"}, {{1, "Quai nord"}, {2, "Quai sud"}})};
    const QString xlsx = fichier(QStringLiteral("machines.xlsx"));
    ReportExcel::write(ReportDefinition::load(dossierEtats(), QStringLiteral("ConsParMachine.rpt")), tables,
                       xlsx);

    const Feuille f = lireClasseur(xlsx);
    const QString e = QStringLiteral("|#,##0.00 \"€\"");
    EXPECT_EQ(f.figees, 6);
    EXPECT_EQ(lignesDeFeuille(f, 5).join(u'\n').toStdString(),
              QStringList(
                  {"B:Référence  C:Désignation  D:Taille  E:Quantité  F:Montant", "A:Machine 1 Quai nord",
                   "B:1002|0  C:Bouchons d'oreilles  E:3|0  F:3565229.16" + e,
                   "B:1001|0  C:Gants nitrile  D:9  E:6|0  F:3.3" + e,
                   "A:Total Quai nord  E:9|0|SUBTOTAL(9,E7:E9)  F:3565232.46" + e + "|SUBTOTAL(9,F7:F9)",
                   "A:Machine 2 Quai sud", "B:1001|0  C:Gants nitrile  D:8  E:1|0  F:0.1234" + e,
                   "A:Total Quai sud  E:1|0|SUBTOTAL(9,E11:E12)  F:0.1234" + e + "|SUBTOTAL(9,F11:F12)",
                   "A:Total général  E:10|0|SUBTOTAL(9,E7:E13)  F:3565232.5834" + e + "|SUBTOTAL(9,F7:F13)"})
                  .join(u'\n')
                  .toStdString());
}

namespace {

// The benchmarks' generator at a few thousand withdrawals, read once for the suite.
class ShippedReportsExcelTest : public EtatsTest {
protected:
    static void SetUpTestSuite() {
        DonneesBench::Volumes v;
        v.salaries = 600;
        v.articles = 300;
        v.ventes = 4000;
        v.codesAffaires = 100;
        s_tables = DonneesEtats::tablesLivrees(v, 6);
    }
    static void TearDownTestSuite() { s_tables.clear(); }
    static inline QHash<QString, ReportTable> s_tables;
};

// The rows of the band that prints the report's lines, told from what the report prints: the band of
// the group levels and detail that prints most often (a line per group when the detail is empty).
QList<ReportRow> lignesDe(const QList<ReportRow>& rangees) {
    QMap<QPair<int, int>, int> nombre;
    for (const ReportRow& r : rangees)
        if (r.kind == ReportRow::Kind::Detail || r.kind == ReportRow::Kind::GroupHeader ||
            r.kind == ReportRow::Kind::GroupFooter)
            ++nombre[{static_cast<int>(r.kind), r.kind == ReportRow::Kind::Detail ? 0 : r.level}];
    QPair<int, int> bande{-1, 0};
    for (auto it = nombre.begin(); it != nombre.end(); ++it)
        if (bande.first < 0 || it.value() > nombre.value(bande))
            bande = it.key();
    QList<ReportRow> r;
    for (const ReportRow& l : rangees)
        if (static_cast<int>(l.kind) == bande.first &&
            (l.kind == ReportRow::Kind::Detail || l.level == bande.second))
            r << l;
    return r;
}

} // namespace

// Every shipped report prints the same rows and pages from the columns of its table 1 that it names
// alone, as the viewer reads a table's name.
TEST_F(ShippedReportsExcelTest, EveryReportPrintsTheSameFromTheColumnsItNames) {
    const auto texte = [](const QList<ReportRow>& rangees) {
        QStringList t;
        for (const ReportRow& r : rangees)
            for (const ReportCell& c : r.cells)
                t << QStringLiteral("%1.%2.%3=%4")
                         .arg(int(r.kind))
                         .arg(r.level)
                         .arg(c.element)
                         .arg(ReportEngine::formatValue(c.value, c.format, c.decimals));
        return t;
    };
    int etroites = 0;
    for (const QString& nom : QDir(dossierEtats()).entryList(QDir::Files)) {
        const ReportDefinition d = ReportDefinition::load(dossierEtats(), nom);
        const QList<ReportTable> t = DonneesEtats::tablesDe(s_tables, tablesEtat(nom));
        const QStringList nommees = d.fieldsOf(0);
        QList<int> gardees;
        for (int i = 0; i < t[0].columnCount(); ++i)
            for (const QString& n : nommees)
                if (Valeurs::egalSansCasse(n, t[0].columns().at(i)) && !gardees.contains(i))
                    gardees << i;
        QList<ReportTable> etroit = t;
        QStringList colonnes;
        for (const int i : gardees)
            colonnes << t[0].columns().at(i);
        etroit[0].setColumns(colonnes);
        for (int r = 0; r < t[0].rowCount(); ++r) {
            QVariantList ligne;
            for (const int i : gardees)
                ligne << t[0].value(r, i);
            etroit[0].appendRow(ligne);
        }
        etroit[0].setOrder(t[0].order());
        etroit[0].setOrdered(t[0].ordered());
        etroites += gardees.size() < t[0].columnCount();
        EXPECT_EQ(texte(ReportEngine::tabulate(d, etroit)), texte(ReportEngine::tabulate(d, t)))
            << qPrintable(nom);
        EXPECT_EQ(ReportEngine::layout(d, etroit).pageCount(), ReportEngine::layout(d, t).pageCount())
            << qPrintable(nom);
    }
    EXPECT_GT(etroites, 10);
}

// Every shipped report that prints lines, over generated data: a column per field of the band that
// prints them (after the labels' own column, when there is one), each line's values in their own columns
// as the report shows them, the captions one a cell, amounts as numbers at no more than the 4 decimals
// they are kept to, and every total the PDF draws.
TEST_F(ShippedReportsExcelTest, EveryReportGivesAColumnPerFieldOfItsLinesAndThePdfTotals) {
    ASSERT_GT(s_tables.value("CA").rowCount(), 1000);
    int verifies = 0;
    for (const QString& nom : QDir(dossierEtats()).entryList(QDir::Files)) {
        const std::string n = nom.toStdString();
        const ReportDefinition d = ReportDefinition::load(dossierEtats(), nom);
        const QList<ReportTable> t = DonneesEtats::tablesDe(s_tables, tablesEtat(nom));
        const QList<ReportRow> rangees = ReportEngine::tabulate(d, t);
        const QList<ReportRow> lignes = lignesDe(rangees);
        if (lignes.isEmpty())
            continue; // a chart
        ++verifies;
        const QString xlsx = fichier(QStringLiteral("etat.xlsx"));
        ReportExcel::write(d, t, xlsx);
        const QMap<int, QMap<int, Cellule>> feuille = cellules(xlsx);

        // The fields of the lines, left to right: the columns.
        QList<QPair<double, int>> places;
        for (const ReportRow& l : lignes)
            for (const ReportCell& c : l.cells)
                if (!c.field.isEmpty() && !places.contains(qMakePair(c.rect.left(), c.element)))
                    places << qMakePair(c.rect.left(), c.element);
        std::sort(places.begin(), places.end());
        QHash<int, int> colonne;
        for (int i = 0; i < places.size(); ++i)
            colonne[places[i].second] = i;

        // Each line in its order, each value in its column as the report shows it, nothing beside.
        QList<QMap<int, QString>> montrees;
        int largeur = 0;
        for (const QMap<int, Cellule>& l : feuille) {
            QMap<int, QString> m;
            for (auto c = l.begin(); c != l.end(); ++c) {
                m[c.key()] = montre(*c);
                largeur = std::max(largeur, c.key() + 1);
                // As a spreadsheet reads it back: the number at the 4 decimals it is kept to, to the last
                // bit, whatever the sum's binary tail.
                const int decimales = decimalesAffichees(c->format);
                const double v = c->valeur.toDouble();
                if (c->nombre && decimales >= 0) {
                    EXPECT_EQ(v, QString::number(v, 'f', std::max(decimales, 4)).toDouble())
                        << n << " : " << c->valeur.toStdString() << " shown as " << c->format.toStdString();
                }
            }
            montrees << m;
        }
        // A first column of its own for the labels of groups and totals, when the lines' first holds figures.
        const int decalage = largeur - static_cast<int>(places.size());
        EXPECT_TRUE(decalage == 0 || decalage == 1) << n;
        qsizetype suivante = 0;
        for (const ReportRow& l : lignes) {
            QMap<int, QString> attendue;
            for (const ReportCell& c : l.cells) {
                const QString texte = ReportEngine::formatValue(c.value, c.format, c.decimals);
                if (!texte.trimmed().isEmpty() && !c.field.isEmpty())
                    attendue[colonne[c.element] + decalage] = texte;
            }
            while (suivante < montrees.size() && montrees[suivante] != attendue)
                ++suivante;
            if (suivante == montrees.size()) {
                ADD_FAILURE() << n << ": a line missing from the sheet: "
                              << QStringList(attendue.values()).join(QLatin1String(" | ")).toStdString();
                break;
            }
            ++suivante;
        }

        // The captions over the lines' fields, each alone in its cell.
        QSet<QString> textes;
        for (const QMap<int, QString>& m : montrees)
            textes.unite(QSet<QString>(m.begin(), m.end()));
        for (const ReportRow& r : rangees) {
            if (r.kind != ReportRow::Kind::PageHeader)
                continue;
            for (const ReportCell& c : r.cells) {
                const bool dessus = std::any_of(lignes[0].cells.begin(), lignes[0].cells.end(), [&](auto& f) {
                    return c.rect.left() < f.rect.right() && f.rect.left() < c.rect.right();
                });
                EXPECT_TRUE(!c.field.isEmpty() || !dessus || textes.contains(c.value.toString()))
                    << n << " « " << c.value.toString().toStdString() << " »";
            }
        }

        // Every total the PDF draws is a figure of the sheet, as many times.
        QHash<QString, int> dessines, ecrits;
        const ReportDocument doc = ReportEngine::layout(d, t);
        for (int p = 0; p < doc.pageCount(); ++p)
            for (const ReportItem& it : doc.items(p))
                if (it.kind == ReportItem::Kind::Text)
                    ++dessines[it.text];
        for (const QMap<int, Cellule>& l : feuille)
            for (const Cellule& c : l)
                if (c.nombre)
                    ++ecrits[montre(c)];
        QHash<QString, int> totaux;
        for (const ReportRow& r : rangees)
            for (const ReportCell& c : r.cells)
                if (c.total)
                    ++totaux[ReportEngine::formatValue(c.value, c.format, c.decimals)];
        for (auto it = totaux.begin(); it != totaux.end(); ++it) {
            EXPECT_GE(dessines.value(it.key()), it.value()) << n << " « " << it.key().toStdString() << " »";
            EXPECT_GE(ecrits.value(it.key()), it.value()) << n << " « " << it.key().toStdString() << " »";
        }
    }
    EXPECT_GE(verifies, 80);
}

// Every shipped report over generated data whose prices and amounts run to 4 decimals, as a table an
// accountant filters and sums: figures on every sheet (a chart's as a table of its categories and values),
// captions frozen with the filter on them, no text in a column of figures, dates without their time where
// the report shows them so, group headers whole in one cell of the first column, every formula a subtotal
// that gives the figure it holds, and the grand totals equal to what the lines of their column add up to.
TEST_F(ShippedReportsExcelTest, EveryReportIsATableThatFiltersAndAddsUpToItsTotals) {
    int graphiques = 0, centimesFaux = 0;
    for (const QString& nom : QDir(dossierEtats()).entryList(QDir::Files)) {
        const std::string n = nom.toStdString();
        const ReportDefinition d = ReportDefinition::load(dossierEtats(), nom);
        const QList<ReportTable> t = DonneesEtats::tablesDe(s_tables, tablesEtat(nom));
        QList<ReportChartData> graphes;
        const QList<ReportRow> rangees = ReportEngine::tabulate(d, t, &graphes);
        const QString xlsx = fichier(QStringLiteral("etat.xlsx"));
        ReportExcel::write(d, t, xlsx);
        const Feuille f = lireClasseur(xlsx);

        EXPECT_TRUE(!f.nom.isEmpty() && f.nom.size() <= 31 &&
                    !f.nom.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
            << n << " « " << f.nom.toStdString() << " »";
        ASSERT_GT(f.figees, 0) << n;
        EXPECT_TRUE(f.filtre.startsWith(QStringLiteral("A%1:").arg(f.figees)))
            << n << " " << f.filtre.toStdString();

        // Below the captions: the table.
        QMap<int, QMap<int, Cellule>> table;
        QMap<int, int> nombres, textes; // per column
        for (auto l = f.cellules.lowerBound(f.figees); l != f.cellules.end(); ++l)
            for (auto c = l->begin(); c != l->end(); ++c) {
                table[l.key()][c.key()] = *c;
                // Totals are subtotals: the figures of a column are its lines'.
                if (!c->nombre || c->formule.isEmpty())
                    ++(c->nombre ? nombres : textes)[c.key()];
                // A date the report shows without its time is that day alone.
                EXPECT_TRUE(c->format != QLatin1String("dd/mm/yyyy") ||
                            c->valeur.toDouble() == std::floor(c->valeur.toDouble()))
                    << n << " " << c->valeur.toStdString();
                if (!c->formule.isEmpty()) {
                    EXPECT_TRUE(c->formule.startsWith(QLatin1String("SUBTOTAL("))) << n;
                    EXPECT_NEAR(c->calcule, c->valeur.toDouble(), 0.00005)
                        << n << " " << c->formule.toStdString();
                }
            }
        ASSERT_FALSE(table.isEmpty()) << n << ": a sheet without the report's figures";
        for (auto k = textes.begin(); k != textes.end(); ++k)
            EXPECT_EQ(nombres.value(k.key()), 0) << n << ": texts among the figures of column " << k.key();
        const bool montreDesDates =
            std::any_of(d.detail.elements.begin(), d.detail.elements.end(),
                        [](const ReportElement& e) { return e.format == ReportFormat::Date; });
        EXPECT_TRUE(!montreDesDates ||
                    std::any_of(table.begin(), table.end(),
                                [](const QMap<int, Cellule>& l) {
                                    return std::any_of(l.begin(), l.end(), [](const Cellule& c) {
                                        return c.format == QLatin1String("dd/mm/yyyy");
                                    });
                                }))
            << n;

        if (!graphes.isEmpty() && lignesDe(rangees).isEmpty()) {
            // A chart: its categories, then its values, whose sum is the quantity of the report's rows.
            ++graphiques;
            double quantite = 0, somme = 0;
            for (int r = 0; r < t[0].rowCount(); ++r)
                quantite += t[0].value(r, t[0].columnIndex(QStringLiteral("Quantite"))).toDouble();
            for (const QMap<int, Cellule>& l : table)
                somme += l.value(1).valeur.toDouble();
            EXPECT_EQ(table.size(), graphes[0].bars.size()) << n;
            EXPECT_EQ(somme, quantite) << n;
            EXPECT_EQ(lireFeuille(xlsx).value(QStringLiteral("B%1").arg(f.figees)),
                      graphes[0].element.valueCaption)
                << n;
            continue;
        }

        // A card's fixed texts are no column: they name the fields they stand before.
        if (nom == QLatin1String("FicheSelectProduit.RPT")) {
            EXPECT_EQ(lignesDeFeuille(f, f.figees - 1).value(0),
                      QStringLiteral("A:Etage  B:Designation  C:Code"));
        }

        // Every group header whole, alone on its line, in the first column.
        QSet<QString> seules;
        for (const QMap<int, Cellule>& l : table)
            if (l.size() == 1 && l.contains(0) && !l.first().nombre)
                seules << l.first().valeur;
        for (const ReportRow& r : rangees)
            if (r.kind == ReportRow::Kind::GroupHeader) {
                QStringList texte;
                for (const ReportCell& c : r.cells)
                    if (const QString x = ReportEngine::formatValue(c.value, c.format, c.decimals);
                        !x.isEmpty())
                        texte << x;
                EXPECT_TRUE(seules.contains(texte.join(u' ')))
                    << n << " « " << texte.join(u' ').toStdString() << " »";
            }

        // The grand totals: the last line's figures, each what the lines of its column add up to.
        QStringList imprimes;
        for (const ReportRow& r : rangees)
            if (r.kind == ReportRow::Kind::ReportFooter)
                for (const ReportCell& c : r.cells)
                    if (c.total)
                        imprimes << ReportEngine::formatValue(c.value, c.format, c.decimals);
        QStringList ecrits;
        for (auto c = table.last().begin(); c != table.last().end() && !imprimes.isEmpty(); ++c) {
            if (!c->nombre)
                continue;
            ecrits << montre(*c);
            // A subtotal, but of a report without lines.
            if (c->formule.isEmpty()) {
                EXPECT_EQ(table.size(), 1) << n;
                continue;
            }
            Cellule calcule = *c;
            calcule.valeur = QString::number(c->calcule, 'f', 6);
            EXPECT_EQ(montre(calcule), montre(*c)) << n << " " << c->formule.toStdString();
            if (!c->formule.startsWith(QLatin1String("SUBTOTAL(9,")))
                continue;
            double lignes = 0, auCentime = 0;
            for (auto l = table.begin(); l != std::prev(table.end()); ++l)
                if (const Cellule x = l->value(c.key()); x.nombre && x.formule.isEmpty()) {
                    lignes += x.valeur.toDouble();
                    auCentime += std::round(x.valeur.toDouble() * 100) / 100;
                }
            calcule.valeur = QString::number(lignes, 'f', 6);
            EXPECT_EQ(montre(calcule), montre(*c)) << n << " " << c->formule.toStdString();
            calcule.valeur = QString::number(auCentime, 'f', 6);
            centimesFaux += montre(calcule) != montre(*c);
        }
        imprimes.sort();
        ecrits.sort();
        EXPECT_EQ(ecrits, imprimes) << n;
    }
    EXPECT_EQ(graphiques, 6);
    // Lines rounded to the cent would not add up to the printed totals of these data.
    EXPECT_GT(centimesFaux, 0);
}

// The sheet takes the report's title: the characters a sheet name refuses left out, 31 characters at most,
// and the default name when nothing is left.
TEST_F(ReportExcelTest, SheetIsNamedAfterTheReportTitle) {
    const ReportDefinition d = ReportDefinition::parse(R"({"tables": ["CA", "InfoEtat"],
      "reportHeader": {"height": 10, "elements": [
        {"type": "text", "width": 60, "height": 5, "text": "Société"},
        {"type": "text", "y": 5, "width": 60, "height": 5, "field": "InfoEtat.Titre", "font": {"size": 14}}]},
      "detail": {"height": 5, "elements": [{"type": "text", "width": 20, "height": 5, "field": "Quantite"}]}})",
                                                       QStringLiteral("Essai.RPT"));
    for (const auto& [titre, nom] : std::vector<std::pair<QString, QString>>{
             {"Stock [A/B]: *état*? \\ fin", "Stock AB état  fin"},
             {"Consommations par service du site de Saint-Étienne", "Consommations par service du si"},
             {" []:*?/\\ ", "Etat"},
             {"", "Etat"}}) {
        const QString xlsx = fichier(QStringLiteral("titre.xlsx"));
        ReportExcel::write(d, {table({"Quantite"}, {{1}}), table({"Titre"}, {{titre}})}, xlsx);
        EXPECT_EQ(lireClasseur(xlsx).nom, nom) << titre.toStdString();
    }
}
