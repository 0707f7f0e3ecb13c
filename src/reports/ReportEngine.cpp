/*
 * Lays out a report definition over a list of tables into a ReportDocument of per-page display
 * items or, for exports, into a list of rows of cell values. Engine::run first compiles the
 * definition: field names become table and column indexes or computed-field indexes, links become
 * hash lookups, and filters, group and sort keys, bands and total accumulators are built, with
 * geometry turned from millimetres into twips. It then filters and orders the rows of table 0 and
 * sums the chart bars. Next it places bands as a flowing list with page, group and report bands,
 * or as a grid of labels. Last, it rewrites page-number texts once the page count is known.
 */
#include "reports/ReportEngine.h"

#include "common/DateTexte.h"
#include "common/Ean13.h"
#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"
#include "common/Monnaie.h"
#include "db/Valeurs.h"
#include "reports/HashTexte.h"
#include "reports/Progression.h"
#include "reports/ReportSort.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

namespace ReportEngine {

namespace {

bool isNumberOrFlag(const QVariant& v) {
    return Valeurs::estNombre(v) || v.metaType().id() == QMetaType::Bool;
}

// Both an invalid QVariant (what value() returns when a linked row is missing) and a typed null
// count as Null.
bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

// Three-way comparison of two values of a row, as SQL compares them: false in *comparable when either is
// Null or they have no common kind. Text is compared letter by letter without regard to case.
int compareValues(const QVariant& a, const QVariant& b, bool* comparable) {
    *comparable = !isNull(a) && !isNull(b);
    // A Null side never compares, so every operator in accepts() rejects it, NotEqual included.
    if (!*comparable)
        return 0;
    // When either side holds a date, both sides are read as dates and compared through
    // ReportSort::wallClock. A side that does not read as a valid date makes the pair
    // incomparable.
    if (a.metaType().id() == QMetaType::QDateTime || b.metaType().id() == QMetaType::QDateTime) {
        const QDateTime x = Valeurs::lireDate(a), y = Valeurs::lireDate(b);
        *comparable = x.isValid() && y.isValid();
        const double u = ReportSort::wallClock(x), v = ReportSort::wallClock(y);
        return u < v ? -1 : (u > v ? 1 : 0);
    }
    if (isNumberOrFlag(a) || isNumberOrFlag(b)) {
        bool okA = false, okB = false;
        const double x = a.toDouble(&okA), y = b.toDouble(&okB);
        *comparable = okA && okB;
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // QString::compare's result is folded to -1, 0 or 1, the same range as the other branches.
    const int c = QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The key that finds a linked row: numbers by value (3 and 3.0 meet), text without regard to case.
QString linkKey(const QVariant& v) {
    // A null QString is returned, and compile() skips null keys, so a Null never links to any row.
    if (isNull(v))
        return QString();
    // Whole values below 9e15 are written as integers, so 3 and 3.0 both give "n3". Other values
    // use 17 significant digits, enough to tell any two doubles apart. The one-letter prefixes
    // keep kinds apart: the number 3 keys "n3" and the text "3" keys "t3", so they never meet.
    if (isNumberOrFlag(v)) {
        const double d = v.toDouble();
        if (d == std::floor(d) && std::fabs(d) < 9.0e15)
            return u'n' + QString::number(static_cast<qint64>(d));
        return u'n' + QString::number(d, 'g', 17);
    }
    // Dates are keyed by their text form; the case of any other text is folded by
    // Valeurs::plierCasse.
    if (v.metaType().id() == QMetaType::QDateTime)
        return u'd' + Valeurs::texteDate(Valeurs::lireDate(v));
    return u't' + Valeurs::plierCasse(v.toString());
}

// A resolved field name. table and column index m_d.tables and m_t; computed >= 0 marks a computed
// field, and table and column are then not read.
struct FieldRef {
    int table = 0;
    int column = -1;
    int computed = -1;
};

// A text font with its metrics; widths of texts already met are kept, since a report repeats them.
struct FontInfo {
    // metrics is declared before ascent and height, so it is built first and can be read by their
    // initialisers.
    explicit FontInfo(const QFont& f) : metrics(f), ascent(metrics.ascent()), height(metrics.height()) {}
    float width(const QString& text) {
        const auto it = widths.find(text);
        if (it != widths.end())
            return it->second;
        // The width cache is emptied all at once past 20000 entries, bounding its memory; later
        // texts are measured again.
        if (widths.size() > 20000)
            widths.clear();
        const float w = static_cast<float>(metrics.horizontalAdvance(text));
        widths.emplace(text, w);
        return w;
    }
    QFontMetricsF metrics;
    float ascent;
    float height;
    std::unordered_map<QString, float, HashTexte> widths;
};

// An element of a band compiled for placing: its field resolved, its font, pen or chart index in
// style or chart, and its box turned into twips.
struct Element {
    const ReportElement* source = nullptr;
    int index = 0; // among its band's elements
    FieldRef field;
    bool hasField = false;
    int slot = -1; // aggregate: its place among the accumulators of the band's level
    int style = 0;
    bool pageNumbers = false;
    QString text;                     // fixed text, print date already in
    QByteArray file;                  // picture of a file: its bytes, read once
    int chart = -1;                   // chart: its sums
    float x = 0, y = 0, w = 0, h = 0; // twips, from the band's top left
};

// Bar data of one chart element: labels and sums share their indexes, one per distinct key, and
// order lists those indexes as drawn.
struct Chart {
    FieldRef key;
    FieldRef value;
    bool rowOrder = false;
    std::vector<QVariant> labels; // the first value met of each key
    std::vector<double> sums;
    std::vector<size_t> order; // the bars from left to right
    const ReportElement* source = nullptr;
};

// A compiled band; height is in twips and is what place() advances m_y by, whatever its elements
// draw.
struct Band {
    float height = 0;
    std::vector<Element> elements;
};

// One total accumulator. A Count without a field counts rows; every other kind adds the field's
// numeric value.
struct Slot {
    ReportElement::Aggregate kind = ReportElement::Aggregate::Sum;
    FieldRef field;
    bool hasField = false;
};

// A compiled filter tree. All and Any use terms; In tests field against values; Compare tests
// field against other when hasOther, else against value.
struct Filter {
    ReportFilter::Kind kind = ReportFilter::Kind::Compare;
    ReportFilter::Operator op = ReportFilter::Operator::Equal;
    FieldRef field;
    FieldRef other;
    bool hasOther = false;
    QVariant value;
    QVariantList values;
    std::vector<Filter> terms;
};

// A text holding {page} or {pages}, placed with its template and rewritten by finishPageNumbers
// once the page count is known.
struct PendingText {
    int page;
    int index;
    const Element* element;
    float left; // of its band: a label's own
};

// Runs once per report: run() fills m_doc and moves it out, so an Engine is not reused.
class Engine {
public:
    Engine(const ReportDefinition& d, const QList<ReportTable>& t) : m_d(d), m_t(t) {}
    ReportDocument run();

private:
    // Every definition error ends here, naming the definition's file, the place in it and the
    // cause.
    [[noreturn]] void fail(const QString& where, const QString& what) const {
        throw ErreurExecution(
            ReportDefinition::ErrorNumber,
            QStringLiteral("Définition d'état « %1 », %2 : %3").arg(m_d.fileName, where, what),
            QStringLiteral("ReportEngine"));
    }

    void compile();
    // computedLimit bounds which computed fields a name may reach: only those with a lower index,
    // so computed fields cannot refer to each other in a circle.
    FieldRef resolve(const QString& name, const QString& where, int computedLimit) const;
    Filter compileFilter(const ReportFilter& f);
    Band compileBand(const ReportBand& b, int level);
    int fontOf(const ReportFont& f);
    int fontOf(const QFont& font);
    // The style of `style`'s font at the largest size that fits `text` into `room` twips.
    int fitting(int style, const QString& text, float room);

    // The row of `table` that goes with row `row` of table 0, following links, or -1 when there is
    // none.
    int rowOf(int table, int row);
    QVariant value(const FieldRef& f, int row);
    bool accepts(const Filter& f, int row);
    std::vector<int> orderedRows();

    void startPage();
    void endPage();
    void ensure(float height);
    void place(const Band& band, int row, bool body, int kind = -1, int level = 0);
    void placeText(const Element& e, QString text, float top);
    void placePicture(const Element& e, const QByteArray& bytes, float top);
    void placeEan13(const Element& e, const QVariant& value, float top);
    void placeChart(const Element& e, float top);
    void sumCharts(const std::vector<int>& rows);
    void finishPageNumbers();
    void runList(const std::vector<int>& rows);
    void runLabels(const std::vector<int>& rows);

public:
    QList<ReportRow>* m_rows = nullptr; // when set, every band placed is also kept as a row of values
    Progression* m_progression = nullptr; // when set, told of the pages laid out (of the rows, for rows)
    // The charts' bars, once run() has summed them.
    QList<ReportChartData> chartData() const {
        // Each chart's bars are listed in the chart's drawing order, with the label and sum of
        // each.
        QList<ReportChartData> r;
        for (const Chart& chart : m_charts) {
            ReportChartData d{*chart.source, {}};
            for (const size_t i : chart.order)
                d.bars.append({chart.labels[i], chart.sums[i]});
            r.append(std::move(d));
        }
        return r;
    }

private:
    // The definition and tables are held by reference, and Element::source and Chart::source point
    // into the definition, so both must outlive the engine.
    const ReportDefinition& m_d;
    const QList<ReportTable>& m_t;
    ReportDocument m_doc;
    // A deque, so references to a FontInfo stay valid while fontOf() appends fonts for new sizes.
    std::deque<FontInfo> m_fonts; // by the document's font index

    // rows maps the linkKey of the target column to the first target row holding it.
    struct Link {
        FieldRef from;
        int toTable = 0;
        QHash<QString, int> rows;
    };
    std::vector<int> m_linkOf; // per table: its link, or -1
    std::vector<Link> m_links;
    // A computed field: its operation and its operands, resolved at compile time.
    struct Computed {
        ReportComputed::Operation operation;
        std::vector<FieldRef> operands;
    };
    std::vector<Computed> m_computed;
    bool m_hasFilter = false;
    Filter m_filter;
    std::vector<FieldRef> m_groupKeys;
    std::vector<FieldRef> m_sortKeys;
    std::vector<bool> m_sortDescending;

    Band m_reportHeader, m_pageHeader, m_detail, m_reportFooter, m_pageFooter;
    std::vector<Band> m_groupHeaders, m_groupFooters;
    std::vector<std::vector<Slot>> m_slots; // per level: groups, then the whole report
    std::vector<std::vector<double>> m_sums;
    std::vector<Chart> m_charts;
    // Each pair of picture bytes and box size is decoded once; -1 records bytes that would not
    // decode or found no room.
    QHash<QPair<QByteArray, qint64>, int> m_images; // picture bytes and box in pixels: the document's image

    // -2 means nothing cached: in m_cachedRow, no row yet; in m_rowCache, table not yet resolved.
    // -1 means no row.
    int m_cachedRow = -2;
    std::vector<int> m_rowCache;

    QString m_printDate;
    // m_bottom is the lowest y a body band may reach: the bottom margin and the page footer's
    // height are already taken off.
    float m_left = 0, m_top = 0, m_bottom = 0;
    float m_y = 0;
    int m_page = -1;
    // True while the page holds only its headers, so ensure() never breaks an empty page again and
    // again.
    bool m_fresh = true;
    int m_context = -1; // the row the page bands read table 1's fields from
    std::vector<PendingText> m_pending;
    const std::vector<double>* m_placing = nullptr; // the accumulators a totals band shows
    std::vector<int> m_groupBreaks; // per ordered row: the outermost group it opens (levels: none)
};

// A name "table.column" takes its table among the declared tables, without regard to case. A bare
// name is a computed field among the first computedLimit, or else a column of table 0. Example:
// with tables {A, B}, "b.Price" gives table 1 and the index of "Price" in m_t[1].
FieldRef Engine::resolve(const QString& name, const QString& where, int computedLimit) const {
    const QString n = name.trimmed();
    const qsizetype dot = n.indexOf(u'.');
    FieldRef r;
    QString column = n;
    if (dot >= 0) {
        const QString table = n.left(dot).trimmed();
        column = n.mid(dot + 1).trimmed();
        // -1 until a declared table matches; when names repeat, the last match wins.
        r.table = -1;
        for (int i = 0; i < m_d.tables.size(); ++i)
            if (Valeurs::egalSansCasse(m_d.tables.at(i), table))
                r.table = i;
        if (r.table < 0)
            fail(where, QStringLiteral("la table « %1 » n'est pas déclarée dans « tables »").arg(table));
    } else {
        for (int k = 0; k < computedLimit; ++k)
            if (Valeurs::egalSansCasse(m_d.computed.at(k).name, n)) {
                r.computed = k;
                return r;
            }
    }
    // The dotted and the bare forms both end here, with r.table left at 0 for a bare name.
    r.column = m_t.at(r.table).columnIndex(column);
    if (r.column < 0)
        fail(where,
             QStringLiteral("la table « %1 » n'a pas de champ « %2 »").arg(m_d.tables.at(r.table), column));
    return r;
}

// Points become twips at 20 a point, so a 9-point font has a pixel size of 180. Hinting is off, so
// the metrics measured here scale evenly with the painter on every device.
int Engine::fontOf(const ReportFont& f) {
    QFont font(f.family);
    // Pixel sizes in twips: the painter scales the page, so text keeps its size on every device.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 20))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    return fontOf(font);
}

// m_fonts keeps one FontInfo per document font index: an index it does not yet cover gets its
// metrics here.
int Engine::fontOf(const QFont& font) {
    const int i = m_doc.fontIndex(font);
    if (i >= static_cast<int>(m_fonts.size()))
        m_fonts.emplace_back(font);
    return i;
}

// The first guess scales the pixel size by room over width, capped at one pixel below the current
// size. It then steps down one pixel at a time until the text fits within half a twip, or the size
// reaches 1. Example: a 180 px font, a text 3000 twips wide and 2400 of room give 144; if that
// still measures 2410, 143 is tried. Every size tried is added to the document's fonts.
int Engine::fitting(int style, const QString& text, float room) {
    QFont font = m_doc.fonts().at(style);
    const float width = m_fonts[style].width(text);
    int pixels = std::min(font.pixelSize() - 1, static_cast<int>(font.pixelSize() * room / width));
    for (;; --pixels) {
        font.setPixelSize(std::max(1, pixels));
        const int i = fontOf(font);
        if (pixels <= 1 || m_fonts[i].width(text) <= room + 0.5f)
            return i;
    }
}

// All and Any compile their terms recursively and carry no field of their own.
Filter Engine::compileFilter(const ReportFilter& f) {
    Filter c;
    c.kind = f.kind;
    c.op = f.op;
    if (f.kind == ReportFilter::Kind::All || f.kind == ReportFilter::Kind::Any) {
        for (const ReportFilter& t : f.terms)
            c.terms.push_back(compileFilter(t));
        return c;
    }
    // Filters may name every computed field.
    c.field = resolve(f.field, f.where, static_cast<int>(m_d.computed.size()));
    c.value = f.value;
    c.values = f.values;
    // A second field compares two values of the same row, in place of the fixed value.
    if (!f.otherField.isEmpty()) {
        c.other = resolve(f.otherField, f.where, static_cast<int>(m_d.computed.size()));
        c.hasOther = true;
    }
    return c;
}

// level is the accumulator level a total in this band adds to: -1 for bands that may not hold
// totals, g for group g's footer, and the number of groups for the report footer.
Band Engine::compileBand(const ReportBand& b, int level) {
    Band band;
    band.height = static_cast<float>(b.height * ReportDocument::TwipsPerMm);
    const int computed = static_cast<int>(m_d.computed.size());
    for (const ReportElement& e : b.elements) {
        Element c;
        c.source = &e;
        c.index = static_cast<int>(band.elements.size());
        c.x = static_cast<float>(e.rect.x() * ReportDocument::TwipsPerMm);
        c.y = static_cast<float>(e.rect.y() * ReportDocument::TwipsPerMm);
        c.w = static_cast<float>(e.rect.width() * ReportDocument::TwipsPerMm);
        c.h = static_cast<float>(e.rect.height() * ReportDocument::TwipsPerMm);
        switch (e.type) {
        case ReportElement::Type::Line:
        case ReportElement::Type::Box:
            // Lines and boxes only need their pen; the thickness in millimetres becomes a twip
            // width indexed by the document.
            c.style = m_doc.penIndex(static_cast<float>(e.thickness * ReportDocument::TwipsPerMm));
            band.elements.push_back(c);
            continue;
        case ReportElement::Type::Picture:
            // A picture comes either from a field, as bytes per row, or from a file under the
            // definition's folder, read once here.
            if (!e.field.trimmed().isEmpty()) {
                c.field = resolve(e.field, e.where, computed);
                c.hasField = true;
            } else {
                // A missing or unreadable file leaves the box empty, as a picture that does not decode.
                QFile f(QDir(m_d.folder).filePath(e.file.trimmed()));
                if (f.open(QIODevice::ReadOnly))
                    c.file = f.readAll();
            }
            band.elements.push_back(c);
            continue;
        case ReportElement::Type::Ean13:
            c.field = resolve(e.field, e.where, computed);
            c.hasField = true;
            c.style = fontOf(e.font);
            band.elements.push_back(c);
            continue;
        // Key and value fields of a chart are resolved here; its sums are filled by sumCharts
        // before any page is laid out.
        case ReportElement::Type::Chart:
            c.style = fontOf(e.font);
            c.chart = static_cast<int>(m_charts.size());
            m_charts.push_back(Chart{resolve(e.key, e.where, computed),
                                     resolve(e.value, e.where, computed),
                                     e.rowOrder,
                                     {},
                                     {},
                                     {}});
            m_charts.back().source = &e;
            band.elements.push_back(c);
            continue;
        case ReportElement::Type::Text:
            break;
        }
        c.style = fontOf(e.font);
        if (!e.field.trimmed().isEmpty()) {
            c.field = resolve(e.field, e.where, computed);
            c.hasField = true;
        }
        // A total claims the next accumulator of its level; m_sums is sized to match only after
        // every band is compiled.
        if (e.aggregate != ReportElement::Aggregate::None) {
            if (level < 0)
                fail(e.where, QStringLiteral("un total ne se place que dans le pied d'un groupe ou dans "
                                             "« reportFooter »"));
            c.slot = static_cast<int>(m_slots[level].size());
            m_slots[level].push_back(Slot{e.aggregate, c.field, c.hasField});
        }
        c.text = e.text;
        // {date} is fixed once at compile time; {page} and {pages} stay in the text until the page
        // count is known.
        c.text.replace(QLatin1String("{date}"), m_printDate);
        c.pageNumbers = c.text.contains(QLatin1String("{page}")) || c.text.contains(QLatin1String("{pages}"));
        band.elements.push_back(c);
    }
    return band;
}

void Engine::compile() {
    const int n = static_cast<int>(m_d.tables.size());
    // Fewer tables than the definition declares stops the report, with the expected and received
    // counts in the message.
    if (m_t.size() < n)
        fail(QStringLiteral("tables"), QStringLiteral("l'état attend %1 tables (%2), %3 reçue(s)")
                                           .arg(n)
                                           .arg(m_d.tables.join(QStringLiteral(", ")))
                                           .arg(m_t.size()));

    m_linkOf.assign(n, -1);
    // Link fields are resolved with no computed fields allowed. The target must name a table other
    // than table 0 and may be linked only once, so each table has at most one way to reach a row.
    for (const ReportLink& l : m_d.links) {
        Link link;
        link.from = resolve(l.from, l.where, 0);
        const FieldRef to = resolve(l.to, l.where, 0);
        if (!l.to.contains(u'.') || to.table == 0)
            fail(l.where,
                 QStringLiteral("« to » doit nommer une autre table que la table %1").arg(m_d.tables.at(0)));
        if (m_linkOf[to.table] >= 0)
            fail(l.where, QStringLiteral("la table « %1 » est déjà liée").arg(m_d.tables.at(to.table)));
        link.toTable = to.table;
        // The first row of each key wins, as a lookup in the original's linked tables did.
        const ReportTable& target = m_t.at(to.table);
        // Rows are walked from the last to the first, so an earlier row overwrites a later one
        // with the same key. Example: rows 5 and 0 both keyed "n7" leave 0.
        for (int r = target.rowCount() - 1; r >= 0; --r) {
            const QString k = linkKey(target.value(r, to.column));
            if (!k.isNull())
                link.rows.insert(k, r);
        }
        m_linkOf[to.table] = static_cast<int>(m_links.size());
        m_links.push_back(std::move(link));
    }
    // Each chain of links is followed back toward table 0. More steps than there are tables can
    // only mean the chain turns in a circle.
    for (int i = 0; i < n; ++i) {
        // Every chain of links must lead back to table 1.
        int table = i;
        for (int step = 0; table != 0 && m_linkOf[table] >= 0; ++step) {
            if (step > n)
                fail(QStringLiteral("links"), QStringLiteral("les liens forment un cercle"));
            table = m_links[m_linkOf[table]].from.table;
        }
    }

    // Operands of computed field k may name only computed fields before k, so value() never
    // recurses without end.
    for (int k = 0; k < m_d.computed.size(); ++k) {
        Computed c{m_d.computed.at(k).operation, {}};
        for (const QString& o : m_d.computed.at(k).operands)
            c.operands.push_back(resolve(o, m_d.computed.at(k).where, k));
        m_computed.push_back(std::move(c));
    }
    if (m_d.hasFilter) {
        m_filter = compileFilter(m_d.filter);
        m_hasFilter = true;
    }
    // Group and sort keys may name every computed field.
    const int all = static_cast<int>(m_d.computed.size());
    for (const ReportGroup& g : m_d.groups)
        m_groupKeys.push_back(resolve(g.key, g.where + QStringLiteral(".key"), all));
    for (const ReportSortKey& s : m_d.sort) {
        m_sortKeys.push_back(resolve(s.field, s.where, all));
        m_sortDescending.push_back(s.descending);
    }

    // One accumulator list per group level plus one for the whole report. It must exist before
    // compileBand pushes slots into it.
    const int levels = static_cast<int>(m_d.groups.size());
    m_slots.assign(levels + 1, {});
    m_reportHeader = compileBand(m_d.reportHeader, -1);
    m_pageHeader = compileBand(m_d.pageHeader, -1);
    for (int g = 0; g < levels; ++g) {
        m_groupHeaders.push_back(compileBand(m_d.groups.at(g).header, -1));
        m_groupFooters.push_back(compileBand(m_d.groups.at(g).footer, g));
    }
    m_detail = compileBand(m_d.detail, -1);
    m_reportFooter = compileBand(m_d.reportFooter, levels);
    m_pageFooter = compileBand(m_d.pageFooter, -1);
    // The accumulators start at zero, one per slot compiled above.
    m_sums.assign(levels + 1, {});
    for (int l = 0; l <= levels; ++l)
        m_sums[l].assign(m_slots[l].size(), 0.0);
}

// Table 0 is the row itself. For other tables, the cache is reset to -2 each time a new row is
// asked for. Example: for row 12 with table 2 linked from table 1 and table 1 from table 0,
// rowOf(2, 12) calls rowOf(1, 12), which looks up the key read from row 12 of table 0. Table 2's
// row is then found from table 1's row.
int Engine::rowOf(int table, int row) {
    if (table == 0)
        return row;
    if (row != m_cachedRow) {
        m_cachedRow = row;
        m_rowCache.assign(m_d.tables.size(), -2);
    }
    int& cached = m_rowCache[table];
    if (cached != -2)
        return cached;
    const int l = m_linkOf[table];
    if (l < 0) {
        // A table read for its first row: the company record, the report header.
        cached = m_t.at(table).rowCount() > 0 ? 0 : -1;
        return cached;
    }
    const Link& link = m_links[l];
    const int from = rowOf(link.from.table, row);
    cached =
        from < 0 ? -1 : link.rows.value(linkKey(m_t.at(link.from.table).value(from, link.from.column)), -1);
    return cached;
}

// Computed fields are evaluated from their operands on every call; nothing of their results is
// cached.
QVariant Engine::value(const FieldRef& f, int row) {
    if (f.computed >= 0) {
        const Computed& c = m_computed[f.computed];
        // Year gives the year, and Month gives year × 100 + month, so months of different years
        // sort in time order. A Null or unreadable date gives a typed Null double.
        if (c.operation == ReportComputed::Operation::Month ||
            c.operation == ReportComputed::Operation::Year) {
            const QVariant v = value(c.operands.front(), row);
            const QDate d = isNull(v) ? QDate() : Valeurs::lireDate(v).date();
            if (!d.isValid())
                return QVariant(QMetaType::fromType<double>());
            return c.operation == ReportComputed::Operation::Year ? double(d.year())
                                                                  : double(d.year() * 100 + d.month());
        }
        // Every operation other than Sum multiplies here. Sum starts at 0 and skips Nulls and
        // non-numbers; the product starts at 1 and turns Null at the first such operand. With no
        // operands, a sum is 0 and a product 1.
        double result = c.operation == ReportComputed::Operation::Product ? 1.0 : 0.0;
        for (const FieldRef& o : c.operands) {
            const QVariant v = value(o, row);
            bool ok = false;
            const double d = isNull(v) ? 0.0 : v.toDouble(&ok);
            if (c.operation == ReportComputed::Operation::Sum)
                result += ok ? d : 0.0; // a Null or a text counts as nothing
            else if (!ok)
                return QVariant(QMetaType::fromType<double>()); // a product with a Null is Null
            else
                result *= d;
        }
        return result;
    }
    // A field of another table is Null when its linked row does not exist.
    const int r = rowOf(f.table, row);
    if (r < 0)
        return QVariant();
    return m_t.at(f.table).value(r, f.column);
}

// An empty All accepts every row, and an empty Any none.
bool Engine::accepts(const Filter& f, int row) {
    switch (f.kind) {
    case ReportFilter::Kind::All:
        for (const Filter& t : f.terms)
            if (!accepts(t, row))
                return false;
        return true;
    case ReportFilter::Kind::Any:
        for (const Filter& t : f.terms)
            if (accepts(t, row))
                return true;
        return false;
    // In accepts a row whose value equals any listed value; a Null matches nothing.
    case ReportFilter::Kind::In: {
        const QVariant v = value(f.field, row);
        for (const QVariant& x : f.values) {
            bool comparable = false;
            if (compareValues(v, x, &comparable) == 0 && comparable)
                return true;
        }
        return false;
    }
    case ReportFilter::Kind::Compare:
        break;
    }
    bool comparable = false;
    const int c = compareValues(value(f.field, row), f.hasOther ? value(f.other, row) : f.value, &comparable);
    if (!comparable)
        return false;
    switch (f.op) {
    case ReportFilter::Operator::Equal:
        return c == 0;
    case ReportFilter::Operator::NotEqual:
        return c != 0;
    case ReportFilter::Operator::Less:
        return c < 0;
    case ReportFilter::Operator::LessOrEqual:
        return c <= 0;
    case ReportFilter::Operator::Greater:
        return c > 0;
    case ReportFilter::Operator::GreaterOrEqual:
        return c >= 0;
    }
    return false;
}

// The rows of table 0 the filter keeps, ordered with every group's rows together, and
// m_groupBreaks filled for each of them. Progress counts the source rows.
std::vector<int> Engine::orderedRows() {
    std::vector<int> rows;
    const int n = m_t.at(0).rowCount();
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        if (!m_hasFilter || accepts(m_filter, r))
            rows.push_back(r);
        if (m_progression)
            m_progression->point(m_rows ? 0 : 1);
    }

    // Groups always come together; the definition's own order applies when the source gives none, and
    // breaks the ties of the source's columns when it gives them.
    auto keysOf = [&](const FieldRef& f) {
        std::vector<QVariant> values;
        values.reserve(rows.size());
        for (const int r : rows)
            values.push_back(value(f, r));
        return ReportSort::keys(values);
    };
    const int levels = static_cast<int>(m_groupKeys.size());
    std::vector<std::vector<ReportSort::Key>> groups, keys;
    for (const FieldRef& f : m_groupKeys)
        groups.push_back(keysOf(f));
    std::vector<std::vector<ReportSort::Key>> sortKeys;
    std::vector<bool> descending;
    // The source's own order columns come first, resolved against table 0 with no computed fields.
    for (const auto& [column, columnDown] : m_t.at(0).order()) {
        sortKeys.push_back(keysOf(resolve(column, QStringLiteral("source"), 0)));
        descending.push_back(columnDown);
    }
    // The definition's sort keys apply unless the source is ordered and names no columns.
    if (!m_t.at(0).ordered() || !m_t.at(0).order().isEmpty()) {
        for (const FieldRef& f : m_sortKeys)
            sortKeys.push_back(keysOf(f));
        descending.insert(descending.end(), m_sortDescending.begin(), m_sortDescending.end());
    }
    std::vector<bool> down(levels, false);
    keys = groups;
    // Groups in the rows' order: each ranked by the place of its first row in that order, within its
    // enclosing group.
    bool bySort = false;
    for (int g = 0; g < levels; ++g)
        bySort = bySort || m_d.groups.at(g).sortOrder;
    // A group with sortOrder is ranked by where its first row falls in the row order, within its
    // enclosing group. prefix holds, per row, its group id at the level above (0 at the top). ids
    // numbers each (enclosing id, key) pair, and first records the position of its first row.
    // Example: rows ordered by another field whose group keys read B, A, B give B first 0 and A
    // first 1, so B's group comes before A's.
    if (bySort) {
        const size_t count = rows.size();
        std::vector<int> rowOrder;
        if (sortKeys.empty())
            for (size_t i = 0; i < count; ++i)
                rowOrder.push_back(static_cast<int>(i));
        else
            rowOrder = ReportSort::order(sortKeys, descending);
        std::vector<int> prefix(count, 0), next(count, 0);
        for (int g = 0; g < levels; ++g) {
            std::map<std::pair<int, ReportSort::Key>, int> ids;
            std::vector<double> first;
            for (size_t p = 0; p < count; ++p) {
                const int r = rowOrder[p];
                const auto [it, added] =
                    ids.try_emplace({prefix[r], groups[g][r]}, static_cast<int>(first.size()));
                if (added)
                    first.push_back(static_cast<double>(p));
                next[r] = it->second;
            }
            prefix.swap(next);
            if (m_d.groups.at(g).sortOrder)
                for (size_t r = 0; r < count; ++r)
                    keys[g][r] = ReportSort::Key{1, first[prefix[r]]};
        }
    }
    // Group keys always come before sort keys, so rows of a group stay together whatever the sort
    // says.
    keys.insert(keys.end(), sortKeys.begin(), sortKeys.end());
    down.insert(down.end(), descending.begin(), descending.end());
    // With no key at all, the rows keep the filter's order.
    const std::vector<int> index = keys.empty() ? std::vector<int>() : ReportSort::order(keys, down);
    std::vector<int> sorted(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        sorted[i] = index.empty() ? rows[i] : rows[index[i]];
    // A group breaks where its key changes, by the same keys: "Dupont" and "DUPONT" stay one group.
    m_groupBreaks.assign(rows.size(), levels);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i == 0) {
            m_groupBreaks[i] = 0;
            continue;
        }
        for (int g = 0; g < levels; ++g)
            if (!(groups[g][index[i]] == groups[g][index[i - 1]])) {
                m_groupBreaks[i] = g;
                break;
            }
    }
    return sorted;
}

// An empty text places nothing and registers no page number.
void Engine::placeText(const Element& e, QString text, float top) {
    if (text.isEmpty())
        return;
    // A text is drawn on one line: a line break typed into a value prints as the blank it stands for,
    // never gluing the words on either side.
    if (text.contains(u'\n') || text.contains(u'\r'))
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    int style = e.style;
    float width = m_fonts[style].width(text);
    const ReportElement& s = *e.source;
    // Words that do not fit are cut with an ellipsis; numbers never are, a cut number would lie: they
    // are drawn smaller, so that they never run into the next box either.
    if (width > e.w + 0.5f) {
        if ((s.format == ReportFormat::Text || s.format == ReportFormat::Date ||
             s.format == ReportFormat::DateTime) &&
            s.aggregate == ReportElement::Aggregate::None) {
            text = m_fonts[style].metrics.elidedText(text, Qt::ElideRight, e.w);
        } else {
            style = fitting(style, text, e.w);
        }
        width = m_fonts[style].width(text);
    }
    const FontInfo& font = m_fonts[style];
    // Left alignment is the default; right and centre shift by the room the text leaves.
    float x = m_left + e.x;
    if (s.align == ReportAlign::Right)
        x += e.w - width;
    else if (s.align == ReportAlign::Center)
        x += (e.w - width) / 2;
    // The text is centred vertically. Example: a box 400 twips high with a font 240 high and 190
    // ascent puts the baseline 80 + 190 = 270 below the box's top.
    const float baseline = top + e.y + (e.h - font.height) / 2 + font.ascent;
    const int index = m_doc.add(ReportItem{ReportItem::Kind::Text, static_cast<quint16>(style), x, baseline,
                                           width, font.height, std::move(text)});
    // m_left is kept with the item, because labels move it for each label.
    if (e.pageNumbers)
        m_pending.push_back(PendingText{m_page, index, &e, m_left});
}

// Elements are placed relative to the band's top at m_y. When exporting, a row is kept only for a
// kind >= 0, and dropped again when none of its elements gave a cell. body marks the page as no
// longer fresh.
void Engine::place(const Band& band, int row, bool body, int kind, int level) {
    const float top = m_y;
    ReportRow* kept = nullptr;
    if (m_rows && kind >= 0) {
        m_rows->append(ReportRow{static_cast<ReportRow::Kind>(kind), level, {}});
        kept = &m_rows->last();
    }
    auto keep = [&](const Element& e, QVariant v, bool total) {
        if (!kept)
            return;
        const ReportElement& s = *e.source;
        kept->cells.append(
            ReportCell{std::move(v), s.format, s.decimals, e.index, s.field, s.rect, s.font, total});
    };
    for (const Element& e : band.elements) {
        const ReportElement& s = *e.source;
        switch (s.type) {
        case ReportElement::Type::Line:
        case ReportElement::Type::Box:
            // Lines and boxes are drawn but never kept as cells.
            m_doc.add(ReportItem{
                s.type == ReportElement::Type::Line ? ReportItem::Kind::Line : ReportItem::Kind::Box,
                static_cast<quint16>(e.style), m_left + e.x, top + e.y, e.w, e.h, QString()});
            continue;
        case ReportElement::Type::Picture: {
            if (!e.hasField) {
                placePicture(e, e.file, top);
                continue;
            }
            // Only byte-array values draw a picture; any other value leaves the box empty.
            const QVariant v = value(e.field, row);
            if (v.metaType().id() == QMetaType::QByteArray)
                placePicture(e, v.toByteArray(), top);
            continue;
        }
        case ReportElement::Type::Ean13: {
            const QVariant v = value(e.field, row);
            placeEan13(e, v, top);
            keep(e, v, false);
            continue;
        }
        case ReportElement::Type::Chart:
            placeChart(e, top);
            continue;
        case ReportElement::Type::Text:
            break;
        }
        // A total shows its accumulator from m_placing, which runList points at the level being
        // closed.
        if (e.slot >= 0) {
            const double sum = (*m_placing)[e.slot];
            placeText(e, formatValue(sum, s.format, s.decimals), top);
            keep(e, sum, true);
        } else if (e.hasField) {
            const QVariant v = value(e.field, row);
            placeText(e, formatValue(v, s.format, s.decimals), top);
            keep(e, v, false);
        } else {
            placeText(e, e.text, top);
            // Page-number texts and empty fixed texts are not kept as cells.
            if (!e.pageNumbers && !e.text.isEmpty())
                keep(e, e.text, false);
        }
    }
    if (kept && kept->cells.isEmpty())
        m_rows->removeLast();
    // The band's full height is taken even when nothing in it was drawn.
    m_y += band.height;
    if (body)
        m_fresh = false;
}

// The box's size in pixels at 300 dots an inch: twips / 1440 gives inches. Example: a box 2880
// twips wide is 2 inches, so 600 pixels.
void Engine::placePicture(const Element& e, const QByteArray& bytes, float top) {
    if (bytes.isEmpty() || e.w <= 0 || e.h <= 0)
        return;
    // Decoded at no more than 300 dots an inch of its box: a photograph of many megapixels stays small.
    const int boxWidth = std::max(1, static_cast<int>(std::ceil(e.w / 1440.0f * 300)));
    const int boxHeight = std::max(1, static_cast<int>(std::ceil(e.h / 1440.0f * 300)));
    // The box's width and height are packed into one 64-bit number, width in the high half, so one
    // hash key holds the bytes and both sides.
    const QPair<QByteArray, qint64> key(bytes, (static_cast<qint64>(boxWidth) << 32) | boxHeight);
    int index = m_images.value(key, -2);
    if (index == -2) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        QSize size = reader.size();
        // The reader scales only pictures larger than the box, and only without an orientation
        // transform, whose turning could swap the axes.
        if (size.isValid() && (size.width() > boxWidth || size.height() > boxHeight) &&
            reader.transformation() == QImageIOHandler::TransformationNone) {
            size.scale(boxWidth, boxHeight, Qt::KeepAspectRatio);
            reader.setScaledSize(size.expandedTo(QSize(1, 1)));
        }
        const QImage image = reader.read();
        index = image.isNull() ? -1 : m_doc.addImage(image);
        m_images.insert(key, index);
    }
    // An undecodable picture or a full image table draws nothing.
    if (index < 0)
        return;
    const QImage& image = m_doc.images().at(index);
    // The picture is scaled to fit inside the box, keeping its proportions, and centred on the
    // axis it does not fill.
    const float scale = std::min(e.w / image.width(), e.h / image.height());
    const float w = image.width() * scale, h = image.height() * scale;
    m_doc.add(ReportItem{ReportItem::Kind::Picture, static_cast<quint16>(index), m_left + e.x + (e.w - w) / 2,
                         top + e.y + (e.h - h) / 2, w, h, QString()});
}

// Ean13::modules gives the bar pattern of the code as a string of '0' and '1', or nothing when it
// cannot be drawn.
void Engine::placeEan13(const Element& e, const QVariant& v, float top) {
    const QString code = formatValue(v, ReportFormat::Text).trimmed();
    const QString modules = Ean13::modules(code);
    if (modules.isEmpty()) {
        // Not a number a reader would accept: shown as it is, never as bars that scan wrong.
        placeText(e, code, top);
        return;
    }
    FontInfo& font = m_fonts[e.style];
    // The box width is shared among the quiet zones and the modules, so one module is the box
    // width over their total.
    const float module = e.w / (Ean13::LeftQuietZone + Ean13::Modules + Ean13::RightQuietZone);
    // The digits under the bars when the box leaves room for them; the guards reach down between them.
    const bool digits = e.h >= 2.5f * font.height;
    const float bars = digits ? e.h - font.height : e.h;
    const float guards = digits ? e.h - font.height / 2 : e.h;
    const float left = m_left + e.x + Ean13::LeftQuietZone * module;
    const auto black = static_cast<quint16>(m_doc.colorIndex(Qt::black));
    // Each run of adjacent '1' modules becomes one filled rectangle, not one per module.
    for (int i = 0; i < Ean13::Modules;) {
        if (modules[i] != u'1') {
            ++i;
            continue;
        }
        int j = i;
        while (j < Ean13::Modules && modules[j] == u'1')
            ++j;
        m_doc.add(ReportItem{ReportItem::Kind::Fill, black, left + i * module, top + e.y, (j - i) * module,
                             Ean13::isGuard(i) ? guards : bars, QString()});
        i = j;
    }
    if (!digits)
        return;
    const float baseline = top + e.y + e.h - font.height + font.ascent;
    auto digitsAt = [&](const QString& text, float x, float width) {
        const float w = font.width(text);
        m_doc.add(ReportItem{ReportItem::Kind::Text, static_cast<quint16>(e.style), x + (width - w) / 2,
                             baseline, w, font.height, text});
    };
    // EAN-13's layout: the first digit stands in the left quiet zone, ending one module before the
    // bars. Each group of six digits is centred under its 42 modules, which start after the
    // 3-module start guard and after the 5-module middle guard, at 3 and 50.
    const float first = font.width(code.left(1));
    digitsAt(code.left(1), left - module - first, first);
    digitsAt(code.mid(1, 6), left + 3 * module, 42 * module);
    digitsAt(code.mid(7, 6), left + 50 * module, 42 * module);
}

// Each chart is summed over all ordered rows, not per page or group. Keys are ranked by
// ReportSort::keys, and each distinct rank gets the next bar index in the order first met. Values
// that are Null, not numeric or not finite add nothing.
void Engine::sumCharts(const std::vector<int>& rows) {
    for (Chart& chart : m_charts) {
        std::vector<QVariant> keys;
        keys.reserve(rows.size());
        for (const int r : rows)
            keys.push_back(value(chart.key, r));
        const std::vector<ReportSort::Key> order = ReportSort::keys(keys);
        // Keys that sort as one ("Dupont", "DUPONT") make one bar, named by the first met.
        std::map<ReportSort::Key, size_t> bar;
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto [it, added] = bar.try_emplace(order[i], chart.sums.size());
            if (added) {
                chart.labels.push_back(keys[i]);
                chart.sums.push_back(0);
            }
            const QVariant v = value(chart.value, rows[i]);
            bool ok = false;
            const double d = isNull(v) ? 0.0 : v.toDouble(&ok);
            if (ok && std::isfinite(d))
                chart.sums[it->second] += d; // a Null counts as nothing
        }
        // rowOrder draws bars in the order their keys first appear in the ordered rows; otherwise
        // the map's order draws them in the keys' sort order.
        if (chart.rowOrder) {
            for (size_t i = 0; i < chart.sums.size(); ++i)
                chart.order.push_back(i);
        } else {
            for (const auto& [key, i] : bar)
                chart.order.push_back(i);
        }
    }
}

