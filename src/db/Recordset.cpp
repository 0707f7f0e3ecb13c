/*
 * Holds the rows of one read from a Connexion in memory and writes single rows back to one table
 * by its key, in the manner of an ADO recordset. Open turns a bare table name into "SELECT * FROM
 * name", reads through lire(), and installs the result with adopter(), which also hands the rows
 * to m_cles for sorting, searching and filtering. The visible rows are m_vue, a list of indexes
 * into m_rangs built from the sort (m_tri) and the filter. m_pos is a position in m_vue, and a
 * one-row buffer (m_tampon, m_modifie) holds an edit until Update. Every move, sort, filter and
 * requery first saves a pending edit. Requery reads again only when the connection's data state
 * differs from the one taken before the last read.
 */
#include "db/Recordset.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

using Valeurs::TypeColonne;

namespace {

// The value outside the rows and fields.
const QVariant Nul;

// The error thrown here for every misuse and for a bad source or order: ErreurBase, under the
// procedure "Recordset".
ErreurExecution erreur(const QString& texte) {
    return ErreurExecution(ErreurExecution::ErreurBase, texte, QStringLiteral("Recordset"));
}

// Where an order of SQL puts the Nulls of a field: where the database does by itself, first or last.
enum class PlaceNuls { Defaut, Premiers, Derniers };

// A list of fields for an order ("Etage, Nom desc", "Ventes.LaDate DESC"): each field by its name
// without the table's, with its direction; with `nuls`, each may end with "nulls first" or "nulls last",
// whose place is given there. False when the text is anything else.
template <typename Cle>
bool lireOrdre(const QString& liste, QList<Cle>* cles, QList<PlaceNuls>* nuls = nullptr) {
    // One piece of the list. An optional "table." prefix is dropped, capture 1 is the field,
    // capture 2 the direction and capture 3 the place of the Nulls. For example, "Ventes.LaDate
    // DESC" gives LaDate, descending. The anchors make any other text in a piece, such as "Nom
    // limit 5", fail the whole list.
    static const QRegularExpression element(
        QStringLiteral("^\\s*(?:[A-Za-z_][A-Za-z0-9_]*\\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(asc|desc))?"
                       "(?:\\s+nulls\\s+(first|last))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<Cle> r;
    QList<PlaceNuls> places;
    for (const QString& morceau : liste.split(u',')) {
        const QRegularExpressionMatch m = element.match(morceau);
        // Without `nuls`, a "nulls first/last" clause is refused rather than ignored. An empty
        // piece, as in "a,,b", also fails.
        if (!m.hasMatch() || (!nuls && m.hasCaptured(3)))
            return false;
        // Kept at the same index as its key, so `nuls->at(i)` describes `cles->at(i)`.
        places.append(!m.hasCaptured(3) ? PlaceNuls::Defaut
                      : m.captured(3).compare(QLatin1String("first"), Qt::CaseInsensitive) == 0
                          ? PlaceNuls::Premiers
                          : PlaceNuls::Derniers);
        // With no direction given, capture 2 is empty and the field sorts ascending.
        const bool decroissant = m.captured(2).compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0;
        r.append({m.captured(1), decroissant ? Recordset::Ordre::Decroissant : Recordset::Ordre::Croissant});
    }
    *cles = std::move(r);
    if (nuls)
        *nuls = std::move(places);
    return !cles->isEmpty();
}

// A source that is a bare name, optionally followed by "order by" and its fields.
struct SourceNommee {
    // False when the source is SQL text, which is then run as given.
    bool nommee = false;
    QString nom;
    QString ordre;
};

SourceNommee lireSource(const QString& source) {
    // A single identifier, then optionally "order by" and the rest. The lazy capture drops
    // trailing spaces, and the dot option lets the order span lines. "Clients order by Nom" gives
    // Clients and Nom. "SELECT * FROM x" does not match, because "SELECT" is followed by neither
    // "order by" nor the end.
    static const QRegularExpression forme(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)(?:\\s+order\\s+by\\s+(.*?))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = forme.match(source);
    if (!m.hasMatch())
        return {};
    return {true, m.captured(1), m.captured(2)};
}

// The fields of a plain ORDER BY that ends a query, at its outer level (anything after the list, such
// as LIMIT, a parenthesis or a quote, leaves the order to SQL).
QString ordreFinal(const QString& sql) {
    // Anchored at the end of the text, so only an ORDER BY followed by nothing but dotted names,
    // directions, nulls clauses and an optional semicolon matches. "... ORDER BY Etage, Nom desc;"
    // gives "Etage, Nom desc". An inner ORDER BY followed by ")" cannot match.
    static const QRegularExpression fin(
        QStringLiteral(
            "\\border\\s+by\\s+([A-Za-z_][A-Za-z0-9_.]*(?:\\s+(?:asc|desc))?(?:\\s+nulls\\s+(?:first|last))?"
            "(?:\\s*,\\s*[A-Za-z_][A-Za-z0-9_.]*(?:\\s+(?:asc|desc))?(?:\\s+nulls\\s+(?:first|last))?)*)"
            "\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = fin.match(sql);
    // An empty result makes lireOrdre fail, which Open treats as an order it does not know.
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

// The name is resolved like FieldIndex, without regard to case. An unknown name gives -1 and
// therefore the shared Null.
const QVariant& LigneRecordset::operator[](const QString& champ) const {
    return valeur(m_rs.FieldIndex(champ));
}

// An out-of-range column gives the shared Null instead of throwing, so a filter may test any
// column. Cells go through cellule(), which may convert an SQLite date on its first read.
const QVariant& LigneRecordset::valeur(int colonne) const {
    if (colonne < 0 || colonne >= m_rs.FieldCount())
        return Nul;
    return m_rs.cellule(m_rang, colonne);
}

// A Null cell never matches. Any other value is compared as text, without regard to case.
bool Recordset::Contient::operator()(const LigneRecordset& ligne) const {
    const QVariant& v = ligne.valeur(colonne);
    return !v.isNull() && v.toString().contains(texte, Qt::CaseInsensitive);
}

Recordset::Recordset(QObject* parent) : QObject(parent) {}

Recordset::~Recordset() = default;

// The recordset is emptied before the read. On any failure it is emptied again, RowsChanged and
// MoveComplete still follow RowsAboutToChange, and the error is rethrown. A table given by the
// caller wins over the bare name.
void Recordset::Open(Connexion& connexion, const QString& source, const QVariantList& valeurs,
                     const QString& table, const QStringList& cle) {
    const SourceNommee nommee = lireSource(source);
    emit RowsAboutToChange();
    vider();
    m_connexion = &connexion;
    m_sql = nommee.nommee ? QStringLiteral("SELECT * FROM ") + nommee.nom : source;
    m_parametres = valeurs;
    m_table = !table.isEmpty() ? table : (nommee.nommee ? nommee.nom : QString());
    m_cle = cle;
    QList<CleTri> ordre;
    try {
        // A bare name's order is checked before any query runs, and "nulls first/last" is refused
        // there because no `nuls` list is passed.
        if (nommee.nommee && !nommee.ordre.isEmpty() && !lireOrdre(nommee.ordre, &ordre))
            throw erreur(QStringLiteral("Ordre invalide : %1").arg(nommee.ordre));
        adopter(lire());
        // "SELECT * FROM name" has no ORDER BY, so a bare name's order is always made in memory,
        // once its fields are known to exist.
        if (nommee.nommee) {
            for (const CleTri& c : ordre)
                if (FieldIndex(c.champ) < 0)
                    throw erreur(QStringLiteral("Champ introuvable : %1").arg(c.champ));
        } else {
            // A query's own order of fields we hold is made again in memory, unless SQL's is already ours
            // (numbers and dates, the Nulls where Sort puts them); any other stays SQL's.
            QList<PlaceNuls> nuls;
            // `connus` ends true only when the query's final order was parsed and every field in
            // it is held.
            bool connus = lireOrdre(ordreFinal(m_sql), &ordre, &nuls);
            bool deSql = connus;
            for (qsizetype i = 0; i < ordre.size(); ++i) {
                const int c = FieldIndex(ordre.at(i).champ);
                connus = connus && c >= 0;
                const TypeColonne t = c >= 0 ? m_types.at(c) : TypeColonne::Inconnu;
                const bool croissant = ordre.at(i).ordre == Ordre::Croissant;
                // The rows already come in the order a sort in memory would make. That holds only
                // for the listed non-text types, and only when the Nulls fall first when ascending
                // and last when descending. Default placement is accepted on SQLite alone. For
                // example, "ORDER BY Montant DESC NULLS LAST" on a Monnaie column gives Derniers
                // with croissant false, so the read order is kept.
                deSql = deSql && c >= 0 &&
                        (t == TypeColonne::Entier || t == TypeColonne::Monnaie || t == TypeColonne::Reel ||
                         t == TypeColonne::Booleen || t == TypeColonne::DateHeure) &&
                        (nuls.at(i) == PlaceNuls::Defaut ? connexion.estSQLite()
                                                         : (nuls.at(i) == PlaceNuls::Premiers) == croissant);
            }
            if (deSql) {
                // The read order is taken as the sort, and m_tri still records it, so nothing is
                // sorted again.
                m_cles.ordreLu(colonnesTri(ordre));
            } else if (!connus || nuls.contains(PlaceNuls::Premiers) || nuls.contains(PlaceNuls::Derniers)) {
                ordre.clear();
            }
        }
        m_tri = ordre;
        // Read only when the caller gave no key. SQLite's pk numbers keep a composite key's column
        // order. On PostgreSQL, to_regclass of an unknown table is Null, so no row comes back, the
        // key stays empty and the recordset cannot write.
        if (m_cle.isEmpty() && !m_table.isEmpty()) {
            // The key of the written table, as the database declares it.
            const QString sql =
                connexion.estSQLite()
                    ? QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk")
                    : QStringLiteral(
                          "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                          "AND a.attnum = ANY(i.indkey) WHERE i.indrelid = to_regclass(?) AND "
                          "i.indisprimary");
            QSqlQuery q = connexion.lire(sql, {m_table});
            while (q.next())
                m_cle << q.value(0).toString();
        }
        if (!m_table.isEmpty()) {
            // The written table's columns: the fields themselves when the rows are the table's, else read
            // from the table (a view joins columns that no write may reach).
            QStringList colonnes = m_champs;
            // When the fields are those of the table itself (the bare name equals the table,
            // ignoring case), they serve as its columns. Any other source has its table's columns
            // read.
            if (!nommee.nommee || Valeurs::plierCasse(nommee.nom) != Valeurs::plierCasse(m_table)) {
                const QSqlRecord r = connexion.colonnes(m_table);
                colonnes.clear();
                for (int i = 0; i < r.count(); ++i)
                    colonnes << r.fieldName(i);
            }
            // Stored folded, so SetField's check ignores case.
            for (const QString& c : std::as_const(colonnes))
                m_colonnesTable.insert(Valeurs::plierCasse(c));
        }
    } catch (...) {
        vider();
        emit RowsChanged();
        emit MoveComplete();
        throw;
    }
    // vider() cleared the filter, so the view is every row in the sort's order, with the position
    // on the first one.
    m_vue = vueFiltreeTriee();
    m_pos = 0;
    emit RowsChanged();
    emit MoveComplete();
}

Recordset::Lecture Recordset::lire() {
    Lecture l;
    // Taken before the read: a write that comes between them makes the next Requery read again.
    l.etat = m_connexion->etatDesDonnees();
    // Converted as the rows arrive (PostgreSQL streams them): the grid gets them when the read ends.
    LectureEnFlux q(*m_connexion, m_sql, m_parametres);
    // A reference into `q`, valid only while `q` lives.
    const QSqlRecord& enregistrement = q.enregistrement();
    const int n = enregistrement.count();
    for (int i = 0; i < n; ++i)
        l.champs << enregistrement.fieldName(i);
    l.types = q.types();
    // Every value of every row passes here; SQLite's dates stay text until first read (cellule()).
    const Valeurs::NormaliseurLecture normaliser(l.types, m_connexion->estSQLite());
    while (q.suivant()) {
        Rang r;
        r.valeurs.reserve(n);
        for (int i = 0; i < n; ++i)
            r.valeurs.append(normaliser(q.valeur(i), i));
        // m_prochainId is not reset by vider(), so ids keep rising across reads. A bookmark taken
        // before a new read matches no new row.
        r.id = m_prochainId++;
        l.rangs.append(std::move(r));
    }
    return l;
}

// The previous rows and fields are moved out before the new ones are installed, so m_cles can
// compare them. m_dates is reset with the rows it converted.
void Recordset::adopter(Lecture&& lecture) {
    const QList<Rang> anciens = std::move(m_rangs);
    const QStringList anciensChamps = std::move(m_champs);
    m_champs = std::move(lecture.champs);
    m_types = std::move(lecture.types);
    m_rangs = std::move(lecture.rangs);
    m_dates = {};
    m_etatLu = std::move(lecture.etat);
    // The rows held before, as the keys read them: a key of a text read again serves again.
    struct Anciens final : ClesRecordset::Source {
        // These references point at locals of adopter(), so `avant` is only usable until adopter()
        // returns.
        const QList<Rang>& rangs;
        const QList<TypeColonne>& types;
        Anciens(const QList<Rang>& r, const QList<TypeColonne>& t) : rangs(r), types(t) {}
        int nombreRangs() const override { return static_cast<int>(rangs.size()); }
        TypeColonne typeColonne(int colonne) const override { return types.value(colonne); }
        const QVariant& valeurRang(int rang, int colonne) const override {
            return rangs.at(rang).valeurs.at(colonne);
        }
    } avant(anciens, m_types);
    // When the fields differ from the previous read, no previous rows are offered and the keys are
    // built from nothing.
    m_cles.rangsLus(anciensChamps == m_champs ? &avant : nullptr);
    m_vue.clear();
    m_index.clear();
    m_indexDemandes.clear();
    for (int i = 0; i < m_champs.size(); ++i) {
        // m_index maps folded names. m_indexDemandes starts with the exact names and later caches
        // names as FieldIndex is asked them.
        m_index.insert(Valeurs::plierCasse(m_champs.at(i)), i);
        m_indexDemandes.insert(m_champs.at(i), i);
    }
}

// Returns to the closed state, with the position at -1. m_prochainId is kept, so ids stay unique
// across opens.
void Recordset::vider() {
    m_connexion = nullptr;
    m_etatLu.clear();
    m_colonnesTable.clear();
    m_rangs.clear();
    m_cles.vider();
    m_vue.clear();
    m_champs.clear();
    m_types.clear();
    m_index.clear();
    m_indexDemandes.clear();
    m_pos = -1;
    m_tri.clear();
    m_filtre = nullptr;
    m_edition = Edition::Aucune;
    m_tampon.clear();
    m_modifie.clear();
}

void Recordset::Close() {
    emit RowsAboutToChange();
    vider();
    emit RowsChanged();
}

// The order holds because Delete only removes rows and Update appends a new row with the next id.
// A binary search can therefore find any id, and an unknown id gives -1.
int Recordset::rangDeId(quint64 id) const {
    // Rows are held in the order of their ids: read in turn, new ones appended with the next id.
    const auto it = std::lower_bound(m_rangs.cbegin(), m_rangs.cend(), id,
                                     [](const Rang& r, quint64 cherche) { return r.id < cherche; });
    return it != m_rangs.cend() && it->id == id ? static_cast<int>(it - m_rangs.cbegin()) : -1;
}

// -1 when the id is unknown or its row is hidden by the filter. indexOf walks the view.
int Recordset::positionDeId(quint64 id) const {
    // The row found by its id, then its number among the visible ones: no row read out of place, and
    // nothing built per row for a lookup or two after each change of order.
    const int rang = rangDeId(id);
    return rang < 0 ? -1 : static_cast<int>(m_vue.indexOf(rang));
}

// The stored cell is replaced by the value m_dates gives for it, so each cell is converted at most
// once.
const QVariant& Recordset::dateLue(int rang, int colonne) const {
    QVariant& date = m_rangs[rang].valeurs[colonne];
    date = m_dates.valeur(date);
    return date;
}

// Every cell is passed through cellule() first, so lazily converted values are in place before the
// row is copied, as in SetField's buffer.
const QList<QVariant>& Recordset::rangComplet(int rang) const {
    for (int c = 0; c < m_types.size(); ++c)
        cellule(rang, c);
    return m_rangs.at(rang).valeurs;
}

// -1 at BOF or EOF. Otherwise it is the current row's id, which Sort and Requery use to find the
// row again.
qint64 Recordset::idCourant() const {
    return IsBOF() || IsEOF() ? -1 : static_cast<qint64>(m_rangs.at(m_vue.at(m_pos)).id);
}

// Returns indexes into m_rangs. A Contient filter on a text column is answered by m_cles. With no
// filter, the given order is returned as is, and with neither filter nor order every row is kept
// in read order.
QList<int> Recordset::filtrer(const QList<int>* ordre) const {
    const Contient* contient = m_filtre ? m_filtre.target<Contient>() : nullptr;
    if (contient && contient->colonne >= 0 && contient->colonne < m_types.size() &&
        m_types.at(contient->colonne) == TypeColonne::Texte)
        return m_cles.contenant(contient->colonne, contient->texte, ordre);
    QList<int> vue;
    if (!m_filtre && ordre)
        return *ordre;
    const int n = static_cast<int>(m_rangs.size());
    vue.reserve(n);
    // Any other predicate is called once per row with a LigneRecordset over it.
    const auto garder = [this](int r) { return !m_filtre || m_filtre(LigneRecordset(*this, r)); };
    if (ordre) {
        std::copy_if(ordre->begin(), ordre->end(), std::back_inserter(vue), garder);
    } else {
        for (int r = 0; r < n; ++r)
            if (garder(r))
                vue.append(r);
    }
    return vue;
}

QList<int> Recordset::vueFiltreeTriee() const {
    // The sort is stable, so the sorted rows that pass the filter are the filtered rows sorted.
    return filtrer(m_cles.ordreTrie(colonnesTri(m_tri)));
}

// An unknown field gives column -1 here. Callers check names before building a sort.
QList<ClesRecordset::Tri> Recordset::colonnesTri(const QList<CleTri>& tri) const {
    QList<ClesRecordset::Tri> colonnes;
    for (const CleTri& c : tri)
        colonnes.append({FieldIndex(c.champ), c.ordre == Ordre::Croissant});
    return colonnes;
}

qsizetype Recordset::OctetsClesCollation() const {
    return m_cles.octetsCles();
}

// Exact names are looked up first, then names folded for case. Misses are cached too, as -1, up to
// 4096 entries.
int Recordset::FieldIndex(const QString& champ) const {
    if (const auto it = m_indexDemandes.constFind(champ); it != m_indexDemandes.constEnd())
        return *it;
    const int c = m_index.value(Valeurs::plierCasse(champ), -1);
    // Bounded, for a caller that would ask ever new names.
    if (m_indexDemandes.size() < 4096)
        m_indexDemandes.insert(champ, c);
    return c;
}

void Recordset::exigerCourant(const char* operation) const {
    if (IsBOF() || IsEOF())
        throw erreur(QStringLiteral("%1 : BOF ou EOF est vrai, ou l'enregistrement courant a été supprimé")
                         .arg(QLatin1String(operation)));
}

// During an edit, the buffer answers even where there is no current row, as after AddNew.
QVariant Recordset::Field(int colonne) const {
    if (colonne < 0 || colonne >= m_champs.size())
        throw erreur(QStringLiteral("Colonne %1 introuvable").arg(colonne));
    if (m_edition != Edition::Aucune)
        return m_tampon.at(colonne);
    exigerCourant("Field");
    return cellule(m_vue.at(m_pos), colonne);
}

QVariant Recordset::Field(const QString& champ) const {
    const int c = FieldIndex(champ);
    if (c < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    return Field(c);
}

// During an add, the original is the empty value of the column's type that AddNew put in the
// buffer. During a modification, the stored row still holds the original until Update.
QVariant Recordset::OriginalValue(const QString& champ) const {
    const int c = FieldIndex(champ);
    if (c < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    if (m_edition == Edition::Ajout)
        return Valeurs::normaliser(QVariant(), m_types.at(c));
    exigerCourant("OriginalValue");
    return cellule(m_vue.at(m_pos), c);
}

// For the grid: only the current row under modification shows its buffer. A row being added is not
// in the view yet, so no position shows it.
const QVariant& Recordset::ValueAt(int position, int colonne) const {
    if (position < 0 || position >= m_vue.size() || colonne < 0 || colonne >= m_champs.size())
        return Nul;
    if (position == m_pos && m_edition == Edition::Modification)
        return m_tampon.at(colonne);
    return cellule(m_vue.at(position), colonne);
}

// The same conditions as exigerCle, plus an open recordset, answered without throwing.
bool Recordset::Modifiable() const {
    if (!IsOpen() || m_table.isEmpty() || m_cle.isEmpty())
        return false;
    for (const QString& k : m_cle)
        if (FieldIndex(k) < 0)
            return false;
    return true;
}

// A pending edit is saved first. If that save throws, the position does not change. The clamp
// keeps the position between -1 and the view's size, so MoveLast on an empty view gives -1.
void Recordset::deplacer(int position) {
    finirEdition();
    m_pos = std::clamp(position, -1, static_cast<int>(m_vue.size()));
    emit MoveComplete();
}

void Recordset::MoveFirst() {
    deplacer(0);
}
void Recordset::MoveLast() {
    deplacer(static_cast<int>(m_vue.size()) - 1);
}
void Recordset::MoveNext() {
    if (IsEOF())
        throw erreur(QStringLiteral("MoveNext : EOF est vrai"));
    deplacer(m_pos + 1);
}
void Recordset::MovePrevious() {
    if (IsBOF())
        throw erreur(QStringLiteral("MovePrevious : BOF est vrai"));
    deplacer(m_pos - 1);
}
void Recordset::MoveTo(int position) {
    deplacer(position);
}

void Recordset::finirEdition() {
    // As ADO: leaving an edited row saves it.
    if (m_edition != Edition::Aucune)
        Update();
}

// Only columns of the written table may be set, so a view's joined fields are refused. The first
// SetField on a row checks the current row and the key, copies the whole row into the buffer and
// starts a modification. During an add, it only fills the buffer.
void Recordset::SetField(const QString& champ, const QVariant& valeur) {
    const int c = FieldIndex(champ);
    if (c < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    if (!m_table.isEmpty() && !m_colonnesTable.contains(Valeurs::plierCasse(m_champs.at(c))))
        throw erreur(QStringLiteral("Le champ %1 n'est pas une colonne de la table %2 : il ne peut pas être "
                                    "modifié")
                         .arg(champ, m_table));
    if (m_edition == Edition::Aucune) {
        exigerCourant("SetField");
        exigerCle();
        m_tampon = rangComplet(m_vue.at(m_pos));
        m_modifie = QList<bool>(m_champs.size(), false);
        m_edition = Edition::Modification;
    }
    // Converted to the column's type now, so the buffer holds what the grid and Update will use.
    m_tampon[c] = Valeurs::valeurColonne(valeur, m_types.at(c));
    m_modifie[c] = true;
    // Only a shown row is repainted. An added row is not in the view.
    if (m_edition == Edition::Modification)
        emit RowChanged(m_pos);
}

// The key is checked before the pending edit is saved, so a read-only recordset throws without
// writing. Columns left unset stay unmarked, so the insert leaves them to the database's defaults.
void Recordset::AddNew() {
    if (!IsOpen())
        throw erreur(QStringLiteral("AddNew : recordset fermé"));
    exigerCle();
    finirEdition();
    m_tampon = QList<QVariant>(m_champs.size());
    for (int i = 0; i < m_champs.size(); ++i)
        m_tampon[i] = Valeurs::normaliser(QVariant(), m_types.at(i));
    m_modifie = QList<bool>(m_champs.size(), false);
    m_edition = Edition::Ajout;
}

void Recordset::CancelUpdate() {
    const bool modification = m_edition == Edition::Modification;
    m_edition = Edition::Aucune;
    m_tampon.clear();
    m_modifie.clear();
    // Repaints the row with its stored values once the buffer is gone.
    if (modification && !IsBOF() && !IsEOF())
        emit RowChanged(m_pos);
}

void Recordset::exigerCle() const {
    if (m_table.isEmpty() || m_cle.isEmpty())
        throw erreur(QStringLiteral("Recordset en lecture seule : aucune table ni clé pour écrire"));
    for (const QString& k : m_cle)
        if (FieldIndex(k) < 0)
            throw erreur(QStringLiteral("La clé %1 ne fait pas partie des champs").arg(k));
}

// Taken from the stored row, not the buffer, so an edited key column still finds the row by its
// old key.
QVariantList Recordset::valeursCle(const Rang& rang) const {
    QVariantList v;
    for (const QString& k : m_cle) {
        const int c = FieldIndex(k);
        v << Valeurs::valeurAEcrire(rang.valeurs.at(c), m_types.at(c));
    }
    return v;
}

// For example, a key (A, B) gives "A = ? AND B = ?", in the order of m_cle, matching valeursCle.
QString Recordset::clauseCle() const {
    QStringList conditions;
    for (const QString& k : m_cle)
        conditions << k + QStringLiteral(" = ?");
    return conditions.join(QStringLiteral(" AND "));
}

// Only the fields marked in m_modifie are written. While the statement runs, the edit stays open,
// so a failure leaves the buffer for another Update or a CancelUpdate.
void Recordset::Update() {
    if (m_edition == Edition::Aucune)
        return;
    exigerCle();
    QStringList colonnes;
    QVariantList valeurs;
    for (int i = 0; i < m_champs.size(); ++i) {
        if (m_modifie.at(i)) {
            colonnes << m_champs.at(i);
            valeurs << Valeurs::valeurAEcrire(m_tampon.at(i), m_types.at(i));
        }
    }
    if (m_edition == Edition::Ajout) {
        QString sql;
        if (colonnes.isEmpty()) {
            // With no field set, "INSERT INTO T DEFAULT VALUES RETURNING *". With Nom and Etage
            // set, "INSERT INTO T (Nom, Etage) VALUES (?, ?) RETURNING *".
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING *").arg(m_table);
        } else {
            QStringList marques;
            for (qsizetype i = 0; i < colonnes.size(); ++i)
                marques << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING *")
                      .arg(m_table, colonnes.join(QStringLiteral(", ")), marques.join(QStringLiteral(", ")));
        }
        Rang r;
        r.valeurs = m_tampon;
        {
            QSqlQuery q = m_connexion->executer(sql, valeurs);
            // What the database gave the row (identity, defaults) comes back by name.
            if (q.next()) {
                const QSqlRecord rec = q.record();
                for (int i = 0; i < rec.count(); ++i) {
                    const int c = FieldIndex(rec.fieldName(i));
                    if (c >= 0)
                        r.valeurs[c] = Valeurs::normaliser(q.value(i), m_types.at(c));
                }
            }
            q.finish();
        }
        // The new row goes at the end of the view whatever the sort or filter, and becomes the
        // current row. The edit state is cleared before the signals, so listeners see no edit.
        r.id = m_prochainId++;
        m_edition = Edition::Aucune;
        m_tampon.clear();
        m_modifie.clear();
        const int position = static_cast<int>(m_vue.size());
        emit RowAboutToBeInserted(position);
        m_rangs.append(std::move(r));
        m_cles.rangAjoute();
        m_vue.append(static_cast<int>(m_rangs.size() - 1));
        emit RowInserted(position);
        m_pos = position;
        emit MoveComplete();
        return;
    }
    // The stored row and the view are left unchanged until the write succeeds.
    Rang& rang = m_rangs[m_vue.at(m_pos)];
    if (!colonnes.isEmpty()) {
        QStringList affectations;
        for (const QString& c : colonnes)
            affectations << c + QStringLiteral(" = ?");
        const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                .arg(m_table, affectations.join(QStringLiteral(", ")), clauseCle());
        QSqlQuery q = m_connexion->executer(sql, valeurs + valeursCle(rang));
        // A key that matches no row raises ViolationConcurrence, and the edit stays open.
        if (q.numRowsAffected() == 0)
            throw ErreurExecution(
                ViolationConcurrence,
                QStringLiteral("La ligne à mettre à jour n'existe plus dans %1 : elle a été "
                               "supprimée entre-temps")
                    .arg(m_table),
                QStringLiteral("Recordset"));
        q.finish();
    }
    // Reached also when nothing was marked, with no SQL run. m_cles is told which columns changed.
    rang.valeurs = m_tampon;
    m_cles.rangEcrit(m_vue.at(m_pos), m_modifie);
    m_edition = Edition::Aucune;
    m_tampon.clear();
    m_modifie.clear();
    emit RowChanged(m_pos);
}

void Recordset::Delete() {
    // A pending add is dropped, and a pending modification is discarded rather than saved.
    if (m_edition == Edition::Ajout) {
        CancelUpdate();
        return;
    }
    CancelUpdate();
    exigerCourant("Delete");
    exigerCle();
    const int r = m_vue.at(m_pos);
    {
        // "= ?" never matches a Null key (SQLite lets a text key be Null): the row would leave the grid
        // and stay in the table. A delete that takes no row out is a failure, and the row stays shown.
        const QVariantList cle = valeursCle(m_rangs.at(r));
        QSqlQuery q =
            m_connexion->executer(QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_table, clauseCle()), cle);
        if (q.numRowsAffected() == 0) {
            const bool cleNulle =
                std::any_of(cle.begin(), cle.end(), [](const QVariant& v) { return v.isNull(); });
            throw ErreurExecution(
                ViolationConcurrence,
                cleNulle
                    ? QStringLiteral("La ligne à supprimer n'a pas de clé (%1 vide) : elle reste dans %2")
                          .arg(m_cle.join(QStringLiteral(", ")), m_table)
                    : QStringLiteral("La ligne à supprimer n'existe plus dans %1 : elle a été supprimée "
                                     "entre-temps")
                          .arg(m_table),
                QStringLiteral("Recordset"));
        }
        q.finish();
    }
    // m_suppressionEnCours stays true while the removal signals run. Afterwards, the view's
    // indexes above the removed row move down by one. The position stays the same, so it falls on
    // the next row, or on EOF after the last one.
    const int position = m_pos;
    m_suppressionEnCours = true;
    emit RowAboutToBeRemoved(position);
    m_rangs.removeAt(r);
    m_cles.rangSupprime(r);
    m_vue.removeAt(position);
    for (int& v : m_vue)
        if (v > r)
            --v;
    emit RowRemoved(position);
    m_suppressionEnCours = false;
    emit MoveComplete();
}

QVariant Recordset::Bookmark() const {
    exigerCourant("Bookmark");
    return QVariant::fromValue<qulonglong>(m_rangs.at(m_vue.at(m_pos)).id);
}

// The move goes through deplacer(), so a pending edit is saved first.
void Recordset::SetBookmark(const QVariant& signet) {
    const int p = positionDeId(signet.toULongLong());
    if (p < 0)
        throw erreur(QStringLiteral("Signet invalide"));
    deplacer(p);
}

QVariant Recordset::BookmarkAt(int position) const {
    if (position < 0 || position >= m_vue.size())
        return {};
    return QVariant::fromValue<qulonglong>(m_rangs.at(m_vue.at(position)).id);
}

int Recordset::PositionOf(const QVariant& signet) const {
    return signet.isValid() ? positionDeId(signet.toULongLong()) : -1;
}

bool Recordset::Find(const QString& champ, Comparaison comparaison, const QVariant& valeur, Depart depart,
                     Direction direction) {
    const int c = FieldIndex(champ);
    if (c < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    finirEdition();
    const int n = static_cast<int>(m_vue.size());
    // The search starts at the first row, the last row or the current position, and m_cles walks
    // the view from there one step at a time in the chosen direction.
    int p = depart == Depart::Premier ? 0 : (depart == Depart::Dernier ? n - 1 : m_pos);
    p = m_cles.chercher(c, comparaison, valeur, m_vue, p, direction == Direction::Avant ? 1 : -1);
    if (p >= 0 && p < n) {
        m_pos = p;
        emit MoveComplete();
        return true;
    }
    // When nothing is found, a forward search ends at EOF and a backward one at BOF.
    m_pos = direction == Direction::Avant ? n : -1;
    emit MoveComplete();
    return false;
}

// An id of -1, or a row that is gone or hidden by the filter, gives position 0.
int Recordset::positionRetenue(const QList<int>& vue, qint64 id) const {
    const int rang = id < 0 ? -1 : rangDeId(static_cast<quint64>(id));
    return rang < 0 ? 0 : static_cast<int>(std::max<qsizetype>(vue.indexOf(rang), 0));
}

// An empty field clears the sort. When the sort's kept order can be reused, only the filter is
// applied to it. Otherwise the current view is sorted again. The order signals are emitted only
// when the view actually changes.
void Recordset::Sort(const QString& champ, Ordre ordre) {
    if (!champ.isEmpty() && FieldIndex(champ) < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    finirEdition();
    const qint64 id = idCourant();
    QList<CleTri> tri;
    if (!champ.isEmpty())
        tri.append({champ, ordre});
    m_tri = std::move(tri);
    // The sort already made, nothing written since: its kept order serves again.
    const QList<ClesRecordset::Tri> colonnes = colonnesTri(m_tri);
    const QList<int>* garde = m_cles.ordreGarde(colonnes);
    QList<int> vue = garde ? filtrer(garde) : m_cles.trier(m_vue, colonnes);
    if (vue != m_vue) {
        emit OrderAboutToChange();
        m_vue = std::move(vue);
        m_pos = positionRetenue(m_vue, id);
        emit OrderChanged();
    }
    emit MoveComplete();
}

// The view is computed before RowsAboutToChange, so the old view stays whole while the predicate
// runs. The position returns to the first row.
void Recordset::Filter(Predicat predicat) {
    finirEdition();
    m_filtre = std::move(predicat);
    QList<int> vue = vueFiltreeTriee();
    emit RowsAboutToChange();
    m_vue = std::move(vue);
    m_pos = 0;
    emit RowsChanged();
    emit MoveComplete();
}

void Recordset::Requery() {
    relire(nullptr);
}

void Recordset::Requery(const QString& champ, Ordre ordre) {
    // The field is checked only when the recordset is open. A closed one throws from relire
    // instead.
    if (IsOpen() && !champ.isEmpty() && FieldIndex(champ) < 0)
        throw erreur(QStringLiteral("Champ introuvable : %1").arg(champ));
    QList<CleTri> tri;
    if (!champ.isEmpty())
        tri.append({champ, ordre});
    relire(&tri);
}

// A pending edit is saved before the data states are compared.
void Recordset::relire(const QList<CleTri>* tri) {
    if (!IsOpen())
        throw erreur(QStringLiteral("Requery : recordset fermé"));
    finirEdition();
    if (!m_etatLu.isEmpty() && m_connexion->etatDesDonnees() == m_etatLu) {
        // Nothing written since the rows were read: they are what a read would give, in the same order,
        // with the keys and texts kept for them. Only the sort asked for is made.
        const qint64 id = idCourant();
        if (tri)
            m_tri = *tri;
        QList<int> vue = vueFiltreeTriee();
        if (vue != m_vue) {
            emit OrderAboutToChange();
            m_vue = std::move(vue);
            if (id >= 0)
                m_pos = positionRetenue(m_vue, id);
            emit OrderChanged();
        }
        emit MoveComplete();
        return;
    }
    // The current row is found again by its key (or, without key, by its position).
    QVariantList cle;
    const int ancienne = m_pos;
    // The key values of the current row are taken before the read replaces the rows. A row without
    // a current position or a key leaves `cle` empty.
    if (!IsBOF() && !IsEOF() && !m_cle.isEmpty())
        for (const QString& k : m_cle) {
            const int c = FieldIndex(k);
            cle << (c >= 0 ? cellule(m_vue.at(m_pos), c) : QVariant());
        }
    Lecture lecture = lire();
    emit RowsAboutToChange();
    adopter(std::move(lecture));
    if (tri)
        m_tri = *tri;
    m_vue = vueFiltreeTriee();
    qint64 id = -1;
    if (!cle.isEmpty()) {
        // The key's columns looked up once, then one pass over the rows.
        QList<int> colonnes;
        for (const QString& k : m_cle)
            colonnes << FieldIndex(k);
        for (int r = 0; r < m_rangs.size() && id < 0; ++r) {
            bool memes = true;
            for (int i = 0; i < colonnes.size() && memes; ++i) {
                const int c = colonnes.at(i);
                // QVariant equality on normalized values. The first row that matches wins.
                memes = (c >= 0 ? cellule(r, c) : QVariant()) == cle.at(i);
            }
            if (memes)
                id = static_cast<qint64>(m_rangs.at(r).id);
        }
    }
    // A key that matched no row, or matched one the filter hides, gives position 0.
    m_pos = positionRetenue(m_vue, id);
    // Without a key, the old position is kept, clamped to the new view. For example, position 5
    // over a new view of 3 rows gives 3, which is EOF, and BOF (-1) stays at 0.
    if (id < 0 && cle.isEmpty() && ancienne >= 0)
        m_pos = std::min(ancienne, static_cast<int>(m_vue.size()));
    emit RowsChanged();
    emit MoveComplete();
}
