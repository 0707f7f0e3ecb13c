/*
 * Parses a JSON report definition into a ReportDefinition, checking every key, type and range, and
 * fails with an ErreurExecution that names the file and the JSON path of the fault. Reader holds
 * the file name and walks the root in a fixed order: tables, links, computed fields, filter, sort,
 * page, font, bands and groups, chart placement, then either the label-sheet checks or the
 * page-body check. `derived` starts instead from an already-read base definition and replaces only
 * its texts, filter and sort. The file-level `read` follows "base" references in the same folder,
 * passing a chain of names to refuse cycles and long chains; the innermost base is parsed first
 * and each outer file is applied as the recursion returns. `fieldsOf` gathers the columns of one
 * bound table that the definition names anywhere.
 */
#include "reports/ReportDefinition.h"

#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"
#include "db/Valeurs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <cmath>
#include <functional>
#include <optional>

namespace {

// Reads one definition, failing with the file's name and the JSON path of the faulty place.
class Reader {
public:
    // The name shown in every error message of this reader.
    explicit Reader(QString fileName) : m_file(std::move(fileName)) {}

    // Marked noreturn, so callers use a bare `if (...) fail(...)` and the following lines may
    // assume the check passed.
    [[noreturn]] void fail(const QString& where, const QString& what) const {
        throw ErreurExecution(ReportDefinition::ErrorNumber,
                              QStringLiteral("Définition d'état « %1 », %2 : %3").arg(m_file, where, what),
                              QStringLiteral("ReportDefinition"));
    }

    // Unknown keys are refused, so that a misspelt one is not silently ignored.
    void onlyKeys(const QJsonObject& o, const QStringList& keys, const QString& where) const {
        // Each key is checked against the allowed list; the first unknown one fails, naming
        // itself.
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.contains(it.key()))
                fail(where, QStringLiteral("clé inconnue « %1 »").arg(it.key()));
    }

    QJsonObject object(const QJsonValue& v, const QString& where) const {
        if (!v.isObject())
            fail(where, QStringLiteral("un objet est attendu"));
        return v.toObject();
    }

