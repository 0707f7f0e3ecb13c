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
        return QString::number(e.numero()) + u' ' + e.description();
    }
    return {};
}

} // namespace

// TMPDIR is taken as it is; else the user's folder is made for the user alone whatever the umask, and a
// link or another account's folder under its name is refused and left as it is.
TEST(DossierTemporaire, LeDossierDeLUtilisateurOuUnRefus) {
    QTemporaryDir parent, cible;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(cible.path() + u'/'));
    EXPECT_EQ(DossierTemporaireUtilisateur(), cible.path());
    qputenv("TMPDIR", tmpdir);

    // Open to every account, as the system's temporary folder is.
    ASSERT_EQ(::chmod(QFile::encodeName(parent.path()).constData(), 01777), 0);
    const QString dossier = parent.filePath(QStringLiteral("dorvane-%1").arg(::getuid()));
    const mode_t masque = ::umask(0277);
    EXPECT_EQ(DossierPrive(parent.path()), dossier);
    ::umask(masque);
    EXPECT_EQ(droits(dossier), 0700);
    EXPECT_EQ(DossierPrive(QDir(parent.path()).filePath(QStringLiteral("absent"))), QString());
    ASSERT_TRUE(QDir(dossier).removeRecursively());

    ASSERT_TRUE(QFile::link(cible.path(), dossier));
    const int avant = droits(cible.path());
    EXPECT_EQ(
        refus(parent.path()),
        QStringLiteral("75 Le dossier temporaire « %1 » est un lien : il n'est pas utilisé. Supprimez-le, "
                       "ou indiquez un dossier à vous par la variable TMPDIR.")
            .arg(dossier));
    EXPECT_EQ(droits(cible.path()), avant);
    ASSERT_TRUE(QFile::remove(dossier));

    if (::geteuid() == 0) {
        QProcess autre;
        autre.start(QStringLiteral("runuser"),
                    {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                     QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("777"), dossier});
        ASSERT_TRUE(autre.waitForFinished(30000));
        ASSERT_EQ(autre.exitCode(), 0) << autre.readAllStandardError().toStdString();
        EXPECT_TRUE(
            refus(parent.path()).contains(QStringLiteral("» appartient à un autre utilisateur : il n'est")));
        EXPECT_EQ(droits(dossier), 0777);
    }
}
