// The machine window's global refill sheet of 200 machines from its computation to its PDF, beside a bare
// painter's sheet of the same lines computed in memory from plain statements, alternately. SQLite, and
// PostgreSQL when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "PdfNu.h"
#include "RemplissageNu.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"
#include "machines/CalculRemplissage.h"
#include "reports/ReportBuilders.h"
#include "reports/ReportData.h"
#include "reports/ReportDefinition.h"
#include "reports/ReportEngine.h"

#include <QDate>
#include <QDir>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Compares the machine window's global refill sheet against a bare version. Ours is built by
// ReportData::read with the window's builder, laid out by ReportEngine and written to PDF. The
// bare version reads plain statements, joins and sorts the lines in memory and paints them through
// FeuilleNue. nue walks the sorted lines twice with one traversal: the first pass only counts
// pages from band heights so the footer can show "Page n / total", and the second pass paints.
// mesurer builds ours once untimed, summarizes ARemplissageMachine, alternates both sides, then
// checks the bare lines' summary against ours and that no picture was stored, throwing if they
// differ.
const char* const Usage =
    "Usage: bench_fiche_globale [--help]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h) and its 200 machines\n"
    "(remplirMachines), gives every article picture a 320 x 240 JPEG in the picture folder and the\n"
    "prepared pictures a temporary folder of their own, then times the machine window's global refill\n"
    "sheet from its computation to its PDF (the first build untimed):\n"
    "  - ours: ReportData::read of \"RemplissageMachineGlobal.RPT\" over ARemplissageMachine with the\n"
    "    builder the window hands it (CreerEtatRemplissageMach: RemplissageMachineGlobal into\n"
    "    TRemplissageMachine, the routine RemplissageMachine into ARemplissageMachine, both tables held;\n"
    "    no picture stored, as the definition prints none), the shipped definition laid out by\n"
    "    ReportEngine, the PDF written;\n"
    "  - bare: no work table: the two grouped statements of the computation, the articles, the machines'\n"
    "    locations and the company record read through plain QSqlQuery statements, the lines computed and\n"
    "    sorted in memory, then painted with QPainter on a QPdfWriter as the sheet lays them out (title,\n"
    "    column heads on every page, a heading and a total per article, page numbers); no picture read\n"
    "    nor stored on either side, as the sheet prints none.\n"
    "Both sides alternately, each first every other run, one warm-up then 9 timed runs each; medians and\n"
    "the ratio (target: 1.3 at most); the lines and their sums are checked against each other, and\n"
    "ARemplissageMachine against holding no picture.\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq connection\n"
    "string, e.g. under scripts/with-postgres.\n";

constexpr int Fois = 9;
constexpr double Cible = 1.3;
const QString Titre = QStringLiteral("Fiche global de réapprovisionnement");
const QString Fichier = QStringLiteral("RemplissageMachineGlobal.RPT");

// Ours, as the window prints it; the number of lines it prints.
qint64 notre(Connexion& c, const QList<CalculRemplissage::Machine>& liste, const ReportDefinition& d,
             const QString& pdf) {
    // The request reads ARemplissageMachine after the builder has filled it. Its columns are the
    // definition's first section fields, and the builder receives the last machine's number and
    // the machine count. The return value is the number of lines the laid-out document prints.
    ReportData::Request r;
    r.fileName = Fichier;
    r.title = Titre;
    r.source = QStringLiteral("ARemplissageMachine  order by ReferenceArticle");
    r.columns = d.fieldsOf(0);
    r.builder = ReportBuilders::CreerEtatRemplissageMach(
        liste.last().noMachine, static_cast<int>(liste.size()), QStringLiteral("RemplissageMachine"),
        [&liste](Connexion& k) {
            CalculRemplissage::RemplissageMachineGlobal(k, liste);
            return true;
        });
    const ReportData::Snapshot s = ReportData::read(c, r);
    const ReportDocument doc = ReportEngine::layout(d, s.tables);
    doc.writePdf(pdf, Titre);
    return lignesImprimees(doc);
}

