#include "counter/ExportJournal.h"

#include "common/ChampCSV.h"
#include "common/DateTexte.h"
#include "common/EchecEcriture.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MajBase.h"
#include "common/PageDeCode.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QSaveFile>
#include <QSqlError>
#include <cmath>
#include <functional>

namespace ExportJournal {

namespace {

using Valeurs::TypeColonne;

// The field names as the tables spell them: PostgreSQL gives them in lower case.
const char* const ChampsJournal[] = {
    "NumVente", "LaDate",     "Utilisateur",    "Nom",        "Prenom",  "Reference", "Designation",
    "Quantite", "NomFamille", "RefFournisseur", "NomService", "NomSite", "NoMachine", "Total"};
const char* const ChampsRetour[] = {
    "Noligne",     "ReferenceArticle", "RefFournisseur", "Designation", "CodBar",  "NomFamille",
    "Utilisateur", "NomUser",          "PrenomUser",     "NomService",  "NomSite", "Profile",
    "Image",       "LaDateRetrait",    "LaDateRetour",   "NoMachine",   "Ticket"};

// The text is encoded in pieces of about this many characters.
constexpr qsizetype TailleMorceau = 1 << 15;

void ajouterValeur(QString& ligne, const QVariant& v, TypeColonne type) {
    if (v.isNull())
        return;
    switch (type) {
    case TypeColonne::DateHeure: {
        // SQLite gives the stored text, PostgreSQL a QDateTime: both give the same wall-clock time.
        if (v.metaType().id() == QMetaType::QString) {
            QDate jour;
            QTime heure;
            if (Valeurs::lireTexteDate(*static_cast<const QString*>(v.constData()), &jour, &heure))
                DateTexte::ajouterDate(ligne, jour, heure);
            return;
        }
        const QDateTime d = Valeurs::lireDate(v);
        if (d.isValid())
            DateTexte::ajouterDate(ligne, d.date(), d.time());
        return;
    }
    case TypeColonne::Monnaie:
    case TypeColonne::Reel: {
        DateTexte::ajouterColonneCSV(ligne, Valeurs::lireMonnaie(v));
        return;
    }
    case TypeColonne::Entier:
        DateTexte::ajouterEntier(ligne, Valeurs::lireEntier(v));
        return;
    case TypeColonne::Booleen:
        ligne += Valeurs::lireBool(v) ? u'1' : u'0';
        return;
    default:
        if (v.metaType().id() == QMetaType::QString)
            ChampCSV::ajouter(ligne, *static_cast<const QString*>(v.constData()));
        else
            ChampCSV::ajouter(ligne, Valeurs::lireTexte(v));
        return;
    }
}

[[noreturn]] void echecFichier(const QSaveFile& sortie) {
    throw ErreurExecution(ErreurExecution::PathFileAccess,
                          QStringLiteral("Erreur d'accès au chemin/fichier : ") +
                              EchecEcriture::message(sortie));
}

// Writes the piece and empties it; false when the page lacks one of its characters (nothing written).
bool ecrireMorceau(QSaveFile& sortie, QString& texte, PageDeCode::Codage codage) {
    const std::optional<QByteArray> octets = PageDeCode::morceauDeFichier(texte, codage, sortie.pos() == 0);
    if (!octets)
        return false;
    if (sortie.write(*octets) != octets->size())
        echecFichier(sortie);
    texte.clear();
    return true;
}

// The header, then every row of the query as it comes, in the codage given. False when the page lacks a
// character: the file is then left as it was, for a new pass in UTF-8.
template <size_t N>
bool ecrireEn(Connexion& connexion, const QString& fichier, QSqlQuery& requete,
              const char* const (&champs)[N], const QString& champEnPlus, PageDeCode::Codage codage) {
    QSaveFile sortie(fichier);
    // A folder or a missing folder in the way is refused before any byte is written.
    if (!sortie.open(QIODevice::WriteOnly))
        echecFichier(sortie);
    const QList<TypeColonne> types = connexion.typesColonnes(requete);
    const qsizetype n = types.size();

    QString texte;
    texte.reserve(TailleMorceau + 4096);
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            texte += u';';
        texte += QLatin1String(champs[i]);
    }
    if (!champEnPlus.isEmpty())
        texte += u';' + champEnPlus;
    texte += QLatin1String("\r\n");
    while (requete.next()) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                texte += u';';
            ajouterValeur(texte, requete.value(static_cast<int>(i)), types[i]);
        }
        texte += QLatin1String("\r\n");
        if (texte.size() >= TailleMorceau && !ecrireMorceau(sortie, texte, codage))
            return false;
    }
    if (requete.lastError().isValid())
        throw ErreurExecution(ErreurExecution::ErreurBase, Connexion::texteErreur(requete),
                              QStringLiteral("Connexion"));
    if (!ecrireMorceau(sortie, texte, codage))
        return false;
    if (!sortie.commit())
        echecFichier(sortie);
    return true;
}