    // An absent key reads as an empty list, so optional lists need no test; a present value of
    // another type fails.
    QJsonArray array(const QJsonObject& o, const QString& key, const QString& where) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return {};
        if (!v.isArray())
            fail(path(where, key), QStringLiteral("une liste est attendue"));
        return v.toArray();
    }

    // Measures are millimetres and points on a sheet of paper. Far beyond, a number is a typing error, and
    // the layout would overflow the whole numbers (pixels, twips) it converts it to.
    static constexpr double PlusGrandeMesure = 100000;

    double number(const QJsonObject& o, const QString& key, const QString& where, double byDefault,
                  bool required = false, double minimum = 0) const {
        // A missing required number fails inside `given`; a missing optional one takes `byDefault`
        // unchecked.
        const std::optional<double> v = given(o, key, where, required);
        if (!v)
            return byDefault;
        // Written so that a NaN fails too.
        if (!(*v >= minimum))
            fail(path(where, key), QStringLiteral("la valeur doit être au moins %1").arg(minimum));
        // This comparison also refuses infinity and, through the negated test, NaN.
        if (!(*v <= PlusGrandeMesure))
            fail(path(where, key), QStringLiteral("la valeur doit être au plus %1").arg(PlusGrandeMesure));
        return *v;
    }

    // A whole number from `minimum` to `maximum`, checked while it is still a double: the cast of a value
    // out of the int's range is undefined (3e9 came out negative and passed a maximum).
    int integer(const QJsonObject& o, const QString& key, const QString& where, int byDefault, int minimum,
                int maximum, const QString& expected, bool required = false) const {
        const std::optional<double> v = given(o, key, where, required);
        if (!v)
            return byDefault;
        // With decimals limited to 0 to 10, 11 fails the range and 2.5 fails the floor test, so
        // the cast below only ever sees whole numbers in range.
        if (!(*v >= minimum && *v <= maximum) || *v != std::floor(*v))
            fail(path(where, key), expected);
        return static_cast<int>(*v);
    }

    int decimals(const QJsonObject& o, const QString& where) const {
        // Absent decimals default to two.
        return integer(o, QStringLiteral("decimals"), where, 2, 0, 10,
                       QStringLiteral("un nombre entier de décimales de 0 à 10 est attendu"));
    }

    QString text(const QJsonObject& o, const QString& key, const QString& where,
                 bool required = false) const {
        const QJsonValue v = o.value(key);
        // An absent optional text reads as an empty string, the same as one written as "".
        if (v.isUndefined()) {
            if (required)
                fail(where, QStringLiteral("« %1 » manque").arg(key));
            return {};
        }
        if (!v.isString())
            fail(path(where, key), QStringLiteral("un texte est attendu"));
        // Only required texts must hold more than spaces; an optional one may be blank.
        if (required && v.toString().trimmed().isEmpty())
            fail(path(where, key), QStringLiteral("le texte est vide"));
        return v.toString();
    }

    bool flag(const QJsonObject& o, const QString& key, const QString& where, bool byDefault) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return byDefault;
        if (!v.isBool())
            fail(path(where, key), QStringLiteral("true ou false est attendu"));
        return v.toBool();
    }

    // One of `choices`, the index of the match.
    int choice(const QJsonObject& o, const QString& key, const QString& where, const QStringList& choices,
               int byDefault) const {
        // An absent key yields `byDefault` unchecked, which need not be a valid index: `filter`
        // passes -1 to detect a missing operator.
        if (o.value(key).isUndefined())
            return byDefault;
        const QString t = text(o, key, where);
        // The match is exact and case-sensitive. Callers cast the index to an enum, so each choice
        // list is written in that enum's order.
        const int i = static_cast<int>(choices.indexOf(t));
        if (i < 0)
            fail(path(where, key),
                 QStringLiteral("« %1 » n'est pas une valeur permise (%2)").arg(t, choices.join(u", ")));
        return i;
    }

    // The number written at `key`; none when the key is absent and not required.
    std::optional<double> given(const QJsonObject& o, const QString& key, const QString& where,
                                bool required) const {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (required)
                fail(where, QStringLiteral("« %1 » manque").arg(key));
            return std::nullopt;
        }
        // QJsonValue stores every JSON number as a double, so whole numbers pass here too.
        if (!v.isDouble())
            fail(path(where, key), QStringLiteral("un nombre est attendu"));
        return v.toDouble();
    }

    static QString path(const QString& where, const QString& key) {
        // path("", "tables") is "tables"; path("detail", "height") is "detail.height"; with item
        // this gives paths such as "detail.elements[2].font".
        return where.isEmpty() ? key : where + u'.' + key;
    }
    static QString item(const QString& where, int i) { return where + u'[' + QString::number(i) + u']'; }

    ReportFont font(const QJsonObject& parent, const QString& where, const ReportFont& byDefault) const {
        // With no "font" the inherited font is used whole; with one, each key that is given
        // overrides only its own attribute.
        if (parent.value(QStringLiteral("font")).isUndefined())
            return byDefault;
        const QString w = path(where, QStringLiteral("font"));
        const QJsonObject o = object(parent.value(QStringLiteral("font")), w);
        onlyKeys(o, {"family", "size", "bold", "italic"}, w);
        ReportFont f = byDefault;
        if (o.contains(QStringLiteral("family")))
            f.family = text(o, QStringLiteral("family"), w, true);
        // The minimum of 1 refuses a zero or negative size.
        f.size = number(o, QStringLiteral("size"), w, f.size, false, 1);
        f.bold = flag(o, QStringLiteral("bold"), w, f.bold);
        f.italic = flag(o, QStringLiteral("italic"), w, f.italic);
        return f;
    }

    ReportElement element(const QJsonValue& v, const QString& where, const ReportFont& bandFont) const {
        const QJsonObject o = object(v, where);
        ReportElement e;
        e.where = where;
        // The type is read first because it decides which keys are allowed, so a stray key is
        // reported before any value is checked.
        const QString type = text(o, QStringLiteral("type"), where, true);
        if (type == QLatin1String("text")) {
            e.type = ReportElement::Type::Text;
            onlyKeys(o,
                     {"type", "x", "y", "width", "height", "text", "field", "aggregate", "format", "decimals",
                      "align", "font"},
                     where);
        } else if (type == QLatin1String("line") || type == QLatin1String("box")) {
            e.type = type == QLatin1String("line") ? ReportElement::Type::Line : ReportElement::Type::Box;
            onlyKeys(o, {"type", "x", "y", "width", "height", "thickness"}, where);
        } else if (type == QLatin1String("picture")) {
            e.type = ReportElement::Type::Picture;
            onlyKeys(o, {"type", "x", "y", "width", "height", "field", "file"}, where);
        } else if (type == QLatin1String("ean13")) {
            e.type = ReportElement::Type::Ean13;
            onlyKeys(o, {"type", "x", "y", "width", "height", "field", "font"}, where);
        } else if (type == QLatin1String("chart")) {
            e.type = ReportElement::Type::Chart;
            onlyKeys(o,
                     {"type", "x", "y", "width", "height", "key", "value", "order", "keyCaption",
                      "valueCaption", "format", "decimals", "font"},
                     where);
        } else {
            fail(path(where, QStringLiteral("type")),
                 QStringLiteral("type d'élément inconnu « %1 »").arg(type));
        }
        // Lines and boxes may leave out width and height, which then default to 0; every other
        // element must give both.
        const bool line = e.type == ReportElement::Type::Line || e.type == ReportElement::Type::Box;
        e.rect = QRectF(number(o, QStringLiteral("x"), where, 0), number(o, QStringLiteral("y"), where, 0),
                        number(o, QStringLiteral("width"), where, 0, !line),
                        number(o, QStringLiteral("height"), where, 0, !line));
        switch (e.type) {
        case ReportElement::Type::Line:
        case ReportElement::Type::Box:
            // The thickness defaults to whatever the element already holds.
            e.thickness = number(o, QStringLiteral("thickness"), where, e.thickness);
            return e;
        case ReportElement::Type::Picture:
            e.field = this->text(o, QStringLiteral("field"), where);
            e.file = this->text(o, QStringLiteral("file"), where);
            // Exactly one of field or file must be non-blank: both given, or neither, fails.
            if (e.field.trimmed().isEmpty() == e.file.trimmed().isEmpty())
                fail(where, QStringLiteral("« field » ou « file » est attendu, l'un des deux"));
            return e;
        case ReportElement::Type::Ean13:
            e.field = this->text(o, QStringLiteral("field"), where, true);
            e.font = font(o, where, bandFont);
            return e;
        case ReportElement::Type::Chart:
            e.key = this->text(o, QStringLiteral("key"), where, true);
            e.value = this->text(o, QStringLiteral("value"), where, true);
            // "rows" sets rowOrder; absent or "key" clears it.
            e.rowOrder = choice(o, QStringLiteral("order"), where, {"key", "rows"}, 0) == 1;
            e.keyCaption = this->text(o, QStringLiteral("keyCaption"), where);
            e.valueCaption = this->text(o, QStringLiteral("valueCaption"), where);
            // The chart's format defaults to index 1, "integer".
            e.format = static_cast<ReportFormat>(
                choice(o, QStringLiteral("format"), where,
                       {"text", "integer", "decimal", "money", "date", "datetime"}, 1));
            // The chart shows sums, so the text and date formats are refused.
            if (e.format == ReportFormat::Text || e.format == ReportFormat::Date ||
                e.format == ReportFormat::DateTime)
                fail(path(where, QStringLiteral("format")),
                     QStringLiteral("une somme se montre en « integer », « decimal » ou « money »"));
            e.decimals = decimals(o, where);
            e.font = font(o, where, bandFont);
            return e;
        case ReportElement::Type::Text:
            break;
        }
        // Only text elements reach this point; every other type returned inside the switch.
        e.text = this->text(o, QStringLiteral("text"), where);
        e.field = this->text(o, QStringLiteral("field"), where);
        e.aggregate = static_cast<ReportElement::Aggregate>(
            choice(o, QStringLiteral("aggregate"), where, {"", "sum", "count"}, 0));
        // A given "text" key, even an empty one, excludes a field and any aggregate.
        if (o.contains(QStringLiteral("text")) &&
            (o.contains(QStringLiteral("field")) || e.aggregate != ReportElement::Aggregate::None))
            fail(where, QStringLiteral("« text » exclut « field » et « aggregate »"));
        // {"aggregate":"count"} alone is valid, since a count needs no field; {"aggregate":"sum"}
        // with no field fails, as does an element with neither text nor field.
        if (!o.contains(QStringLiteral("text")) && e.field.trimmed().isEmpty() &&
            e.aggregate != ReportElement::Aggregate::Count)
            fail(where, QStringLiteral("« text » ou « field » est attendu"));
        e.format =
            static_cast<ReportFormat>(choice(o, QStringLiteral("format"), where,
                                             {"text", "integer", "decimal", "money", "date", "datetime"}, 0));
        e.decimals = decimals(o, where);
        e.align = static_cast<ReportAlign>(
            choice(o, QStringLiteral("align"), where, {"left", "right", "center"}, 0));
        e.font = font(o, where, bandFont);
        return e;
    }

    ReportBand band(const QJsonObject& parent, const QString& key, const QString& where,
                    const ReportFont& defaultFont) const {
        ReportBand b;
        // `where` is set even for an absent band, so later checks such as the label sheet's can
        // point at it; such a band keeps height 0 and no elements.
        b.where = path(where, key);
        if (parent.value(key).isUndefined())
            return b;
        const QJsonObject o = object(parent.value(key), b.where);
        onlyKeys(o, {"height", "elements", "font"}, b.where);
        // A band that is present must give its height.
        b.height = number(o, QStringLiteral("height"), b.where, 0, true);
        // The band's font starts from the definition's font, and its elements in turn start from
        // the band's.
        const ReportFont bandFont = font(o, b.where, defaultFont);
        const QJsonArray elements = array(o, QStringLiteral("elements"), b.where);
        for (int i = 0; i < elements.size(); ++i)
            b.elements << element(elements.at(i), item(path(b.where, QStringLiteral("elements")), i),
                                  bandFont);
        return b;
    }

    ReportFilter filter(const QJsonValue& v, const QString& where) const {
        const QJsonObject o = object(v, where);
        ReportFilter f;
        f.where = where;
        // A composite filter holds exactly one of "all" or "any", with a non-empty list whose
        // terms are read recursively, so paths grow like "filter.all[0].any[1]".
        if (o.contains(QStringLiteral("all")) || o.contains(QStringLiteral("any"))) {
            onlyKeys(o, {"all", "any"}, where);
            if (o.size() != 1)
                fail(where, QStringLiteral("« all » ou « any », pas les deux"));
            const QString key =
                o.contains(QStringLiteral("all")) ? QStringLiteral("all") : QStringLiteral("any");
            f.kind = key == QLatin1String("all") ? ReportFilter::Kind::All : ReportFilter::Kind::Any;
            const QJsonArray terms = array(o, key, where);
            if (terms.isEmpty())
                fail(path(where, key), QStringLiteral("la liste est vide"));
            for (int i = 0; i < terms.size(); ++i)
                f.terms << filter(terms.at(i), item(path(where, key), i));
            return f;
        }
        onlyKeys(o, {"field", "op", "value", "otherField", "values"}, where);
        f.field = text(o, QStringLiteral("field"), where, true);
        // The default of -1 marks a missing operator, reported by the next test rather than as a
        // bad value.
        const int op = choice(o, QStringLiteral("op"), where, {"=", "<>", "<", "<=", ">", ">=", "in"}, -1);
        if (op < 0)
            fail(where, QStringLiteral("« op » manque"));
        // Index 6 is "in", which takes a list of values instead of a comparison.
        if (op == 6) {
            f.kind = ReportFilter::Kind::In;
            if (!o.value(QStringLiteral("values")).isArray())
                fail(where, QStringLiteral("« values » (une liste) est attendu"));
            // The list's elements are taken as they are, of any JSON type.
            f.values = o.value(QStringLiteral("values")).toArray().toVariantList();
            return f;
        }
        f.kind = ReportFilter::Kind::Compare;
        // Indexes 0 to 5 map onto the comparison operators in the order of the choice list.
        f.op = static_cast<ReportFilter::Operator>(op);
        const bool value = o.contains(QStringLiteral("value"));
        f.otherField = text(o, QStringLiteral("otherField"), where);
        // Exactly one of value or otherField: both given, or neither, fails.
        if (value == o.contains(QStringLiteral("otherField")))
            fail(where, QStringLiteral("« value » ou « otherField » est attendu, l'un des deux"));
        if (value) {
            const QJsonValue x = o.value(QStringLiteral("value"));
            // Only numbers and texts compare; true, false, null, lists and objects fail.
            if (!x.isDouble() && !x.isString())
                fail(path(where, QStringLiteral("value")),
                     QStringLiteral("un nombre ou un texte est attendu"));
            f.value = x.toVariant();
        }
        return f;
    }

    QList<ReportSortKey> sort(const QJsonObject& root) const {
        QList<ReportSortKey> r;
        // Sort sits at the root, so its paths read "sort[0]", "sort[1]".
        const QJsonArray sort = array(root, QStringLiteral("sort"), QString());
        for (int i = 0; i < sort.size(); ++i) {
            const QString w = item(QStringLiteral("sort"), i);
            const QJsonObject o = object(sort.at(i), w);
            onlyKeys(o, {"field", "descending"}, w);
            r << ReportSortKey{text(o, QStringLiteral("field"), w, true),
                               flag(o, QStringLiteral("descending"), w, false), w};
        }
        return r;
    }

    // The root object of a file's bytes.
    QJsonObject root(const QByteArray& json) const {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError) {
            // The place as a person finds it in an editor: line and column of the offending byte.
            const QByteArray before = json.left(error.offset);
            const qsizetype line = before.count('\n') + 1;
            const qsizetype column = error.offset - (before.lastIndexOf('\n') + 1) + 1;
            fail(QStringLiteral("ligne %1, colonne %2").arg(line).arg(column), error.errorString());
        }
        // Valid JSON whose root is a list or a scalar still fails.
        if (!doc.isObject())
            fail(QStringLiteral("racine"), QStringLiteral("un objet est attendu"));
        return doc.object();
    }

    // A definition of the base form: `base` (read from the same folder) with the texts, filter and sort
    // that `root` gives in place of its own.
    ReportDefinition derived(const QJsonObject& root, ReportDefinition base) const {
        // A derived file may give only its base, texts, filter and sort; its layout comes wholly
        // from the base.
        onlyKeys(root, {"base", "texts", "filter", "sort"}, QStringLiteral("racine"));
        // The name becomes the outer file's, while the folder stays the base's, which is the same
        // folder.
        base.fileName = m_file;
        // A given filter replaces the base's wholly rather than combining with it.
        if (root.contains(QStringLiteral("filter"))) {
            base.hasFilter = true;
            base.filter = filter(root.value(QStringLiteral("filter")), QStringLiteral("filter"));
        }
        // An absent sort keeps the base's; an empty list clears it.
        if (root.contains(QStringLiteral("sort")))
            base.sort = sort(root);
        if (!root.contains(QStringLiteral("texts")))
            return base;
        const QString w = QStringLiteral("texts");
        const QJsonObject texts = object(root.value(w), w);
        // Maps each text of the base to its replacement.
        QHash<QString, QString> by;
        for (auto it = texts.begin(); it != texts.end(); ++it) {
            if (!it.value().isString())
                fail(path(w, it.key()), QStringLiteral("un texte est attendu"));
            by.insert(it.key(), it.value().toString());
        }
        // Fixed texts and chart captions equal to a key, whole: never a field, nor part of a text.
        QSet<QString> used;
        auto replace = [&](QString& t) {
            const auto it = by.constFind(t);
            // Only a whole, non-empty text equal to a key is replaced; "Total" does not touch
            // "Total HT".
            if (t.isEmpty() || it == by.constEnd())
                return;
            // A key may replace many elements; recording it once is enough for the check below.
            used.insert(t);
            t = *it;
        };
        auto band = [&](ReportBand& b) {
            for (ReportElement& e : b.elements) {
                // Text elements with a field or an aggregate keep their text: only fixed texts are
                // replaced.
                if (e.type == ReportElement::Type::Text && e.field.isEmpty() &&
                    e.aggregate == ReportElement::Aggregate::None)
                    replace(e.text);
                if (e.type == ReportElement::Type::Chart) {
                    replace(e.keyCaption);
                    replace(e.valueCaption);
                }
            }
        };
        for (ReportBand* b :
             {&base.reportHeader, &base.pageHeader, &base.detail, &base.reportFooter, &base.pageFooter})
            band(*b);
        for (ReportGroup& g : base.groups) {
            band(g.header);
            band(g.footer);
        }
        // A key that matched no text fails, so a misspelt key cannot pass unnoticed.
        for (auto it = texts.begin(); it != texts.end(); ++it)
            if (!used.contains(it.key()))
                fail(path(w, it.key()),
                     QStringLiteral("aucun texte de la base ne vaut « %1 »").arg(it.key()));
        return base;
    }

    ReportDefinition definition(const QJsonObject& root) const {
        ReportDefinition d;
        d.fileName = m_file;
        onlyKeys(root,
                 {"tables", "links", "computed", "filter", "sort", "page", "labels", "font", "reportHeader",
                  "pageHeader", "groups", "detail", "reportFooter", "pageFooter"},
                 QStringLiteral("racine"));

        const QJsonArray tables = array(root, QStringLiteral("tables"), QString());
        // At least one table is required: position 0 is the record source.
        if (tables.isEmpty())
            fail(QStringLiteral("tables"), QStringLiteral("au moins une table est attendue"));
        QSet<QString> seen;
        for (int i = 0; i < tables.size(); ++i) {
            const QString w = item(QStringLiteral("tables"), i);
            if (!tables.at(i).isString() || tables.at(i).toString().trimmed().isEmpty())
                fail(w, QStringLiteral("un nom de table est attendu"));
            // Names are stored trimmed, and duplicates are found case-insensitively, so "Stock"
            // and " stock " clash.
            const QString name = tables.at(i).toString().trimmed();
            if (seen.contains(name.toLower()))
                fail(w, QStringLiteral("la table « %1 » est nommée deux fois").arg(name));
            seen.insert(name.toLower());
            d.tables << name;
        }

        const QJsonArray links = array(root, QStringLiteral("links"), QString());
        for (int i = 0; i < links.size(); ++i) {
            const QString w = item(QStringLiteral("links"), i);
            const QJsonObject o = object(links.at(i), w);
            onlyKeys(o, {"from", "to"}, w);
            // Both ends are required texts; whether they name real fields is not checked here.
            d.links << ReportLink{text(o, QStringLiteral("from"), w, true),
                                  text(o, QStringLiteral("to"), w, true), w};
        }

        const QJsonArray computed = array(root, QStringLiteral("computed"), QString());
        for (int i = 0; i < computed.size(); ++i) {
            const QString w = item(QStringLiteral("computed"), i);
            const QJsonObject o = object(computed.at(i), w);
            onlyKeys(o, {"name", "product", "sum", "month", "year"}, w);
            ReportComputed c;
            c.where = w;
            c.name = text(o, QStringLiteral("name"), w, true);
            // The four operations, each written as the key holding its operand list.
            static const std::pair<const char*, ReportComputed::Operation> Operations[] = {
                {"product", ReportComputed::Operation::Product},
                {"sum", ReportComputed::Operation::Sum},
                {"month", ReportComputed::Operation::Month},
                {"year", ReportComputed::Operation::Year}};
            QString key;
            // Counts the operation keys present, which must come to exactly one.
            int trouvees = 0;
            for (const auto& [nom, operation] : Operations)
                if (o.contains(QLatin1String(nom))) {
                    key = QLatin1String(nom);
                    c.operation = operation;
                    ++trouvees;
                }
            if (trouvees != 1)
                fail(w, QStringLiteral("« product », « sum », « month » ou « year » est attendu, un seul"));
            // The operands are read under the one key found.
            const QJsonArray operands = array(o, key, w);
            for (int k = 0; k < operands.size(); ++k) {
                if (!operands.at(k).isString())
                    fail(item(path(w, key), k), QStringLiteral("un nom de champ est attendu"));
                c.operands << operands.at(k).toString();
            }
            if (c.operands.isEmpty())
                fail(path(w, key), QStringLiteral("la liste est vide"));
            // Month and year take a single date field; product and sum may take several.
            if (c.operands.size() > 1 && (c.operation == ReportComputed::Operation::Month ||
                                          c.operation == ReportComputed::Operation::Year))
                fail(path(w, key), QStringLiteral("un seul champ date est attendu"));
            d.computed << c;
        }

        if (root.contains(QStringLiteral("filter"))) {
            d.hasFilter = true;
            d.filter = filter(root.value(QStringLiteral("filter")), QStringLiteral("filter"));
        }

        // Sort is always read, and left empty when absent.
        d.sort = sort(root);

        if (root.contains(QStringLiteral("page"))) {
            const QString w = QStringLiteral("page");
            const QJsonObject o = object(root.value(w), w);
            onlyKeys(o, {"size", "orientation", "margins"}, w);
            // The size is only checked, never stored: pageSize keeps its initial value.
            if (o.contains(QStringLiteral("size")) &&
                text(o, QStringLiteral("size"), w) != QLatin1String("A4"))
                fail(path(w, QStringLiteral("size")), QStringLiteral("seul le format « A4 » est connu"));
            d.landscape = choice(o, QStringLiteral("orientation"), w, {"portrait", "landscape"}, 0) == 1;
            // Landscape swaps the page's width and height before margins and labels are checked
            // against them.
            if (d.landscape)
                d.pageSize.transpose();
            if (o.contains(QStringLiteral("margins"))) {
                const QString wm = path(w, QStringLiteral("margins"));
                const QJsonObject m = object(o.value(QStringLiteral("margins")), wm);
                onlyKeys(m, {"top", "bottom", "left", "right"}, wm);
                // QMarginsF takes left, top, right, bottom; each side left out keeps its current
                // value.
                d.margins = QMarginsF(number(m, QStringLiteral("left"), wm, d.margins.left()),
                                      number(m, QStringLiteral("top"), wm, d.margins.top()),
                                      number(m, QStringLiteral("right"), wm, d.margins.right()),
                                      number(m, QStringLiteral("bottom"), wm, d.margins.bottom()));
                // The margins must leave some width and height to print in.
                if (d.margins.left() + d.margins.right() >= d.pageSize.width() ||
                    d.margins.top() + d.margins.bottom() >= d.pageSize.height())
                    fail(wm, QStringLiteral("les marges couvrent toute la page"));
            }
        }

        // The root font starts from a default ReportFont and is passed down to every band.
        const ReportFont font = this->font(root, QString(), ReportFont());
        d.reportHeader = band(root, QStringLiteral("reportHeader"), QString(), font);
        d.pageHeader = band(root, QStringLiteral("pageHeader"), QString(), font);
        const QJsonArray groups = array(root, QStringLiteral("groups"), QString());
        for (int i = 0; i < groups.size(); ++i) {
            const QString w = item(QStringLiteral("groups"), i);
            const QJsonObject o = object(groups.at(i), w);
            onlyKeys(o, {"key", "order", "header", "footer"}, w);
            ReportGroup g;
            g.where = w;
            g.key = text(o, QStringLiteral("key"), w, true);
            g.sortOrder = choice(o, QStringLiteral("order"), w, {"key", "sort"}, 0) == 1;
            g.header = band(o, QStringLiteral("header"), w, font);
            g.footer = band(o, QStringLiteral("footer"), w, font);
            d.groups << g;
        }
        d.detail = band(root, QStringLiteral("detail"), QString(), font);
        d.reportFooter = band(root, QStringLiteral("reportFooter"), QString(), font);
        d.pageFooter = band(root, QStringLiteral("pageFooter"), QString(), font);

        // A chart sums the rows of the whole report: it has no place in a band printed per row or group.
        auto noChart = [&](const ReportBand& b) {
            for (const ReportElement& e : b.elements)
                if (e.type == ReportElement::Type::Chart)
                    fail(e.where, QStringLiteral("un graphique ne se place que dans « reportHeader » ou "
                                                 "« reportFooter »"));
        };
        noChart(d.pageHeader);
        noChart(d.detail);
        noChart(d.pageFooter);
        for (const ReportGroup& g : d.groups) {
            noChart(g.header);
            noChart(g.footer);
        }

        // A label sheet makes its own checks, and the page-body check below is skipped.
        if (root.contains(QStringLiteral("labels"))) {
            labels(root, d);
            return d;
        }
        // On a 297 mm page with 10 mm margins the body is 277 mm, and the page header and footer
        // together must stay below it.
        const double body = d.pageSize.height() - d.margins.top() - d.margins.bottom();
        if (d.pageHeader.height + d.pageFooter.height >= body)
            fail(QStringLiteral("pageHeader"),
                 QStringLiteral("les en-tête et pied de page couvrent toute la page"));
        return d;
    }

    // Six significant digits with a decimal comma for the French messages: 63.5 gives "63,5".
    static QString mm(double v) { return QString::number(v, 'g', 6).replace(u'.', u','); }

    void labels(const QJsonObject& root, ReportDefinition& d) const {
        const QString w = QStringLiteral("labels");
        const QJsonObject o = object(root.value(w), w);
        onlyKeys(o, {"columns", "rows", "width", "height", "horizontalPitch", "verticalPitch", "left", "top"},
                 w);
        ReportLabels& l = d.labels;
        // Columns and rows are both required whole numbers from 1 to 100.
        auto whole = [&](const QString& key) {
            return integer(o, key, w, 0, 1, 100,
                           QStringLiteral("un nombre entier d'étiquettes de 1 à 100 est attendu"), true);
        };
        l.columns = whole(QStringLiteral("columns"));
        l.rows = whole(QStringLiteral("rows"));
        l.size = QSizeF(number(o, QStringLiteral("width"), w, 0, true),
                        number(o, QStringLiteral("height"), w, 0, true));
        // `number` allows zero, so a zero width or height is refused here.
        if (l.size.width() <= 0 || l.size.height() <= 0)
            fail(w, QStringLiteral("une étiquette a une largeur et une hauteur"));
        // Pitches default to the label's size, so labels touch without a gap.
        l.horizontalPitch = number(o, QStringLiteral("horizontalPitch"), w, l.size.width());
        l.verticalPitch = number(o, QStringLiteral("verticalPitch"), w, l.size.height());
        // The half-hundredth of slack accepts a pitch written slightly smaller than the label
        // because of rounding.
        if (l.horizontalPitch < l.size.width() - 0.005 || l.verticalPitch < l.size.height() - 0.005)
            fail(w, QStringLiteral("le pas est plus petit que l'étiquette : les étiquettes se chevauchent"));
        // Three columns of 63.5 mm at a 66 mm pitch span 2 × 66 + 63.5 = 195.5 mm; on a 210 mm
        // page the default left is (210 - 195.5) / 2 = 7.25 mm, which centres the sheet.
        const double across = (l.columns - 1) * l.horizontalPitch + l.size.width();
        const double down = (l.rows - 1) * l.verticalPitch + l.size.height();
        l.left = number(o, QStringLiteral("left"), w, (d.pageSize.width() - across) / 2);
        l.top = number(o, QStringLiteral("top"), w, (d.pageSize.height() - down) / 2);
        // A hundredth of a millimetre of slack: the stocks' figures are rounded.
        auto refuse = [&](int count, const QString& what, double size, double pitch, double from, double span,
                          double page, const QString& side) {
            fail(w,
                 QStringLiteral("les étiquettes ne tiennent pas sur la page : %1 %2 de %3 mm au pas de %4 mm "
                                "font %5 mm, de %6 mm à %7 mm, et la page fait %8 mm de %9")
                     .arg(count)
                     .arg(what, mm(size), mm(pitch), mm(span), mm(from), mm(from + span), mm(page), side));
        };
        // A given left cannot be negative, but the default can: a 220 mm span on a 210 mm page
        // centres at -5 and is refused here.
        if (l.left < 0 || l.left + across > d.pageSize.width() + 0.01)
            refuse(l.columns, QStringLiteral("colonne(s)"), l.size.width(), l.horizontalPitch, l.left, across,
                   d.pageSize.width(), QStringLiteral("large"));
        if (l.top < 0 || l.top + down > d.pageSize.height() + 0.01)
            refuse(l.rows, QStringLiteral("rangée(s)"), l.size.height(), l.verticalPitch, l.top, down,
                   d.pageSize.height(), QStringLiteral("haut"));
        // A label is the detail band: the bands of a list have no place on it.
        for (const ReportBand* b : {&d.reportHeader, &d.pageHeader, &d.reportFooter, &d.pageFooter})
            if (b->height > 0 || !b->elements.isEmpty())
                fail(b->where, QStringLiteral("une planche d'étiquettes n'imprime que « detail »"));
        if (!d.groups.isEmpty())
            fail(QStringLiteral("groups"),
                 QStringLiteral("une planche d'étiquettes n'imprime que « detail »"));
        // The detail must fit inside one label, with the same small slack.
        if (d.detail.height > l.size.height() + 0.005)
            fail(d.detail.where, QStringLiteral("le détail (%1 mm) est plus haut que l'étiquette (%2 mm)")
                                     .arg(mm(d.detail.height), mm(l.size.height())));
        // Set only once every check has passed.
        d.hasLabels = true;
    }

