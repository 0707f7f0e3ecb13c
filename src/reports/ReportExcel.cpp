#include "reports/ReportExcel.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "db/Valeurs.h"
#include "reports/Progression.h"
#include "reports/ReportEngine.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <xlsxwriter.h>

namespace ReportExcel {

namespace {

[[noreturn]] void fail(const QString& path, const QString& why = QString()) {
    throw ErreurExecution(ErreurExecution::PathFileAccess,
                          why.isEmpty() ? QStringLiteral("Écriture impossible : %1").arg(path)
                                        : QStringLiteral("Écriture impossible : %1 (%2)").arg(path, why),
                          QStringLiteral("ReportExcel"));
}

const QString DefaultSheet = QStringLiteral("Etat");

// The database keeps amounts to 4 decimals: a sheet that summed them rounded to the cent would not give
// the report's totals.
constexpr int StoredDecimals = 4;

// A field of the band that prints the lines, by its place on paper.
struct Column {
    double left = 0;
    double right = 0;
    QString field;
    int element = 0;
    QString label; // the fixed text just before it in the band, which names it on a card
};

// What one cell of the sheet receives.
struct Value {
    enum class Kind { Empty, Number, Date, Boolean, Text };
    Kind kind = Kind::Empty;
    double number = 0;
    QDateTime date; // at midnight unless the report shows the time
    QString text;
};

Value textValue(const QString& text) {
    Value v;
    v.text = text;
    if (!text.isEmpty())
        v.kind = Value::Kind::Text;
    return v;
}

Value valueOf(const ReportCell& c) {
    Value v;
    const QVariant& x = c.value;
    if (!x.isValid() || x.isNull())
        return v;
    const int id = x.metaType().id();
    if (id == QMetaType::QDateTime || id == QMetaType::QDate ||
        ((c.format == ReportFormat::Date || c.format == ReportFormat::DateTime) &&
         id == QMetaType::QString)) {
        v.date = Valeurs::lireDate(x);
        // Excel counts days from 1900: an earlier date is kept as its text.
        if (v.date.isValid() && v.date.date().year() >= 1900) {
            if (c.format != ReportFormat::DateTime)
                v.date = QDateTime(v.date.date(), QTime(0, 0));
            v.kind = Value::Kind::Date;
            return v;
        }
    } else if (id == QMetaType::Bool) {
        v.kind = Value::Kind::Boolean;
        v.number = x.toBool() ? 1 : 0;
        return v;
    } else if (Valeurs::estNombre(x)) {
        const double d = x.toDouble();
        const int decimals = std::max(StoredDecimals, c.format == ReportFormat::Decimal ? c.decimals : 0);
        if (id == QMetaType::LongLong || id == QMetaType::Int || id == QMetaType::UInt ||
            id == QMetaType::ULongLong)
            v.number = d;
        else if (c.format == ReportFormat::Text)
            v.number = ReportEngine::shownNumber(d, c.format); // 3565229.16, not 3565229.159999999
        else if (std::isfinite(d))
            v.number = DateTexte::arrondiDecimal(d, decimals);
        if (std::isfinite(v.number))
            v.kind = Value::Kind::Number;
        return v;
    } else if (id == QMetaType::QByteArray) {
        return v;
    }
    return textValue(ReportEngine::formatValue(x, ReportFormat::Text));
}

QString shown(const ReportCell& c) {
    return ReportEngine::formatValue(c.value, c.format, c.decimals).trimmed();
}

// The cells of a band as they read on paper: top to bottom, then left to right.
std::vector<const ReportCell*> inReadingOrder(const QList<ReportCell>& cells) {
    std::vector<const ReportCell*> r;
    for (const ReportCell& c : cells)
        r.push_back(&c);
    std::stable_sort(r.begin(), r.end(), [](const ReportCell* a, const ReportCell* b) {
        return a->rect.top() < b->rect.top() - 0.5 ||
               (std::fabs(a->rect.top() - b->rect.top()) <= 0.5 && a->rect.left() < b->rect.left());
    });
    return r;
}

// The report's title, for the sheet's name: the report header's text in the largest font, the first one
// on paper of that size.
QString titleOf(const QList<ReportRow>& rows) {
    const ReportCell* title = nullptr;
    for (const ReportRow& row : rows)
        if (row.kind == ReportRow::Kind::ReportHeader)
            for (const ReportCell* c : inReadingOrder(row.cells))
                if (!title || c->font.size > title->font.size)
                    title = c;
    return title ? shown(*title) : QString();
}

// A title as a sheet may be named: without the characters a sheet name refuses, 31 characters at most.
QString sheetName(const QString& title) {
    QString name;
    for (const QChar c : title)
        if (c.unicode() >= 0x20 && !QStringLiteral("[]:*?/\\").contains(c))
            name += c;
    std::u32string characters = name.trimmed().toStdU32String();
    characters.resize(std::min<size_t>(characters.size(), 31));
    return QString::fromStdU32String(characters).trimmed();
}

class Sheet {
public:
    Sheet(const QString& file, const QString& shownPath, const QString& name) : m_path(shownPath) {
        m_book = workbook_new(QFile::encodeName(file).constData());
        if (!m_book)
            fail(m_path);
        // A name the spreadsheet would refuse all the same (one "History" reserves) takes the default.
        QByteArray n = name.toUtf8();
        if (n.isEmpty() || workbook_validate_sheet_name(m_book, n.constData()) != LXW_NO_ERROR)
            n = DefaultSheet.toUtf8();
        m_sheet = workbook_add_worksheet(m_book, n.constData());
        if (!m_sheet)
            fail(m_path);
    }
    ~Sheet() {
        if (m_book)
            workbook_close(m_book); // after a failure: frees it, the temporary file is removed anyway
    }

