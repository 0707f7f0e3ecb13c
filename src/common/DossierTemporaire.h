#pragma once

#include <QString>

// The temporary folder of the user running the program, where the files it hands to other programs are
// written (the journal export): never a file of fixed name in the folder every user shares, which a
// second user could not replace and where one user's file would take another's place.
namespace DossierTemporaire {

// The folder "dorvane-<uid>" of the user under `parent`, created with rights for the user alone (0700);
// an existing one of the user's gets those rights back. Throws ErreurExecution (PathFileAccess) with a
// message saying why when that name is a link, no folder, or a folder of another user; "" when `parent`
// takes no folder.
QString DossierPrive(const QString& parent);

// $TMPDIR when set, the user's own choice ("" when it takes no file); else DossierPrive under the
// system's temporary folder.
QString DossierTemporaireUtilisateur();

} // namespace DossierTemporaire
