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

// Runs `commande` as the account "nobody" (the tests run as root in CI); false elsewhere.
bool commeNobody(const QStringList& commande) {
    if (::geteuid() != 0)
        return false;
    QProcess autre;
    autre.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--")} + commande);
    EXPECT_TRUE(autre.waitForFinished(30000));
    EXPECT_EQ(autre.exitCode(), 0) << autre.readAllStandardError().toStdString();
    return autre.exitCode() == 0;
}

class TmpdirDeTest : public ::testing::Test {
protected:
    void SetUp() override { m_avant = qgetenv("TMPDIR"); }
    void TearDown() override { qputenv("TMPDIR", m_avant); }
    QByteArray m_avant;
};

} // namespace

// A TMPDIR of the user's alone is taken as it is; one open to others (as /tmp is) or of another owner
// gets the user's folder inside it, for the user alone whatever the umask.
TEST_F(TmpdirDeTest, LeTmpdirDeLUtilisateurOuUnDossierALuiDedans) {
    QTemporaryDir propre, partage;
    qputenv("TMPDIR", QFile::encodeName(propre.path() + u'/'));
    EXPECT_EQ(DossierTemporaireUtilisateur(), propre.path());
    qputenv("TMPDIR", QFile::encodeName(QDir(propre.path()).filePath(QStringLiteral("absent"))));
    EXPECT_EQ(DossierTemporaireUtilisateur(), QString());

    const QString nom = QStringLiteral("dorvane-%1").arg(::getuid());
    ASSERT_EQ(::chmod(QFile::encodeName(partage.path()).constData(), 01777), 0);
    qputenv("TMPDIR", QFile::encodeName(partage.path()));
    const mode_t masque = ::umask(0277);
    EXPECT_EQ(DossierTemporaireUtilisateur(), partage.filePath(nom));
    ::umask(masque);
    EXPECT_EQ(droits(partage.filePath(nom)), 0700);
    // Open to the group only is still open.
    ASSERT_TRUE(QDir(partage.filePath(nom)).removeRecursively());
    ASSERT_EQ(::chmod(QFile::encodeName(partage.path()).constData(), 0770), 0);
    EXPECT_EQ(DossierTemporaireUtilisateur(), partage.filePath(nom));

    if (::geteuid() == 0) {
        QTemporaryDir autre;
        ASSERT_EQ(::chmod(QFile::encodeName(autre.path()).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(autre.path()).constData(), 65534, 65534), 0);
        qputenv("TMPDIR", QFile::encodeName(autre.path()));
        EXPECT_EQ(DossierTemporaireUtilisateur(), autre.filePath(nom));
        EXPECT_EQ(droits(autre.filePath(nom)), 0700);
    }
}

// A link, a folder others may write, or another account's folder under the user's name is refused with
// a message naming it, through either routine, and left as it is.
TEST_F(TmpdirDeTest, UnDossierPlanteEstRefuse) {
    QTemporaryDir parent, cible;
    ASSERT_EQ(::chmod(QFile::encodeName(parent.path()).constData(), 01777), 0);
    qputenv("TMPDIR", QFile::encodeName(parent.path()));
    const QString dossier = parent.filePath(QStringLiteral("dorvane-%1").arg(::getuid()));
    EXPECT_EQ(DossierPrive(QDir(parent.path()).filePath(QStringLiteral("absent"))), QString());
    EXPECT_EQ(DossierPrive(QString()), QString());

    ASSERT_TRUE(QFile::link(cible.path(), dossier));
    const int avant = droits(cible.path());
    EXPECT_EQ(
        refus(parent.path()),
        QStringLiteral("75 Le dossier temporaire « %1 » est un lien : il n'est pas utilisé. Supprimez-le, "
                       "ou indiquez un dossier à vous par la variable TMPDIR.")
            .arg(dossier));
    EXPECT_THROW(DossierTemporaireUtilisateur(), ErreurExecution);
    EXPECT_EQ(droits(cible.path()), avant);
    ASSERT_TRUE(QFile::remove(dossier));

    // The user's own, but others could have put files in it.
    ASSERT_TRUE(QDir().mkdir(dossier));
    ASSERT_EQ(::chmod(QFile::encodeName(dossier).constData(), 0777), 0);
    EXPECT_TRUE(refus(parent.path())
                    .contains(QStringLiteral("%1 » est ouvert en écriture à d'autres utilisateurs : il n'est")
                                  .arg(dossier)));
    EXPECT_THROW(DossierTemporaireUtilisateur(), ErreurExecution);
    EXPECT_EQ(droits(dossier), 0777);
    // Only read by others: nothing can have been put in it, it is the user's alone again.
    ASSERT_EQ(::chmod(QFile::encodeName(dossier).constData(), 0755), 0);
    EXPECT_EQ(DossierTemporaireUtilisateur(), dossier);
    EXPECT_EQ(droits(dossier), 0700);
    ASSERT_TRUE(QDir(dossier).removeRecursively());

    if (commeNobody({QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("700"), dossier})) {
        EXPECT_TRUE(
            refus(parent.path()).contains(QStringLiteral("» appartient à un autre utilisateur : il n'est")));
        EXPECT_THROW(DossierTemporaireUtilisateur(), ErreurExecution);
        EXPECT_EQ(droits(dossier), 0700);
    }
}
