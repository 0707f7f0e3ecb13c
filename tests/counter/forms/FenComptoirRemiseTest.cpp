#include "counter/forms/FenComptoir.h"

#include "BaseDeTest.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "counter/EnregistrerVente.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"
#include "support/FormeSurBase.h"
#include "support/LecteurTagDeTest.h"
#include "support/ServeurPostgreSQLJetable.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <utility>

namespace {

const QString Question = QStringLiteral("Confirmez l'enregistrement pour: \r\nBERTIN Zoé");
const QString PasDeSelection = QStringLiteral("Erreur\r\nPas d'article ou de salarié correspondant!");
const QString Depassement = QStringLiteral("6 Dépassement de capacité");

// Scripted boxes that let the event loop run while the next one is open, as a real box does.
class DialoguesOuverts : public ServiceDialogueScripte {
public:
    std::function<void()> pendant;
    int message(const QString& texte, int style, const QString& titre) override {
        if (auto p = std::exchange(pendant, {}))
            p();
        return ServiceDialogueScripte::message(texte, style, titre);
    }
};

// The counter on either backend: the program folder (settings, error log) of the form tests, and on
// PostgreSQL the server's database in place of the embedded one.
class FenComptoirRemiseTest : public FormeSurLesDeuxBasesTest {
protected:
    void SetUp() override {
        FormeSurLesDeuxBasesTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // BERTIN Zoé and DURAND Luc of one profile; gloves at 1.25 with 9 in reserve, plugs with -2.
        profil = Valeurs::lireEntier(bd().valeurUnique(
            QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES ('Gants') RETURNING NoQuota")));
        bd().executer(QStringLiteral("INSERT INTO Utilisateurs (Nom, Prenom, NoBadge, Quota) VALUES "
                                     "('BERTIN', 'Zoé', '7A31C', ?), ('DURAND', 'Luc', '04E1B7', ?)"),
                      {profil, profil});
        bd().executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference, Designation, QteEnStock, "
                                     "PrixAchatUnit) VALUES (1001, 'Gants nitrile', 9, 1.25), "
                                     "(1003, 'Bouchons', -2, 0.1)"));
        f.Show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.TextUtilisateur->setText(QStringLiteral("7A31C"));
    }
    void TearDown() override {
        f.Unload();
        installerLecteurTag(nullptr);
        FormeSurLesDeuxBasesTest::TearDown();
    }
    // The article chosen as the operator chooses it: its reference typed into the box.
    void choisirArticle(qint64 reference) {
        f.TextReference->clear();
        QTest::keyClicks(f.TextReference, QString::number(reference));
        ASSERT_TRUE(f.ArticleSelectionne);
        ASSERT_EQ(f.RsArticles->Field(QStringLiteral("Reference")).toLongLong(), reference);
        ASSERT_EQ(f.TextQte->text(), QStringLiteral("1"));
    }
    void f11() { QTest::keyClick(f.TextQte, Qt::Key_F11); }
    // The stock of 1001, then the withdrawals: "badge total|quantity amount profile machine" each.
    QStringList etat() {
        QStringList l(bd().lireValeur(QStringLiteral("SELECT QteEnStock FROM ArticleEnStock WHERE "
                                                     "Reference = 1001"))
                          .toString());
        QSqlQuery q = bd().lire(
            QStringLiteral("SELECT V.Utilisateur, V.TypeMouvement, V.Total, D.Quantite, D.PrixAchatUnit, "
                           "D.Profile, D.NoMachine FROM Ventes V JOIN DetailVente D ON D.NumVente = "
                           "V.NumVente ORDER BY V.NumVente"));
        while (q.next())
            l << QStringLiteral("%1 %2 %3|%4 %5 %6 %7")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toLongLong())
                     .arg(Valeurs::lireMonnaie(q.value(2)))
                     .arg(q.value(3).toLongLong())
                     .arg(Valeurs::lireMonnaie(q.value(4)))
                     .arg(q.value(5).toLongLong() == profil ? QStringLiteral("profil")
                                                            : q.value(5).toString())
                     .arg(q.value(6).toLongLong());
        return l;
    }
    bool ok() const { return f.LabelMessage->isVisible() && f.LabelMessage->text() == "ENREGISTREMENT OK"; }

    qint64 profil = 0;
    FenComptoir f;
};

// The counter on a PostgreSQL server of the test's own, which the test restarts and stops under it.
class FenComptoirServeurPerduTest : public FenComptoirRemiseTest {
protected:
    void SetUp() override {
        if (!serveur.absent().isEmpty())
            GTEST_SKIP() << serveur.absent().toStdString();
        avant = qgetenv("DORVANE_TEST_PG");
        qputenv("DORVANE_TEST_PG", serveur.chaineLibpq().toUtf8());
        FenComptoirRemiseTest::SetUp();
    }
    void TearDown() override {
        FenComptoirRemiseTest::TearDown();
        qputenv("DORVANE_TEST_PG", avant);
    }
    ServeurPostgreSQLJetable serveur;
    QByteArray avant;
};

} // namespace

