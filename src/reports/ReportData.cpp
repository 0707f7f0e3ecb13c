/*
 * Decides which tables a report file is bound to and reads them into in-memory snapshots inside
 * one write transaction. `read` takes the rule from the file name and source, then the table list
 * for that rule. It wraps the reading in a closure that locks CA when that table is bound, locks
 * InfoEtat, rewrites the single header row and snapshots each table in binding order. That closure
 * runs either in a transaction of its own or through the request's builder, which must call it.
 * `callerRows` leaves unnamed byte columns out of a named table's select list, and `ReadColumns`
 * tells the builder the same choice; `inTransaction` and `logged` compose builders.
 */
#include "reports/ReportData.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"
#include "common/MajBase.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"
#include "reports/Progression.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlField>
#include <QSqlRecord>

namespace ReportData {

namespace {

// Source name given to every ErreurExecution raised in this file.
const QString Source = QStringLiteral("ReportData");

// The columns of the table `name` to read, in the table's order, as a select list: all but the bytes (a
// sheet's pictures) that `wanted` does not name; empty when that is every column.
QString selectList(Connexion& c, const QString& name, const QStringList& wanted) {
    // The column types come from the table's record, so a column counts as bytes by its declared
    // type, not by its name.
    const QSqlRecord header = c.colonnes(name);
    QStringList kept;
    for (int i = 0; i < header.count(); ++i) {
        const QString column = header.fieldName(i);
        // A non-byte column is always kept; a byte column is kept only when a wanted name matches
        // it case-insensitively, and the loop stops at the first match because it runs only while
        // `read` is false.
        bool read = header.field(i).metaType().id() != QMetaType::QByteArray;
        for (qsizetype k = 0; !read && k < wanted.size(); ++k)
            read = Valeurs::egalSansCasse(column, wanted.at(k));
        if (read)
            kept << column;
    }
    // An empty result means "nothing left out": with five columns and none of them bytes, `kept`
    // has five names, so the caller opens the source as given instead of building a SELECT.
    return kept.size() == header.count() ? QString() : kept.join(QStringLiteral(", "));
}

// A source that is a table's name, in an order of one field at most: the name, the field, the direction.
QRegularExpressionMatch namedTable(const QString& source) {
    // Built once. Capture 1 is the table, 2 the one order field, 3 the direction: "Stock order by
    // Ref desc" gives Stock, Ref, desc, while "Stock order by A, B" does not match because of the
    // comma, and such a source is opened as given.
    static const QRegularExpression named(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+order\\s+by\\s+([A-Za-z_][A-Za-z0-9_]*)(?:\\s+("
                       "asc|desc))?)?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return named.match(source);
}

// The record source as the caller gives it: the recordset reads every form of it and puts an order of
// fields in French order, then the rows are copied and the recordset closed. A table's name in an order of
// one field at most is read without the bytes the report does not name (a sheet's pictures stay in the
// table when it prints none): the same rows in the same order, as the sort of one field is the same.
ReportTable callerRows(Connexion& c, const QString& source, const QVariantList& values,
                       const QStringList& columns) {
    // The source is parsed only when the report names columns; with none, the default match has no
    // hit and every column is read.
    const QRegularExpressionMatch m = columns.isEmpty() ? QRegularExpressionMatch() : namedTable(source);
    // Empty when the source is not a plain name, or when no byte column would be left out.
    const QString list = m.hasMatch() ? selectList(c, m.captured(1), columns) : QString();
    Recordset rs;
    if (list.isEmpty()) {
        // Every other form of source, a SELECT with bound values included, goes to the recordset
        // unchanged.
        rs.Open(c, source, values);
    } else {
        // Only the captured identifier and the column names from the table's own record enter the
        // SQL text.
        rs.Open(c, QStringLiteral("SELECT ") + list + QStringLiteral(" FROM ") + m.captured(1), values);
        // The order is applied by the recordset's Sort rather than in SQL; a missing or "asc"
        // direction sorts ascending.
        if (!m.captured(2).isEmpty())
            rs.Sort(m.captured(2), m.captured(3).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0
                                       ? Recordset::Ordre::Decroissant
                                       : Recordset::Ordre::Croissant);
    }
    // The rows and then the sort fields are copied before Close, so the snapshot keeps its order
    // once the recordset is gone.
    ReportTable t = ReportTable::fromRecordset(rs);
    t.setOrder(rs.SortFields());
    rs.Close();
    return t;
}

ReportTable snapshot(Connexion& c, Table table, const Request& r) {
    if (table == Table::Source)
        return callerRows(c, r.source, r.values, r.columns);
    // A filtered CA goes through the caller's path with an empty column list, so every column is
    // read and the filter values are bound.
    if (table == Table::CA && !r.filter.isEmpty())
        return callerRows(c, QStringLiteral("select * from CA ") + r.filter, r.filterValues, {});
    // Only tables read whole by name report to the progression; the record source and a filtered
    // CA do not.
    return ReportTable::read(c, tableName(table), {}, r.progression);
}

QString shortDate(const QString& text) {
    const QDate d = DateTexte::lire(text);
    // A text that does not read as a date is returned unchanged.
    return d.isValid() ? DateTexte::ecrire(d) : text;
}

} // namespace

// The tests run in order and the first hit wins. "ConsParMachine.rpt" is Machines whatever the
// source; a source containing "Retour" is Returns; "select * from CA" with any other file is CA,
// except for the three employee files, where it is Source.
Rule rule(const QString& fileName, const QString& source) {
    if (fileName.contains(QLatin1String("ConsParMachine")))
        return Rule::Machines;
    if (source.contains(QLatin1String("Retour")))
        return Rule::Returns;
    const bool employeeReport = fileName == QLatin1String("ConsUnSalarie.rpt") ||
                                fileName == QLatin1String("ConsSur1refeParSalarie.RPT") ||
                                fileName == QLatin1String("ConsSur1refeParSalarieTalmer.RPT");
    // The employee reports take the branch chosen by name even when their source mentions CA.
    if (!source.contains(QLatin1String("CA")) || employeeReport) {
        if (source.isEmpty())
            return Rule::Articles;
        if (source == QLatin1String("GrUtilisateur"))
            return Rule::Employees;
        return Rule::Source;
    }
    return Rule::CA;
}

// The list order is the binding order: position 1 of the report receives the first table.
QList<Table> tables(Rule rule) {
    switch (rule) {
    case Rule::Machines:
        return {Table::CA, Table::InfoEtat, Table::InfoSociete, Table::Machines};
    case Rule::Returns:
        return {Table::Source, Table::InfoSociete, Table::InfoEtat};
    case Rule::Articles:
        return {Table::ArticleEnStock, Table::Familles, Table::Fournisseur, Table::InfoSociete,
                Table::InfoEtat};
    case Rule::Employees:
        return {Table::GrUtilisateur, Table::InfoSociete};
    case Rule::Source:
        return {Table::Source, Table::InfoEtat, Table::InfoSociete};
    case Rule::CA:
        return {Table::CA, Table::InfoEtat, Table::InfoSociete};
    }
    // Reached only for a value outside the enum; it yields no tables.
    return {};
}

QString tableName(Table table) {
    switch (table) {
    case Table::Source:
        return QString();
    case Table::CA:
        return QStringLiteral("CA");
    case Table::InfoEtat:
        return QStringLiteral("InfoEtat");
    case Table::InfoSociete:
        return QStringLiteral("InfoSociete");
    case Table::Machines:
        return QStringLiteral("Machines");
    case Table::ArticleEnStock:
        return QStringLiteral("ArticleEnStock");
    case Table::Familles:
        return QStringLiteral("Familles");
    case Table::Fournisseur:
        return QStringLiteral("Fournisseur");
    case Table::GrUtilisateur:
        return QStringLiteral("GrUtilisateur");
    }
    return QString();
}

// True, meaning the builder must write the bytes, whenever the source is no table's name, no
// columns are named, or `name` is another table. False only for an unnamed byte column of the
// source's own table.
bool ReadColumns::takesBytes(const QString& name, const QString& column) const {
    if (table.isEmpty() || columns.isEmpty() || !Valeurs::egalSansCasse(name, table))
        return true;
    for (const QString& c : columns)
        if (Valeurs::egalSansCasse(c, column))
            return true;
    return false;
}

Builder inTransaction(const QStringList& workTables, std::function<bool(Connexion&)> fill) {
    // The ReadColumns argument is ignored: `fill` writes its table whole.
    return [workTables, fill = std::move(fill)](Connexion& c, const std::function<void()>& read,
                                                const ReadColumns&) {
        // The long wait lets a second workstation queue behind a report that holds the same work
        // tables, instead of failing.
        TransactionEcriture t(c, AttenteVerrou::Longue);
        for (const QString& table : workTables)
            c.verrouillerTable(table);
        const bool something = fill(c);
        // When `fill` finds nothing, `read` is skipped, yet the transaction is still committed, so
        // `fill`'s work stays and the header is not touched.
        if (something)
            read();
        // An exception from `fill` or `read` leaves before `valider`, so nothing of this
        // transaction is committed.
        t.valider();
        return something;
    };
}

Builder logged(const QString& procedure, Builder builder) {
    return [procedure, builder = std::move(builder)](Connexion& c, const std::function<void()>& read,
                                                     const ReadColumns& columns) {
        // Tells a failure of the viewer's read apart from a failure of the builder's own work,
        // since both leave through the same call.
        bool inRead = false;
        try {
            return builder(
                c,
                [&] {
                    // If `read` throws, the flag stays true, so the catch below rethrows without
                    // logging it under the builder's procedure.
                    inRead = true;
                    read();
                    inRead = false;
                },
                columns);
        } catch (const std::exception& e) {
            if (!inRead)
                MajBase::SignalerErreur(procedure, e);
            // Rethrown as it was, logged or not, so the viewer sees the original error.
            throw;
        }
    };
}

Snapshot read(Connexion& c, const Request& r) {
    Snapshot s;
    s.rule = rule(r.fileName, r.source);
    const QList<Table> order = tables(s.rule);
    // Set by the reading closure; checked after a builder that says it printed, to catch one that
    // never called `read`.
    bool done = false;
    const auto reading = [&] {
        done = true;
        // CA is locked before InfoEtat in every rule that binds it, so two reports take their
        // locks in the same order.
        if (order.contains(Table::CA))
            c.verrouillerTable(QStringLiteral("CA"));
        c.verrouillerTable(QStringLiteral("InfoEtat"));
        // The table has no key: the header is the one row left.
        c.executer(QStringLiteral("DELETE FROM InfoEtat"));
        // Title and period are bound as values, never pasted into the SQL.
        c.executer(QStringLiteral("INSERT INTO InfoEtat (Titre, Periode) VALUES (?, ?)"),
                   {r.title, r.period});
        // A second call of the closure replaces the tables rather than appending to them.
        s.tables.clear();
        if (r.progression)
            r.progression->etape(Progression::Etape::Lecture);
        for (const Table t : order) {
            s.tables << snapshot(c, t, r);
            // An empty company record aborts the whole transaction, header included.
            if (t == Table::InfoSociete && s.tables.last().rowCount() < 1)
                throw ErreurExecution(ErreurExecution::ErreurBase,
                                      QStringLiteral("La fiche société (table InfoSociete) est vide"),
                                      Source);
        }
        // For Returns, `tables` puts the record source first, so `first()` is the returns
        // themselves.
        if (s.rule == Rule::Returns && s.tables.first().rowCount() < 1)
            s.outcome = Snapshot::Outcome::EmptyReturns;
    };
    if (!r.builder) {
        // Without a builder, the reading gets a transaction of its own with the same long wait.
        TransactionEcriture t(c, AttenteVerrou::Longue);
        reading();
        t.valider();
        return s;
    }
    // The builder learns what the read will take of the source's table (a sheet's pictures left out).
    ReadColumns taken;
    // Mirrors the choice in `callerRows`: `taken` stays empty, meaning every column, unless
    // columns are named and the source is a plain table name.
    if (!r.columns.isEmpty()) {
        const QRegularExpressionMatch named = namedTable(r.source);
        if (named.hasMatch()) {
            taken.table = named.captured(1);
            taken.columns = r.columns;
        }
    }
    // On false a fresh snapshot is returned with no tables, only the outcome and rule, whatever
    // the closure had filled.
    if (!r.builder(c, reading, taken)) {
        Snapshot nothing;
        nothing.outcome = Snapshot::Outcome::NothingToPrint;
        nothing.rule = s.rule;
        return nothing;
    }
    // The builder reported something to print without calling `read`.
    if (!done)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("Les tables de l'état n'ont pas été lues"), Source);
    return s;
}

QString reportFile(const QString& folder, const QString& fileName, bool french) {
    if (french)
        return fileName;
    // "Cons.rpt" gives "ConsEN.rpt"; for a name shorter than four characters, qMax keeps the count
    // at zero and the twin is just "EN.rpt".
    const QString twin = fileName.left(qMax<qsizetype>(0, fileName.size() - 4)) + QStringLiteral("EN.rpt");
    // Without an English twin, the French file is opened.
    return FnWendrox::FichierExiste(folder, twin) ? twin : fileName;
}

QString periodLine(const QString& start, const QString& end, bool french) {
    if (french)
        return QStringLiteral("Période du ") + shortDate(start) + QStringLiteral(" au ") + shortDate(end);
    return QStringLiteral("Period from ") + shortDate(start) + QStringLiteral(" to ") + shortDate(end);
}

} // namespace ReportData
