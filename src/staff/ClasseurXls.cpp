/*
 * Reads an Excel 97-2003 workbook by running an auxiliary reader program on it and checking its
 * binary answer on standard output while it arrives. Lecture walks that answer unit by unit,
 * filling the sheet list and the shared strings and recording for each cell only its offset in the
 * answer; ouvrir keeps the whole answer, and lire decodes a cell from it when asked. The calls go
 * ouvrir, then feuille to choose a sheet whose first row gives the headings, then cellule by data
 * row and by column index or heading. fermer clears what ouvrir and feuille set, except the error
 * text and the path.
 */
#include "staff/ClasseurXls.h"

#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/ProgrammeAuxiliaire.h"
#include "staff/ReponseClasseur.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

namespace R = ReponseClasseur;

// The driver's numbers for a field or a row that does not exist.
constexpr qint32 ElementIntrouvable = 3265;
constexpr qint32 PasDeLigneCourante = 3021;

// More than the fullest sheet of numbers could take: beyond it the reader is stopped.
constexpr qsizetype MaxReponse = qsizetype(256) << 20;

// Names this reader as the source of the errors cellule and lire throw.
const QString Source = QStringLiteral("ClasseurXls");

// Reasons other than the named ones keep the reader's own code in the text; the answer is checked
// to hold a reason from 1 to DerniereRaison before this is called.
QString texteRaison(quint8 raison, qint32 code) {
    switch (raison) {
    case R::FichierIllisible:
        return QStringLiteral("le fichier ne peut pas être lu");
    case R::MemoireInsuffisante:
        return QStringLiteral("mémoire insuffisante");
    case R::PasUnClasseur:
        return QStringLiteral("ce n'est pas un classeur Excel 97-2003");
    case R::Tronque:
        return QStringLiteral("le fichier est tronqué ou endommagé");
    case R::MotDePasse:
        return QStringLiteral("le classeur est protégé par un mot de passe");
    case R::AucuneFeuille:
        return QStringLiteral("aucune feuille lisible dans le classeur");
    default:
        return QStringLiteral("le classeur est endommagé (freexl %1)").arg(code);
    }
}

// Runs the reader on the file and gathers its whole answer into `reponse`, calling `recu` after each part.
// False, with the reason, when the reader does not start, outlives its time, answers too much or wrongly
// (`recu` gives false), or does not end normally with 0.
bool lancerLecteur(const QString& chemin, QByteArray& reponse, QString& pourquoi,
                   const std::function<bool()>& recu) {
    // The tests' hook: DORVANE_CLASSEUR_DELAI, in milliseconds, shortens the wall-clock limit.
    const int delai = ProgrammeAuxiliaire::delai("DORVANE_CLASSEUR_DELAI", R::DelaiMs);
    // The clock starts before the launch, so the loop below measures start-up, output and exit
    // against one limit, while waitForStarted alone may use the whole delay.
    QElapsedTimer temps;
    temps.start();
    QProcess p;
    // No input is given and error output is discarded, so only standard output is read.
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const QString lecteur = ProgrammeAuxiliaire::chemin(QStringLiteral("dorvane-classeur"));
    p.start(lecteur, {chemin}, QIODevice::ReadOnly);
    if (!p.waitForStarted(delai)) {
        pourquoi = QStringLiteral("le lecteur de classeurs %1 ne démarre pas (%2)")
                       .arg(QDir::toNativeSeparators(lecteur), p.errorString());
        return false;
    }
    // Kills the reader and waits for it without limit, so no process is left running once the
    // reading has failed.
    const auto arreter = [&](const QString& raison) {
        p.kill();
        p.waitForFinished(-1);
        pourquoi = raison;
        return false;
    };
    for (;;) {
        const QByteArray part = p.readAllStandardOutput();
        if (!part.isEmpty()) {
            reponse += part;
            // The size is checked before parsing, so a reader that writes without end is stopped
            // past MaxReponse.
            if (reponse.size() > MaxReponse)
                return arreter(QStringLiteral("le classeur est trop grand pour être lu"));
            if (!recu())
                return arreter(
                    QStringLiteral("le classeur est endommagé : sa lecture a rendu une réponse invalide"));
        }
        if (p.state() == QProcess::NotRunning)
            break;
        // What is left of the limit: waitForReadyRead returns sooner when output arrives or the
        // reader ends, and the loop reads again.
        const qint64 reste = delai - temps.elapsed();
        if (reste <= 0)
            return arreter(QStringLiteral("le classeur est endommagé : sa lecture ne finit pas"));
        p.waitForReadyRead(static_cast<int>(reste));
    }
    // A crash or a kill leaves a status other than NormalExit, whatever the exit code.
    if (p.exitStatus() != QProcess::NormalExit) {
        pourquoi = QStringLiteral("le classeur est endommagé : sa lecture s'est arrêtée net");
        return false;
    }
    if (p.exitCode() != 0) {
        pourquoi =
            QStringLiteral("le classeur est endommagé : sa lecture a échoué (code %1)").arg(p.exitCode());
        return false;
    }
    return true;
}

} // namespace