// In the code page when every character fits, else the rows are read again and written in UTF-8.
template <size_t N>
void ecrire(Connexion& connexion, const QString& fichier, const std::function<QSqlQuery()>& lire,
            const char* const (&champs)[N], const QString& champEnPlus) {
    {
        QSqlQuery requete = lire();
        if (ecrireEn(connexion, fichier, requete, champs, champEnPlus, PageDeCode::Codage::Page))
            return;
    }
    QSqlQuery requete = lire();
    ecrireEn(connexion, fichier, requete, champs, champEnPlus, PageDeCode::Codage::Utf8);
}

} // namespace

void ConsoAutreMethode(Connexion& connexion, const QString& fichier, const QDate& debut, const QDate& fin) {
    try {
        const EtatGlobal& g = Global();
        const bool noAffaire = g.VersionBase >= 16;
        QString sql = QStringLiteral(
            "SELECT Ventes.NumVente, Ventes.LaDate, Ventes.Utilisateur, Ventes.Nom, Ventes.Prenom, "
            "DetailVente.Reference, DetailVente.Designation, DetailVente.Quantite, DetailVente.NomFamille, "
            "DetailVente.RefFournisseur, DetailVente.NomService, DetailVente.NomSite, DetailVente.NoMachine, "
            "Ventes.Total");
        if (noAffaire)
            sql += QStringLiteral(", Ventes.NoAffaire");
        sql +=
            QStringLiteral(" FROM Ventes INNER JOIN DetailVente ON Ventes.NumVente = DetailVente.NumVente");
        if (g.OptionVersionGSM)
            sql += QStringLiteral(" AND Ventes.NoMachine = DetailVente.NoMachine");
        const QString date = connexion.parametreDate();
        sql += QStringLiteral(" WHERE Ventes.LaDate >= ") + date + QStringLiteral(" AND Ventes.LaDate < ") +
               date + QStringLiteral(" ORDER BY Ventes.LaDate, Ventes.NumVente, DetailVente.Id");
        const QVariantList valeurs = {Valeurs::valeurDate(Valeurs::debutPeriode(debut)),
                                      Valeurs::valeurDate(Valeurs::finPeriode(fin))};
        ecrire(
            connexion, fichier, [&] { return connexion.lire(sql, valeurs); }, ChampsJournal,
            noAffaire ? QStringLiteral("NoAffaire") : QString());
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("ConsoAutreMethode"), e);
        throw;
    }
}

void ExporterRetoursCSV(Connexion& connexion, const QString& fichier) {
    QString sql = QStringLiteral("SELECT ");
    for (size_t i = 0; i < std::size(ChampsRetour); ++i)
        sql += (i > 0 ? QStringLiteral(", ") : QString()) + QLatin1String(ChampsRetour[i]);
    // A return without a withdrawal date comes last on both backends, as on the original server.
    sql += QStringLiteral(" FROM Retour ORDER BY LaDateRetrait DESC NULLS LAST, Noligne");
    ecrire(
        connexion, fichier, [&] { return connexion.lire(sql); }, ChampsRetour, QString());
}

} // namespace ExportJournal
