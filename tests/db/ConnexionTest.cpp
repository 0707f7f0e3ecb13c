/*
 * Tests for the database layer: opening files and servers, LIKE and equality matching, value types
 * read back, transactions ending on failure or a refused COMMIT, error texts that leave out bound
 * values, dates under a foreign time zone, backslashes, NUL characters and streamed reads. The
 * tests that need a database belong to the ConnexionBase fixture, get their connection through
 * cnx() and base(), and branch on estSQLite() where SQLite and PostgreSQL differ. Error cases are
 * checked through ErreurExecution's number and description. The last two tests call the Valeurs
 * helpers alone, with no database.
 */
#include "BaseDeTest.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The number of the failure, or 0 when the call succeeded.
template <typename F> qint64 numeroErreur(F&& f) {
    // Only ErreurExecution is caught here; any other exception thrown by f leaves this helper and
    // reaches the test, where gtest reports it as a failure.
    try {
        f();
    } catch (const ErreurExecution& e) {
        return e.numero();
    }
    return 0;
}

} // namespace

TEST(Connexion, RefusesMissingOrForeignFilesWithoutCreatingOrChangingThem) {
    QTemporaryDir dossier;
    ParametresConnexion p;
    p.dossier = dossier.path();
    p.base = QStringLiteral("VEZ");
    // creer is not yet set, so opening a file that does not exist must fail with BaseInaccessible,
    // and the next check shows no file was left behind.
    EXPECT_EQ(numeroErreur([&] { Connexion c(p); }), ErreurExecution::BaseInaccessible);
    EXPECT_FALSE(QFile::exists(Connexion::cheminFichier(p.dossier, p.base)));

    const QByteArray texte = "Ceci n'est pas une base SQLite, juste du texte.\n";
    QFile f(Connexion::cheminFichier(p.dossier, p.base));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texte);
    f.close();
    // The file exists but is plain text. The open must refuse it, and reading it back proves the
    // refused open left its bytes untouched.
    EXPECT_EQ(numeroErreur([&] { Connexion c(p); }), ErreurExecution::BaseInaccessible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), texte);

    // A name with blanks and URI characters is a file name like another.
    p.base = QStringLiteral("Base #1 ?100%");
    // With creer set, the missing file is created. The name holds '#', '?' and '%', and the check
    // on cheminFichier shows it reached the disk under that exact name.
    p.creer = true;
    EXPECT_EQ(numeroErreur([&] { Connexion c(p); }), 0);
    EXPECT_TRUE(QFile::exists(Connexion::cheminFichier(p.dossier, p.base)));
}

// A text with no colon is the whole host and gets port 5432. "srv:6543" splits into "srv" and
// 6543. The socket folder "/tmp/dorvane-pg.x" has no colon either, so it is kept whole with the
// default port.
TEST(Connexion, ServerTextGivesHostAndPort) {
    QString hote;
    int port = 0;
    decomposerServeur(QStringLiteral("srv"), &hote, &port);
    EXPECT_EQ(hote, QStringLiteral("srv"));
    EXPECT_EQ(port, 5432);
    decomposerServeur(QStringLiteral("srv:6543"), &hote, &port);
    EXPECT_EQ(hote, QStringLiteral("srv"));
    EXPECT_EQ(port, 6543);
    decomposerServeur(QStringLiteral("/tmp/dorvane-pg.x"), &hote, &port);
    EXPECT_EQ(hote, QStringLiteral("/tmp/dorvane-pg.x"));
    EXPECT_EQ(port, 5432);
}

TEST(Connexion, UnreachableOrRefusingServerIsBaseInaccessible) {
    ParametresConnexion p;
    p.serveur = QStringLiteral("/nonexistent-socket-folder:5999");
    p.base = QStringLiteral("VEZ");
    p.utilisateur = QStringLiteral("sa");
    // Nobody there: the layer's sentence, without the socket or the driver's words.
    for (const QString& serveur : {p.serveur, QStringLiteral("127.0.0.1:1")}) {
        p.serveur = serveur;
        try {
            Connexion c(p);
            ADD_FAILURE() << "opened " << serveur.toStdString();
        } catch (const ErreurExecution& e) {
            EXPECT_EQ(e.numero(), ErreurExecution::BaseInaccessible);
            EXPECT_EQ(
                e.description(),
                QStringLiteral("Le serveur de base de données ne répond pas : réessayez dans un instant."));
        }
    }

    // A server that answers and refuses keeps its reason.
    ParametresConnexion pg;
    // When no PostgreSQL test server is available, the test ends here. The unreachable-server
    // checks above still ran.
    if (!serveurPostgreSQLDeTest(&pg))
        return;
    pg.base = QStringLiteral("base_qui_n_existe_pas");
    try {
        Connexion c(pg);
        ADD_FAILURE() << "opened a missing database";
    } catch (const ErreurExecution& e) {
        EXPECT_EQ(e.numero(), ErreurExecution::BaseInaccessible);
        // A server that answers but refuses the connection must have its reason kept in the
        // description, which names the missing database.
        EXPECT_TRUE(e.description().contains(pg.base)) << e.description().toStdString();
    }
}

