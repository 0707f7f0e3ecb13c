#include "app/forms/DemarrageFixture.h"

#include "app/ManuelLivre.h"
#include "app/MenuPrincipal.h"
#include "common/IniFile.h"
#include "common/MODTranslate.h"
#include "manuel/CitationsManuel.h"
#include "manuel/ExempleManuel.h"
#include "manuel/LivreManuel.h"
#include "manuel/PhotosManuel.h"
#include "support/OutilsProcessus.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

namespace {

QString dossierChapitres(const QString& langue) {
    return QDir(QStringLiteral(DORVANE_MANUEL_SOURCES)).filePath(langue.toLower());
}
QString manuelConstruit(const QString& langue) {
    return QDir(QStringLiteral(DORVANE_DOCUMENTS_DIR))
        .filePath(langue == QLatin1String("FR") ? QStringLiteral("mu_quorel.pdf")
                                                : QStringLiteral("mu_quorel%1.pdf").arg(langue));
}
QByteArray octets(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
QString simplifie(QString texte) {
    return texte.replace(QChar(0x00A0), u' ').simplified();
}
// The pages of the PDF as pdftotext lays them out (it ends each with a form feed); each line with its blanks
// simplified. Page n is at index n - 1.
QList<QStringList> pagesPdf(const QString& pdf) {
    QList<QStringList> pages;
    for (const QString& page : OutilsProcessus::textePdf(pdf).split(u'\f')) {
        QStringList lignes;
        for (const QString& l : page.split(u'\n'))
            lignes << simplifie(l);
        pages << lignes;
    }
    if (!pages.isEmpty())
        pages.removeLast(); // after the last form feed
    return pages;
}

// The program in a folder laid out by the setup routine, then by the real dorvane-setup, which adds the
// manuals built with the program.
class ManuelTest : public DemarrageFixture {
protected:
    void SetUp() override {
        DemarrageFixture::SetUp();
        if (HasFatalFailure())
            return;
        int code = -1;
        OutilsProcessus::lancer(QStringLiteral(DORVANE_SETUP), {dossier->chemin()}, &code);
        ASSERT_EQ(code, 0);
    }
};

class AideManuelTest : public ManuelTest,
                       public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

} // namespace

TEST_P(AideManuelTest, TheHelpButtonOpensTheShippedManualOfTheLanguage) {
    const QString langue = QString::fromLatin1(GetParam().first);
    const QString attendu =
        dossier->fichier(QStringLiteral("documents/") + QString::fromLatin1(GetParam().second));
    // The shipped manual, as built, no copy of the test's own.
    ASSERT_TRUE(QFile::exists(attendu));
    EXPECT_EQ(octets(attendu),
              octets(manuelConstruit(langue == QLatin1String("NL") ? langue : QStringLiteral("FR"))));
    dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("Langue"), langue);
    ASSERT_FALSE(Main().has_value());
    ASSERT_EQ(Global().LangueCourante, langue);
    session->attendreOuvrirDocument(attendu);
    QTest::mouseClick(bouton(QStringLiteral("Commandhelp")), Qt::LeftButton);
    EXPECT_EQ(session->documentsOuverts(), QStringList{attendu});
}

INSTANTIATE_TEST_SUITE_P(Langues, AideManuelTest,
                         ::testing::Values(std::pair{"FR", "mu_quorel.pdf"},
                                           std::pair{"NL", "mu_quorelNL.pdf"},
                                           std::pair{"PL", "mu_quorel.pdf"}));

