/*
 * Converts dates and numbers to and from text in the day/month/year format and with the separator
 * kept in the global state. Reading amounts goes through decouper, which tolerates blanks, the
 * euro sign, one sign and one decimal mark. Numbers are written in the C locale by QString::number
 * and then get the separator through avecSeparateur. The append functions write digits by hand for
 * export rows. Regional settings come from the locale environment variables, with French/France
 * when none names a locale.
 */
#include "common/DateTexte.h"

#include "common/EtatGlobal.h"

#include <cmath>

namespace DateTexte {

const QString FormatDate = QStringLiteral("dd/MM/yyyy");
const QString FormatDateHeure = FormatDate + QStringLiteral(" HH:mm:ss");
const QString FormatDateMinutes = FormatDate + QStringLiteral(" HH:mm");

QString ecrire(const QDate& date) {
    return date.toString(FormatDate);
}

namespace {

// Writes exactly `chiffres` digits, zero-padded and filled from the right. It needs chiffres ≤ 4
// and a non-negative value, and it drops higher digits: 7 with 2 gives "07", 2024 with 2 gives
// "24".
void ajouterChiffres(QString& texte, int valeur, int chiffres) {
    char16_t t[4];
    for (int i = chiffres - 1; i >= 0; --i, valeur /= 10)
        t[i] = static_cast<char16_t>(u'0' + valeur % 10);
    texte.append(reinterpret_cast<const QChar*>(t), chiffres);
}

} // namespace

void ajouterDate(QString& texte, const QDate& jour, const QTime& heure) {
    if (!jour.isValid())
        return;
    // Written digit by digit: the formats of QDate and QTime cost more than the rest of an export's row.
    if (jour.year() < 1000 || jour.year() > 9999) {
        texte += ecrire(jour);
    } else {
        ajouterChiffres(texte, jour.day(), 2);
        texte += u'/';
        ajouterChiffres(texte, jour.month(), 2);
        texte += u'/';
        ajouterChiffres(texte, jour.year(), 4);
    }
    // Midnight writes the date alone. Any other time adds " HH:mm:ss", for example " 14:07:09".
    if (heure != QTime(0, 0)) {
        texte += u' ';
        ajouterChiffres(texte, heure.hour(), 2);
        texte += u':';
        ajouterChiffres(texte, heure.minute(), 2);
        texte += u':';
        ajouterChiffres(texte, heure.second(), 2);
    }
}

QString ecrire(const QDate& jour, const QTime& heure) {
    QString texte;
    ajouterDate(texte, jour, heure);
    return texte;
}

QString ecrire(const QDateTime& moment) {
    return ecrire(moment.date(), moment.time());
}

QString ecrireAvecHeure(const QDateTime& moment) {
    return moment.isValid() ? moment.toString(FormatDateHeure) : QString();
}

QDate lire(const QString& texte) {
    // "d/M" accepts one or two digits for the day and month, and the year must have four digits.
    return QDate::fromString(texte.trimmed(), QStringLiteral("d/M/yyyy"));
}

QDateTime lireDateHeure(const QString& texte) {
    const QString t = texte.trimmed();
    // The most precise format is tried first. A date alone is read at midnight.
    for (const QString* format : {&FormatDateHeure, &FormatDateMinutes, &FormatDate}) {
        const QDateTime d = QDateTime::fromString(t, *format);
        if (d.isValid())
            return d;
    }
    return QDateTime();
}

namespace {

using Etat = Decimal::Etat;

// A typed amount cut into its sign, its whole digits and its decimal digits.
struct Chiffres {
    Etat etat = Etat::Vide;
    bool negatif = false;
    QString entiers;
    QString decimales;
};

// Blanks are skipped anywhere, as are euro signs. A sign is allowed only before any digit or mark,
// and one decimal mark is allowed. So "- 1 234,50 €" gives negatif, "1234" and "50". A second mark
// or any other character gives Refuse, and "€" alone gives Refuse because no digit was seen.
Chiffres decouper(const QString& texte) {
    Chiffres r;
    const QString separateur = Global().SeparateurDecimal;
    bool signe = false, marque = false, chiffre = false, autre = false;
    for (const QChar c : texte) {
        if (c.isSpace()) // the blank, the no-break spaces of the groups, tabs
            continue;
        autre = true; // something else than blanks: not Vide any more
        if (c == QChar(0x20AC))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            (marque ? r.decimales : r.entiers) += c;
            chiffre = true;
        } else if ((c == u'-' || c == u'+') && !signe && !marque && !chiffre) {
            signe = true;
            r.negatif = c == u'-';
        } else if ((c == u'.' || c == u',' || separateur == c) && !marque) {
            marque = true;
        } else {
            r.etat = Etat::Refuse;
            return r;
        }
    }
    r.etat = !autre ? Etat::Vide : (chiffre ? Etat::Nombre : Etat::Refuse);
    return r;
}

} // namespace