    void close() {
        lxw_workbook* book = m_book;
        m_book = nullptr;
        const lxw_error e = workbook_close(book);
        if (e != LXW_NO_ERROR)
            fail(m_path, QString::fromUtf8(lxw_strerror(e)));
    }

    // In characters of the default font.
    void width(int column, double characters) {
        check(worksheet_set_column(m_sheet, static_cast<lxw_col_t>(column), static_cast<lxw_col_t>(column),
                                   std::clamp(characters, 4.0, 60.0), nullptr));
    }

    // The rows above `row` stay on screen.
    void freeze(int row) { worksheet_freeze_panes(m_sheet, static_cast<lxw_row_t>(row), 0); }

    void filter(int firstRow, int lastRow, int lastColumn) {
        check(worksheet_autofilter(m_sheet, static_cast<lxw_row_t>(firstRow), 0,
                                   static_cast<lxw_row_t>(std::max(firstRow, lastRow)),
                                   static_cast<lxw_col_t>(lastColumn)));
    }

    void put(int row, int column, const Value& v, const ReportCell& c, bool headerLine = false) {
        const auto r = rowOf(row);
        const auto col = static_cast<lxw_col_t>(column);
        switch (v.kind) {
        case Value::Kind::Empty:
            return;
        case Value::Kind::Number:
            check(worksheet_write_number(m_sheet, r, col, v.number, format(c, false, headerLine)));
            return;
        case Value::Kind::Boolean:
            check(worksheet_write_boolean(m_sheet, r, col, v.number != 0, format(c, false, headerLine)));
            return;
        case Value::Kind::Date: {
            const QDate d = v.date.date();
            const QTime t = v.date.time();
            lxw_datetime x{d.year(), d.month(),  d.day(),
                           t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
            check(worksheet_write_datetime(m_sheet, r, col, &x, format(c, true, headerLine)));
            return;
        }
        case Value::Kind::Text: {
            // A cell holds 32 767 characters at most.
            const QByteArray text = v.text.left(32767).toUtf8();
            check(worksheet_write_string(m_sheet, r, col, text.constData(), format(c, false, headerLine)));
            return;
        }
        }
    }

    // SUBTOTAL(`function`, ...) of the rows `first` to `last` of column `of`, with its value.
    void subtotal(int row, int column, int function, int of, int first, int last, double value,
                  const ReportCell& c) {
        char range[LXW_MAX_CELL_RANGE_LENGTH];
        lxw_rowcol_to_range(range, rowOf(first), static_cast<lxw_col_t>(of), rowOf(last),
                            static_cast<lxw_col_t>(of));
        const QByteArray formula =
            QStringLiteral("=SUBTOTAL(%1,%2)").arg(function).arg(QLatin1String(range)).toUtf8();
        check(worksheet_write_formula_num(m_sheet, rowOf(row), static_cast<lxw_col_t>(column),
                                          formula.constData(), format(c, false, false), value));
    }

private:
    void check(lxw_error e) const {
        if (e != LXW_NO_ERROR)
            fail(m_path, QString::fromUtf8(lxw_strerror(e)));
    }

    lxw_row_t rowOf(int row) const {
        if (row > static_cast<int>(LXW_ROW_MAX) - 1)
            fail(m_path, QStringLiteral("plus de lignes qu'une feuille Excel n'en tient"));
        return static_cast<lxw_row_t>(row);
    }

    // The number format of a value shown as the report shows it; bold and, for the header lines, the
    // size of the report's font.
    lxw_format* format(const ReportCell& c, bool date, bool headerLine) {
        QString number;
        if (date) {
            number = c.format == ReportFormat::DateTime ? QStringLiteral("dd/mm/yyyy hh:mm:ss")
                                                        : QStringLiteral("dd/mm/yyyy");
        } else {
            switch (c.format) {
            case ReportFormat::Integer:
                number = QStringLiteral("0");
                break;
            case ReportFormat::Decimal:
                number =
                    c.decimals > 0 ? QStringLiteral("0.") + QString(c.decimals, u'0') : QStringLiteral("0");
                break;
            case ReportFormat::Money:
                number = QStringLiteral("#,##0.00 \"\u20AC\"");
                break;
            case ReportFormat::Text:
            case ReportFormat::Date:
            case ReportFormat::DateTime:
                break;
            }
        }
        const double size = headerLine ? c.font.size : 0;
        const QString key = number + u'|' + QString::number(c.font.bold) + u'|' + QString::number(size);
        if (number.isEmpty() && !c.font.bold && size == 0)
            return nullptr;
        lxw_format*& f = m_formats[key];
        if (!f) {
            f = workbook_add_format(m_book);
            if (!number.isEmpty())
                format_set_num_format(f, number.toUtf8().constData());
            if (c.font.bold)
                format_set_bold(f);
            if (size > 0)
                format_set_font_size(f, size);
        }
        return f;
    }

    QString m_path;
    lxw_workbook* m_book = nullptr;
    lxw_worksheet* m_sheet = nullptr;
    QHash<QString, lxw_format*> m_formats;
};

bool showsAField(const ReportBand& band) {
    return std::any_of(band.elements.begin(), band.elements.end(), [](const ReportElement& e) {
        return (e.type == ReportElement::Type::Text || e.type == ReportElement::Type::Ean13) &&
               !e.field.trimmed().isEmpty();
    });
}

// The band that prints the report's lines: the detail, or when it shows no field (a line per group, the
// sums in the group's footer), the innermost group band that does, its footer before its header.
struct Lines {
    const ReportBand* band = nullptr;
    ReportRow::Kind kind = ReportRow::Kind::Detail;
    int level = 0;

