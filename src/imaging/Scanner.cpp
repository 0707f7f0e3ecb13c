#include "imaging/Scanner.h"

#include "common/ErreurExecution.h"
#include "common/ProgrammeAuxiliaire.h"
#include "imaging/cDIBSection.h"
#include "imaging/mIntelJPEGLibrary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cmath>
#include <cstring>

namespace Scanner {

namespace {

constexpr int LargeurEnregistree = 190;
constexpr int QualiteEnregistree = 90;

// SANE runs in dorvane-scanner (src/app/scanner_main.cpp, which describes its answer), one process per
// device list or acquisition: some backends stop their reading thread abruptly and can leave the C
// library locked for good, which then hangs that process only. The program never waits on it without a
// bound: asked to stop (its input closed), it has DelaiArret to end before it is killed; the same after
// its answer, to close the device. Silent for DelaiSilence (a search for devices that does not end, a
// scan stuck), it is killed: the list fails, the scan is cancelled.
const QString Programme = QStringLiteral("dorvane-scanner");
constexpr int DelaiArret = 2000;      // ms
constexpr int DelaiDemarrage = 10000; // ms
// Network backends may take a while to find their devices, a lamp to warm up. The tests' hook
// DORVANE_SCANNER_DELAI, in milliseconds, shortens it.
constexpr int DelaiSilence = 90000; // ms
// Beyond it a line of the answer is no line of ours.
constexpr qsizetype MaxLigne = 64 * 1024;

[[noreturn]] void echec(const QString& texte) {
    throw ErreurExecution(ErreurExecution::PathFileAccess, texte, QStringLiteral("Scanner"));
}

const QString ArretNet = QStringLiteral("Le programme des scanners s'est arrêté net");
const QString ReponseInvalide = QStringLiteral("Le programme des scanners a rendu une réponse invalide");

// Starts the scanner's program; throws when it does not start.
void demarrer(QProcess& p, const QStringList& arguments, QIODevice::OpenMode mode) {
    p.setStandardErrorFile(QProcess::nullDevice());
    const QString chemin = ProgrammeAuxiliaire::chemin(Programme);
    p.start(chemin, arguments, mode);
    if (!p.waitForStarted(DelaiDemarrage))
        echec(QStringLiteral(
                  "La bibliothèque des scanners ne démarre pas : le programme %1 ne démarre pas (%2)")
                  .arg(QDir::toNativeSeparators(chemin), p.errorString()));
}

// Gives the program `delai` to end by itself, then kills it.
void finir(QProcess& p, int delai = DelaiArret) {
    if (p.state() == QProcess::NotRunning || p.waitForFinished(std::max(delai, 1)))
        return;
    p.kill();
    p.waitForFinished(DelaiArret);
}

// The acquisition's answer, read as it comes: progress lines, then the outcome; after IMAGE, the
// picture's bytes straight into the picture.
class Reponse {
public:
    enum class Etat { EnCours, Finie, Invalide };

    explicit Reponse(const std::function<void(int)>& progression) : m_progression(progression) {}