// An empty fixture. The tests below are parameterised over the backends through TestAvecBase.
class ConnexionBase : public TestAvecBase {};

// The six names test case folding, a quote, and a '%' that must stay literal once escaped.
TEST_P(ConnexionBase, LikeFoldsEveryLetterKeepsAccentsAndEscapes) {
    for (const QString& nom :
         {QStringLiteral("ÉLODIE"), QStringLiteral("Élodie"), QStringLiteral("elodie"),
          QStringLiteral("O'Neil"), QStringLiteral("50% off"), QStringLiteral("500 off")})
        cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {nom});
    auto compter = [&](const QString& motif) {
        return cnx()
            .valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE NomSite LIKE ? ESCAPE '\\'"),
                          {motif})
            .toLongLong();
    };
    EXPECT_EQ(compter(Valeurs::echapperLike(QStringLiteral("élodie"))), 2);
    EXPECT_EQ(compter(Valeurs::echapperLike(QStringLiteral("o'neil"))), 1);
    EXPECT_EQ(compter(Valeurs::echapperLike(QStringLiteral("50% off"))), 1);
    // Left unescaped, '%' is a wildcard, so "50% off" matches both "50% off" and "500 off" (the
    // '%' covers "0"). The escaped pattern above matched only one row.
    EXPECT_EQ(compter(QStringLiteral("50% off")), 2);
    // Folding covers accented capitals but keeps the accent. "%LODIE" matches ÉLODIE, Élodie and
    // elodie, which gives 3. "é%" matches only the two names that start with É or é, which gives
    // 2.
    EXPECT_EQ(compter(QStringLiteral("%LODIE")), 3);
    EXPECT_EQ(compter(QStringLiteral("é%")), 2);
    // Equality is without regard to case too.
    EXPECT_EQ(cnx()
                  .valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE NomSite = ?"),
                                {QStringLiteral("o'NEIL")})
                  .toLongLong(),
              1);
}

