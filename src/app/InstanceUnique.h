#pragma once

#include <QString>
#include <memory>

class QLockFile;

// One running copy per user. The lock is taken once the loading window shows (its caption must still
// carry "Loading VEZ", as the language file leaves it); a later start finds it held and ends silently.
// A lock left behind by a crashed copy is recognised as stale (its process is gone) and taken over.
// A lock folder that is refused (see dossierVerrou) leaves the run without a lock and says why (refus).
class InstanceUnique {
public:
    // The lock of this user, in the runtime folder; `chemin` overrides it (tests).
    explicit InstanceUnique(const QString& chemin = QString());
    ~InstanceUnique();
    InstanceUnique(const InstanceUnique&) = delete;
    InstanceUnique& operator=(const InstanceUnique&) = delete;

    // True when a live process other than this object holds the lock; false without a lock path.
    bool autreCopieActive() const;
    // Takes the lock for the rest of the run; false when another live copy holds it or the lock file
    // cannot be written (the program then runs without it).
    bool prendre();
    bool estPris() const;
    // Releases the lock (also done at destruction).
    void liberer();

    const QString& chemin() const { return m_chemin; }
    // Why the default lock folder was refused (a message for the user), "" when it was not.
    const QString& refus() const { return m_refus; }

    // The caption that marks a running copy.
    static bool legendeMarqueInstance(const QString& legende);
    // $XDG_RUNTIME_DIR when it is a folder of the user's, for the user alone (0700) and no link; else
    // DossierTemporaire::DossierPrive under the system's temporary folder, whose refusal (a link, a
    // folder of another user or open to others under its name) is thrown as ErreurExecution. Never the
    // folder Qt makes up in the temporary folder when the runtime folder is missing. "" when none can
    // be made.
    static QString dossierVerrou();
    // The lock file in dossierVerrou(), "" when there is none; throws as dossierVerrou.
    static QString cheminParDefaut();

private:
    QString m_chemin;
    QString m_refus;
    std::unique_ptr<QLockFile> m_verrou;
};
