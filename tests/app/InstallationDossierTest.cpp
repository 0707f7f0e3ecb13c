/*
 * Tests installerDossierProgramme, which lays out a program folder from a resources folder. The
 * tests cover a first install and a later update, and check that edited settings, local documents
 * and the error log survive while language files, icons and reports are replaced. Built manuals
 * are placed when missing and replaced only when the file found carries a manual's PDF
 * information, which ManuelLivre::lireInformations reads. Other tests cover existing names in
 * another case, clear failures, added steps running after the files, the shipped settings, and
 * database creation from the settings' "Nom". The helpers ecrire, lire, Ressources and pdf build
 * every fixture.
 */
#include "app/InstallationDossier.h"
#include "app/ManuelLivre.h"
#include "common/IniFile.h"
#include "db/Schema.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Creates the parent folders and overwrites any existing file. A failed open stops only this
// helper, but the test is still marked failed.
void ecrire(const QString& chemin, const QByteArray& octets) {
    QDir().mkpath(QFileInfo(chemin).path());
    QFile f(chemin);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(octets);
}

// A missing or unreadable file gives an empty array, so comparisons against it fail cleanly
// instead of aborting the test.
QByteArray lire(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A small resources folder of our own, so the test does not depend on what others ship.
struct Ressources {
    QTemporaryDir dir;
    Ressources() {
        // The section name is written as UTF-8 with LF line ends; the uppercase fixture further
        // down uses a single Latin-1 byte and CRLF.
        ecrire(dir.filePath(QStringLiteral("automat.ini")), "[Base de donn\xC3\xA9\x65]\nNom=VEZ\n");
        ecrire(dir.filePath(QStringLiteral("french.lng")), "[F]\nT=un\n");
        ecrire(dir.filePath(QStringLiteral("icon/door02.gif")), "GIF1");
        ecrire(dir.filePath(QStringLiteral("RPT SQL/Etat.RPT")), "v1");
        ecrire(dir.filePath(QStringLiteral("documents/mu_quorel.pdf")), "%PDF");
    }
};

// A PDF with an information dictionary as Qt's writer makes it: strings in UTF-16 with their mark, the
// characters "(", ")" and "\\" escaped.
QByteArray pdf(const QString& titre, const QString& createur, const QByteArray& corps = "1") {
    const auto chaine = [](const QString& t) {
        QByteArray o("\xFE\xFF", 2);
        for (const QChar c : t) {
            for (const char b :
                 {static_cast<char>(c.unicode() >> 8), static_cast<char>(c.unicode() & 0xFF)}) {
                if (b == '(' || b == ')' || b == '\\')
                    o += '\\';
                o += b;
            }
        }
        return '(' + o + ')';
    };
    // The information dictionary is object 1, the catalog is object 2, and the trailer's /Info
    // points to object 1. corps sits on a comment line, so two files with the same title and
    // creator can still differ in their bytes.
    return "%PDF-1.4\n%\xC3\xA2\n1 0 obj\n<<\n/Title " + chaine(titre) + "\n/Creator " + chaine(createur) +
           "\n/Producer (Qt 6.4.2)\n>>\nendobj\n2 0 obj\n<< /Type /Catalog >>\nendobj\n% " + corps +
           "\ntrailer\n<<\n/Size 3\n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n0\n%%EOF\n";
}

} // namespace

