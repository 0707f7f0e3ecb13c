/*
 * A Qt table model over a Recordset. It turns the recordset's signals into the model's reset,
 * layout, insert, remove and change notifications, reads cells in place through ValueAt, and
 * formats them per column. Edits go back through SetField and Update. Columns are either the
 * recordset's fields in order or a chosen list of field names, each mapped by FieldIndex. In row
 * edition an extra last line holds the AddNew buffer, and typed values are held until the row is
 * left (allerALigne); otherwise each cell is written at once. A write can run a check in a write
 * transaction first (ecrire), and a refused write goes to a handler or a message box.
 */
#include "db/RecordsetModel.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MODTranslate.h"
#include "common/Monnaie.h"
#include "common/ServiceDialogue.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QDateTime>
#include <cmath>

using Valeurs::TypeColonne;

namespace {

// A whole number in a pattern of "#" (see setMotif).
QString texteMotif(const QVariant& valeur, const QString& motif) {
    // A Null or invalid value shows as an empty text.
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    const qsizetype debut = motif.indexOf(u'#');
    // Without a "#" in the pattern, or for a value that is no number, the value's own text is
    // shown.
    if (debut < 0 || !Valeurs::estNombre(valeur))
        return valeur.toString();
    // Only the first run of "#" is replaced; its length pads nothing.
    qsizetype fin = debut;
    while (fin < motif.size() && motif.at(fin) == u'#')
        ++fin;
    const qint64 n = Valeurs::lireEntier(valeur);
    // Example: pattern "N° ####" and 42 give "N° 42"; a zero gives "N° ", so a zero shows only the
    // pattern's other characters.
    return motif.left(debut) + (n == 0 ? QString() : QString::number(n)) + motif.mid(fin);
}

// A decimal without exponent: fixed decimals, or as many as the value needs.
QString texteDecimal(double v, int decimales) {
    // A negative count of decimals picks the short form, with only the decimals the value needs.
    return decimales >= 0 ? DateTexte::ecrireDecimal(v, decimales) : DateTexte::ecrireDecimalCourt(v, 10);
}

// These formats are aligned right in the grid and are read back as numbers in lireSaisie.
bool estNumerique(RecordsetModel::Format f) {
    return f == RecordsetModel::Format::Entier || f == RecordsetModel::Format::Decimal ||
           f == RecordsetModel::Format::Monnaie;
}

} // namespace

RecordsetModel::RecordsetModel(Recordset* recordset, QObject* parent)
    : QAbstractTableModel(parent), m_rs(recordset) {
    // With a null recordset nothing is connected, and the model shows no rows or columns.
    connecter();
}

