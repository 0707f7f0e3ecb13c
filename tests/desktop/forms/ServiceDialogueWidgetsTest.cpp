/*
 * Tests the widget-based dialog service: message boxes built from a summed style number, the
 * answers MsgBox gets back once the service is installed, case-insensitive file patterns, open,
 * save and print dialogs with the results read back from them, and text input. Each dialog pair
 * (creerX then resultatX) can be checked without running the dialog modally, while the blocking
 * calls (MsgBox, ouvrirFichier, enregistrerFichier, saisie, choisirImprimante) are driven by a
 * timer scheduled just before them, since they do not return until the dialog closes. Tests that
 * install a local service with installerServiceDialogue reset it with nullptr before that service
 * goes out of scope.
 */
#include "desktop/forms/ServiceDialogueWidgets.h"

#include "common/EtatGlobal.h"
#include "support/BaseDeTest.h"
#include "support/DossierDeTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs `action` on the modal dialog once it is up.
void quandModal(std::function<void(QDialog*)> action) {
    // Polls every 20 ms instead of firing once, because the dialog may not be up on the first
    // tick; the timer has no parent and is freed only once a visible modal dialog turns up, so a
    // call that never opens one leaves it polling.
    auto* minuterie = new QTimer;
    QObject::connect(minuterie, &QTimer::timeout, [minuterie, action] {
        // A modal widget that is not a QDialog, or a dialog not yet visible, is skipped and looked
        // for again on the next tick.
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget()); d && d->isVisible()) {
            // Stopped first so the action runs once; deleted later, not here, because this lambda
            // is still running from the timer's own timeout signal.
            minuterie->stop();
            minuterie->deleteLater();
            action(d);
        }
    });
    minuterie->start(20);
}

// Clicks a button of the message box that comes up next, and returns its text.
void cliquerDansLaBoite(QMessageBox::StandardButton bouton, QString* texte = nullptr,
                        QString* titre = nullptr) {
    // A zero-delay shot fires on the first event loop turn, which is the one started by the box's
    // exec, so the box is already the active modal widget; the call that opens the box must
    // therefore follow immediately.
    QTimer::singleShot(0, [=] {
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Inside a lambda this assertion ends only the lambda, not the test.
        ASSERT_NE(boite, nullptr);
        if (texte)
            *texte = boite->text();
        if (titre)
            *titre = boite->windowTitle();
        // The click ends the box's exec with that standard button, which the service turns into a
        // Reponse.
        boite->button(bouton)->click();
    });
}

} // namespace

// Each style is a sum of a button set, an optional icon and an optional default-button offset:
// YesNo + Exclamation + DefautBouton2 gives Yes and No, a warning icon and No as default.
TEST(ServiceDialogueWidgets, BoutonsIconesEtBoutonParDefaut) {
    struct Cas {
        int style;
        QList<QMessageBox::StandardButton> boutons;
        QMessageBox::Icon icone;
        QMessageBox::StandardButton defaut;
    };
    const QList<Cas> cas{
        {StyleMessage::OK, {QMessageBox::Ok}, QMessageBox::NoIcon, QMessageBox::Ok},
        {StyleMessage::YesNo + StyleMessage::Question,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::Question,
         QMessageBox::Yes},
        {StyleMessage::YesNo + StyleMessage::Exclamation + StyleMessage::DefautBouton2,
         {QMessageBox::Yes, QMessageBox::No},
         QMessageBox::Warning,
         QMessageBox::No},
        {StyleMessage::YesNoCancel + StyleMessage::DefautBouton3,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel},
         QMessageBox::NoIcon,
         QMessageBox::Cancel},
        {StyleMessage::OKCancel + StyleMessage::Critique,
         {QMessageBox::Ok, QMessageBox::Cancel},
         QMessageBox::Critical,
         QMessageBox::Ok},
        {StyleMessage::AbortRetryIgnore + StyleMessage::Information,
         {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
         QMessageBox::Information,
         QMessageBox::Abort},
        // A third default on a box of two buttons falls back to the first.
        {StyleMessage::RetryCancel + StyleMessage::DefautBouton3,
         {QMessageBox::Retry, QMessageBox::Cancel},
         QMessageBox::NoIcon,
         QMessageBox::Retry},
    };
    for (const Cas& c : cas) {
        std::unique_ptr<QMessageBox> b(
            ServiceDialogueWidgets::creerBoite(QStringLiteral("<b>x</b>"), c.style, QString()));
        QList<QMessageBox::StandardButton> vus;
        // Both lists are sorted so the check does not depend on the order buttons() returns them
        // in.
        for (QAbstractButton* bouton : b->buttons())
            vus.append(b->standardButton(bouton));
        std::sort(vus.begin(), vus.end());
        auto attendus = c.boutons;
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(vus, attendus) << c.style;
        EXPECT_EQ(b->icon(), c.icone) << c.style;
        EXPECT_EQ(b->standardButton(b->defaultButton()), c.defaut) << c.style;
        // With an empty title argument every box gets the same fixed title, and plain text format
        // makes "<b>x</b>" show as written instead of bold.
        EXPECT_EQ(b->windowTitle(), QStringLiteral("Dorvane"));
        EXPECT_EQ(b->textFormat(), Qt::PlainText);
    }
}

