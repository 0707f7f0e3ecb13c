#include "OutilsProcessus.h"
#include "reports/OutilsEtats.h"

#include "db/Valeurs.h"
#include "reports/ReportExcel.h"

#include "reports/DonneesEtats.h"
#include "reports/ReportEngine.h"

#include <QMap>
#include <QRegularExpression>
#include <cmath>

using namespace OutilsEtats;
using namespace OutilsProcessus;

namespace {

// A cell of the first sheet: a text, or a number as written with the number format of its style.
struct Cellule {
    QString valeur; // the text, or the number's digits as the file holds them
    bool nombre = false;
    QString format; // "dd/mm/yyyy", "0", "#,##0.00 \"€\"", "" for the general one
};

// The cells of the first sheet as a spreadsheet program reads them, by line and column (from 0).
QMap<int, QMap<int, Cellule>> cellules(const QString& xlsx) {
    auto partie = [&](const char* nom) {
        int code = 0; // a workbook without texts has no shared strings
        return QString::fromUtf8(lancer(QStringLiteral("unzip"), {"-p", xlsx, nom}, &code));
    };
    auto texte = [](QString t) {
        return t.replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    };
    QStringList textes;
    for (const auto& m : QRegularExpression(QStringLiteral("<si><t[^>]*>([^<]*)</t></si>"))
                             .globalMatch(partie("xl/sharedStrings.xml")))
        textes << texte(m.captured(1));
    const QString styles = partie("xl/styles.xml");
    QMap<QString, QString> formats = {{"0", ""}, {"1", "0"}, {"2", "0.00"}}; // built in
    for (const auto& m :
         QRegularExpression(QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""))
             .globalMatch(styles))
        formats[m.captured(1)] = texte(m.captured(2));
    QStringList xf;
    const QString xfs =
        styles.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
    for (const auto& m : QRegularExpression(QStringLiteral("<xf numFmtId=\"(\\d+)\"")).globalMatch(xfs))
        xf << formats.value(m.captured(1));
    QMap<int, QMap<int, Cellule>> r;
    for (const auto& m :
         QRegularExpression(
             QStringLiteral("<c r=\"([A-Z]+)(\\d+)\"(?: s=\"(\\d+)\")?(?: t=\"(\\w+)\")?><v>([^<]*)</v>"))
             .globalMatch(partie("xl/worksheets/sheet1.xml"))) {
        int colonne = 0;
        for (QChar l : m.captured(1))
            colonne = colonne * 26 + (l.unicode() - 'A' + 1);
        Cellule c;
        c.nombre = m.captured(4) != QLatin1String("s");
        c.valeur = c.nombre ? m.captured(5) : textes.value(m.captured(5).toInt());
        c.format = c.nombre ? xf.value(m.captured(3).toInt()) : QString();
        r[m.captured(2).toInt() - 1][colonne - 1] = c;
    }
    return r;
}

// The cells as "A1" -> a text cell's text, or a number cell's value followed by "|" and its number format
// ("46083.33|dd/mm/yyyy").
QMap<QString, QString> lireFeuille(const QString& xlsx) {
    QMap<QString, QString> r;
    const QMap<int, QMap<int, Cellule>> c = cellules(xlsx);
    for (auto l = c.begin(); l != c.end(); ++l)
        for (auto k = l->begin(); k != l->end(); ++k)
            r[QChar(u'A' + k.key()) + QString::number(l.key() + 1)] =
                k->nombre ? k->valeur + u'|' + k->format : k->valeur;
    return r;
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

// The decimals a number format shows, -1 for a date or the general format.
int decimalesAffichees(const QString& format) {
    if (format.startsWith(QLatin1String("dd")) || format.isEmpty())
        return -1;
    const QString chiffres = format.section(QChar(0x20AC), 0, 0);
    return chiffres.contains(u'.') ? static_cast<int>(chiffres.section(u'.', 1).count(u'0')) : 0;
}

class ReportExcelTest : public EtatsTest {};

} // namespace

