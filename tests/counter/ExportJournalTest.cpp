/*
 * Checks the CSV files that ConsoAutreMethode and ExporterRetoursCSV write, as parameterized tests
 * over a test database. Each test seeds Ventes, DetailVente or Retour rows, runs an export into
 * consoQuorel.csv in the database folder, and compares the file byte for byte. VersionBase,
 * OptionVersionGSM and SeparateurDecimal in the global state choose the layout, so the fixture
 * saves them when it is built and puts them back in TearDown. A test journal created in SetUp
 * collects the errors the exports log, and the tests check it as well.
 */
#include "BaseDeTest.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "counter/ExportJournal.h"
#include "db/Valeurs.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ExportJournal;

namespace {

// Parses "yyyy-MM-dd HH:mm:ss" text into the value the database layer binds for a date; text that
// does not parse gives an invalid QDateTime.
QVariant date(const char* texte) {
    return Valeurs::valeurDate(
        QDateTime::fromString(QLatin1String(texte), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}
// A null QVariant typed as QString, so the bound parameter is a text NULL rather than an untyped
// one.
QVariant nulTexte() {
    return QVariant(QMetaType::fromType<QString>());
}
// A default QDateTime is invalid, which gives the null date used for returns without a withdrawal
// date.
QVariant nulDate() {
    return Valeurs::valeurDate(QDateTime());
}

// Header of layout 15; layout 16 appends ";NoAffaire", and the tests add the CRLF line ending
// themselves.
const QByteArray Entete = "NumVente;LaDate;Utilisateur;Nom;Prenom;Reference;Designation;Quantite;NomFamille;"
                          "RefFournisseur;NomService;NomSite;NoMachine;Total";

} // namespace

class ExportJournalBase : public TestAvecBase {
protected:
    // The base setup can skip or fail, for example when no database is available; returning early
    // keeps the journal from being created in a folder that does not exist.
    void SetUp() override {
        TestAvecBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The journal must exist before any export runs, or the failure test would find nothing
        // logged.
        ASSERT_TRUE(m_journal.creer(base().dossier()));
        fichier = QDir(base().dossier()).filePath(QStringLiteral("consoQuorel.csv"));
    }
    // Settings are restored before the base teardown, so the next test starts from the values seen
    // at construction.
    void TearDown() override {
        EtatGlobal& g = Global();
        g.VersionBase = m_version;
        g.OptionVersionGSM = m_gsm;
        g.SeparateurDecimal = m_separateur;
        TestAvecBase::TearDown();
    }
    // Inserts a withdrawal header of TypeMouvement 3 with badge "B" plus its number, so sale 4
    // gets "B4", the third field of its CSV line.
    void vente(qint64 numero, const char* laDate, const QVariant& nom, const QVariant& prenom, double total,
               int machine = 1, const QVariant& affaire = nulTexte()) {
        cnx().executer(
            QStringLiteral("INSERT INTO Ventes (NumVente, LaDate, Utilisateur, Nom, Prenom, "
                           "TypeMouvement, Total, NoMachine, NoAffaire) VALUES (?, ?, ?, ?, ?, 3, ?, ?, ?)"),
            {numero, date(laDate), QStringLiteral("B%1").arg(numero), nom, prenom, total, machine, affaire});
    }
    // Fixes Quantite 2, NomFamille Mains, RefFournisseur RF-1, a NULL NomService and NomSite Nord,
    // which is why every expected line contains ";2;Mains;RF-1;;Nord;".
    void ligne(qint64 numero, qint64 reference, const QVariant& designation, int machine = 1) {
        cnx().executer(
            QStringLiteral("INSERT INTO DetailVente (NumVente, Reference, Designation, Quantite, NomFamille, "
                           "RefFournisseur, NomService, NomSite, NoMachine) VALUES (?, ?, ?, 2, 'Mains', "
                           "'RF-1', NULL, 'Nord', ?)"),
            {numero, reference, designation, machine});
    }
    // An unreadable file yields "<absent>", so a byte comparison fails with a visible marker
    // rather than empty text.
    QByteArray lire() const {
        QFile f(fichier);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }
    QStringList journal() { return m_journal.lignes(); }

    QString fichier;

private:
    JournalDeTest m_journal;
    // These initializers run when the fixture is built, before SetUp and before any test changes
    // the globals.
    qint32 m_version = Global().VersionBase;
    bool m_gsm = Global().OptionVersionGSM;
    QString m_separateur = Global().SeparateurDecimal;
};

class ExportJournalTest : public ExportJournalBase {};

TEST_P(ExportJournalTest, JournalOfThePeriodInItsOrderFormatsAndCodePage) {
    EtatGlobal& g = Global();
    g.VersionBase = 15;
    g.OptionVersionGSM = false;
    g.SeparateurDecimal = QStringLiteral(",");
    // The designation holds a quote and a semicolon and is 150 characters long; the expected line
    // keeps all of it, quoted with the inner quotes doubled.
    const QString longue = QStringLiteral("Gant \"Pro\"; taille 9 ") + QString(129, u'x');
    ASSERT_EQ(longue.size(), 150);
    // Sale 4 at 23:59:30 on the last day is exported, while sale 3 at 23:59:59 on that day and
    // sale 5 one second before the first day are left out.
    vente(4, "2026-06-20 23:59:30", QStringLiteral("Martin"), QStringLiteral("Luc"), 7, 1,
          QStringLiteral("AF-7"));
    vente(1, "2026-06-10 00:00:00", QStringLiteral("Dupont"), nulTexte(), 3.75);
    // Sale 2 is on machine 2 but its lines are on machine 1: layout 15 still exports them, and
    // layout 16 with machines drops them.
    vente(2, "2026-06-15 12:00:00", QStringLiteral("Cœur"), QStringLiteral("Zoé"), 1234.5, 2);
    vente(3, "2026-06-20 23:59:59", QStringLiteral("Après"), QStringLiteral("Non"), 1);
    vente(5, "2026-06-09 23:59:59", QStringLiteral("Avant"), QStringLiteral("Non"), 1);
    ligne(1, 10, QStringLiteral("Gants été"));
    ligne(2, 20, QStringLiteral("A;B"), 1);
    ligne(2, 21, nulTexte(), 1);
    ligne(4, 40, longue);
    ligne(3, 30, QStringLiteral("hors"));
    ligne(5, 50, QStringLiteral("hors"));

    ConsoAutreMethode(cnx(), fichier, QDate(2026, 6, 10), QDate(2026, 6, 20));
    // A time of exactly midnight prints as the date alone, and 3.75 takes the comma separator; the
    // expected lines spell accented letters as code-page bytes.
    const QByteArray l1 = "1;10/06/2026;B1;Dupont;;10;Gants \xe9t\xe9;2;Mains;RF-1;;Nord;1;3,75\r\n";
    // Each detail line repeats its sale's header fields; the NULL designation becomes an empty
    // field and "A;B" is quoted.
    const QByteArray l2 = "2;15/06/2026 12:00:00;B2;C\x9c"
                          "ur;Zo\xe9;20;\"A;B\";2;Mains;RF-1;;Nord;1;1234,5\r\n"
                          "2;15/06/2026 12:00:00;B2;C\x9c"
                          "ur;Zo\xe9;21;;2;Mains;RF-1;;Nord;1;1234,5\r\n";
    const QByteArray l4 = "4;20/06/2026 23:59:30;B4;Martin;Luc;40;\"Gant \"\"Pro\"\"; taille 9 " +
                          QByteArray(129, 'x') + "\";2;Mains;RF-1;;Nord;1;7\r\n";
    EXPECT_EQ(lire(), Entete + "\r\n" + l1 + l2 + l4);

    // From layout 16 the job code ends each line; with machines, lines match their withdrawal's machine.
    g.VersionBase = 16;
    // With machines on, only lines whose NoMachine matches their sale's are kept; an empty
    // NoAffaire still ends its line with a separator.
    g.OptionVersionGSM = true;
    g.SeparateurDecimal = QStringLiteral(".");
    ConsoAutreMethode(cnx(), fichier, QDate(2026, 6, 10), QDate(2026, 6, 20));
    EXPECT_EQ(lire(), Entete + ";NoAffaire\r\n" +
                          "1;10/06/2026;B1;Dupont;;10;Gants \xe9t\xe9;2;Mains;RF-1;;Nord;1;3.75;\r\n" +
                          "4;20/06/2026 23:59:30;B4;Martin;Luc;40;\"Gant \"\"Pro\"\"; taille 9 " +
                          QByteArray(129, 'x') + "\";2;Mains;RF-1;;Nord;1;7;AF-7\r\n");

    // A period without withdrawals: the header alone.
    ConsoAutreMethode(cnx(), fichier, QDate(2025, 1, 1), QDate(2025, 1, 31));
    // A period with no rows gives the header only, and the empty journal shows that nothing was
    // logged.
    EXPECT_EQ(lire(), Entete + ";NoAffaire\r\n");
    EXPECT_TRUE(journal().isEmpty());
}

// Amounts rounded to four decimals in their shortest text, signs and zeros, huge amounts, times just past
// midnight and negative whole numbers, each as the file has always written them.
TEST_P(ExportJournalTest, AmountsTimesAndNumbersKeepTheirText) {
    EtatGlobal& g = Global();
    g.VersionBase = 15;
    g.OptionVersionGSM = false;
    g.SeparateurDecimal = QStringLiteral(",");
    // Rounding is to four decimals: 0.00004 and -0.00004 both print "0" with no sign, and
    // -1234.56789 prints "-1234,5679".
    const std::pair<double, const char*> montants[] = {{-0.5, "-0,5"},
                                                       {0.00004, "0"},
                                                       {-0.00004, "0"},
                                                       {12.3456, "12,3456"},
                                                       {-1234.56789, "-1234,5679"},
                                                       {100, "100"},
                                                       {-7, "-7"},
                                                       {0.1, "0,1"},
                                                       {123456789012.5, "123456789012,5"}};
    QByteArray attendu = Entete + "\r\n";
    qint64 numero = 0;
    for (const auto& [montant, texte] : montants) {
        ++numero;
        // Zero-pads the number into the seconds, so sale 3 falls at 00:00:03; each time is just
        // past midnight and keeps its time part.
        const QByteArray seconde = QByteArray::number(numero).rightJustified(2, '0');
        vente(numero, ("2026-06-15 00:00:" + seconde).constData(), QStringLiteral("N"), QStringLiteral("P"),
              montant);
        // Leaves Designation and the text columns NULL and uses a negative reference, a quantity
        // of -3 and the smallest 32-bit machine number, giving the empty fields of
        // ";;-3;;;;;-2147483648;".
        cnx().executer(QStringLiteral("INSERT INTO DetailVente (NumVente, Reference, Quantite, NoMachine) "
                                      "VALUES (?, ?, -3, -2147483648)"),
                       {numero, -numero});
        attendu += QByteArray::number(numero) + ";15/06/2026 00:00:" + seconde + ";B" +
                   QByteArray::number(numero) + ";N;P;-" + QByteArray::number(numero) +
                   ";;-3;;;;;-2147483648;" + texte + "\r\n";
    }
    // A period whose first and last days are equal still covers that whole day.
    ConsoAutreMethode(cnx(), fichier, QDate(2026, 6, 15), QDate(2026, 6, 15));
    EXPECT_EQ(lire(), attendu);
}

// A name the code page lacks, met among the first lines or after pieces already written in the page: the
// whole file in UTF-8 after a byte-order mark, every letter kept; the page again once the names fit. The
// rows are read once unless the name comes after pieces written in the page.
TEST_P(ExportJournalTest, NamesOutsideTheCodePageWrittenInUtf8) {
    EtatGlobal& g = Global();
    g.VersionBase = 15;
    g.OptionVersionGSM = false;
    g.SeparateurDecimal = QStringLiteral(",");
    // Both names hold letters outside the code page and are met in the first rows, so the whole
    // file is UTF-8 after a byte-order mark.
    vente(1, "2026-06-10 08:00:00", QStringLiteral("Wiśniewski"), QStringLiteral("Łukasz"), 2);
    vente(2, "2026-06-11 08:00:00", QStringLiteral("Lefèvre"), QStringLiteral("Hélène"), 3);
    ligne(1, 10, QStringLiteral("Gants été"));
    ligne(2, 20, QStringLiteral("Bottes"));
    const QByteArray Bom = "\xEF\xBB\xBF";
    const QString lignes =
        QStringLiteral("1;10/06/2026 08:00:00;B1;Wiśniewski;Łukasz;10;Gants été;2;Mains;RF-1;;Nord;1;2\r\n"
                       "2;11/06/2026 08:00:00;B2;Lefèvre;Hélène;20;Bottes;2;Mains;RF-1;;Nord;1;3\r\n");
    // Counts the queries one export runs, which tells whether the rows were read once or twice.
    const auto lectures = [&](const QDate& debut, const QDate& fin) {
        const quint64 avant = Connexion::nombreRequetes();
        ConsoAutreMethode(cnx(), fichier, debut, fin);
        return Connexion::nombreRequetes() - avant;
    };
    EXPECT_EQ(lectures(QDate(2026, 6, 10), QDate(2026, 6, 11)), 1u);
    EXPECT_EQ(lire(), Bom + Entete + "\r\n" + lignes.toUtf8());

    // Far enough down the file (over a million characters) that pieces in the page are already written.
    const QString longue = QString(10000, u'é');
    {
        // One transaction around the 220 inserts.
        TransactionEcriture t(cnx());
        for (int n = 3; n <= 112; ++n) {
            vente(n, "2026-06-12 08:00:00", QStringLiteral("Lefèvre"), QStringLiteral("Hélène"), 1);
            ligne(n, n, longue);
        }
        t.valider();
    }
    vente(113, "2026-06-13 08:00:00", QStringLiteral("Łukasz"), QStringLiteral("Zoé"), 1);
    ligne(113, 113, QStringLiteral("Fin"));
    // A name outside the page met after pieces were written forces a second read of the rows.
    EXPECT_EQ(lectures(QDate(2026, 6, 12), QDate(2026, 6, 13)), 2u);
    const QByteArray octets = lire();
    ASSERT_TRUE(octets.startsWith(Bom + Entete + "\r\n"));
    const QString texte = QString::fromUtf8(octets.mid(Bom.size()));
    const QStringList lignesLues = texte.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(std::count_if(lignesLues.begin(), lignesLues.end(),
                            [&](const QString& l) { return l.section(u';', 6, 6) == longue; }),
              110);
    EXPECT_TRUE(texte.endsWith(
        QStringLiteral("113;13/06/2026 08:00:00;B113;Łukasz;Zoé;113;Fin;2;Mains;RF-1;;Nord;1;1\r\n")));
    // Neither '?' nor the replacement character may appear, so every letter survived the switch to
    // UTF-8.
    EXPECT_FALSE(texte.contains(u'?') || texte.contains(QChar::ReplacementCharacter));

    // Sale 2 alone fits the code page, so the file goes back to the page with no byte-order mark.
    EXPECT_EQ(lectures(QDate(2026, 6, 11), QDate(2026, 6, 11)), 1u);
    EXPECT_EQ(
        lire(),
        Entete + "\r\n2;11/06/2026 08:00:00;B2;Lef\xe8vre;H\xe9l\xe8ne;20;Bottes;2;Mains;RF-1;;Nord;1;3\r\n");
    EXPECT_TRUE(journal().isEmpty());
}

TEST_P(ExportJournalTest, FailuresLeaveNoHalfFileAndTheJournalOnesAreLogged) {
    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(fichier));
    try {
        ConsoAutreMethode(cnx(), fichier, QDate(2026, 6, 1), QDate(2026, 6, 30));
        ADD_FAILURE() << "no error";
    } catch (const ErreurExecution& e) {
        EXPECT_EQ(e.numero(), ErreurExecution::PathFileAccess);
    }
    ASSERT_EQ(journal().size(), 1);
    // The logged entry starts with the method name and the error number.
    EXPECT_TRUE(journal().first().startsWith(QStringLiteral("ConsoAutreMethode|N°: 75 ")))
        << journal().first().toStdString();
    ASSERT_TRUE(QDir(fichier).removeRecursively());

    // A database failure keeps the previous export whole; the returns log nothing of their own.
    {
        // An earlier export whose content must survive a later failure.
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ancien");
    }
    // Dropping Retour makes the returns export fail at its query.
    cnx().executer(QStringLiteral("DROP TABLE Retour"));
    EXPECT_THROW(ExporterRetoursCSV(cnx(), fichier), ErreurExecution);
    EXPECT_EQ(lire(), "ancien");
    // The returns failure adds no entry to the journal, so its count stays at 1.
    EXPECT_EQ(journal().size(), 1);
    // Only the target file matches the pattern, so no side file is left behind.
    EXPECT_EQ(QDir(base().dossier()).entryList({QStringLiteral("consoQuorel.csv*")}, QDir::Files),
              QStringList{QStringLiteral("consoQuorel.csv")});
}

TEST_P(ExportJournalTest, ReturnsEveryRowNewestWithdrawalFirstAndUndatedLast) {
    Global().SeparateurDecimal = QStringLiteral(",");
    // Inserts one return and gives back the Noligne that the database generated.
    auto retour = [&](const QVariant& retrait, const QString& designation) {
        return Valeurs::lireEntier(cnx().valeurUnique(
            QStringLiteral(
                "INSERT INTO Retour (ReferenceArticle, RefFournisseur, Designation, CodBar, "
                "NomFamille, Utilisateur, NomUser, PrenomUser, NomService, NomSite, Profile, Image, "
                "LaDateRetrait, LaDateRetour, NoMachine, Ticket) VALUES (12, 'RF', ?, '3700', 'Mains', "
                "'B1', 'Dupont', NULL, 'Atelier', 'Nord', 'P1', 'img', ?, ?, 3, 'T9') RETURNING Noligne"),
            {designation, retrait, date("2026-07-01 08:00:00")}));
    };
    const qint64 vieux = retour(date("2025-01-02 10:30:00"), QStringLiteral("vieux"));
    const qint64 sansDate = retour(nulDate(), QStringLiteral("sans date"));
    // A withdrawal at midnight prints as the date alone, unlike the 10:30 one.
    const qint64 recent = retour(date("2026-06-20 00:00:00"), QStringLiteral("récent"));
    const qint64 sansDate2 = retour(nulDate(), QStringLiteral("sans;date"));

    ExporterRetoursCSV(cnx(), fichier);
    auto ligne = [](qint64 n, const QByteArray& designation, const QByteArray& retrait) {
        return QByteArray::number(n) + ";12;RF;" + designation +
               ";3700;Mains;B1;Dupont;;Atelier;Nord;P1;img;" + retrait + ";01/07/2026 08:00:00;3;T9\r\n";
    };
    // Dated returns come newest withdrawal first, and undated ones last in the order they were
    // inserted; "sans;date" is quoted for its semicolon.
    EXPECT_EQ(lire(),
              "Noligne;ReferenceArticle;RefFournisseur;Designation;CodBar;NomFamille;Utilisateur;NomUser;"
              "PrenomUser;NomService;NomSite;Profile;Image;LaDateRetrait;LaDateRetour;NoMachine;Ticket\r\n" +
                  ligne(recent,
                        "r\xe9"
                        "cent",
                        "20/06/2026") +
                  ligne(vieux, "vieux", "02/01/2025 10:30:00") + ligne(sansDate, "sans date", "") +
                  ligne(sansDate2, "\"sans;date\"", ""));
}

DORVANE_SUR_CHAQUE_BASE(ExportJournalTest);
