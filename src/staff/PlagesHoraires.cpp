/*
 * Moves a profile's weekday windows between PlageHoraire rows and a Semaine array indexed by
 * NoJour. LirePlages fills the days that have a row, and heureLue turns each stored time into a
 * QTime, logging unreadable ones. EnregistrerPlages writes all seven days back in one locked
 * transaction: it updates each day, or inserts the day when no row was updated. TexteHeure and
 * LireHeure keep the stored text format: TexteHeure writes it and LireHeure reads it back.
 */
#include "staff/PlagesHoraires.h"

#include "common/DateTexte.h"
#include "common/MajBase.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSqlQuery>
#include <QStringList>

namespace PlagesHoraires {

QString TexteHeure(const QTime& heure) {
    // Numbers passed to arg get no padding, which is why 07:05 becomes "7:5:00" and not
    // "07:05:00".
    return QStringLiteral("%1:%2:00").arg(heure.hour()).arg(heure.minute());
}

QTime LireHeure(const QString& texte) {
    const QStringList parties = texte.trimmed().split(u':');
    // Only "H:M" or "H:M:S" are accepted, so "7" or "1:2:3:4" give an invalid QTime.
    if (parties.size() < 2 || parties.size() > 3)
        return QTime();
    bool okH = false, okM = false, okS = true;
    const int h = parties[0].toInt(&okH);
    const int m = parties[1].toInt(&okM);
    if (parties.size() == 3)
        parties[2].toInt(&okS);
    if (!okH || !okM || !okS || h < 0 || h > 23 || m < 0 || m > 59)
        return QTime();
    return QTime(h, m);
}

// For example, NoJour 1 (Sunday) is passed as 7, and NoJour 2 (Monday) is passed as 1.
QString NomJour(int noJour) {
    // Qt counts Monday as 1 and Sunday as 7.
    return DateTexte::nomJour(noJour == 1 ? 7 : noJour - 1);
}

namespace {

// A Null time gives midnight with no log entry. Text that LireHeure rejects is logged with the
// profile and day, and then also gives midnight.
QTime heureLue(const QVariant& valeur, qint64 noQuota, int jour) {
    if (valeur.isNull())
        return QTime(0, 0);
    const QString texte = Valeurs::lireTexte(valeur);
    const QTime h = LireHeure(texte);
    if (h.isValid())
        return h;
    MajBase::EnregistrerErreur(
        QStringLiteral("AfficherPlageHoraire"),
        QStringLiteral("Heure illisible \"%1\" (profil %2, jour %3)").arg(texte).arg(noQuota).arg(jour));
    return QTime(0, 0);
}

} // namespace

Semaine LirePlages(Connexion& connexion, qint64 noQuota) {
    Semaine s;
    QSqlQuery q = connexion.lire(
        QStringLiteral("SELECT NoJour, NomJour, HeureDebut, Heurefin FROM PlageHoraire WHERE NoQuota = ?"),
        {noQuota});
    while (q.next()) {
        const qint64 jour = Valeurs::lireEntier(q.value(0));
        // Rows with a day outside 1 to 7 are ignored, so index 0 is never filled.
        if (jour < 1 || jour > 7)
            continue;
        // If two rows share a day, the later row read overwrites the earlier one.
        PlageJour& p = s[static_cast<size_t>(jour)];
        p.enregistree = true;
        p.nomJour = Valeurs::lireTexte(q.value(1));
        p.debut = heureLue(q.value(2), noQuota, static_cast<int>(jour));
        p.fin = heureLue(q.value(3), noQuota, static_cast<int>(jour));
    }
    return s;
}

void EnregistrerPlages(Connexion& connexion, qint64 noQuota, const Semaine& semaine) {
    TransactionEcriture t(connexion);
    // Held until the commit: two workstations saving a new profile's week never both insert its rows.
    connexion.verrouillerTable(QStringLiteral("PlageHoraire"));
    InstructionPreparee maj(
        connexion,
        QStringLiteral(
            "UPDATE PlageHoraire SET HeureDebut = ?, Heurefin = ? WHERE NoQuota = ? AND NoJour = ?"));
    InstructionPreparee ajout(connexion, QStringLiteral("INSERT INTO PlageHoraire (NoQuota, NoJour, NomJour, "
                                                        "HeureDebut, Heurefin) VALUES (?, ?, ?, ?, ?)"));
    // All seven days are written, even those whose enregistree is false, so after a save the
    // profile has a row for every day.
    for (int jour = 1; jour <= 7; ++jour) {
        const PlageJour& p = semaine[static_cast<size_t>(jour)];
        const QString debut = TexteHeure(p.debut);
        const QString fin = TexteHeure(p.fin);
        // Updating first leaves an existing NomJour untouched. A day is inserted, with the weekday
        // name, only when the update matched no row.
        if (maj.executer({debut, fin, noQuota, jour}).numRowsAffected() == 0)
            ajout.executer({noQuota, jour, NomJour(jour), debut, fin});
    }
    // Nothing is committed before this call, so an exception from any day above leaves no day
    // written.
    t.valider();
}

} // namespace PlagesHoraires