    Etat avancer(const QByteArray& part) {
        m_tampon += part;
        qsizetype pos = 0;
        while (m_etat == Etat::EnCours) {
            if (m_reste > 0) {
                const qsizetype n = std::min(m_reste, m_tampon.size() - pos);
                if (n == 0)
                    break;
                verser(m_tampon.constData() + pos, n);
                pos += n;
                m_reste -= n;
                if (m_reste == 0) {
                    m_resultat.issue = Issue::Acquise;
                    m_etat = Etat::Finie;
                }
                continue;
            }
            const qsizetype fin = m_tampon.indexOf('\n', pos);
            if (fin < 0) {
                if (m_tampon.size() - pos > MaxLigne)
                    m_etat = Etat::Invalide;
                break;
            }
            ligne(m_tampon.sliced(pos, fin - pos));
            pos = fin + 1;
        }
        m_tampon.remove(0, pos);
        return m_etat;
    }
    Etat etat() const { return m_etat; }
    Resultat& resultat() { return m_resultat; }

private:
    void ligne(const QByteArray& l) {
        const QList<QByteArray> champs = l.split('\t');
        const QByteArray& genre = champs.first();
        bool nombre = true;
        if (genre == "PROGRES" && champs.size() == 2) {
            const int pourcent = champs[1].toInt(&nombre);
            if (!nombre || pourcent < -1 || pourcent > 100)
                m_etat = Etat::Invalide;
            else if (m_progression)
                m_progression(pourcent);
        } else if (genre == "IMAGE" && champs.size() == 3) {
            bool hauteurLue = false;
            const int largeur = champs[1].toInt(&nombre);
            const int hauteur = champs[2].toInt(&hauteurLue);
            if (!nombre || !hauteurLue || largeur <= 0 || hauteur <= 0) {
                m_etat = Etat::Invalide;
                return;
            }
            m_resultat.image = QImage(largeur, hauteur, QImage::Format_RGB888);
            if (m_resultat.image.isNull())
                return fin(Issue::Echec,
                           QStringLiteral("Image trop grande (%1 x %2)").arg(largeur).arg(hauteur));
            m_reste = qsizetype(largeur) * hauteur * 3;
        } else if (genre == "ANNULEE" && champs.size() == 1) {
            fin(Issue::Annulee, {});
        } else if (genre == "ECHEC" && champs.size() == 2) {
            fin(Issue::Echec, QString::fromUtf8(champs[1]));
        } else {
            m_etat = Etat::Invalide;
        }
    }
    void fin(Issue issue, const QString& erreur) {
        m_resultat = Resultat{issue, {}, erreur};
        m_etat = Etat::Finie;
    }
    // The picture's bytes, row after row.
    void verser(const char* octets, qsizetype n) {
        const qsizetype parLigne = qsizetype(m_resultat.image.width()) * 3;
        while (n > 0) {
            const int y = static_cast<int>(m_recus / parLigne);
            const qsizetype x = m_recus % parLigne;
            const qsizetype k = std::min(n, parLigne - x);
            std::memcpy(m_resultat.image.scanLine(y) + x, octets, static_cast<std::size_t>(k));
            octets += k;
            n -= k;
            m_recus += k;
        }
    }

