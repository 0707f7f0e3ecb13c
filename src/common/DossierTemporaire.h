#pragma once

#include <QString>

// The temporary folder of the user running the program, where every file it writes for a while is put
// (the journal export, the sheets' prepared pictures, the mailed reports): never a file of fixed name in
// a folder other users may write, which a second user could not replace, could plant beforehand, and
// where one user's file would take another's place.
namespace DossierTemporaire {

// The folder "dorvane-<uid>" of the user under `parent`, created with rights for the user alone (0700);
// an existing one of the user's that no one else may write gets those rights back. Throws ErreurExecution
// (PathFileAccess) with a message naming it and saying why when that name is a link, no folder, a folder
// of another user or one others may write (someone else may have put files in it); "" when `parent`
// takes no folder.
QString DossierPrive(const QString& parent);

// True when `dossier` is a folder of the user that no one else may write (a link to one included).
bool DossierALUtilisateur(const QString& dossier);

// $TMPDIR when it is the user's own folder (DossierALUtilisateur), taken as it is ("" when it takes no
// file); a TMPDIR others may write or of another owner (a shared folder such as /tmp) gets DossierPrive
// inside it; without TMPDIR, DossierPrive under the system's temporary folder. A refusal of DossierPrive
// is thrown as it is.
QString DossierTemporaireUtilisateur();

} // namespace DossierTemporaire