TEST_F(ManuelTest, EachPictureIsOfTheWindowItsButtonOpensInTheManualsLanguageAndAFormThatCannotShowFails) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        SCOPED_TRACE(langue.toStdString());
        QStringList noms;
        for (const LivreManuel::Chapitre& c : LivreManuel::lireChapitres(dossierChapitres(langue), nullptr))
            noms << PhotosManuel::nomsDemandes(c.markdown);
        ASSERT_GE(noms.size(), 10);
        ASSERT_TRUE(noms.contains(PhotosManuel::NomPrincipale));

        RegistreMenu::global().vider();
        enregistrerFormesMenu(RegistreMenu::global());
        definirCheminVerrou(verrou.filePath(langue + QStringLiteral(".lock")));
        // The manual's own sample data, on the folder's fresh database, of an installation that takes
        // articles back.
        dossier->ecrireIni(QStringLiteral("Machine"), QStringLiteral("AvecRetour"), QStringLiteral("OUI"));
        if (langue == QLatin1String("FR")) {
            Connexion c;
            c.ouvrir(parametresBase());
            QString erreur;
            ASSERT_TRUE(ExempleManuel::remplir(c, langue, &erreur)) << erreur.toStdString();
        }
        QTemporaryDir photos;
        QList<PhotosManuel::Photo> faites;
        QString erreur;
        ASSERT_TRUE(PhotosManuel::photographier(langue, noms, photos.path(), &faites, &erreur))
            << erreur.toStdString();
        ASSERT_EQ(faites.size(), QSet<QString>(noms.begin(), noms.end()).size());
        const auto lng = IniFile::lire(dossier->fichier(MODTranslate::NomFichierLangue(langue)));
        // The windows reached through a window's own controls.
        const QHash<QString, QString> sousFenetres = {
            {QStringLiteral("CmdEmplacement-DBGrid1.1.10"), QStringLiteral("FrmUtilisateur")},
            {QStringLiteral("CmdProfile-DataGrid1.2"), QStringLiteral("FenQuota")},
            {QStringLiteral("CmdVente-CheckRetour"), QStringLiteral("FrmVente")},
            {QStringLiteral("CmdComptoir-TextNom=Gaillard-CommandButton1"), QStringLiteral("FenComptoir")},
            {QStringLiteral("CmdStock-OptionFiche"), QStringLiteral("FrmStock")},
            {QStringLiteral("CmdReport-CommandDate"), QStringLiteral("Calendrier")},
            {QStringLiteral("CmdReport-CmdValeurStock"), QStringLiteral("FenCrystalRep")},
            {QStringLiteral("CmdMachines-DataGrid1.1"), QStringLiteral("FrmConfigMachine")},
            {QStringLiteral("CmdMachines-DataGrid1.13"), QStringLiteral("FrmConfigMachineCasier")}};
        for (auto i = sousFenetres.begin(); i != sousFenetres.end(); ++i)
            EXPECT_TRUE(noms.contains(i.key())) << i.key().toStdString();
        for (const PhotosManuel::Photo& p : faites) {
            SCOPED_TRACE(p.nom.toStdString());
            QString fenetre = QStringLiteral("FrmPrincipal");
            if (p.nom.contains(u'-'))
                fenetre = sousFenetres.value(p.nom);
            else if (QWidget* f = RegistreMenu::global().instanceExistante(p.nom))
                fenetre = f->objectName();
            else if (p.nom == QLatin1String("CmdApropos"))
                fenetre = QStringLiteral("frmAbout");
            EXPECT_EQ(p.fenetre, fenetre);
            // Its title as the language file gives it (the version box is translated only through F12).
            const QString titre = lng.valeur(p.fenetre, QStringLiteral("Form.Caption"));
            if (!titre.isEmpty() && p.fenetre != QLatin1String("FrmPrincipal") &&
                p.fenetre != QLatin1String("frmAbout")) {
                EXPECT_EQ(p.titre, titre);
            }
            const QImage image(p.fichier);
            EXPECT_EQ(image.width(), p.taille.width());
            EXPECT_GT(image.height(), p.taille.height());
        }
        // The run ended as when the user leaves.
        EXPECT_FALSE(frmPrincipal().isVisible());
        reinitialiserEtatGlobal();
    }

    // A button whose window does not show, or that is greyed: the making stops and names it.
    RegistreMenu::global().vider();
    enregistrerFormesMenu(RegistreMenu::global());
    RegistreMenu::global().enregistrerAction(QStringLiteral("CmdVente"), [](QWidget*) {});
    definirCheminVerrou(verrou.filePath(QStringLiteral("echec.lock")));
    QTemporaryDir photos;
    QString erreur;
    EXPECT_FALSE(PhotosManuel::photographier(QStringLiteral("FR"),
                                             {QStringLiteral("CmdStock"), QStringLiteral("CmdVente")},
                                             photos.path(), nullptr, &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("CmdVente"))) << erreur.toStdString();
    reinitialiserEtatGlobal();
    // A step inside a window: a control, a list line or a box it does not have, a click that changes
    // nothing (the list is shown already).
    for (const QString& nom :
         {QStringLiteral("CmdStock-OptionAucune"), QStringLiteral("CmdMachines-DataGrid1.999"),
          QStringLiteral("CmdComptoir-TextAucun=Gaillard"), QStringLiteral("CmdStock-OptionTableau")}) {
        SCOPED_TRACE(nom.toStdString());
        definirCheminVerrou(verrou.filePath(nom + QStringLiteral(".lock")));
        EXPECT_FALSE(
            PhotosManuel::photographier(QStringLiteral("FR"), {nom}, photos.path(), nullptr, &erreur));
        EXPECT_TRUE(erreur.startsWith(nom)) << erreur.toStdString();
        EXPECT_FALSE(QFile::exists(QDir(photos.path()).filePath(nom + QStringLiteral(".png"))));
        reinitialiserEtatGlobal();
    }
    definirCheminVerrou(verrou.filePath(QStringLiteral("fin.lock")));
    RegistreMenu::global().retirer(QStringLiteral("CmdVente"));
    EXPECT_FALSE(PhotosManuel::photographier(QStringLiteral("FR"), {QStringLiteral("CmdVente")},
                                             photos.path(), nullptr, &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("CmdVente"))) << erreur.toStdString();
}

