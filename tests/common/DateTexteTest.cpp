#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FonctionUtilitaires.h"
#include "common/Monnaie.h"
#include "stock/CarteArticle.h"
#include "stock/CodesArticles.h"
#include "stock/EditionArticle.h"
#include "support/ReglagesRegionauxDeTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// The state's separator for one test, put back after it.
struct Separateur {
    explicit Separateur(const QString& s) : avant(Global().SeparateurDecimal) {
        Global().SeparateurDecimal = s;
    }
    ~Separateur() { Global().SeparateurDecimal = avant; }
    QString avant;
};

constexpr double Vide = -999; // the expected value of a box left empty
constexpr double Refuse = -777;

} // namespace

// Every place where a user types an amount reads the same text as the same number, whatever the
// workstation's separator.
TEST(DateTexte, TypedAmountsReadAlikeEverywhere) {
    const struct {
        const char* texte;
        double attendu;
    } cas[] = {
        {"1,5", 1.5},      {"1.5", 1.5},   {"1,500", 1.5},  {"1 500,25", 1500.25}, {"1\u00a0500,25", 1500.25},
        {"12,50 €", 12.5}, {"-0,5", -0.5}, {"  7 ", 7},     {".5", 0.5},           {"12.", 12},
        {"", Vide},        {"   ", Vide},  {"abc", Refuse}, {"1,2,3", Refuse},     {"1.500,25", Refuse},
        {"1e3", Refuse},   {"-", Refuse},  {"€", Refuse},   {"5-", Refuse},        {"--5", Refuse},
        {"0x10", Refuse},
    };
    for (const char* separateur : {",", ".", ""}) {
        Separateur s{QString::fromLatin1(separateur)};
        for (const auto& c : cas) {
            const QString t = QString::fromUtf8(c.texte);
            const std::string nom = std::string(c.texte) + "' with '" + separateur;
            const DateTexte::Decimal lu = DateTexte::lireDecimal(t);
            if (c.attendu == Vide) {
                EXPECT_EQ(lu.etat, DateTexte::Decimal::Etat::Vide) << nom;
                EXPECT_EQ(FonctionUtilitaires::ConvertNullDbl(t), 0) << nom;
                EXPECT_EQ(EditionArticle::lireMontant(t).etat, EditionArticle::EtatSaisie::Valide) << nom;
                EXPECT_FALSE(CodesArticles::lireNombreCodes(t)) << nom;
                EXPECT_FALSE(CarteArticle::negatif(t)) << nom;
            } else if (c.attendu == Refuse) {
                EXPECT_EQ(lu.etat, DateTexte::Decimal::Etat::Refuse) << nom;
                EXPECT_THROW(FonctionUtilitaires::ConvertNullDbl(t), ErreurExecution) << nom;
                EXPECT_EQ(EditionArticle::lireMontant(t).etat, EditionArticle::EtatSaisie::PasUnNombre)
                    << nom;
                EXPECT_FALSE(CodesArticles::lireNombreCodes(t)) << nom;
                EXPECT_FALSE(CarteArticle::negatif(t)) << nom;
            } else {
                EXPECT_TRUE(lu.estNombre()) << nom;
                EXPECT_DOUBLE_EQ(lu.valeur, c.attendu) << nom;
                EXPECT_DOUBLE_EQ(FonctionUtilitaires::ConvertNullDbl(t), c.attendu) << nom;
                EXPECT_DOUBLE_EQ(EditionArticle::lireMontant(t).valeur, c.attendu) << nom;
                EXPECT_EQ(CodesArticles::lireNombreCodes(t), c.attendu < 1 ? 0 : int(c.attendu)) << nom;
                EXPECT_EQ(CarteArticle::negatif(t), c.attendu < 0) << nom;
                // The card's pack price: the typed price, rounded to the cent, for one unit a pack.
                EXPECT_EQ(CarteArticle::prixApresSaisie(CarteArticle::BoxQuittee::PrixPaquet, {}, t,
                                                        QStringLiteral("1"))
                              .unitaire,
                          CarteArticle::texteChamp(Monnaie::arrondiMonnaie(c.attendu)))
                    << nom;
            }
        }
    }
    // Whole numbers: a fraction of zeros only, and every digit kept past a double's precision.
    EXPECT_EQ(DateTexte::lireEntier(QStringLiteral("1 500")).valeur, 1500);
    EXPECT_EQ(DateTexte::lireEntier(QStringLiteral("-12,00")).valeur, -12);
    EXPECT_EQ(DateTexte::lireEntier(QStringLiteral("9007199254740993")).valeur, Q_INT64_C(9007199254740993));
    for (const char* t : {"1,5", "99999999999999999999", "x"})
        EXPECT_EQ(DateTexte::lireEntier(QString::fromLatin1(t)).etat, DateTexte::Decimal::Etat::Refuse) << t;
    // Out of a money column's range: a number, but refused where an amount is saved.
    EXPECT_EQ(EditionArticle::lireMontant(QStringLiteral("1 000 000 000 000 000")).etat,
              EditionArticle::EtatSaisie::HorsLimites);
}