// The same home folder is laid out twice, with local edits and a new release between the two runs.
TEST(InstallationDossier, PremiereInstallationPuisMiseAJour) {
    Ressources r;
    QTemporaryDir cible;
    const QString home = cible.filePath(QStringLiteral("home"));
    QString erreur;
    // home does not exist yet, so the installer must create it.
    ASSERT_TRUE(installerDossierProgramme(home, r.dir.path(), &erreur)) << erreur.toStdString();
    const QDir d(home);
    // "image" is expected even though the resources folder has no such subfolder.
    for (const QString& nom : {QStringLiteral("icon"), QStringLiteral("image"), QStringLiteral("documents"),
                               QStringLiteral("RPT SQL")})
        EXPECT_TRUE(QFileInfo(d.filePath(nom)).isDir()) << nom.toStdString();
    EXPECT_EQ(lire(d.filePath(QStringLiteral("icon/door02.gif"))), QByteArray("GIF1"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorel.pdf"))), QByteArray("%PDF"));

    // The empty error log, with its table.
    {
        // The QSqlDatabase object goes out of scope with this block before removeDatabase runs, so
        // no open handle outlives the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-setup"));
        db.setDatabaseName(d.filePath(QStringLiteral("MAINTEN.MDB")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Erreurs")));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        // One row is added here so the update can be shown to keep the log's contents.
        ASSERT_TRUE(q.exec(
            QStringLiteral("INSERT INTO Erreurs (DateErreur, Contexte, Erreur) VALUES ('a','b','c')")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-setup"));

    // The user edits the settings; a new release ships new language files, icons and reports.
    IniFile::ecrire(d.filePath(QStringLiteral("automat.ini")), QStringLiteral("Base de donnée"),
                    QStringLiteral("Nom"), QStringLiteral("AUTRE"));
    // The edited file is kept as bytes so the update can be checked to leave it exactly as it is.
    const QByteArray iniEdite = lire(d.filePath(QStringLiteral("automat.ini")));
    // A user photo and a local copy of the manual, which the update must keep.
    ecrire(d.filePath(QStringLiteral("image/12.jpg")), "photo");
    ecrire(d.filePath(QStringLiteral("documents/mu_quorel.pdf")), "%PDF local");
    ecrire(r.dir.filePath(QStringLiteral("automat.ini")), "[Base de donn\xC3\xA9\x65]\nNom=NOUVEAU\n");
    ecrire(r.dir.filePath(QStringLiteral("french.lng")), "[F]\nT=deux\n");
    ecrire(r.dir.filePath(QStringLiteral("icon/door02.gif")), "GIF2");
    ecrire(r.dir.filePath(QStringLiteral("RPT SQL/Etat.RPT")), "v2");
    ecrire(r.dir.filePath(QStringLiteral("documents/mu_quorel.pdf")), "%PDF v2");

    ASSERT_TRUE(installerDossierProgramme(home, r.dir.path(), &erreur)) << erreur.toStdString();
    // Settings, the user's photo and the local manual stay as they are, while language files,
    // icons and reports take the new release's contents.
    EXPECT_EQ(lire(d.filePath(QStringLiteral("automat.ini"))), iniEdite);
    EXPECT_EQ(lire(d.filePath(QStringLiteral("french.lng"))), QByteArray("[F]\nT=deux\n"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("icon/door02.gif"))), QByteArray("GIF2"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("RPT SQL/Etat.RPT"))), QByteArray("v2"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorel.pdf"))), QByteArray("%PDF local"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("image/12.jpg"))), QByteArray("photo"));
    // The log kept its row.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-setup2"));
        db.setDatabaseName(d.filePath(QStringLiteral("MAINTEN.MDB")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM Erreurs")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-setup2"));
}

TEST(InstallationDossier, ManuelsConstruitsPosesQuandIlsManquent) {
    Ressources r;
    QTemporaryDir construits, cible;
    ecrire(construits.filePath(QStringLiteral("mu_quorel.pdf")), "%PDF fr");
    ecrire(construits.filePath(QStringLiteral("mu_quorelNL.pdf")), "%PDF nl");
    // The installation's own manual and a document of its own.
    ecrire(cible.filePath(QStringLiteral("documents/MU_QUOREL.PDF")), "%PDF local");
    ecrire(cible.filePath(QStringLiteral("documents/procedure.pdf")), "%PDF site");
    QString erreur;
    ASSERT_TRUE(installerDossierProgramme(cible.path(), r.dir.path(), &erreur, construits.path()))
        << erreur.toStdString();
    const QDir d(cible.path());
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/MU_QUOREL.PDF"))), QByteArray("%PDF local"));
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("documents/mu_quorel.pdf"))));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorelNL.pdf"))), QByteArray("%PDF nl"));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/procedure.pdf"))), QByteArray("%PDF site"));
    // A later build: what the installation has is kept.
    ecrire(construits.filePath(QStringLiteral("mu_quorelNL.pdf")), "%PDF nl v2");
    ASSERT_TRUE(installerDossierProgramme(cible.path(), r.dir.path(), &erreur, construits.path()));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorelNL.pdf"))), QByteArray("%PDF nl"));

    // A manual an earlier version laid out is replaced by the new one, whatever the case of its name; PDFs
    // of the installation's own under the manuals' names stay: another creator, or another title.
    const QByteArray nouveauFr =
        pdf(QStringLiteral("Dorvane — Manuel d'utilisation"), QStringLiteral("Dorvane"), "v2");
    const QByteArray nouveauNl =
        pdf(QStringLiteral("Dorvane — Gebruikershandleiding"), QStringLiteral("Dorvane"), "v2");
    ecrire(construits.filePath(QStringLiteral("mu_quorel.pdf")), nouveauFr);
    ecrire(construits.filePath(QStringLiteral("mu_quorelNL.pdf")), nouveauNl);
    ecrire(construits.filePath(QStringLiteral("mu_quorelPL.pdf")), nouveauFr);
    const QByteArray ancienNl =
        pdf(QStringLiteral("Dorvane — Gebruikershandleiding"), QStringLiteral("Dorvane"), "v1");
    const QByteArray autreCreateur =
        pdf(QStringLiteral("Dorvane — Manuel d'utilisation"), QStringLiteral("Writer"));
    const QByteArray autreTitre = pdf(QStringLiteral("Procédure (site)"), QStringLiteral("Dorvane"));
    // The old Dutch manual matches the new one in title and creator and is replaced. The French
    // name holds another creator's file and the PL name holds a file with another title, and both
    // are kept.
    ecrire(d.filePath(QStringLiteral("documents/mu_quorelNL.pdf")), ancienNl);
    ecrire(d.filePath(QStringLiteral("documents/MU_QUOREL.PDF")), autreCreateur);
    ecrire(d.filePath(QStringLiteral("documents/mu_quorelPL.pdf")), autreTitre);
    ASSERT_TRUE(installerDossierProgramme(cible.path(), r.dir.path(), &erreur, construits.path()))
        << erreur.toStdString();
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorelNL.pdf"))), nouveauNl);
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/MU_QUOREL.PDF"))), autreCreateur);
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("documents/mu_quorel.pdf"))));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/mu_quorelPL.pdf"))), autreTitre);
    // A Dutch manual under the French manual's name still counts as a laid-out manual, so it is
    // replaced by the French one.
    ecrire(d.filePath(QStringLiteral("documents/MU_QUOREL.PDF")), ancienNl);
    ASSERT_TRUE(installerDossierProgramme(cible.path(), r.dir.path(), &erreur, construits.path()));
    EXPECT_EQ(lire(d.filePath(QStringLiteral("documents/MU_QUOREL.PDF"))), nouveauFr);
    // A folder of built documents that is not there is said.
    EXPECT_FALSE(installerDossierProgramme(cible.path(), r.dir.path(), &erreur,
                                           construits.filePath(QStringLiteral("absent"))));
    // The error text names the missing folder.
    EXPECT_TRUE(erreur.contains(QStringLiteral("absent")));
}

