/*
 * Database upgrade steps run against a Connexion: reading the version from the first three
 * characters of VD, moving product pictures from a folder into ImageProduit, recreating the EtatCA
 * routine and marking VD migrated, making sure the system quota profiles exist, and noting whether
 * CodeArticle has a primary key. MigrerImagesEnBase and FixerQuotaTOUS lock their table inside a
 * TransactionEcriture and commit with valider only after all their writes, so workstations
 * starting together do the work once. Their outcomes are published in Global().
 */
#include "app/MiseAJourBase.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "db/Connexion.h"
#include "db/Recordset.h"
#include "db/Routines.h"
#include "db/Valeurs.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace MiseAJourBase {

// Optional sign, then digits only, in the trimmed first three characters: " 12abc" gives " 12",
// then "12", then 12; an empty VD, a lone "+" or "1a" gives no version.
std::optional<int> versionDepuisVD(const QString& vd) {
    const QString t = vd.left(3).trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    if (i == t.size())
        return std::nullopt;
    for (qsizetype j = i; j < t.size(); ++j)
        if (t.at(j) < u'0' || t.at(j) > u'9')
            return std::nullopt;
    return t.toInt();
}

// Replaces the first three characters by "001" and keeps the rest: "000XYZ" becomes "001XYZ"; a VD
// shorter than three characters becomes "001".
QString vdApresMigration(const QString& vd) {
    return QStringLiteral("001") + vd.mid(3);
}

void MigrerImagesEnBase(Connexion& c) {
    try {
        TransactionEcriture t(c, AttenteVerrou::Longue);
        c.verrouillerTable(QStringLiteral("ImageProduit"));
        // The pictures are moved only into an empty table, so a later start, or another
        // workstation, finds rows and only commits.
        if (c.lireValeur(QStringLiteral("SELECT COUNT(*) FROM ImageProduit")).toLongLong() == 0) {
            // The folder is listed once; names compared without regard to case, as the file test does.
            // No folder set means no picture: QDir("") would list the working folder.
            QHash<QString, QString> fichiers;
            const QDir dossier(Global().CheminImage);
            if (!Global().CheminImage.trimmed().isEmpty())
                for (const QString& nom : dossier.entryList(QDir::Files))
                    fichiers.insert(nom.toUpper(), nom);
            QStringList noms;
            {
                QSqlQuery q =
                    c.lire(QStringLiteral("SELECT Image FROM ArticleEnStock WHERE Image IS NOT NULL"));
                while (q.next())
                    noms << q.value(0).toString();
            }
            // Names are compared as they stand (a quote or a wildcard is a character like another), and
            // without regard to case, as the key of ImageProduit does.
            QSet<QString> inseres;
            for (const QString& image : noms) {
                const QString cle = Valeurs::plierCasse(image);
                // Names equal once case is folded give one row, from the first of them met.
                if (inseres.contains(cle))
                    continue;
                // The file is the stored name trimmed, plus ".jpg", case ignored: " Chaise" finds
                // "CHAISE.JPG" or "chaise.jpg", while RefImage keeps the name untrimmed.
                const QString reel = fichiers.value((image.trimmed() + QStringLiteral(".jpg")).toUpper());
                if (reel.isEmpty())
                    continue;
                QFile f(dossier.filePath(reel));
                // A missing file is skipped; one that exists but cannot be read throws, so valider
                // is not reached and ImagesEnBase becomes false.
                if (!f.open(QIODevice::ReadOnly))
                    throw ErreurExecution(ErreurExecution::PathFileAccess, f.errorString(),
                                          QStringLiteral("MigrerImagesEnBase"));
                const QByteArray octets = f.readAll();
                c.executer(QStringLiteral("INSERT INTO ImageProduit (RefImage, Picture) VALUES (?, ?)"),
                           {image, octets});
                inseres.insert(cle);
            }
        }
        t.valider();
        Global().ImagesEnBase = true;
    } catch (const ErreurExecution&) {
        // Any ErreurExecution in this step, the table lock included, marks the pictures as not in
        // the database.
        Global().ImagesEnBase = false;
    }
}

