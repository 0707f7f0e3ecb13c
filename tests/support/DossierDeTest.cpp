#include "support/DossierDeTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

const char* const Variable = "DORVANE_TEST_DIR";

} // namespace

QString dossierDeTest() {
    return qEnvironmentVariable(Variable);
}

QString fichierDeTest(const QString& nom) {
    return QDir(dossierDeTest()).filePath(nom);
}

RunDansDossierDeTest::RunDansDossierDeTest() {
    QString dossier = qEnvironmentVariable(Variable);
    if (dossier.isEmpty()) {
        QTemporaryDir propre(QDir::tempPath() + QStringLiteral("/dorvane-tests.XXXXXX"));
        if (!propre.isValid()) {
            std::fprintf(stderr, "no folder for the test files under %s\n", qPrintable(QDir::tempPath()));
            return;
        }
        propre.setAutoRemove(false);
        dossier = m_propre = propre.path();
        qputenv(Variable, QFile::encodeName(dossier));
    }
    QDir().mkpath(dossier);
    // Temporary files go to a folder of this process inside it: the program takes TMPDIR for its own
    // temporary folder, which two test processes must not share. A test's own PostgreSQL server runs as
    // the postgres user when the tests run as root: it must pass through both.
    const auto ouvrir = [](const QString& d) {
        QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeGroup | QFile::ExeOther |
                                     QFile::ReadGroup | QFile::ReadOther);
    };
    ouvrir(dossier);
    QTemporaryDir processus(QDir(dossier).filePath(QStringLiteral("processus-XXXXXX")));
    if (processus.isValid()) {
        processus.setAutoRemove(false);
        m_temporaire = processus.path();
        ouvrir(m_temporaire);
        qputenv("TMPDIR", QFile::encodeName(m_temporaire));
    }
}

RunDansDossierDeTest::~RunDansDossierDeTest() {
    if (m_code == 0 && !m_temporaire.isEmpty())
        QDir(m_temporaire).removeRecursively();
    if (m_propre.isEmpty())
        return;
    if (m_code == 0)
        QDir(m_propre).removeRecursively();
    else
        std::fprintf(stderr, "The test files are kept in %s\n", qPrintable(m_propre));
}
