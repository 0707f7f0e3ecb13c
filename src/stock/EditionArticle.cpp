/*
 * Writes the article card's changes through a caller's Connexion and reads the numbers typed into
 * it. Typed text is judged without throwing: each reader returns a value with an EtatSaisie. Each
 * write opens a TransactionEcriture and commits it with valider as its last step. The routines
 * that hand out a number or a code lock ArticleEnStock before choosing it.
 */
#include "stock/EditionArticle.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/Valeurs.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QStringList>
#include <cmath>

namespace EditionArticle {

namespace {

// NUMERIC(19,4) holds 15 digits before the point.
constexpr double PlusGrandMontant = 1e15;

// The columns a single field may be written to; names come from the program, never from typed text.
const QStringList ColonnesArticle = {
    QStringLiteral("Reference"),       QStringLiteral("Designation"),
    QStringLiteral("RefFournisseur"),  QStringLiteral("CodeArticle"),
    QStringLiteral("CodeBar"),         QStringLiteral("QteEnStock"),
    QStringLiteral("QteParPaket"),     QStringLiteral("StockAlert"),
    QStringLiteral("DelaiLivraison"),  QStringLiteral("PrixAchatUnit"),
    QStringLiteral("PrixAchatGlobal"), QStringLiteral("Prix"),
    QStringLiteral("Taille"),          QStringLiteral("Famille"),
    QStringLiteral("NoFournisseur"),   QStringLiteral("Image"),
    QStringLiteral("DateCreation"),    QStringLiteral("DateDernierMouvement")};

// Only ASCII digits count; an empty view is false, so a lone "-" is not a number.
bool chiffres(QStringView t) {
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Dates are stored at midnight of the given day.
QVariant dateDuJour(const QDate& jour) {
    return Valeurs::valeurDate(QDateTime(jour, QTime(0, 0)));
}

} // namespace

int statutPrix(bool retourPossible, bool commandePossible) {
    if (retourPossible)
        return 0;
    return commandePossible ? 2 : 1;
}

// Example with [-100, 100]: " -12 " gives -12 Valide, "+5" and "1e3" give PasUnNombre, "500" gives
// HorsLimites. An empty box is 0, Valide only when the range holds 0.
Entier lireEntier(const QString& texte, qint64 minimum, qint64 maximum) {
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return {0, minimum <= 0 && 0 <= maximum ? EtatSaisie::Valide : EtatSaisie::HorsLimites};
    const QStringView corps = t.startsWith(u'-') ? QStringView(t).mid(1) : QStringView(t);
    if (!chiffres(corps))
        return {0, EtatSaisie::PasUnNombre};
    // A run of digits too long for qint64 fails toLongLong and counts as out of range.
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < minimum || v > maximum)
        return {0, EtatSaisie::HorsLimites};
    return {v, EtatSaisie::Valide};
}

Montant lireMontant(const QString& texte) {
    const DateTexte::Decimal lu = DateTexte::lireDecimal(texte);
    // An empty box is a default Montant: 0, Valide.
    if (lu.etat == DateTexte::Decimal::Etat::Vide)
        return {};
    if (!lu.estNombre())
        return {0, EtatSaisie::PasUnNombre};
    // Example: 1e15 or -1e15 is HorsLimites; 999999999999999 passes.
    if (std::fabs(lu.valeur) >= PlusGrandMontant)
        return {0, EtatSaisie::HorsLimites};
    return {lu.valeur, EtatSaisie::Valide};
}

Enregistrement enregistrerArticle(Connexion& connexion, qint64 referenceCourante, const FicheArticle& fiche,
                                  bool versionGSM) {
    TransactionEcriture transaction(connexion);
    // The articles are held until the commit: no one gives the article's code between the check below and
    // the write.
    connexion.verrouillerTable(QStringLiteral("ArticleEnStock"));
    // Example: no chosen code and reference 1042 gives code 1042.
    const qint64 code = fiche.codeArticle.value_or(fiche.reference);
    // Read under the current reference, before the update may change the article's Reference.
    const QVariant ancienCode = connexion.lireValeur(
        QStringLiteral("SELECT CodeArticle FROM ArticleEnStock WHERE Reference = ?"), {referenceCourante});
    QString sql = QStringLiteral(
        "UPDATE ArticleEnStock SET Reference = ?, RefFournisseur = ?, Designation = ?, StockAlert = ?, "
        "DelaiLivraison = ?, PrixAchatUnit = ?, PrixAchatGlobal = ?, Prix = ?, QteParPaket = ?");
    QVariantList valeurs{fiche.reference,
                         fiche.refFournisseur,
                         fiche.designation,
                         fiche.stockAlert,
                         fiche.delaiLivraison,
                         Valeurs::valeurMonnaie(fiche.prixAchatUnit),
                         Valeurs::valeurMonnaie(fiche.prixAchatGlobal),
                         fiche.prix,
                         fiche.qteParPaket};
    // Each chosen list adds its column and its value in the same step, keeping placeholders and
    // values in order.
    auto liste = [&](const char* champ, const std::optional<QVariant>& numero) {
        if (!numero)
            return;
        sql += QStringLiteral(", %1 = ?").arg(QLatin1String(champ));
        valeurs << *numero;
    };
    liste("Taille", fiche.taille);
    liste("Famille", fiche.famille);
    liste("NoFournisseur", fiche.fournisseur);
    // The code the machines will know the article by.
    sql += QStringLiteral(", CodeArticle = ? WHERE Reference = ?");
    valeurs << code << referenceCourante;
    QSqlQuery q = connexion.executer(sql, valeurs);
    const bool trouve = q.numRowsAffected() > 0;
    q.finish();
    if (!trouve)
        return Enregistrement::ArticleAbsent;
    // A new code was free when the card offered it; another workstation may have given it since.
    if (ancienCode.isNull() || Valeurs::lireEntier(ancienCode) != code) {
        const QVariant pris = connexion.lireValeur(
            QStringLiteral("SELECT COUNT(*) FROM ArticleEnStock WHERE CodeArticle = ? AND Reference <> ?"),
            {code, fiche.reference});
        if (Valeurs::lireEntier(pris) > 0)
            return Enregistrement::CodePris;
    }
    // Only a code taken from the reference is added to the pool.
    if (!fiche.codeArticle)
        connexion.executer(QStringLiteral("INSERT INTO CodeArticle (CodeArticle) SELECT CAST(? AS INT) WHERE "
                                          "NOT EXISTS (SELECT 1 FROM CodeArticle WHERE CodeArticle = ?)"),
                           {code, code});
    // Machine slots are matched by the new reference.
    if (!versionGSM)
        connexion.executer(
            QStringLiteral(
                "UPDATE ConfigMachines SET CodeArticle = ?, Designation = ? WHERE ReferenceArticle = ?"),
            {code, fiche.designation, fiche.reference});
    transaction.valider();
    return Enregistrement::Fait;
}

// The name is matched without regard to case but written with the list's spelling, so "prix"
// writes Prix. An unknown name throws before any transaction opens.
bool enregistrerChamp(Connexion& connexion, qint64 reference, const QString& champ, const QVariant& valeur) {
    const qsizetype i = ColonnesArticle.indexOf(champ, Qt::CaseInsensitive);
    if (i < 0)
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("Champ inconnu : %1").arg(champ),
                              QStringLiteral("EnregistrerArticleEnStock"));
    TransactionEcriture transaction(connexion);
    QSqlQuery q = connexion.executer(
        QStringLiteral("UPDATE ArticleEnStock SET %1 = ? WHERE Reference = ?").arg(ColonnesArticle.at(i)),
        {valeur, reference});
    const bool trouve = q.numRowsAffected() > 0;
    q.finish();
    transaction.valider();
    return trouve;
}