Decimal lireDecimal(const QString& texte) {
    const Chiffres c = decouper(texte);
    if (c.etat != Etat::Nombre)
        return {c.etat, 0};
    QString t = c.negatif ? QStringLiteral("-") : QString();
    // Empty parts become "0", so ",5" is read as "0.5" and "12" as "12.0". A parse failure or an
    // infinite result gives Refuse.
    t += (c.entiers.isEmpty() ? QStringLiteral("0") : c.entiers) + u'.' +
         (c.decimales.isEmpty() ? QStringLiteral("0") : c.decimales);
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return {Etat::Refuse, 0};
    return {Etat::Nombre, v};
}

Entier lireEntier(const QString& texte) {
    const Chiffres c = decouper(texte);
    if (c.etat != Etat::Nombre)
        return {c.etat, 0};
    // Decimals are accepted only when they are all zero: "12,00" gives 12, "12,5" gives Refuse. A
    // value beyond qint64 makes toLongLong fail, which gives Refuse.
    for (const QChar d : c.decimales)
        if (d != u'0')
            return {Etat::Refuse, 0};
    bool ok = true;
    const qint64 v = c.entiers.isEmpty() ? 0 : c.entiers.toLongLong(&ok);
    if (!ok)
        return {Etat::Refuse, 0};
    return {Etat::Nombre, c.negatif ? -v : v};
}

QString separateurDecimal() {
    const QString s = Global().SeparateurDecimal;
    // An empty global separator falls back to a comma.
    return s.isEmpty() ? QStringLiteral(",") : s;
}

namespace {

// A number written in the C locale as shown: the separator in place of ".", and no sign before a zero.
QString avecSeparateur(QString chiffres) {
    // The sign is dropped when only zeros and the point follow it. So "-0.00" becomes "0.00",
    // while "-0.01" keeps its sign.
    if (chiffres.startsWith(u'-') && chiffres.count(u'0') + chiffres.count(u'.') == chiffres.size() - 1)
        chiffres.remove(0, 1);
    return chiffres.replace(u'.', separateurDecimal());
}

} // namespace

QString ecrireDecimal(double valeur, int decimales) {
    if (!std::isfinite(valeur))
        return QString();
    return avecSeparateur(QString::number(valeur, 'f', decimales));
}

QString ecrireDecimalCourt(double valeur, int decimalesMax) {
    if (!std::isfinite(valeur))
        return QString();
    QString t = QString::number(valeur, 'f', decimalesMax);
    // Trailing zeros are trimmed only after a point, so "100" keeps its zeros. With four decimals,
    // 2.5 gives "2.5000" and then "2.5", and 3.0 gives "3".
    if (t.contains(u'.')) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (t.endsWith(u'.'))
            t.chop(1);
    }
    return avecSeparateur(t);
}

void ajouterEntier(QString& texte, qint64 valeur) {
    // Twenty characters hold the 19 digits of the largest qint64 magnitude.
    char16_t t[20];
    int i = 20;
    // Through the magnitude as unsigned, so that the least number has one too.
    quint64 reste = valeur < 0 ? 0 - static_cast<quint64>(valeur) : static_cast<quint64>(valeur);
    do {
        t[--i] = static_cast<char16_t>(u'0' + reste % 10);
        reste /= 10;
    } while (reste != 0);
    if (valeur < 0)
        texte += u'-';
    texte.append(reinterpret_cast<const QChar*>(t + i), 20 - i);
}

QString ecrireEntier(qint64 valeur) {
    QString texte;
    ajouterEntier(texte, valeur);
    return texte;
}