void CreerProcedureEtatCA(Connexion& c, int version, Recordset* societe) {
    // Only a version 0 database is migrated: the routine is dropped and recreated, then VD gets
    // "001" and so reads as version 1.
    if (version != 0)
        return;
    EffacerStoredProcedure(QStringLiteral("EtatCA"));
    VerifierStoredProcedure(QStringLiteral("EtatCA"), QStringLiteral("EtatCA"));
    // With an open InfoSociete record, the change goes through it; without one, the first row by
    // Id is updated directly in its own transaction.
    if (societe) {
        societe->SetField(QStringLiteral("VD"),
                          vdApresMigration(Valeurs::lireTexte(societe->Field(QStringLiteral("VD")))));
        societe->Update();
        return;
    }
    TransactionEcriture t(c, AttenteVerrou::Longue);
    QSqlQuery q = c.lire(QStringLiteral("SELECT Id, VD FROM InfoSociete ORDER BY Id"));
    if (q.next()) {
        // Id and VD are copied out before q is finished, ahead of the UPDATE on the same
        // connection.
        const QVariant id = q.value(0);
        const QString vd = Valeurs::lireTexte(q.value(1));
        q.finish();
        c.executer(QStringLiteral("UPDATE InfoSociete SET VD = ? WHERE Id = ?"), {vdApresMigration(vd), id});
    }
    q.finish();
    t.valider();
}

namespace {

struct Profil {
    qint64 numero;
    QString nom;
};

// The first profile, in the table's order, whose name matches the pattern ("*" for any run).
const Profil* chercher(const QList<Profil>& profils, const QString& motif) {
    // Profiles come in NoQuota order, so the oldest match wins when several names fit.
    for (const Profil& p : profils)
        if (Valeurs::correspondLike(p.nom, motif, u'*', QChar(), QChar()))
            return &p;
    return nullptr;
}

qint64 ajouter(Connexion& c, QList<Profil>& profils, const QString& nom) {
    const qint64 n =
        c.valeurUnique(QStringLiteral("INSERT INTO ProfileQuota (Profile) VALUES (?) RETURNING NoQuota"),
                       {nom})
            .toLongLong();
    // The new row joins the in-memory list, so a later chercher in the same pass sees it.
    profils.append({n, nom});
    return n;
}

} // namespace

void FixerQuotaTOUS(Connexion& c) {
    try {
        // Held for the whole check, so that two workstations starting together add each profile once.
        TransactionEcriture t(c, AttenteVerrou::Longue);
        c.verrouillerTable(QStringLiteral("ProfileQuota"));
        QList<Profil> profils;
        {
            QSqlQuery q =
                c.lire(QStringLiteral("SELECT NoQuota, Profile FROM ProfileQuota ORDER BY NoQuota"));
            while (q.next())
                profils.append({q.value(0).toLongLong(), Valeurs::lireTexte(q.value(1))});
        }
        EtatGlobal& g = Global();
        // An empty table receives only the unlimited profile; the other two numbers are left
        // unchanged on this pass.
        if (profils.isEmpty()) {
            g.NoProfilIllimite = static_cast<int>(ajouter(c, profils, QStringLiteral("ILLIMITÉ")));
            t.valider();
            return;
        }
        struct Systeme {
            const char* motif;
            QString nom;
            int* variable;
        };
        // "*" is the only wildcard, so "ILLIMIT*" finds the unlimited profile whether or not its
        // name carries the accent.
        const Systeme systemes[] = {
            {"ILLIMIT*", QStringLiteral("ILLIMITÉ"), &g.NoProfilIllimite},
            {"QUOTAS GENERAL", QStringLiteral("QUOTAS GENERAL"), &g.NoProfilQuotasGeneral},
            {"CHEF", QStringLiteral("CHEF"), &g.NoProfilChef},
        };
        QList<QPair<int*, qint64>> numeros;
        for (const Systeme& s : systemes) {
            const Profil* p = chercher(profils, QString::fromUtf8(s.motif));
            numeros.append({s.variable, p ? p->numero : ajouter(c, profils, s.nom)});
        }
        t.valider();
        // The globals are set only after valider, so an exception before or in the commit leaves
        // all three unchanged.
        for (const auto& [variable, numero] : numeros)
            *variable = static_cast<int>(numero);
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("FixerQuotaTOUS"), e);
    }
}

void VerifierClePrimaireCodeArticle(Connexion& c) {
    try {
        const QString sql =
            c.estSQLite()
                ? QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('CodeArticle') WHERE pk > 0")
                : QStringLiteral("SELECT COUNT(*) FROM pg_index i WHERE i.indrelid = "
                                 "to_regclass('codearticle') AND i.indisprimary");
        Global().CodeArticleSansCle = c.lireValeur(sql).toLongLong() < 1;
    } catch (const ErreurExecution&) {
    }
}

} // namespace MiseAJourBase