void RecordsetModel::connecter() {
    Recordset* rs = m_rs.data();
    if (!rs)
        return;
    connect(rs, &Recordset::RowsAboutToChange, this, [this] {
        // The flag pairs beginResetModel with endResetModel: a second RowsAboutToChange before
        // RowsChanged starts no second reset, and a RowsChanged with no reset begun ends nothing.
        if (!m_remiseEnCours) {
            m_remiseEnCours = true;
            beginResetModel();
        }
    });
    connect(rs, &Recordset::RowsChanged, this, [this] {
        if (m_remiseEnCours) {
            m_remiseEnCours = false;
            endResetModel();
        }
    });
    connect(rs, &Recordset::OrderAboutToChange, this, [this] {
        // The layout change begins before the recordset reorders, so BookmarkAt still reads each
        // persistent index's row at its old position.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Indexes a view holds (selection, current cell) follow their rows through the new order.
        m_persistants.clear();
        m_signetsPersistants.clear();
        for (const QModelIndex& i : persistentIndexList()) {
            m_persistants.append(QPersistentModelIndex(i));
            m_signetsPersistants.append(m_rs->BookmarkAt(i.row()));
        }
    });
    connect(rs, &Recordset::OrderChanged, this, [this] {
        // Each saved index is mapped to its row's new position by bookmark. A row no longer
        // visible (PositionOf gives -1) maps to an invalid index, which drops it from the view's
        // selection.
        if (!m_persistants.isEmpty()) {
            // A view holds a few such indexes (current cell, selection): each looked up by its bookmark.
            QModelIndexList avant, apres;
            for (int i = 0; i < m_persistants.size(); ++i) {
                const QModelIndex ancien = m_persistants.at(i);
                // The new-row line has no bookmark: it stays the last line.
                if (!ancien.isValid() || !m_signetsPersistants.at(i).isValid())
                    continue;
                avant.append(ancien);
                const int p = m_rs->PositionOf(m_signetsPersistants.at(i));
                apres.append(p < 0 ? QModelIndex() : index(p, ancien.column()));
            }
            changePersistentIndexList(avant, apres);
        }
        m_persistants.clear();
        m_signetsPersistants.clear();
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    });
    // Single-row inserts and removes are forwarded at the recordset's visible position, which is
    // also the model's row.
    connect(rs, &Recordset::RowAboutToBeInserted, this,
            [this](int position) { beginInsertRows(QModelIndex(), position, position); });
    connect(rs, &Recordset::RowInserted, this, [this](int) { endInsertRows(); });
    connect(rs, &Recordset::RowAboutToBeRemoved, this,
            [this](int position) { beginRemoveRows(QModelIndex(), position, position); });
    connect(rs, &Recordset::RowRemoved, this, [this](int) { endRemoveRows(); });
    connect(rs, &Recordset::RowChanged, this, [this](int position) {
        // The range check stays within the model's rows, which include the new-row line, so a
        // change there is reported as well.
        if (columnCount() > 0 && position >= 0 && position < rowCount())
            emit dataChanged(index(position, 0), index(position, columnCount() - 1));
    });
    // A new row started, written or given up: the new-row line shows the edit buffer, or nothing.
    connect(rs, &Recordset::MoveComplete, this, &RecordsetModel::ligneNouvelleChangee);
    // The members of a recordset being destroyed are gone before the QObject says so: forget it first.
    connect(rs, &QObject::destroyed, this, [this] {
        // The reset brackets the loss of the recordset, so views drop what they hold before
        // rowCount and data read a null pointer and answer nothing.
        beginResetModel();
        m_rs = nullptr;
        m_remiseEnCours = false;
        endResetModel();
    });
}

void RecordsetModel::setColonnes(const QStringList& champs, const QStringList& entetes) {
    // Header overrides and cached translations are keyed by section, and the sections now stand
    // for other fields, so both are cleared. Formats stay keyed by column number.
    beginResetModel();
    m_champs = champs;
    m_entetes = entetes;
    m_surcharges.clear();
    m_traductions.clear();
    endResetModel();
}

QString RecordsetModel::champ(int colonne) const {
    // A chosen list wins over the recordset's own names. A column beyond either gives an empty
    // name.
    if (!m_champs.isEmpty())
        return m_champs.value(colonne);
    return m_rs ? m_rs->FieldNames().value(colonne) : QString();
}

void RecordsetModel::setFormat(int colonne, Format format, int decimales) {
    // Setting a format drops any pattern the column had, and a pattern drops any decimals. Cells
    // are repainted only when the column exists and there are rows.
    m_formats.insert(colonne, {format, decimales, QString()});
    if (colonne >= 0 && colonne < columnCount() && rowCount() > 0)
        emit dataChanged(index(0, colonne), index(rowCount() - 1, colonne));
}

void RecordsetModel::setMotif(int colonne, const QString& motif) {
    // A pattern is held as an integer format with no set decimals; data() then shows texteMotif's
    // text in place of texteFormate's.
    m_formats.insert(colonne, {Format::Entier, -1, motif});
    if (colonne >= 0 && colonne < columnCount() && rowCount() > 0)
        emit dataChanged(index(0, colonne), index(rowCount() - 1, colonne));
}

RecordsetModel::Format RecordsetModel::format(int colonne) const {
    // Resolved as formatApplique resolves it, but with no value to inspect, so only the column's
    // declared type can decide.
    return formatApplique(colonne, QVariant());
}

