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
    if (parent.isEmpty())
        return {};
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
    // Open to others for writing, even for a while: what they may have put inside is not ours.
    if ((etat.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        throw refus(dossier, QStringLiteral("est ouvert en écriture à d'autres utilisateurs"));
    // The user's own, made under another umask: for the user alone again.
    if ((etat.st_mode & 07777) != 0700 && ::chmod(chemin.constData(), 0700) != 0)
        throw refus(dossier, QStringLiteral("ne peut être réservé à son utilisateur"));
    return dossier;
}

bool DossierALUtilisateur(const QString& dossier) {
    struct stat etat {};
    return !dossier.isEmpty() && ::stat(QFile::encodeName(dossier).constData(), &etat) == 0 &&
           S_ISDIR(etat.st_mode) && etat.st_uid == ::geteuid() && (etat.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString DossierTemporaireUtilisateur() {
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    if (tmpdir.isEmpty())
        return DossierPrive(QDir::tempPath());
    const QString dossier = QDir::cleanPath(tmpdir);
    if (DossierALUtilisateur(dossier))
        return FnWendrox::DossierAccessibleEnEcriture(dossier) ? dossier : QString();
    // A folder others share, or someone else's: a folder of the user's inside it.
    return DossierPrive(dossier);
}

} // namespace DossierTemporaire