qint64 ajouterArticle(Connexion& connexion, const QDate& jour) {
    TransactionEcriture transaction(connexion);
    // Two workstations adding at once never take the same number.
    connexion.verrouillerTable(QStringLiteral("ArticleEnStock"));
    const QVariant plusGrande =
        connexion.lireValeur(QStringLiteral("SELECT MAX(Reference) FROM ArticleEnStock"));
    // Example: a largest reference of 1500 gives 1501, and -5 gives -4; only a result of 1 moves
    // by 1000.
    const qint64 derniere = plusGrande.isNull() ? 999 : Valeurs::lireEntier(plusGrande);
    qint64 reference = derniere + 1;
    if (reference == 1)
        reference = derniere + 1000;
    connexion.executer(QStringLiteral("INSERT INTO ArticleEnStock (Reference, Image, DateCreation) VALUES "
                                      "(?, 'aavierge', ?)"),
                       {reference, dateDuJour(jour)});
    transaction.valider();
    return reference;
}

// The deletion and the code's release commit together.
bool supprimerArticle(Connexion& connexion, qint64 reference, const QVariant& codeArticle) {
    TransactionEcriture transaction(connexion);
    QSqlQuery q =
        connexion.executer(QStringLiteral("DELETE FROM ArticleEnStock WHERE Reference = ?"), {reference});
    const bool supprime = q.numRowsAffected() > 0;
    q.finish();
    if (!codeArticle.isNull())
        connexion.executer(QStringLiteral("UPDATE CodeArticle SET Reference = NULL WHERE CodeArticle = ?"),
                           {Valeurs::lireEntier(codeArticle)});
    transaction.valider();
    return supprime;
}

} // namespace EditionArticle