// The report header goes only on page 0; the page header follows on every page but is kept as an
// export row only once. m_fresh is set after the headers, so they alone never count as content.
void Engine::startPage() {
    m_doc.newPage();
    ++m_page;
    m_y = m_top;
    if (m_page == 0)
        place(m_reportHeader, m_context, false, static_cast<int>(ReportRow::Kind::ReportHeader));
    // Exports keep the column heads once.
    place(m_pageHeader, m_context, false, m_page == 0 ? static_cast<int>(ReportRow::Kind::PageHeader) : -1);
    m_fresh = true;
}

// The page footer sits at m_bottom, whose height run() already reserved below it.
void Engine::endPage() {
    m_y = m_bottom;
    place(m_pageFooter, m_context, false);
}

// Breaking on a fresh page could only repeat the break, so a band taller than the room is placed
// anyway.
void Engine::ensure(float height) {
    // A band taller than a whole page goes on a fresh page anyway, cut at the bottom.
    if (m_y + height > m_bottom + 0.5f && !m_fresh) {
        endPage();
        startPage();
    }
}

// Each pending item gets its final text, width and x, using the stored left and the element's own
// alignment, and keeps its style.
void Engine::finishPageNumbers() {
    const QString pages = QString::number(m_page + 1);
    for (const PendingText& p : m_pending) {
        ReportItem& item = m_doc.item(p.page, p.index);
        const Element& e = *p.element;
        QString text = e.text;
        text.replace(QLatin1String("{pages}"), pages)
            .replace(QLatin1String("{page}"), QString::number(p.page + 1));
        const float width = m_fonts[e.style].width(text);
        float x = p.left + e.x;
        if (e.source->align == ReportAlign::Right)
            x += e.w - width;
        else if (e.source->align == ReportAlign::Center)
            x += (e.w - width) / 2;
        item.x = x;
        item.w = width;
        item.text = text;
    }
}

