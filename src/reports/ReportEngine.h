#pragma once

#include "reports/ReportDefinition.h"
#include "reports/ReportDocument.h"
#include "reports/ReportTable.h"

#include <QList>
#include <QString>
#include <QVariant>

class Progression;

// One value of a band, as an export writes it.
struct ReportCell {
    QVariant value; // as read (number, date, text); a total as a number; a fixed text as its text
    ReportFormat format = ReportFormat::Text;
    int decimals = 2;
    int element = 0; // its index among the elements of its band
    QString field;   // the field shown, "" for a fixed text or a count of rows
    QRectF rect;     // in its band, millimetres
    ReportFont font;
    bool total = false; // a sum or a count
};

// One band as printed, in the order of the report: the headers once, then groups, details and totals.
struct ReportRow {
    enum class Kind { ReportHeader, PageHeader, GroupHeader, Detail, GroupFooter, ReportFooter };
    Kind kind = Kind::Detail;
    int level = 0; // groups: from 0, the outermost
    QList<ReportCell> cells;
};

// A chart's figures as it draws them: its bars left to right, each the key's first value met and the sum
// of the chart's value over the key's rows.
struct ReportChartData {
    ReportElement element;
    QList<std::pair<QVariant, double>> bars;
};

// The report engine: a definition and the tables the caller binds to it, by position, laid out once into
// a document of pages.
namespace ReportEngine {

// Lays the report out. The tables are the definition's tables in order (table 1 feeds the detail);
// extra tables are ignored. A table missing, or a field the definition names that its table does not
// have, is the ErreurExecution ReportDefinition::ErrorNumber naming the file and the place. The print
// date is FnWendrox::Maintenant(). `progression`, when given, hears of the pages laid out and may stop it
// (Progression::Annulee).
ReportDocument layout(const ReportDefinition& definition, const QList<ReportTable>& tables,
                      Progression* progression = nullptr);

// The same report as rows of values: the texts, fields and totals of every band the layout prints (the
// page header once, no page footer), with the same filter, order, groups and sums; pictures, bars and
// charts left out; the charts' figures in `charts` when given. Fails as layout() does. `progression`, when
// given, hears of the rows tabulated (Progression::Etape::Classeur) and may stop it.
QList<ReportRow> tabulate(const ReportDefinition& definition, const QList<ReportTable>& tables,
                          QList<ReportChartData>* charts = nullptr, Progression* progression = nullptr);

// A value as a report shows it: "" for Null; integers rounded to the nearest (a half to the even one);
// decimals with the state's decimal separator; money through the program's money text; dates
// dd/MM/yyyy, dates with their time dd/MM/yyyy HH:mm:ss.
QString formatValue(const QVariant& value, ReportFormat format, int decimals = 2);

// A number as formatValue shows it, as a number: integers to the nearest, decimals to their decimals,
// money to the cent; in any other format to the 15 digits its text shows.
double shownNumber(double value, ReportFormat format, int decimals = 2);

} // namespace ReportEngine
