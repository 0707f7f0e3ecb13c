/*
 * Builds the rows of a machine's floor or column layout, with the slots and loaded slots each row
 * counts and what is left to fill against a capacity. Lire first groups the machine's slots in
 * EmplacementsMachine1 by the field the view reads and maps each group to a layout row through
 * ModeleMachine::LigneDeLayout. It then reads the plan rows of ConfigMachines, joined to their
 * article, in floor order. Last, it copies the rows into TableauRemplissage. For a machine of type
 * TypeLigneSpeciale outside the floor view, row LigneSpeciale is counted on the lowest floor and
 * put after every other row.
 */
#include "machines/DispositionMachine.h"

#include "common/EtatGlobal.h"
#include "common/FonctionUtilitaires.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QHash>
#include <QSqlQuery>
#include <cmath>
#include <limits>

using ModeleMachine::Disposition;

namespace {

// Slots and loaded slots of a layout row.
struct Compte {
    // Every slot of the row, from COUNT(*).
    qint64 emplacements = 0;
    // The slots that hold a reference, from COUNT(Reference).
    qint64 charges = 0;
    Compte& operator+=(const Compte& autre) {
        emplacements += autre.emplacements;
        charges += autre.charges;
        return *this;
    }
};

// A door or slot count that divides: none when Null or 0.
std::optional<double> diviseur(const QVariant& v) {
    // Zero is refused like Null, so capaciteEtage and pourcentage never divide by zero.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    const double d = static_cast<double>(Valeurs::lireEntier(v));
    if (d == 0)
        return std::nullopt;
    return d;
}

int pourcentage(qint64 charges, double capacite) {
    // Rounded to the nearest whole number, for example 27 loaded of 36 gives 75. The negated tests
    // also send NaN to the int minimum and clamp infinite or huge ratios.
    const double p = std::nearbyint(static_cast<double>(charges) / capacite * 100.0);
    if (!(p > std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (!(p < std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(p);
}

double nombre(const QVariant& v) {
    // Null reads as 0, so an empty reference or code becomes 0 in the filling table.
    return v.isNull() ? 0 : static_cast<double>(Valeurs::lireEntier(v));
}

} // namespace

// Column 0 is the legend. Column 4 is blank for a row without slots, and column 5 is blank when no
// capacity was known.
QString DispositionMachine::Ligne::texte(int colonne) const {
    switch (colonne) {
    case 0:
        return legende;
    case 1:
        return FonctionUtilitaires::ConvertNullStr(designation);
    case 2:
        return FonctionUtilitaires::ConvertNullStr(reference);
    case 3:
        return FonctionUtilitaires::ConvertNullStr(codeArticle);
    case 4:
        return aDesEmplacements ? QString::number(charges) : QString();
    case 5:
        return aRemplir ? FonctionUtilitaires::ConvertNullStr(*aRemplir) : QString();
    default:
        return QString();
    }
}

// Five headers: fixed text for the floor view, and messages 5 to 9 of the global state for the
// others.
QStringList DispositionMachine::Entetes(Disposition vue) {
    if (vue == Disposition::Etages)
        return {QStringLiteral("Désignation"), QStringLiteral("Référence"), QStringLiteral("Code Article"),
                QStringLiteral("Nbre d'unité"), QStringLiteral("Nbre à remplir")};
    const EtatGlobal& g = Global();
    return {g.msg(5), g.msg(6), g.msg(7), g.msg(8), g.msg(9)};
}

DispositionMachine DispositionMachine::Lire(Connexion& c, const Machine& machine, Disposition vue) {
    DispositionMachine d;
    const bool etages = vue == Disposition::Etages;
    // The special row exists only outside the floor view and only for machines of type
    // TypeLigneSpeciale.
    const bool avecSpeciale = !etages && machine.type == TypeLigneSpeciale;

    // The slots, gathered by the field the layout reads (and by floor too for the special row of a model
    // 8), then counted per layout row.
    QHash<qint64, Compte> comptes;
    std::optional<qint64> premierEtage;
    QHash<qint64, Compte> parEtage;
    {
        // The special row also needs the floor, so Etage is grouped before Colonne.
        const bool parEtages = etages || avecSpeciale;
        QStringList champs;
        if (parEtages)
            champs << QStringLiteral("Etage");
        if (!etages)
            champs << QStringLiteral("Colonne");
        // Colonne is always the last selected field, at index n - 1, and the two counts follow at
        // n and n + 1. With Etage and Colonne, n is 2 and the counts sit at 2 and 3.
        const QString liste = champs.join(QStringLiteral(", "));
        QSqlQuery q =
            c.lire(QStringLiteral("SELECT ") + liste +
                       QStringLiteral(", COUNT(*), COUNT(Reference) FROM EmplacementsMachine1 WHERE "
                                      "NoMachine = ? GROUP BY ") +
                       liste,
                   {machine.noMachine});
        const int n = static_cast<int>(champs.size());
        while (q.next()) {
            const QVariant etage = parEtages ? q.value(0) : QVariant();
            const QVariant colonne = etages ? QVariant() : q.value(n - 1);
            const Compte groupe{Valeurs::lireEntier(q.value(n)), Valeurs::lireEntier(q.value(n + 1))};
            // A group that maps to no row is dropped. In the column view several columns can fall
            // on one row, so their counts add up.
            if (const std::optional<qint64> ligne =
                    ModeleMachine::LigneDeLayout(vue, machine.type, etage, colonne, QVariant()))
                comptes[*ligne] += groupe;
            // Per-floor totals for the special row, ignoring Null floors, while the lowest floor
            // is tracked.
            if (avecSpeciale && !etage.isNull()) {
                const qint64 e = Valeurs::lireEntier(etage);
                parEtage[e] += groupe;
                if (!premierEtage || e < *premierEtage)
                    premierEtage = e;
            }
        }
    }
    // Without any floor, the special row gets an empty count and so has no slots.
    const Compte comptePremierEtage = premierEtage ? parEtage.value(*premierEtage) : Compte();

    const std::optional<double> portes = diviseur(machine.nbPorte);
    const std::optional<double> emplacements = diviseur(machine.nbEmplacement);
    std::optional<double> capaciteEtage;
    // Slots per floor, for example 180 slots over 5 doors gives 36.
    if (portes && emplacements)
        capaciteEtage = *emplacements / *portes;
    // The floor view measures a row against a floor's slots, and the column view against the
    // number of doors.
    const std::optional<double> capacite = etages ? capaciteEtage : portes;

    std::optional<Ligne> speciale;
    const QString legende = etages ? QStringLiteral("Etage ") : Global().msg(10);

    QSqlQuery q =
        c.lire(QStringLiteral(
                   "SELECT C.Etage, C.ReferenceArticle, C.CodeArticle, A.Designation FROM ConfigMachines C "
                   "LEFT JOIN ArticleEnStock A ON A.Reference = C.ReferenceArticle "
                   "WHERE C.NoMachine = ? ORDER BY C.Etage"),
               {machine.noMachine});
    while (q.next()) {
        // Plan rows without a floor are skipped.
        if (q.value(0).isNull())
            continue;
        Ligne l;
        l.etage = Valeurs::lireEntier(q.value(0));
        l.reference = q.value(1);
        l.codeArticle = q.value(2);
        l.designation = q.value(3);
        Compte n;
        std::optional<double> cap = capacite;
        if (avecSpeciale && l.etage == LigneSpeciale) {
            // Counted on the machine's lowest floor, with a floor's capacity.
            l.speciale = true;
            l.legende = QStringLiteral("Etage ") + QString::number(NumeroSpeciale);
            n = comptePremierEtage;
            cap = capaciteEtage;
        } else {
            l.legende = legende + QString::number(l.etage);
            // A plan row with no counted slots gets an empty count: no slots, no amount to fill,
            // no percentage.
            n = comptes.value(l.etage);
        }
        l.aDesEmplacements = n.emplacements > 0;
        l.charges = n.charges;
        if (l.aDesEmplacements && cap) {
            // This goes below zero when more slots are loaded than the capacity, for example 36 -
            // 40 gives -4.
            l.aRemplir = *cap - static_cast<double>(n.charges);
            l.pourcentage = pourcentage(n.charges, *cap);
        }
        // If several plan rows carry the special number, the last one read is kept.
        if (l.speciale)
            speciale = l;
        else
            d.lignes.append(l);
    }
    q.finish();

    // Fills entries 1 to 6 of row i. Reference and code are written as numbers (Null as 0), and an
    // unknown amount to fill is written as 0.
    auto refleter = [&](qsizetype i, const Ligne& l, double numero) {
        std::array<double, 7>& t = d.TableauRemplissage[static_cast<size_t>(i)];
        t[1] = numero;
        t[2] = nombre(l.reference);
        t[3] = nombre(l.codeArticle);
        t[4] = static_cast<double>(l.charges);
        t[5] = l.aRemplir.value_or(0);
        t[6] = machine.noMachine;
    };
    // Ordinary row k (from 1) goes to entry k, for at most LigneSpeciale rows.
    for (qsizetype i = 1; i <= d.lignes.size() && i <= LigneSpeciale; ++i)
        refleter(i, d.lignes.at(i - 1), static_cast<double>(d.lignes.at(i - 1).etage));
    // The special row is written to entry LigneSpeciale after the loop, over any ordinary row
    // copied there. It is appended after all ordinary rows, whatever its floor number.
    if (speciale) {
        refleter(LigneSpeciale, *speciale, NumeroSpeciale);
        d.lignes.append(*speciale);
    }
    return d;
}