// The chart is drawn from the sums already computed; nothing it places is kept as an export cell.
void Engine::placeChart(const Element& e, float top) {
    const Chart& chart = m_charts[e.chart];
    const ReportElement& s = *e.source;
    FontInfo& font = m_fonts[e.style];
    const float fh = font.height;
    const auto style = static_cast<quint16>(e.style);
    const auto pen =
        static_cast<quint16>(m_doc.penIndex(static_cast<float>(0.2 * ReportDocument::TwipsPerMm)));
    auto text = [&](const QString& t, float x, float baseline) {
        if (!t.isEmpty())
            m_doc.add(ReportItem{ReportItem::Kind::Text, style, x, baseline, font.width(t), fh, t});
    };
    auto line = [&](float x, float y, float w, float h) {
        m_doc.add(ReportItem{ReportItem::Kind::Line, pen, x, y, w, h, QString()});
    };

    // The value axis runs from the lowest to the highest sum, zero always in: bars of negative sums
    // (returns) go down from it; with no sum, or only zeros, it runs from 0 to 1.
    double low = 0, high = 0;
    for (const double v : chart.sums) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    if (high - low <= 0)
        high = low + 1;
    // The tick step is a round number: a fifth of the range rounded up to 1, 2, 2.5, 5 or 10 times
    // a power of ten. Example: sums from 0 to 730 give 146, so a magnitude of 100 and a ratio of
    // 1.46, hence a step of 200. The axis then runs from 0 to 800.
    double step = (high - low) / 5;
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double ratio = step / magnitude;
    step = magnitude * (ratio <= 1 ? 1 : ratio <= 2 ? 2 : ratio <= 2.5 ? 2.5 : ratio <= 5 ? 5 : 10);
    if (s.format == ReportFormat::Integer)
        step = std::max(step, 1.0);
    // The 1e-9 margins keep a value already on a multiple of the step from being pushed a step
    // further by rounding error.
    low = std::floor(low / step + 1e-9) * step;
    high = std::ceil(high / step - 1e-9) * step;
    if (high <= low)
        high = low + step;
    std::vector<std::pair<double, QString>> ticks;
    float tickWidth = 0;
    // At most 1001 ticks are made. A tick within a billionth of a step from zero is written as 0,
    // never as a tiny signed value.
    for (int k = 0; low + k * step <= high + step / 2 && k <= 1000; ++k) {
        const double t = low + k * step;
        ticks.emplace_back(t, formatValue(std::fabs(t) < step * 1e-9 ? 0.0 : t, s.format, s.decimals));
        tickWidth = std::max(tickWidth, font.width(ticks.back().second));
    }

    const float x0 = m_left + e.x, y0 = top + e.y;
    // Room is kept above the plot for the value caption and a line of figures, and below it for
    // the key names and their caption. The max() keeps the plot at least one twip each way.
    const float plotTop = y0 + (s.valueCaption.isEmpty() ? 0 : 1.5f * fh) + fh;
    const float plotBottom =
        std::max(plotTop + 1, y0 + e.h - 1.5f * fh - (s.keyCaption.isEmpty() ? 0 : 1.5f * fh));
    const float plotLeft = x0 + tickWidth + fh / 2;
    const float plotRight = std::max(plotLeft + 1, x0 + e.w - fh / 4);
    // Values map linearly from low at plotBottom to high at plotTop.
    auto yOf = [&](double v) {
        return static_cast<float>(plotBottom - (v - low) / (high - low) * (plotBottom - plotTop));
    };

    text(s.valueCaption, x0, y0 + font.ascent);
    line(plotLeft, plotTop, 0, plotBottom - plotTop);
    for (const auto& [t, label] : ticks) {
        const float y = yOf(t);
        line(plotLeft - fh / 4, y, fh / 4, 0);
        text(label, plotLeft - fh / 3 - font.width(label), y - fh / 2 + font.ascent);
    }
    const float zero = yOf(0);
    line(plotLeft, zero, plotRight - plotLeft, 0);

    // Each bar takes 60% of its slot, centred. A zero sum draws no fill, and its figure is shown
    // only when it fits the slot: above a positive bar, below a negative one.
    const auto fill = static_cast<quint16>(m_doc.colorIndex(QColor(0x50, 0x50, 0x50)));
    const float slot = (plotRight - plotLeft) / std::max<size_t>(1, chart.order.size());
    for (size_t k = 0; k < chart.order.size(); ++k) {
        const size_t i = chart.order[k];
        const double v = chart.sums[i];
        const float x = plotLeft + slot * k;
        const float bar = slot * 0.6f;
        const float y = yOf(v);
        if (v != 0)
            m_doc.add(ReportItem{ReportItem::Kind::Fill, fill, x + (slot - bar) / 2, std::min(y, zero), bar,
                                 std::fabs(zero - y), QString()});
        const QString figure = formatValue(v, s.format, s.decimals);
        const float w = font.width(figure);
        if (w <= slot)
            text(figure, x + (slot - w) / 2,
                 v < 0 ? y + fh / 6 + font.ascent : y - fh / 6 - fh + font.ascent);
        QString name = formatValue(chart.labels[i], ReportFormat::Text);
        if (font.width(name) > slot)
            name = font.metrics.elidedText(name, Qt::ElideRight, slot);
        text(name, x + (slot - font.width(name)) / 2, plotBottom + fh / 4 + font.ascent);
    }
    if (!s.keyCaption.isEmpty())
        text(s.keyCaption, plotLeft + (plotRight - plotLeft - font.width(s.keyCaption)) / 2,
             plotBottom + 1.75f * fh + font.ascent);
}

