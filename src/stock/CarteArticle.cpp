#include "stock/CarteArticle.h"

#include "common/DateTexte.h"
#include "common/Monnaie.h"
#include "db/RecordsetModel.h"

#include <cmath>

namespace CarteArticle {

namespace {

// A number typed or shown in a box, read as every typed amount is.
std::optional<double> nombre(const QString& texte) {
    const DateTexte::Decimal lu = DateTexte::lireDecimal(texte);
    return lu.estNombre() ? std::optional<double>(lu.valeur) : std::nullopt;
}

// A field value becomes a number only when it is not Null, is valid, converts, and is finite; NaN
// and infinities give nothing.
std::optional<double> nombre(const QVariant& valeur) {
    if (valeur.isNull() || !valeur.isValid())
        return std::nullopt;
    bool ok = false;
    const double v = valeur.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Rounded to the cent as amounts are shown; nothing for an amount beyond what a money value holds.
std::optional<double> auCentime(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e14)
        return std::nullopt;
    return Monnaie::arrondiMonnaie(v);
}

} // namespace

QString texteChamp(const QVariant& valeur) {
    return RecordsetModel::texteAffiche(valeur);
}

// Example: reserve 23 with 5 per pack gives floor(23/5) = 4 packs and 23 - 20 = 3 units, "4 P + 3
// U"; a reserve of -7 gives floor(-1.4) = -2 and -7 + 10 = 3, "-2 P + 3 U". A zero pack size, or a
// value that is not a number, gives nothing.
std::optional<QString> reserveEnPaquets(const QString& reserve, const QVariant& parPaquet) {
    const std::optional<double> a = nombre(reserve);
    const std::optional<double> p = nombre(parPaquet);
    if (!a || !p)
        return std::nullopt;
    // Whole numbers as the card's conversion makes them: halves to the even neighbour.
    const double n = std::nearbyint(*a);
    const double taille = std::nearbyint(*p);
    // The bounds keep both values within what the qint64 casts below can show.
    if (taille == 0 || std::fabs(n) > 2147483647.0 || std::fabs(taille) > 2147483647.0)
        return std::nullopt;
    const double paquets = std::floor(n / taille);
    const double reste = n - paquets * taille;
    return QStringLiteral("%1 P + %2 U").arg(static_cast<qint64>(paquets)).arg(static_cast<qint64>(reste));
}

// False whenever either value is missing or not a number, so an article without a threshold never
// raises the alert.
bool alerteStock(const QVariant& qteGlobal, const QVariant& stockAlert) {
    const std::optional<double> q = nombre(qteGlobal);
    const std::optional<double> s = nombre(stockAlert);
    return q && s && *q < *s;
}

std::optional<bool> negatif(const QString& texte) {
    const std::optional<double> v = nombre(texte);
    if (!v)
        return std::nullopt;
    return *v < 0;
}

// Only the field the left box drives is filled; the other stays as a default-built Prix holds it.
Prix prixApresSaisie(BoxQuittee box, const QString& unitaire, const QString& paquet,
                     const QString& parPaquet) {
    Prix r;
    const std::optional<double> n = nombre(parPaquet);
    switch (box) {
    case BoxQuittee::ParPaquet: {
        const std::optional<double> p = nombre(paquet);
        // The units per pack as a whole number.
        const double entier = n ? std::nearbyint(*n) : 0;
        if (p && entier != 0)
            if (const std::optional<double> u = auCentime(*p / entier))
                r.unitaire = DateTexte::ecrireDecimal(*u, 2);
        break;
    }
    case BoxQuittee::PrixUnitaire: {
        const std::optional<double> u = nombre(unitaire);
        // Example: unit price 1.234 is first rounded to 1.23, then 3 per pack gives a pack price
        // of 3 × 1.23.
        if (const std::optional<double> arrondi = u ? auCentime(*u) : std::nullopt; arrondi && n)
            r.paquet = texteChamp(*n * *arrondi);
        break;
    }
    case BoxQuittee::PrixPaquet: {
        const std::optional<double> p = nombre(paquet);
        const std::optional<double> arrondi = p ? auCentime(*p) : std::nullopt;
        if (!arrondi)
            break;
        // The pack box shows its own amount rounded to the cent even when no unit price can
        // follow.
        r.paquet = texteChamp(*arrondi);
        if (n && *n != 0)
            if (const std::optional<double> u = auCentime(*arrondi / *n))
                r.unitaire = texteChamp(*u);
        break;
    }
    }
    return r;
}

} // namespace CarteArticle