// The question names the employee; No and a missing article write nothing; Yes records under the
// hourglass and says so; F11 records at once, an empty or zero quantity being one.
TEST_P(FenComptoirRemiseTest, SaveAsksThenRecordsAndF11RecordsAtOnce) {
    ASSERT_TRUE(f.SalarieSelectionne);
    dialogues.attendreMessage(Question, Reponse::Oui, QStringLiteral("Dorvane"), StyleMessage::YesNo)
        .attendreMessage(PasDeSelection, Reponse::OK, QStringLiteral("Dorvane"), StyleMessage::OK);
    QTest::mouseClick(f.CmdSave, Qt::LeftButton);
    choisirArticle(1001);
    f.TextQte->setText(QStringLiteral("4"));
    dialogues.attendreMessage(Question, Reponse::Non);
    QTest::mouseClick(f.CmdSave, Qt::LeftButton);
    EXPECT_EQ(etat(), QStringList{"9"});
    EXPECT_FALSE(f.LabelMessage->isVisible());

    dialogues.attendreMessage(Question, Reponse::Oui);
    QTest::mouseClick(f.CmdSave, Qt::LeftButton);
    EXPECT_TRUE(ok());
    EXPECT_FALSE(FormBase::SablierActif());
    EXPECT_EQ(etat(), (QStringList{"5", "7A31C 3 1.25|4 5 profil 0"}));
    EXPECT_EQ(f.TextQte->text(), QStringLiteral("4"));
    for (const QString& qte : {QString(), QStringLiteral("000")}) {
        f.LabelMessage->hide();
        f.TextQte->setText(qte);
        f11();
        EXPECT_TRUE(ok());
    }
    EXPECT_EQ(etat(), (QStringList{"3", "7A31C 3 1.25|4 5 profil 0", "7A31C 3 1.25|1 1.25 profil 0",
                                   "7A31C 3 1.25|1 1.25 profil 0"}));
    EXPECT_TRUE(dossier->lignesJournal().isEmpty());
}

// A quantity past 32 bits, a reserve that would leave its range, a line the database refuses: the
// number and text shown, one log row each under "EnregistrerVente", nothing written, the card and the
// quantity kept.
TEST_P(FenComptoirRemiseTest, AFailedRecordingIsShownLoggedAndWritesNothing) {
    choisirArticle(1003);
    for (const QString& qte : {QStringLiteral("99999999999"), QStringLiteral("2147483647")}) {
        f.TextQte->setText(qte);
        dialogues.attendreMessage(Depassement, Reponse::OK, QStringLiteral("Dorvane"), StyleMessage::OK);
        f11();
        EXPECT_EQ(f.TextQte->text(), qte);
    }
    EXPECT_EQ(bd().lireValeur(QStringLiteral("SELECT QteEnStock FROM ArticleEnStock WHERE Reference = 1003")),
              QVariant(qint64(-2)));

    refuserInsertions(bd(), QStringLiteral("DetailVente"), QStringLiteral("ligne refusée"));
    choisirArticle(1001);
    dialogues.attendreMessage(Question, Reponse::Oui)
        .attendreMessageContenant(QString::number(ErreurExecution::ErreurBase) + QStringLiteral(" "));
    QTest::mouseClick(f.CmdSave, Qt::LeftButton);
    EXPECT_TRUE(dialogues.messages().last().contains(QStringLiteral("ligne refusée")));
    EXPECT_FALSE(FormBase::SablierActif());
    EXPECT_FALSE(f.LabelMessage->isVisible());
    EXPECT_EQ(etat(), QStringList{"9"});
    const QStringList journal = dossier->lignesJournal();
    ASSERT_EQ(journal.size(), 3);
    EXPECT_EQ(journal.mid(0, 2),
              QStringList(2, QStringLiteral("EnregistrerVente|N°: 6 Dépassement de capacité")));
    EXPECT_TRUE(
        journal[2].startsWith(QStringLiteral("EnregistrerVente|N°: %1 ").arg(ErreurExecution::ErreurBase)));
    EXPECT_EQ(f.Label2[9]->text() + u' ' + f.Label2[7]->text() + u' ' + f.TextQte->text(),
              QStringLiteral("BERTIN Gants nitrile 1"));
}