// Groups are closed, opened and summed row by row. Footers read the fields of the group's last
// row, and headers those of its first.
void Engine::runList(const std::vector<int>& rows) {
    const int levels = static_cast<int>(m_groupKeys.size());
    // What follows a group header: the detail band, or when it prints nothing (a line per group), the
    // innermost group's footer.
    const float first =
        m_detail.height > 0 || levels == 0 ? m_detail.height : m_groupFooters[levels - 1].height;
    startPage();
    // Footers close from the innermost level out to `from`, each showing and then clearing its
    // level's accumulators.
    auto closeGroups = [&](int from, int row) {
        for (int g = levels - 1; g >= from; --g) {
            ensure(m_groupFooters[g].height);
            m_placing = &m_sums[g];
            place(m_groupFooters[g], row, true, static_cast<int>(ReportRow::Kind::GroupFooter), g);
            std::fill(m_sums[g].begin(), m_sums[g].end(), 0.0);
        }
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        // Progress counts rows for exports and pages for a layout.
        if (m_progression)
            m_progression->point(m_rows ? static_cast<qint64>(i) + 1 : m_page + 1);
        const int row = rows[i];
        const int level = m_groupBreaks[i];
        if (i > 0)
            closeGroups(level, rows[i - 1]);
        m_context = row;
        for (int g = level; g < levels; ++g) {
            // A group header never stays alone at the foot of a page.
            ensure(m_groupHeaders[g].height + first);
            place(m_groupHeaders[g], row, true, static_cast<int>(ReportRow::Kind::GroupHeader), g);
        }
        // A row adds into every level's accumulators, report level included, before its detail
        // band is placed.
        for (int l = 0; l <= levels; ++l) {
            for (size_t s = 0; s < m_slots[l].size(); ++s) {
                const Slot& slot = m_slots[l][s];
                if (slot.kind == ReportElement::Aggregate::Count) {
                    if (!slot.hasField || !isNull(value(slot.field, row)))
                        m_sums[l][s] += 1;
                    continue;
                }
                const QVariant v = value(slot.field, row);
                bool ok = false;
                const double d = isNull(v) ? 0.0 : v.toDouble(&ok);
                if (ok)
                    m_sums[l][s] += d; // a Null counts as 0
            }
        }
        ensure(m_detail.height);
        place(m_detail, row, true, static_cast<int>(ReportRow::Kind::Detail));
    }
    // Nothing closes when no rows were kept, since no group ever opened.
    if (!rows.empty())
        closeGroups(0, rows.back());
    ensure(m_reportFooter.height);
    m_placing = &m_sums[levels];
    // The report footer shows the whole report's accumulators and reads the last row's fields.
    place(m_reportFooter, m_context, true, static_cast<int>(ReportRow::Kind::ReportFooter));
    endPage();
}

