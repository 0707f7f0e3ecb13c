// The journal export of the generator's 100,000 withdrawals (one line each): ConsoAutreMethode beside a
// bare loop writing the same SELECT, then the peak memory of exports of a tenth and of the whole.
// SQLite, and PostgreSQL when DORVANE_TEST_PG is set.
#include "DonneesBench.h"
#include "OutilsBench.h"
#include "common/EtatGlobal.h"
#include "common/IniFile.h"
#include "counter/ExportJournal.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Times the journal export against a bare loop that runs the same SELECT and writes the same CSV
// shape, then measures how much the peak resident memory grows during a small export and a full
// one. main fills each database through surLesDeuxBases, using the shared generator or, with
// --ventes, a chosen number of sales, and hands each connection to mesurer. mesurer runs
// ConsoAutreMethode and exportNu back to back in one loop and drops the first pass as a warm-up.
// It prints medians, worst times, the ratio, and each file's size and detected encoding, then
// calls remettrePic before each of two exports to read their peaks separately.
const char* const Usage =
    "Usage: bench_export_journal [--help] [--ventes N]\n"
    "\n"
    "Fills a database with the shared generator (bench/DonneesBench.h: 100,000 withdrawals of one line\n"
    "each, or N with --ventes) and times, alternately in the same process, one warm-up then 9 timed\n"
    "runs each, the export of the whole period:\n"
    "  - ExportJournal::ConsoAutreMethode (bound period, rows streamed, values formatted, quoted when\n"
    "    needed, encoded to the code page or UTF-8, written through QSaveFile);\n"
    "  - a bare loop: the same SELECT prepared, bound and run on a forward-only QSqlQuery, each value's\n"
    "    QVariant::toString joined by \";\" and ended by CR LF, encoded as the export encodes (the code\n"
    "    page while every character fits, else UTF-8 after a byte-order mark, what was written in the\n"
    "    page read back and written again) in pieces of 32,768 characters, written into a QFile.\n"
    "Medians and worst times shown, with the ratio (target: 1.1 at most). Then the growth of the peak\n"
    "resident memory during one export of about a tenth of the lines and one of all of them (flat: about\n"
    "the same).\n"
    "SQLite always (a temporary folder); PostgreSQL as well when DORVANE_TEST_PG holds a libpq\n"
    "connection string, e.g. under scripts/with-postgres.\n";

constexpr int Fois = 9;

// The period text d from parametreDate is spliced in twice, and start then end are bound
// positionally in that order. Returns the number of data rows written, not counting the header
// line, and throws ErreurExecution if prepare, exec or the file open fails.
qint64 exportNu(Connexion& c, const QString& fichier, const QDate& debut, const QDate& fin) {
    const QString d = c.parametreDate();
    const QString sql =
        QStringLiteral(
            "SELECT Ventes.NumVente, Ventes.LaDate, Ventes.Utilisateur, Ventes.Nom, Ventes.Prenom, "
            "DetailVente.Reference, DetailVente.Designation, DetailVente.Quantite, "
            "DetailVente.NomFamille, DetailVente.RefFournisseur, DetailVente.NomService, "
            "DetailVente.NomSite, DetailVente.NoMachine, Ventes.Total FROM Ventes INNER JOIN "
            "DetailVente ON Ventes.NumVente = DetailVente.NumVente WHERE Ventes.LaDate >= ") +
        d + QStringLiteral(" AND Ventes.LaDate < ") + d +
        QStringLiteral(" ORDER BY Ventes.LaDate, Ventes.NumVente, DetailVente.Id");
    QSqlQuery q(c.db());
    // A forward-only query lets Qt drop each row once it is passed, which suits a single streaming
    // pass.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(q),
                              QStringLiteral("bench"));
    q.addBindValue(Valeurs::valeurDate(Valeurs::debutPeriode(debut)));
    q.addBindValue(Valeurs::valeurDate(Valeurs::finPeriode(fin)));
    if (!q.exec())
        throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(q),
                              QStringLiteral("bench"));
    QFile f(fichier);
    // The file is opened ReadWrite rather than write-only because the switch to UTF-8 reads back
    // what was already written. Truncate empties the file left by the previous pass.
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw ErreurExecution(ErreurExecution::PathFileAccess, fichier, QStringLiteral("bench"));
    const char* const page = IniFile::nomCodePage(IniFile::codePagePour(Global().FichierLangue));
    bool utf8 = false;
    // Writes the text and empties it: in the page while it has every character, else in UTF-8, what
    // was written in the page turned to UTF-8 first.
    const auto ecrire = [&](QString& texte) {
        // Example: if the first chunk fits the page, it is written as is. If the second chunk
        // holds a character outside the page, the file is rewound, decoded, emptied and rewritten
        // once as a byte-order mark plus UTF-8. Every later chunk then skips the encoder.
        if (!utf8) {
            QStringEncoder encodeur(page);
            const QByteArray octets = encodeur.encode(texte);
            if (!encodeur.hasError()) {
                f.write(octets);
                texte.resize(0);
                return;
            }
            f.seek(0);
            const QString avant = QStringDecoder(page).decode(f.readAll());
            f.resize(0);
            f.seek(0);
            f.write("\xEF\xBB\xBF");
            f.write(avant.toUtf8());
            utf8 = true;
        }
        // The chunk that failed to encode has not been written yet; it is written here in UTF-8
        // after the rewritten start.
        f.write(texte.toUtf8());
        texte.resize(0);
    };
    const int n = q.record().count();
    QString texte;
    // Reserving a little more than 32,768 characters means a chunk that crosses the threshold by
    // one line seldom reallocates.
    texte.reserve((1 << 15) + 4096);
    for (int i = 0; i < n; ++i)
        texte += (i ? QStringLiteral(";") : QString()) + q.record().fieldName(i);
    texte += QLatin1String("\r\n");
    qint64 lignes = 0;
    while (q.next()) {
        for (int i = 0; i < n; ++i) {
            if (i)
                texte += u';';
            texte += q.value(i).toString();
        }
        texte += QLatin1String("\r\n");
        // The flush happens once the text reaches 32,768 characters, so a chunk can exceed that by
        // up to one row.
        if (texte.size() >= (1 << 15))
            ecrire(texte);
        ++lignes;
    }
    // The final flush writes whatever remains after the last full chunk. With no rows, this is
    // only the header.
    ecrire(texte);
    return lignes;
}

