#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTime>

// Dates and decimals as text, both ways: what the forms show, what a user types, what the files and the
// reports write. Every conversion between a value and its text goes through here, with the workstation's
// regional settings answered in one place. The texts of the program's own exchanges, which no one reads or
// types, stay with the code that speaks them: the dates as the database stores them (Valeurs), and the
// dates and times of the workbook reader's answer (ClasseurXls), read there in UTC so that no
// daylight-saving gap of the workstation's zone moves a time the sheet holds, where every date here is in
// local time.
namespace DateTexte {

// --- Dates ---------------------------------------------------------------------------------------------

// The day, the day with its time, the day with its minutes.
extern const QString FormatDate;        // dd/MM/yyyy
extern const QString FormatDateHeure;   // dd/MM/yyyy HH:mm:ss
extern const QString FormatDateMinutes; // dd/MM/yyyy HH:mm

// dd/MM/yyyy: 1 March 2026 gives "01/03/2026"; an invalid date gives "".
QString ecrire(const QDate& date);
// The day alone when the time is midnight, else the day and its time: "01/03/2026",
// "01/03/2026 07:05:00"; an invalid date gives "".
QString ecrire(const QDate& jour, const QTime& heure);
QString ecrire(const QDateTime& moment);
// The same text added to the end of `texte`, digit by digit: the form of the exports that write a date on
// every row.
void ajouterDate(QString& texte, const QDate& jour, const QTime& heure);
// Always the day and its time (dd/MM/yyyy HH:mm:ss); an invalid date gives "".
QString ecrireAvecHeure(const QDateTime& moment);
// A text read as day/month/year, blanks around it ignored, the day and month with or without their
// leading zero ("1/3/2026", " 01/03/2026 "); an invalid QDate when the text is no such date ("31/02/2026",
// "", "12/13/2026", any other form).
QDate lire(const QString& texte);
// A day with its time, its minutes or alone (then at midnight), blanks around it ignored; invalid when the
// text is none of these.
QDateTime lireDateHeure(const QString& texte);

// --- Decimals read from what a user typed ---------------------------------------------------------------

struct Decimal {
    enum class Etat { Nombre, Vide, Refuse };
    Etat etat = Etat::Vide;
    double valeur = 0;
    bool estNombre() const { return etat == Etat::Nombre; }
};

// A typed amount: "." and "," are both the decimal mark (the numeric boxes turn either into the
// separator), as is the state's separator; blanks anywhere (the groups of "1 500,25", no-break spaces) and
// the euro sign are left out; a leading "-" or "+". So "1,5", "1.5" and "1,500" are 1.5, "12,50 €" is
// 12.5. Only blanks (or nothing) is Vide; a second mark, a letter, an exponent or no digit at all is
// Refuse.
Decimal lireDecimal(const QString& texte);
// The same reading for a whole number: Refuse unless the amount has no fraction ("1 500" and "12,0" are
// read, "1,5" is not); digits beyond a double's precision are kept.
struct Entier {
    Decimal::Etat etat = Decimal::Etat::Vide;
    qint64 valeur = 0;
    bool estNombre() const { return etat == Decimal::Etat::Nombre; }
};
Entier lireEntier(const QString& texte);

// --- Decimals written -----------------------------------------------------------------------------------

// The decimal separator shown and written: the state's SeparateurDecimal, "," when it is empty.
QString separateurDecimal();
// Exactly `decimales` decimals (the value rounded as the digits of the double give it); never "-0,00".
QString ecrireDecimal(double valeur, int decimales);
// At most `decimalesMax` decimals (rounded as the digits of the double give them), trailing zeros and a
// bare mark dropped: 12.5 gives "12,5", 12 gives "12", 0.00004 with 4 gives "0". Never "-0".
QString ecrireDecimalCourt(double valeur, int decimalesMax);
// A decimal column of the semicolon-separated exports: rounded half away from zero at the fourth
// decimal, then as ecrireDecimalCourt with 4.
QString ecrireColonneCSV(double valeur);
// The same text added to the end of `texte`, digit by digit (the exports write one on every row).
void ajouterColonneCSV(QString& texte, double valeur);
// A whole number's digits, a "-" before a negative one, added to the end of `texte`.
void ajouterEntier(QString& texte, qint64 valeur);
QString ecrireEntier(qint64 valeur);
// A number as the text conversion of a value gives it: 15 significant digits, an exponent for the very
// large and the very small ("1e+20"). Never "-0".
QString ecrireNombre(double valeur);
// A number cell of a workbook read as text: a whole number as all its digits ("1000000000000000"), any
// other as ecrireNombre with its exponent in upper case ("1,5E-05").
QString ecrireNombreClasseur(double valeur);
// The number ecrireDecimal writes, as a number: rounded as the digits of the double give it (2.675 with 2
// gives 2.67, its double lying below). Never -0; an infinity or NaN comes back as it is.
double arrondiDecimal(double valeur, int decimales);
// The number ecrireNombre writes, as a number: 15 significant digits (0.1 + 0.2 gives 0.3). Never -0; an
// infinity or NaN comes back as it is.
double arrondiNombre(double valeur);
// Amounts in euros have their own form (groups, two decimals, "€"), in Monnaie, with this separator.

// --- The workstation's regional settings ------------------------------------------------------------------

enum class Rubrique { Nombres, Dates };
// The locale the environment names for the category: LC_ALL, else LC_NUMERIC (Nombres) or LC_TIME (Dates),
// else LANG; empty, "C", "C.UTF-8", "C.utf8" and "POSIX" name none. "" when none does.
QString localeNommee(Rubrique rubrique);
// That locale, French (France) when none is named.
QLocale reglagesRegionaux(Rubrique rubrique);
// The decimal separator of the regional settings: "," when they name none.
QString separateurRegional();
// The name of a weekday as the regional settings spell it (Qt's numbering: 1 is Monday, 7 Sunday):
// "lundi" when they name none.
QString nomJour(int jourQt);

} // namespace DateTexte
