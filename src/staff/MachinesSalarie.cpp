/*
 * Reads the machine list from the Machines table and converts between comma-separated text and
 * machine numbers. Machines turns a failed read into an ErreurExecution. LireListe parses typed
 * text into accepted numbers and rejected items. EcrireListe writes numbers back as text. Both
 * give the numbers sorted with duplicates removed, so reading and writing a list yields one
 * canonical text.
 */
#include "staff/MachinesSalarie.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>

namespace MachinesSalarie {

QList<Machine> Machines(Connexion& connexion) {
    QList<Machine> machines;
    QSqlQuery q =
        connexion.lire(QStringLiteral("SELECT NoMachine, Location FROM Machines ORDER BY NoMachine"));
    while (q.next())
        machines.append({Valeurs::lireEntier(q.value(0)), Valeurs::lireTexte(q.value(1))});
    // A read that stops midway ends the loop like the last row.
    if (q.lastError().isValid())
        throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(q),
                              QStringLiteral("MachinesSalarie"));
    return machines;
}

// Empty items are skipped, and an item that is not an integer or falls outside 32 bits goes to
// refuses as trimmed. For example, " 5, x,3,5,," gives numeros {3, 5} and refuses {"x"}.
Liste LireListe(const QString& texte) {
    Liste liste;
    for (const QString& brut : texte.split(u',')) {
        const QString item = brut.trimmed();
        if (item.isEmpty())
            continue;
        bool ok = false;
        const qint64 n = item.toLongLong(&ok);
        // Machine numbers are 32-bit in the database.
        if (ok && n >= std::numeric_limits<qint32>::min() && n <= std::numeric_limits<qint32>::max())
            liste.numeros.append(n);
        else
            liste.refuses.append(item);
    }
    std::sort(liste.numeros.begin(), liste.numeros.end());
    // std::unique only moves the repeats to the end, so erase is needed to drop them.
    liste.numeros.erase(std::unique(liste.numeros.begin(), liste.numeros.end()), liste.numeros.end());
    return liste;
}

// The list is taken by value, so the caller's list is neither sorted nor changed. For example, {5,
// 3, 5} gives "3,5", and an empty list gives an empty string.
QString EcrireListe(QList<qint64> numeros) {
    std::sort(numeros.begin(), numeros.end());
    numeros.erase(std::unique(numeros.begin(), numeros.end()), numeros.end());
    QStringList textes;
    textes.reserve(numeros.size());
    for (const qint64 n : numeros)
        textes << QString::number(n);
    return textes.join(u',');
}

} // namespace MachinesSalarie
