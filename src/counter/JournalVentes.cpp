#include "counter/JournalVentes.h"

#include "common/FnWendrox.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QRegularExpression>
#include <optional>

namespace JournalVentes {

namespace {

// Journal and returns name their fields differently.
QString champMode(Mode mode, bool retours) {
    switch (mode) {
    case ParDate:
        return retours ? QStringLiteral("LaDateRetrait") : QStringLiteral("LaDate");
    case ParSalarie:
        return QStringLiteral("Utilisateur");
    case ParNom:
        break;
    }
    return retours ? QStringLiteral("NomUser") : QStringLiteral("Nom");
}

// A date's wall-clock day and time as one number (Find compares dates by their wall-clock fields); none
// for a Null, or a value that is no date.
std::optional<qint64> instant(const QVariant& v) {
    if (v.metaType().id() != QMetaType::QDateTime)
        return std::nullopt;
    const QDateTime& d = *static_cast<const QDateTime*>(v.constData());
    if (!d.isValid())
        return std::nullopt;
    return d.date().toJulianDay() * 86400000LL + d.time().msecsSinceStartOfDay();
}

// Find's answer over a list that stands in date order, found by halving instead of row after row: newest
// first (the rows without a date last), the first row dated before `borne` (at or before it with
// `inclus`); oldest first (the rows without a date first), the first dated at or after it. The journal
// moves there, or past its end when no row is.
void allerParMoitie(Recordset& journal, int colonne, bool recentsDabord, qint64 borne, bool inclus) {
    // In either order, the rows that do not answer come before those that do: newest first, a row
    // without a date counts as answering and is refused at the end.
    const auto repond = [&](int position) {
        const std::optional<qint64> t = instant(journal.ValueAt(position, colonne));
        if (recentsDabord)
            return !t || (inclus ? *t <= borne : *t < borne);
        return t && *t >= borne;
    };
    int debut = 0, fin = journal.RecordCount();
    while (debut < fin) {
        const int milieu = debut + (fin - debut) / 2;
        if (repond(milieu))
            fin = milieu;
        else
            debut = milieu + 1;
    }
    if (debut < journal.RecordCount() && instant(journal.ValueAt(debut, colonne)))
        journal.MoveTo(debut);
    else
        journal.MoveTo(journal.RecordCount());
}

} // namespace

void OuvrirJournal(Connexion& connexion, Recordset& journal) {
    // Read in the order the date mode shows (the newest number first among withdrawals of the same
    // time), which SQL makes: the date mode's sort then has nothing left to do. An index gives that order
    // (IX_Ventes_Journal on a server), so the rows come at once. Written back by the number, the key.
    journal.Open(
        connexion,
        QStringLiteral("SELECT * FROM Ventes ORDER BY LaDate DESC NULLS LAST, NumVente DESC NULLS LAST"), {},
        QStringLiteral("Ventes"), {QStringLiteral("NumVente")});
}

void OuvrirRetours(Connexion& connexion, Recordset& retours) {
    retours.Open(connexion, QStringLiteral("select * from Retour Order by LaDateRetrait Desc"));
}

void TrierSelonMode(Recordset& liste, Mode mode, bool retours) {
    liste.Sort(champMode(mode, retours),
               mode == ParDate ? Recordset::Ordre::Decroissant : Recordset::Ordre::Croissant);
}

QDateTime LireDateRecherche(const QString& texte) {
    static const QRegularExpression forme(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?\\s*$"));
    const QRegularExpressionMatch m = forme.match(texte);
    if (!m.hasMatch())
        return {};
    int annee = m.captured(3).toInt();
    // Qt's own two-digit years all fall in the 1900s; the workstations read them around 1930.
    if (m.capturedLength(3) == 2)
        annee += annee < 30 ? 2000 : 1900;
    const QDate jour(annee, m.captured(2).toInt(), m.captured(1).toInt());
    const QTime heure(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!jour.isValid() || !heure.isValid())
        return {};
    return QDateTime(jour, heure);
}

bool Chercher(Recordset& journal, Mode mode, const QString& texte) {
    if (!journal.IsOpen() || journal.RecordCount() <= 0)
        return false;
    if (mode == ParDate) {
        if (texte.size() >= 8) {
            const QDateTime date = LireDateRecherche(texte);
            if (!date.isValid())
                return false;
            const QString champ = champMode(mode, false);
            const int colonne = journal.FieldIndex(champ);
            const bool parDate = colonne >= 0 && journal.FieldIndex(journal.SortField()) == colonne;
            const bool recentsDabord = parDate && journal.SortOrder() == Recordset::Ordre::Decroissant;
            // Newest first: the newest withdrawal of that day, or the newest before it. A text with an
            // hour stops at that moment; a bare day takes the whole day. Any other order: the first
            // withdrawal at or after the date.
            const bool avecHeure = texte.contains(u':');
            const QDateTime borne = recentsDabord && !avecHeure ? date.addDays(1) : date;
            const Recordset::Comparaison comparaison =
                !recentsDabord ? Recordset::Comparaison::SuperieurOuEgal
                               : (avecHeure ? Recordset::Comparaison::InferieurOuEgal
                                            : Recordset::Comparaison::Inferieur);
            // A row in edition is written by the move first, and may then stand out of the order.
            const std::optional<qint64> cle = instant(QVariant(borne));
            if (parDate && cle && !journal.EditMode() &&
                journal.FieldType(colonne) == Valeurs::TypeColonne::DateHeure)
                allerParMoitie(journal, colonne, recentsDabord, *cle, avecHeure);
            else
                journal.Find(champ, comparaison, borne, Recordset::Depart::Premier);
        }
    } else {
        // Comme takes every character literally but the wildcards, so a quote is only a quote.
        journal.Find(champMode(mode, false), Recordset::Comparaison::Comme, texte + u'*');
    }
    if (journal.IsBOF() || journal.IsEOF())
        journal.MoveFirst();
    return true;
}

bool AfficherDetailVente(Connexion& connexion, Recordset& lignes, const Recordset& journal, bool versionGSM) {
    if (!journal.IsOpen() || journal.RecordCount() <= 0 || journal.IsBOF() || journal.IsEOF())
        return false;
    const QVariant numero = journal.Field(QStringLiteral("NumVente"));
    if (numero.isNull())
        return false;
    const qint64 numVente = Valeurs::lireEntier(numero);
    if (numVente == 0)
        return false;
    QString sql = QStringLiteral(
        "SELECT DISTINCT DetailVente.NumVente, DetailVente.Reference, DetailVente.Designation, "
        "DetailVente.PrixAchatUnit, DetailVente.Quantite, DetailVente.NoMachine FROM DetailVente "
        "INNER JOIN Ventes ON DetailVente.NumVente = Ventes.NumVente WHERE DetailVente.NumVente = ?");
    QVariantList valeurs{numVente};
    if (versionGSM) {
        sql += QStringLiteral(" AND DetailVente.NoMachine = ?");
        valeurs << Valeurs::lireEntier(journal.Field(QStringLiteral("NoMachine")));
    }
    // The same order on both backends.
    sql += QStringLiteral(" ORDER BY DetailVente.Reference, DetailVente.Designation");
    lignes.Open(connexion, sql, valeurs);
    return true;
}

void SupprimerVente(Recordset& journal) {
    if (!journal.IsOpen() || journal.AbsolutePosition() < 0)
        return;
    journal.Delete();
    if (journal.IsEOF() && journal.RecordCount() > 0)
        journal.MoveLast();
}

QStringList AdressesEmail(const QString& cheminIni) {
    QStringList adresses;
    for (int i = 0; i <= 50; ++i) {
        const QString a = FnWendrox::LireIniString(cheminIni, QStringLiteral("Email"),
                                                   QStringLiteral("Mailto%1").arg(i), QString());
        if (!a.isEmpty())
            adresses << a;
    }
    return adresses;
}

} // namespace JournalVentes