// The reader's answer, checked field by field as it comes: every length and count against what is left,
// every value against what the format allows. It is read while the reader still writes; a unit (a header,
// a sheet's heading, a cell) cut by the end of what came so far is read again whole with what follows.
class ClasseurXls::Lecture {
public:
    // Writes straight into the workbook's sheets and shared strings, which the failure path of
    // ouvrir clears through fermer.
    Lecture(std::vector<Feuille>& feuilles, std::vector<QString>& partages)
        : m_feuilles(feuilles), m_partages(partages) {}

    // Reads what `reponse` holds beyond the last whole unit; false at the first field that does not hold.
    bool avancer(const QByteArray& reponse) {
        // The data pointer and size are taken again on each call because appending to the answer
        // may move its bytes; positions are kept as offsets, never as pointers.
        m_octets = reponse.constData();
        m_taille = reponse.size();
        // Each unit starts at m_pos: a cut header or sheet heading rewinds to its start and waits
        // for more, a cut cell keeps the cells already recorded; with no byte left after the end,
        // the rewind makes this return true.
        for (;;) {
            const qsizetype debut = m_pos;
            switch (unite()) {
            case Pas::Suite:
                continue;
            case Pas::Incomplet:
                m_pos = debut;
                return true;
            case Pas::Attente:
                return true;
            case Pas::Invalide:
                return false;
            }
        }
    }
    // After the reader's end: whether the answer came whole and nothing followed it.
    bool complete() const { return m_etape == Etape::Termine && m_pos == m_taille; }
    // The reason the reader refused the workbook for, or empty.
    const QString& refus() const { return m_refus; }

private:
    // Incomplet: the unit is cut, to be read again from its start; Attente: the cells read are kept, the
    // position is at the start of the one cut.
    enum class Pas { Suite, Incomplet, Attente, Invalide };
    // Entete leads to Refus or Feuille; Feuille and Cellules alternate sheet by sheet; both paths
    // meet at Fin, whose mark leads to Termine.
    enum class Etape { Entete, Refus, Feuille, Cellules, Fin, Termine };

