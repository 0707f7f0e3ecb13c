#pragma once

#include "reports/ReportDefinition.h"
#include "reports/ReportTable.h"

#include <QList>
#include <QString>

// A report written as an Excel workbook (.xlsx): one sheet holding the lines of the report header (company,
// title, period), the column heads, then the group headers, lines, group totals and the report totals in
// the order the report prints them. A column is a text or field of the band that prints the report's
// lines: the detail, or for a report of one line per group (an empty detail), the innermost group band
// that shows fields. The page header's captions head the columns they stand over, one a cell; every
// other value goes under the column it stands over on paper. Numbers stay numbers, rounded as the report
// shows them, and dates stay dates, with the report's formats.
namespace ReportExcel {

// The file name of a report's export: its title with `extension` (".xlsx" for the workbook), any character
// a file name cannot hold replaced by "-".
QString fileName(const QString& title, const QString& extension = QStringLiteral(".xlsx"));

// Writes the report of `definition` over `tables` (bound as ReportEngine::layout binds them) to `path`.
// The workbook is written under a temporary name in the same folder and renamed at the end, so that a
// failed write leaves neither a partial file nor the temporary one, and an older file of that name stays
// whole. Throws ErreurExecution PathFileAccess when the file cannot be written, and as
// ReportEngine::layout does for the definition.
void write(const ReportDefinition& definition, const QList<ReportTable>& tables, const QString& path);

} // namespace ReportExcel