// What the bare side prints: one line of the sheet, its article and machine joined.
struct LigneFiche {
    // reference then machine is the sort order; the article texts come from ArticleEnStock and the
    // location from Machines.
    qint64 reference, machine;
    double nbUnite, aRemplir;
    QString code, designation, refFournisseur, location;
};

// A plain painter's sheet: the report header on the first page, the column heads on every page, a
// heading and a total per article, the lines, the page number of the count; positions in twips.
class FeuilleNue {
public:
    // At 1440 dots per inch one unit is a twip, and with zero margins every offset comes from
    // Gauche and Haut. pages is the total counted beforehand, used in each footer.
    FeuilleNue(const QString& fichier, int pages) : m_writer(fichier), m_pages(pages) {
        m_writer.setResolution(1440);
        m_writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        m_painter.begin(&m_writer);
        m_normale = police(9, false);
        m_grasse = police(9, true);
        m_titre = police(10, true);
        m_pied = police(8, false);
    }
    // One millimetre is 1440 / 25.4, about 56.7 twips. Haut is 15 mm and Bas is 274 mm, the bottom
    // of the body; the footer sits 2.5 mm below Bas.
    static constexpr double Mm = 1440 / 25.4;
    static constexpr double Haut = 15 * Mm, Bas = (297 - 15 - 8) * Mm, Gauche = 15 * Mm;
    // Where each band goes, for counting the pages before painting them.
    static double hauteurEntete(bool premiere) { return (premiere ? 30 : 0) * Mm + 8 * Mm; }

    // Every page but the first starts with newPage. m_y advances by 30 mm for the first-page
    // header and 8 mm for the column heads, which is exactly what hauteurEntete reports; changing
    // one without the other would make the page count wrong.
    void page(bool premiere, const QString& societe, const QString& titre) {
        if (m_page > 0)
            m_writer.newPage();
        ++m_page;
        m_y = Haut;
        if (premiere) {
            m_painter.setFont(police(12, true));
            texte(0, 0, societe);
            m_painter.setFont(police(14, true));
            texte(0, 19, titre);
            m_y += 30 * Mm;
        }
        m_painter.setFont(m_grasse);
        texte(8, 1, QStringLiteral("No Machine"));
        texte(32, 1, QStringLiteral("Location"));
        droite(154, 1, QStringLiteral("Nbre d'unité"));
        droite(180, 1, QStringLiteral("Nbre à remplir"));
        m_painter.drawLine(QPointF(Gauche, m_y + 7 * Mm), QPointF(Gauche + 180 * Mm, m_y + 7 * Mm));
        m_y += 8 * Mm;
        m_painter.setFont(m_pied);
        texteA(0, Bas + 2.5 * Mm,
               QStringLiteral("Imprimé le ") + QDate::currentDate().toString("dd/MM/yyyy"));
        droiteA(180, Bas + 2.5 * Mm, QStringLiteral("Page %1 / %2").arg(m_page).arg(m_pages));
    }
    // The space left above the footer line, which nue compares with each band's height.
    double reste() const { return Bas - m_y; }
    void article(const LigneFiche& l) {
        m_painter.setFont(m_titre);
        texte(0, 2, l.code);
        texte(28, 2, l.designation);
        m_painter.setFont(m_normale);
        texte(130, 2, l.refFournisseur);
        m_y += 8 * Mm;
    }
    void ligne(const LigneFiche& l) {
        texte(8, 0, QString::number(l.machine));
        texte(32, 0, l.location);
        droite(154, 0, QString::number(l.nbUnite));
        droite(180, 0, QString::number(l.aRemplir));
        m_y += 5 * Mm;
    }
    void total(double unites, double aRemplir) {
        m_painter.setFont(m_grasse);
        m_painter.drawLine(QPointF(Gauche + 130 * Mm, m_y + 0.5 * Mm),
                           QPointF(Gauche + 180 * Mm, m_y + 0.5 * Mm));
        texte(32, 1.5, QStringLiteral("Total de l'article"));
        droite(154, 1.5, QString::number(unites));
        droite(180, 1.5, QString::number(aRemplir));
        m_painter.setFont(m_normale);
        m_y += 8 * Mm;
    }

private:
    static QFont police(int points, bool gras) {
        QFont f(QStringLiteral("Arial"));
        // At 1440 dots per inch a point is 20 units, so 9 points becomes a pixel size of 180.
        f.setPixelSize(points * 20);
        f.setBold(gras);
        return f;
    }
    void texteA(double x, double y, const QString& t) {
        // y is the top of the text; the ascent is added because drawText places the baseline.
        m_painter.drawText(QPointF(Gauche + x * Mm, y + m_painter.fontMetrics().ascent()), t);
    }
    void droiteA(double x, double y, const QString& t) {
        const QFontMetricsF fm(m_painter.font());
        // x is the right edge, so the text's advance width is subtracted.
        m_painter.drawText(QPointF(Gauche + x * Mm - fm.horizontalAdvance(t), y + fm.ascent()), t);
    }
    // x and y are millimetres, and y is relative to the current band top m_y.
    void texte(double x, double y, const QString& t) { texteA(x, m_y + y * Mm, t); }
    void droite(double x, double y, const QString& t) { droiteA(x, m_y + y * Mm, t); }