// Each place keeps its own form of a number, all with the same separator, which is "," when the state has
// none; never a "-0".
TEST(DateTexte, WrittenNumbersAndDates) {
    {
        Separateur s{QString()};
        EXPECT_EQ(DateTexte::ecrireColonneCSV(12.5), QStringLiteral("12,5"));
        EXPECT_EQ(Monnaie::texteMonnaie(145.35), QStringLiteral("145,35\u00a0€"));
        EXPECT_EQ(FonctionUtilitaires::ConvertNullStr(0.25), QStringLiteral("0,25"));
        EXPECT_EQ(CarteArticle::prixApresSaisie(CarteArticle::BoxQuittee::ParPaquet, {}, QStringLiteral("10"),
                                                QStringLiteral("4"))
                      .unitaire,
                  QStringLiteral("2,50"));
    }
    Separateur s{QStringLiteral(".")};
    const struct {
        QString ecrit;
        const char* attendu;
    } cas[] = {
        // The journal's columns: 4 decimals at most, rounded half away from zero, no bare mark.
        {DateTexte::ecrireColonneCSV(12.0), "12"},
        {DateTexte::ecrireColonneCSV(-0.00125), "-0.0013"},
        {DateTexte::ecrireColonneCSV(-0.00004), "0"},
        {DateTexte::ecrireColonneCSV(1234567.125), "1234567.125"},
        // The grids: as many decimals as the value needs, up to ten.
        {DateTexte::ecrireDecimalCourt(0.1 + 0.2, 10), "0.3"},
        // A report's fixed decimals.
        {DateTexte::ecrireDecimal(-0.001, 2), "0.00"},
        // The text conversion, and the spreadsheet cells.
        {DateTexte::ecrireNombre(1e20), "1e+20"},
        {DateTexte::ecrireNombre(-0.0), "0"},
        {DateTexte::ecrireNombreClasseur(1e15), "1000000000000000"},
        {DateTexte::ecrireNombreClasseur(-0.0), "0"},
        {DateTexte::ecrireNombreClasseur(1.5e-5), "1.5E-05"},
        {DateTexte::ecrireNombreClasseur(0.1 + 0.2), "0.3"},
        // Dates: alone at midnight, else with their time.
        {DateTexte::ecrire(QDateTime(QDate(2026, 3, 1), QTime(0, 0))), "01/03/2026"},
        {DateTexte::ecrire(QDate(2026, 3, 1), QTime(7, 5)), "01/03/2026 07:05:00"},
        {DateTexte::ecrireAvecHeure(QDateTime(QDate(2026, 3, 1), QTime(0, 0))), "01/03/2026 00:00:00"},
        {DateTexte::ecrire(QDateTime()), ""},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.ecrit, QString::fromUtf8(c.attendu));
    EXPECT_EQ(DateTexte::lireDateHeure(QStringLiteral(" 01/03/2026 07:05 ")),
              QDateTime(QDate(2026, 3, 1), QTime(7, 5)));
    EXPECT_EQ(DateTexte::lireDateHeure(QStringLiteral("01/03/2026")),
              QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
    EXPECT_FALSE(DateTexte::lireDateHeure(QStringLiteral("2026-03-01")).isValid());
}

// A number shown and then taken as a number (a report's totals, money past the cents' range) is the one its
// text gives, rounded as the double's digits round (a half away from zero); never -0, and what is no finite
// number comes back as it is. A whole number's digits, the least and the greatest too.
TEST(DateTexte, NumbersAsTheirTextGivesThem) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double relu;
        double attendu;
    } cas[] = {
        {DateTexte::arrondiDecimal(2.675, 2), 2.67}, // its double lies below
        {DateTexte::arrondiDecimal(-2.675, 2), -2.67},
        {DateTexte::arrondiDecimal(0.125, 2), 0.13},
        {DateTexte::arrondiDecimal(-2.5, 0), -3},
        {DateTexte::arrondiDecimal(1e300, 2), 1e300},
        {DateTexte::arrondiDecimal(-inf, 2), -inf},
        {DateTexte::arrondiNombre(0.1 + 0.2), 0.3},
        {DateTexte::arrondiNombre(-123456789.123456789), -123456789.123457},
        {DateTexte::arrondiNombre(1e300), 1e300},
        {DateTexte::arrondiNombre(inf), inf},
    };
    for (const auto& c : cas)
        EXPECT_EQ(c.relu, c.attendu);
    for (const double zero : {DateTexte::arrondiDecimal(-0.0, 2), DateTexte::arrondiDecimal(-0.004, 2),
                              DateTexte::arrondiNombre(-0.0)}) {
        EXPECT_EQ(zero, 0);
        EXPECT_FALSE(std::signbit(zero));
    }
    EXPECT_TRUE(std::isnan(DateTexte::arrondiDecimal(nan, 2)));
    EXPECT_TRUE(std::isnan(DateTexte::arrondiNombre(nan)));

    EXPECT_EQ(DateTexte::ecrireEntier(0), QStringLiteral("0"));
    EXPECT_EQ(DateTexte::ecrireEntier(-42), QStringLiteral("-42"));
    EXPECT_EQ(DateTexte::ecrireEntier(std::numeric_limits<qint64>::min()),
              QStringLiteral("-9223372036854775808"));
    EXPECT_EQ(DateTexte::ecrireEntier(std::numeric_limits<qint64>::max()),
              QStringLiteral("9223372036854775807"));
}