private:
    QString m_file;
};

} // namespace

namespace {

// Files of the base form in one chain, the file itself included: twins of variants, and a margin.
constexpr int PlusLongueChaine = 4;

// Reads `path`; `chain` holds the files of the base form that led to it, outermost first.
ReportDefinition read(const QString& path, QStringList& chain) {
    QFile f(path);
    // A file that exists but cannot be opened is a file-access error, not a missing file.
    if (!f.open(QIODevice::ReadOnly))
        throw ErreurExecution(ErreurExecution::PathFileAccess,
                              QStringLiteral("Lecture impossible : %1").arg(path),
                              QStringLiteral("ReportDefinition"));
    // The bare file name serves both for messages and as the entry in the chain.
    const QString name = FnWendrox::NomFichier(path);
    const Reader reader(name);
    const QJsonObject root = reader.root(f.readAll());
    if (!root.contains(QStringLiteral("base"))) {
        ReportDefinition d = reader.definition(root);
        // Only a definition read without a base takes its folder here; derived ones keep their
        // base's.
        d.folder = QFileInfo(path).absolutePath();
        return d;
    }
    const QString w = QStringLiteral("base");
    const QString baseName = reader.text(root, w, QString(), true);
    const QString folder = QFileInfo(path).absolutePath();
    // The base is looked for only in this file's own folder, by its trimmed name.
    const QString basePath = FnWendrox::FichierExistant(folder, baseName.trimmed());
    if (basePath.isEmpty())
        reader.fail(w,
                    QStringLiteral("la définition « %1 » est introuvable dans « %2 »").arg(baseName, folder));
    // The chain is passed by reference, so the deeper calls see every file above them.
    chain << name;
    // A to B to A: reading B, the chain is [A, B] and the base A is already in it, so reading
    // fails with "A → B → A".
    for (const QString& c : chain)
        if (c.compare(FnWendrox::NomFichier(basePath), Qt::CaseInsensitive) == 0)
            reader.fail(w, QStringLiteral("« %1 » mène en cercle (%2)")
                               .arg(baseName, (chain + QStringList{c}).join(QStringLiteral(" → "))));
    // Reading A→B→C→D→E, when E names a base the chain holds five names and fails, listing them
    // with that base.
    if (chain.size() > PlusLongueChaine)
        reader.fail(
            w, QStringLiteral("plus de %1 définitions en chaîne (%2)")
                   .arg(PlusLongueChaine)
                   .arg((chain + QStringList{FnWendrox::NomFichier(basePath)}).join(QStringLiteral(" → "))));
    // The base is read first through the recursion; this file's texts, filter and sort are then
    // applied to it.
    return reader.derived(root, read(basePath, chain));
}

} // namespace