void ajouterColonneCSV(QString& texte, double valeur) {
    // The value is rounded to four decimals and trailing zeros are dropped. With a comma
    // separator, 1.0503 gives n = 10503, written "1,0503". For -0.25, n = -2500 and entier = 0,
    // which has no sign of its own, so "-" is added before "0,25". 2500 loses two zeros and keeps
    // 2 digits.
    const double dixMilliemes = std::round(valeur * 10000.0);
    // Below 10^15 ten-thousandths the whole number and its double give the same four decimals: written
    // from the whole number, digit by digit.
    if (std::fabs(dixMilliemes) < 1e15) {
        const auto n = static_cast<qint64>(dixMilliemes);
        const qint64 entier = n / 10000;
        int decimales = static_cast<int>(std::abs(n % 10000));
        if (n < 0 && entier == 0)
            texte += u'-';
        ajouterEntier(texte, entier);
        if (decimales != 0) {
            int chiffres = 4;
            for (; decimales % 10 == 0; decimales /= 10)
                --chiffres;
            texte += separateurDecimal();
            ajouterChiffres(texte, decimales, chiffres);
        }
        return;
    }
    // Larger values go through ecrireDecimalCourt. A non-finite input falls back to the value
    // itself, which writes an empty string.
    const double arrondi = dixMilliemes / 10000.0;
    texte += ecrireDecimalCourt(std::isfinite(arrondi) ? arrondi : valeur, 4);
}

QString ecrireColonneCSV(double valeur) {
    QString texte;
    ajouterColonneCSV(texte, valeur);
    return texte;
}

QString ecrireNombre(double valeur) {
    // Fifteen significant digits may give an exponent, for example "1e+20".
    return avecSeparateur(QString::number(valeur, 'g', 15));
}

QString ecrireNombreClasseur(double valeur) {
    // A whole finite number is written without an exponent: 1e20 gives all 21 digits. Other values
    // keep 'g' with an uppercase exponent, for example "1.5E-07".
    if (std::isfinite(valeur) && valeur == std::trunc(valeur))
        return avecSeparateur(QString::number(valeur, 'f', 0));
    return ecrireNombre(valeur).toUpper();
}

namespace {

// A finite number written in the C locale, read back; never -0.
double relire(const QString& chiffres) {
    const double d = chiffres.toDouble();
    return d == 0 ? 0.0 : d;
}

} // namespace

double arrondiDecimal(double valeur, int decimales) {
    // The rounding goes through the same text as ecrireDecimal, so the result matches what is
    // shown. Non-finite values come back unchanged.
    return std::isfinite(valeur) ? relire(QString::number(valeur, 'f', decimales)) : valeur;
}

double arrondiNombre(double valeur) {
    return std::isfinite(valeur) ? relire(QString::number(valeur, 'g', 15)) : valeur;
}

namespace {

bool nommeUneLocale(const QString& valeur) {
    // C, POSIX and C.UTF-8 name no language or territory, so the search goes on to the next
    // variable.
    return !valeur.isEmpty() && valeur != QLatin1String("C") && valeur != QLatin1String("POSIX") &&
           valeur.compare(QLatin1String("C.UTF-8"), Qt::CaseInsensitive) != 0 &&
           valeur.compare(QLatin1String("C.utf8"), Qt::CaseInsensitive) != 0;
}

} // namespace

QString localeNommee(Rubrique rubrique) {
    // LC_ALL comes first, then LC_NUMERIC or LC_TIME for the section asked for, then LANG.
    for (const char* variable :
         {"LC_ALL", rubrique == Rubrique::Nombres ? "LC_NUMERIC" : "LC_TIME", "LANG"}) {
        const QString valeur = qEnvironmentVariable(variable).trimmed();
        if (nommeUneLocale(valeur))
            return valeur;
    }
    return QString();
}

QLocale reglagesRegionaux(Rubrique rubrique) {
    QString nom = localeNommee(rubrique);
    if (nom.isEmpty())
        return QLocale(QLocale::French, QLocale::France);
    // "de_DE.UTF-8", "fr_FR@euro": the language and the territory.
    nom = nom.section(u'.', 0, 0).section(u'@', 0, 0);
    return QLocale(nom);
}

QString separateurRegional() {
    return reglagesRegionaux(Rubrique::Nombres).decimalPoint();
}

QString nomJour(int jourQt) {
    // jourQt follows Qt's numbering, where 1 is Monday and 7 is Sunday.
    return reglagesRegionaux(Rubrique::Dates).dayName(jourQt, QLocale::LongFormat);
}

} // namespace DateTexte
