#include "db/Valeurs.h"

#include <QDateTime>
#include <QVariant>
#include <algorithm>
#include <ctime>
#include <gtest/gtest.h>
#include <optional>

namespace {

// TZ for the test's length, as it was afterwards.
class ZoneDuTest {
public:
    explicit ZoneDuTest(const char* zone) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneDuTest() {
        if (m_avant)
            qputenv("TZ", *m_avant);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    std::optional<QByteArray> m_avant =
        qEnvironmentVariableIsSet("TZ") ? std::optional<QByteArray>(qgetenv("TZ")) : std::nullopt;
};

// The same moment told the same way: wall clock, instant and kind of time.
void memeDate(const QDateTime& lu, const QDateTime& attendu, const QString& texte) {
    ASSERT_EQ(lu.isValid(), attendu.isValid()) << texte.toStdString();
    if (!attendu.isValid())
        return;
    EXPECT_EQ(lu.date(), attendu.date()) << texte.toStdString();
    EXPECT_EQ(lu.time(), attendu.time()) << texte.toStdString();
    EXPECT_EQ(lu.toMSecsSinceEpoch(), attendu.toMSecsSinceEpoch()) << texte.toStdString();
    EXPECT_EQ(lu.timeSpec(), attendu.timeSpec()) << texte.toStdString();
}

} // namespace

// Every shape the backends and other programs give, read by the reader as lireDate reads it one at a time;
// what is no date is Null, never a wrong date.
TEST(LecteurDates, ReadsEveryShapeAsTheGeneralReader) {
    ZoneDuTest zone("Europe/Paris");
    const QList<QVariant> valeurs = {
        QStringLiteral("2024-03-01 10:00:00"), QStringLiteral("2024-03-01T10:00:00"),
        QStringLiteral("2024-03-01 10:00:00.123"), QStringLiteral("2024-03-01 10:00:00,5"),
        QStringLiteral("2024-03-01"), QStringLiteral("2024-03-01 10:00"),
        QStringLiteral("2024-03-01T10:00:00Z"), QStringLiteral(" 2024-07-14 23:59:59+02:00 "),
        QStringLiteral("1969-07-21 02:56:00"), QStringLiteral("2040-07-01 12:00:00"),
        // A PostgreSQL timestamp comes typed, in local time or with its wall clock in UTC.
        QDateTime(QDate(2024, 7, 1), QTime(12, 0, 0, 500)),
        QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::UTC), QDate(2024, 3, 31),
        // No date.
        QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("2024-03-01 24:00:00"),
        QStringLiteral("01/03/2024 10:00:00"), QStringLiteral("2024-03-01x"),
        QStringLiteral("2024-03-01 10:00:00."), QString(), QStringLiteral(""), QVariant(),
        QVariant(QMetaType::fromType<QString>())};
    // Twice: a day met again is read from its kept offset.
    Valeurs::LecteurDates lecteur;
    for (int fois = 0; fois < 2; ++fois) {
        for (const QVariant& v : valeurs) {
            const std::string texte = v.toString().toStdString();
            memeDate(lecteur.lire(v), Valeurs::lireDate(v), v.toString());
            const QVariant lu = lecteur.valeur(v);
            EXPECT_EQ(lu.metaType(), QMetaType::fromType<QDateTime>()) << texte;
            EXPECT_EQ(lu, Valeurs::normaliser(v, Valeurs::TypeColonne::DateHeure)) << texte;
        }
    }
}

// A year of times in Paris, every 20 minutes and every minute of the nights summer time begins and ends,
// read as Qt's own reader reads them (the hour that does not exist: as written, at the winter offset). The
// days are met out of order, and with days that share the reader's slots with others (1024 days apart),
// among them changes of 2026 and 2027.
TEST(LecteurDates, AYearInParisReadsAsQtAcrossTheChangesOfTime) {
    ZoneDuTest zone("Europe/Paris");
    QList<QDateTime> moments;
    const auto toutesLes = [&](const QDate& debut, const QDate& fin, int secondes) {
        for (QDateTime m(debut, QTime(0, 0), Qt::UTC); m.date() < fin; m = m.addSecs(secondes))
            moments << m;
    };
    toutesLes(QDate(2024, 1, 1), QDate(2025, 1, 1), 1200);
    for (const QDate& jour :
         {QDate(2026, 10, 25), QDate(2027, 1, 19), QDate(2027, 3, 28), QDate(2027, 8, 17)})
        toutesLes(jour, jour.addDays(1), 1200);
    for (const QDate& jour : {QDate(2024, 3, 31), QDate(2024, 10, 27)})
        toutesLes(jour, jour.addDays(1), 60);
    std::sort(moments.begin(), moments.end(), [](const QDateTime& a, const QDateTime& b) {
        return a.time() != b.time() ? a.time() < b.time() : a.date() < b.date();
    });
    Valeurs::LecteurDates lecteur;
    int sautees = 0;
    for (const QDateTime& m : moments) {
        const QString texte = Valeurs::texteDate(m);
        const QDateTime qt = QDateTime::fromString(texte, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDateTime lu = lecteur.lire(texte);
        if (qt.isValid()) {
            memeDate(lu, qt, texte);
        } else {
            ++sautees;
            EXPECT_EQ(Valeurs::texteDate(lu), texte);
            EXPECT_EQ(lu.offsetFromUtc(), 3600) << texte.toStdString();
        }
        if (HasFailure())
            return;
    }
    EXPECT_EQ(sautees, 60 + 3 + 3); // 02:00 to 02:59 on 31 March 2024 by the minute and by 20 minutes, 2027
}

// Offsets are the zone's in force when a reader meets the day: a reader made after a change of TZ reads the
// new zone's times, as Qt does, even when nothing told the C library of the change.
TEST(LecteurDates, AReaderReadsInTheZoneInForce) {
    ZoneDuTest zone("UTC");
    const QString ete = QStringLiteral("2024-07-01 12:00:00");
    EXPECT_EQ(Valeurs::LecteurDates().lire(ete).offsetFromUtc(), 0);
    qputenv("TZ", "Europe/Paris");
    Valeurs::LecteurDates paris;
    EXPECT_EQ(paris.lire(ete).offsetFromUtc(), 7200);
    EXPECT_EQ(paris.lire(QStringLiteral("2024-12-01 12:00:00")).offsetFromUtc(), 3600);
    EXPECT_EQ(paris.lire(ete).toMSecsSinceEpoch(),
              QDateTime(QDate(2024, 7, 1), QTime(12, 0)).toMSecsSinceEpoch());
}