    Pas unite() {
        switch (m_etape) {
        case Etape::Entete: {
            const char* marque = nullptr;
            quint8 issue = 0;
            // The header is the TailleMarque bytes of the opening mark and an outcome byte; a read
            // answer adds a 32-bit sheet count, refused above 0x10000.
            if (!brut(marque, R::TailleMarque) || !octet(issue))
                return Pas::Incomplet;
            if (std::memcmp(marque, R::Entete, R::TailleMarque) != 0)
                return Pas::Invalide;
            if (issue == static_cast<quint8>(R::Refus)) {
                m_etape = Etape::Refus;
                return Pas::Suite;
            }
            quint32 nombre = 0;
            if (issue != static_cast<quint8>(R::Lu))
                return Pas::Invalide;
            if (!u32(nombre))
                return Pas::Incomplet;
            if (nombre > 0x10000u)
                return Pas::Invalide;
            m_feuillesRestantes = nombre;
            m_etape = Etape::Feuille;
            return Pas::Suite;
        }
        case Etape::Refus: {
            quint8 raison = 0;
            qint32 code = 0;
            // A refusal holds a reason byte and a 32-bit code, then only the end mark; the reason
            // must lie between 1 and DerniereRaison.
            if (!octet(raison) || !i32(code))
                return Pas::Incomplet;
            if (raison < 1 || raison > R::DerniereRaison)
                return Pas::Invalide;
            m_refus = texteRaison(raison, code);
            m_etape = Etape::Fin;
            return Pas::Suite;
        }
        case Etape::Feuille:
            return feuille();
        case Etape::Cellules:
            return cellules();
        case Etape::Fin: {
            const char* marque = nullptr;
            if (!brut(marque, R::TailleMarque))
                return Pas::Incomplet;
            if (std::memcmp(marque, R::Fin, R::TailleMarque) != 0)
                return Pas::Invalide;
            m_etape = Etape::Termine;
            return Pas::Suite;
        }
        case Etape::Termine:
            break;
        }
        // Nothing may follow the end.
        return m_pos == m_taille ? Pas::Incomplet : Pas::Invalide;
    }

    Pas feuille() {
        // After the announced number of sheets only the end mark may follow.
        if (m_feuillesRestantes == 0) {
            m_etape = Etape::Fin;
            return Pas::Suite;
        }
        const char* nom = nullptr;
        quint32 n = 0;
        quint8 lisible = 0;
        quint32 lignes = 0;
        quint16 colonnes = 0;
        // A sheet heading is its name as a 32-bit length and UTF-8 bytes, then a readable flag;
        // only a readable sheet adds its rows and columns, so an unreadable one has no cells.
        // Nothing is recorded before the whole heading has come, so a cut heading is simply read
        // again.
        if (!texte(nom, n) || !octet(lisible) || (lisible == 1 && (!u32(lignes) || !u16(colonnes))))
            return Pas::Incomplet;
        if (lisible > 1 || lignes > R::MaxLignes)
            return Pas::Invalide;
        Feuille f;
        f.nom = QString::fromUtf8(nom, n);
        f.lisible = lisible == 1;
        f.lignes = static_cast<int>(lignes);
        f.colonnes = colonnes;
        m_feuilles.push_back(std::move(f));
        --m_feuillesRestantes;
        m_cellule = 0;
        // Computed in 64 bits, as a 32-bit row count times a 16-bit column count can exceed 32
        // bits; a sheet with no cells stays at Feuille for the next one.
        m_cellules = quint64(lignes) * colonnes;
        if (m_cellules > 0)
            m_etape = Etape::Cellules;
        return Pas::Suite;
    }

    // The cells of the last sheet, as many as came whole.
    Pas cellules() {
        Feuille& f = m_feuilles.back();
        while (m_cellule < m_cellules) {
            const qsizetype debut = m_pos;
            quint8 type = 0;
            if (!octet(type))
                return attendre(debut);
            const char* d = nullptr;
            quint32 n = 0;
            double x = 0;
            quint8 raison = 0;
            qint32 code = 0;
            quint32 k = 0;
            switch (type) {
            case R::Vides:
                if (!u32(n))
                    return attendre(debut);
                // A run must cover at least one cell and no more than the cells left.
                if (n == 0 || n > m_cellules - m_cellule)
                    return Pas::Invalide;
                m_cellule += n;
                continue;
            case R::Nombre:
                if (!f64(x))
                    return attendre(debut);
                break;
            case R::Texte:
            case R::Date:
            case R::Heure:
                if (!texte(d, n))
                    return attendre(debut);
                break;
            case R::Partage:
                if (!u32(k) || !texte(d, n))
                    return attendre(debut);
                // Shared strings are defined in order: the nth definition must carry index n, and
                // a reference must point at one already defined.
                if (k != m_partages.size())
                    return Pas::Invalide;
                m_partages.push_back(QString::fromUtf8(d, n));
                break;
            case R::Rappel:
                if (!u32(k))
                    return attendre(debut);
                if (k >= m_partages.size())
                    return Pas::Invalide;
                break;
            case R::Illisible:
                // An unreadable cell is recorded with its reason; the error is raised only when
                // lire reaches it.
                if (!octet(raison) || !i32(code))
                    return attendre(debut);
                if (raison < 1 || raison > R::DerniereRaison)
                    return Pas::Invalide;
                break;
            default:
                return Pas::Invalide;
            }
            // Fewer than 65,536 rows and 65,536 columns.
            f.cellules.push_back({static_cast<quint32>(debut), static_cast<quint16>(m_cellule / f.colonnes),
                                  static_cast<quint16>(m_cellule % f.colonnes)});
            // The position just recorded is the offset of the cell's type byte, which fits in 32
            // bits as the answer never grows past MaxReponse, 256 MiB.
            ++m_cellule;
        }
        // Every grid position of the sheet is accounted for: the next unit is the next sheet's
        // heading.
        m_etape = Etape::Feuille;
        return Pas::Suite;
    }

