/*
 * Keeps one running copy per user through a QLockFile in a per-user folder. The constructor fixes
 * the lock path, or records a refusal message when the default folder is rejected. prendre then
 * takes the lock without waiting and holds it in m_verrou until liberer or destruction.
 * autreCopieActive probes with a separate, short-lived lock, so it never keeps the file itself.
 */
#include "app/InstanceUnique.h"

#include "common/DossierTemporaire.h"
#include "common/ErreurExecution.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

namespace {
const QString kMarque = QStringLiteral("Loading VEZ");
const QString kNomFichier = QStringLiteral("dorvane.lock");

std::unique_ptr<QLockFile> nouveauVerrou(const QString& chemin) {
    auto verrou = std::make_unique<QLockFile>(chemin);
    // Only a dead holder makes the lock stale, never its age: a copy may run for weeks.
    verrou->setStaleLockTime(0);
    return verrou;
}
} // namespace

// An explicit path skips the default lookup, so no refusal can arise; after a refusal m_chemin
// stays empty and every later call finds no lock path.
InstanceUnique::InstanceUnique(const QString& chemin) : m_chemin(chemin) {
    if (!m_chemin.isEmpty())
        return;
    try {
        m_chemin = cheminParDefaut();
    } catch (const ErreurExecution& e) {
        m_refus = e.description();
    }
}

InstanceUnique::~InstanceUnique() {
    liberer();
}

bool InstanceUnique::legendeMarqueInstance(const QString& legende) {
    return legende.contains(kMarque, Qt::CaseInsensitive);
}

QString InstanceUnique::dossierVerrou() {
    // The session's runtime folder only as the system makes it: the user's own, no link.
    const QString execution = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(execution) && !QFileInfo(execution).isSymLink() &&
        DossierTemporaire::DossierALUtilisateur(execution))
        return QDir::cleanPath(execution);
    return DossierTemporaire::DossierPrive(QDir::tempPath());
}

QString InstanceUnique::cheminParDefaut() {
    const QString dossier = dossierVerrou();
    return dossier.isEmpty() ? QString() : QDir(dossier).filePath(kNomFichier);
}

bool InstanceUnique::autreCopieActive() const {
    // This object's own held lock is not another copy, so it answers false without probing.
    if (m_chemin.isEmpty() || (m_verrou && m_verrou->isLocked()))
        return false;
    auto essai = nouveauVerrou(m_chemin);
    if (essai->tryLock(0)) {
        essai->unlock();
        return false;
    }
    // Only LockFailedError means a live holder; a lock file that cannot be written or read counts
    // as no other copy.
    return essai->error() == QLockFile::LockFailedError;
}

bool InstanceUnique::prendre() {
    if (estPris())
        return true;
    if (m_chemin.isEmpty())
        return false;
    m_verrou = nouveauVerrou(m_chemin);
    if (m_verrou->tryLock(0))
        return true;
    // A failed attempt drops the object, so estPris stays false and a later prendre retries with a
    // fresh QLockFile.
    m_verrou.reset();
    return false;
}

bool InstanceUnique::estPris() const {
    return m_verrou && m_verrou->isLocked();
}

void InstanceUnique::liberer() {
    if (m_verrou) {
        m_verrou->unlock();
        m_verrou.reset();
    }
}