    const std::function<void(int)>& m_progression;
    QByteArray m_tampon;
    Etat m_etat = Etat::EnCours;
    Resultat m_resultat;
    qsizetype m_reste = 0; // bytes of the picture still to come
    qsizetype m_recus = 0;
};

} // namespace

QString Peripherique::libelle() const {
    return QStringLiteral("%1 %2 (%3)").arg(fabricant, modele, nom).trimmed();
}

QList<Peripherique> listePeripheriques() {
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    demarrer(p, {QStringLiteral("liste")}, QIODevice::ReadOnly);
    const int delai = ProgrammeAuxiliaire::delai("DORVANE_SCANNER_DELAI", DelaiSilence);
    QElapsedTimer temps;
    temps.start();
    const auto arreter = [&](const QString& raison) {
        p.kill();
        p.waitForFinished(DelaiArret);
        echec(QStringLiteral("La liste des scanners n'a pu être lue : ") + raison);
    };
    // The answer is whole once its last line is FIN or ECHEC.
    QByteArray reponse;
    const auto entiere = [&] {
        if (!reponse.endsWith('\n'))
            return false;
        const QByteArray derniere = reponse.sliced(reponse.lastIndexOf('\n', reponse.size() - 2) + 1);
        return derniere == "FIN\n" || derniere.startsWith("ECHEC\t");
    };
    for (;;) {
        reponse += p.readAllStandardOutput();
        if (reponse.size() > 64 * MaxLigne)
            arreter(ReponseInvalide);
        if (entiere() || p.state() == QProcess::NotRunning)
            break;
        const qint64 reste = delai - temps.elapsed();
        if (reste <= 0)
            arreter(QStringLiteral("la recherche des scanners ne finit pas"));
        p.waitForReadyRead(static_cast<int>(std::min<qint64>(reste, 100)));
    }
    finir(p);
    QList<Peripherique> peripheriques;
    for (const QByteArray& l : reponse.split('\n')) {
        const QList<QByteArray> champs = l.split('\t');
        if (champs.first() == "PERIPHERIQUE" && champs.size() == 5)
            peripheriques.append({QString::fromUtf8(champs[1]), QString::fromUtf8(champs[2]),
                                  QString::fromUtf8(champs[3]), QString::fromUtf8(champs[4])});
        else if (champs.first() == "ECHEC" && champs.size() == 2)
            echec(QString::fromUtf8(champs[1]));
        else if (l == "FIN")
            return peripheriques;
        else
            break;
    }
    echec(QStringLiteral("La liste des scanners n'a pu être lue : ") +
          (entiere() ? ReponseInvalide : ArretNet));
}

Resultat acquerir(const QString& peripherique, const QList<Option>& options, const std::atomic_bool& annuler,
                  const std::function<void(int)>& progression) {
    if (annuler)
        return Resultat{Issue::Annulee, {}, {}};
    QStringList arguments{QStringLiteral("acquerir"), peripherique};
    for (const Option& o : options)
        arguments << o.nom << QString::number(o.facultative) << QString::number(o.valeur.toBool())
                  << QString::number(o.valeur.toDouble(), 'g', 17) << o.valeur.toString();
    QProcess p;
    try {
        demarrer(p, arguments, QIODevice::ReadWrite);
    } catch (const ErreurExecution& e) {
        return Resultat{Issue::Echec, {}, e.description()};
    }
    Reponse reponse(progression);
    bool demande = false;
    QElapsedTimer depuisDemande;
    const int delaiSilence = ProgrammeAuxiliaire::delai("DORVANE_SCANNER_DELAI", DelaiSilence);
    QElapsedTimer silence;
    silence.start();
    for (;;) {
        const QByteArray part = p.readAllStandardOutput();
        if (!part.isEmpty())
            silence.restart();
        if (reponse.avancer(part) != Reponse::Etat::EnCours)
            break;
        if (p.state() == QProcess::NotRunning) {
            reponse.avancer(p.readAllStandardOutput());
            break;
        }
        if (annuler && !demande) {
            // Asked to stop: the program cancels the scan and closes the device.
            p.closeWriteChannel();
            demande = true;
            depuisDemande.start();
        }
        if ((demande && depuisDemande.elapsed() >= DelaiArret) || silence.elapsed() >= delaiSilence) {
            p.kill();
            p.waitForFinished(DelaiArret);
            return Resultat{Issue::Annulee, {}, {}};
        }
        p.waitForReadyRead(demande ? 20 : 50);
    }
    finir(p, demande ? static_cast<int>(DelaiArret - depuisDemande.elapsed()) : DelaiArret);
    if (annuler)
        return Resultat{Issue::Annulee, {}, {}};
    switch (reponse.etat()) {
    case Reponse::Etat::Finie:
        return std::move(reponse.resultat());
    case Reponse::Etat::Invalide:
        return Resultat{Issue::Echec, {}, ReponseInvalide};
    case Reponse::Etat::EnCours:
        break;
    }
    return Resultat{Issue::Echec, {}, ArretNet};
}

Acquisition::Acquisition(QObject* parent) : QObject(parent) {}

Acquisition::~Acquisition() {
    attendreFin();
    delete m_fil;
}

bool Acquisition::enCours() const {
    return m_fil && m_fil->isRunning();
}

bool Acquisition::demarrer(const QString& peripherique, const QList<Option>& options) {
    if (enCours())
        return false;
    delete m_fil;
    m_annuler = false;
    m_resultat = Resultat{};
    m_fil = QThread::create([this, peripherique, options] {
        Resultat r = acquerir(peripherique, options, m_annuler, [this](int p) { emit progression(p); });
        m_resultat = std::move(r);
    });
    // The end is heard in this object's thread, once the worker has left.
    connect(m_fil, &QThread::finished, this, &Acquisition::terminee);
    m_fil->start();
    return true;
}

void Acquisition::attendreFin() {
    if (!m_fil)
        return;
    m_annuler = true;
    m_fil->wait();
}

QSize tailleEnregistree(const QSize& taille) {
    if (taille.width() == 0)
        return taille;
    // Rounded with the current rounding mode, to nearest with ties to even: 142.5 gives 142.
    const double hauteur = double(LargeurEnregistree) / taille.width() * taille.height();
    return {LargeurEnregistree, static_cast<int>(std::nearbyint(hauteur))};
}

void EnregistrerImageScannee(const QImage& image, const QString& fichier) {
    cDIBSection dib;
    dib.CreateFromPicture(image);
    const cDIBSection* aEcrire = &dib;
    std::unique_ptr<cDIBSection> reduite;
    if (dib.Width() != 0) {
        const QSize t = tailleEnregistree({dib.Width(), dib.Height()});
        reduite = dib.Resample(t.height(), t.width());
        if (!reduite)
            throw ErreurExecution(
                ErreurExecution::JpegEchec,
                QStringLiteral("Picture of %1 x %2 cannot be resized").arg(t.width()).arg(t.height()),
                QStringLiteral("EnregistrerImageScannee"));
        aEcrire = reduite.get();
    }
    mIntelJPEGLibrary::SaveJPG(*aEcrire, fichier, QualiteEnregistree);
}

} // namespace Scanner