TEST(ServiceDialogueWidgets, ReponsesDesBoutons) {
    ServiceDialogueWidgets s;
    installerServiceDialogue(&s);
    QString texte, titre;
    // Queued before MsgBox because MsgBox blocks; text and title are copied from the box before
    // the click closes it.
    cliquerDansLaBoite(QMessageBox::No, &texte, &titre);
    EXPECT_EQ(
        MsgBox(QStringLiteral("Confirmer la suppression !"), StyleMessage::YesNo, QStringLiteral("Stock")),
        Reponse::Non);
    EXPECT_EQ(texte, QStringLiteral("Confirmer la suppression !"));
    EXPECT_EQ(titre, QStringLiteral("Stock"));
    cliquerDansLaBoite(QMessageBox::Yes);
    EXPECT_EQ(MsgBox(QStringLiteral("?"), StyleMessage::YesNoCancel), Reponse::Oui);
    cliquerDansLaBoite(QMessageBox::Cancel);
    EXPECT_EQ(MsgBox(QStringLiteral("?"), StyleMessage::OKCancel), Reponse::Annuler);
    cliquerDansLaBoite(QMessageBox::Retry);
    EXPECT_EQ(MsgBox(QStringLiteral("?"), StyleMessage::AbortRetryIgnore), Reponse::Reessayer);
    cliquerDansLaBoite(QMessageBox::Ok);
    // With only a text the box has an Ok button, which answers Reponse::OK.
    EXPECT_EQ(MsgBox(QStringLiteral("ENREGISTREMENT OK")), Reponse::OK);
    // Escape on a box with Cancel answers Cancel.
    QTimer::singleShot(0, [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
    // Escape triggers the box's escape button, which is Cancel whenever Cancel is among the
    // buttons.
    EXPECT_EQ(MsgBox(QStringLiteral("?"), StyleMessage::YesNoCancel), Reponse::Annuler);
    installerServiceDialogue(nullptr);
}

// The three labels come from Global().LangueCourante at the time the box is built, so the language
// is set before each creerBoite.
TEST(ServiceDialogueWidgets, AnnulerReessayerContinuerDansLaLangueEtSesReponses) {
    const QString langueAvant = Global().LangueCourante;
    const int style = StyleMessage::CancelTryContinue + StyleMessage::Exclamation;
    const QList<std::pair<QString, QStringList>> langues{
        {QStringLiteral("FR"), {"Annuler", "Réessayer", "Continuer"}},
        {QStringLiteral("DE"), {"Abbrechen", "Wiederholen", "Weiter"}},
        {QStringLiteral("NL"), {"Annuleren", "Opnieuw proberen", "Doorgaan"}},
        {QStringLiteral("PL"), {"Anuluj", "Ponów próbę", "Kontynuuj"}},
        {QStringLiteral("SK"), {"Zrušiť", "Skúsiť znova", "Pokračovať"}},
    };
    for (const auto& [langue, libelles] : langues) {
        Global().LangueCourante = langue;
        std::unique_ptr<QMessageBox> b(
            ServiceDialogueWidgets::creerBoite(QStringLiteral("x"), style + StyleMessage::DefautBouton2, {}));
        // Shown so the buttons get laid out; before that their x positions do not reflect the
        // visible order.
        b->show();
        // As the user sees them, left to right.
        QList<QAbstractButton*> boutons = b->buttons();
        std::sort(boutons.begin(), boutons.end(),
                  [](QAbstractButton* g, QAbstractButton* d) { return g->x() < d->x(); });
        QStringList vus;
        for (QAbstractButton* bouton : boutons)
            vus.append(bouton->text());
        EXPECT_EQ(vus, libelles) << langue.toStdString();
        // DefautBouton2 lands on the second of the three, the retry label in every language.
        EXPECT_EQ(b->defaultButton()->text(), libelles.at(1)) << langue.toStdString();
    }

    // Each button answers as the original's: Cancel 2, Try Again 10, Continue 11; Escape is Cancel.
    Global().LangueCourante = QStringLiteral("NL");
    ServiceDialogueWidgets s;
    installerServiceDialogue(&s);
    const QList<std::pair<QString, int>> clics{{QStringLiteral("Annuleren"), 2},
                                               {QStringLiteral("Opnieuw proberen"), 10},
                                               {QStringLiteral("Doorgaan"), 11}};
    for (const auto& [libelle, reponse] : clics) {
        // Buttons are found by label rather than by standard role, and clicked with a real mouse
        // event so the box handles the click as it would from the user.
        quandModal([libelle = libelle](QDialog* d) {
            auto* boite = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(boite, nullptr);
            for (QAbstractButton* bouton : boite->buttons())
                if (bouton->text() == libelle)
                    QTest::mouseClick(bouton, Qt::LeftButton);
        });
        EXPECT_EQ(MsgBox(QStringLiteral("Le Site A  existe déjà !"), style, QStringLiteral("Erreur")),
                  reponse)
            << libelle.toStdString();
    }
    // Escape answers Reponse::Annuler here too, although this box's buttons are matched by label
    // rather than by role.
    quandModal([](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); });
    EXPECT_EQ(MsgBox(QStringLiteral("?"), style), Reponse::Annuler);
    installerServiceDialogue(nullptr);
    // Restored because Global() is shared with the tests that run after this one.
    Global().LangueCourante = langueAvant;
}

// The test pushes its own wait cursor; the service must show an arrow while the box is up and
// leave the test's push in place afterwards.
TEST(ServiceDialogueWidgets, AQuestionShowsTheArrowUnderTheHourglass) {
    ServiceDialogueWidgets s;
    installerServiceDialogue(&s);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape pendant = Qt::WaitCursor;
    // Capturing by reference works because the lambda runs inside MsgBox's exec, before pendant
    // goes out of scope.
    QTimer::singleShot(0, [&] {
        pendant = QGuiApplication::overrideCursor()->shape();
        auto* boite = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(boite, nullptr);
        boite->button(QMessageBox::Ok)->click();
    });
    MsgBox(QStringLiteral("Pas de base de donnée!"));
    EXPECT_EQ(pendant, Qt::ArrowCursor);
    // Still a wait cursor after MsgBox returns, so the service popped only what it pushed.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor) << "the hourglass comes back";
    QGuiApplication::restoreOverrideCursor();
    // Once the test pops its own push the stack is empty, so nothing of the service's is left
    // behind.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Without the hourglass nothing is pushed.
    cliquerDansLaBoite(QMessageBox::Ok);
    MsgBox(QStringLiteral("?"));
    // No override cursor before MsgBox and none after: the arrow is pushed only when an override
    // cursor is already set.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    installerServiceDialogue(nullptr);
}

// Each letter becomes a bracket pair of its lower and upper case, while wildcards, dots, digits
// and existing bracket classes are kept: "*.JPG" gives "*.[jJ][pP][gG]" and "a[0-9].x1" gives
// "[aA][0-9].[xX]1".
TEST(ServiceDialogueWidgets, MotifsSansEgardALaCasse) {
    EXPECT_EQ(ServiceDialogueWidgets::motifSansCasse(QStringLiteral("*.JPG")),
              QStringLiteral("*.[jJ][pP][gG]"));
    EXPECT_EQ(ServiceDialogueWidgets::motifSansCasse(QStringLiteral("*.*")), QStringLiteral("*.*"));
    EXPECT_EQ(ServiceDialogueWidgets::motifSansCasse(QStringLiteral("a[0-9].x1")),
              QStringLiteral("[aA][0-9].[xX]1"));
}

TEST(ServiceDialogueWidgets, DialogueFichierFiltreIndexEtResultat) {
    QTemporaryDir dir;
    // Empty files, made by opening for writing; each temporary QFile closes as it is destroyed.
    for (const char* nom : {"photo.jpg", "AUTRE.JPG", "notes.txt", "liste.xls"})
        QFile(dir.filePath(QString::fromLatin1(nom))).open(QIODevice::WriteOnly);

    DemandeOuvertureFichier d;
    // Labels and patterns alternate between bars; only the labels reach nameFilters, and
    // FilterIndex counts from 1, so 1 selects the first filter.
    d.Filter = QStringLiteral("JPEG Files (*.JPG)|*.JPG|Excel Files (*.xls)|*.xls");
    d.FilterIndex = 1;
    d.InitDir = dir.path();
    d.DlgTitle = QStringLiteral("Open A File");
    d.DefaultExt = QStringLiteral("jpg");
    d.FileMustExist = true;
    d.Vignettes = true;
    std::unique_ptr<QFileDialog> f(ServiceDialogueWidgets::creerDialogueFichier(d));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Open A File"));
    EXPECT_EQ(f->nameFilters(),
              (QStringList{QStringLiteral("JPEG Files (*.JPG)"), QStringLiteral("Excel Files (*.xls)")}));
    // FileMustExist gives the mode that accepts only an existing file.
    EXPECT_EQ(f->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(f->defaultSuffix(), QStringLiteral("jpg"));
    // Without HideReadOnly the dialog carries a check box named ReadOnly;
    // OuvrirFichierDeBoutEnBout sets HideReadOnly and finds none.
    EXPECT_NE(f->findChild<QCheckBox*>(QStringLiteral("ReadOnly")), nullptr);

    // The list shows both pictures, whatever the case of their extension.
    auto* modele = f->findChild<QFileSystemModel*>();
    ASSERT_NE(modele, nullptr);
    f->show();
    const QModelIndex racine = modele->index(dir.path());
    // The file system model loads its rows asynchronously, so the test waits up to 5 s for the
    // first rows and then a little longer for filtering to settle.
    QTRY_VERIFY_WITH_TIMEOUT(modele->rowCount(racine) > 0, 5000);
    QTest::qWait(100);
    QStringList visibles;
    for (int i = 0; i < modele->rowCount(racine); ++i) {
        const QModelIndex idx = modele->index(i, 0, racine);
        visibles.append(idx.data().toString());
    }
    visibles.sort();
    // notes.txt and liste.xls are filtered out, and both pictures pass whatever the case of their
    // extension, because the filter pattern went through motifSansCasse.
    EXPECT_EQ(visibles, (QStringList{QStringLiteral("AUTRE.JPG"), QStringLiteral("photo.jpg")}));

    f->selectNameFilter(QStringLiteral("Excel Files (*.xls)"));
    f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("liste.xls"));
    f->findChild<QCheckBox*>(QStringLiteral("ReadOnly"))->setChecked(true);
    // Read without exec, the bool standing for acceptance: the second filter gives FilterIndex 2,
    // the name is joined to InitDir with FileTitle the bare name, and the checked box sets both
    // ReadOnly and the low bit of Flags.
    const ResultatOuvertureFichier r = ServiceDialogueWidgets::resultatDialogue(*f, d, true);
    EXPECT_TRUE(r.Accepte);
    EXPECT_EQ(r.FileName, dir.filePath(QStringLiteral("liste.xls")));
    EXPECT_EQ(r.FileTitle, QStringLiteral("liste.xls"));
    EXPECT_EQ(r.FilterIndex, 2);
    EXPECT_TRUE(r.ReadOnly);
    EXPECT_EQ(r.Flags & 1, 1);

    // A refused dialog gives FilterIndex -1 and an empty name, whatever is typed in it.
    const ResultatOuvertureFichier annule = ServiceDialogueWidgets::resultatDialogue(*f, d, false);
    EXPECT_FALSE(annule.Accepte);
    EXPECT_EQ(annule.FilterIndex, -1);
    EXPECT_TRUE(annule.FileName.isEmpty());
    f->grab().save(fichierDeTest(QStringLiteral("dorvane-dialogue-fichier.png")));
}

// Listing the program folder must not open the database: closing any other descriptor of the file drops
// the locks SQLite holds on it, and the next program to close it believes it was the last one, folds
// the WAL into the file and deletes it under the running program.
TEST(ServiceDialogueWidgets, LeDossierDeLaBaseListeSansLacherSesVerrous) {
    // A Connexion opened on the SQLite engine leaves a -wal file beside the database, which is
    // checked before any listing.
    BaseDeTest base(Moteur::SQLite);
    ASSERT_TRUE(base.valide()) << base.erreur().toStdString();
    std::unique_ptr<Connexion> c = base.ouvrir();
    c->executer(QStringLiteral("CREATE TABLE EssaiVerrou (N INTEGER)"));
    const QString fichier = Connexion::cheminFichier(base.dossier(), base.parametres().base);
    const QString wal = fichier + QStringLiteral("-wal");
    ASSERT_TRUE(QFileInfo::exists(wal));

    // Canonical, because the loaded folder is compared by string with the path directoryLoaded
    // reports.
    const QString dossier = QDir(base.dossier()).canonicalPath();
    // The same listing runs once with Vignettes off and once with it on.
    for (bool vignettes : {false, true}) {
        DemandeOuvertureFichier d;
        d.Filter = QStringLiteral("Tous les fichiers (*.*)|*.*");
        d.InitDir = dossier;
        d.Vignettes = vignettes;
        std::unique_ptr<QFileDialog> f(ServiceDialogueWidgets::creerDialogueFichier(d));
        auto* modele = f->findChild<QFileSystemModel*>();
        ASSERT_NE(modele, nullptr);
        // The spy is attached before show so the load signal for this folder cannot be missed.
        QSignalSpy charge(modele, &QFileSystemModel::directoryLoaded);
        f->show();
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(charge.begin(), charge.end(),
                        [&](const QList<QVariant>& a) { return a.value(0).toString() == dossier; }),
            5000);
        // Every row's type and icon, and the list painted (thumbnails included).
        const QModelIndex racine = modele->index(dossier);
        QStringList noms;
        for (int i = 0; i < modele->rowCount(racine); ++i) {
            const QModelIndex idx = modele->index(i, 0, racine);
            noms << idx.data().toString();
            // Asking each row's type and icon makes the model query every file in the folder, the
            // database included.
            EXPECT_FALSE(modele->type(idx).isEmpty());
            modele->fileIcon(idx);
        }
        EXPECT_TRUE(noms.contains(QFileInfo(fichier).fileName())) << noms.join(u' ').toStdString();
        // Painting the list covers any work done only when rows are drawn.
        f->grab();
    }

    // Another program opens the database and quits.
    QProcess shell;
    // It reads the file: a statement that touches no page never opens the WAL.
    shell.start(QStringLiteral("sqlite3"), {fichier, QStringLiteral("SELECT COUNT(*) FROM sqlite_master")});
    ASSERT_TRUE(shell.waitForFinished(30000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    EXPECT_TRUE(QFileInfo::exists(wal));
    {
        // A write through the first connection and a read through a fresh one both succeed,
        // showing the file and its WAL still agree.
        TransactionEcriture t(*c);
        c->executer(QStringLiteral("INSERT INTO EssaiVerrou (N) VALUES (?)"), {42});
        t.valider();
    }
    std::unique_ptr<Connexion> autre = base.ouvrir();
    EXPECT_EQ(
        autre->valeurUnique(QStringLiteral("SELECT COUNT(*) FROM EssaiVerrou WHERE N = ?"), {42}).toInt(), 1);
}

TEST(ServiceDialogueWidgets, OuvrirFichierDeBoutEnBout) {
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("salaries.xls"))).open(QIODevice::WriteOnly);
    DemandeOuvertureFichier d;
    d.Filter = QStringLiteral("Excel Files (*.xls)|*.xls");
    d.InitDir = dir.path();
    d.HideReadOnly = true;
    ServiceDialogueWidgets s;
    quandModal([&](QDialog* dialogue) {
        auto* f = qobject_cast<QFileDialog*>(dialogue);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->findChild<QCheckBox*>(QStringLiteral("ReadOnly")), nullptr);
        f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("salaries.xls"));
        // Called through QDialog, where accept is public; the call still reaches the file dialog's
        // own accept, which takes the typed name.
        static_cast<QDialog*>(f)->accept();
    });
    const ResultatOuvertureFichier r = s.ouvrirFichier(d);
    EXPECT_TRUE(r.Accepte);
    EXPECT_EQ(r.FileName, dir.filePath(QStringLiteral("salaries.xls")));
    // A filter string with one label and pattern gives FilterIndex 1.
    EXPECT_EQ(r.FilterIndex, 1);

    quandModal([](QDialog* dialogue) { dialogue->reject(); });
    EXPECT_FALSE(s.ouvrirFichier(d).Accepte);
}