// A hand-out that fails has no banner beside its box, the previous one's gone as it started. One whose
// answer was lost (IssueInconnue) reads the employee's history again before its box: without the hand-out
// when it was not written, with it when it was, and the box, the layer's sentence without a number, says
// so; a history that cannot be read either leaves the grid empty and the box promises nothing.
TEST_P(FenComptoirRemiseTest, AFailureHidesTheBannerAndAnUnknownOutcomeReadsTheHistoryAgain) {
    const QString perdue = QStringLiteral("Connexion perdue : issue inconnue");
    // The first statement of the next write loses the answer; with `ecrite` the server had the write
    // (another connection makes it), with `injoignable` the reads after it fail too.
    bool arme = false, ecrite = false, injoignable = false;
    Connexion::setSuiviRequetes([&](const QString&) {
        if (std::exchange(arme, false)) {
            if (ecrite)
                EnregistrerVente(bd(), ValeursCourantes(*f.RsSalaries, *f.RsArticles),
                                 QuantiteVente(f.TextQte->text()));
            throw ErreurExecution(ErreurExecution::IssueInconnue, perdue).marquerDelaCouche();
        }
        if (injoignable)
            throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("injoignable"));
    });
    struct Fin {
        ~Fin() { Connexion::setSuiviRequetes(nullptr); }
    } fin;
    DialoguesOuverts boites;
    QStringList vu; // under the box: the banner's text when shown, then the grid's quantities
    const auto remise = [&](const QString& qte, const QString& boite) {
        f.TextQte->setText(qte);
        boites.pendant = [&] {
            injoignable = false;
            vu = QStringList{f.LabelMessage->isVisible() ? f.LabelMessage->text() : QString()};
            for (int r = 0; r < f.DataGrid1->model()->rowCount(); ++r)
                vu << f.DataGrid1->model()->index(r, 4).data().toString();
            std::sort(vu.begin() + 1, vu.end());
        };
        if (!boite.isEmpty())
            boites.attendreMessage(boite);
        f11();
    };
    const QString inconnue = perdue + QStringLiteral(" La liste est relue pour le montrer.");
    choisirArticle(1001);
    remise(QStringLiteral("1"), QString());
    ASSERT_TRUE(ok());
    arme = true;
    remise(QStringLiteral("7"), inconnue);
    EXPECT_EQ(vu, (QStringList{"", "1"}));
    remise(QStringLiteral("2"), QString());
    ASSERT_TRUE(ok());
    f.ArticleSelectionne = false;
    remise(QStringLiteral("2"), PasDeSelection);
    EXPECT_EQ(vu, (QStringList{"", "1"}));
    f.ArticleSelectionne = ecrite = arme = true;
    remise(QStringLiteral("3"), inconnue);
    EXPECT_EQ(vu, (QStringList{"", "1", "2", "3"}));
    ecrite = false;
    arme = injoignable = true;
    remise(QStringLiteral("4"), perdue);
    EXPECT_EQ(vu, QStringList{""});
    EXPECT_FALSE(f.LabelMessage->isVisible());
    EXPECT_EQ(etat().mid(0, 2), (QStringList{"3", "7A31C 3 1.25|1 1.25 profil 0"}));
    EXPECT_EQ(etat().size(), 4);
    const QStringList journal = dossier->lignesJournal();
    EXPECT_EQ(journal.size(), 4);
    EXPECT_EQ(journal.value(0), QStringLiteral("EnregistrerVente|N°: 26300 ") + perdue);
    EXPECT_EQ(journal.value(3),
              QStringLiteral("AfficherHistorique|N°: %1 injoignable").arg(ErreurExecution::ErreurBase));
}

// While a box is open the reader is not polled: a badge laid on it then cannot slip another employee
// under the confirmed one; the polling resumes once the box is answered.
TEST_P(FenComptoirRemiseTest, TheReaderWaitsForTheAnswer) {
    LecteurDeTest lecteur;
    installerLecteurTag(&lecteur);
    Global().TypeLecteurBadge = 6;
    f.TimerLecteurComptoir->setInterval(10);
    choisirArticle(1001);
    DialoguesOuverts boites;
    int lues = -1;
    boites.pendant = [&] {
        lecteur.tag = QStringLiteral("04E1B7");
        lues = lecteur.lectures;
        // Listens 150 ms while the box is open, fifteen of the reader's 10 ms polls: none may read.
        QTest::qWait(150);
    };
    boites.attendreMessage(Question, Reponse::Oui);
    QTest::mouseClick(f.CmdSave, Qt::LeftButton);
    EXPECT_EQ(lecteur.lectures, lues);
    EXPECT_EQ(etat(), (QStringList{"8", "7A31C 3 1.25|1 1.25 profil 0"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Label2[9]->text() == QStringLiteral("DURAND"); }, 2000));

    // The same for the box of a hand-out from F11.
    f.ArticleSelectionne = false;
    lecteur.tag = QStringLiteral("7A31C");
    boites.pendant = [&] {
        lues = lecteur.lectures;
        // Listens 150 ms while the box is open, fifteen of the reader's 10 ms polls: none may read.
        QTest::qWait(150);
    };
    boites.attendreMessage(PasDeSelection);
    f11();
    EXPECT_EQ(lecteur.lectures, lues);
    EXPECT_EQ(f.TextUtilisateur->text(), QStringLiteral("04E1B7"));
}

