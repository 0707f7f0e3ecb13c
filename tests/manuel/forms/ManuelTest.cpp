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
        noms.removeDuplicates();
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
        // The windows reached through a window's own controls; the other steps stay in the window of the
        // first (a search typed, a key pressed, a frame opened).
        const QHash<QString, QString> sousFenetres = {
            {PhotosManuel::NomDemarrage, QStringLiteral("CodeAccesDlg")},
            {QStringLiteral("CmdProfile-DataGrid1.4"), QStringLiteral("FenQuota")},
            {QStringLiteral("CmdReport-CommandDate"), QStringLiteral("Calendrier")},
            {QStringLiteral("CmdReport-CmdValeurStock"), QStringLiteral("FenCrystalRep")},
            {QStringLiteral("CmdMachines-DataGrid1.1"), QStringLiteral("FrmConfigMachine")},
            {QStringLiteral("CmdMachines-DataGrid1.13"), QStringLiteral("FrmConfigMachineCasier")},
            {QStringLiteral("CmdApropos"), QStringLiteral("frmAbout")}};
        for (auto i = sousFenetres.begin(); i != sousFenetres.end(); ++i)
            EXPECT_TRUE(noms.contains(i.key())) << i.key().toStdString();
        // The first day's hand-out, pressed with F11, is written: the journal shows it after it.
        const QString remise = QStringLiteral("CmdComptoir-TextNom=Gaillard-TextReference=100001-~F11");
        ASSERT_TRUE(noms.contains(remise));
        EXPECT_LT(noms.indexOf(remise), noms.indexOf(QStringLiteral("CmdVente-DBGrid1.1")));
        for (const PhotosManuel::Photo& p : faites) {
            SCOPED_TRACE(p.nom.toStdString());
            QString fenetre = QStringLiteral("FrmPrincipal");
            if (sousFenetres.contains(p.nom))
                fenetre = sousFenetres.value(p.nom);
            else if (QWidget* f = RegistreMenu::global().instanceExistante(p.nom.section(u'-', 0, 0)))
                fenetre = f->objectName();
            EXPECT_EQ(p.fenetre, fenetre);
            // Beside it, where its controls lie: the window whole, then its named controls within it.
            QFile places(QDir(photos.path()).filePath(p.nom + QStringLiteral(".controles")));
            ASSERT_TRUE(places.open(QIODevice::ReadOnly));
            const QStringList lignes = QString::fromUtf8(places.readAll()).split(u'\n', Qt::SkipEmptyParts);
            ASSERT_GT(lignes.size(), 2);
            EXPECT_EQ(lignes.first(), QStringLiteral("Fenetre\t0\t0\t%1\t%2")
                                          .arg(QImage(p.fichier).width())
                                          .arg(QImage(p.fichier).height()));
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
          QStringLiteral("CmdComptoir-TextAucun=Gaillard"), QStringLiteral("CmdStock-OptionTableau"),
          QStringLiteral("CmdComptoir-~Aucune"), QStringLiteral("CmdFamilles-~F11")}) {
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

TEST(ManuelPdf, EverySettingOfAutomatIniIsInTheAppendix) {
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
        const auto annexe =
            std::find_if(chapitres.begin(), chapitres.end(), [](const LivreManuel::Chapitre& c) {
                return QFileInfo(c.fichier).fileName().contains(QStringLiteral("annexe"));
            });
        ASSERT_NE(annexe, chapitres.end());
        QSet<QString> citees;
        static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
        for (auto m = code.globalMatch(annexe->markdown); m.hasNext();)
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

// The pictures of a PDF as pdfimages lists them: page, width, height, encoding, pixels per inch.
struct ImagePdf {
    int page, largeur, hauteur;
    QString codage;
    int ppiX, ppiY;
};
QList<ImagePdf> imagesPdf(const QString& pdf) {
    QList<ImagePdf> images;
    const QString liste = QString::fromUtf8(
        OutilsProcessus::lancer(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}));
    for (const QString& l : liste.split(u'\n', Qt::SkipEmptyParts).mid(2)) {
        const QStringList c = l.simplified().split(u' ');
        if (c.size() > 13)
            images.append({c[0].toInt(), c[3].toInt(), c[4].toInt(), c[8], c[12].toInt(), c[13].toInt()});
    }
    return images;
}

TEST(ManuelPdf, ThePicturesOfTheWindowsAreStoredLosslessAndShownAtTheirOwnSizeOrOnALandscapePage) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        const QList<ImagePdf> images = imagesPdf(manuelConstruit(langue));
        EXPECT_GT(images.size(), 30) << langue.toStdString();
        for (const ImagePdf& i : images) {
            EXPECT_EQ(i.codage, QStringLiteral("image")) << langue.toStdString() << " page " << i.page;
            EXPECT_LE(std::max(i.ppiX, i.ppiY), 110) << langue.toStdString() << " page " << i.page;
        }
    }

    // A picture, the places of its controls beside it.
    QTemporaryDir d;
    QImage fenetre(1000, 400, QImage::Format_RGB32);
    fenetre.fill(Qt::white);
    ASSERT_TRUE(fenetre.save(d.filePath(QStringLiteral("F.png"))));
    QFile places(d.filePath(QStringLiteral("F.controles")));
    ASSERT_TRUE(places.open(QIODevice::WriteOnly));
    places.write("Fenetre\t0\t0\t1000\t400\nTitre\t0\t0\t1000\t30\nListe\t10\t40\t300\t300\n"
                 "Liste/2\t10\t40\t300\t60\nListe|1\t10\t40\t100\t300\nBouton\t400\t50\t80\t22\n");
    places.close();
    const auto faire = [&](const QString& md, QString* erreur) {
        return LivreManuel::ecrire(
            {{QStringLiteral("essai.md"), QStringLiteral("# Essai\n\nTexte.\n\n") + md}}, d.path(),
            LivreManuel::textes(QStringLiteral("FR")), d.filePath(QStringLiteral("essai.pdf")), nullptr,
            erreur);
    };
    QString erreur;
    // Its pixels only, at 110 pixels per inch: a part given in pixels, the controls named with a narrow
    // margin (a table down to a row, across to a column), with numbered markers on it.
    ASSERT_TRUE(faire(
        QStringLiteral(
            "![A](shots/F.png#100,50,120,80)\n\n![B](shots/F.png#@Liste/2|1+Bouton \"Liste|1-1 Bouton\")\n"),
        &erreur))
        << erreur.toStdString();
    QList<ImagePdf> images = imagesPdf(d.filePath(QStringLiteral("essai.pdf")));
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(QSize(images[0].largeur, images[0].hauteur), QSize(120, 80));
    // (no margin under the second row: it would show part of the third)
    EXPECT_EQ(QSize(images[1].largeur, images[1].hauteur), QSize(470 + 2 * 6, 6 + 60));
    EXPECT_EQ(images[1].ppiX, 110);
    // A picture wider than the text goes to a landscape page of its own, after the page that names it,
    // which says where it is; one that fits no page stops the making, naming it.
    ASSERT_TRUE(faire(QStringLiteral("![La fenêtre entière](shots/F.png)\n\nSuite.\n"), &erreur))
        << erreur.toStdString();
    images = imagesPdf(d.filePath(QStringLiteral("essai.pdf")));
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(images[0].ppiX, 110);
    const QList<QStringList> pages = pagesPdf(d.filePath(QStringLiteral("essai.pdf")));
    const int page = images[0].page;
    EXPECT_TRUE(
        pages.at(page - 2).join(u' ').contains(QStringLiteral("La fenêtre entière : voir p. %1").arg(page)));
    QPDF q;
    q.processFile(QFile::encodeName(d.filePath(QStringLiteral("essai.pdf"))).constData());
    std::vector<QPDFPageObjectHelper> pagesPdfQ = QPDFPageDocumentHelper(q).getAllPages();
    QPDFObjectHandle boite = pagesPdfQ.at(static_cast<size_t>(page - 1)).getAttribute("/MediaBox", false);
    EXPECT_GT(boite.getArrayItem(2).getNumericValue(), boite.getArrayItem(3).getNumericValue());
    for (const QString& md :
         {QStringLiteral("![X](shots/F.png#0,0,1000,400)"), QStringLiteral("![X](shots/F.png#250,0,800,100)"),
          QStringLiteral("![X](shots/F.png#@Aucun)"), QStringLiteral("![X](shots/F.png \"Bouton Aucun\")")}) {
        QImage large(1300, 400, QImage::Format_RGB32);
        large.fill(Qt::white);
        ASSERT_TRUE(large.save(d.filePath(QStringLiteral("G.png"))));
        const QString m = QString(md).replace(QStringLiteral("F.png#0,0,1000,400"), QStringLiteral("G.png"));
        EXPECT_FALSE(faire(m, &erreur)) << m.toStdString();
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("essai.md: picture shots/"))) << erreur.toStdString();
    }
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
        // The index: its pages end the manual.
        const int pageIndex = numero(haut.back().getDest());
        ASSERT_GT(pageIndex, 2);
        const QList<QStringList> textesPages = pagesPdf(manuelConstruit(langue));
        QString texteIndex;
        for (int p = pageIndex; p <= static_cast<int>(pages.size()); ++p)
            texteIndex += textesPages.at(p - 1).join(u' ') + u' ';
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
        const QList<LivreManuel::Terme> termes = LivreManuel::lireIndex(dossierChapitres(langue));
        ASSERT_GE(termes.size(), 60);
        for (const LivreManuel::Terme& t : termes)
            EXPECT_TRUE(texteIndex.contains(t.terme)) << t.terme.toStdString();
        // Each term has at least one page number, each a link to a page of the chapters.
        qsizetype liensIndex = 0;
        for (int p = pageIndex; p <= static_cast<int>(pages.size()); ++p)
            for (QPDFAnnotationObjectHelper a : pages[static_cast<size_t>(p - 1)].getAnnotations("/Link")) {
                const int cible = numero(a.getObjectHandle().getKey("/Dest"));
                EXPECT_TRUE(cible > 2 && cible < pageIndex) << "index page " << p << " leads to " << cible;
                ++liensIndex;
            }
        EXPECT_GE(liensIndex, termes.size());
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