// The save dialog opens in save mode with the proposed name already typed; resultatEnregistrement
// with true joins InitDir and that name.
TEST(ServiceDialogueWidgets, EnregistrerSousProposeLeNomEtAjouteLExtension) {
    QTemporaryDir dir;
    DemandeEnregistrementFichier d;
    d.DlgTitle = QStringLiteral("Exporter le journal");
    d.Filter = QStringLiteral("Excel (*.xlsx)|*.xlsx|Tous (*.*)|*.*");
    d.FileName = QStringLiteral("journal.xlsx");
    d.InitDir = dir.path();
    std::unique_ptr<QFileDialog> f(ServiceDialogueWidgets::creerDialogueEnregistrement(d));
    EXPECT_EQ(f->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Exporter le journal"));
    EXPECT_EQ(f->nameFilters(),
              (QStringList{QStringLiteral("Excel (*.xlsx)"), QStringLiteral("Tous (*.*)")}));
    EXPECT_EQ(f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
              QStringLiteral("journal.xlsx"));
    EXPECT_EQ(ServiceDialogueWidgets::resultatEnregistrement(*f, true).FileName,
              dir.filePath(QStringLiteral("journal.xlsx")));
    EXPECT_FALSE(ServiceDialogueWidgets::resultatEnregistrement(*f, false).Accepte);

    ServiceDialogueWidgets s;
    // A name typed without extension gets the filter's.
    quandModal([](QDialog* dialogue) {
        dialogue->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("mars"));
        dialogue->accept();
    });
    ResultatEnregistrementFichier r = s.enregistrerFichier(d);
    EXPECT_TRUE(r.Accepte);
    // "mars" typed without an extension comes back as mars.xlsx, the extension of the selected
    // first filter.
    EXPECT_EQ(r.FileName, dir.filePath(QStringLiteral("mars.xlsx")));

    quandModal([](QDialog* dialogue) { dialogue->reject(); });
    r = s.enregistrerFichier(d);
    EXPECT_FALSE(r.Accepte);
    // A refused save dialog gives an empty name.
    EXPECT_TRUE(r.FileName.isEmpty());
}