// The grouped report as a workbook: header lines, column heads, group header, details, group totals and
// the grand total in print order; amounts, quantities and dates are numbers with the report's formats; a
// text that looks like a formula stays a text.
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

    // Each line of the sheet: its cells as "column:value", the numbers with their format.
    QStringList lignes(15);
    const QMap<QString, QString> c = lireFeuille(xlsx);
    for (auto it = c.begin(); it != c.end(); ++it) {
        const int n = it.key().mid(1).toInt() - 1;
        ASSERT_TRUE(n >= 0 && n < 15) << it.key().toStdString();
        lignes[n] += (lignes[n].isEmpty() ? "" : "  ") + it.key().left(1) + u':' + it.value();
    }
    auto date = [](const QDateTime& d) {
        return QString::number(QDate(1899, 12, 30).daysTo(d.date()) + d.time().hour() / 24.0, 'g', 10);
    };
    const QString e = QStringLiteral("|#,##0.00 \"€\"");
    EXPECT_EQ(
        lignes.join(u'\n').toStdString(),
        QStringList(
            {"A:Société Élan", "A:12 rue des Forges", "A:69002 Lyon", "A:Consommations par Salariés",
             "A:Période du 01/03/2026 au 31/03/2026", "",
             "A:Date  B:Référence  C:Désignation  D:Qté  E:Prix unitaire  F:Montant", "A:Dupont  C:Jean",
             "B:1003|0  C:=SOMME(A1)  D:2|0  E:0.45" + e + "  F:0.9" + e,
             "A:" + date(le2) + "|dd/mm/yyyy  B:1001|0  C:Gant nitrile  D:3|0  E:12.5" + e + "  F:37.5" + e,
             "B:Total  C:2|0  D:5|0  F:38.4" + e, "A:Martin  C:Léa",
             "A:" + date(le9) + "|dd/mm/yyyy  B:1002|0  C:Lunettes  D:1|0  E:7.3" + e + "  F:7.3" + e,
             "B:Total  C:1|0  D:1|0  F:7.3" + e, "C:Total général  D:6|0  F:45.7" + e})
            .join(u'\n')
            .toStdString());
}

// A date with its time is a date cell that shows its time; a missing one an empty cell.
TEST_F(ReportExcelTest, DatesWithTheirTimeKeepItInTheWorkbook) {
    const ReportDefinition d = ReportDefinition::parse(R"({"tables": ["Retour"], "detail": {"height": 5,
      "elements": [{"type": "text", "width": 30, "height": 5, "field": "LaDateRetrait", "format": "datetime"},
                   {"type": "text", "x": 32, "width": 30, "height": 5, "field": "LaDateRetour",
                    "format": "datetime"}]}})",
                                                       QStringLiteral("Essai.RPT"));
    const QList<ReportTable> tables = {table({"LaDateRetrait", "LaDateRetour"},
                                             {{QDateTime(QDate(2026, 11, 30), QTime(18, 0)), QVariant()}})};
    const QString xlsx = fichier(QStringLiteral("retours.xlsx"));
    ReportExcel::write(d, tables, xlsx);
    const QMap<QString, QString> c = lireFeuille(xlsx);
    EXPECT_EQ(c.value("A1"), QStringLiteral("46356.75|dd/mm/yyyy hh:mm:ss"));
    EXPECT_FALSE(c.contains("B1"));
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
    EXPECT_EQ(lireFeuille(bon).value(QStringLiteral("A2")), QStringLiteral("2|"));
    EXPECT_EQ(QDir(m_dossier.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"bon.xlsx", "f"}));

    EXPECT_EQ(ReportExcel::fileName(QStringLiteral(" Ventes 01/03 : \"A\" ")),
              QStringLiteral("Ventes 01-03 - -A-.xlsx"));
    EXPECT_EQ(ReportExcel::fileName(QStringLiteral("..")), QStringLiteral("Etat.xlsx"));
}