TEST(ManuelPdf, EveryMenuCaptionIsInTheManualAndItsContentsGiveTheRightPages) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        SCOPED_TRACE(langue.toStdString());
        const QString pdf = manuelConstruit(langue);
        const QString texte = simplifie(OutilsProcessus::textePdf(pdf));
        ASSERT_FALSE(texte.isEmpty());
        const auto lng = IniFile::lire(
            QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(MODTranslate::NomFichierLangue(langue)));
        for (const BoutonMenu& b : MenuPrincipal::boutons()) {
            QString legende = b.legende;
            if (langue != QLatin1String("FR"))
                legende = lng.valeur(QStringLiteral("FrmPrincipal"), b.nom + QStringLiteral(".Caption"));
            EXPECT_TRUE(texte.contains(simplifie(legende)))
                << b.nom.toStdString() << " \"" << legende.toStdString() << '"';
        }

        // The contents: the pages after the title page up to the first with a header.
        const QList<QStringList> pages = pagesPdf(pdf);
        const QString entete = simplifie(LivreManuel::textes(langue).titre + QStringLiteral(" — ") +
                                         LivreManuel::textes(langue).sousTitre);
        static const QRegularExpression ligne(QStringLiteral(R"(^(\d+(?:\.\d+)?) (.+?)[ .]* (\d+)$)"));
        QList<QList<QString>> entrees;
        int page = 2;
        for (; page <= pages.size(); ++page) {
            const QStringList& l = pages[page - 1];
            if (l.join(u'\n').contains(entete))
                break;
            for (const QString& t : l)
                if (const auto m = ligne.match(t); m.hasMatch())
                    entrees.append({m.captured(1), m.captured(2), m.captured(3)});
        }
        const int chapitres =
            static_cast<int>(LivreManuel::lireChapitres(dossierChapitres(langue), nullptr).size());
        ASSERT_GE(entrees.size(), chapitres);
        // Each title stands on a line of its own on the page the contents give, and on no other.
        int chapitresVus = 0;
        for (const auto& e : entrees) {
            const QString titre = e[0] + u' ' + e[1];
            const int annoncee = e[2].toInt();
            chapitresVus += !e[0].contains(u'.');
            QList<int> ou;
            for (int p = page; p <= pages.size(); ++p)
                if (pages[p - 1].contains(titre))
                    ou << p;
            EXPECT_EQ(ou, QList<int>{annoncee}) << titre.toStdString();
        }
        EXPECT_EQ(chapitresVus, chapitres);
    }
}

TEST(ManuelPdf, EverySettingOfAutomatIniIsInTheFirstChapter) {
    const IniFile ini =
        IniFile::lire(QDir(QStringLiteral(DORVANE_RESOURCES_DIR)).filePath(QStringLiteral("automat.ini")));
    ASSERT_TRUE(ini.valide());
    QStringList cles;
    for (const QString& s : ini.sections())
        for (const QString& c : ini.cles(s))
            if (!cles.contains(c))
                cles << c;
    ASSERT_GT(cles.size(), 40);
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        SCOPED_TRACE(langue.toStdString());
        const auto chapitres = LivreManuel::lireChapitres(dossierChapitres(langue), nullptr);
        ASSERT_FALSE(chapitres.isEmpty());
        ASSERT_TRUE(QFileInfo(chapitres.first().fichier).fileName().startsWith(QStringLiteral("00")));
        QSet<QString> citees;
        static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
        for (auto m = code.globalMatch(chapitres.first().markdown); m.hasNext();)
            citees.insert(m.next().captured(1).trimmed());
        // A numbered series ("Mailto0" to "Mailto50") may be given by its first and last keys.
        static const QRegularExpression serie(QStringLiteral(R"(^(.*\D)(\d+)$)"));
        for (const QString& c : cles) {
            if (citees.contains(c))
                continue;
            const auto m = serie.match(c);
            bool bornes = false;
            if (m.hasMatch()) {
                int dernier = 0;
                for (const QString& autre : cles)
                    if (const auto n = serie.match(autre); n.hasMatch() && n.captured(1) == m.captured(1))
                        dernier = std::max(dernier, n.captured(2).toInt());
                bornes = citees.contains(m.captured(1) + u'0') &&
                         citees.contains(m.captured(1) + QString::number(dernier));
            }
            EXPECT_TRUE(bornes) << c.toStdString();
        }
    }
}

