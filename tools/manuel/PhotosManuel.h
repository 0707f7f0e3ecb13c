#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

// The user manual's pictures, made from the real program: it is started in the program folder of
// DORVANE_HOME (Main, with services of our own that answer every question and open nothing), then each
// main-menu button is clicked and the window it opens is grabbed and closed, as a user would. A name may go
// further, step by step, through the windows' own controls: "CmdStock-OptionFiche" clicks the button
// OptionFiche of the window CmdStock opened and grabs what it shows; "CmdMachines-DataGrid1.3"
// double-clicks the third line of its list DataGrid1; "CmdEmplacement-DBGrid1.1.10" clicks the button at the
// end of the cell of line 1, column 10; "CmdComptoir-TextNom=Gaillard" types "Gaillard" into the box TextNom;
// "CmdComptoir-...-~F11" presses F11 in the window. Beside each picture NAME.png, NAME.controles tells where
// the window's named controls lie in it (see LivreManuel's parts and markers).
namespace PhotosManuel {

// The main window's own picture.
inline const QString NomPrincipale = QStringLiteral("Main");
// The password box the program shows at start when the company has a password.
inline const QString NomDemarrage = QStringLiteral("Demarrage");

struct Photo {
    QString nom;     // the steps ("CmdStock", "CmdStock-OptionFiche"), or NomPrincipale
    QString fenetre; // objectName of the window grabbed
    QString titre;   // its title, as shown in the picture's title bar
    QString fichier; // the PNG written
    QSize taille;    // the window's size
};

// The pictures a chapter asks for: NAME of every "shots/NAME.png", in order, each once.
QStringList nomsDemandes(const QString& markdown);

// Starts the program in `langue` ("FR", "NL", ...: written as the settings' "Langue" first), makes one
// picture per name into `dossier` (NAME.png, NAME.controles) and ends the program. False, with a message
// naming the picture and its step, when a control is missing or greyed, or nothing new can be shown.
bool photographier(const QString& langue, const QStringList& noms, const QString& dossier,
                   QList<Photo>* photos, QString* erreur);

} // namespace PhotosManuel
