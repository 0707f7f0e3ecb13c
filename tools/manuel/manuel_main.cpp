#include "app/InstallationDossier.h"
#include "app/forms/Main.h"
#include "common/IniFile.h"
#include "common/MODTranslate.h"
#include "db/Connexion.h"
#include "db/Schema.h"
#include "manuel/CitationsManuel.h"
#include "manuel/ExempleManuel.h"
#include "manuel/LivreManuel.h"
#include "manuel/PhotosManuel.h"
#include "support/EcransDeTest.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextStream>

namespace {

// A program folder of its own, with the manual's sample data in its language.
bool preparerDossier(const QTemporaryDir& dir, const QString& langue, QString* erreur) {
    if (!installerDossierProgramme(dir.path(), dossierRessources(QStringLiteral(DORVANE_RESOURCES_DIR)),
                                   erreur) ||
        !creerBasesDossierProgramme(dir.path(), erreur))
        return false;
    ParametresConnexion p;
    p.base = QStringLiteral("VEZ");
    p.dossier = dir.path() + QLatin1Char('/');
    // An installation that takes articles back, so that the journal shows its returns.
    IniFile::ecrire(QDir(dir.path()).filePath(QStringLiteral("automat.ini")), QStringLiteral("Machine"),
                    QStringLiteral("AvecRetour"), QStringLiteral("OUI"));
    Connexion c;
    c.ouvrir(p);
    return ExempleManuel::remplir(c, langue, erreur);
}

} // namespace

// dorvane-manuel <chapters folder> <language> <PDF> <pictures folder>: makes the pictures the chapters ask
// for from the program itself, offscreen, then the PDF.
int main(int argc, char** argv) {
    // The offscreen platform says at each window that it cannot raise it: not worth a line of the build's.
    static const QtMessageHandler suivant = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& contexte, const QString& message) {
        if (!message.startsWith(QLatin1String("This plugin does not support")) &&
            !message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR")))
            suivant(type, contexte, message);
    });
    // The offscreen platform, with a desktop-sized screen so that every window opens at its own size.
    QTemporaryFile ecrans;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        QByteArray plateforme("offscreen");
        if (ecrans.open() && ecrans.write(configurationEcransDeTest()) > 0 && ecrans.flush())
            plateforme += ":configfile=" + ecrans.fileName().toLocal8Bit();
        qputenv("QT_QPA_PLATFORM", plateforme);
    }
    // The pictures show amounts, dates and day names as a workstation of the manual's language does,
    // whatever the build machine's own settings.
    if (argc > 2) {
        const QByteArray langueManuel = QByteArray(argv[2]).toUpper();
        qputenv("LC_ALL", langueManuel == "NL" ? "nl_BE.UTF-8" : "fr_FR.UTF-8");
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Dorvane"));
    QApplication::setQuitOnLastWindowClosed(false);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        err << "usage: dorvane-manuel <chapters folder> <language> <PDF> <pictures folder>\n";
        return 2;
    }
    const QString sources = args.at(1), langue = args.at(2).toUpper(), pdf = args.at(3), photos = args.at(4);

    QString erreur;
    const QList<LivreManuel::Chapitre> chapitres = LivreManuel::lireChapitres(sources, &erreur);
    if (chapitres.isEmpty()) {
        err << "dorvane-manuel: " << erreur << '\n';
        return 1;
    }
    // Every caption and message quoted is still the program's, in this language.
    const QString fichierLangue =
        QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(MODTranslate::NomFichierLangue(langue));
    const QSet<QString> connus =
        CitationsManuel::textesConnus(QStringLiteral(DORVANE_SOURCES_DIR), fichierLangue, langue);
    bool citationsOk = true;
    for (const LivreManuel::Chapitre& c : chapitres)
        for (const QString& q : CitationsManuel::absentes(c.markdown, connus)) {
            err << "dorvane-manuel: " << c.fichier << ": « " << q
                << " » is quoted but is neither in the program nor in " << QFileInfo(fichierLangue).fileName()
                << '\n';
            citationsOk = false;
        }
    if (!citationsOk)
        return 1;
    QStringList noms;
    for (const LivreManuel::Chapitre& c : chapitres)
        for (const QString& n : PhotosManuel::nomsDemandes(c.markdown))
            if (!noms.contains(n))
                noms << n;

    QTemporaryDir dossier;
    QTemporaryDir verrou;
    if (!dossier.isValid() || !verrou.isValid() || !preparerDossier(dossier, langue, &erreur)) {
        err << "dorvane-manuel: program folder: " << erreur << '\n';
        return 1;
    }
    qputenv("DORVANE_HOME", QFile::encodeName(dossier.path()));
    definirCheminVerrou(verrou.filePath(QStringLiteral("dorvane.lock")));
    QDir(photos).removeRecursively();
    const bool photographie = PhotosManuel::photographier(langue, noms, photos, nullptr, &erreur);
    definirCheminVerrou(QString()); // the lock goes before its folder
    if (!photographie) {
        err << "dorvane-manuel: " << langue << ": cannot show the window of " << erreur << '\n';
        return 1;
    }
    const QList<LivreManuel::Terme> index = LivreManuel::lireIndex(sources, &erreur);
    if (!erreur.isEmpty() ||
        !LivreManuel::ecrire(chapitres, photos, LivreManuel::textes(langue), pdf, nullptr, &erreur, index)) {
        err << "dorvane-manuel: " << erreur << '\n';
        return 1;
    }
    return 0;
}
