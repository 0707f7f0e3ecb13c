#pragma once

#include <QByteArray>
#include <QString>

// The user manuals the project ships carry, in their PDF information dictionary, the Creator "Dorvane" and
// a Title "Dorvane — " followed by the manual's name in its language. That is how dorvane-setup tells a
// manual it laid out earlier (which a newer one replaces) from a document the installation put there
// itself under the same name (which it never touches).
namespace ManuelLivre {

inline const QString Createur = QStringLiteral("Dorvane");
inline const QString DebutTitre = QStringLiteral("Dorvane — ");

struct Informations {
    QString titre, createur;
};

// The Title and Creator of the information dictionary the PDF's last trailer names (literal or hex
// strings; UTF-16 with its mark, UTF-8 with its mark, else PDFDocEncoding read as Latin-1). Empty texts
// when the bytes are no PDF, name no information dictionary, or keep it in a compressed object.
Informations lireInformations(const QByteArray& pdf);

// True when the file at `chemin` is a manual the project shipped.
bool estManuelLivre(const QString& chemin);

} // namespace ManuelLivre
