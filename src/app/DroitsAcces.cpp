/*
 * Reads which main-menu buttons the current account may use, from the Gestionnaire table of the
 * rights database. Each button of MenuPrincipal::boutons() that has a rights column gives one
 * column and button pair; that list is built once and sets both the columns LireDroits selects and
 * the keys of the map it returns. LireDroits opens its own connection, narrows the rows with an
 * escaped LIKE and keeps the first whose name equals the login without regard to case.
 * DroitsUtilisateurCourant applies it to the account from UserName, and only when
 * OptionLimitationAcces is set.
 */
#include "app/DroitsAcces.h"

#include "app/MenuPrincipal.h"

#include "common/ChaineConnexion.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSqlQuery>

#include <pwd.h>
#include <unistd.h>

namespace DroitsAcces {

const QList<ColonneDroit>& colonnesDroits() {
    // Built on the first call and kept for the whole process; buttons without a rights column are
    // skipped, and menu order is kept.
    static const QList<ColonneDroit> colonnes = [] {
        QList<ColonneDroit> l;
        for (const BoutonMenu& b : MenuPrincipal::boutons())
            if (!b.colonneDroit.isEmpty())
                l.append({b.colonneDroit, b.nom});
        return l;
    }();
    return colonnes;
}

QStringList boutonsGouvernes() {
    QStringList l;
    for (const ColonneDroit& c : colonnesDroits())
        l << c.bouton;
    return l;
}

QString ChaineConnexionDroits() {
    // Always the plain "{SQL Server}" driver, whatever the main connection uses.
    const EtatGlobal& g = Global();
    return ChaineConnexion::construire(g.UtilisateurSQL, g.MotDePasseSQL, g.NomServeur, g.NomBaseDroits,
                                       QString());
}

QString UserName() {
    // The account of the real user id: the one the rights table knows.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    const QString env = qEnvironmentVariable("LOGNAME");
    // Without a passwd entry, LOGNAME is used, then USER; the result is empty if neither is set.
    return env.isEmpty() ? qEnvironmentVariable("USER") : env;
}

std::optional<QMap<QString, bool>> LireDroits(const QString& login) {
    Connexion connexion(Connexion::parametresDroits());

    QString sql = QStringLiteral("SELECT Utilisateur");
    for (const ColonneDroit& c : colonnesDroits())
        sql += QStringLiteral(", ") + c.colonne;
    // The login is a bound, escaped pattern: no character of it can act as a wildcard or end the text.
    sql += QStringLiteral(" FROM Gestionnaire WHERE Utilisateur LIKE ? ESCAPE '\\'");
    QSqlQuery requete = connexion.lire(sql, {Valeurs::echapperLike(login)});

    while (requete.next()) {
        // The LIKE only narrows the rows. This exact, case-insensitive comparison picks the row,
        // and the first match wins.
        if (!Valeurs::egalSansCasse(Valeurs::lireTexte(requete.value(0)), login))
            continue;
        QMap<QString, bool> etats;
        const QList<ColonneDroit>& colonnes = colonnesDroits();
        for (qsizetype i = 0; i < colonnes.size(); ++i) {
            // Column 0 is Utilisateur, so the rights start at column 1, in the order of
            // colonnesDroits.
            const QVariant v = requete.value(int(i) + 1);
            // A rights column must say yes or no.
            if (v.isNull())
                throw ErreurExecution(ErreurExecution::InvalidUseOfNull,
                                      QStringLiteral("Utilisation incorrecte de Null (Gestionnaire.%1)")
                                          .arg(colonnes.at(i).colonne),
                                      QStringLiteral("AppliquerDroitsAcces"));
            etats.insert(colonnes.at(i).bouton, Valeurs::lireBool(v));
        }
        return etats;
    }
    // No matching row gives nullopt, as does a limitation that is off in DroitsUtilisateurCourant,
    // so a caller there cannot tell the two apart.
    return std::nullopt;
}

std::optional<QMap<QString, bool>> DroitsUtilisateurCourant() {
    if (!Global().OptionLimitationAcces)
        return std::nullopt;
    return LireDroits(UserName());
}

} // namespace DroitsAcces