    Pas attendre(qsizetype debut) {
        m_pos = debut;
        return Pas::Attente;
    }

    // Each reader takes its field when it came whole, else takes nothing and gives false.
    bool brut(const char*& debut, qsizetype n) {
        // A reader that finds too few bytes leaves m_pos where it was.
        if (m_taille - m_pos < n)
            return false;
        debut = m_octets + m_pos;
        m_pos += n;
        return true;
    }
    template <typename T> bool entier(T& v, int taille) {
        const char* p = nullptr;
        if (!brut(p, taille))
            return false;
        quint64 x = 0;
        // Little-endian: the bytes 01 02 read into a 16-bit value give 0x0201, 513.
        for (int i = 0; i < taille; ++i)
            x |= quint64(static_cast<quint8>(p[i])) << (8 * i);
        v = static_cast<T>(x);
        return true;
    }
    bool octet(quint8& v) { return entier(v, 1); }
    bool u16(quint16& v) { return entier(v, 2); }
    bool u32(quint32& v) { return entier(v, 4); }
    bool i32(qint32& v) {
        quint32 x = 0;
        if (!entier(x, 4))
            return false;
        // The four bytes are taken as two's complement: FF FF FF FF gives -1.
        v = static_cast<qint32>(x);
        return true;
    }
    bool f64(double& d) {
        quint64 x = 0;
        if (!entier(x, 8))
            return false;
        // The eight bytes are the double's bit pattern, copied as they are.
        std::memcpy(&d, &x, sizeof d);
        return true;
    }
    bool texte(const char*& debut, quint32& n) {
        const qsizetype avant = m_pos;
        if (u32(n) && brut(debut, n))
            return true;
        // A length that came without its bytes is given back, so the next try reads the length
        // again.
        m_pos = avant;
        return false;
    }

    std::vector<Feuille>& m_feuilles;
    std::vector<QString>& m_partages;
    const char* m_octets = nullptr;
    qsizetype m_taille = 0;
    qsizetype m_pos = 0; // the end of the last whole unit, while a unit is read its next field
    Etape m_etape = Etape::Entete;
    quint32 m_feuillesRestantes = 0;
    // The next grid position of the current sheet, and the number of positions, rows times
    // columns.
    quint64 m_cellule = 0;
    quint64 m_cellules = 0;
    QString m_refus;
};

ClasseurXls::~ClasseurXls() {
    fermer();
}

// m_erreur and m_chemin are kept, so a failure's message outlives the fermer that follows it.
void ClasseurXls::fermer() {
    m_ouvert = false;
    m_reponse.clear();
    m_partages.clear();
    m_feuilles.clear();
    m_feuille = nullptr;
    m_debuts.clear();
    m_feuilleChoisie = false;
    m_lignes = 0;
    m_colonnes = 0;
    m_entetes.clear();
}

