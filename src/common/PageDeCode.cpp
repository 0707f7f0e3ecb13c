#include "common/PageDeCode.h"

#include "common/EtatGlobal.h"
#include "common/IniFile.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <vector>

namespace PageDeCode {

namespace {

// The page's byte for each 16-bit character, asked of the page's encoder the first time the character is
// met ("?" for one the page lacks; -1 not asked yet): long texts (the CSV exports) are then written
// without a converter call per piece. The pages are single-byte, one byte a character.
struct Octets {
    const char* page = nullptr;
    std::vector<qint16> octets;
};

char octetDe(Octets& t, char16_t c) {
    qint16& o = t.octets[c];
    if (o < 0) {
        QStringEncoder un(t.page);
        const QChar q(c);
        const QByteArray b = un.encode(QStringView(&q, 1));
        o = un.hasError() || b.size() != 1 ? qint16('?') : qint16(static_cast<unsigned char>(b[0]));
    }
    return static_cast<char>(o);
}

} // namespace

QByteArray versOctets(const QString& texte) {
    const char* nom = IniFile::nomCodePage(IniFile::codePagePour(Global().FichierLangue));
    thread_local Octets table;
    if (table.page != nom) {
        if (!QStringEncoder(nom).isValid())
            return texte.toLatin1(); // a Qt without the Windows pages: Latin-1, "?" for the rest
        table.page = nom;
        table.octets.assign(0x10000, -1);
    }
    QByteArray octets(texte.size(), Qt::Uninitialized);
    char* o = octets.data();
    const char16_t* c = reinterpret_cast<const char16_t*>(texte.constData());
    const char16_t* const fin = c + texte.size();
    qsizetype n = 0;
    for (; c < fin; ++c) {
        if (QChar::isSurrogate(*c)) {
            // A character beyond 16 bits, or half of one: one "?".
            if (QChar::isHighSurrogate(*c) && c + 1 < fin && QChar::isLowSurrogate(c[1]))
                ++c;
            o[n++] = '?';
        } else {
            o[n++] = octetDe(table, *c);
        }
    }
    octets.truncate(n);
    return octets;
}

std::optional<QByteArray> versOctetsExacts(const QString& texte) {
    QStringEncoder encodeur(IniFile::nomCodePage(IniFile::codePagePour(Global().FichierLangue)));
    if (!encodeur.isValid()) {
        const bool latin1 =
            std::all_of(texte.begin(), texte.end(), [](QChar c) { return c.unicode() < 0x100; });
        return latin1 ? std::optional<QByteArray>(texte.toLatin1()) : std::nullopt;
    }
    QByteArray octets = encodeur.encode(texte);
    return encodeur.hasError() ? std::nullopt : std::optional<QByteArray>(std::move(octets));
}

std::optional<QByteArray> morceauDeFichier(const QString& texte, Codage codage, bool premier) {
    if (codage == Codage::Page)
        return versOctetsExacts(texte);
    const QByteArray octets = texte.toUtf8();
    return premier ? QByteArray("\xEF\xBB\xBF") + octets : octets;
}

QByteArray versFichier(const QString& texte) {
    if (std::optional<QByteArray> page = versOctetsExacts(texte))
        return *std::move(page);
    return *morceauDeFichier(texte, Codage::Utf8, true);
}

QString depuisOctets(const QByteArray& octets) {
    QStringDecoder decodeur(IniFile::nomCodePage(IniFile::codePagePour(Global().FichierLangue)));
    if (!decodeur.isValid())
        return QString::fromLatin1(octets);
    return decodeur.decode(octets);
}

} // namespace PageDeCode
