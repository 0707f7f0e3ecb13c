#include "common/DossierTemporaire.h"
#include "common/ErreurExecution.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace DossierTemporaire;

namespace {

int droits(const QString& chemin) {
    struct stat etat {};
    return ::lstat(QFile::encodeName(chemin).constData(), &etat) == 0 ? int(etat.st_mode & 07777) : -1;
}

// The refusal's text, "" when the folder is taken.
QString refus(const QString& parent) {
    try {
        DossierPrive(parent);
    } catch (const ErreurExecution& e) {
        EXPECT_EQ(e.numero(), ErreurExecution::PathFileAccess);
        return e.description();
    }
    return {};
}

} // namespace

// The user's folder is made for the user alone, or given those rights back; a link, a file or another
// user's folder under its name is refused and left as it is; a parent that takes no folder gives "".
TEST(DossierTemporaire, UnDossierAsoiOuUnRefus) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // Open to everyone, as the system's temporary folder is.
    ASSERT_EQ(::chmod(QFile::encodeName(parent.path()).constData(), 01777), 0);
    const QString nom = QStringLiteral("dorvane-%1").arg(::getuid());
    const QString dossier = parent.filePath(nom);

    // Whatever the umask.
    const mode_t masque = ::umask(0277);
    EXPECT_EQ(DossierPrive(parent.path()), dossier);
    ::umask(masque);
    EXPECT_EQ(droits(dossier), 0700);
    ASSERT_EQ(::chmod(QFile::encodeName(dossier).constData(), 0755), 0);
    QFile(QDir(dossier).filePath(QStringLiteral("consoQuorel.csv"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(DossierPrive(parent.path()), dossier);
    EXPECT_EQ(droits(dossier), 0700);
    EXPECT_TRUE(QFile::exists(QDir(dossier).filePath(QStringLiteral("consoQuorel.csv"))));
    ASSERT_TRUE(QDir(dossier).removeRecursively());

    // A link to a folder of the user's: refused, the folder it leads to untouched.
    QTemporaryDir cible;
    ASSERT_EQ(::chmod(QFile::encodeName(cible.path()).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(cible.path(), dossier));
    EXPECT_EQ(
        refus(parent.path()),
        QStringLiteral("Le dossier temporaire « %1 » est un lien : il n'est pas utilisé. Supprimez-le, ou "
                       "indiquez un dossier à vous par la variable TMPDIR.")
            .arg(dossier));
    EXPECT_EQ(droits(cible.path()), 0755);
    EXPECT_TRUE(QFileInfo(dossier).isSymLink());
    ASSERT_TRUE(QFile::remove(dossier));
    QFile(dossier).open(QIODevice::WriteOnly);
    EXPECT_TRUE(refus(parent.path()).contains(QStringLiteral("n'est pas un dossier")));
    ASSERT_TRUE(QFile::remove(dossier));

    // Made beforehand by another account: refused, its rights kept.
    if (::geteuid() == 0) {
        QProcess autre;
        autre.start(QStringLiteral("runuser"),
                    {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                     QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("777"), dossier});
        ASSERT_TRUE(autre.waitForFinished(30000));
        ASSERT_EQ(autre.exitCode(), 0) << autre.readAllStandardError().toStdString();
        EXPECT_TRUE(refus(parent.path()).contains(QStringLiteral("appartient à un autre utilisateur")));
        EXPECT_EQ(droits(dossier), 0777);
    }

    // A missing parent, or a file: no folder.
    EXPECT_EQ(DossierPrive(QDir(cible.path()).filePath(QStringLiteral("fichier/sous"))), QString());
    QFile(cible.filePath(QStringLiteral("fichier"))).open(QIODevice::WriteOnly);
    EXPECT_EQ(DossierPrive(cible.filePath(QStringLiteral("fichier"))), QString());
}

// TMPDIR, when set, is the user's choice, taken as it is if it takes a file; else the user's folder under
// the system's temporary folder.
TEST(DossierTemporaire, TmpdirSinonLeDossierDeLUtilisateur) {
    const QByteArray avant = qgetenv("TMPDIR");
    const bool defini = qEnvironmentVariableIsSet("TMPDIR");
    QTemporaryDir choisi;
    qputenv("TMPDIR", QFile::encodeName(choisi.path() + u'/'));
    EXPECT_EQ(DossierTemporaireUtilisateur(), choisi.path());
    qputenv("TMPDIR", QFile::encodeName(choisi.filePath(QStringLiteral("absent"))));
    EXPECT_EQ(DossierTemporaireUtilisateur(), QString());
    qunsetenv("TMPDIR");
    const QString prive = DossierTemporaireUtilisateur();
    EXPECT_EQ(prive, QDir(QDir::tempPath()).filePath(QStringLiteral("dorvane-%1").arg(::getuid())));
    EXPECT_EQ(droits(prive), 0700);
    if (defini)
        qputenv("TMPDIR", avant);
}
