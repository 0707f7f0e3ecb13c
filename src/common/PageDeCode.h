#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The installation's code page: the single-byte Windows page of the language file chosen at start
// ("Langue" of section "Machine"), Windows-1250 for the Polish and Slovak files, else Windows-1252. The
// language file never changes during a run, so neither does the page. Names and comments in zip
// archives, the mail dialogue and its log, and the CSV exports are written in it.
namespace PageDeCode {

// The text in that page, one byte a character; a character the page lacks becomes "?".
QByteArray versOctets(const QString& texte);
// The text in that page when the page has every one of its characters; nothing otherwise.
std::optional<QByteArray> versOctetsExacts(const QString& texte);
// How a file's text is written: in that page when the page has every one of its characters (what the
// workstations' programs have always read), else in UTF-8 after a byte-order mark, so that no letter is
// turned into "?".
enum class Codage { Page, Utf8 };

// The whole file's bytes by that rule.
QByteArray versFichier(const QString& texte);
// One piece of a file written in pieces, in the codage chosen for the file (the mark before the first
// piece in UTF-8). Nothing when the codage is the page and the page lacks one of the piece's
// characters: the file is then written again from its start in UTF-8.
std::optional<QByteArray> morceauDeFichier(const QString& texte, Codage codage, bool premier);

// Bytes read in that page (a server's replies), as text.
QString depuisOctets(const QByteArray& octets);

} // namespace PageDeCode