TEST_P(ConnexionBase, ValuesReadBackWithTheSameTypesOnBothBackends) {
    cnx().executer(
        QStringLiteral(
            "INSERT INTO ArticleEnStock (Reference, Designation, QteEnStock, PrixAchatUnit, DateCreation) "
            "VALUES (?, ?, ?, ?, ?)"),
        {qint64(123456789012LL), QStringLiteral("Gant"), 5, Valeurs::valeurMonnaie(12.345678),
         Valeurs::valeurDate(QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5)))});
    // This second row sets only Reference, so every other column stays Null. Sorting by Reference
    // DESC puts 123456789012 first and this row second.
    cnx().executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference) VALUES (?)"), {2});
    Recordset rs;
    rs.Open(cnx(),
            QStringLiteral(
                "SELECT Reference, Designation, QteEnStock, PrixAchatUnit, DateCreation FROM ArticleEnStock "
                "ORDER BY Reference DESC"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field(0).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(rs.Field(0).toLongLong(), 123456789012LL);
    EXPECT_EQ(rs.Field(1).metaType().id(), QMetaType::QString);
    EXPECT_EQ(rs.Field(2).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(rs.Field(3).metaType().id(), QMetaType::Double);
    // Money is stored to four decimals: valeurMonnaie(12.345678) reads back as 12.3457 on both
    // backends.
    EXPECT_DOUBLE_EQ(rs.Field(3).toDouble(), 12.3457);
    EXPECT_EQ(rs.Field(4).metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(rs.Field(4).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 30, 5)));
    rs.MoveNext();
    // Nulls stay Null, typed as the column.
    EXPECT_TRUE(rs.Field(3).isNull());
    EXPECT_TRUE(rs.Field(4).isNull());
    // A Null date still carries QDateTime as its type, so code can rely on a column's type whether
    // or not the value is Null.
    EXPECT_EQ(rs.Field(4).metaType().id(), QMetaType::QDateTime);

    // Flags, in the rights database.
    ParametresConnexion droits = base().parametres();
    // The rights database uses the same connection parameters with a different base name, taken
    // from Global().NomBaseDroits.
    droits.base = Global().NomBaseDroits;
    Connexion d(droits);
    d.executer(QStringLiteral("INSERT INTO Gestionnaire (Utilisateur, Salarie, Comptoir) VALUES (?, ?, ?)"),
               {QStringLiteral("dupont"), Valeurs::valeurAEcrire(1, Valeurs::TypeColonne::Booleen), false});
    Recordset g;
    g.Open(d, QStringLiteral("Gestionnaire"));
    ASSERT_EQ(g.RecordCount(), 1);
    // Field names are looked up without regard to case: "salarie", "Salarie" and "COMPTOIR" all
    // find their columns.
    EXPECT_EQ(g.Field(QStringLiteral("salarie")).metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(g.Field(QStringLiteral("Salarie")).toBool());
    EXPECT_FALSE(g.Field(QStringLiteral("COMPTOIR")).toBool());
}

TEST_P(ConnexionBase, FailedStatementRollsTheWholeTransactionBack) {
    cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {QStringLiteral("Lyon")});
    // The second statement fails, so valider() is never reached. The TransactionEcriture is
    // destroyed during the unwinding, and that must undo the DELETE run before it.
    EXPECT_THROW(
        {
            TransactionEcriture t(cnx());
            cnx().executer(QStringLiteral("DELETE FROM Sites"));
            cnx().executer(QStringLiteral("INSERT INTO TableInconnue (x) VALUES (?)"), {1});
            t.valider();
        },
        ErreurExecution);
    EXPECT_FALSE(cnx().enTransaction());
    // The count is 1 because the "Lyon" row removed by the rolled-back DELETE is back.
    EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites")).toLongLong(), 1);
}

// A failed statement's text names the statement, never the values it was given (passwords, names).
TEST_P(ConnexionBase, FailedStatementTextKeepsTheValuesOut) {
    try {
        cnx().executer(QStringLiteral("INSERT INTO TableInconnue (x) VALUES (?)"),
                       {QStringLiteral("MotSecret42")});
        ADD_FAILURE() << "the statement should have failed";
    } catch (const ErreurExecution& e) {
        // A failing statement gives ErreurBase, not BaseInaccessible: the connection itself is
        // still fine.
        EXPECT_EQ(e.numero(), ErreurExecution::ErreurBase);
        EXPECT_TRUE(e.description().contains(QStringLiteral("TableInconnue")));
        EXPECT_FALSE(e.description().contains(QStringLiteral("MotSecret42")));
    }
}

// A commit the database refuses (a deferred key checked at COMMIT) must end the transaction: the
// connection stays usable and nothing of the refused work remains.
TEST_P(ConnexionBase, RefusedCommitEndsTheTransaction) {
    // The child key is deferred, so inserting IdParent 42 with no parent succeeds at once and
    // fails only when COMMIT checks it.
    cnx().executer(QStringLiteral("CREATE TABLE EssaiParent (Id INTEGER PRIMARY KEY)"));
    cnx().executer(QStringLiteral("CREATE TABLE EssaiEnfant (IdParent INTEGER REFERENCES EssaiParent (Id) "
                                  "DEFERRABLE INITIALLY DEFERRED)"));
    if (cnx().estSQLite())
        cnx().executer(QStringLiteral("PRAGMA foreign_keys = ON"));
    auto travailRefuse = [&] {
        cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {QStringLiteral("Metz")});
        cnx().executer(QStringLiteral("INSERT INTO EssaiEnfant (IdParent) VALUES (?)"), {42});
    };
    // Through the connection's own calls, then through the scoped transaction.
    cnx().debutEcriture();
    travailRefuse();
    // The refused COMMIT throws from valider(), and the connection must no longer report an open
    // transaction.
    EXPECT_THROW(cnx().valider(), ErreurExecution);
    EXPECT_FALSE(cnx().enTransaction());
    EXPECT_THROW(
        {
            TransactionEcriture t(cnx());
            travailRefuse();
            t.valider();
        },
        ErreurExecution);
    EXPECT_FALSE(cnx().enTransaction());
    // "Metz" was inserted in both refused attempts. A count of 0 shows neither survived.
    EXPECT_EQ(cnx()
                  .valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE NomSite = ?"),
                                {QStringLiteral("Metz")})
                  .toLongLong(),
              0);
    // A new transaction starts and commits on the same connection.
    TransactionEcriture t(cnx());
    cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {QStringLiteral("Nancy")});
    t.valider();
    // A second connection sees "Nancy", so the commit after the two refusals really reached the
    // database.
    auto autre = base().ouvrir();
    EXPECT_EQ(autre
                  ->valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites WHERE NomSite = ?"),
                                 {QStringLiteral("Nancy")})
                  .toLongLong(),
              1);
}

