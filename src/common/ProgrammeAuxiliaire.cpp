/*
 * Finds helper programs beside the running executable, and reads the tests' timeout overrides from
 * the environment.
 */
#include "common/ProgrammeAuxiliaire.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ProgrammeAuxiliaire {

QString chemin(const QString& nom) {
    // Computed once per process; without a QCoreApplication, the folder comes from the target of
    // the /proc/self/exe link.
    static const QString dossier =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    return QDir(dossier).filePath(nom);
}

int delai(const char* variable, int defaut) {
    bool fixe = false;
    const int d = qEnvironmentVariableIntValue(variable, &fixe);
    return fixe && d > 0 ? d : defaut;
}

} // namespace ProgrammeAuxiliaire