// Labels get no page header or footer. Each label's place becomes m_left and m_y: column n %
// columns and row n / columns of the sheet. Example: with 3 columns, label 4 of a sheet goes to
// column 1, row 1.
void Engine::runLabels(const std::vector<int>& rows) {
    // Across, then down; a sheet without rows is one empty page.
    const ReportLabels& l = m_d.labels;
    const int perPage = l.perPage();
    m_doc.newPage();
    m_page = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_progression)
            m_progression->point(m_rows ? static_cast<qint64>(i) + 1 : m_page + 1);
        const int n = static_cast<int>(i % perPage);
        if (i > 0 && n == 0) {
            m_doc.newPage();
            ++m_page;
        }
        m_left =
            static_cast<float>((l.left + (n % l.columns) * l.horizontalPitch) * ReportDocument::TwipsPerMm);
        m_y = static_cast<float>((l.top + (n / l.columns) * l.verticalPitch) * ReportDocument::TwipsPerMm);
        m_context = rows[i];
        place(m_detail, rows[i], true, static_cast<int>(ReportRow::Kind::Detail));
    }
}

ReportDocument Engine::run() {
    m_printDate = DateTexte::ecrire(FnWendrox::Maintenant().date());
    m_doc.setPage(m_d.pageSize * ReportDocument::TwipsPerMm, m_d.landscape);
    compile();
    const Progression::Etape step = m_rows ? Progression::Etape::Classeur : Progression::Etape::MiseEnPage;
    if (m_progression)
        m_progression->etape(step, m_rows ? m_t.at(0).rowCount() : -1);
    m_left = static_cast<float>(m_d.margins.left() * ReportDocument::TwipsPerMm);
    m_top = static_cast<float>(m_d.margins.top() * ReportDocument::TwipsPerMm);
    m_bottom =
        static_cast<float>((m_d.pageSize.height() - m_d.margins.bottom()) * ReportDocument::TwipsPerMm) -
        m_pageFooter.height;

    // The export's stage is announced again with the number of rows the filter kept.
    const std::vector<int> rows = orderedRows();
    // The lines the filter keeps, out of all.
    if (m_progression && m_rows && rows.size() != static_cast<size_t>(m_t.at(0).rowCount()))
        m_progression->etape(step, static_cast<qint64>(rows.size()));
    // Charts are summed before layout, as a chart placed on the first page already shows the
    // totals of every row.
    sumCharts(rows);
    // The page bands read the first kept row. With none, they read row 0 of table 0, or nothing
    // when it is empty, where fields print blank.
    m_context = rows.empty() ? (m_t.at(0).rowCount() > 0 ? 0 : -1) : rows.front();
    if (m_d.hasLabels)
        runLabels(rows);
    else
        runList(rows);
    finishPageNumbers();
    // The document is moved out, leaving m_doc empty.
    return std::move(m_doc);
}

} // namespace

