/*
 * Fills a supplier catalogue's work table FICHIERARTICLE4 from the catalogue file found beside the
 * program. Lines of FICHIERARTICLE3 are copied with their matching article's columns, and sizes
 * are then matched against the stock database's Tailles table. Pictures are copied out of the
 * catalogue's picture folders. Every routine returns at once when no catalogue file is found.
 */
#include "stock/CatalogueFournisseur.h"

#include "common/EchecEcriture.h"
#include "common/ErreurExecution.h"
#include "common/FnWendrox.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Valeurs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QSqlQuery>
#include <cmath>

namespace CatalogueFournisseur {

namespace {

// The columns a line brings, and those its article adds, in the work table's names.
const QStringList ColonnesLigne{
    QStringLiteral("REFBASE"),   QStringLiteral("Designation"), QStringLiteral("RefFournisseur"),
    QStringLiteral("NomTaille"), QStringLiteral("Famille"),     QStringLiteral("NomFamille"),
    QStringLiteral("No"),        QStringLiteral("Reference")};
// The column lists and their alias-prefixed forms are built from the same lists, so names and
// values stay in the same order in each INSERT.
const QStringList ColonnesArticle{QStringLiteral("DelaiLivraison"), QStringLiteral("Marque"),
                                  QStringLiteral("Descriptif"),     QStringLiteral("Norme"),
                                  QStringLiteral("FicheTech"),      QStringLiteral("QteParPaket"),
                                  QStringLiteral("PrixAchatUnit")};

// Example: {"REFBASE", "No"} with alias "L" gives "L.REFBASE, L.No".
QString prefixees(const QStringList& colonnes, const QString& alias) {
    QStringList r;
    for (const QString& c : colonnes)
        r << alias + u'.' + c;
    return r.join(QStringLiteral(", "));
}

// Opened read-only unless `ecriture` is set.
std::unique_ptr<Connexion> ouvrir(const QString& fichier, bool ecriture) {
    ParametresConnexion p;
    p.fichier = fichier;
    p.lectureSeule = !ecriture;
    return std::make_unique<Connexion>(p);
}

// A name that stays inside its folder: not empty, no separator, not "." or "..".
bool nomSimple(const QString& nom) {
    // Example: "12", "photo" pass; "a/b", "a\b", ".." and "" fail.
    return !nom.isEmpty() && nom != QLatin1String(".") && nom != QLatin1String("..") && !nom.contains(u'/') &&
           !nom.contains(u'\\');
}

} // namespace

// Callers take an empty result as no catalogue.
QString FichierCatalogue() {
    return FnWendrox::FichierExistant(FnWendrox::CheminApplication(), NomFichier);
}

// Adds one row to FICHIERARTICLE4 for each line of FICHIERARTICLE3 that has no article, or whose
// article's reference is contained in the line's supplier reference; a line whose article fails
// that test adds nothing.
void ImporterArticlesCatalogue() {
    const QString fichier = FichierCatalogue();
    if (fichier.isEmpty())
        return;
    auto catalogue = ouvrir(fichier, true);
    // Both read in REFBASE order (French order without regard to case, Null first), by rowid: the
    // catalogue's tables have no key of their own.
    Recordset articles;
    articles.Open(*catalogue,
                  QStringLiteral("SELECT rowid AS IdCatalogue, REFBASE FROM article ORDER BY REFBASE"));
    Recordset lignes;
    lignes.Open(*catalogue, QStringLiteral("SELECT rowid AS IdCatalogue, REFBASE, RefFournisseur FROM "
                                           "FICHIERARTICLE3 ORDER BY REFBASE"));

    // The first article, in that order, of every beginning of a REFBASE (folded as the search folds it):
    // each line then finds its article at once, whatever the size of the catalogue.
    QHash<QString, int> premierArticle;
    // Every prefix of each folded reference, from the empty one to the whole, maps to the first
    // article carrying it. Example: articles "AB" (row 0) then "ABC" (row 1) give "", "A", "AB" →
    // 0 and "ABC" → 1. The table grows with the sum of the references' lengths.
    for (int i = 0; i < articles.RecordCount(); ++i) {
        const QVariant ref = articles.ValueAt(i, 1);
        if (ref.isNull())
            continue; // a Null REFBASE begins with nothing
        const QString plie = Valeurs::plierCasse(ref.toString());
        for (qsizetype n = 0; n <= plie.size(); ++n) {
            const QString debut = plie.left(n);
            if (!premierArticle.contains(debut))
                premierArticle.insert(debut, i);
        }
    }

    // A line alone gets NoFournisseur 1 and its own REFBASE as picture name.
    const QString insertion = QStringLiteral("INSERT INTO FICHIERARTICLE4 (%1, NoFournisseur, Image) ")
                                  .arg(ColonnesLigne.join(QStringLiteral(", ")));
    const QString seule =
        insertion + QStringLiteral("SELECT %1, 1, L.REFBASE FROM FICHIERARTICLE3 L WHERE L.rowid = ?")
                        .arg(prefixees(ColonnesLigne, QStringLiteral("L")));
    // With an article, the picture name is the article's REFBASE and the article's columns follow
    // the line's.
    const QString avecArticle =
        QStringLiteral("INSERT INTO FICHIERARTICLE4 (%1, %2, NoFournisseur, Image) SELECT %3, %4, 1, "
                       "A.REFBASE FROM FICHIERARTICLE3 L, article A WHERE L.rowid = ? AND A.rowid = ?")
            .arg(ColonnesLigne.join(QStringLiteral(", ")), ColonnesArticle.join(QStringLiteral(", ")),
                 prefixees(ColonnesLigne, QStringLiteral("L")),
                 prefixees(ColonnesArticle, QStringLiteral("A")));

    // Every insert of the run is committed together at valider.
    TransactionEcriture t(*catalogue);
    // Both kept prepared for the whole run: one statement a line.
    InstructionPreparee ajoutSeule(*catalogue, seule), ajoutAvecArticle(*catalogue, avecArticle);
    for (int i = 0; i < lignes.RecordCount(); ++i) {
        const QVariant idLigne = lignes.ValueAt(i, 0);
        // The line's folded REFBASE is looked up as a prefix: it finds the first article whose
        // reference begins with it, or -1.
        const int article =
            premierArticle.value(Valeurs::plierCasse(Valeurs::lireTexte(lignes.ValueAt(i, 1))), -1);
        if (article < 0) {
            ajoutSeule.executer({idLigne});
            continue;
        }
        // The article is taken only when its reference is part of the line's supplier reference.
        const QString refFournisseur = Valeurs::lireTexte(lignes.ValueAt(i, 2));
        const QString refArticle = Valeurs::lireTexte(articles.ValueAt(article, 1));
        if (refFournisseur.isEmpty() || !refFournisseur.contains(refArticle, Qt::CaseSensitive))
            continue;
        ajoutAvecArticle.executer({idLigne, articles.ValueAt(article, 0)});
    }
    t.valider();
}

// Sets FICHIERARTICLE4.Taille to the size number whose folded text equals the line's folded
// NomTaille within the line's family. All matches are read first and written after, in one
// transaction on the catalogue.
void ImporterTaillesCatalogue(Connexion& connexionStock) {
    const QString fichier = FichierCatalogue();
    if (fichier.isEmpty())
        return;
    struct Taille {
        QString texte;
        qint64 numero;
    };
    // Each family's sizes, in the table's order.
    QHash<qint64, QList<Taille>> tailles;
    {
        QSqlQuery q = connexionStock.lire(
            QStringLiteral("SELECT NoTaille, Taille, NoFamille FROM Tailles ORDER BY NoTaille"));
        // Sizes with a Null text or a Null family are left out and can never match.
        while (q.next())
            if (!q.value(1).isNull() && !q.value(2).isNull())
                tailles[Valeurs::lireEntier(q.value(2))].append(
                    {Valeurs::plierCasse(q.value(1).toString()), Valeurs::lireEntier(q.value(0))});
    }

    auto catalogue = ouvrir(fichier, true);
    struct Ligne {
        QVariant id;
        qint64 numero;
    };
    QList<Ligne> changees;
    {
        QSqlQuery q = catalogue->lire(
            QStringLiteral("SELECT rowid, Famille, NomTaille FROM FICHIERARTICLE4 ORDER BY rowid"));
        while (q.next()) {
            // A family that is no whole number has no sizes (Null included).
            bool nombre = false;
            // Example: a family 3.0 reads as 3, 3.5 is skipped, and text that does not convert
            // leaves `nombre` false and is skipped.
            const double famille = q.value(1).isNull() ? 0 : q.value(1).toDouble(&nombre);
            if (!nombre || famille != std::trunc(famille) || q.value(2).isNull())
                continue;
            const auto noFamille = static_cast<qint64>(famille);
            const QString nom = Valeurs::plierCasse(q.value(2).toString());
            // When a family holds the same size twice, the one with the lower NoTaille wins, from
            // the read order.
            for (const Taille& t : tailles.value(noFamille)) {
                if (t.texte == nom) {
                    changees.append({q.value(0), t.numero});
                    break;
                }
            }
        }
    }
    // The writes start only after the reading query is done.
    TransactionEcriture t(*catalogue);
    for (const Ligne& l : changees)
        catalogue
            ->executer(QStringLiteral("UPDATE FICHIERARTICLE4 SET Taille = ? WHERE rowid = ?"),
                       {l.numero, l.id})
            .finish();
    t.valider();
}

void OuvrirCatalogue() {
    const QString fichier = FichierCatalogue();
    if (fichier.isEmpty())
        return;
    auto catalogue = ouvrir(fichier, false);
    QSqlQuery q = catalogue->lire(QStringLiteral("SELECT * FROM FICHIERARTICLE4"));
    while (q.next()) {
    }
}

// Copies image/imagessalvendo/<Numéro>/zoom_1.jpg to image/<Image>.jpg under the program folder
// for each catalogue article. Articles without that file are skipped. A failing read or write
// throws ErreurExecution (PathFileAccess) and ends the run, and copies already made stay.
void ImageSalvendo() {
    const QString fichier = FichierCatalogue();
    if (fichier.isEmpty())
        return;
    const QDir programme(FnWendrox::CheminApplication());
    auto catalogue = ouvrir(fichier, false);
    // The column name has an accent and is quoted as written.
    QSqlQuery q = catalogue->lire(QStringLiteral("SELECT \"Numéro\", Image FROM article ORDER BY rowid"));
    while (q.next()) {
        const QString numero = Valeurs::lireTexte(q.value(0));
        const QString image = Valeurs::lireTexte(q.value(1));
        // Names from the catalogue never lead out of the picture folders.
        if (!nomSimple(numero) || !nomSimple(image))
            continue;
        const QString source =
            FnWendrox::FichierExistant(programme.filePath(QStringLiteral("image/imagessalvendo/") + numero),
                                       QStringLiteral("zoom_1.jpg"));
        if (source.isEmpty())
            continue;
        const QString cible = programme.filePath(QStringLiteral("image/") + image + QStringLiteral(".jpg"));
        QFile entree(source);
        QSaveFile sortie(cible);
        if (!entree.open(QIODevice::ReadOnly))
            throw ErreurExecution(ErreurExecution::PathFileAccess,
                                  QStringLiteral("Lecture impossible : %1").arg(source),
                                  QStringLiteral("ImageSalvendo"));
        // Written beside and renamed: a copy that fails leaves the picture that was there.
        const QByteArray octets = entree.readAll();
        // A short write counts as a failed copy.
        if (!sortie.open(QIODevice::WriteOnly) || sortie.write(octets) != octets.size() || !sortie.commit())
            throw ErreurExecution(ErreurExecution::PathFileAccess,
                                  QStringLiteral("Copie impossible de %1 vers %2 : %3")
                                      .arg(source, cible, EchecEcriture::raison(sortie)),
                                  QStringLiteral("ImageSalvendo"));
    }
}

} // namespace CatalogueFournisseur