TEST(InstallationDossier, InformationsDuManuelLuesCommeUnLecteurDePdf) {
    // Qt's writer; then the same strings hex, Latin-1 with escapes, UTF-8 with its mark.
    auto i =
        ManuelLivre::lireInformations(pdf(QStringLiteral("Dorvane — A (b) \\ c"), QStringLiteral("Dorvane")));
    EXPECT_EQ(i.titre, QStringLiteral("Dorvane — A (b) \\ c"));
    EXPECT_EQ(i.createur, QStringLiteral("Dorvane"));
    // Covered here: hex digits split by a space, an octal escape, escaped parentheses, a
    // backslash-newline continuation, and a balanced pair of unescaped parentheses inside the
    // string.
    i = ManuelLivre::lireInformations(
        "%PDF-1.7\n7 0 obj <</Creator<446F72 76616E65>/Title (Caf\\351 \\(x\\)\\\n"
        " (y))>> endobj trailer <</Info 7 0 R>>");
    EXPECT_EQ(i.createur, QStringLiteral("Dorvane"));
    EXPECT_EQ(i.titre, QStringLiteral("Café (x) (y)"));
    // The UTF-8 byte-order mark before the title must be dropped, not read as characters.
    i = ManuelLivre::lireInformations(
        "%PDF-2.0\n3 0 obj\n<< /Title (\xEF\xBB\xBF\xC3\xA9t\xC3\xA9) >>\nendobj\n"
        "trailer << /Info 3 0 R >>");
    EXPECT_EQ(i.titre, QStringLiteral("été"));
    // An update appended to the file names its own dictionary; a key's name inside a string is no key.
    i = ManuelLivre::lireInformations(pdf(QStringLiteral("Ancien"), QStringLiteral("Dorvane")) +
                                      "9 0 obj\n<< /Subject (/Creator (x)) /Title (Nouveau) >>\nendobj\n"
                                      "trailer\n<< /Info 9 0 R >>\n");
    EXPECT_EQ(i.titre, QStringLiteral("Nouveau"));
    EXPECT_TRUE(i.createur.isEmpty());
    // No PDF, no dictionary, a dictionary that is not there: nothing.
    EXPECT_TRUE(ManuelLivre::lireInformations("Dorvane /Info 1 0 R 1 0 obj << /Creator (Dorvane) >>")
                    .createur.isEmpty());
    EXPECT_TRUE(
        ManuelLivre::lireInformations("%PDF-1.4\n1 0 obj << /Creator (Dorvane) >>").createur.isEmpty());
    EXPECT_TRUE(ManuelLivre::lireInformations("%PDF-1.4\ntrailer << /Info 5 0 R >>").createur.isEmpty());
}

