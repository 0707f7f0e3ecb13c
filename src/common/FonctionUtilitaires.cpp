/*
 * Converts values read from the database to text or to a double, an invalid or null QVariant
 * counting as Null. Both text routines share enTexte, which writes dates, decimals and flags in
 * the program's own form through DateTexte and throws a type mismatch for any other value with no
 * text form. ConvertNullStr logs that failure and returns "", while NullEnChaine passes it on to
 * its caller.
 */
#include "common/FonctionUtilitaires.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/MajBase.h"

namespace FonctionUtilitaires {

namespace {

bool estNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

ErreurExecution incompatible(const char* source) {
    return ErreurExecution(ErreurExecution::TypeMismatch, QStringLiteral("Type mismatch"),
                           QString::fromLatin1(source));
}

QString enTexte(const QVariant& v, const char* source) {
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return DateTexte::ecrire(v.toDate());
    case QMetaType::QDateTime:
        // Dates without a time show as dates, as the original's text conversion does.
        return DateTexte::ecrire(v.toDateTime());
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits rather than QVariant's own text, so 0.1 + 0.2 comes out as
        // 0,3 and -0.0 never shows as "-0".
        return DateTexte::ecrireNombre(v.toDouble());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Vrai") : QStringLiteral("Faux");
    default:
        break;
    }
    if (!v.canConvert<QString>())
        throw incompatible(source);
    return v.toString();
}

} // namespace

QString ConvertNullStr(const QVariant& valeur) {
    if (estNull(valeur))
        return QString();
    try {
        return enTexte(valeur, "ConvertNullStr");
    } catch (const ErreurExecution& e) {
        MajBase::SignalerErreur(QStringLiteral("ConvertNullStr"), e);
    }
    return QString();
}

QString NullEnChaine(const QVariant& valeur) {
    if (estNull(valeur))
        return QString();
    return enTexte(valeur, "NullEnChaine");
}

double ConvertNullDbl(const QVariant& valeur) {
    if (estNull(valeur))
        return 0;
    const int type = valeur.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray) {
        // Texts are read as a user's typed amount: "12,50 €" gives 12.5, and a blank text (Vide)
        // leaves lu.valeur at its 0.
        const DateTexte::Decimal lu = DateTexte::lireDecimal(valeur.toString());
        if (lu.etat == DateTexte::Decimal::Etat::Refuse)
            throw incompatible("ConvertNullDbl");
        return lu.valeur;
    }
    if (type == QMetaType::QDate || type == QMetaType::QDateTime || type == QMetaType::QTime)
        throw incompatible("ConvertNullDbl");
    bool ok = false;
    const double d = valeur.toDouble(&ok);
    if (!ok)
        throw incompatible("ConvertNullDbl");
    return d;
}

} // namespace FonctionUtilitaires