ReportDefinition ReportDefinition::load(const QString& folder, const QString& fileName) {
    const QString path = FnWendrox::FichierExistant(folder, fileName);
    // FichierExistant yields an empty path when the file is not in the folder.
    if (path.isEmpty())
        throw ErreurExecution(ErreurExecution::FileNotFound,
                              QStringLiteral("Fichier d'état introuvable : %1")
                                  .arg(FnWendrox::AjouteBackslash(folder) + fileName),
                              QStringLiteral("ReportDefinition"));
    // Each load starts an empty chain.
    QStringList chain;
    return read(path, chain);
}

ReportDefinition ReportDefinition::parse(const QByteArray& json, const QString& fileName) {
    // The name serves only for messages: without a file there is no folder in which to find a
    // base.
    const Reader reader(fileName);
    const QJsonObject root = reader.root(json);
    // A base is a file of the same folder: bytes have none.
    if (root.contains(QStringLiteral("base")))
        reader.fail(
            QStringLiteral("base"),
            QStringLiteral("une définition sur une base ne se lit que de son fichier, dans son dossier"));
    return reader.definition(root);
}

QStringList ReportDefinition::fieldsOf(int position) const {
    QStringList names;
    // `value` gives an empty name for a position past the end.
    const QString table = tables.value(position);
    const auto name = [&](const QString& field) {
        const QString f = field.trimmed();
        if (f.isEmpty())
            return;
        const qsizetype dot = f.indexOf(u'.');
        QString column;
        if (dot < 0) {
            // A name without a dot belongs to position 0 only.
            if (position != 0)
                return;
            column = f;
        } else {
            // "T.col" counts only when T equals this position's table, case-insensitively.
            if (!Valeurs::egalSansCasse(f.left(dot).trimmed(), table))
                return;
            column = f.mid(dot + 1).trimmed();
        }
        // Duplicates are dropped case-insensitively, keeping the first spelling: at position 0
        // with table Stock, "Ref", "Stock.Nom", "Fam.Lib", "ref" give Ref, Nom.
        for (const QString& n : std::as_const(names))
            if (Valeurs::egalSansCasse(n, column))
                return;
        names << column;
    };
    const auto band = [&](const ReportBand& b) {
        // Each element's field, chart key and chart value count; fixed texts are never field
        // names.
        for (const ReportElement& e : b.elements)
            for (const QString* f : {&e.field, &e.key, &e.value})
                name(*f);
    };
    // Held in a std::function so the lambda can call itself for nested terms.
    const std::function<void(const ReportFilter&)> filterOf = [&](const ReportFilter& f) {
        name(f.field);
        name(f.otherField);
        for (const ReportFilter& t : f.terms)
            filterOf(t);
    };
    for (const ReportBand* b : {&reportHeader, &pageHeader, &detail, &reportFooter, &pageFooter})
        band(*b);
    for (const ReportGroup& g : groups) {
        name(g.key);
        band(g.header);
        band(g.footer);
    }
    for (const ReportLink& l : links) {
        name(l.from);
        name(l.to);
    }
    for (const ReportComputed& c : computed)
        for (const QString& o : c.operands)
            name(o);
    // The filter's fields count only when a filter was given.
    if (hasFilter)
        filterOf(filter);
    for (const ReportSortKey& k : sort)
        name(k.field);
    return names;
}
