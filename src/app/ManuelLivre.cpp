/*
 * Reads the Title and Creator of a PDF's information dictionary with a small byte scanner, without
 * any PDF library. lireInformations finds the last "/Info n g R" reference, then the last "n g obj
 * <<" defining it, and passes the offset of that "<<" to valeur. valeur walks the dictionary,
 * skipping strings and nested dictionaries, until it meets the key at depth one. The string is
 * decoded by chaineLitterale or chaineHexa, then turned into text by texte. estManuelLivre
 * compares the result with the project's Creator and title prefix.
 */
#include "app/ManuelLivre.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

namespace ManuelLivre {

namespace {

// Whitespace as PDF counts it, NUL included; used to drop blanks inside hex strings and to check
// that a key's name ends where it should.
bool blanc(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// A literal string "(...)" from `i` (on its "("): its bytes, escapes resolved; `i` ends after it.
QByteArray chaineLitterale(const QByteArray& d, qsizetype& i) {
    QByteArray s;
    // Unescaped parentheses may nest inside a literal string; only the ")" that would bring the
    // depth below zero closes it, so "(a(b)c)" yields "a(b)c".
    int profondeur = 0;
    for (++i; i < d.size(); ++i) {
        const char c = d.at(i);
        if (c == '\\' && i + 1 < d.size()) {
            const char e = d.at(++i);
            switch (e) {
            case 'n':
                s += '\n';
                break;
            case 'r':
                s += '\r';
                break;
            case 't':
                s += '\t';
                break;
            case 'b':
                s += '\b';
                break;
            case 'f':
                s += '\f';
                break;
            // A backslash before an end of line (CR, LF or CRLF) continues the string on the next
            // line and adds no byte.
            case '\r':
                if (i + 1 < d.size() && d.at(i + 1) == '\n')
                    ++i;
                break;
            case '\n':
                break;
            default:
                // Up to three octal digits, kept to one byte: "\101" gives 65, "A", and "\777"
                // (511) wraps to 0xFF.
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    for (int n = 0; n < 2 && i + 1 < d.size() && d.at(i + 1) >= '0' && d.at(i + 1) <= '7';
                         ++n)
                        v = v * 8 + (d.at(++i) - '0');
                    s += static_cast<char>(v & 0xFF);
                } else {
                    s += e; // "\(", "\)", "\\" and any other character stand for themselves
                }
            }
        } else if (c == '(') {
            ++profondeur;
            s += c;
        } else if (c == ')') {
            if (profondeur-- == 0) {
                ++i;
                return s;
            }
            s += c;
        } else {
            s += c;
        }
    }
    // An unclosed string returns what was read, with i at the end of the data.
    return s;
}

// A hex string "<...>" from `i` (on its "<"); `i` ends after it.
QByteArray chaineHexa(const QByteArray& d, qsizetype& i) {
    QByteArray chiffres;
    for (++i; i < d.size() && d.at(i) != '>'; ++i)
        if (!blanc(d.at(i)))
            chiffres += d.at(i);
    ++i;
    // An odd digit count gets a trailing 0: "<41 4>" collects "414", padded to "4140", giving
    // bytes 0x41 0x40.
    if (chiffres.size() % 2)
        chiffres += '0';
    return QByteArray::fromHex(chiffres);
}

QString texte(const QByteArray& octets) {
    if (octets.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16BE);
        return utf16(octets.mid(2));
    }
    if (octets.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(octets.mid(3));
    return QString::fromLatin1(octets);
}

// The value of the key `cle` ("/Title") in the dictionary that starts at `debut` ("<<"), when a string.
QString valeur(const QByteArray& d, qsizetype debut, const QByteArray& cle) {
    // profondeur counts dictionaries opened since debut, so only keys of the outer one (depth 1)
    // match; the ">>" that brings it back to zero ends the search with no value.
    int profondeur = 0;
    for (qsizetype i = debut; i < d.size();) {
        if (d.at(i) == '(') { // a string met on the way is skipped whole: it may hold any bytes
            chaineLitterale(d, i);
            continue;
        }
        if (d.mid(i, 2) == "<<") {
            ++profondeur;
            i += 2;
            continue;
        }
        if (d.mid(i, 2) == ">>") {
            if (--profondeur == 0)
                return {};
            i += 2;
            continue;
        }
        // A single "<" starts a hex string, skipped whole so its digits are never taken for a key.
        if (d.at(i) == '<') {
            chaineHexa(d, i);
            continue;
        }
        // The key must end there (a blank, "(", "<" or the end of data follows), so "/Title" does
        // not match the start of a longer name such as "/TitleX".
        if (profondeur == 1 && d.mid(i, cle.size()) == cle &&
            (i + cle.size() >= d.size() || blanc(d.at(i + cle.size())) || d.at(i + cle.size()) == '(' ||
             d.at(i + cle.size()) == '<')) {
            i += cle.size();
            while (i < d.size() && blanc(d.at(i)))
                ++i;
            if (i < d.size() && d.at(i) == '(')
                return texte(chaineLitterale(d, i));
            if (i < d.size() && d.at(i) == '<' && d.mid(i, 2) != "<<")
                return texte(chaineHexa(d, i));
            // A value of another kind, such as a reference, a name or a nested dictionary, gives
            // an empty text.
            return {};
        }
        ++i;
    }
    return {};
}

} // namespace

Informations lireInformations(const QByteArray& pdf) {
    if (!pdf.startsWith("%PDF-"))
        return {};
    // The last reference wins: an update appended to the file names its own dictionary.
    static const QRegularExpression reference(QStringLiteral(R"(/Info\s+(\d+)\s+(\d+)\s+R)"));
    // Latin-1 maps each byte to one character, so offsets in this text are offsets in pdf, which
    // valeur then reads.
    const QString latin = QString::fromLatin1(pdf);
    QRegularExpressionMatch derniere;
    for (auto it = reference.globalMatch(latin); it.hasNext();)
        derniere = it.next();
    if (!derniere.hasMatch())
        return {};
    // The object number must follow the start, a blank or ">", so "12 0 obj" is not found inside
    // "112 0 obj"; the last definition wins, as an appended update writes the newest.
    const QRegularExpression objet(
        QStringLiteral(R"((?:^|[\s>])%1\s+%2\s+obj\s*<<)").arg(derniere.captured(1), derniere.captured(2)));
    QRegularExpressionMatch trouve;
    for (auto it = objet.globalMatch(latin); it.hasNext();)
        trouve = it.next();
    if (!trouve.hasMatch())
        return {};
    // capturedEnd lies just past "<<"; stepping back two puts debut on it, where valeur opens
    // depth 1.
    const qsizetype debut = trouve.capturedEnd() - 2;
    return {valeur(pdf, debut, "/Title"), valeur(pdf, debut, "/Creator")};
}

bool estManuelLivre(const QString& chemin) {
    QFile f(chemin);
    // A file that cannot be opened counts as no shipped manual.
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const Informations i = lireInformations(f.readAll());
    return i.createur == Createur && i.titre.startsWith(DebutTitre);
}

} // namespace ManuelLivre