const RecordsetModel::FormatColonne& RecordsetModel::formatColonne(int colonne) const {
    // Columns never given a format share one static default, so a reference can be returned for
    // any column.
    static const FormatColonne parDefaut;
    const auto it = m_formats.constFind(colonne);
    return it != m_formats.constEnd() ? *it : parDefaut;
}

RecordsetModel::Format RecordsetModel::formatApplique(int colonne, const QVariant& valeur) const {
    // An explicit format wins. Example: an unformatted column of type Reel gives Decimal. An
    // untyped column decides per value: a double 3.5 gives Decimal and another number gives
    // Entier.
    const Format f = formatColonne(colonne).format;
    if (f != Format::Auto)
        return f;
    const int c = colonneRecordset(colonne);
    switch (c >= 0 ? m_rs->FieldType(c) : TypeColonne::Inconnu) {
    case TypeColonne::Entier:
        return Format::Entier;
    case TypeColonne::Reel:
        return Format::Decimal;
    case TypeColonne::Monnaie:
        return Format::Monnaie;
    case TypeColonne::Texte:
        return Format::Texte;
    default:
        // Expressions without a declared type: the value tells.
        if (valeur.metaType().id() == QMetaType::Double)
            return Format::Decimal;
        if (Valeurs::estNombre(valeur))
            return Format::Entier;
        return Format::Auto;
    }
}

void RecordsetModel::setGrille(const QString& forme, const QString& grille) {
    // Cached translations belong to the previous form and grid, so they are dropped and every
    // header is asked for again.
    m_forme = forme;
    m_grille = grille;
    m_traductions.clear();
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void RecordsetModel::setModifiable(bool modifiable) {
    // The new-row line depends on both flags. Only in row edition does a change of writability add
    // or remove that line, and only then does it need a reset.
    if (!m_editionParLigne || modifiable == m_modifiable) {
        m_modifiable = modifiable;
        return;
    }
    // The new-row line comes or goes with it.
    beginResetModel();
    m_modifiable = modifiable;
    endResetModel();
}

void RecordsetModel::setEditionParLigne(bool parLigne) {
    if (parLigne == m_editionParLigne)
        return;
    beginResetModel();
    m_editionParLigne = parLigne;
    endResetModel();
}

int RecordsetModel::ligneNouvelle() const {
    // The new-row line exists only in row edition, when both the model and the recordset can
    // write. It follows the last visible row; for example, 12 rows put it at 12, and rowCount is
    // 13.
    if (!m_editionParLigne || !m_modifiable || !m_rs || !m_rs->Modifiable())
        return -1;
    return m_rs->RecordCount();
}

void RecordsetModel::ligneNouvelleChangee() {
    // Called on every MoveComplete, so the new-row line repaints when AddNew starts, is written or
    // is given up.
    const int ligne = ligneNouvelle();
    if (ligne >= 0 && columnCount() > 0)
        emit dataChanged(index(ligne, 0), index(ligne, columnCount() - 1));
}

void RecordsetModel::setControle(Controle controle) {
    m_controle = std::move(controle);
}

void RecordsetModel::setRefus(Refus refus) {
    m_refus = std::move(refus);
}

void RecordsetModel::refuser(const ErreurExecution& e) {
    // A handler set by setRefus replaces the message box for every refused write.
    if (m_refus)
        m_refus(e);
    else
        MsgBox(e.description(), StyleMessage::OK | StyleMessage::Exclamation);
}

void RecordsetModel::ecrire() {
    // Without a check, the row is written directly, outside any transaction made here.
    if (!m_controle) {
        m_rs->Update();
        return;
    }
    // The check sees what the other workstations have written, and nobody writes between it and the row.
    Connexion* connexion = m_rs->ActiveConnection();
    if (!connexion)
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("Update : recordset fermé"),
                              QStringLiteral("Recordset"));
    // valider is reached only when both the check and Update return; an exception from either
    // leaves the transaction unvalidated.
    TransactionEcriture t(*connexion);
    m_controle(*connexion, *m_rs);
    m_rs->Update();
    t.valider();
}

void RecordsetModel::ecrireLigne() {
    // Unlike allerALigne, errors from the write are not caught here; they reach the caller.
    if (m_rs && m_rs->EditMode())
        ecrire();
}