// saisie returns an empty string when refused and the field's text when accepted; accepting
// untouched returns the default passed as third argument.
TEST(ServiceDialogueWidgets, SaisieAnnuleeDonneVide) {
    ServiceDialogueWidgets s;
    quandModal([](QDialog* dialogue) { dialogue->reject(); });
    EXPECT_EQ(s.saisie(QStringLiteral("Nom ?"), QStringLiteral("Dorvane"), QStringLiteral("défaut")),
              QString());
    quandModal([](QDialog* dialogue) { dialogue->accept(); });
    EXPECT_EQ(s.saisie(QStringLiteral("Nom ?"), QStringLiteral("Dorvane"), QStringLiteral("défaut")),
              QStringLiteral("défaut"));
}

// With no printer installed (as on the test machine) the print dialog's list is not empty: it holds the
// PDF file output, chosen, with the file proposed; the answer names that file.
TEST(ServiceDialogueWidgets, SansImprimanteLeDialogueOffreUnFichierPdf) {
    // Skipped when a printer exists, since the list would then hold that printer rather than the
    // single PDF entry.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "a printer is installed";
    QTemporaryDir dir;
    const QString propose = dir.filePath(QStringLiteral("Consommations - mars.pdf"));
    QPrinter imprimante;
    std::unique_ptr<QPrintDialog> d(ServiceDialogueWidgets::creerDialogueImprimante(imprimante, propose));
    d->show();
    // The list and file field are looked up by the object names they carry inside the print
    // dialog.
    const auto* liste = d->findChild<QComboBox*>(QStringLiteral("printers"));
    const auto* fichier = d->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(liste && fichier);
    EXPECT_EQ(liste->count(), 1);
    EXPECT_EQ(liste->currentIndex(), 0);
    EXPECT_TRUE(fichier->isVisible() && fichier->isEnabled());
    EXPECT_EQ(fichier->text(), propose);
    d->accept();
    // Read from the printer after acceptance: Code 1 with the chosen output file; false gives Code
    // 0.
    const ResultatImprimante r = ServiceDialogueWidgets::resultatImprimante(imprimante, true);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Choix.Fichier, propose);
    EXPECT_EQ(ServiceDialogueWidgets::resultatImprimante(imprimante, false).Code, 0);

    ServiceDialogueWidgets s;
    quandModal([](QDialog* dialogue) { dialogue->reject(); });
    // Run modally and refused, choisirImprimante answers Code 0.
    EXPECT_EQ(s.choisirImprimante(propose).Code, 0);
}