TEST_P(ConnexionBase, DatesRoundTripAsWrittenUnderAForeignTimeZone) {
    const QByteArray tzAvant = qgetenv("TZ");
    // Paris is two hours ahead of UTC in July and one hour ahead in January. With values one
    // second from midnight, any conversion between local time and UTC would move the date to
    // another day.
    qputenv("TZ", "Europe/Paris");
    // tzset() makes the C library read TZ again. Without it, the change to the variable would not
    // take effect.
    tzset();
    const QDateTime ete(QDate(2024, 7, 14), QTime(23, 59, 59));
    const QDateTime hiver(QDate(2024, 1, 1), QTime(0, 0, 1));
    for (const QDateTime& d : {ete, hiver})
        cnx().executer(QStringLiteral("INSERT INTO Ventes (LaDate, Utilisateur) VALUES (?, ?)"),
                       {Valeurs::valeurDate(d), QStringLiteral("B1")});
    Recordset rs;
    rs.Open(cnx(), QStringLiteral("SELECT NumVente, LaDate FROM Ventes ORDER BY NumVente"));
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs.Field(QStringLiteral("LaDate")).toDateTime(), ete);
    rs.MoveNext();
    EXPECT_EQ(rs.Field(QStringLiteral("LaDate")).toDateTime(), hiver);
    // Comparisons against bound bounds see the stored wall-clock time.
    EXPECT_EQ(
        cnx()
            .valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Ventes WHERE LaDate > ? AND LaDate <= ?"),
                          {Valeurs::valeurDate(Valeurs::debutPeriode(QDate(2024, 7, 14))),
                           Valeurs::valeurDate(Valeurs::finPeriode(QDate(2024, 7, 14)))})
            .toLongLong(),
        1);
    // lireDate accepts whatever form the backend returns for MAX, and must give back the same
    // wall-clock time.
    EXPECT_EQ(Valeurs::lireDate(cnx().valeurUnique(QStringLiteral("SELECT MAX(LaDate) FROM Ventes"))), ete);
    // TZ is put back as it was: removed if it was empty or unset, otherwise restored to its old
    // value.
    if (tzAvant.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", tzAvant);
    tzset();
}

// Backslashes are plain characters in our literals and in the values, even on a database whose own
// setting makes them escapes (the connection is opened under that setting).
TEST_P(ConnexionBase, BackslashesStayPlainWhateverTheDatabaseSetting) {
    // The setting is changed for the database, which affects only sessions started afterwards.
    // That is why a fresh connection is opened next.
    if (!cnx().estSQLite())
        cnx().executer(QStringLiteral("ALTER DATABASE \"%1\" SET standard_conforming_strings = off")
                           .arg(base().parametres().base));
    std::unique_ptr<Connexion> c = base().ouvrir();
    // echapperLike doubles each backslash and escapes the '%'. The pattern then matches only this
    // exact path, not the "500 off" one.
    const QString chemin = QStringLiteral("C:\\Stock\\50% off");
    for (const QString& nom : {chemin, QStringLiteral("C:\\Stock\\500 off")})
        c->executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {nom});
    QSqlQuery q = c->executer(QStringLiteral("SELECT NomSite FROM Sites WHERE NomSite LIKE ? ESCAPE '\\'"),
                              {Valeurs::echapperLike(chemin)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), chemin);
    EXPECT_FALSE(q.next());
}