bool RecordsetModel::allerALigne(int ligne) {
    // False means the line is out of range or the row in edition could not be written, so the user
    // stays where they were.
    if (!m_rs || !m_rs->IsOpen() || ligne < 0 || ligne >= rowCount())
        return false;
    // Taken before the write: writing a new row adds a visible row and moves the new-row line one
    // further, yet the caller still means that line.
    const bool nouvelle = ligne == ligneNouvelle();
    if (m_rs->EditMode()) {
        // Still on the row in edition: nothing is left.
        if (m_rs->EditAdd() ? nouvelle : ligne == m_rs->AbsolutePosition())
            return true;
        try {
            ecrire();
        } catch (const ErreurExecution& e) {
            refuser(e);
            return false;
        }
    }
    // A written new row came before the new-row line: the line is one further now.
    if (nouvelle ? !m_rs->IsEOF() : m_rs->AbsolutePosition() != ligne)
        m_rs->MoveTo(nouvelle ? m_rs->RecordCount() : ligne);
    return true;
}

void RecordsetModel::setColonneVerrouillee(int colonne, bool verrouillee) {
    // Removing first keeps at most one entry per column.
    m_verrouillees.removeAll(colonne);
    if (verrouillee)
        m_verrouillees.append(colonne);
}

int RecordsetModel::colonneRecordset(int colonne) const {
    // -1 when there is no recordset, for a negative column, for a column beyond the fields, or for
    // a chosen name that is not a field.
    if (!m_rs || colonne < 0)
        return -1;
    if (m_champs.isEmpty())
        return colonne < m_rs->FieldCount() ? colonne : -1;
    return m_rs->FieldIndex(m_champs.value(colonne));
}

int RecordsetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_rs)
        return 0;
    // One more row for the new-row line when it is shown.
    return m_rs->RecordCount() + (ligneNouvelle() >= 0 ? 1 : 0);
}

int RecordsetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !m_rs)
        return 0;
    return m_champs.isEmpty() ? m_rs->FieldCount() : static_cast<int>(m_champs.size());
}

