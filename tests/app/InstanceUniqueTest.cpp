#include "app/InstanceUnique.h"
#include "common/ErreurExecution.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class InstanceUniqueTest : public ::testing::Test {
protected:
    QTemporaryDir dossier;
    QString chemin() const { return dossier.filePath(QStringLiteral("dorvane.lock")); }
};

TEST(InstanceUniqueLegende, MarqueIgnoreLaCasse) {
    EXPECT_TRUE(InstanceUnique::legendeMarqueInstance(QStringLiteral("Loading VEZ")));
    EXPECT_TRUE(InstanceUnique::legendeMarqueInstance(QStringLiteral("  LOADING vez 2")));
    // A translated caption that lost the mark lets a second copy start.
    EXPECT_FALSE(InstanceUnique::legendeMarqueInstance(QStringLiteral("Laden VEZ")));
    EXPECT_FALSE(InstanceUnique::legendeMarqueInstance(QString()));
}

TEST_F(InstanceUniqueTest, PremiereCopiePuisSecondeRefusee) {
    InstanceUnique premiere(chemin());
    EXPECT_FALSE(premiere.autreCopieActive());
    ASSERT_TRUE(premiere.prendre());
    EXPECT_TRUE(premiere.estPris());
    // The holder itself is not "another copy".
    EXPECT_FALSE(premiere.autreCopieActive());

    InstanceUnique seconde(chemin());
    EXPECT_TRUE(seconde.autreCopieActive());
    EXPECT_FALSE(seconde.prendre());

    premiere.liberer();
    EXPECT_FALSE(seconde.autreCopieActive());
    EXPECT_TRUE(seconde.prendre());
}

TEST_F(InstanceUniqueTest, VerrouDUnProcessusMortNeBloquePas) {
    // A process that has ended: its pid is free.
    QProcess p;
    p.start(QStringLiteral("true"));
    ASSERT_TRUE(p.waitForStarted());
    const qint64 pid = p.processId();
    ASSERT_TRUE(p.waitForFinished());

    QFile f(chemin());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::number(pid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n' +
            QSysInfo::machineHostName().toUtf8() + '\n');
    f.close();

    InstanceUnique copie(chemin());
    EXPECT_FALSE(copie.autreCopieActive());
    EXPECT_TRUE(copie.prendre());
}

TEST_F(InstanceUniqueTest, VerrouVieuxMaisTenuResteTenu) {
    // A copy that has run for a long time still holds its lock.
    QLockFile tenu(chemin());
    tenu.setStaleLockTime(0);
    ASSERT_TRUE(tenu.tryLock(0));
    QFile f(chemin());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-40), QFileDevice::FileModificationTime));
    f.close();

    InstanceUnique copie(chemin());
    EXPECT_TRUE(copie.autreCopieActive());
    EXPECT_FALSE(copie.prendre());
}

TEST_F(InstanceUniqueTest, DossierIllisibleNeBloquePas) {
    // A lock path under a regular file cannot be written: no other copy is seen, the lock is not taken.
    QFile f(dossier.filePath(QStringLiteral("fichier")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    InstanceUnique copie(dossier.filePath(QStringLiteral("fichier/dorvane.lock")));
    EXPECT_FALSE(copie.autreCopieActive());
    EXPECT_FALSE(copie.prendre());
}

// The runtime folder and the temporary folder of a test, put back afterwards.
class InstanceUniqueDossier : public ::testing::Test {
protected:
    void SetUp() override {
        m_xdg = qgetenv("XDG_RUNTIME_DIR");
        m_tmpdir = qgetenv("TMPDIR");
        // The system's temporary folder as every account shares it.
        ASSERT_EQ(::chmod(QFile::encodeName(partage.path()).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(partage.path()));
    }
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", m_xdg);
        if (m_xdg.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", m_tmpdir);
    }
    QString prive() const { return partage.filePath(QStringLiteral("dorvane-%1").arg(::getuid())); }

    QTemporaryDir partage, execution;
    QByteArray m_xdg, m_tmpdir;
};

// A sound runtime folder takes the lock; without one, or with one that is not the user's alone, the
// user's private folder of the temporary folder does, never the runtime folder Qt would make up there.
TEST_F(InstanceUniqueDossier, LeDossierDExecutionOuLeDossierPrive) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execution.path()));
    EXPECT_EQ(InstanceUnique::cheminParDefaut(), execution.filePath(QStringLiteral("dorvane.lock")));

    ASSERT_EQ(::chmod(QFile::encodeName(execution.path()).constData(), 0777), 0);
    EXPECT_EQ(InstanceUnique::dossierVerrou(), prive());
    ASSERT_EQ(::chmod(QFile::encodeName(execution.path()).constData(), 0700), 0);
    const QString lien = partage.filePath(QStringLiteral("lien"));
    ASSERT_TRUE(QFile::link(execution.path(), lien));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(lien));
    EXPECT_EQ(InstanceUnique::dossierVerrou(), prive());
    ASSERT_TRUE(QFile::remove(lien));

    qunsetenv("XDG_RUNTIME_DIR");
    InstanceUnique copie;
    EXPECT_TRUE(copie.refus().isEmpty());
    EXPECT_EQ(copie.chemin(), QDir(prive()).filePath(QStringLiteral("dorvane.lock")));
    EXPECT_TRUE(copie.prendre());
    EXPECT_TRUE(InstanceUnique().autreCopieActive());
    EXPECT_EQ(QDir(partage.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QFileInfo(prive()).fileName()});
}

// A lock folder someone else could have planted, with a lock naming a live copy inside, is refused with
// its reason: no copy is seen in it, no lock is taken there.
TEST_F(InstanceUniqueDossier, UnDossierPlanteEstRefuse) {
    qunsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(QDir().mkdir(prive()));
    ASSERT_EQ(::chmod(QFile::encodeName(prive()).constData(), 0777), 0);
    QLockFile vivant(QDir(prive()).filePath(QStringLiteral("dorvane.lock")));
    ASSERT_TRUE(vivant.tryLock(0));

    InstanceUnique copie;
    EXPECT_TRUE(copie.refus().contains(
        QStringLiteral("« %1 » est ouvert en écriture à d'autres utilisateurs").arg(prive())))
        << copie.refus().toStdString();
    EXPECT_TRUE(copie.chemin().isEmpty());
    EXPECT_FALSE(copie.autreCopieActive());
    EXPECT_FALSE(copie.prendre());
    EXPECT_THROW(InstanceUnique::dossierVerrou(), ErreurExecution);
}

} // namespace
