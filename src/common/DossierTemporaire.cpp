#include "common/DossierTemporaire.h"

#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace DossierTemporaire {

namespace {

ErreurExecution refus(const QString& dossier, const QString& raison) {
    return ErreurExecution(
        ErreurExecution::PathFileAccess,
        QStringLiteral("Le dossier temporaire « %1 » %2 : il n'est pas utilisé. Supprimez-le, "
                       "ou indiquez un dossier à vous par la variable TMPDIR.")
            .arg(QDir::toNativeSeparators(dossier), raison),
        QStringLiteral("DossierTemporaire"));
}

} // namespace

QString DossierPrive(const QString& parent) {
    const QString dossier = QDir(parent).filePath(QStringLiteral("dorvane-%1").arg(::getuid()));
    const QByteArray chemin = QFile::encodeName(dossier);
    if (::mkdir(chemin.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    // What stands under that name now, never followed if it is a link: someone else may have made it first.
    struct stat etat {};
    if (::lstat(chemin.constData(), &etat) != 0)
        return {};
    if (S_ISLNK(etat.st_mode))
        throw refus(dossier, QStringLiteral("est un lien"));
    if (!S_ISDIR(etat.st_mode))
        throw refus(dossier, QStringLiteral("n'est pas un dossier"));
    if (etat.st_uid != ::geteuid())
        throw refus(dossier, QStringLiteral("appartient à un autre utilisateur"));
    // The user's own, made under another umask or opened since: for the user alone again.
    if ((etat.st_mode & 07777) != 0700 && ::chmod(chemin.constData(), 0700) != 0)
        throw refus(dossier, QStringLiteral("ne peut être réservé à son utilisateur"));
    return dossier;
}

QString DossierTemporaireUtilisateur() {
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    if (!tmpdir.isEmpty()) {
        const QString dossier = QDir::cleanPath(tmpdir);
        return FnWendrox::DossierAccessibleEnEcriture(dossier) ? dossier : QString();
    }
    return DossierPrive(QDir::tempPath());
}

} // namespace DossierTemporaire