// "UTF-8" when the file starts with the byte-order mark, else "page".
const char* codage(const QString& fichier) {
    // A file that cannot be opened also reports "page".
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) && f.read(3) == "\xEF\xBB\xBF" ? "UTF-8" : "page";
}

// Dereferencing the result assumes v is non-empty; mesurer always passes 9 values.
double pire(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void mesurer(const char* moteur, Connexion& c) {
    QTemporaryDir dossier;
    const QString nous = dossier.filePath(QStringLiteral("consoQuorel.csv"));
    const QString nu = dossier.filePath(QStringLiteral("nu.csv"));
    // fin is the day after the last generated day, and both sides receive the same bounds.
    const QDate debut = DonneesBench::premierJour(), fin = DonneesBench::dernierJour().addDays(1);
    std::vector<double> export_, bare;
    qint64 lignes = 0;
    // i runs from 0 to Fois, which gives ten passes; the first is discarded, so 9 values are kept
    // per side.
    for (int i = 0; i <= Fois; ++i) {
        QElapsedTimer chrono;
        chrono.start();
        ExportJournal::ConsoAutreMethode(c, nous, debut, fin);
        const double a = chrono.nsecsElapsed() / 1e6;
        chrono.restart();
        // lignes is overwritten on every pass, so the count printed is the one from the last pass.
        lignes = exportNu(c, nu, debut, fin);
        const double b = chrono.nsecsElapsed() / 1e6;
        if (i > 0) {
            export_.push_back(a);
            bare.push_back(b);
        }
    }
    const double me = mediane(export_), mb = mediane(bare);
    // The ratio prints 0 when the bare median is 0, which avoids a division by zero.
    std::printf("%-10s | ConsoAutreMethode %8.1f ms (worst %8.1f) | bare loop %8.1f ms (worst %8.1f) | "
                "ratio %.2f | %lld lines, %lld / %lld bytes in %s / %s\n",
                moteur, me, pire(export_), mb, pire(bare), mb > 0 ? me / mb : 0.0,
                static_cast<long long>(lignes), static_cast<long long>(QFileInfo(nous).size()),
                static_cast<long long>(QFileInfo(nu).size()), codage(nous), codage(nu));

    // Peak growth of the resident size during one export, a tenth of the period then the whole.
    auto croissance = [&](const QDate& dernier) {
        remettrePic();
        const double avant = memoire("VmRSS:");
        ExportJournal::ConsoAutreMethode(c, nous, debut, dernier);
        // The growth is the peak after the export minus the resident size just before it.
        return memoire("VmHWM:") - avant;
    };
    // Example: a span of 730 days puts dixieme at debut plus 73 days.
    const QDate dixieme = debut.addDays(static_cast<int>(debut.daysTo(fin) / 10));
    const double petit = croissance(dixieme);
    // The size is read now, before the full export overwrites the same file.
    const qint64 octetsPetit = QFileInfo(nous).size();
    const double grand = croissance(fin);
    std::printf("%-10s | peak memory growth: %.1f MB for %lld bytes written, %.1f MB for %lld bytes\n",
                moteur, petit, static_cast<long long>(octetsPetit), grand,
                static_cast<long long>(QFileInfo(nous).size()));
}

} // namespace

int main(int argc, char** argv) {
    if (aideDemandee(argc, argv, Usage))
        return 0;
    QCoreApplication app(argc, argv);
    Global().VersionBase = 15;
    int ventes = 0;
    // The i + 1 < argc test ensures --ventes always has a following word. A non-numeric value
    // makes atoi return 0, which falls back to the default generator.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--ventes") == 0)
            ventes = std::atoi(argv[++i]);
    const auto remplir = [ventes](Connexion& c) {
        if (ventes > 0)
            DonneesBench::remplirAvecVentes(c, ventes);
        else
            DonneesBench::remplir(c);
    };
    return surLesDeuxBases(QStringLiteral("bench_export_journal"), remplir,
                           [](const char* moteur, Connexion& c) { mesurer(moteur, c); });
}