ReportDocument layout(const ReportDefinition& definition, const QList<ReportTable>& tables,
                      Progression* progression) {
    Engine engine(definition, tables);
    engine.m_progression = progression;
    return engine.run();
}

// The same layout is run with m_rows set, so every band placed is also kept; the document itself
// is discarded.
QList<ReportRow> tabulate(const ReportDefinition& definition, const QList<ReportTable>& tables,
                          QList<ReportChartData>* charts, Progression* progression) {
    QList<ReportRow> rows;
    Engine engine(definition, tables);
    engine.m_rows = &rows;
    engine.m_progression = progression;
    engine.run();
    if (charts)
        *charts = engine.chartData();
    return rows;
}

// A Null formats as empty text whatever the format.
QString formatValue(const QVariant& value, ReportFormat format, int decimals) {
    if (isNull(value))
        return QString();
    switch (format) {
    // In the Text format dates lose their time, doubles are written by DateTexte::ecrireNombre,
    // and other values by QVariant::toString.
    case ReportFormat::Text:
        if (value.metaType().id() == QMetaType::QDateTime)
            return DateTexte::ecrire(Valeurs::lireDate(value).date());
        if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float)
            return DateTexte::ecrireNombre(value.toDouble());
        return value.toString();
    case ReportFormat::Integer: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QString();
        // Integer values are written exactly. Others are rounded by shownNumber, half to even: 2.5
        // gives 2 and 3.5 gives 4.
        if (value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int)
            return DateTexte::ecrireEntier(value.toLongLong());
        // Rounded, and written from the double: past 64 bits too, the digits as they stand.
        return DateTexte::ecrireDecimal(shownNumber(d, format), 0);
    }
    case ReportFormat::Decimal: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return QString();
        return DateTexte::ecrireDecimal(d, decimals);
    }
    case ReportFormat::Money:
        return Monnaie::texteMonnaie(value);
    case ReportFormat::Date: {
        const QDateTime d = Valeurs::lireDate(value);
        return DateTexte::ecrire(d.date());
    }
    case ReportFormat::DateTime: {
        const QDateTime d = Valeurs::lireDate(value);
        return DateTexte::ecrireAvecHeure(d);
    }
    }
    return QString();
}

// The number as its format shows it, so that totals and exports can match the printed figure.
// Non-finite values are returned unchanged.
double shownNumber(double value, ReportFormat format, int decimals) {
    if (!std::isfinite(value))
        return value;
    double d = value;
    switch (format) {
    case ReportFormat::Integer:
        d = std::nearbyint(value); // a half to the even one
        break;
    case ReportFormat::Decimal:
        d = DateTexte::arrondiDecimal(value, decimals);
        break;
    // Money is rounded by Monnaie::arrondiMonnaie and returned as it is.
    case ReportFormat::Money:
        return Monnaie::arrondiMonnaie(value);
    case ReportFormat::Text:
    case ReportFormat::Date:
    case ReportFormat::DateTime:
        d = DateTexte::arrondiNombre(value);
        break;
    }
    // -0.0 equals 0, so a negative zero is replaced by a positive one.
    return d == 0 ? 0.0 : d; // never a "-0"
}

} // namespace ReportEngine