// The regional settings: LC_ALL, else the category's own variable, else LANG; the C and POSIX locales
// name none, and none is French.
TEST(DateTexte, RegionalSettingsNameTheSeparatorAndTheDays) {
    VariablesLocale env;
    const auto reglages = [] {
        return DateTexte::separateurRegional() + u' ' + DateTexte::nomJour(1) + u' ' + DateTexte::nomJour(7);
    };
    env.poser(nullptr, nullptr, nullptr, "C.UTF-8");
    EXPECT_EQ(reglages(), QStringLiteral(", lundi dimanche"));
    for (const char* aucune : {"", "C", "C.utf8", "POSIX"}) {
        env.poser(aucune, aucune, aucune, aucune);
        EXPECT_EQ(reglages(), QStringLiteral(", lundi dimanche")) << aucune;
    }
    env.poser("en_GB.UTF-8", "fr_FR.UTF-8", "de_DE.UTF-8", nullptr);
    EXPECT_EQ(reglages(), QStringLiteral(". Monday Sunday"));
    env.poser("C.UTF-8", "en_US.UTF-8", nullptr, "de_DE@euro");
    EXPECT_EQ(reglages(), QStringLiteral(". Montag Sonntag"));
    EXPECT_EQ(DateTexte::localeNommee(DateTexte::Rubrique::Nombres), QStringLiteral("en_US.UTF-8"));
    EXPECT_EQ(DateTexte::localeNommee(DateTexte::Rubrique::Dates), QStringLiteral("de_DE@euro"));
    env.poser(nullptr, nullptr, "nl_NL.UTF-8", "POSIX");
    EXPECT_EQ(reglages(), QStringLiteral(", maandag zondag"));
}