// Existing files whose names differ only in case count as present; even the empty mainten.mdb is
// left as it is.
TEST(InstallationDossier, FichiersExistantsDAutreCasseGardes) {
    Ressources r;
    QTemporaryDir cible;
    ecrire(cible.filePath(QStringLiteral("AUTOMAT.INI")), "[Machine]\nLangue=NL\n");
    ecrire(cible.filePath(QStringLiteral("mainten.mdb")), "");
    ASSERT_TRUE(installerDossierProgramme(cible.path(), r.dir.path()));
    EXPECT_FALSE(QFile::exists(cible.filePath(QStringLiteral("automat.ini"))));
    EXPECT_FALSE(QFile::exists(cible.filePath(QStringLiteral("MAINTEN.MDB"))));
    EXPECT_EQ(lire(cible.filePath(QStringLiteral("AUTOMAT.INI"))), QByteArray("[Machine]\nLangue=NL\n"));
}

// The failures are a file in place of the target folder, a target under a file, a missing
// resources folder, and a folder where a shipped file goes.
TEST(InstallationDossier, EchecsClairs) {
    Ressources r;
    QTemporaryDir cible;
    QString erreur;
    ecrire(cible.filePath(QStringLiteral("fichier")), "x");
    EXPECT_FALSE(installerDossierProgramme(cible.filePath(QStringLiteral("fichier")), r.dir.path(), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    // The error is cleared so that the next check proves a new message was written.
    erreur.clear();
    EXPECT_FALSE(
        installerDossierProgramme(cible.filePath(QStringLiteral("fichier/sous")), r.dir.path(), &erreur));
    EXPECT_FALSE(erreur.isEmpty());
    EXPECT_FALSE(installerDossierProgramme(cible.filePath(QStringLiteral("h")),
                                           cible.filePath(QStringLiteral("absent")), &erreur));
    // A folder where a shipped file should go.
    QDir(cible.path()).mkpath(QStringLiteral("h2/french.lng"));
    EXPECT_FALSE(installerDossierProgramme(cible.filePath(QStringLiteral("h2")), r.dir.path(), &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("french.lng"))) << erreur.toStdString();
}

TEST(InstallationDossier, EtapesAjouteesAppeleesApresLesFichiers) {
    Ressources r;
    QTemporaryDir cible;
    // The step stays registered for the rest of the process: it holds what it writes and lets every
    // later lay-out go on.
    struct Vu {
        QString dossier;
        bool fichiersPoses = false;
    };
    auto vu = std::make_shared<Vu>();
    ajouterEtapeInstallation([vu](const QString& dossier, QString*) {
        vu->dossier = dossier;
        vu->fichiersPoses = QFile::exists(QDir(dossier).filePath(QStringLiteral("automat.ini")));
        return true;
    });
    EXPECT_TRUE(installerDossierProgramme(cible.path(), r.dir.path()));
    // The step receives the folder as an absolute path, and automat.ini is already there when it
    // runs.
    EXPECT_EQ(vu->dossier, QDir(cible.path()).absolutePath());
    EXPECT_TRUE(vu->fichiersPoses);
}

// Reads the resources folder the program really ships, not the test's own copy.
TEST(InstallationDossier, RessourcesLivreesCompletes) {
    // The shipped settings file holds every key at its default.
    const IniFile ini =
        IniFile::lire(QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(QStringLiteral("automat.ini")));
    ASSERT_TRUE(ini.valide());
    const QString bd = QStringLiteral("Base de donnée");
    EXPECT_EQ(ini.valeur(bd, QStringLiteral("Nom")), QStringLiteral("VEZ"));
    EXPECT_EQ(ini.valeur(bd, QStringLiteral("Multi Instance")), QStringLiteral("NON"));
    EXPECT_EQ(ini.valeur(bd, QStringLiteral("LienSiteService")), QStringLiteral("OUI"));
    EXPECT_EQ(ini.valeur(QStringLiteral("Profile"), QStringLiteral("TOUS")), QStringLiteral("83"));
    EXPECT_EQ(ini.valeur(QStringLiteral("Badge"), QStringLiteral("Chaussures")), QStringLiteral("3"));
    EXPECT_EQ(ini.valeur(QStringLiteral("Machine"), QStringLiteral("LongeurCodeArticle")),
              QStringLiteral("2"));
    EXPECT_EQ(ini.valeur(QStringLiteral("Machine"), QStringLiteral("Langue")), QStringLiteral("FR"));
    EXPECT_EQ(ini.valeur(QStringLiteral("Machine"), QStringLiteral("ControlRetourProduitavecSMS")),
              QStringLiteral("NON"));
    EXPECT_EQ(ini.cles(QStringLiteral("Email")).size(), 51 + 6);
    EXPECT_EQ(ini.valeur(QStringLiteral("SAP"), QStringLiteral("Port")), QStringLiteral("51000"));
}

// The lay-out as dorvane-setup runs it: the files, then the databases the settings name.
static bool installerAvecBases(const QString& dossier, const QString& ressources, QString* erreur) {
    // Databases are created only when the files were laid out without error.
    return installerDossierProgramme(dossier, ressources, erreur) &&
           creerBasesDossierProgramme(dossier, erreur);
}

// The Latin-1, CRLF, uppercase settings file must be the one the database step reads: the database
// is named ACME, VEZ.db is not created and no lowercase automat.ini is added.
TEST(InstallationDossier, ReglagesEnMajusculesLusParLaCreationDesBases) {
    Ressources r;
    QTemporaryDir cible;
    ecrire(cible.filePath(QStringLiteral("AUTOMAT.INI")), "[Base de donn\xE9\x65]\r\nNom=ACME\r\n");
    QString erreur;
    ASSERT_TRUE(installerAvecBases(cible.path(), r.dir.path(), &erreur)) << erreur.toStdString();
    EXPECT_TRUE(QFileInfo(cible.filePath(QStringLiteral("ACME.db"))).isFile());
    EXPECT_FALSE(QFileInfo::exists(cible.filePath(QStringLiteral("VEZ.db"))));
    EXPECT_FALSE(QFileInfo::exists(cible.filePath(QStringLiteral("automat.ini"))));
}

// A folder under each name the lay-out writes must stop it, with that name in the error message.
TEST(InstallationDossier, DossierALaPlaceDUnFichierEtNomDeBaseRefuses) {
    Ressources r;
    QString erreur;
    for (const QString& nom : {QStringLiteral("automat.ini"), QStringLiteral("VEZ.db"),
                               QStringLiteral("Mainten.mdb"), QStringLiteral("gestionnaire.db")}) {
        QTemporaryDir cible;
        QDir(cible.path()).mkdir(nom);
        erreur.clear();
        EXPECT_FALSE(installerAvecBases(cible.path(), r.dir.path(), &erreur)) << nom.toStdString();
        EXPECT_TRUE(erreur.contains(nom)) << erreur.toStdString();
        // VEZ.db may exist only when it is the planted folder itself.
        EXPECT_FALSE(QFileInfo::exists(cible.filePath(QStringLiteral("VEZ.db"))) &&
                     nom != QStringLiteral("VEZ.db"));
    }

    // "Nom" names a file of the program folder, nothing else.
    QTemporaryDir parent;
    const QString home = parent.filePath(QStringLiteral("home"));
    // Names with a separator, a parent reference, a colon or a tab are refused, and the error
    // quotes them.
    for (const QString& nom : {QStringLiteral("../dehors"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral(".."), QStringLiteral("x:y"), QStringLiteral("a\tb")}) {
        const QString ini = QDir(home).filePath(QStringLiteral("automat.ini"));
        ecrire(ini, "[Base de donn\xC3\xA9\x65]\nNom=" + nom.toUtf8() + "\n");
        // The cached read of this path is dropped, so the rewritten "Nom" is the one that gets
        // read.
        IniFile::oublierCache(ini);
        erreur.clear();
        EXPECT_FALSE(installerAvecBases(home, r.dir.path(), &erreur)) << nom.toStdString();
        EXPECT_TRUE(erreur.contains(nom)) << erreur.toStdString();
    }
    // Nothing was created beside home, and no database was created inside it.
    EXPECT_EQ(QDir(parent.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("home")});
    EXPECT_TRUE(QDir(home).entryList({QStringLiteral("*.db")}, QDir::AllEntries).isEmpty());
}