// A text holding U+0000 is refused before it reaches the driver, on both backends alike: nothing of the
// transaction is written, and neither the message nor the log quotes the value.
TEST_P(ConnexionBase, TextWithANulCharacterIsRefusedWithoutQuotingIt) {
    // The NUL sits between two words. The checks below prove that neither word appears in the
    // error texts.
    const QString valeur = QStringLiteral("Secret") + QChar(u'\0') + QStringLiteral("Dupont");
    try {
        TransactionEcriture t(cnx());
        // "Lyon" is inserted before the refused statement in the same transaction. The final count
        // of 0 shows it was rolled back as well.
        cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"), {QStringLiteral("Lyon")});
        cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite, Adresse) VALUES (?, ?)"),
                       {QStringLiteral("Metz"), valeur});
        t.valider();
        ADD_FAILURE() << "the text should have been refused";
    } catch (const ErreurExecution& e) {
        EXPECT_EQ(e.numero(), ErreurExecution::ErreurBase);
        EXPECT_TRUE(e.description().contains(QStringLiteral("caractère nul")))
            << e.description().toStdString();
        // Both the user's message and the text written to the log are checked.
        for (const QString& texte : {e.description(), e.texteJournal()}) {
            EXPECT_FALSE(texte.contains(QStringLiteral("Secret"))) << texte.toStdString();
            EXPECT_FALSE(texte.contains(QStringLiteral("Dupont"))) << texte.toStdString();
        }
    }
    EXPECT_FALSE(cnx().enTransaction());
    EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites")).toLongLong(), 0);
}

// A read streamed row by row loses nothing to the statements run on its connection meanwhile (a plain
// one, a kept one, a transaction, a second streamed read, the close), and a failure met midway is a
// failure, never a shorter result.
TEST_P(ConnexionBase, StreamedReadKeepsEveryRowWhateverRunsMeanwhile) {
    // The recursive CTE fills CodeArticle with the numbers 1 to N.
    constexpr int N = 5000;
    cnx().executer(QStringLiteral("WITH RECURSIVE Serie(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM Serie "
                                  "WHERE i < %1) INSERT INTO CodeArticle (CodeArticle) SELECT i FROM Serie")
                       .arg(N));
    const QString tout = QStringLiteral("SELECT CodeArticle FROM CodeArticle ORDER BY CodeArticle");
    // Reads the rest of `lecture`, the row `suivante` next, running `entre` after row `apres`.
    auto lireJusquAuBout = [&](LectureEnFlux& lecture, qint64 suivante, qint64 apres,
                               const std::function<void()>& entre) {
        // The loop returns the next number it expected. A full read that starts at 1 returns N +
        // 1. With apres at -1, entre never runs, because suivante starts at 1 and only grows.
        while (lecture.suivant()) {
            EXPECT_EQ(Valeurs::lireEntier(lecture.valeur(0)), suivante);
            if (suivante++ == apres)
                entre();
        }
        return suivante;
    };
    const std::vector<std::function<void()>> meanwhile = {
        [&] { EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle")).toInt(), N); },
        [&] {
            // N - 10 is 4990, so the numbers 4991 to 5000 match, giving 10 rows.
            EXPECT_EQ(
                cnx()
                    .valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle WHERE CodeArticle > ?"),
                                  {N - 10})
                    .toInt(),
                10);
        },
        [&] {
            TransactionEcriture t(cnx());
            cnx().executer(QStringLiteral("INSERT INTO Sites (NomSite) VALUES (?)"),
                           {QStringLiteral("Lyon")});
            t.valider();
        },
        [&] {
            LectureEnFlux autre(cnx(), tout);
            EXPECT_EQ(lireJusquAuBout(autre, 1, -1, [] {}), N + 1);
        },
        [&] { cnx().fermer(); },
    };
    for (size_t i = 0; i < meanwhile.size(); ++i) {
        SCOPED_TRACE(i);
        // The connection is reopened here if an earlier action closed it.
        if (!cnx().estOuverte())
            cnx().ouvrir(base().parametres());
        LectureEnFlux lecture(cnx(), tout);
        EXPECT_EQ(lecture.types().value(0), Valeurs::TypeColonne::Entier);
        // Each action runs once, after row 10, while the outer read is still open. The read must
        // still deliver all N rows, in order.
        EXPECT_EQ(lireJusquAuBout(lecture, 1, 10, meanwhile[i]), N + 1);
    }
    // The last action closed the connection, so it is opened again here before the check.
    cnx().ouvrir(base().parametres());
    // The transaction action ran once, which leaves exactly one "Lyon" row in Sites.
    EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Sites")).toInt(), 1);

    // On PostgreSQL, rows from 3000 onward are cast from text such as "3000x", which fails. The
    // server has already sent some rows by then, but the read must still end in an error and not
    // in a shorter result.
    if (!cnx().estSQLite()) {
        // The server fails on row 3000, after sending the rows before it.
        LectureEnFlux lecture(cnx(), QStringLiteral("SELECT CASE WHEN CodeArticle < 3000 THEN CodeArticle "
                                                    "ELSE CAST(CAST(CodeArticle AS TEXT) || 'x' AS INTEGER) "
                                                    "END FROM CodeArticle ORDER BY CodeArticle"));
        int lus = 0;
        try {
            while (lecture.suivant())
                ++lus;
            ADD_FAILURE() << "the read should have failed";
        } catch (const ErreurExecution& e) {
            EXPECT_EQ(e.numero(), ErreurExecution::ErreurBase);
            EXPECT_TRUE(e.description().contains(QStringLiteral("3000x"))) << e.description().toStdString();
        }
        // Fewer than N rows were counted, and the catch above saw the error.
        EXPECT_LT(lus, N);
        // The failed read changed nothing in the table.
        EXPECT_EQ(cnx().valeurUnique(QStringLiteral("SELECT COUNT(*) FROM CodeArticle")).toInt(), N);
    }
}