TEST(ManuelPdf, ALinkGetsThePageOfItsTitleAndLeadsThereAndAGuillemetAloneAtALineEndStopsTheMaking) {
    QTemporaryDir d;
    const QString pdf = d.filePath(QStringLiteral("liens.pdf"));
    QString erreur;
    QString premier =
        QStringLiteral("# Premier\n\nVoir [le second](#second) et [sa section](#la-suite-à-voir).\n\n");
    for (int i = 0; i < 80; ++i)
        premier += QStringLiteral("Ligne %1 du premier chapitre.\n\n").arg(i);
    const QString second = QStringLiteral("# Second\n\nTexte.\n\n## La suite à voir\n\nFin.\n");
    ASSERT_TRUE(LivreManuel::ecrire({{QStringLiteral("1.md"), premier}, {QStringLiteral("2.md"), second}},
                                    d.path(), LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr,
                                    &erreur))
        << erreur.toStdString();
    const QList<QStringList> pages = pagesPdf(pdf);
    int pageSecond = 0;
    for (int p = 3; p <= pages.size(); ++p)
        if (pages[p - 1].contains(QStringLiteral("2 Second")))
            pageSecond = p;
    ASSERT_GT(pageSecond, 4);
    const QString debut = pages.at(2).join(u' ');
    EXPECT_TRUE(
        debut.contains(QStringLiteral("Voir le second (p. %1) et sa section (p. %1).").arg(pageSecond)))
        << debut.toStdString();
    QPDF q;
    q.processFile(QFile::encodeName(pdf).constData());
    std::vector<QPDFPageObjectHelper> toutes = QPDFPageDocumentHelper(q).getAllPages();
    QList<int> cibles;
    for (QPDFAnnotationObjectHelper a : toutes.at(2).getAnnotations("/Link")) {
        QPDFObjectHandle dest = a.getObjectHandle().getKey("/Dest");
        for (size_t i = 0; i < toutes.size(); ++i)
            if (dest.isArray() && dest.getArrayItem(0).getObjGen() == toutes[i].getObjectHandle().getObjGen())
                cibles << static_cast<int>(i + 1);
    }
    EXPECT_EQ(cibles, (QList<int>{pageSecond, pageSecond}));

    // A link to no title, or to a section several chapters have, stops the making, naming the chapter.
    for (const QString& cible : {QStringLiteral("aucun"), QStringLiteral("messages")}) {
        const QString md = QStringLiteral("# Un\n\n[x](#%1)\n\n## Messages\n\nA.\n").arg(cible);
        EXPECT_FALSE(
            LivreManuel::ecrire({{QStringLiteral("a.md"), md},
                                 {QStringLiteral("b.md"), QStringLiteral("# Deux\n\n## Messages\n\nB.\n")}},
                                d.path(), LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur));
        EXPECT_TRUE(erreur.startsWith(QStringLiteral("a.md: the link #%1").arg(cible)))
            << erreur.toStdString();
    }
    // « and » glued to their words by no-break spaces never end or start a line; with plain spaces, one
    // that does stops the making.
    QString guillemets = QStringLiteral("# Guillemets\n\n");
    for (int i = 0; i < 300; ++i)
        guillemets += QStringLiteral("mot%1 « Fermer » ").arg(i);
    EXPECT_FALSE(LivreManuel::ecrire({{QStringLiteral("g.md"), guillemets}}, d.path(),
                                     LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur));
    EXPECT_TRUE(erreur.startsWith(QStringLiteral("g.md: a « ends a line or a » starts one")))
        << erreur.toStdString();
    guillemets.replace(QStringLiteral("« "), QStringLiteral("«\u00A0"))
        .replace(QStringLiteral(" »"), QStringLiteral("\u00A0»"));
    EXPECT_TRUE(LivreManuel::ecrire({{QStringLiteral("g.md"), guillemets}}, d.path(),
                                    LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur))
        << erreur.toStdString();
}