    bool prints(const ReportRow& row) const {
        return row.kind == kind && (kind == ReportRow::Kind::Detail || row.level == level);
    }
};

Lines linesOf(const ReportDefinition& d) {
    if (!showsAField(d.detail))
        for (int g = static_cast<int>(d.groups.size()) - 1; g >= 0; --g) {
            if (showsAField(d.groups[g].footer))
                return {&d.groups[g].footer, ReportRow::Kind::GroupFooter, g};
            if (showsAField(d.groups[g].header))
                return {&d.groups[g].header, ReportRow::Kind::GroupHeader, g};
        }
    return {&d.detail, ReportRow::Kind::Detail, 0};
}

// The fields of the band of the lines, left to right. Its fixed texts are the same on every line: no
// figures of the report, they name the field that follows them.
std::vector<Column> columnsOf(const ReportBand& band) {
    std::vector<Column> columns;
    for (int i = 0; i < band.elements.size(); ++i) {
        const ReportElement& e = band.elements.at(i);
        if ((e.type != ReportElement::Type::Text && e.type != ReportElement::Type::Ean13) ||
            e.field.trimmed().isEmpty())
            continue;
        const ReportElement* before = i > 0 ? &band.elements.at(i - 1) : nullptr;
        columns.push_back(
            Column{e.rect.left(), e.rect.right(), e.field.trimmed(), i,
                   before && before->type == ReportElement::Type::Text && before->field.trimmed().isEmpty()
                       ? before->text.trimmed()
                       : QString()});
    }
    std::stable_sort(columns.begin(), columns.end(),
                     [](const Column& a, const Column& b) { return a.left < b.left; });
    return columns;
}

// The column whose box a value's box overlaps most on paper, -1 when it stands over none.
int columnUnder(const std::vector<Column>& columns, const ReportCell& c) {
    int best = -1;
    double most = 0.01;
    for (size_t i = 0; i < columns.size(); ++i) {
        const double overlap =
            std::min(columns[i].right, c.rect.right()) - std::max(columns[i].left, c.rect.left());
        if (overlap > most) {
            most = overlap;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The column a value of another band goes under: the column of the same field, else the one its box
// overlaps most, else the nearest one to its left.
int columnFor(const std::vector<Column>& columns, const ReportCell& c) {
    const QString field = c.field.trimmed();
    if (!field.isEmpty())
        for (size_t i = 0; i < columns.size(); ++i)
            if (Valeurs::egalSansCasse(columns[i].field, field))
                return static_cast<int>(i);
    if (const int k = columnUnder(columns, c); k >= 0)
        return k;
    const double x = c.rect.left();
    int best = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (x >= columns[i].left - 0.01 && x < columns[i].right)
            return static_cast<int>(i);
        if (columns[i].left <= x)
            best = static_cast<int>(i);
    }
    return best;
}

// The captions of the columns: the page header's texts over each (one over no column is left out); a
// column without one is headed by the fixed text that names it, else by its field's name.
QStringList captionsOf(const QList<ReportRow>& rows, const std::vector<Column>& columns) {
    QStringList captions(static_cast<qsizetype>(columns.size()));
    for (const ReportRow& row : rows)
        if (row.kind == ReportRow::Kind::PageHeader)
            for (const ReportCell* c : inReadingOrder(row.cells)) {
                const int k =
                    c->field.trimmed().isEmpty() ? columnUnder(columns, *c) : columnFor(columns, *c);
                if (const QString t = shown(*c); k >= 0 && !t.isEmpty())
                    captions[k] += (captions[k].isEmpty() ? QString() : QStringLiteral(" ")) + t;
            }
    for (size_t k = 0; k < columns.size(); ++k)
        if (captions[k].isEmpty())
            captions[k] = columns[k].label.isEmpty() ? columns[k].field.section(u'.', -1) : columns[k].label;
    return captions;
}

// A band other than the lines' as the sheet gives it: its texts in one label, its totals as figures
// under the lines' columns (a second total under the same column joins the label).
struct Summary {
    QString label;
    const ReportCell* labelCell = nullptr; // the label's style
    std::vector<std::pair<int, const ReportCell*>> figures;
};

Summary summarize(const ReportRow& row, const std::vector<Column>& columns) {
    Summary s;
    QStringList texts;
    for (const ReportCell* c : inReadingOrder(row.cells)) {
        if (c->total && valueOf(*c).kind == Value::Kind::Number) {
            const int k = columnFor(columns, *c);
            if (std::none_of(s.figures.begin(), s.figures.end(),
                             [&](const auto& f) { return f.first == k; })) {
                s.figures.emplace_back(k, c);
                continue;
            }
        }
        if (const QString t = shown(*c); !t.isEmpty()) {
            texts << t;
            if (!s.labelCell)
                s.labelCell = c;
        }
    }
    s.label = texts.join(u' ');
    return s;
}

// What a subtotal of some rows of the sheet would find, column by column: the sum of the numbers, the
// lines that hold a value and the other cells that hold one (a subtotal passes over subtotals).
struct Range {
    int first = 0; // its first row
    std::vector<double> sums;
    std::vector<int> lines;
    std::vector<int> others;

    Range(int first, int width) : first(first), sums(width), lines(width), others(width) {}
};

// The report as a table under its captions: group headers and totals as labels in the first column,
// totals as subtotals of the rows of their group.
class Table {
public:
    Table(Sheet& sheet, const ReportDefinition& d, const QList<ReportRow>& rows, int line,
          Progression* progression)
        : m_sheet(sheet), m_d(d), m_rows(rows), m_lines(linesOf(d)), m_columns(columnsOf(*m_lines.band)),
          m_line(line), m_progression(progression) {
        m_columnOfElement.assign(m_lines.band->elements.size(), -1);
        for (size_t i = 0; i < m_columns.size(); ++i)
            m_columnOfElement[m_columns[i].element] = static_cast<int>(i);
        // The labels take a column of their own when the lines' first column holds figures.
        bool labels = false, figuresFirst = false;
        for (const ReportRow& row : rows) {
            if (row.kind == ReportRow::Kind::ReportHeader || row.kind == ReportRow::Kind::PageHeader)
                continue;
            if (m_lines.prints(row)) {
                for (const ReportCell& c : row.cells)
                    if (m_columnOfElement.at(c.element) == 0) {
                        const Value::Kind kind = valueOf(c).kind;
                        figuresFirst =
                            figuresFirst || (kind != Value::Kind::Text && kind != Value::Kind::Empty);
                    }
                continue;
            }
            const Summary s = summarize(row, m_columns);
            labels = labels || !s.label.isEmpty();
            for (const auto& f : s.figures)
                figuresFirst = figuresFirst || f.first == 0;
        }
        m_offset = labels && figuresFirst ? 1 : 0;
        m_width = m_offset + static_cast<int>(std::max<size_t>(1, m_columns.size()));
    }

    void write() {
        const QStringList captions = captionsOf(m_rows, m_columns);
        ReportCell bold;
        bold.font.bold = true;
        const int captionRow = m_line;
        for (int k = 0; k < captions.size(); ++k)
            m_sheet.put(m_line, m_offset + k, textValue(captions[k]), bold);
        m_sheet.freeze(++m_line);
        for (int l = 0; l <= m_d.groups.size(); ++l)
            m_ranges.emplace_back(m_line, m_width);

        int filtered = captionRow; // the grand totals stay out of the filter, in sight whatever it keeps
        if (m_progression)
            m_progression->etape(Progression::Etape::Classeur, m_rows.size());
        qint64 written = 0;
        for (const ReportRow& row : m_rows) {
            if (m_progression)
                m_progression->point(++written);
            if (row.kind == ReportRow::Kind::ReportHeader || row.kind == ReportRow::Kind::PageHeader)
                continue;
            const int before = m_line;
            if (m_lines.prints(row))
                writeLine(row);
            else
                writeSummary(row);
            if (row.kind != ReportRow::Kind::ReportFooter && m_line > before)
                filtered = m_line - 1;
        }
        m_sheet.filter(captionRow, filtered, m_width - 1);

        for (size_t k = 0; k < m_columns.size(); ++k)
            m_sheet.width(m_offset + static_cast<int>(k),
                          std::max<double>((m_columns[k].right - m_columns[k].left) / 1.9,
                                           captions[static_cast<qsizetype>(k)].size() + 2));
        if (m_offset > 0)
            m_sheet.width(0, m_labelWidth + 2);
    }

private:
    // A value of the table that is no subtotal, for the subtotals of the rows around it.
    void count(int column, const Value& v, bool line) {
        for (Range& r : m_ranges) {
            if (v.kind == Value::Kind::Number)
                r.sums[column] += v.number;
            ++(line ? r.lines : r.others)[column];
        }
    }

    void writeLine(const ReportRow& row) {
        std::vector<const ReportCell*> sources(m_width, nullptr);
        for (const ReportCell& c : row.cells)
            if (const int k = m_columnOfElement.at(c.element); k >= 0)
                sources[m_offset + k] = &c;
        bool any = false;
        for (int k = 0; k < m_width; ++k)
            if (sources[k])
                if (const Value v = valueOf(*sources[k]); v.kind != Value::Kind::Empty) {
                    m_sheet.put(m_line, k, v, *sources[k]);
                    count(k, v, true);
                    any = true;
                }
        m_line += any;
    }

    void writeSummary(const ReportRow& row) {
        const Summary s = summarize(row, m_columns);
        const bool groupTotal = row.kind == ReportRow::Kind::GroupFooter;
        int level = -1; // of the range a total sums up: its group's, or the whole table's
        if (groupTotal)
            level = row.level;
        else if (row.kind == ReportRow::Kind::ReportFooter)
            level = static_cast<int>(m_d.groups.size());
        const ReportBand* band = groupTotal ? &m_d.groups[row.level].footer : &m_d.reportFooter;
        // The subtotals first: the row's own cells are no part of their rows.
        std::vector<std::pair<int, Value>> plain;
        for (const auto& [k, c] : s.figures) {
            const Value v = valueOf(*c);
            const int column = m_offset + k;
            if (level < 0 ||
                !subtotal(m_ranges[level], column, v.number, *c, band->elements[c->element].aggregate)) {
                m_sheet.put(m_line, column, v, *c);
                plain.emplace_back(column, v);
            }
        }
        for (const auto& [column, v] : plain)
            count(column, v, false);
        if (!s.label.isEmpty()) {
            ReportCell style = *s.labelCell;
            style.format = ReportFormat::Text;
            m_sheet.put(m_line, 0, textValue(s.label), style);
            count(0, textValue(s.label), false);
            m_labelWidth = std::max(m_labelWidth, static_cast<int>(s.label.size()));
        }
        m_line += !s.label.isEmpty() || !s.figures.empty();
        // The next group of this level, and of every level inside it, starts below.
        if (groupTotal)
            for (int l = row.level; l < m_d.groups.size(); ++l)
                m_ranges[l] = Range(m_line, m_width);
    }

    // Writes a total as the subtotal of the rows of its group when that gives its figure: the sum of
    // its column, or the count of a column that holds a value on exactly the lines it counts.
    bool subtotal(const Range& r, int column, double figure, const ReportCell& c,
                  ReportElement::Aggregate aggregate) {
        if (r.first >= m_line)
            return false;
        if (aggregate == ReportElement::Aggregate::Sum) {
            const double sum = r.sums[column];
            if (std::fabs(sum - figure) >= 0.00005 ||
                ReportEngine::formatValue(sum, c.format, c.decimals) !=
                    ReportEngine::formatValue(figure, c.format, c.decimals))
                return false;
            m_sheet.subtotal(m_line, column, 9, column, r.first, m_line - 1, figure, c);
            return true;
        }
        for (int k = -1; k < m_width; ++k) {
            const int of = k < 0 ? column : k;
            if (r.others[of] == 0 && r.lines[of] == figure) {
                m_sheet.subtotal(m_line, column, 3, of, r.first, m_line - 1, figure, c);
                return true;
            }
        }
        return false;
    }

    Sheet& m_sheet;
    const ReportDefinition& m_d;
    const QList<ReportRow>& m_rows;
    const Lines m_lines;
    const std::vector<Column> m_columns;
    std::vector<int> m_columnOfElement;
    int m_offset = 0; // 1 when the labels have a column of their own
    int m_width = 1;
    int m_line = 0;
    Progression* m_progression;
    int m_labelWidth = 0;
    std::vector<Range> m_ranges; // per group level, then the whole table
};

// The figures of the charts: a row per category, then a column per chart; the charts of another field of
// categories in a table of their own below.
void writeCharts(Sheet& sheet, const QList<ReportChartData>& charts, int line) {
    QStringList keys;
    for (const ReportChartData& c : charts)
        if (!keys.contains(c.element.key.trimmed(), Qt::CaseInsensitive))
            keys << c.element.key.trimmed();
    ReportCell bold;
    bold.font.bold = true;
    std::vector<double> widths;
    for (const QString& key : keys) {
        std::vector<const ReportChartData*> series;
        for (const ReportChartData& c : charts)
            if (Valeurs::egalSansCasse(c.element.key.trimmed(), key))
                series.push_back(&c);
        widths.resize(std::max(widths.size(), series.size() + 1));
        // The categories as the charts name them, in the order of the first one.
        QList<QVariant> categories;
        QHash<QString, int> rowOf;
        std::vector<QHash<int, double>> sums(series.size());
        for (size_t s = 0; s < series.size(); ++s)
            for (const auto& [label, sum] : series[s]->bars) {
                const QString t = ReportEngine::formatValue(label, ReportFormat::Text);
                if (!rowOf.contains(t)) {
                    rowOf.insert(t, static_cast<int>(categories.size()));
                    categories << label;
                    widths[0] = std::max<double>(widths[0], t.size() + 2);
                }
                sums[s][rowOf.value(t)] += sum;
            }

        const int captionRow = line;
        sheet.put(line, 0, textValue(series.front()->element.keyCaption), bold);
        widths[0] = std::max<double>(widths[0], series.front()->element.keyCaption.size() + 2);
        for (size_t s = 0; s < series.size(); ++s) {
            sheet.put(line, static_cast<int>(s) + 1, textValue(series[s]->element.valueCaption), bold);
            widths[s + 1] = std::max<double>(widths[s + 1], series[s]->element.valueCaption.size() + 2);
        }
        ++line;
        for (int i = 0; i < categories.size(); ++i, ++line) {
            ReportCell category;
            category.value = categories[i];
            sheet.put(line, 0, valueOf(category), category);
            for (size_t s = 0; s < series.size(); ++s)
                if (sums[s].contains(i)) {
                    ReportCell figure;
                    figure.value = sums[s].value(i);
                    figure.format = series[s]->element.format;
                    figure.decimals = series[s]->element.decimals;
                    sheet.put(line, static_cast<int>(s) + 1, valueOf(figure), figure);
                }
        }
        if (key == keys.front()) {
            sheet.freeze(captionRow + 1);
            sheet.filter(captionRow, line - 1, static_cast<int>(series.size()));
        }
        ++line; // a blank line before the next table
    }
    for (size_t k = 0; k < widths.size(); ++k)
        sheet.width(static_cast<int>(k), widths[k]);
}

} // namespace

QString fileName(const QString& title, const QString& extension) {
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'-';
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Etat");
    return name + extension;
}

void write(const ReportDefinition& definition, const QList<ReportTable>& tables, const QString& path,
           Progression* progression) {
    // Everything that can fail on the definition fails before a file exists.
    QList<ReportChartData> charts;
    const QList<ReportRow> rows = ReportEngine::tabulate(definition, tables, &charts, progression);

    const QFileInfo target(path);
    if (target.fileName().isEmpty() || target.isDir())
        fail(path);
    QString temporary;
    {
        QTemporaryFile t(target.dir().filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        t.setAutoRemove(false);
        if (!t.open())
            fail(path);
        temporary = t.fileName();
    }
    struct Remove {
        QString name;
        ~Remove() {
            if (!name.isEmpty())
                QFile::remove(name);
        }
    } remove{temporary};

    Sheet sheet(temporary, path, sheetName(titleOf(rows)));
    // Each printed line of the report header (company, address, title, period) is one line of column A.
    int line = 0;
    for (const ReportRow& row : rows) {
        if (row.kind != ReportRow::Kind::ReportHeader)
            continue;
        const std::vector<const ReportCell*> cells = inReadingOrder(row.cells);
        for (size_t i = 0; i < cells.size();) {
            size_t j = i;
            QStringList texts;
            for (; j < cells.size() && std::fabs(cells[j]->rect.top() - cells[i]->rect.top()) <= 0.5; ++j)
                if (const QString t = shown(*cells[j]); !t.isEmpty())
                    texts << t;
            if (!texts.isEmpty()) {
                ReportCell c = *cells[i];
                c.format = ReportFormat::Text;
                sheet.put(line++, 0, textValue(texts.join(u' ')), c, true);
            }
            i = j;
        }
    }
    if (line > 0)
        ++line; // a blank line between the header lines and the table

    if (!showsAField(*linesOf(definition).band) && !charts.isEmpty())
        writeCharts(sheet, charts, line);
    else
        Table(sheet, definition, rows, line, progression).write();
    sheet.close();

    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // rename() replaces an older file in one step: a reader sees the old workbook or the new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0)
        fail(path);
    remove.name.clear();
}

} // namespace ReportExcel