    QPdfWriter m_writer;
    // Declared after the writer, the painter is destroyed first, which ends painting while the
    // writer still exists.
    QPainter m_painter;
    QFont m_normale, m_grasse, m_titre, m_pied;
    int m_pages, m_page = 0;
    double m_y = 0;
};

// The bare side: plain statements, the lines computed, joined and sorted in memory, painted; nothing
// written. The number of lines it painted.
qint64 nue(Connexion& c, const QList<CalculRemplissage::Machine>& liste, const QString& pdf) {
    const std::vector<LigneNue> calcul = lignesGlobalesNues(c, liste);
    struct Article {
        QString code, designation, refFournisseur;
    };
    QHash<qint64, Article> articles;
    {
        std::vector<QList<QVariant>> rangs;
        lireNu(
            c,
            QStringLiteral("SELECT Reference, Designation, RefFournisseur, CodeArticle FROM ArticleEnStock"),
            rangs);
        // CodeArticle is padded to two digits, so 7 becomes "07"; a null code gives an empty
        // string.
        articles.reserve(qsizetype(rangs.size()));
        for (const QList<QVariant>& r : rangs)
            articles.insert(
                r[0].toLongLong(),
                {r[3].isNull() ? QString() : QString::number(r[3].toLongLong()).rightJustified(2, u'0'),
                 r[1].toString(), r[2].toString()});
    }
    QHash<qint64, QString> locations;
    {
        std::vector<QList<QVariant>> rangs;
        lireNu(c, QStringLiteral("SELECT NoMachine, Location FROM Machines"), rangs);
        for (const QList<QVariant>& r : rangs)
            locations.insert(r[0].toLongLong(), r[1].toString());
    }
    std::vector<QList<QVariant>> societe;
    // Only the first column of the first InfoSociete row is used, as the company name.
    lireNu(c, QStringLiteral("SELECT * FROM InfoSociete"), societe);
    std::vector<LigneFiche> lignes;
    lignes.reserve(calcul.size());
    for (const LigneNue& l : calcul) {
        // A reference missing from ArticleEnStock yields empty texts rather than an error.
        const Article a = articles.value(l.reference);
        lignes.push_back({l.reference, l.machine, l.nbUnite, l.aRemplir, a.code, a.designation,
                          a.refFournisseur, locations.value(l.machine)});
    }
    // Sorting by reference then machine makes each article's lines contiguous, which parcourir
    // needs because it groups runs of equal reference.
    std::sort(lignes.begin(), lignes.end(), [](const LigneFiche& a, const LigneFiche& b) {
        return a.reference != b.reference ? a.reference < b.reference : a.machine < b.machine;
    });

    // The pages first, counted from the bands' heights, then painted.
    constexpr double Mm = FeuilleNue::Mm;
    // Each callback returns the height it used, and nouvellePage returns the space left on the new
    // page. A band that does not fit opens a page: 8 mm for an article heading or total, 5 mm for
    // a line. Example: the first page offers 274 - 15 - 38 = 221 mm and each later page 251 mm.
    const auto parcourir = [&](auto&& nouvellePage, auto&& article, auto&& ligne, auto&& total) {
        double reste = nouvellePage(true);
        for (size_t i = 0; i < lignes.size();) {
            size_t fin = i;
            double unites = 0, aRemplir = 0;
            if (reste < 8 * Mm)
                reste = nouvellePage(false);
            reste -= article(lignes[i]);
            for (; fin < lignes.size() && lignes[fin].reference == lignes[i].reference; ++fin) {
                if (reste < 5 * Mm)
                    reste = nouvellePage(false);
                reste -= ligne(lignes[fin]);
                unites += lignes[fin].nbUnite;
                aRemplir += lignes[fin].aRemplir;
            }
            if (reste < 8 * Mm)
                reste = nouvellePage(false);
            reste -= total(unites, aRemplir);
            i = fin;
        }
    };
    int pages = 0;
    // The counting pass must return the same heights as the painting pass below, or the "Page n /
    // total" footers would disagree with the pages actually painted.
    parcourir(
        [&](bool premiere) {
            ++pages;
            return FeuilleNue::Bas - FeuilleNue::Haut - FeuilleNue::hauteurEntete(premiere);
        },
        [](const LigneFiche&) { return 8 * Mm; }, [](const LigneFiche&) { return 5 * Mm; },
        [](double, double) { return 8 * Mm; });
    FeuilleNue feuille(pdf, pages);
    const QString nom = societe.empty() ? QString() : societe.front().value(0).toString();
    qint64 imprimees = 0;
    parcourir(
        [&](bool premiere) {
            feuille.page(premiere, nom, Titre);
            return feuille.reste();
        },
        [&](const LigneFiche& l) {
            feuille.article(l);
            return 8 * Mm;
        },
        [&](const LigneFiche& l) {
            feuille.ligne(l);
            // Only detail lines are counted, not headings or totals.
            ++imprimees;
            return 5 * Mm;
        },
        [&](double u, double a) {
            feuille.total(u, a);
            return 8 * Mm;
        });
    return imprimees;
}