TEST(ManuelCitations, AQuotedCaptionTheProgramNoLongerHasStopsTheBuildNamingChapterAndCaption) {
    QTemporaryDir d;
    const auto ecrire = [&d](const QString& nom, const QByteArray& octets) {
        QDir().mkpath(QFileInfo(d.filePath(nom)).path());
        QFile f(d.filePath(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(octets);
    };
    ecrire(QStringLiteral("src/a.cpp"),
           "b = QStringLiteral(\"&Imprimer l'historique\");\n"
           "MsgBox(\"Confirmer la suppression de: \" + nom + \" !\");\n"
           "MsgBox(QStringLiteral(\"Un e-mail est d\xC3\xA9j\xC3\xA0 \"\n    \"en cours d'envoi.\"));\n"
           "l->setText(\"<a href=\\\"x\\\">www.exemple.fr</a> Site\");\n");
    ecrire(QStringLiteral("nl.lng"), "[F]\nB.Caption=\"Historiek afdrukken\"\nL.Caption=Stock alarm:\n");
    const QSet<QString> connus = CitationsManuel::textesConnus(
        d.filePath(QStringLiteral("src")), d.filePath(QStringLiteral("nl.lng")), QStringLiteral("NL"));
    // Found: a literal with its accelerator, a caption of the language file (quoted without its colon), a
    // message of pieces, joined literals, a link's text, Qt's answer; files, values and code are no
    // captions. Not found: a renamed caption, a single word that is only part of a text, a changed piece.
    const QString markdown = QStringLiteral(
        "« Imprimer l'historique », « Historiek afdrukken », « Stock alarm », « Confirmer la suppression de: "
        "… ! "
        "», « Un e-mail est déjà en cours d'envoi », « www.exemple.fr Site », « Ja », « VEZ.db », « -2 », "
        "`« Code »`, « Historiek bekijken », « historique », « Confirmez la suppression … ! », « Historiek "
        "bekijken »");
    EXPECT_EQ(CitationsManuel::absentes(markdown, connus),
              QStringList({QStringLiteral("Historiek bekijken"), QStringLiteral("historique"),
                           QStringLiteral("Confirmez la suppression … !")}));

    // The manual's maker stops before any picture, naming the chapter and the caption.
    ecrire(QStringLiteral("chapitres/03-comptoir.md"),
           "# Comptoir\n\nCliquez sur \xC2\xAB Imprimer l'historique \xC2\xBB puis \xC2\xAB Imprimer "
           "l'historiqu \xC2\xBB.\n");
    QProcess p;
    p.start(QStringLiteral(DORVANE_MANUEL),
            {d.filePath(QStringLiteral("chapitres")), QStringLiteral("FR"),
             d.filePath(QStringLiteral("m.pdf")), d.filePath(QStringLiteral("photos"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_NE(p.exitCode(), 0);
    const QString erreur = QString::fromUtf8(p.readAllStandardError());
    EXPECT_TRUE(erreur.contains(QStringLiteral("03-comptoir.md: « Imprimer l'historiqu »")))
        << erreur.toStdString();
    EXPECT_FALSE(erreur.contains(QStringLiteral("« Imprimer l'historique »"))) << erreur.toStdString();
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("m.pdf"))));
}

TEST(ManuelPdf, NoLineIsPrintedOnTwoPagesAndNoTableRowIsSplit) {
    // Every word of the text is unique, so that a line drawn on both sides of a page break shows as a word
    // met twice; the rows' cells run over several lines, so that some fall on a break.
    QString md = QStringLiteral("# Essai\n\n");
    for (int p = 0; p < 40; ++p) {
        for (int m = 0; m < 45; ++m)
            md += QStringLiteral("p%1m%2 ").arg(p).arg(m);
        md += QStringLiteral("\n\n");
        if (p % 8 == 3)
            md += QStringLiteral("%1. p%2liste ").arg(p).arg(p) + QStringLiteral("x%1 ").arg(p).repeated(40) +
                  QStringLiteral("\n\n");
    }
    md += QStringLiteral("| Clé | Texte |\n|---|---|\n");
    for (int r = 0; r < 30; ++r) {
        md += QStringLiteral("| r%1 | ").arg(r);
        for (int m = 0; m < 30; ++m)
            md += QStringLiteral("r%1m%2 ").arg(r).arg(m);
        md += QStringLiteral("|\n");
    }
    QTemporaryDir d;
    const QString pdf = d.filePath(QStringLiteral("essai.pdf"));
    QString erreur;
    ASSERT_TRUE(LivreManuel::ecrire({{QStringLiteral("essai.md"), md}}, d.path(),
                                    LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur))
        << erreur.toStdString();
    const QList<QStringList> pages = pagesPdf(pdf);
    QHash<QString, int> vus; // word -> page
    static const QRegularExpression mot(QStringLiteral(R"(\b[pr]\d+m\d+\b)"));
    int coupes = 0;
    for (int i = 0; i < pages.size(); ++i)
        for (const QString& l : pages[i])
            for (auto m = mot.globalMatch(l); m.hasNext();) {
                const QString w = m.next().captured(0);
                EXPECT_FALSE(vus.contains(w))
                    << w.toStdString() << " on pages " << vus.value(w) << " and " << i + 1;
                vus.insert(w, i + 1);
            }
    for (int p = 0; p < 40; ++p)
        for (int m = 0; m < 45; ++m)
            ASSERT_TRUE(vus.contains(QStringLiteral("p%1m%2").arg(p).arg(m))) << p << ' ' << m;
    for (int p = 0; p < 40; ++p)
        coupes += vus.value(QStringLiteral("p%1m0").arg(p)) != vus.value(QStringLiteral("p%1m44").arg(p));
    EXPECT_GT(coupes, 0); // some paragraph does run over a break
    for (int r = 0; r < 30; ++r)
        EXPECT_EQ(vus.value(QStringLiteral("r%1m0").arg(r)), vus.value(QStringLiteral("r%1m29").arg(r)))
            << "row " << r;
}

TEST(ManuelPdf, ThePicturesOfTheWindowsAreStoredLosslessAndAPartShownIsThatPart) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        const QString liste = QString::fromUtf8(OutilsProcessus::lancer(
            QStringLiteral("pdfimages"), {QStringLiteral("-list"), manuelConstruit(langue)}));
        const QStringList lignes = liste.split(u'\n', Qt::SkipEmptyParts).mid(2);
        EXPECT_GT(lignes.size(), 10) << langue.toStdString();
        for (const QString& l : lignes)
            EXPECT_EQ(l.simplified().section(u' ', 8, 8), QStringLiteral("image")) << l.toStdString();
    }

    // A part of a window's picture: its pixels only; a part beyond the picture stops the making.
    QTemporaryDir d;
    QImage fenetre(300, 200, QImage::Format_RGB32);
    fenetre.fill(Qt::white);
    ASSERT_TRUE(fenetre.save(d.filePath(QStringLiteral("F.png"))));
    const QString pdf = d.filePath(QStringLiteral("parties.pdf"));
    QString erreur;
    ASSERT_TRUE(LivreManuel::ecrire(
        {{QStringLiteral("essai.md"), QStringLiteral("# Essai\n\n![La liste](shots/F.png#100,50,120,80)\n")}},
        d.path(), LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur))
        << erreur.toStdString();
    const QStringList images = QString::fromUtf8(OutilsProcessus::lancer(QStringLiteral("pdfimages"),
                                                                         {QStringLiteral("-list"), pdf}))
                                   .split(u'\n', Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].simplified().section(u' ', 3, 4), QStringLiteral("120 80"))
        << images[0].toStdString();
    EXPECT_FALSE(LivreManuel::ecrire(
        {{QStringLiteral("essai.md"), QStringLiteral("# Essai\n\n![La liste](shots/F.png#250,0,100,100)\n")}},
        d.path(), LivreManuel::textes(QStringLiteral("FR")), d.filePath(QStringLiteral("hors.pdf")), nullptr,
        &erreur));
    EXPECT_TRUE(erreur.contains(QStringLiteral("shots/F.png#250,0,100,100"))) << erreur.toStdString();
    EXPECT_FALSE(QFile::exists(d.filePath(QStringLiteral("hors.pdf"))));
}

