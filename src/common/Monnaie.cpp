#include "common/Monnaie.h"

#include "common/DateTexte.h"

#include <cmath>

namespace Monnaie {

namespace {

const QChar Insecable(0x00A0);

QString grouper(const QString& chiffres) {
    QString r;
    r.reserve(chiffres.size() + chiffres.size() / 3);
    const qsizetype n = chiffres.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            r.append(Insecable);
        r.append(chiffres.at(i));
    }
    return r;
}

// Ten-thousandths are exact for every stored amount below this (NUMERIC(19,4) stops below 10^15).
constexpr double PlafondCentimes = 9.0e14;

// A positive amount below PlafondCentimes in whole cents, half a cent away from zero, from its
// ten-thousandths.
qint64 centimesDe(double absolu) {
    return (std::llround(absolu * 10000.0) + 50) / 100;
}

} // namespace

double arrondiMonnaie(double montant) {
    if (!std::isfinite(montant))
        return montant;
    const double absolu = std::fabs(montant);
    const double arrondi = absolu < PlafondCentimes ? static_cast<double>(centimesDe(absolu)) / 100.0
                                                    : DateTexte::arrondiDecimal(absolu, 2);
    if (arrondi == 0)
        return 0; // never a "-0"
    return montant < 0 ? -arrondi : arrondi;
}

QString texteMonnaie(double montant) {
    if (!std::isfinite(montant))
        return QString();
    const bool negatif = montant < 0;
    const double absolu = std::fabs(montant);
    QString entiers;
    QString centimes;
    if (absolu < PlafondCentimes) {
        const qint64 totalCentimes = centimesDe(absolu);
        entiers = DateTexte::ecrireEntier(totalCentimes / 100);
        centimes = DateTexte::ecrireEntier(totalCentimes % 100).rightJustified(2, u'0');
    } else {
        // The digits of the double, the separator and its two decimals.
        const QString t = DateTexte::ecrireDecimal(absolu, 2);
        entiers = t.chopped(DateTexte::separateurDecimal().size() + 2);
        centimes = t.right(2);
    }
    const bool zero = entiers == QLatin1String("0") && centimes == QLatin1String("00");
    return (negatif && !zero ? QStringLiteral("-") : QString()) + grouper(entiers) +
           DateTexte::separateurDecimal() + centimes + Insecable + QChar(0x20AC);
}

QString texteMonnaie(const QVariant& montant) {
    if (montant.isNull() || !montant.isValid())
        return QString();
    bool ok = false;
    const double d = montant.toDouble(&ok);
    return ok ? texteMonnaie(d) : QString();
}

} // namespace Monnaie