// A report of one line per group: its columns are the fields of the innermost group's footer, headed by
// the page header's captions one a cell; the machine's header and total go under the columns they stand
// over; amounts are numbers rounded to the cent they show, whatever the sum's binary tail.
TEST_F(ReportExcelTest, LinesPrintedByAGroupFooterKeepTheirColumnsAndCaptions) {
    const QStringList colonnes = {"NoMachine", "Reference", "Designation",
                                  "Taille",    "Quantite",  "PrixAchatUnit"};
    const QList<ReportTable> tables = {
        table(colonnes, {{1, 1001, "Gants nitrile", "9", 4, 1.1},
                         {1, 1001, "Gants nitrile", "9", 2, 2.2},
                         {1, 1002, "Bouchons d'oreilles", QVariant(), 3, 3565229.159999999},
                         {2, 1001, "Gants nitrile", "8", 1, 0.1}}),
        table({"Titre", "Periode"}, {{"Consommations par Machines", "Période du 01/03/2026 au 31/03/2026"}}),
        table({"NOM", "Adresse", "CodePostal", "Ville"}, {{"Société Élan", "", "69002", "Lyon"}}),
        table({"NoMachine", "Location"}, {{1, "Quai nord"}, {2, "Quai sud"}})};
    const QString xlsx = fichier(QStringLiteral("machines.xlsx"));
    ReportExcel::write(ReportDefinition::load(dossierEtats(), QStringLiteral("ConsParMachine.rpt")), tables,
                       xlsx);

    QStringList lignes;
    for (const QMap<int, Cellule>& l : cellules(xlsx)) {
        QStringList t;
        for (auto c = l.begin(); c != l.end(); ++c)
            t << QChar(u'A' + c.key()) + u':' + (c->nombre ? c->valeur + u'|' + c->format : c->valeur);
        lignes << t.join(QLatin1String("  "));
    }
    const QString e = QStringLiteral("|#,##0.00 \"€\"");
    EXPECT_EQ(lignes.mid(4).join(u'\n').toStdString(),
              QStringList({"A:Référence  B:Désignation  C:Taille  D:Quantité  E:Montant",
                           "A:Machine  B:1|0  C:Quai nord",
                           "A:1002|0  B:Bouchons d'oreilles  D:3|0  E:3565229.16" + e,
                           "A:1001|0  B:Gants nitrile  C:9  D:6|0  E:3.3" + e,
                           "B:Total Quai nord  D:9|0  E:3565232.46" + e, "A:Machine  B:2|0  C:Quai sud",
                           "A:1001|0  B:Gants nitrile  C:8  D:1|0  E:0.1" + e,
                           "B:Total Quai sud  D:1|0  E:0.1" + e, "B:Total général  D:10|0  E:3565232.56" + e})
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
// prints them, each line's values in their own columns as the report shows them, the captions one a cell,
// amounts as numbers with no more decimals than the report shows, and every total the PDF draws.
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
                if (!places.contains(qMakePair(c.rect.left(), c.element)))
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
                // As a spreadsheet reads it back: the number the report shows, to the last bit.
                const int decimales = decimalesAffichees(c->format);
                const double v = c->valeur.toDouble();
                if (c->nombre && decimales >= 0) {
                    EXPECT_EQ(v, QString::number(v, 'f', decimales).toDouble())
                        << n << " : " << c->valeur.toStdString() << " shown as " << c->format.toStdString();
                }
            }
            montrees << m;
        }
        EXPECT_EQ(largeur, places.size()) << n;
        qsizetype suivante = 0;
        for (const ReportRow& l : lignes) {
            QMap<int, QString> attendue;
            for (const ReportCell& c : l.cells) {
                const QString texte = ReportEngine::formatValue(c.value, c.format, c.decimals);
                if (!texte.trimmed().isEmpty())
                    attendue[colonne[c.element]] = texte;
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