// Used for Auto cells: dates go through DateTexte, doubles get the short decimal form, booleans
// read "Vrai" or "Faux", and anything else uses QVariant's text.
QString RecordsetModel::texteAffiche(const QVariant& valeur) {
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    switch (valeur.metaType().id()) {
    case QMetaType::QDateTime:
        return DateTexte::ecrire(valeur.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        return texteDecimal(valeur.toDouble(), -1);
    case QMetaType::Bool:
        return valeur.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    default:
        return valeur.toString();
    }
}

QString RecordsetModel::texteFormate(const QVariant& valeur, Format format, int decimales) {
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    switch (format) {
    case Format::Texte:
        return valeur.toString();
    case Format::Entier:
        if (Valeurs::estNombre(valeur))
            return QString::number(Valeurs::lireEntier(valeur));
        return valeur.toString();
    case Format::Decimal:
        return texteDecimal(valeur.toDouble(), decimales);
    case Format::Monnaie:
        return Monnaie::texteMonnaie(valeur);
    case Format::Date:
        // Date shows only the date part, even for a value that holds a time.
        return DateTexte::ecrire(Valeurs::lireDate(valeur).date());
    case Format::DateHeure:
        return DateTexte::ecrireAvecHeure(Valeurs::lireDate(valeur));
    case Format::Auto:
        break;
    }
    return texteAffiche(valeur);
}

QString RecordsetModel::texteEdition(const QVariant& valeur, Format format) const {
    if (valeur.isNull() || !valeur.isValid())
        return QString();
    // What the user types back: no group separator, no currency sign.
    if (format == Format::Monnaie || format == Format::Decimal)
        return texteDecimal(valeur.toDouble(), -1);
    return texteFormate(valeur, format);
}

QVariant RecordsetModel::data(const QModelIndex& index, int role) const {
    // A view asks every cell for several roles it has nothing for (font, colours, decoration): answered
    // before the value is read.
    if (!index.isValid() || !m_rs ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole &&
         role != RoleValeur))
        return {};
    const int c = colonneRecordset(index.column());
    if (c < 0)
        return {};
    // Read in place; the new-row line shows what is typed into it (the buffer of AddNew), else nothing.
    QVariant saisie;
    // Only while AddNew is under way in row edition does the new-row line show the buffer.
    // Otherwise ValueAt is asked for the row after the last one and gives Null, so the line is
    // empty.
    const bool nouvelle = m_editionParLigne && m_rs->EditAdd() && index.row() == m_rs->RecordCount();
    if (nouvelle)
        saisie = m_rs->Field(c);
    // The reference points into the recordset or at the local copy, and both outlive this call.
    const QVariant& v = nouvelle ? saisie : m_rs->ValueAt(index.row(), c);
    switch (role) {
    case Qt::DisplayRole: {
        const FormatColonne& f = formatColonne(index.column());
        // A pattern wins over every format.
        if (!f.motif.isEmpty())
            return texteMotif(v, f.motif);
        return texteFormate(v, formatApplique(index.column(), v), f.decimales);
    }
    case Qt::EditRole: {
        const Format f = formatApplique(index.column(), v);
        // A Bool in an untyped column goes to the editor as a Bool rather than as "Vrai"/"Faux"
        // text.
        if (f == Format::Auto && v.metaType().id() == QMetaType::Bool)
            return v;
        return texteEdition(v, f);
    }
    case Qt::TextAlignmentRole:
        return static_cast<int>(
            (estNumerique(formatApplique(index.column(), v)) ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    case RoleValeur:
        return v;
    default:
        return {};
    }
}

QString RecordsetModel::enteteDeBase(int section) const {
    // A header given by setColonnes wins unless it is empty; otherwise the field name is used.
    if (section < m_entetes.size() && !m_entetes.at(section).isEmpty())
        return m_entetes.at(section);
    return champ(section);
}

QVariant RecordsetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section == ligneNouvelle() ? QVariant(QStringLiteral("*")) : QVariant(section + 1);
    if (section < 0 || section >= columnCount())
        return {};
    // A header set through setHeaderData wins over translation, until setColonnes clears it.
    if (const auto it = m_surcharges.constFind(section); it != m_surcharges.constEnd())
        return *it;
    const QString base = enteteDeBase(section);
    const EtatGlobal& g = Global();
    // French, or a model with no form, needs no lookup.
    if (m_forme.isEmpty() || g.LangueCourante == QLatin1String("FR"))
        return base;
    // The cache is tied to the language and file it was read with, and is emptied when either
    // changes.
    if (m_langueTraductions != g.LangueCourante || m_fichierTraductions != g.FichierLangue) {
        m_traductions.clear();
        m_langueTraductions = g.LangueCourante;
        m_fichierTraductions = g.FichierLangue;
    }
    if (const auto it = m_traductions.constFind(section); it != m_traductions.constEnd())
        return *it;
    const QString cle = MODTranslate::CleTexteGrille(m_forme, m_grille, section);
    // With no translation key for the section, the base header stays.
    const QString texte = cle.isEmpty() ? base : MODTranslate::LireTexteGrid(cle, base, g.FichierLangue);
    m_traductions.insert(section, texte);
    return texte;
}

bool RecordsetModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& valeur,
                                   int role) {
    // Only horizontal headers can be overridden, and only within the columns.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_surcharges.insert(section, valeur.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

Qt::ItemFlags RecordsetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    f |= Qt::ItemNeverHasChildren;
    // A cell is editable only when the model allows writes, the column is not locked, the column
    // maps to a field, and the recordset can write.
    if (m_modifiable && m_rs && !m_verrouillees.contains(index.column()) &&
        colonneRecordset(index.column()) >= 0 && m_rs->Modifiable())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordsetModel::lireSaisie(const QVariant& saisie, int colonne, QVariant* valeur) const {
    const int c = colonneRecordset(colonne);
    const TypeColonne type = m_rs->FieldType(c);
    Format f = formatColonne(colonne).format;
    // Without a set format, the type is guessed from the first visible row's value, which is Null
    // when there are no rows.
    if (f == Format::Auto)
        f = formatApplique(colonne, m_rs->ValueAt(0, c));
    if (saisie.metaType().id() != QMetaType::QString) {
        *valeur = saisie;
        return true;
    }
    QString t = saisie.toString().trimmed();
    const bool numerique = estNumerique(f) || type == TypeColonne::Entier || type == TypeColonne::Reel ||
                           type == TypeColonne::Monnaie;
    const bool date = f == Format::Date || f == Format::DateHeure || type == TypeColonne::DateHeure;
    if (t.isEmpty() && (numerique || date)) {
        *valeur = QVariant();
        return true;
    }
    if (numerique) {
        // Typed as any amount is, maybe with groups and "€".
        if (type == TypeColonne::Entier ||
            (f == Format::Entier && type != TypeColonne::Reel && type != TypeColonne::Monnaie)) {
            const DateTexte::Entier n = DateTexte::lireEntier(t);
            *valeur = qlonglong(n.valeur);
            // A text that is no number is refused, and setData then reports it.
            return n.estNombre();
        }
        const DateTexte::Decimal d = DateTexte::lireDecimal(t);
        *valeur = d.valeur;
        return d.estNombre();
    }
    if (date) {
        const QDateTime d = DateTexte::lireDateHeure(t);
        if (d.isValid())
            *valeur = d;
        // An unreadable date leaves the value untouched and refuses the entry.
        return d.isValid();
    }
    // A row typed as a whole takes its texts without the blanks around them: the original server's keys
    // ignored trailing blanks, ours would not.
    *valeur = m_editionParLigne ? t : saisie.toString();
    return true;
}

bool RecordsetModel::setData(const QModelIndex& index, const QVariant& saisie, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) ||
        index.row() >= rowCount())
        return false;
    // The field name is found through the column mapping, so a chosen column list writes to the
    // right field.
    const QString nom = m_rs->FieldNames().value(colonneRecordset(index.column()));
    QVariant valeur;
    if (!lireSaisie(saisie, index.column(), &valeur)) {
        MsgBox(QStringLiteral("Valeur incorrecte pour %1 : %2")
                   .arg(enteteDeBase(index.column()), saisie.toString()),
               StyleMessage::OK | StyleMessage::Exclamation);
        return false;
    }
    if (m_editionParLigne) {
        // Held until the row is left; a row held elsewhere is written first.
        const bool nouvelle = index.row() == ligneNouvelle();
        if (!allerALigne(index.row()))
            return false;
        try {
            if (nouvelle && !m_rs->EditAdd())
                m_rs->AddNew();
            m_rs->SetField(nom, valeur);
        } catch (const ErreurExecution& e) {
            refuser(e);
            return false;
        }
        if (nouvelle)
            ligneNouvelleChangee();
        return true;
    }
    try {
        // Cell edition writes at once: move, set, write. On any failure the edition is cancelled,
        // so the row shows what the database holds.
        if (m_rs->AbsolutePosition() != index.row())
            m_rs->MoveTo(index.row());
        m_rs->SetField(nom, valeur);
        ecrire();
    } catch (const ErreurExecution& e) {
        // The row keeps what the database holds.
        m_rs->CancelUpdate();
        refuser(e);
        return false;
    }
    return true;
}

void RecordsetModel::sort(int column, Qt::SortOrder order) {
    const QString nom = champ(column);
    // Columns that map to no field of the recordset cannot be sorted, and are ignored.
    if (!m_rs || nom.isEmpty() || m_rs->FieldIndex(nom) < 0)
        return;
    // A sort takes the row out of its place: the row held in edition is written (or refused) first.
    if (m_editionParLigne && m_rs->EditMode()) {
        try {
            ecrire();
        } catch (const ErreurExecution& e) {
            refuser(e);
            return;
        }
    }
    // A sort that changes the order reaches the grid through OrderAboutToChange and OrderChanged,
    // which keep selections on their rows.
    m_rs->Sort(nom,
               order == Qt::AscendingOrder ? Recordset::Ordre::Croissant : Recordset::Ordre::Decroissant);
}