TEST(ManuelPdf, ATableCutByAPageKeepsItsColumnsAndLeavesNoRowAlone) {
    // The table starts lower and lower on its page, so that its break falls between every pair of rows
    // in turn; the rows of its second part are short, which would give them columns of their own.
    QTemporaryDir d;
    const QString pdf = d.filePath(QStringLiteral("tableau.pdf"));
    for (int avant = 30; avant < 52; avant += 3) {
        SCOPED_TRACE(avant);
        QString md = QStringLiteral("# Tableau\n\n");
        for (int i = 0; i < avant; ++i)
            md += QStringLiteral("Paragraphe %1.\n\n").arg(i);
        md += QStringLiteral("| Clé | Texte |\n|---|---|\n");
        for (int r = 0; r < 8; ++r)
            md += QStringLiteral("| r%1c0 %2 | r%1c1 |\n")
                      .arg(r)
                      .arg(r < 4 ? QStringLiteral("long ").repeated(12) : QString());
        md += QStringLiteral("\nFin.\n");
        QString erreur;
        ASSERT_TRUE(LivreManuel::ecrire({{QStringLiteral("t.md"), md}}, d.path(),
                                        LivreManuel::textes(QStringLiteral("FR")), pdf, nullptr, &erreur))
            << erreur.toStdString();
        // The words' places: the rows on each page, the left edge of the second column.
        const QString boites = QString::fromUtf8(OutilsProcessus::lancer(
            QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
        static const QRegularExpression mot(QStringLiteral(R"re(xMin="([\d.]+)"[^>]*>r(\d)c(\d)<)re"));
        QHash<int, int> lignesParPage;
        QList<double> colonne;
        int page = 0, lignes = 0;
        for (const QString& morceau : boites.split(QStringLiteral("<page "))) {
            if (lignes)
                lignesParPage.insert(page, lignes);
            ++page;
            lignes = 0;
            for (auto m = mot.globalMatch(morceau); m.hasNext();) {
                const auto t = m.next();
                if (t.captured(3) == QLatin1String("0"))
                    ++lignes;
                else
                    colonne << t.captured(1).toDouble();
            }
        }
        if (lignes)
            lignesParPage.insert(page, lignes);
        for (auto i = lignesParPage.begin(); i != lignesParPage.end(); ++i)
            EXPECT_GT(i.value(), 1) << "page " << i.key() << " holds one row alone";
        ASSERT_EQ(colonne.size(), 8);
        EXPECT_LT(*std::max_element(colonne.begin(), colonne.end()) -
                      *std::min_element(colonne.begin(), colonne.end()),
                  1)
            << "the second column moves between pages";
    }
}

// The manual as a store-keeper reads it, in each language: a first day of ten steps or more, each with its
// picture and the link to its chapter; an index and a glossary to look things up; "Machine" leading to the
// machines chapter; no page nearly empty but a chapter's last or a picture's; the messages of a lost server.
TEST(ManuelPdf, TheManualWalksAFirstDayAndIsMadeForLookingUp) {
    for (const QString& langue : {QStringLiteral("FR"), QStringLiteral("NL")}) {
        SCOPED_TRACE(langue.toStdString());
        const QList<LivreManuel::Chapitre> chapitres =
            LivreManuel::lireChapitres(dossierChapitres(langue), nullptr);
        ASSERT_FALSE(chapitres.isEmpty());
        const QStringList etapes = chapitres.first().markdown.split(QStringLiteral("\n## ")).mid(1);
        EXPECT_GE(etapes.size(), 10);
        for (const QString& e : etapes)
            EXPECT_TRUE(e.contains(QStringLiteral("](shots/")) && e.contains(QStringLiteral("](#")))
                << e.section(u'\n', 0, 0).toStdString();
        const auto glossaire =
            std::find_if(chapitres.begin(), chapitres.end(), [](const LivreManuel::Chapitre& c) {
                return c.markdown.contains(QStringLiteral("\n## Glossaire")) ||
                       c.markdown.contains(QStringLiteral("\n## Woordenlijst"));
            });
        ASSERT_NE(glossaire, chapitres.end());
        const QString mots = glossaire->markdown.section(QStringLiteral("\n## "), -1);
        EXPECT_GE(mots.count(QStringLiteral("\n| ")) - 1, 20);

        const QString pdf = manuelConstruit(langue);
        const QList<QStringList> pages = pagesPdf(pdf);
        // The first page of each chapter, as its header names it, and the last.
        const QString entete = simplifie(LivreManuel::textes(langue).titre + QStringLiteral(" — ") +
                                         LivreManuel::textes(langue).sousTitre);
        QList<QString> chapitreDeLaPage;
        for (const QStringList& p : pages) {
            QString c;
            for (const QString& l : p)
                if (l.startsWith(entete))
                    c = l.mid(entete.size()).trimmed();
            chapitreDeLaPage << c;
        }
        const int machines = static_cast<int>(chapitreDeLaPage.indexOf(
                                 langue == QLatin1String("FR") ? QStringLiteral("17 Machines")
                                                               : QStringLiteral("17 Automaten"))) +
                             1;
        ASSERT_GT(machines, 0);
        QString index;
        for (const QStringList& p : pages.mid(pages.size() - 4))
            index += p.join(u'\n') + u'\n';
        static const QRegularExpression ligneMachine(QStringLiteral(R"(^(Machine|Automaat) (\d+))"),
                                                     QRegularExpression::MultilineOption);
        const auto m = ligneMachine.match(index);
        ASSERT_TRUE(m.hasMatch());
        EXPECT_EQ(m.captured(2).toInt(), machines);
        // Words of each page, but its header and number; a page with a picture of a third of its height or
        // more, or wider than the text (on a landscape page), or the last of its chapter, may hold few.
        QHash<int, int> hauteurImages;
        for (const ImagePdf& i : imagesPdf(pdf))
            hauteurImages[i.page] +=
                i.largeur * 72 / std::max(1, i.ppiX) > 500 ? 842 : i.hauteur * 72 / std::max(1, i.ppiY);
        static const QRegularExpression mot(QStringLiteral(R"(\w)"));
        for (int p = 3; p < pages.size(); ++p) {
            int n = 0;
            for (const QString& l : pages[p - 1])
                if (!l.startsWith(entete) && l != QString::number(p))
                    for (const QString& w : l.split(u' ', Qt::SkipEmptyParts))
                        n += w.contains(mot);
            const bool derniere = chapitreDeLaPage.value(p) != chapitreDeLaPage.value(p - 1);
            if (!derniere && hauteurImages.value(p) < 842 / 3 && !chapitreDeLaPage.value(p - 1).isEmpty()) {
                EXPECT_GE(n, 60) << "page " << p << " of " << chapitreDeLaPage.value(p - 1).toStdString();
            }
            for (const QString& l : pages[p - 1]) {
                EXPECT_FALSE(l.endsWith(u'«')) << "page " << p << ": " << l.toStdString();
            }
        }
        // The messages of a lost server, quoted as the program writes them, with what to do at the counter.
        const QString texte = simplifie(QString::fromUtf8(
            OutilsProcessus::lancer(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})));
        for (const char* message :
             {"Le serveur de base de données a été perdu avant de confirmer l'enregistrement : on ne sait "
              "pas s'il a été fait.",
              "Le serveur de base de données ne répond pas : réessayez dans un instant.",
              "Le serveur de base de données a été perdu pendant l'enregistrement : rien n'a été écrit. "
              "Réessayez.",
              "Un autre poste enregistre les mêmes données : rien n'a été écrit. Réessayez dans un instant."})
            EXPECT_TRUE(texte.contains(QString::fromUtf8(message))) << message;
        EXPECT_TRUE(
            texte.contains(langue == QLatin1String("FR")
                               ? QStringLiteral("avant d'avoir lu l'historique du salarié")
                               : QStringLiteral("voordat u de historiek van de werknemer hebt gelezen")));
    }
}