// Lines summed into one figure: their count, NbUnite, Aremplir and machine x reference.
QString bilan(double lignes, double unites, double aRemplir, double produit) {
    // Each figure is formatted with two decimals and the figures are joined by spaces, so the
    // first field is the line count. mesurer rejects a summary starting with "0", which only a
    // zero count produces.
    QStringList t;
    for (const double v : {lignes, unites, aRemplir, produit})
        t << QString::number(v, 'f', 2);
    return t.join(u' ');
}

// Ours: the rows of ARemplissageMachine; the rows with a picture.
QString bilanFiche(Connexion& c, qint64* avecImage) {
    // COUNT(Picture) counts the rows whose Picture is not null.
    QSqlQuery q = c.lire(
        QStringLiteral("SELECT COUNT(*), SUM(NbUnite), SUM(Aremplir), SUM(NoMachine * ReferenceArticle), "
                       "COUNT(Picture) FROM ARemplissageMachine"));
    // An aggregate query without GROUP BY always returns exactly one row, so next() is not
    // checked.
    q.next();
    *avecImage = q.value(4).toLongLong();
    return bilan(q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble());
}

// The bare side's lines.
QString bilanNu(Connexion& c, const QList<CalculRemplissage::Machine>& liste) {
    // The lines are recomputed here, apart from nue's run. The machine × reference sum changes
    // when a quantity moves between machines: for example, moving a line from machine 2 to machine
    // 3 on reference 10 adds 10.
    double n = 0, u = 0, a = 0, p = 0;
    for (const LigneNue& l : lignesGlobalesNues(c, liste)) {
        ++n;
        u += l.nbUnite;
        a += l.aRemplir;
        p += double(l.machine) * double(l.reference);
    }
    return bilan(n, u, a, p);
}