bool ClasseurXls::ouvrir(const QString& chemin) {
    fermer();
    m_erreur.clear();
    m_chemin = chemin;
    // Each failure sets the message as path and reason, then clears what a partial reading left in
    // the sheets and shared strings.
    const auto echec = [&](const QString& pourquoi) {
        m_erreur = QStringLiteral("%1 : %2").arg(QDir::toNativeSeparators(chemin), pourquoi);
        fermer();
        return false;
    };
    if (!QFileInfo(chemin).isFile())
        return echec(QStringLiteral("fichier introuvable"));
    QByteArray reponse;
    QString pourquoi;
    // Read as it comes, so that checking the cells overlaps the reader's writing them.
    Lecture lecture(m_feuilles, m_partages);
    if (!lancerLecteur(chemin, reponse, pourquoi, [&] { return lecture.avancer(reponse); }))
        return echec(pourquoi);
    // A normal exit with code 0 is not enough: the answer must have reached its end mark with
    // nothing after it.
    if (!lecture.complete())
        return echec(QStringLiteral("le classeur est endommagé : sa lecture a rendu une réponse invalide"));
    // A refusal is a well-formed answer, so it is checked only once the answer is whole.
    if (!lecture.refus().isEmpty())
        return echec(lecture.refus());
    // The answer is kept because each recorded cell is an offset into it.
    m_reponse = reponse;
    m_ouvert = true;
    return true;
}

bool ClasseurXls::feuille(const QString& nom) {
    m_erreur.clear();
    // The selection is cleared first, so a failed call leaves no sheet chosen.
    m_feuille = nullptr;
    m_feuilleChoisie = false;
    m_lignes = 0;
    m_colonnes = 0;
    m_entetes.clear();
    if (!m_ouvert) {
        m_erreur = QStringLiteral("aucun classeur ouvert");
        return false;
    }
    for (const Feuille& f : m_feuilles) {
        // Sheet names match without regard to case, and the first match is taken.
        if (QString::compare(f.nom, nom, Qt::CaseInsensitive) != 0)
            continue;
        if (!f.lisible) {
            m_erreur = QStringLiteral("%1 : la feuille « %2 » est illisible")
                           .arg(QDir::toNativeSeparators(m_chemin), nom);
            return false;
        }
        // Where each row's cells start, for this sheet only: an index per row of every sheet would let a
        // small answer claim much memory.
        m_debuts.assign(static_cast<size_t>(f.lignes) + 1, 0);
        for (const Cellule& c : f.cellules)
            ++m_debuts[c.ligne + 1];
        for (int l = 0; l < f.lignes; ++l)
            m_debuts[l + 1] += m_debuts[l];
        m_feuille = &f;
        m_lignes = f.lignes;
        m_colonnes = f.colonnes;
        m_feuilleChoisie = true;
        // The sheet's first row gives the headings, read as trimmed text, one per column.
        if (m_lignes > 0) {
            m_entetes.reserve(m_colonnes);
            for (int c = 0; c < m_colonnes; ++c)
                m_entetes.append(texte(lire(0, c)).trimmed());
        }
        return true;
    }
    m_erreur = QStringLiteral("%1 : le classeur n'a pas de feuille « %2 »")
                   .arg(QDir::toNativeSeparators(m_chemin), nom);
    return false;
}

