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

// The text is encoded in pieces of about this many characters; the first piece is held longer, so that the
// choice between the page and UTF-8 is made over the first thousands of lines before any byte is written.
constexpr qsizetype TailleMorceau = 1 << 15;
constexpr qsizetype TaillePremierMorceau = 1 << 20;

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

// Writes the piece and empties it. A piece the page lacks a character of turns the file to UTF-8 when nothing
// is written yet; after pieces written in the page it gives false, nothing written.
bool ecrireMorceau(QSaveFile& sortie, QString& texte, PageDeCode::Codage& codage) {
    const bool premier = sortie.pos() == 0;
    std::optional<QByteArray> octets = PageDeCode::morceauDeFichier(texte, codage, premier);
    if (!octets && premier) {
        codage = PageDeCode::Codage::Utf8;
        octets = PageDeCode::morceauDeFichier(texte, codage, premier);
    }
    if (!octets)
        return false;
    if (sortie.write(*octets) != octets->size())
        echecFichier(sortie);
    texte.resize(0);
    return true;
}

// The header, then every row of the read as it comes, in the page unless a character it lacks comes in the
// first piece (then in UTF-8). False when such a character comes later: the file is then left as it was,
// for a new read written in UTF-8.
template <size_t N>
bool ecrireEn(const QString& fichier, LectureEnFlux& lecture, const char* const (&champs)[N],
              const QString& champEnPlus, PageDeCode::Codage codage) {
    QSaveFile sortie(fichier);
    // A folder or a missing folder in the way is refused before any byte is written.
    if (!sortie.open(QIODevice::WriteOnly))
        echecFichier(sortie);
    const QList<TypeColonne>& types = lecture.types();
    const qsizetype n = types.size();

    QString texte;
    texte.reserve(TaillePremierMorceau + 4096);
    for (size_t i = 0; i < N; ++i) {
        if (i > 0)
            texte += u';';
        texte += QLatin1String(champs[i]);
    }
    if (!champEnPlus.isEmpty())
        texte += u';' + champEnPlus;
    texte += QLatin1String("\r\n");
    qsizetype taille = TaillePremierMorceau;
    while (lecture.suivant()) {
        for (qsizetype i = 0; i < n; ++i) {
            if (i > 0)
                texte += u';';
            ajouterValeur(texte, lecture.valeur(static_cast<int>(i)), types[i]);
        }
        texte += QLatin1String("\r\n");
        if (texte.size() >= taille) {
            if (!ecrireMorceau(sortie, texte, codage))
                return false;
            taille = TailleMorceau;
        }
    }
    if (!ecrireMorceau(sortie, texte, codage))
        return false;
    if (!sortie.commit())
        echecFichier(sortie);
    return true;
}

// Rows streamed from the database once; read again only when a character the page lacks comes after
// pieces already written in it.
template <size_t N>
void ecrire(Connexion& connexion, const QString& fichier, const QString& sql, const QVariantList& valeurs,
            const char* const (&champs)[N], const QString& champEnPlus) {
    {
        LectureEnFlux lecture(connexion, sql, valeurs);
        if (ecrireEn(fichier, lecture, champs, champEnPlus, PageDeCode::Codage::Page))
            return;
    }
    LectureEnFlux lecture(connexion, sql, valeurs);
    ecrireEn(fichier, lecture, champs, champEnPlus, PageDeCode::Codage::Utf8);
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
        ecrire(connexion, fichier, sql, valeurs, ChampsJournal,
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
    ecrire(connexion, fichier, sql, {}, ChampsRetour, QString());
}

} // namespace ExportJournal
