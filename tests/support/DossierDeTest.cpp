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
    // A test's own PostgreSQL server runs as the postgres user when the tests run as root: it must pass
    // through to the folder it is given here.
    QFile::setPermissions(dossier, QFile::permissions(dossier) | QFile::ExeGroup | QFile::ExeOther |
                                       QFile::ReadGroup | QFile::ReadOther);
    qputenv("TMPDIR", QFile::encodeName(dossier));
}

RunDansDossierDeTest::~RunDansDossierDeTest() {
    if (m_propre.isEmpty())
        return;
    if (m_code == 0)
        QDir(m_propre).removeRecursively();
    else
        std::fprintf(stderr, "The test files are kept in %s\n", qPrintable(m_propre));
}