TEST(ManuelPdf, BookmarksGiveEveryChapterAndSectionAndTheContentsLeadToTheirPages) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        SCOPED_TRACE(langue.toStdString());
        QString erreur;
        const QList<LivreManuel::Chapitre> chapitres =
            LivreManuel::lireChapitres(dossierChapitres(langue), &erreur);
        // Rewritten with its bookmarks, the file is still one dorvane-setup knows for the project's.
        EXPECT_TRUE(ManuelLivre::estManuelLivre(manuelConstruit(langue)));
        QPDF q;
        q.processFile(QFile::encodeName(manuelConstruit(langue)).constData());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        auto numero = [&pages](QPDFObjectHandle dest) mutable {
            for (size_t i = 0; i < pages.size(); ++i)
                if (dest.isArray() &&
                    dest.getArrayItem(0).getObjGen() == pages[i].getObjectHandle().getObjGen())
                    return static_cast<int>(i + 1);
            return 0;
        };
        QPDFOutlineDocumentHelper plan(q);
        std::vector<QPDFOutlineObjectHelper> haut = plan.getTopLevelOutlines();
        // The chapters, then the index.
        ASSERT_EQ(haut.size(), static_cast<size_t>(chapitres.size()) + 1);
        const QString index = LivreManuel::textes(langue).index;
        EXPECT_EQ(QString::fromStdString(haut.back().getTitle()), index);
        const int pageIndex = numero(haut.back().getDest());
        ASSERT_EQ(pageIndex, static_cast<int>(pages.size()));
        const QList<QStringList> textesPages = pagesPdf(manuelConstruit(langue));
        const QString texteIndex = textesPages.at(pageIndex - 1).join(u' ');
        // No page holds nothing but its running header and its number (a table's frame run over a break
        // left one with an empty copy of the table's header).
        for (int i = 1; i < textesPages.size(); ++i) {
            const auto corps =
                std::count_if(textesPages[i].begin(), textesPages[i].end(), [&](const QString& l) {
                    return !l.isEmpty() && !l.startsWith(LivreManuel::textes(langue).titre) &&
                           l != QString::number(i + 1);
                });
            EXPECT_GT(corps, 0) << langue.toStdString() << ": page " << i + 1 << " is empty";
        }
        const QStringList termes = LivreManuel::lireIndex(dossierChapitres(langue));
        ASSERT_GE(termes.size(), 10);
        for (const QString& t : termes)
            EXPECT_TRUE(texteIndex.contains(t)) << t.toStdString();
        // Each term has at least one page number, each a link.
        EXPECT_GE(pages[static_cast<size_t>(pageIndex - 1)].getAnnotations("/Link").size(), termes.size());
        haut.pop_back();
        // Each chapter's bookmark: its title, its page (where the page's header names it), its sections.
        QSet<int> pagesChapitres;
        for (size_t i = 0; i < haut.size(); ++i) {
            const QString titre = QString::fromStdString(haut[i].getTitle());
            EXPECT_TRUE(titre.startsWith(QString::number(i + 1) + QStringLiteral("  ")))
                << titre.toStdString();
            const int page = numero(haut[i].getDest());
            ASSERT_GT(page, 2) << titre.toStdString();
            pagesChapitres.insert(page);
            const int sections = static_cast<int>(
                QRegularExpression(QStringLiteral("^## "), QRegularExpression::MultilineOption)
                    .globalMatch(chapitres[static_cast<int>(i)].markdown)
                    .hasNext());
            if (sections) {
                EXPECT_FALSE(haut[i].getKids().empty()) << titre.toStdString();
            }
            for (QPDFOutlineObjectHelper s : haut[i].getKids())
                EXPECT_GE(numero(s.getDest()), page) << s.getTitle();
        }
        // The contents: every chapter's page is the target of a link on the contents pages, the pages
        // before the first chapter.
        QSet<int> cibles;
        for (int p = 1; p < *std::min_element(pagesChapitres.begin(), pagesChapitres.end()); ++p)
            for (QPDFAnnotationObjectHelper a : pages[static_cast<size_t>(p - 1)].getAnnotations("/Link"))
                cibles.insert(numero(a.getObjectHandle().getKey("/Dest")));
        EXPECT_TRUE(cibles.contains(pagesChapitres));
    }
}