// Trimmed and compared without regard to case with the headings; -1 when none matches, which
// cellule reports as a missing item.
int ClasseurXls::colonne(const QString& entete) const {
    const QString cherche = entete.trimmed();
    for (int c = 0; c < m_entetes.size(); ++c)
        if (QString::compare(m_entetes.at(c), cherche, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QVariant ClasseurXls::cellule(int ligne, int colonne) const {
    // Data rows count from 0 after the heading row, so data row 0 is sheet row 1.
    if (!m_feuilleChoisie || ligne < 0 || ligne >= nombreLignes())
        throw ErreurExecution(PasDeLigneCourante,
                              QStringLiteral("Either BOF or EOF is True, or the current record has been "
                                             "deleted. Requested operation requires a current record."),
                              Source);
    if (colonne < 0 || colonne >= m_colonnes)
        throw ErreurExecution(ElementIntrouvable,
                              QStringLiteral("Item cannot be found in the collection corresponding to the "
                                             "requested name or ordinal."),
                              Source);
    return lire(static_cast<unsigned>(ligne) + 1, colonne);
}

QVariant ClasseurXls::cellule(int ligne, const QString& entete) const {
    return cellule(ligne, colonne(entete));
}

QVariant ClasseurXls::lire(unsigned ligneFeuille, int colonne) const {
    const Feuille& f = *m_feuille;
    // The row's cells lie between its two running sums.
    const auto debut = f.cellules.begin() + m_debuts[ligneFeuille];
    const auto fin = f.cellules.begin() + m_debuts[ligneFeuille + 1];
    // A full row is indexed by column directly; otherwise its cells, in column order, are
    // searched: with cells at columns 0, 2 and 5, column 3 finds the one at 5, which does not
    // match, and an empty QVariant is returned.
    const auto c = fin - debut == f.colonnes
                       ? debut + colonne
                       : std::lower_bound(debut, fin, colonne,
                                          [](const Cellule& x, int col) { return x.colonne < col; });
    if (c == fin || c->colonne != colonne)
        return QVariant();
    // The answer was checked when it came: every field is there.
    const char* p = m_reponse.constData() + c->position;
    // The first byte at the recorded offset is the cell's type; p then walks its fields as Lecture
    // read them.
    const char type = *p++;
    const auto u32 = [&] {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v |= quint32(static_cast<quint8>(*p++)) << (8 * i);
        return v;
    };
    switch (type) {
    case R::Nombre: {
        quint64 x = 0;
        for (int i = 0; i < 8; ++i)
            x |= quint64(static_cast<quint8>(p[i])) << (8 * i);
        double d;
        std::memcpy(&d, &x, sizeof d);
        return d;
    }
    case R::Texte: {
        const quint32 n = u32();
        return QString::fromUtf8(p, n);
    }
    case R::Partage:
    case R::Rappel:
        // A definition and a reference both give the shared string of their index.
        return m_partages[u32()];
    case R::Date: {
        // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss". UTC, so that no daylight-saving gap of the workstation's
        // zone moves the time.
        const quint32 n = u32();
        const QString s = QString::fromLatin1(p, n);
        // The first ten characters are the day and the part after a separator the time; text that
        // does not parse is returned as it came.
        const QDate jour = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime heure =
            s.size() > 10 ? QTime::fromString(s.mid(11), QStringLiteral("HH:mm:ss")) : QTime(0, 0);
        if (!jour.isValid() || !heure.isValid())
            return s;
        return QDateTime(jour, heure, Qt::UTC);
    }
    case R::Heure: {
        const quint32 n = u32();
        const QString s = QString::fromLatin1(p, n);
        const QTime heure = QTime::fromString(s, QStringLiteral("HH:mm:ss"));
        return heure.isValid() ? QVariant(heure) : QVariant(s);
    }
    default: {
        // Only an unreadable cell reaches here, since Lecture refused any other type; the row and
        // column in the message count from 1, the heading row being row 1.
        const auto raison = static_cast<quint8>(*p++);
        const auto code = static_cast<qint32>(u32());
        throw ErreurExecution(code,
                              QStringLiteral("Cellule illisible (ligne %1, colonne %2) : %3")
                                  .arg(ligneFeuille + 1)
                                  .arg(colonne + 1)
                                  .arg(texteRaison(raison, code)),
                              Source);
    }
    }
}

QString ClasseurXls::texte(const QVariant& valeur) {
    // An invalid or null value gives empty text.
    if (!valeur.isValid() || valeur.isNull())
        return QString();
    // Numbers of any kind go through DateTexte::ecrireNombreClasseur as doubles, booleans become 1
    // or 0, dates go through DateTexte, times are written HH:mm:ss, and anything else uses
    // QVariant's own conversion.
    switch (valeur.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong: {
        return DateTexte::ecrireNombreClasseur(valeur.toDouble());
    }
    case QMetaType::Bool:
        return valeur.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::QDateTime:
        return DateTexte::ecrire(valeur.toDateTime());
    case QMetaType::QDate:
        return DateTexte::ecrire(valeur.toDate());
    case QMetaType::QTime:
        return valeur.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return valeur.toString();
    }
}
