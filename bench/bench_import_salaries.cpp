// The generic employee import: a sheet of 10,000 rows (half of them employees of the 50,000 of the
// benchmark database, half new ones) imported into that database, beside the raw engine doing the same
// writes: bare freexl over the same sheet (freexl_open included), one read of Utilisateurs into a hash sized
// for them, and one prepared INSERT or UPDATE per row through a bare QSqlQuery, in one transaction. Both
// sides open their own connection, are timed from the workbook's opening to the commit, alternately in the
// same run, and start from the same database: what a run added is deleted before the next.

#include "DonneesBench.h"
#include "FeuilleNue.h"
#include "OutilsBench.h"
#include "staff/ImportSalaries.h"

#include <QHash>
#include <QTemporaryDir>

#ifndef DORVANE_SCRIPT_CLASSEURS
#error "DORVANE_SCRIPT_CLASSEURS must name the workbook script"
#endif

namespace {

const char* const kUsage =
    "bench_import_salaries [--lignes N] [--tours N]\n"
    "  Writes a generic import sheet of N rows (default 10000) with /usr/bin/python3 and python3-xlwt, then\n"
    "  imports it into the 50,000 employees of the benchmark database and times it beside the raw engine,\n"
    "  alternately, N tours (5), on SQLite and, with DORVANE_TEST_PG, on PostgreSQL.\n";

struct Comptes {
    qint64 ajoutes = 0, modifies = 0;
};

// The timer starts before the workbook opens. The closing block also ends the sheet and the
// connection, so their teardown is counted in the time returned. -1 marks a failure.
double importerNu(const ParametresConnexion& p, const QByteArray& chemin, Comptes& comptes) {
    QElapsedTimer t;
    t.start();
    {
        const FeuilleNue feuille(chemin);
        if (!feuille.ouverte())
            return -1;
        Connexion c(p);
        c.debutEcriture();
        QHash<QString, qint64> salaries;
        // The hash is sized to the row count up front, so the 50,000 inserts never rehash.
        salaries.reserve(c.valeurUnique(QStringLiteral("SELECT COUNT(*) FROM Utilisateurs")).toLongLong());
        {
            QSqlQuery q(c.db());
            q.setForwardOnly(true);
            q.exec(QStringLiteral("SELECT IdUtilisateur, NoBadge FROM Utilisateurs"));
            // The hash maps each badge to its IdUtilisateur. If two rows share a badge, the later
            // row read replaces the earlier one.
            while (q.next())
                salaries.insert(q.value(1).toString(), q.value(0).toLongLong());
        }
        QSqlQuery ajout(c.db()), maj(c.db());
        ajout.prepare(
            QStringLiteral("INSERT INTO Utilisateurs (MatriculeSalarie, NoBadge, Nom, Prenom, Site, "
                           "Service, Quota, TailleChaussure, TailleMain, MachineAutorise) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        maj.prepare(
            QStringLiteral("UPDATE Utilisateurs SET Nom = ?, Prenom = ?, Quota = ? WHERE IdUtilisateur = ?"));
        comptes = {};
        // Row 0 is the header, so reading starts at row 1.
        for (unsigned l = 1; l < feuille.lignes; ++l) {
            QVariant v[7];
            // At most 7 cells are read. If the sheet is narrower, the remaining entries stay null
            // QVariants.
            for (unsigned short col = 0; col < 7 && col < feuille.colonnes; ++col)
                v[col] = feuille.cellule(l, col);
            const QString badge = v[1].toString();
            // 0 stands for "not found", so an unknown badge takes the INSERT path. A known badge
            // gets its name, first name and quota set to 1.
            const qint64 id = salaries.value(badge, 0);
            bool ok;
            if (id) {
                maj.bindValue(0, v[2]);
                maj.bindValue(1, v[3]);
                maj.bindValue(2, qint64(1));
                maj.bindValue(3, id);
                ok = maj.exec();
                ++comptes.modifies;
            } else {
                const QVariantList valeurs{
                    v[0],      badge,     v[2],        v[3],        qint64(1),
                    qint64(1), qint64(1), qint64(125), qint64(130), QStringLiteral("1,2,3")};
                for (int i = 0; i < valeurs.size(); ++i)
                    ajout.bindValue(i, valeurs[i]);
                ok = ajout.exec();
                ++comptes.ajoutes;
            }
            // On a failed statement this returns -1 before valider() is reached, with the error
            // text of the statement that just ran.
            if (!ok) {
                std::fprintf(stderr, "raw engine: %s\n",
                             qPrintable(Connexion::texteErreur(id ? maj : ajout)));
                return -1;
            }
        }
        // Both statements are finished before the commit, so neither still holds a result at that
        // point.
        ajout.finish();
        maj.finish();
        c.valider();
    }
    return t.nsecsElapsed() / 1e6;
}

double importerProgramme(const ParametresConnexion& p, const QString& chemin, Comptes& comptes) {
    ImportSalaries::Parametres parametres;
    parametres.connexion = p;
    parametres.noProfilIllimite = 1;
    QElapsedTimer t;
    t.start();
    // Only the import call is timed. Any outcome other than Termine returns -1, and "guard" is
    // printed when no error object came back.
    const ImportSalaries::Resultat r =
        ImportSalaries::importer(ImportSalaries::Classeur::Generique, chemin, parametres);
    const double ms = t.nsecsElapsed() / 1e6;
    if (r.issue != ImportSalaries::Issue::Termine) {
        std::fprintf(stderr, "import: %s\n", r.erreur ? qPrintable(r.erreur->description()) : "guard");
        return -1;
    }
    comptes = {r.ajoutes, r.modifies};
    return ms;
}

// The largest key of each table the import adds to, and the removal of what a run added past them.
struct Etat {
    QList<qint64> max;
    // tables and cles are parallel lists: entry i of each names the same table and its key.
    static inline const QStringList tables{"Utilisateurs", "Sites", "Services", "ProfileQuota"};
    static inline const QStringList cles{"IdUtilisateur", "NoSite", "NoService", "NoQuota"};

    // MAX over an empty table is NULL, which toLongLong turns into 0. The later DELETE then
    // removes every row with a positive key.
    explicit Etat(Connexion& c) {
        for (int i = 0; i < tables.size(); ++i)
            max << c.valeurUnique(QStringLiteral("SELECT MAX(%1) FROM %2").arg(cles[i], tables[i]))
                       .toLongLong();
    }
    // All four deletions run in one transaction, Utilisateurs first, in the lists' order.
    void remettre(Connexion& c) const {
        TransactionEcriture t(c);
        for (int i = 0; i < tables.size(); ++i)
            c.executer(QStringLiteral("DELETE FROM %1 WHERE %2 > ?").arg(tables[i], cles[i]), {max[i]});
        t.valider();
    }
};

bool mesurer(const char* moteur, const ParametresConnexion& p, const QString& fichier, int tours) {
    Connexion c(p);
    const Etat etat(c);
    std::vector<double> nu, programme;
    Comptes cNu, cProgramme;
    // Each tour runs the raw engine and then the program. The database is reset after each one, so
    // both start from the same rows.
    for (int t = 0; t < tours; ++t) {
        nu.push_back(importerNu(p, QFile::encodeName(fichier), cNu));
        etat.remettre(c);
        programme.push_back(importerProgramme(p, fichier, cProgramme));
        etat.remettre(c);
        // Failure is checked only after both resets, so the database is back to its first state
        // when the function stops early.
        if (nu.back() < 0 || programme.back() < 0)
            return false;
    }
    const double mNu = mediane(nu), mProgramme = mediane(programme);
    std::printf("%s, median of %d\n", moteur, tours);
    std::printf("  raw engine      %8.1f ms  (%lld added, %lld updated)\n", mNu,
                static_cast<long long>(cNu.ajoutes), static_cast<long long>(cNu.modifies));
    std::printf("  ImportSalarie   %8.1f ms  (%lld added, %lld updated)\n", mProgramme,
                static_cast<long long>(cProgramme.ajoutes), static_cast<long long>(cProgramme.modifies));
    std::printf("  ratio           %8.2f  (target 1.5)\n", mProgramme / mNu);
    // The check passes when the program takes at most 1.5 times the raw median. At a raw time of
    // 400 ms, 590 ms passes and 610 ms fails.
    return mProgramme <= 1.5 * mNu;
}

} // namespace

int main(int argc, char** argv) {
    const ClasseurBench b(argc, argv, kUsage, QStringLiteral(DORVANE_SCRIPT_CLASSEURS),
                          QStringLiteral("--import"), QStringLiteral("import.xls"), 5);
    if (!b.ecrit)
        return 1;
    std::printf("%d rows into %d employees\n", b.lignes, DonneesBench::NbSalaries);
    bool ok = true;
    try {
        const ParametresConnexion sqlite = creerBaseBench(b.dossier.path(), DonneesBench::remplir);
        // ok is placed after the call, so PostgreSQL is still measured even if SQLite missed its
        // target.
        ok = mesurer("SQLite", sqlite, b.fichier, b.tours) && ok;
        surServeurBench(QStringLiteral("bench_import"), DonneesBench::remplir,
                        [&](Connexion& c, const QString&) {
                            ok = mesurer("PostgreSQL", c.parametres(), b.fichier, b.tours) && ok;
                        });
    } catch (const ErreurExecution& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
    // The exit code is 0 when every engine met its target, 2 when one missed it or a run failed,
    // and 1 when the sheet was not written or an ErreurExecution was thrown.
    return ok ? 0 : 2;
}