// Another workstation holds the article's row (on SQLite the whole file) longer than a hand-out waits: F11
// gives up after its bound with the sentence that says so, under the hourglass from the statement that
// waits to the box, and writes nothing; once the other one is done the same F11 goes through.
TEST_P(FenComptoirRemiseTest, F11BehindAnotherWorkstationsLockGivesUpUnderTheHourglassAndWritesNothing) {
    const QString occupe = QStringLiteral(
        "Un autre poste enregistre les mêmes données : rien n'a été écrit. Réessayez dans un instant.");
    choisirArticle(1001);
    // The other workstation, on a connection of its own: its write transaction, then the article's row.
    bd().debutEcriture(AttenteVerrou::Longue);
    bd().executer(QStringLiteral("UPDATE ArticleEnStock SET QteEnStock = QteEnStock WHERE Reference = ?"),
                  {1001});
    const auto curseur = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? static_cast<int>(c->shape()) : -1;
    };
    // The pointer as the statements that wait go (SQLite's BEGIN IMMEDIATE, the server's UPDATE), and
    // under the box.
    QList<int> enAttente;
    Connexion::setSuiviRequetes([&](const QString& sql) {
        if (sql.startsWith(QLatin1String("BEGIN")) || sql.contains(QLatin1String("UPDATE ArticleEnStock")))
            enAttente << curseur();
    });
    struct Fin {
        ~Fin() { Connexion::setSuiviRequetes(nullptr); }
    } fin;
    DialoguesOuverts boites;
    int sousLaBoite = -1;
    boites.pendant = [&] { sousLaBoite = curseur(); };
    boites.attendreMessage(occupe, Reponse::OK, QStringLiteral("Dorvane"), StyleMessage::OK);
    QElapsedTimer chrono;
    chrono.start();
    f11();
    const qint64 attente = chrono.elapsed();
    Connexion::setSuiviRequetes(nullptr);
    EXPECT_GE(attente, 8000);
    EXPECT_LE(attente, 20000);
    ASSERT_FALSE(enAttente.isEmpty());
    EXPECT_EQ(enAttente, QList<int>(enAttente.size(), Qt::WaitCursor));
    EXPECT_EQ(sousLaBoite, static_cast<int>(Qt::WaitCursor));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.LabelMessage->isVisible());
    bd().annuler();
    EXPECT_EQ(etat(), QStringList{"9"});
    EXPECT_EQ(
        dossier->lignesJournal().filter(QStringLiteral("EnregistrerVente|")),
        QStringList{QStringLiteral("EnregistrerVente|N°: %1 ").arg(ErreurExecution::VerrouOccupe) + occupe});

    f11();
    EXPECT_TRUE(ok());
    EXPECT_EQ(etat(), (QStringList{"8", "7A31C 3 1.25|1 1.25 profil 0"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Bases, FenComptoirRemiseTest, ::testing::ValuesIn(moteursDeTest()), nomMoteur);

// The counter open across a restart of its server writes the next hand-out as if nothing happened; with
// the server stopped, F11 says so (no banner beside it), and the one after the server is back works.
TEST_P(FenComptoirServeurPerduTest, TheNextHandOutWorksAfterARestartAndAStoppedServerIsNamed) {
    choisirArticle(1001);
    f11();
    ASSERT_TRUE(ok());
    ASSERT_TRUE(serveur.redemarrer(QStringLiteral("fast")));
    f11();
    EXPECT_TRUE(ok()) << "the hand-out after a restart";
    ASSERT_TRUE(serveur.arreter());
    dialogues.attendreMessageContenant(QStringLiteral("Le serveur de base de données ne répond pas"));
    f11();
    EXPECT_FALSE(f.LabelMessage->isVisible());
    ASSERT_TRUE(serveur.demarrer());
    f11();
    EXPECT_TRUE(ok()) << "the hand-out once the server is back";
    EXPECT_EQ(etat().mid(0, 1), QStringList{"6"});
    EXPECT_EQ(etat().size(), 4);
}
INSTANTIATE_TEST_SUITE_P(Serveur, FenComptoirServeurPerduTest, ::testing::Values(Moteur::PostgreSQL),
                         nomMoteur);