// Runs the ConnexionBase tests on each backend the macro supplies.
DORVANE_SUR_CHAQUE_BASE(ConnexionBase);

TEST(Valeurs, LikeMatcherHandlesWildcardsEscapesAndFolding) {
    using Valeurs::correspondLike;
    // Folding lets "É" match "é", but an unaccented "e" never matches "é".
    EXPECT_TRUE(correspondLike(QStringLiteral("ÉLODIE"), QStringLiteral("élodie")));
    EXPECT_FALSE(correspondLike(QStringLiteral("elodie"), QStringLiteral("élodie")));
    // The leading '%' must try later positions after the false start at "abc", until "abd" lines
    // up with the end.
    EXPECT_TRUE(correspondLike(QStringLiteral("abcabcabd"), QStringLiteral("%abd")));
    // The last three arguments name the many-character wildcard, the one-character wildcard and
    // the escape. "\_" stands for a literal '_', so "axb" fails on the next line.
    EXPECT_TRUE(correspondLike(QStringLiteral("a_b"), QStringLiteral("a\\_b"), u'%', u'_', u'\\'));
    EXPECT_FALSE(correspondLike(QStringLiteral("axb"), QStringLiteral("a\\_b"), u'%', u'_', u'\\'));
    // With no escape given, '_' matches any one character.
    EXPECT_TRUE(correspondLike(QStringLiteral("axb"), QStringLiteral("a_b")));
    EXPECT_TRUE(correspondLike(QString(), QStringLiteral("%")));
    // The whole text must match: "a" leaves the "b" of "ab" unmatched.
    EXPECT_FALSE(correspondLike(QStringLiteral("ab"), QStringLiteral("a")));
    // Here '*' is the only wildcard; the null QChar values disable both the single-character
    // wildcard and the escape. The '*' also covers the final "É".
    EXPECT_TRUE(
        correspondLike(QStringLiteral("ILLIMITÉ"), QStringLiteral("illimit*"), u'*', QChar(), QChar()));
    // Each backslash is doubled, and '%' and '_' get a backslash before them.
    EXPECT_EQ(Valeurs::echapperLike(QStringLiteral("a\\b%c_d")), QStringLiteral("a\\\\b\\%c\\_d"));
}

TEST(Valeurs, DateHelpersWriteTextAndPeriodBounds) {
    // valeurDate writes "yyyy-MM-dd HH:mm:ss" text and drops milliseconds, so 00:00:01.999 comes
    // out as 00:00:01.
    EXPECT_EQ(Valeurs::valeurDate(QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1, 999))).toString(),
              QStringLiteral("2024-03-01 00:00:01"));
    EXPECT_TRUE(Valeurs::valeurDate(QDateTime()).isNull());
    // finPeriode ends the day at 23:59:59.
    EXPECT_EQ(Valeurs::finPeriode(QDate(2024, 3, 31)), QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59)));
    // lireDate also reads the ISO form with a 'T' and milliseconds.
    EXPECT_EQ(Valeurs::lireDate(QStringLiteral("2024-03-01T08:00:00.000")),
              QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    EXPECT_DOUBLE_EQ(Valeurs::arrondiMonnaie(12.345678), 12.3457);
}
