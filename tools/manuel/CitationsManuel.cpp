/*
 * Checks that every caption a manual chapter quotes between « and » exists in the program.
 * textesConnus gathers candidate texts from every string literal in the source tree, the values of
 * a language file and the dialog buttons' words, each stored normalised with and without markup
 * tags. absentes removes code from the markdown, normalises each quote the same way, drops quotes
 * that are not captions, and looks up the rest with trouvee. Both sides go through normal, so
 * matching ignores "&", runs of blanks and trailing colons.
 */
#include "manuel/CitationsManuel.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace CitationsManuel {

namespace {

// Blanks run together, the accelerator's "&" and a closing ":" left out: "Stock alarm:" is quoted
// "Stock alarm" where the sentence goes on.
QString normal(QString t) {
    // The ampersand goes first. For example, "  Stock  &alarm : " becomes "Stock alarm :" after
    // simplified, then the loop chops the colon and trims, giving "Stock alarm".
    t.remove(u'&');
    t = t.simplified();
    while (t.endsWith(u':'))
        t = t.chopped(1).trimmed();
    return t;
}

QString sansBalises(const QString& t) {
    // Removes anything shaped like "<b>" or "<a href=…>"; a lone "<" with no closing ">" is kept.
    static const QRegularExpression balise(QStringLiteral("<[^<>]*>"));
    return QString(t).remove(balise);
}

QString deCpp(const QString& litteral) {
    QString r;
    for (qsizetype i = 0; i < litteral.size(); ++i) {
        if (litteral.at(i) == u'\\' && i + 1 < litteral.size()) {
            const QChar e = litteral.at(++i);
            r += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
        } else {
            r += litteral.at(i);
        }
    }
    return r;
}

// \p{L} is any Unicode letter, so "100" is rejected. "dossier/sous" is rejected for having a "/"
// and no blank, while "Ouvrir le dossier/sous" passes.
bool estCitationDeTexte(const QString& q) {
    static const QRegularExpression lettre(QStringLiteral("\\p{L}"));
    if (!q.contains(lettre))
        return false;
    if (!q.contains(u' ') && (q.contains(u'.') || q.contains(u'/') || q.contains(u'\\') || q.contains(u':')))
        return false;
    return true;
}

// `morceau` within `texte`, whole words at both ends.
bool contientMots(const QString& texte, const QString& morceau) {
    // Every occurrence is tried, not only the first. "Stock" matches in "Stock alarm" but not in
    // "Stocks", because 's' follows. The boundary test is waived at an end where the piece itself
    // starts or ends with a non-letter, such as "!".
    for (qsizetype i = texte.indexOf(morceau); i >= 0; i = texte.indexOf(morceau, i + 1)) {
        const qsizetype fin = i + morceau.size();
        if ((i == 0 || !texte.at(i - 1).isLetterOrNumber() || !morceau.at(0).isLetterOrNumber()) &&
            (fin == texte.size() || !texte.at(fin).isLetterOrNumber() || !morceau.back().isLetterOrNumber()))
            return true;
    }
    return false;
}

bool trouvee(const QString& q, const QSet<QString>& connus) {
    if (connus.contains(q))
        return true;
    // Pieces around names and numbers ("Confirmer la suppression de: … !"), or a part of a longer text
    // quoted where the sentence names it: each piece of several words within one text.
    const QStringList morceaux = q.split(u'…', Qt::SkipEmptyParts);
    // A single word with no "…" must match exactly, so a one-word quote is never accepted as part
    // of a longer text.
    if (morceaux.size() == 1 && !q.contains(u' ') && !q.contains(u'…'))
        return false;
    // Each piece is looked up on its own and may be found in a different known text. "Confirmer la
    // suppression de: … !" gives the pieces "Confirmer la suppression de" and "!", and each must
    // appear with whole-word ends somewhere in connus.
    for (const QString& m : morceaux) {
        const QString morceau = normal(m);
        if (morceau.isEmpty())
            continue;
        bool ok = false;
        for (const QString& c : connus)
            if (contientMots(c, morceau)) {
                ok = true;
                break;
            }
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

// Each text is stored twice, normalised raw and normalised without tags, so a quote of the visible
// words of a rich-text label still matches.
QSet<QString> textesConnus(const QString& sources, const QString& fichierLangue, const QString& langue) {
    QSet<QString> connus;
    const auto ajouter = [&connus](const QString& t) {
        connus.insert(normal(t));
        connus.insert(normal(sansBalises(t)));
    };
    // Literals, adjacent ones joined ("..." "...").
    static const QRegularExpression suite(
        QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)"(?:\s*"((?:[^"\\\n]|\\.)*)")*)re"));
    static const QRegularExpression un(QStringLiteral(R"re("((?:[^"\\\n]|\\.)*)")re"));
    QDirIterator it(sources, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        // Files that cannot be opened are skipped silently.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString texte = QString::fromUtf8(f.readAll());
        for (auto m = suite.globalMatch(texte); m.hasNext();) {
            QString joint;
            for (auto p = un.globalMatch(m.next().captured(0)); p.hasNext();)
                joint += deCpp(p.next().captured(1));
            ajouter(joint);
        }
    }
    QFile lng(fichierLangue);
    if (lng.open(QIODevice::ReadOnly))
        for (const QByteArray& ligne : lng.readAll().split('\n')) {
            const QString l = QString::fromUtf8(ligne);
            const qsizetype egal = l.indexOf(u'=');
            if (egal > 0 && !l.startsWith(u';')) {
                QString v = l.mid(egal + 1).trimmed();
                if (v.size() >= 2 && v.startsWith(u'"') && v.endsWith(u'"'))
                    v = v.mid(1, v.size() - 2);
                ajouter(v);
            }
        }
    // The dialogs' buttons, as Qt's translations name them.
    if (langue.compare(QLatin1String("NL"), Qt::CaseInsensitive) == 0)
        for (const char* b : {"Ja", "Nee", "OK", "Annuleren"})
            ajouter(QString::fromLatin1(b));
    else
        for (const char* b : {"Oui", "Non", "OK", "Annuler"})
            ajouter(QString::fromLatin1(b));
    return connus;
}

QStringList absentes(const QString& markdown, const QSet<QString>& connus) {
    // Fenced blocks are matched first, lazily and across lines, then inline spans on one line, so
    // quotes inside code are never checked.
    static const QRegularExpression code(QStringLiteral("```[\\s\\S]*?```|`[^`\\n]*`"));
    static const QRegularExpression citation(QStringLiteral("«\\s*([^«»]*?)\\s*»"));
    QString texte = markdown;
    texte.remove(code);
    // Markdown escapes \< and \> are undone so quoted tags compare equal to the source text.
    texte.replace(QStringLiteral("\\<"), QStringLiteral("<"))
        .replace(QStringLiteral("\\>"), QStringLiteral(">"));
    QStringList manquent;
    for (auto m = citation.globalMatch(texte); m.hasNext();) {
        const QString q = normal(m.next().captured(1));
        // manquent.contains keeps each missing quote once, in first-seen order.
        if (q.isEmpty() || !estCitationDeTexte(q) || manquent.contains(q))
            continue;
        if (!trouvee(q, connus))
            manquent << q;
    }
    return manquent;
}

} // namespace CitationsManuel
