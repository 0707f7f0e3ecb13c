// The one-way floors of src/, checked at every test run: a file includes headers of its own floor and of
// the floors below it only, a file outside forms/ never includes a form's header, and the core library
// (every file outside forms/) neither links nor includes the widget modules.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iterator>

namespace {

// From the bottom up. desktop holds the widgets every form shares (the form base owns a connection, a
// grid's row follows its recordset): above the database, below every subsystem. imaging, mail and reports
// are three floors (reports uses mail and imaging); counter and machines share one and never include each
// other.
const QHash<QString, int> Etages{{QStringLiteral("common"), 0},   {QStringLiteral("db"), 1},
                                 {QStringLiteral("desktop"), 2},  {QStringLiteral("imaging"), 3},
                                 {QStringLiteral("mail"), 4},     {QStringLiteral("reports"), 5},
                                 {QStringLiteral("stock"), 6},    {QStringLiteral("staff"), 7},
                                 {QStringLiteral("counter"), 8},  {QStringLiteral("machines"), 8},
                                 {QStringLiteral("app"), 9}};

// What the rules allow, with the reason: the file (under src/) and what it includes, a folder of src/
// or WIDGETS for a header of the widget modules.
const char* const Widgets = "WIDGETS";
struct Permis {
    const char* fichier;
    const char* inclus;
    const char* raison;
};
const Permis Exceptions[] = {
    {"app/main.cpp", "app/forms/", "the entry point starts the main window"},
    {"app/main.cpp", Widgets, "the entry point, outside the core library, makes the QApplication"},
};

// The headers of QtWidgets and of QtPrintSupport (which links it), less the few that QtWidgets keeps
// for code written before Qt 6 moved them to QtGui ("qaction.h").
QSet<QString> entetesWidgets() {
    const QDir qt(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    QSet<QString> gui;
    for (const char* module : {"QtCore", "QtGui"})
        for (const QString& f : QDir(qt.filePath(QString::fromLatin1(module))).entryList(QDir::Files))
            gui.insert(f);
    QSet<QString> entetes;
    for (const char* module : {"QtWidgets", "QtPrintSupport"})
        for (const QString& f : QDir(qt.filePath(QString::fromLatin1(module))).entryList(QDir::Files))
            if (!gui.contains(f))
                entetes.insert(f);
    return entetes;
}

bool dansForms(const QString& chemin) {
    return chemin.split(u'/').contains(QStringLiteral("forms"));
}

// Every breach under `racine` (a folder named src), one line each: "src/<file>:<line>: includes
// <header>: <rule>". `servies` receives the exceptions that allowed an include.
QStringList infractions(const QString& racine, const QSet<QString>& widgets, QSet<int>* servies = nullptr) {
    static const QRegularExpression inclusion(QStringLiteral(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"));
    const QDir src(racine);
    QStringList fichiers;
    QDirIterator it(racine, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        fichiers << src.relativeFilePath(it.next());
    fichiers.sort();

    QStringList r;
    for (const QString& fichier : fichiers) {
        const QString nom = QStringLiteral("src/") + fichier;
        const QString etage = fichier.section(u'/', 0, 0);
        if (!fichier.contains(u'/') || !Etages.contains(etage)) {
            r << nom + QStringLiteral(": its folder has no floor in this check");
            continue;
        }
        QFile f(src.filePath(fichier));
        if (!f.open(QIODevice::ReadOnly)) {
            r << nom + QStringLiteral(": cannot be read");
            continue;
        }
        int numero = 0;
        while (!f.atEnd()) {
            ++numero;
            const auto m = inclusion.match(QString::fromUtf8(f.readLine()));
            if (!m.hasMatch())
                continue;
            const QString inclus = m.captured(2);
            // Found as the compiler finds it: beside the file first (quoted only), then from src/.
            QString cible;
            const QString voisin = QDir::cleanPath(QFileInfo(fichier).path() + u'/' + inclus);
            if (m.captured(1) == QLatin1String("\"") && QFileInfo::exists(src.filePath(voisin)))
                cible = voisin;
            else if (Etages.contains(inclus.section(u'/', 0, 0)) && inclus.contains(u'/'))
                cible = QDir::cleanPath(inclus);

            QString regle, permisPour;
            if (!cible.isEmpty()) {
                const QString etageCible = cible.section(u'/', 0, 0);
                permisPour = cible;
                if (dansForms(cible) && !dansForms(fichier))
                    regle = QStringLiteral("a file outside forms/ includes a form's header");
                else if (Etages.value(etageCible) > Etages.value(etage))
                    regle = QStringLiteral("%1 is a floor above %2").arg(etageCible, etage);
                else if (etageCible != etage && Etages.value(etageCible) == Etages.value(etage))
                    regle = QStringLiteral("%1 and %2 never include each other").arg(etage, etageCible);
            } else if (!dansForms(fichier) &&
                       (inclus.startsWith(QLatin1String("QtWidgets/")) ||
                        inclus.startsWith(QLatin1String("QtPrintSupport/")) || widgets.contains(inclus))) {
                permisPour = QString::fromLatin1(Widgets);
                regle = QStringLiteral("a widget header outside forms/ (the core library links no widgets)");
            }
            if (regle.isEmpty())
                continue;
            bool permis = false;
            for (int i = 0; i < int(std::size(Exceptions)); ++i) {
                if (fichier == QLatin1String(Exceptions[i].fichier) &&
                    permisPour.startsWith(QLatin1String(Exceptions[i].inclus))) {
                    permis = true;
                    if (servies)
                        servies->insert(i);
                }
            }
            const QString ecrit =
                m.captured(1) == QLatin1String("\"") ? u'"' + inclus + u'"' : u'<' + inclus + u'>';
            if (!permis)
                r << QStringLiteral("%1:%2: includes %3: %4").arg(nom).arg(numero).arg(ecrit, regle);
        }
    }
    return r;
}

void ecrire(const QDir& racine, const QString& fichier, const QByteArray& texte) {
    ASSERT_TRUE(racine.mkpath(QFileInfo(fichier).path()));
    QFile f(racine.filePath(fichier));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texte);
}

} // namespace

TEST(Couches, EveryIncludeOfTheSourceTreeGoesDownTheFloors) {
    const QSet<QString> widgets = entetesWidgets();
    ASSERT_TRUE(widgets.contains(QStringLiteral("QWidget")) && widgets.contains(QStringLiteral("QPrinter")))
        << "the widget headers were not found under "
        << qPrintable(QLibraryInfo::path(QLibraryInfo::HeadersPath));
    ASSERT_FALSE(widgets.contains(QStringLiteral("QAction"))); // QtGui's, though QtWidgets forwards it
    QSet<int> servies;
    const QStringList r = infractions(QStringLiteral(DORVANE_SOURCES_DIR), widgets, &servies);
    EXPECT_TRUE(r.isEmpty()) << qPrintable(r.join(u'\n'));
    // An exception nothing needs any more would let the next such include through unseen.
    for (int i = 0; i < int(std::size(Exceptions)); ++i) {
        // The shared widgets have a floor of their own: they need no exception.
        EXPECT_FALSE(QString::fromLatin1(Exceptions[i].fichier).startsWith(QLatin1String("desktop/")))
            << Exceptions[i].fichier;
        EXPECT_TRUE(servies.contains(i)) << "no longer needed, take it out of the check: src/"
                                         << Exceptions[i].fichier << " including " << Exceptions[i].inclus;
    }
}

TEST(Couches, TheCheckNamesTheFileTheLineAndTheHeaderOfEachBreach) {
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    const QDir src(dossier.filePath(QStringLiteral("src")));
    ecrire(src, QStringLiteral("counter/EnregistrerVente.h"), "#pragma once\n");
    ecrire(src, QStringLiteral("stock/Bon.cpp"),
           "#include \"stock/Bon.h\"\n#include \"db/Connexion.h\"\n#include \"common/Outil.h\"\n#include "
           "<QImage>\n");
    ecrire(src, QStringLiteral("stock/Mauvais.cpp"),
           "#include \"stock/Bon.h\"\n\n  #  include \"counter/EnregistrerVente.h\"\n#include <QDialog>\n");
    ecrire(src, QStringLiteral("machines/Casier.cpp"), "#include \"../counter/EnregistrerVente.h\"\n");
    ecrire(src, QStringLiteral("counter/Vente.cpp"),
           "#include \"EnregistrerVente.h\"\n#include \"counter/forms/FenComptoir.h\"\n#include "
           "<QtWidgets/QLabel>\n");
    ecrire(
        src, QStringLiteral("counter/forms/FenComptoir.cpp"),
        "#include \"counter/forms/FenComptoir.h\"\n#include \"app/MenuPrincipal.h\"\n#include <QDialog>\n");
    // The shared widgets stand on the database, below every subsystem.
    ecrire(src, QStringLiteral("desktop/forms/FormBase.cpp"),
           "#include \"db/Connexion.h\"\n#include \"counter/EnregistrerVente.h\"\n");
    ecrire(src, QStringLiteral("app/main.cpp"), "#include \"app/forms/Main.h\"\n#include <QApplication>\n");
    ecrire(src, QStringLiteral("outils/Nouveau.cpp"), "\n");

    const QStringList r = infractions(src.path(), entetesWidgets());
    const QStringList attendues{
        "src/counter/Vente.cpp:2: includes \"counter/forms/FenComptoir.h\": a file outside forms/ includes a "
        "form's header",
        "src/counter/Vente.cpp:3: includes <QtWidgets/QLabel>: a widget header outside forms/ (the core "
        "library links no widgets)",
        "src/counter/forms/FenComptoir.cpp:2: includes \"app/MenuPrincipal.h\": app is a floor above counter",
        "src/desktop/forms/FormBase.cpp:2: includes \"counter/EnregistrerVente.h\": counter is a floor above "
        "desktop",
        "src/machines/Casier.cpp:1: includes \"../counter/EnregistrerVente.h\": machines and counter never "
        "include each other",
        "src/outils/Nouveau.cpp: its folder has no floor in this check",
        "src/stock/Mauvais.cpp:3: includes \"counter/EnregistrerVente.h\": counter is a floor above stock",
        "src/stock/Mauvais.cpp:4: includes <QDialog>: a widget header outside forms/ (the core library links "
        "no widgets)",
    };
    EXPECT_EQ(r.join(u'\n'), attendues.join(u'\n'));
}

TEST(Couches, TheCoreLibraryLinksNoWidgets) {
    // What CMake links into dorvane_core, as written in its target_link_libraries.
    const QStringList liens = QStringLiteral(DORVANE_LIENS_CORE).split(u' ', Qt::SkipEmptyParts);
    EXPECT_TRUE(liens.contains(QStringLiteral("Qt6::Gui"))) << qPrintable(liens.join(u' '));
    for (const QString& lien : liens)
        EXPECT_FALSE(lien.contains(QLatin1String("Widgets")) || lien.contains(QLatin1String("PrintSupport")))
            << "dorvane_core links " << qPrintable(lien);
    // And what it brought in: this test links the core library alone, so a widget library loaded here
    // came through it, whatever target carried it.
    QFile cartes(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(cartes.open(QIODevice::ReadOnly));
    const QByteArray charge = cartes.readAll();
    EXPECT_FALSE(charge.contains("libQt6Widgets")) << "the core tests load libQt6Widgets";
    EXPECT_FALSE(charge.contains("libQt6PrintSupport")) << "the core tests load libQt6PrintSupport";
}