// A 320 x 240 source for every article picture; their number.
int sourcesImages(Connexion& c, const QString& dossier) {
    QImage image(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    // One JPEG is saved per distinct Image value, named after the value plus ".jpg", at quality
    // 90.
    QSqlQuery q = c.lire(QStringLiteral("SELECT DISTINCT Image FROM ArticleEnStock WHERE Image IS NOT NULL"));
    int n = 0;
    while (q.next()) {
        image.save(QDir(dossier).filePath(q.value(0).toString() + QStringLiteral(".jpg")), "JPG", 90);
        ++n;
    }
    return n;
}

void mesurer(const char* moteur, Connexion& c) {
    QTemporaryDir images, temporaire, sortie;
    // Pictures are read from this folder rather than from the database.
    Global().CheminImage = images.path();
    Global().ImagesEnBase = false;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    // TMPDIR is saved and pointed at a temporary folder for the duration of the runs; it is
    // restored after the last bare run.
    qputenv("TMPDIR", temporaire.path().toUtf8());
    const int sources = sourcesImages(c, images.path());
    const ReportDefinition d = ReportDefinition::load(
        QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(QStringLiteral("RPT SQL")), Fichier);
    const QList<CalculRemplissage::Machine> liste = machines(c);
    const QString pdf = sortie.filePath(QStringLiteral("notre.pdf")),
                  pdfNu = sortie.filePath(QStringLiteral("nu.pdf"));
    // The first build, untimed.
    const qint64 lignes = notre(c, liste, d, pdf);
    qint64 avecImage = 0;
    const QString attendu = bilanFiche(c, &avecImage);
    // alterner returns two timings, ours first, which are printed as milliseconds.
    const auto [r, n] = alterner([&] { notre(c, liste, d, pdf); }, [&] { nue(c, liste, pdfNu); }, Fois);
    // An extra untimed bare run gives its line count.
    const qint64 lignesNues = nue(c, liste, pdfNu);
    const QString obtenu = bilanNu(c, liste);
    qputenv("TMPDIR", tmpdir);
    // The check requires matching summaries, a non-empty sheet, and no stored picture.
    const bool juste = attendu == obtenu && !attendu.startsWith(u'0') && avecImage == 0;
    std::printf(
        "%-10s | global sheet of %lld machines, %s rows (%lld with a picture, %d sources), %lld lines "
        "printed (bare: %lld detail lines) | ours %7.1f ms | plain statements + QPdfWriter %7.1f ms "
        "| ratio %.2f (target %.1f) | %s\n",
        moteur, static_cast<long long>(liste.size()), qPrintable(attendu.section(u' ', 0, 0)),
        static_cast<long long>(avecImage), sources, static_cast<long long>(lignes),
        static_cast<long long>(lignesNues), r, n, n > 0 ? r / n : 0.0, Cible, juste ? "checked" : "WRONG");
    if (!juste)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("lines differ or pictures stored: %1 / %2 (%3 pictures)")
                                  .arg(attendu, obtenu)
                                  .arg(avecImage));
}

} // namespace

int main(int argc, char** argv) {
    const auto app = applicationBench(argc, argv, Usage);
    return surLesDeuxBases(
        QStringLiteral("bench_fiche_globale"),
        [](Connexion& c) {
            DonneesBench::remplir(c);
            // The 200 machines are added after the generator's data, on the same connection.
            DonneesBench::remplirMachines(c, 200);
        },
        [](const char* moteur, Connexion& c) { mesurer(moteur, c); });
}
