/*
 * Filters characters typed or pasted into numeric boxes, and turns either decimal mark into the
 * workstation's separator.
 */
#include "common/SaisieNumerique.h"

#include "common/DateTexte.h"

namespace SaisieNumerique {

bool toucheAcceptee(QChar c, const QString& autres) {
    // DEL (127) passes along with codes below 32, so editing keys are never refused.
    if (c.unicode() < 32 || c.unicode() == 127)
        return true;
    return Chiffres.contains(c) || autres.contains(c);
}

bool texteAccepte(const QString& texte, const QString& autres) {
    for (QChar c : texte)
        if (!toucheAcceptee(c, autres))
            return false;
    return true;
}

QChar echangerSeparateur(QChar c) {
    // Only the separator's first character is kept, so "1.5" and "1,5" come out alike.
    if (c == u'.' || c == u',')
        return DateTexte::separateurDecimal().at(0);
    return c;
}

QString echangerSeparateurs(const QString& texte) {
    QString r = texte;
    for (QChar& c : r)
        c = echangerSeparateur(c);
    return r;
}

} // namespace SaisieNumerique
