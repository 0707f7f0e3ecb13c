#pragma once

#include "reports/ReportDefinition.h"
#include "reports/ReportTable.h"

#include <QList>
#include <QString>

class Progression;

// A report written as an Excel workbook (.xlsx) that a spreadsheet can filter and sum: one sheet, named
// after the report's title, holding the lines of the report header (company, title, period), then a table
// whose captions' row stays frozen and carries a filter. A column is a field of the band that prints the
// report's lines: the detail, or for a report of one line per group (an empty detail), the innermost group
// band that shows fields; its caption is the page header's text over it (on a card, the fixed text that
// names it). Group headers,
// group totals and the report's totals come in the order the report prints them: their texts in one cell
// of the first column (a column of its own when the lines' first column holds figures), their totals under
// their own columns as SUBTOTAL formulas with their values, so that a filter or a subtotal counts each line
// once. Numbers stay numbers at the stored precision under the report's format, dates stay dates (with
// their time only where the report shows it). A report that prints a chart and no lines gives the chart's
// figures: its category, then each chart's values.
namespace ReportExcel {

// The file name of a report's export: its title with `extension` (".xlsx" for the workbook), any character
// a file name cannot hold replaced by "-".
QString fileName(const QString& title, const QString& extension = QStringLiteral(".xlsx"));

// Writes the report of `definition` over `tables` (bound as ReportEngine::layout binds them) to `path`. The
// sheet's name is the report's title (the report header's text in the largest font) without the characters
// a sheet name refuses, 31 characters at most, "Etat" when nothing is left.
// The workbook is written under a temporary name in the same folder and renamed at the end, so that a
// failed write leaves neither a partial file nor the temporary one, and an older file of that name stays
// whole. Throws ErreurExecution PathFileAccess when the file cannot be written, and as
// ReportEngine::layout does for the definition. `progression`, when given, hears of the rows and may stop
// the export (Progression::Annulee) before anything is written.
void write(const ReportDefinition& definition, const QList<ReportTable>& tables, const QString& path,
           Progression* progression = nullptr);

} // namespace ReportExcel
