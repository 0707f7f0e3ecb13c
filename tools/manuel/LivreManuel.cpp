#include "manuel/LivreManuel.h"

#include "Version.h"
#include "app/ManuelLivre.h"
#include "manuel/NavigationPdf.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace LivreManuel {

namespace {

// The page, in millimetres: A4, the text between the margins, the header and the footer in them.
constexpr qreal Resolution = 300; // dots per inch of the PDF's coordinates
constexpr qreal LargeurPage = 210, HauteurPage = 297;
constexpr qreal MargeGauche = 18, MargeDroite = 18, MargeHaut = 25, MargeBas = 22;
constexpr qreal LigneEntete = 17, HautBasDePage = 13; // base lines, from the top and from the bottom
// A landscape page, for a picture only: narrower margins, the header and the page number nearer the edges.
constexpr qreal PaysageMargeCote = 15, PaysageMargeHaut = 20, PaysageMargeBas = 16;
constexpr qreal PaysageLigneEntete = 13, PaysageHautBasDePage = 9;
// Pictures: a pixel of a window is shown at this resolution, never more, so that its text reads as on
// the screen; the caption's place under it.
constexpr qreal ResolutionPhotos = 110;
constexpr qreal PlaceLegende = 12, PaysagePlaceLegende = 8;
// The margin kept around the controls a picture is cut to, in its pixels.
constexpr int MargePartie = 6;
// A link's target, on the characters of its text (in place of Qt's anchor, which the PDF writer would
// turn into a web address).
constexpr int ProprieteLien = QTextFormat::UserProperty + 1;
// On a table that continues the one before it on the next page.
constexpr int ProprieteSuite = QTextFormat::UserProperty + 2;

const QColor Encre(33, 45, 103); // the menu buttons' text colour
const QColor Gris(110, 110, 110);
const QColor CouleurLien(0, 94, 160);
const QColor CouleurRepere(214, 64, 20); // the markers on the pictures

qreal px(qreal mm) {
    return mm * Resolution / 25.4;
}
// Lengths of text formats are in pixels of 96 dots per inch, scaled to the device by the layout.
qreal px96(qreal mm) {
    return mm * 96 / 25.4;
}
// The pixels of a picture shown at its resolution over `mm` millimetres.
int pixelsPhoto(qreal mm) {
    return static_cast<int>(mm / 25.4 * ResolutionPhotos);
}

QFont police(qreal points, bool gras = false, bool italique = false) {
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(points);
    f.setBold(gras);
    f.setItalic(italique);
    return f;
}

bool poserErreur(QString* erreur, const QString& texte) {
    if (erreur)
        *erreur = texte;
    return false;
}

// A picture too wide or too tall for the page: a landscape page of its own, after the page that names it.
struct Planche {
    QImage image;
    QString legende;
    QString cle;        // its link's target
    QTextBlock renvoi;  // the paragraph that names it
    int pageRenvoi = 0; // the chapter's page of that paragraph, from 0
};

// A heading, to lead links and the index to it.
struct Titre {
    int niveau = 1;
    QString cle; // "chapter" or "chapter/section"
    QTextBlock bloc;
};

// One chapter laid out on pages of the text's size, its landscape pages after the pages that name them.
struct ChapitreMisEnPage {
    std::unique_ptr<QTextDocument> doc;
    QString numero, titre;
    QList<QPair<Entree, QTextBlock>> entrees; // its title and sections, with their blocks
    QList<Titre> titres;
    QList<Planche> planches;
    int pages = 0;        // of its text
    int premierePage = 0; // as printed

    // The printed number of the text's page `i` (from 0): the landscape pages before it come first.
    int pageImprimee(int i) const {
        int n = premierePage + i;
        for (const Planche& p : planches)
            n += p.pageRenvoi < i;
        return n;
    }
    int pagesImprimees() const { return pages + static_cast<int>(planches.size()); }
    int pagePlanche(int k) const { return premierePage + planches[k].pageRenvoi + 1 + k; }
};

// The page (from 0) of a chapter's text a point of its layout falls on (a line starts on a break, give or
// take its rounding).
int pageDe(qreal y, qreal hauteurPage) {
    return static_cast<int>(std::floor((y + 1) / hauteurPage));
}

void formaterTitres(QTextDocument& doc, ChapitreMisEnPage& c, int numero) {
    int section = 0;
    QString cleChapitre;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const int niveau = b.blockFormat().headingLevel();
        if (niveau < 1 || niveau > 3)
            continue;
        QString num;
        if (niveau == 1)
            num = QString::number(numero);
        else if (niveau == 2)
            num = QStringLiteral("%1.%2").arg(numero).arg(++section);
        const QString titre = b.text().trimmed();
        if (niveau == 1)
            cleChapitre = cle(titre);
        c.titres.append({niveau, niveau == 1 ? cleChapitre : cleChapitre + u'/' + cle(titre), b});
        QTextBlockFormat bf = b.blockFormat();
        QTextCharFormat cf;
        cf.setForeground(Encre);
        cf.setFontWeight(QFont::Bold);
        cf.setFontFamilies({QStringLiteral("Liberation Sans")});
        if (niveau == 1) {
            cf.setFontPointSize(20);
            bf.setTopMargin(0);
            bf.setBottomMargin(px96(7));
        } else if (niveau == 2) {
            cf.setFontPointSize(14);
            bf.setTopMargin(px96(6));
            bf.setBottomMargin(px96(2.5));
        } else {
            cf.setFontPointSize(11.5);
            bf.setTopMargin(px96(4));
            bf.setBottomMargin(px96(1.5));
        }
        QTextCursor cur(b);
        cur.setBlockFormat(bf);
        // The heading's own size steps would win over the sizes above: each piece gets a format without them.
        struct Morceau {
            int debut, fin;
            QTextCharFormat format;
        };
        QList<Morceau> morceaux;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            QTextCharFormat f = it.fragment().charFormat();
            f.clearProperty(QTextFormat::FontSizeAdjustment);
            f.merge(cf);
            morceaux.append({it.fragment().position(), it.fragment().position() + it.fragment().length(), f});
        }
        for (const Morceau& m : morceaux) {
            QTextCursor sel(&doc);
            sel.setPosition(m.debut);
            sel.setPosition(m.fin, QTextCursor::KeepAnchor);
            sel.setCharFormat(m.format);
        }
        QTextCharFormat bcf = b.charFormat();
        bcf.clearProperty(QTextFormat::FontSizeAdjustment);
        bcf.merge(cf);
        cur.setBlockCharFormat(bcf);
        if (!num.isEmpty()) {
            cur.movePosition(QTextCursor::StartOfBlock);
            cur.insertText(num + QStringLiteral("  "), bcf);
        }
        if (niveau == 1) {
            c.numero = num;
            c.titre = titre;
        }
        if (niveau <= 2)
            c.entrees.append({Entree{niveau, num, titre, 0}, b});
    }
}

// A line of a code block: the reader gives it a code language (empty for an indented block).
bool estCode(const QTextBlock& b) {
    const QTextBlockFormat bf = b.blockFormat();
    return bf.hasProperty(QTextFormat::BlockCodeLanguage) || bf.hasProperty(QTextFormat::BlockCodeFence);
}

// Code in the text (`...`) or in a code block: the reader asks for a fixed face, one way or the other.
bool estTexteCode(const QTextCharFormat& f) {
    return f.fontFixedPitch() || f.fontFamilies().toStringList().contains(QStringLiteral("monospace"));
}

void formaterParagraphes(QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat bf = b.blockFormat();
        const bool code = estCode(b);
        // Code lines wrap like the rest: a long line must not run over the margin.
        bf.setNonBreakableLines(false);
        if (bf.headingLevel() == 0) {
            bf.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
            if (code) {
                bf.setBackground(QColor(240, 243, 247));
                bf.setLeftMargin(px96(3));
                bf.setTopMargin(px96(0.6));
                bf.setBottomMargin(px96(0.6));
            } else if (!b.textList() && !QTextCursor(b).currentTable()) {
                bf.setBottomMargin(px96(2.2));
            }
        }
        QTextCursor(b).setBlockFormat(bf);
    }
    // Code in the text: the mono face of the same family, a little smaller.
    QList<QPair<int, int>> code;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (estTexteCode(it.fragment().charFormat()))
                code.append({it.fragment().position(), it.fragment().length()});
    for (const auto& [debut, longueur] : code) {
        QTextCursor cur(&doc);
        cur.setPosition(debut);
        cur.setPosition(debut + longueur, QTextCursor::KeepAnchor);
        QTextCharFormat cf;
        cf.setFontFamilies({QStringLiteral("Liberation Mono")});
        cf.setFontPointSize(9);
        cur.mergeCharFormat(cf);
    }
}

void formaterTableaux(QTextFrame* cadre) {
    for (QTextFrame* enfant : cadre->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(enfant)) {
            QTextTableFormat tf = t->format();
            tf.setBorder(0.75);
            tf.setBorderBrush(QColor(160, 170, 190));
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderCollapse(true);
            tf.setCellSpacing(0);
            tf.setCellPadding(px96(1.2));
            tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
            tf.setHeaderRowCount(1);
            tf.setTopMargin(px96(1.5));
            tf.setBottomMargin(px96(3));
            t->setFormat(tf);
            for (int col = 0; col < t->columns(); ++col) {
                QTextTableCell cell = t->cellAt(0, col);
                QTextCharFormat cf = cell.format();
                cf.setBackground(QColor(221, 229, 233)); // the menu buttons' colour
                cell.setFormat(cf);
            }
        }
        formaterTableaux(enfant);
    }
}

// Where the controls of a picture lie in it, as PhotosManuel wrote them beside it; the first of a name.
QHash<QString, QRect> lireControles(const QString& fichier) {
    QHash<QString, QRect> controles;
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return controles;
    for (const QString& ligne : QString::fromUtf8(f.readAll()).split(u'\n')) {
        const QStringList c = ligne.split(u'\t');
        if (c.size() == 5 && !controles.contains(c[0]))
            controles.insert(c[0], QRect(c[1].toInt(), c[2].toInt(), c[3].toInt(), c[4].toInt()));
    }
    return controles;
}

// A control of the picture by its name; a table's rows and columns both ("DataGrid1/12|5"). Empty when
// there is none.
QRect controle(const QHash<QString, QRect>& controles, const QString& nom) {
    if (const auto it = controles.find(nom); it != controles.end())
        return *it;
    static const QRegularExpression cellule(QStringLiteral(R"(^(.+)/(\d+)\|(\d+)$)"));
    if (const auto m = cellule.match(nom); m.hasMatch())
        return controles.value(m.captured(1) + u'/' + m.captured(2))
            .intersected(controles.value(m.captured(1) + u'|' + m.captured(3)));
    // Rows or columns a to b alone ("DataGrid1|9-9": the ninth column): the part down to (across to) b
    // less the part down to (across to) a - 1.
    static const QRegularExpression suite(QStringLiteral(R"(^(.+)([/|])(\d+)-(\d+)$)"));
    if (const auto m = suite.match(nom); m.hasMatch()) {
        const QString base = m.captured(1) + m.captured(2);
        QRect r = controle(controles, base + m.captured(4));
        const QRect avant = controle(controles, base + QString::number(m.captured(3).toInt() - 1));
        if (r.isEmpty() || m.captured(3).toInt() > m.captured(4).toInt())
            return {};
        if (!avant.isEmpty()) {
            if (m.captured(2) == QLatin1String("/"))
                r.setTop(avant.bottom() + 1);
            else
                r.setLeft(avant.right() + 1);
        }
        return r;
    }
    return {};
}

// Where a marker goes by its control: just left of a wide control of one line (a box: its text stays
// readable), astride the top left corner of any other (a button, whose text is in its middle; a list, a
// frame); after the name, "<" asks for the left, "^" for the corner, ">" for just right of the control.
struct Repere {
    QRect controle;
    char place = 0; // 0, '<', '^' or '>'
};

// Numbered markers on the picture, in the order given, inside the picture.
void dessinerReperes(QImage& image, const QList<Repere>& reperes) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(13);
    f.setBold(true);
    p.setFont(f);
    constexpr int rayon = 10, ecart = 3;
    for (int i = 0; i < reperes.size(); ++i) {
        const QRect r = reperes[i].controle;
        QPoint centre(r.left() + 2, r.top() + 2);
        if (reperes[i].place == '>')
            centre = QPoint(r.right() + ecart + rayon, r.center().y());
        else if (reperes[i].place == '<' || (reperes[i].place == 0 && r.height() <= 40 && r.width() >= 150))
            centre = QPoint(r.left() >= 2 * rayon + ecart ? r.left() - ecart - rayon : r.left() + rayon + 2,
                            r.center().y());
        centre = QPoint(std::clamp(centre.x(), rayon + 1, image.width() - rayon - 2),
                        std::clamp(centre.y(), rayon + 1, image.height() - rayon - 2));
        const QRect rond(centre - QPoint(rayon, rayon), QSize(2 * rayon + 1, 2 * rayon + 1));
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(CouleurRepere);
        p.drawEllipse(rond);
        p.setPen(Qt::white);
        p.drawText(rond, Qt::AlignCenter, QString::number(i + 1));
    }
}

// The picture a chapter names, cut to its part, with its markers. Null, with a message naming the chapter,
// when it, a part or a marker is missing.
QImage preparerPhoto(const QString& nom, const QString& reperes, const QString& dossierPhotos,
                     const QString& fichier, QString* erreur) {
    const QString nomFichier = nom.section(u'#', 0, 0);
    const QString chemin = nomFichier.startsWith(QLatin1String("shots/"))
                               ? QDir(dossierPhotos).filePath(nomFichier.mid(6))
                               : QFileInfo(fichier).dir().filePath(nomFichier);
    QImage image(chemin);
    if (image.isNull()) {
        poserErreur(erreur, QStringLiteral("%1: picture %2 not found (%3)").arg(fichier, nom, chemin));
        return {};
    }
    image = image.convertToFormat(QImage::Format_RGB32);
    const QString partie = nom.section(u'#', 1);
    const QStringList nomsReperes = reperes.split(u' ', Qt::SkipEmptyParts);
    QHash<QString, QRect> controles;
    if (partie.startsWith(u'@') || !nomsReperes.isEmpty())
        controles = lireControles(QFileInfo(chemin).dir().filePath(QFileInfo(chemin).completeBaseName() +
                                                                   QStringLiteral(".controles")));
    QRect zone = image.rect();
    if (partie.startsWith(u'@')) {
        zone = QRect();
        // (a table cut between rows or columns: no margin on that side, which would show part of the next)
        bool coupeEnBas = false, coupeADroite = false;
        for (const QString& n : partie.mid(1).split(u'+')) {
            const QRect r = controle(controles, n);
            if (r.isEmpty()) {
                poserErreur(erreur,
                            QStringLiteral("%1: picture %2: no control %3 in it").arg(fichier, nom, n));
                return {};
            }
            zone |= r;
            coupeEnBas = (coupeEnBas && r.bottom() < zone.bottom()) ||
                         (n.contains(u'/') && r.bottom() == zone.bottom());
            coupeADroite =
                (coupeADroite && r.right() < zone.right()) || (n.contains(u'|') && r.right() == zone.right());
        }
        // The margin stops at the title bar, unless it is asked for.
        const QRect titre = controles.value(QStringLiteral("Titre"));
        const int haut = zone.top() > titre.bottom() ? std::max(zone.top() - MargePartie, titre.bottom() + 1)
                                                     : zone.top() - MargePartie;
        zone = zone.adjusted(-MargePartie, 0, coupeADroite ? 0 : MargePartie, coupeEnBas ? 0 : MargePartie)
                   .intersected(image.rect());
        zone.setTop(std::max(0, haut));
    } else if (!partie.isEmpty()) {
        const QStringList n = partie.split(u',');
        zone = n.size() == 4 ? QRect(n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt()) : QRect();
        if (zone.isEmpty() || !image.rect().contains(zone)) {
            poserErreur(erreur, QStringLiteral("%1: picture %2: the part is not within its %3x%4")
                                    .arg(fichier, nom)
                                    .arg(image.width())
                                    .arg(image.height()));
            return {};
        }
    }
    image = image.copy(zone);
    QList<Repere> places;
    for (QString n : nomsReperes) {
        const char place = n.endsWith(u'^') || n.endsWith(u'>') || n.endsWith(u'<') ? n.back().toLatin1() : 0;
        if (place)
            n.chop(1);
        const QRect r = controle(controles, n).translated(-zone.topLeft());
        if (r.isEmpty() || !image.rect().intersects(r)) {
            poserErreur(
                erreur,
                QStringLiteral("%1: picture %2: the marker's control %3 is not in it").arg(fichier, nom, n));
            return {};
        }
        places.append({r, place});
    }
    dessinerReperes(image, places);
    return image;
}

// Pictures read from the shots folder, at their resolution, centred, with their caption; a picture the
// page cannot hold goes to a landscape page of the chapter's, named where it was, with its page as `pages`
// gives it. `images` keeps the pictures made, for the next layout.
bool poserPhotos(QTextDocument& doc, ChapitreMisEnPage& c, const QString& dossierPhotos,
                 const QString& fichier, const Textes& textes, const QHash<QString, int>& pages,
                 QHash<QString, QImage>& images, QString* erreur) {
    struct Photo {
        int position;
        QTextImageFormat format;
        QTextBlock bloc;
    };
    QList<Photo> photos;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                photos.append({it.fragment().position(), it.fragment().charFormat().toImageFormat(), b});
    const QSize portrait(pixelsPhoto(LargeurPage - MargeGauche - MargeDroite),
                         pixelsPhoto(HauteurPage - MargeHaut - MargeBas - PlaceLegende));
    const QSize paysage(pixelsPhoto(HauteurPage - 2 * PaysageMargeCote),
                        pixelsPhoto(LargeurPage - PaysageMargeHaut - PaysageMargeBas - PaysagePlaceLegende));
    // From the last, so that an inserted caption moves no position still to come.
    for (auto it = photos.rbegin(); it != photos.rend(); ++it) {
        const QString nom = it->format.name();
        const QString reperes = it->format.property(QTextFormat::ImageTitle).toString();
        const QString cache = nom + u'"' + reperes;
        QImage image = images.value(cache);
        if (image.isNull()) {
            image = preparerPhoto(nom, reperes, dossierPhotos, fichier, erreur);
            if (image.isNull())
                return false;
            images.insert(cache, image);
        }
        const QString legende = it->format.property(QTextFormat::ImageAltText).toString().trimmed();
        const bool seule = it->bloc.text().trimmed() == QString(QChar::ObjectReplacementCharacter);
        QTextCursor cur(&doc);
        cur.setPosition(it->position);
        cur.setPosition(it->position + 1, QTextCursor::KeepAnchor);
        if (image.width() > portrait.width() || image.height() > portrait.height()) {
            if (image.width() > paysage.width() || image.height() > paysage.height() || !seule)
                return poserErreur(
                    erreur, QStringLiteral("%1: picture %2 is %3 x %4 pixels: at %5 pixels per inch it "
                                           "fits neither a page (%6 x %7) nor a landscape page (%8 x "
                                           "%9) of its own; show a part of it")
                                .arg(fichier, nom)
                                .arg(image.width())
                                .arg(image.height())
                                .arg(ResolutionPhotos)
                                .arg(portrait.width())
                                .arg(portrait.height())
                                .arg(paysage.width())
                                .arg(paysage.height()));
            // Its place says where it is, as a link; the page is written in once known.
            Planche planche;
            planche.image = image;
            planche.legende = legende;
            planche.cle = QStringLiteral("planche:%1:%2").arg(fichier).arg(photos.rend() - it - 1);
            QTextCharFormat f;
            f.setFont(police(9.5, false, true));
            f.setForeground(CouleurLien);
            f.setProperty(ProprieteLien, planche.cle);
            cur.insertText(textes.renvoiPlanche.arg(legende.isEmpty() ? nom : legende,
                                                    QString::number(pages.value(planche.cle))),
                           f);
            QTextBlockFormat bf = it->bloc.blockFormat();
            bf.setAlignment(Qt::AlignHCenter);
            bf.setTopMargin(px96(1));
            bf.setBottomMargin(px96(3));
            QTextCursor(it->bloc).setBlockFormat(bf);
            planche.renvoi = it->bloc;
            c.planches.prepend(planche);
            continue;
        }
        doc.addResource(QTextDocument::ImageResource, QUrl(nom), image);
        QTextImageFormat f = it->format;
        f.setWidth(image.width() * 96 / ResolutionPhotos);
        f.setHeight(image.height() * 96 / ResolutionPhotos);
        cur.setCharFormat(f);
        if (seule) {
            QTextBlockFormat bf = it->bloc.blockFormat();
            bf.setAlignment(Qt::AlignHCenter);
            bf.setTopMargin(px96(2));
            bf.setBottomMargin(legende.isEmpty() ? px96(4) : px96(0.5));
            bf.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            QTextCursor(it->bloc).setBlockFormat(bf);
            if (!legende.isEmpty()) {
                QTextCursor fin(it->bloc);
                fin.movePosition(QTextCursor::EndOfBlock);
                QTextBlockFormat lf;
                lf.setAlignment(Qt::AlignHCenter);
                lf.setBottomMargin(px96(4));
                QTextCharFormat cf;
                cf.setFont(police(9, false, true));
                cf.setForeground(Gris);
                fin.insertBlock(lf, cf);
                fin.insertText(legende, cf);
            }
        }
    }
    return true;
}

// The keys a link may give, each with the title's own key ("chapter" or "chapter/section"): a chapter's, a
// section's with its chapter's, and a section's alone when no other chapter has a section of that title
// (empty when several have).
QHash<QString, QString> clesDesTitres(const QList<Chapitre>& chapitres) {
    static const QRegularExpression titre(QStringLiteral(R"(^(#{1,3})\s+(.+?)\s*#*\s*$)"));
    QHash<QString, QString> cles;
    for (const Chapitre& c : chapitres) {
        QString chapitre;
        bool code = false;
        for (const QString& ligne : c.markdown.split(u'\n')) {
            if (ligne.trimmed().startsWith(QLatin1String("```")))
                code = !code;
            const auto m = titre.match(ligne);
            if (code || !m.hasMatch())
                continue;
            const QString k = cle(m.captured(2));
            if (m.captured(1).size() == 1) {
                chapitre = k;
                cles.insert(k, k);
                continue;
            }
            const QString complete = chapitre + u'/' + k;
            cles.insert(complete, complete);
            if (!cles.contains(k))
                cles.insert(k, complete);
            else if (cles.value(k) != k)
                cles.insert(k, QString());
        }
    }
    return cles;
}

// Links to a title: in the link's colour, the target kept on the text (not as an anchor, which the PDF
// writer would make a web address of), the page after it as `pages` gives it.
bool poserLiens(QTextDocument& doc, const QHash<QString, QString>& cles, const QHash<QString, int>& pages,
                const Textes& textes, const QString& fichier, QString* erreur) {
    struct Lien {
        int debut, fin;
        QString cible;
    };
    QList<Lien> liens;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isAnchor() || !f.anchorHref().startsWith(u'#'))
                continue;
            const QString cible = cles.value(f.anchorHref().mid(1));
            if (cible.isEmpty())
                return poserErreur(erreur, QStringLiteral("%1: the link %2 leads to no title, or to several")
                                               .arg(fichier, f.anchorHref()));
            // A link whose text changes format is met in pieces: one link.
            if (!liens.isEmpty() && liens.last().fin == it.fragment().position() &&
                liens.last().cible == cible)
                liens.last().fin += it.fragment().length();
            else
                liens.append(
                    {it.fragment().position(), it.fragment().position() + it.fragment().length(), cible});
        }
    for (auto l = liens.rbegin(); l != liens.rend(); ++l) {
        QTextCursor cur(&doc);
        cur.setPosition(l->debut);
        cur.setPosition(l->fin, QTextCursor::KeepAnchor);
        QTextCharFormat f;
        f.setAnchor(false);
        f.setProperty(QTextFormat::AnchorHref, QString());
        f.setForeground(CouleurLien);
        f.setFontUnderline(false);
        f.setProperty(ProprieteLien, l->cible);
        cur.mergeCharFormat(f);
        QTextCharFormat suite = cur.charFormat();
        suite.clearProperty(QTextFormat::IsAnchor);
        suite.clearProperty(QTextFormat::AnchorHref);
        cur.clearSelection();
        cur.insertText(textes.renvoiPage.arg(pages.value(l->cible)), suite);
    }
    return true;
}

// Where the links of a chapter's text lie, in its layout: each line of a link's text, with its target.
QList<QPair<QRectF, QString>> zonesDesLiens(const QTextDocument& doc) {
    QList<QPair<QRectF, QString>> zones;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QTextLayout* l = b.layout();
        if (!l)
            continue;
        const QRectF bloc = doc.documentLayout()->blockBoundingRect(b);
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString cible = it.fragment().charFormat().property(ProprieteLien).toString();
            if (cible.isEmpty())
                continue;
            const int debut = it.fragment().position() - b.position();
            const int fin = debut + it.fragment().length();
            for (int i = 0; i < l->lineCount(); ++i) {
                const QTextLine ligne = l->lineAt(i);
                const int a = std::max(debut, ligne.textStart());
                const int z = std::min(fin, ligne.textStart() + ligne.textLength());
                if (a >= z)
                    continue;
                const qreal x1 = ligne.cursorToX(a), x2 = ligne.cursorToX(z);
                const QRectF zone(bloc.left() + std::min(x1, x2), bloc.top() + ligne.y(), std::abs(x2 - x1),
                                  ligne.height());
                // A link's text and its page, in pieces of their own: one zone on the line.
                if (!zones.isEmpty() && zones.last().second == cible &&
                    zones.last().first.top() == zone.top() &&
                    std::abs(zones.last().first.right() - zone.left()) < 1)
                    zones.last().first |= zone;
                else
                    zones.append({zone, cible});
            }
        }
    }
    return zones;
}

// The first line of the text that a « ends or a » starts, when there is one: a no-break space was
// forgotten inside the marks.
QString guillemetSeul(const QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* l = b.layout();
        for (int i = 0; l && i < l->lineCount(); ++i) {
            const QTextLine ligne = l->lineAt(i);
            const QString texte = b.text().mid(ligne.textStart(), ligne.textLength()).trimmed();
            if (texte.endsWith(u'«') || texte.startsWith(u'»'))
                return texte;
        }
    }
    return {};
}

// Everything after a change moved (tables too, which the layout would leave in place otherwise): all of
// it laid out again at once, before anything is measured.
void relayout(QTextDocument& doc) {
    doc.markContentsDirty(0, doc.characterCount());
    (void)doc.documentLayout()->documentSize();
}

// A section's heading left at the foot of a page goes over to the next one, with what it introduces. True
// when it moved.
bool garderTitreAvecLaSuite(QTextDocument& doc, QTextBlock b, qreal hauteurPage) {
    QTextBlockFormat bf = b.blockFormat();
    if (bf.headingLevel() < 2 || (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
        return false;
    const QRectF r = doc.documentLayout()->blockBoundingRect(b);
    const qreal finPage = (std::floor(r.top() / hauteurPage) + 1) * hauteurPage;
    if (finPage - r.bottom() >= px(28))
        return false;
    bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    bf.setTopMargin(0);
    QTextCursor(b).setBlockFormat(bf);
    relayout(doc);
    return true;
}

// A paragraph that runs over a page break is drawn whole on both pages (the clip hides the other page's
// part, but the PDF still holds its text, met twice by a search, a copy or a screen reader): it is cut in
// two where the layout starts a page, the second part going on as the first did, without a number of its
// own in a list. The lines stay where they were.
void couperParagraphesAuxPages(QTextDocument& doc, qreal hauteurPage) {
    for (int tour = 0; tour < 500; ++tour) {
        bool coupe = false;
        for (QTextBlock b = doc.begin(); b.isValid() && !coupe; b = b.next()) {
            // (asked first: it lays the document out up to the block)
            const qreal haut = doc.documentLayout()->blockBoundingRect(b).top();
            QTextLayout* l = b.layout();
            if (!l || l->lineCount() < 2 || QTextCursor(b).currentTable())
                continue;
            // (a line the layout moved to a page starts on its break, give or take its rounding)
            const auto page = [&](const QTextLine& ligne) {
                return static_cast<int>(std::floor((haut + ligne.y() + 1) / hauteurPage));
            };
            const int pagePremiere = page(l->lineAt(0));
            for (int i = 1; i < l->lineCount() && !coupe; ++i) {
                const QTextLine ligne = l->lineAt(i);
                if (page(ligne) == pagePremiere)
                    continue;
                QTextBlockFormat suite = b.blockFormat();
                suite.setTopMargin(0);
                suite.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
                if (QTextList* liste = b.textList()) {
                    suite.clearProperty(QTextFormat::ObjectIndex); // out of the list: no number, no bullet
                    suite.setIndent(suite.indent() + liste->format().indent());
                }
                QTextBlockFormat debut = b.blockFormat();
                debut.setBottomMargin(0);
                QTextCursor cur(b);
                cur.setBlockFormat(debut);
                cur.setPosition(b.position() + ligne.textStart());
                const QTextCharFormat cf = cur.charFormat();
                cur.insertBlock(suite, cf);
                if (QTextList* liste = cur.block().textList())
                    liste->remove(cur.block());
                cur.setBlockFormat(suite);
                relayout(doc);
                coupe = true;
            }
        }
        if (!coupe)
            return;
    }
}

// The tables of a frame, its own and those within, in document order.
void tableaux(QTextFrame* cadre, QList<QTextTable*>& liste) {
    for (QTextFrame* enfant : cadre->childFrames()) {
        if (auto* t = qobject_cast<QTextTable*>(enfant))
            liste.append(t);
        tableaux(enfant, liste);
    }
}

// The columns of a table as the layout made them, in parts of its width: a table continued on the next
// page keeps them, whatever its rows there hold.
void figerColonnes(QTextDocument& doc, QTextTable* t) {
    QTextTableFormat tf = t->format();
    if (!tf.columnWidthConstraints().isEmpty())
        return;
    const QRectF cadre = doc.documentLayout()->frameBoundingRect(t);
    QList<qreal> bords;
    for (int c = 0; c < t->columns(); ++c)
        bords
            << doc.documentLayout()->blockBoundingRect(t->cellAt(0, c).firstCursorPosition().block()).left();
    bords << cadre.right();
    QList<QTextLength> largeurs;
    for (int c = 0; c < t->columns(); ++c)
        largeurs << QTextLength(QTextLength::PercentageLength,
                                100 * (bords[c + 1] - bords[c]) /
                                    std::max<qreal>(1, bords.last() - bords.first()));
    tf.setColumnWidthConstraints(largeurs);
    t->setFormat(tf);
}

// The table that continues `t` on the next page, when it follows it with nothing between.
QTextTable* suiteDe(QTextDocument& doc, QTextTable* t) {
    QList<QTextTable*> liste;
    tableaux(doc.rootFrame(), liste);
    const qsizetype i = liste.indexOf(t);
    if (i < 0 || i + 1 >= liste.size() || !liste[i + 1]->format().boolProperty(ProprieteSuite))
        return nullptr;
    QTextCursor entre(&doc);
    entre.setPosition(t->lastPosition() + 1);
    entre.setPosition(liste[i + 1]->firstPosition() - 1, QTextCursor::KeepAnchor);
    return entre.selectedText().trimmed().isEmpty() ? liste[i + 1] : nullptr;
}

// The cells of row `source` of `de` into row `cible` of `vers`, with their formats.
void copierLigne(QTextDocument& doc, QTextTable* de, int source, QTextTable* vers, int cible) {
    for (int c = 0; c < de->columns(); ++c) {
        const QTextTableCell cellule = de->cellAt(source, c);
        QTextCursor sel(&doc);
        sel.setPosition(cellule.firstPosition());
        sel.setPosition(cellule.lastPosition(), QTextCursor::KeepAnchor);
        QTextTableCell dans = vers->cellAt(cible, c);
        dans.setFormat(cellule.format());
        QTextCursor ecrire = dans.firstCursorPosition();
        ecrire.setBlockFormat(cellule.firstCursorPosition().blockFormat());
        ecrire.insertFragment(sel.selection());
    }
}

// The rows of `t` from `ligne` on go to the next page, with its columns, under a copy of its header rows:
// at the head of the table that continues it there already, or as a table of their own after it.
void couperTableau(QTextDocument& doc, QTextTable* t, int ligne) {
    figerColonnes(doc, t);
    const int lignes = t->rows(), entete = t->format().headerRowCount();
    QTextTable* suite = suiteDe(doc, t);
    if (suite) {
        suite->insertRows(entete, lignes - ligne);
    } else {
        QTextTableFormat tf = t->format();
        tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        tf.setProperty(ProprieteSuite, true);
        QTextCursor apres(&doc);
        apres.setPosition(t->lastPosition() + 1);
        suite = apres.insertTable(entete + lignes - ligne, t->columns(), tf);
        for (int r = 0; r < entete; ++r)
            copierLigne(doc, t, r, suite, r);
    }
    for (int r = ligne; r < lignes; ++r)
        copierLigne(doc, t, r, suite, entete + r - ligne);
    t->removeRows(ligne, lignes - ligne);
}

// A table row is read across: the layout may split it over a page break, a cell's lines on either page.
// Such a row starts the next page, whole, with the row before it when it is the last: no page holds one
// row of a table alone. A table whose first row would be split goes whole to the next page. True when the
// table changed (one change at a time: the layout is looked at again after each).
bool garderLignesDeTableauEntieres(QTextDocument& doc, QTextTable* t, qreal hauteurPage) {
    const auto page = [hauteurPage](qreal y) { return pageDe(y, hauteurPage); };
    // The pages of the first and the last line of row `r`.
    const auto pagesDeLaLigne = [&](int r) {
        int premiere = INT_MAX, derniere = INT_MIN;
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            for (QTextBlock b = cell.firstCursorPosition().block();
                 b.isValid() && b.position() <= cell.lastPosition(); b = b.next()) {
                const QRectF rect = doc.documentLayout()->blockBoundingRect(b);
                QTextLayout* l = b.layout();
                for (int i = 0; l && i < l->lineCount(); ++i) {
                    premiere = std::min(premiere, page(rect.top() + l->lineAt(i).y()));
                    derniere = std::max(derniere, page(rect.top() + l->lineAt(i).y()));
                }
            }
        }
        return std::pair(premiere, derniere);
    };
    const int entete = t->format().headerRowCount();
    const auto couper = [&](int r) {
        // The last row never goes alone, nor the first: a table that would keep one row goes whole, with
        // the heading just above it.
        if (r == t->rows() - 1 && r > entete)
            --r;
        if (r <= entete + 1) {
            QTextTableFormat tf = t->format();
            if (tf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                return false;
            QTextBlock avant = doc.findBlock(t->firstPosition() - 1);
            QTextBlockFormat bf = avant.blockFormat();
            if (avant.isValid() && bf.headingLevel() >= 2 && !QTextCursor(avant).currentTable()) {
                if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                    return false;
                bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                bf.setTopMargin(0);
                QTextCursor(avant).setBlockFormat(bf);
            } else {
                tf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                t->setFormat(tf);
            }
        } else {
            couperTableau(doc, t, r);
        }
        relayout(doc);
        return true;
    };
    for (int r = entete; r < t->rows(); ++r) {
        const auto [premiere, derniere] = pagesDeLaLigne(r);
        if (premiere == INT_MAX)
            continue;
        if (premiere != derniere)
            return couper(r);
        // A page break between two rows, which leaves the first or the last row alone.
        if (r > entete && premiere > pagesDeLaLigne(r - 1).second && (r == entete + 1 || r == t->rows() - 1))
            return couper(r);
    }
    // A table whose last row ends a page but whose frame runs on would leave the next page with nothing
    // but a copy of its header: its last rows go there, under that header.
    if (t->rows() - entete > 1) {
        const int derniere = pagesDeLaLigne(t->rows() - 1).second;
        const QRectF cadre = doc.documentLayout()->frameBoundingRect(t);
        if (derniere != INT_MIN && page(cadre.bottom() - 1) > derniere)
            return couper(t->rows() - 1);
    }
    return false;
}

// Headings kept with what follows them and tables cut between rows, from the top down: what lies above
// a change is laid out for good, so that a page break put there is never left where nothing needs it.
void garderEnsemble(QTextDocument& doc, qreal hauteurPage) {
    int depuis = 0;
    for (int tour = 0; tour < 1000; ++tour) {
        bool change = false;
        for (auto it = doc.rootFrame()->begin(); !it.atEnd() && !change; ++it) {
            if (auto* t = qobject_cast<QTextTable*>(it.currentFrame())) {
                if (t->lastPosition() >= depuis &&
                    (change = garderLignesDeTableauEntieres(doc, t, hauteurPage)))
                    depuis = t->firstPosition();
            } else if (const QTextBlock b = it.currentBlock(); b.isValid() && b.position() >= depuis) {
                if ((change = garderTitreAvecLaSuite(doc, b, hauteurPage)))
                    depuis = b.position();
            }
        }
        if (!change)
            return;
    }
}

// The table of contents: drawn when `p` is given; returns the number of pages it takes.
int sommaire(QPainter* p, QPdfWriter* writer, const QList<Entree>& entrees, const Textes& textes,
             int premierePage, QList<NavigationPdf::Lien>* liens = nullptr) {
    const qreal gauche = px(MargeGauche), droite = px(LargeurPage - MargeDroite);
    const qreal bas = px(HauteurPage - MargeBas);
    int pages = 1;
    qreal y = px(MargeHaut);
    const auto titre = [&] {
        if (p) {
            p->setFont(police(22, true));
            p->setPen(Encre);
            p->drawText(QRectF(gauche, y, droite - gauche, px(12)), Qt::AlignLeft | Qt::AlignTop,
                        textes.tableDesMatieres);
        }
        y += px(18);
    };
    const auto basDePage = [&] {
        p->setFont(police(9));
        p->setPen(Gris);
        p->drawText(QRectF(gauche, px(HauteurPage - HautBasDePage) - px(5), droite - gauche, px(6)),
                    Qt::AlignHCenter | Qt::AlignBottom, QString::number(premierePage + pages - 1));
    };
    if (p)
        basDePage();
    titre();
    for (const Entree& e : entrees) {
        const bool chapitre = e.niveau == 1;
        const qreal hauteur = px(chapitre ? 8.5 : 6.2);
        if (y + hauteur > bas) {
            ++pages;
            y = px(MargeHaut);
            if (p) {
                writer->newPage();
                basDePage();
            }
        }
        if (p) {
            const QFont f = police(chapitre ? 11.5 : 10, chapitre);
            p->setFont(f);
            p->setPen(chapitre ? Encre : Qt::black);
            const QFontMetricsF fm(f, writer);
            const qreal retrait = chapitre ? 0 : px(8);
            const qreal colonneNumero = chapitre ? px(8) : px(11);
            const QRectF ligne(gauche + retrait, y, droite - gauche - retrait, hauteur);
            const QString page = QString::number(e.page);
            const qreal largeurPage = fm.horizontalAdvance(page);
            const qreal debutTitre = ligne.left() + colonneNumero;
            const qreal place = droite - largeurPage - px(6) - debutTitre;
            const QString texte = fm.elidedText(e.titre, Qt::ElideRight, place);
            p->drawText(QRectF(ligne.left(), y, colonneNumero, hauteur), Qt::AlignLeft | Qt::AlignBottom,
                        e.numero);
            p->drawText(QRectF(debutTitre, y, place, hauteur), Qt::AlignLeft | Qt::AlignBottom, texte);
            p->drawText(QRectF(droite - largeurPage, y, largeurPage, hauteur),
                        Qt::AlignRight | Qt::AlignBottom, page);
            // Dotted leaders from the title to the number.
            const qreal debutPoints = debutTitre + fm.horizontalAdvance(texte) + px(2);
            const qreal finPoints = droite - largeurPage - px(2);
            const qreal pas = fm.horizontalAdvance(QStringLiteral(". "));
            QString points;
            for (qreal x = debutPoints; x + pas <= finPoints; x += pas)
                points += QStringLiteral(". ");
            p->setPen(Gris);
            p->drawText(QRectF(debutPoints, y, finPoints - debutPoints, hauteur),
                        Qt::AlignRight | Qt::AlignBottom, points.trimmed());
            // The whole line leads to its page.
            if (liens) {
                const qreal pt = 72 / Resolution;
                liens->append({premierePage + pages - 1,
                               QRectF(ligne.left() * pt, y * pt, ligne.width() * pt, hauteur * pt), e.page});
            }
        }
        y += hauteur;
    }
    return pages;
}

// The running header and the page number, on a portrait page or on a landscape one.
void enteteEtBasDePage(QPainter& p, const QString& gaucheEntete, const QString& droiteEntete, int page,
                       bool paysage = false) {
    const qreal gauche = px(paysage ? PaysageMargeCote : MargeGauche);
    const qreal droite = px(paysage ? HauteurPage - PaysageMargeCote : LargeurPage - MargeDroite);
    const qreal entete = px(paysage ? PaysageLigneEntete : LigneEntete);
    const qreal basDePage = px(paysage ? LargeurPage - PaysageHautBasDePage : HauteurPage - HautBasDePage);
    p.setPen(Gris);
    p.setFont(police(8.5));
    const QRectF ligne(gauche, entete - px(5), droite - gauche, px(5));
    p.drawText(ligne, Qt::AlignLeft | Qt::AlignBottom, gaucheEntete);
    p.drawText(ligne, Qt::AlignRight | Qt::AlignBottom, droiteEntete);
    p.setPen(QPen(QColor(190, 196, 208), px(0.25)));
    p.drawLine(QPointF(gauche, entete + px(1.5)), QPointF(droite, entete + px(1.5)));
    p.setPen(Gris);
    p.setFont(police(9));
    p.drawText(QRectF(gauche, basDePage - px(5), droite - gauche, px(6)), Qt::AlignHCenter | Qt::AlignBottom,
               QString::number(page));
}

// A landscape page of a chapter: its picture at its resolution in the middle of the text's place, its
// caption under it. The pages after it are portrait again.
void dessinerPlanche(QPainter& p, QPdfWriter& writer, const Planche& planche, const QString& entete,
                     const QString& chapitre, int page) {
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    enteteEtBasDePage(p, entete, chapitre, page, true);
    const QSizeF taille = QSizeF(planche.image.size()) * (Resolution / ResolutionPhotos);
    const QRectF place(px(PaysageMargeCote), px(PaysageMargeHaut), px(HauteurPage - 2 * PaysageMargeCote),
                       px(LargeurPage - PaysageMargeHaut - PaysageMargeBas - PaysagePlaceLegende));
    const QRectF image(place.left() + (place.width() - taille.width()) / 2,
                       place.top() + (place.height() - taille.height()) / 2, taille.width(), taille.height());
    p.drawImage(image, planche.image);
    p.setPen(Gris);
    p.setFont(police(9, false, true));
    p.drawText(QRectF(place.left(), image.bottom() + px(1.5), place.width(), px(6)),
               Qt::AlignHCenter | Qt::AlignTop, planche.legende);
    writer.setPageOrientation(QPageLayout::Portrait);
}

// One chapter laid out alone: its text, its pictures and its links (their pages as `pages` gives them),
// its pages.
bool mettreEnPage(const Chapitre& chapitre, int numero, const QString& dossierPhotos, const Textes& textes,
                  const QHash<QString, QString>& cles, const QHash<QString, int>& pages, QPdfWriter& writer,
                  QHash<QString, QImage>& images, ChapitreMisEnPage& c, QString* erreur) {
    const QSizeF corps(px(LargeurPage - MargeGauche - MargeDroite), px(HauteurPage - MargeHaut - MargeBas));
    c.doc = std::make_unique<QTextDocument>();
    QTextDocument& doc = *c.doc;
    doc.setDefaultFont(police(10));
    doc.setDocumentMargin(0);
    QTextOption option = doc.defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    doc.setDefaultTextOption(option);
    // The text holds no HTML: a "<Nom>" is text, not a tag that would swallow what follows.
    doc.setMarkdown(chapitre.markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub |
                                                                       QTextDocument::MarkdownNoHTML));
    formaterParagraphes(doc);
    formaterTitres(doc, c, numero);
    if (c.titre.isEmpty())
        return poserErreur(erreur, QStringLiteral("%1: no \"# \" title").arg(chapitre.fichier));
    formaterTableaux(doc.rootFrame());
    if (!poserLiens(doc, cles, pages, textes, chapitre.fichier, erreur) ||
        !poserPhotos(doc, c, dossierPhotos, chapitre.fichier, textes, pages, images, erreur))
        return false;
    doc.documentLayout()->setPaintDevice(&writer);
    doc.setPageSize(corps);
    garderEnsemble(doc, corps.height());
    couperParagraphesAuxPages(doc, corps.height());
    c.pages = doc.pageCount();
    for (Planche& p : c.planches)
        p.pageRenvoi = pageDe(doc.documentLayout()->blockBoundingRect(p.renvoi).top(), corps.height());
    // (a table's outer border may stand a hair beyond the text, as the border's own half width)
    if (doc.documentLayout()->documentSize().width() > corps.width() + px(0.5))
        return poserErreur(erreur, QStringLiteral("%1: text runs over the right margin (%2 mm too wide)")
                                       .arg(chapitre.fichier)
                                       .arg((doc.documentLayout()->documentSize().width() - corps.width()) *
                                                25.4 / Resolution,
                                            0, 'f', 1));
    if (const QString ligne = guillemetSeul(doc); !ligne.isEmpty())
        return poserErreur(erreur,
                           QStringLiteral("%1: a « ends a line or a » starts one (a no-break space is "
                                          "missing inside the marks): \"%2\"")
                               .arg(chapitre.fichier, ligne));
    return true;
}

// The letter an index term is filed under: "É" under "E".
QChar lettreIndex(const QString& terme) {
    const QString base = terme.left(1).normalized(QString::NormalizationForm_D).toUpper();
    return base.isEmpty() ? QChar() : base.at(0);
}

} // namespace

Textes textes(const QString& langue) {
    const QString version = QStringLiteral(DORVANE_VERSION_STRING);
    if (langue.compare(QLatin1String("NL"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Dorvane"),
                QStringLiteral("Gebruikershandleiding"),
                QStringLiteral("Inhoud"),
                QStringLiteral("Versie %1").arg(version),
                QStringLiteral("Trefwoordenlijst"),
                QStringLiteral("\u00A0(blz.\u00A0%1)"),
                QStringLiteral("%1: zie blz.\u00A0%2 (liggende pagina)")};
    return {QStringLiteral("Dorvane"),
            QStringLiteral("Manuel d'utilisation"),
            QStringLiteral("Table des matières"),
            QStringLiteral("Version %1").arg(version),
            QStringLiteral("Index"),
            QStringLiteral("\u00A0(p.\u00A0%1)"),
            QStringLiteral("%1 : voir p.\u00A0%2 (page en largeur)")};
}

QString cle(const QString& titre) {
    QString k;
    bool tiret = false;
    for (const QChar c : titre.toLower()) {
        if (!c.isLetterOrNumber()) {
            tiret = true;
            continue;
        }
        if (tiret && !k.isEmpty())
            k += u'-';
        k += c;
        tiret = false;
    }
    return k;
}

QList<Chapitre> lireChapitres(const QString& dossier, QString* erreur) {
    QList<Chapitre> chapitres;
    const QDir d(dossier);
    for (const QString& nom : d.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name)) {
        QFile f(d.filePath(nom));
        if (!f.open(QIODevice::ReadOnly)) {
            poserErreur(erreur, QStringLiteral("cannot read %1").arg(f.fileName()));
            return {};
        }
        chapitres.append({f.fileName(), QString::fromUtf8(f.readAll())});
    }
    if (chapitres.isEmpty())
        poserErreur(erreur, QStringLiteral("no chapter (*.md) in %1").arg(dossier));
    return chapitres;
}

QList<Terme> lireIndex(const QString& dossier, QString* erreur) {
    QFile f(QDir(dossier).filePath(QStringLiteral("index.txt")));
    QList<Terme> termes;
    if (!f.open(QIODevice::ReadOnly))
        return termes;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (l.trimmed().isEmpty())
            continue;
        const QStringList parties = l.split(u'|');
        Terme t;
        t.terme = parties.value(0).trimmed();
        t.variantes << t.terme;
        for (const QString& v : parties.value(1).split(u',', Qt::SkipEmptyParts))
            if (!v.trimmed().isEmpty())
                t.variantes << v.trimmed();
        for (const QString& c : parties.value(2).split(u',', Qt::SkipEmptyParts))
            if (!c.trimmed().isEmpty())
                t.cibles << c.trimmed();
        if (t.terme.isEmpty() || t.cibles.isEmpty()) {
            poserErreur(erreur, QStringLiteral("%1: \"%2\" names no title to lead to").arg(f.fileName(), l));
            return {};
        }
        termes << t;
    }
    std::sort(termes.begin(), termes.end(), [](const Terme& a, const Terme& b) {
        return QString::localeAwareCompare(a.terme, b.terme) < 0;
    });
    return termes;
}

bool ecrire(const QList<Chapitre>& chapitres, const QString& dossierPhotos, const Textes& textes,
            const QString& pdf, QList<Entree>* sommaireFait, QString* erreur, const QList<Terme>& index) {
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    const QString provisoire = pdf + QStringLiteral(".part");
    QPdfWriter writer(provisoire);
    writer.setResolution(static_cast<int>(Resolution));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // What dorvane-setup recognises a shipped manual by.
    writer.setTitle(ManuelLivre::DebutTitre + textes.sousTitre);
    writer.setCreator(ManuelLivre::Createur);

    const QSizeF corps(px(LargeurPage - MargeGauche - MargeDroite), px(HauteurPage - MargeHaut - MargeBas));
    const QHash<QString, QString> cles = clesDesTitres(chapitres);
    for (const Terme& t : index)
        for (const QString& c : t.cibles)
            if (cles.value(c).isEmpty())
                return poserErreur(erreur,
                                   QStringLiteral("index: \"%1\" leads to \"%2\", which is no title, or "
                                                  "the title of several sections")
                                       .arg(t.terme, c));

    // Every chapter laid out alone, its links given the pages of the layout before, until they are the
    // pages the layout gives (a page number written in may move what follows).
    std::vector<ChapitreMisEnPage> mis;
    QHash<QString, QImage> images;
    QHash<QString, int> pages;
    QList<Entree> entrees;
    int pageIndex = 0;
    const auto haut = [](const ChapitreMisEnPage& c, const QTextBlock& b) {
        return c.doc->documentLayout()->blockBoundingRect(b).top();
    };
    for (int tour = 0;; ++tour) {
        mis.clear();
        for (int i = 0; i < chapitres.size(); ++i) {
            ChapitreMisEnPage c;
            if (!mettreEnPage(chapitres[i], i + 1, dossierPhotos, textes, cles, pages, writer, images, c,
                              erreur))
                return false;
            mis.push_back(std::move(c));
        }
        entrees.clear();
        for (const ChapitreMisEnPage& c : mis)
            for (const auto& e : c.entrees)
                entrees.append(e.first);
        if (!index.isEmpty())
            entrees.append(Entree{1, QString(), textes.index, 0});
        // The title page, the table of contents, the chapters one after another.
        int page = 2 + sommaire(nullptr, &writer, entrees, textes, 2);
        QHash<QString, int> faites;
        for (ChapitreMisEnPage& c : mis) {
            c.premierePage = page;
            for (const Titre& t : c.titres)
                faites.insert(t.cle, c.pageImprimee(pageDe(haut(c, t.bloc), corps.height())));
            for (int k = 0; k < c.planches.size(); ++k)
                faites.insert(c.planches[k].cle, c.pagePlanche(k));
            page += c.pagesImprimees();
        }
        pageIndex = page;
        if (faites == pages)
            break;
        if (tour == 5)
            return poserErreur(erreur, QStringLiteral("the pages the links give do not settle"));
        pages = faites;
    }
    entrees.clear();
    for (const ChapitreMisEnPage& c : mis)
        for (auto [e, bloc] : c.entrees) {
            e.page = c.pageImprimee(pageDe(haut(c, bloc), corps.height()));
            entrees.append(e);
        }
    if (!index.isEmpty())
        entrees.append(Entree{1, QString(), textes.index, pageIndex});

    // The index: each term's pages, those of the chapters or sections that treat it first (from a title to
    // the next of its level or above, its landscape pages with it), then the other pages that name it.
    constexpr int AutresPages = 10;
    struct LigneIndex {
        QString terme;
        QList<QPair<int, int>> traitees;
        QList<int> autres;
    };
    QList<LigneIndex> lignesIndex;
    for (const Terme& t : index) {
        LigneIndex ligne{t.terme, {}, {}};
        for (const QString& cible : t.cibles) {
            const QString k = cles.value(cible);
            for (const ChapitreMisEnPage& c : mis)
                for (int i = 0; i < c.titres.size(); ++i) {
                    if (c.titres[i].cle != k)
                        continue;
                    const QTextBlock bloc = c.titres[i].bloc;
                    int fin = c.pages - 1, finPosition = INT_MAX;
                    for (int j = i + 1; j < c.titres.size(); ++j)
                        if (c.titres[j].niveau <= c.titres[i].niveau) {
                            fin = pageDe(haut(c, c.titres[j].bloc) - 2, corps.height());
                            finPosition = c.titres[j].bloc.position();
                            break;
                        }
                    int derniere = c.pageImprimee(fin);
                    for (int p = 0; p < c.planches.size(); ++p)
                        if (c.planches[p].renvoi.position() > bloc.position() &&
                            c.planches[p].renvoi.position() < finPosition)
                            derniere = std::max(derniere, c.pagePlanche(p));
                    ligne.traitees.append({c.pageImprimee(pageDe(haut(c, bloc), corps.height())), derniere});
                }
        }
        // (a section within a chapter given too says nothing more)
        QList<QPair<int, int>> distinctes;
        for (const auto& r : ligne.traitees)
            if (std::none_of(ligne.traitees.begin(), ligne.traitees.end(),
                             [&r](const QPair<int, int>& autre) {
                                 return autre != r && autre.first <= r.first && r.second <= autre.second;
                             }) &&
                !distinctes.contains(r))
                distinctes << r;
        ligne.traitees = distinctes;
        const auto traitee = [&ligne](int n) {
            return std::any_of(ligne.traitees.begin(), ligne.traitees.end(),
                               [n](const QPair<int, int>& r) { return n >= r.first && n <= r.second; });
        };
        for (const ChapitreMisEnPage& c : mis)
            for (const QString& v : t.variantes) {
                QTextCursor cur(c.doc.get());
                while (!(cur = c.doc->find(v, cur, QTextDocument::FindWholeWords)).isNull()) {
                    const QTextBlock b = cur.block();
                    const QTextLine l = b.layout()->lineForTextPosition(cur.selectionStart() - b.position());
                    const int n =
                        c.pageImprimee(pageDe(haut(c, b) + (l.isValid() ? l.y() : 0), corps.height()));
                    if (!traitee(n) && !ligne.autres.contains(n))
                        ligne.autres << n;
                }
            }
        std::sort(ligne.autres.begin(), ligne.autres.end());
        ligne.autres = ligne.autres.mid(0, AutresPages);
        lignesIndex << ligne;
    }

    QPainter p(&writer);
    if (!p.isActive())
        return poserErreur(erreur, QStringLiteral("cannot write %1").arg(pdf));
    // The windows' pictures without the blur of JPEG: their text is what the reader looks for.
    p.setRenderHint(QPainter::LosslessImageRendering);
    // Title page.
    {
        const qreal gauche = px(MargeGauche), largeur = px(LargeurPage - MargeGauche - MargeDroite);
        p.setPen(Encre);
        p.setFont(police(40, true));
        p.drawText(QRectF(gauche, px(95), largeur, px(20)), Qt::AlignHCenter | Qt::AlignBottom, textes.titre);
        p.setFont(police(22));
        p.drawText(QRectF(gauche, px(120), largeur, px(14)), Qt::AlignHCenter | Qt::AlignTop,
                   textes.sousTitre);
        p.setPen(QPen(QColor(0, 143, 213), px(0.8)));
        p.drawLine(QPointF(gauche + largeur * 0.3, px(140)), QPointF(gauche + largeur * 0.7, px(140)));
        p.setPen(Gris);
        p.setFont(police(12));
        p.drawText(QRectF(gauche, px(146), largeur, px(10)), Qt::AlignHCenter | Qt::AlignTop, textes.version);
    }
    writer.newPage();
    QList<NavigationPdf::Lien> liens;
    sommaire(&p, &writer, entrees, textes, 2, &liens);
    const QString entete = textes.titre + QStringLiteral(" — ") + textes.sousTitre;
    const qreal pt = 72 / Resolution;
    for (const ChapitreMisEnPage& c : mis) {
        const QString titre = c.numero + QStringLiteral("  ") + c.titre;
        const QList<QPair<QRectF, QString>> zones = zonesDesLiens(*c.doc);
        for (int i = 0; i < c.pages; ++i) {
            writer.newPage();
            enteteEtBasDePage(p, entete, titre, c.pageImprimee(i));
            p.save();
            p.translate(px(MargeGauche), px(MargeHaut) - i * corps.height());
            // The layout puts each line wholly on one page, the next page's first line starting on the
            // break itself: the clip stops short of both breaks, or that line would be drawn (and clipped)
            // on both pages, and searched, copied and read aloud twice.
            const qreal marge = 0.5;
            c.doc->drawContents(
                &p, QRectF(0, i * corps.height() + marge, corps.width(), corps.height() - 2 * marge));
            p.restore();
            for (const auto& [zone, cible] : zones)
                if (pageDe(zone.top(), corps.height()) == i)
                    liens.append({c.pageImprimee(i),
                                  QRectF((px(MargeGauche) + zone.left()) * pt,
                                         (px(MargeHaut) + zone.top() - i * corps.height()) * pt,
                                         zone.width() * pt, zone.height() * pt),
                                  pages.value(cible)});
            for (int k = 0; k < c.planches.size(); ++k)
                if (c.planches[k].pageRenvoi == i)
                    dessinerPlanche(p, writer, c.planches[k], entete, titre, c.pagePlanche(k));
        }
    }
    if (!index.isEmpty()) {
        const qreal gauche = px(MargeGauche), droite = px(LargeurPage - MargeDroite);
        const qreal hauteur = px(5.6), bas = px(HauteurPage - MargeBas);
        const qreal colonneNumeros = gauche + px(62);
        int n = pageIndex;
        qreal y = bas;
        bool premiere = true;
        QChar lettre;
        const QFont normale = police(10), grasse = police(10, true);
        const QFontMetricsF fm(normale, &writer), fmGras(grasse, &writer);
        const auto nouvelleLigne = [&](qreal avant) {
            y += avant;
            if (y + hauteur <= bas)
                return;
            writer.newPage();
            enteteEtBasDePage(p, entete, textes.index, n++);
            y = px(MargeHaut);
            if (premiere) {
                p.setFont(police(20, true));
                p.setPen(Encre);
                p.drawText(QRectF(gauche, y, droite - gauche, px(10)), Qt::AlignLeft | Qt::AlignTop,
                           textes.index);
                y += px(16);
                premiere = false;
            }
        };
        for (const LigneIndex& l : lignesIndex) {
            // A letter's terms under the letter.
            if (const QChar initiale = lettreIndex(l.terme); initiale != lettre) {
                nouvelleLigne(lettre.isNull() ? 0 : px(2.5));
                nouvelleLigne(hauteur); // with its first term, on the same page
                y -= hauteur;
                lettre = initiale;
                p.setFont(police(11, true));
                p.setPen(Encre);
                p.drawText(QRectF(gauche, y, droite - gauche, hauteur), Qt::AlignLeft | Qt::AlignBottom,
                           QString(lettre));
                y += hauteur;
            }
            nouvelleLigne(0);
            p.setFont(normale);
            p.setPen(Qt::black);
            p.drawText(QRectF(gauche, y, colonneNumeros - gauche - px(2), hauteur),
                       Qt::AlignLeft | Qt::AlignBottom,
                       fm.elidedText(l.terme, Qt::ElideRight, colonneNumeros - gauche - px(2)));
            // The numbers after the term, each leading to its page: the pages that treat it in bold, a run
            // of them as "31–33".
            QList<std::tuple<QString, int, bool>> numeros;
            for (const auto& [debut, fin] : l.traitees)
                numeros.append(
                    {debut == fin ? QString::number(debut) : QStringLiteral("%1–%2").arg(debut).arg(fin),
                     debut, true});
            for (const int a : l.autres)
                numeros.append({QString::number(a), a, false});
            qreal x = colonneNumeros;
            for (int i = 0; i < numeros.size(); ++i) {
                const auto& [texte, cible, gras] = numeros[i];
                const QString numero = texte + (i + 1 < numeros.size() ? QStringLiteral(",") : QString());
                const qreal largeur = (gras ? fmGras : fm).horizontalAdvance(numero);
                if (x + largeur > droite) {
                    nouvelleLigne(hauteur);
                    x = colonneNumeros + px(4);
                }
                p.setFont(gras ? grasse : normale);
                p.setPen(Qt::black);
                p.drawText(QRectF(x, y, largeur + px(1), hauteur), Qt::AlignLeft | Qt::AlignBottom, numero);
                liens.append({n - 1, QRectF(x * pt, y * pt, largeur * pt, hauteur * pt), cible});
                x += largeur + fm.horizontalAdvance(QStringLiteral(" "));
            }
            y += hauteur;
        }
    }
    p.end();
    QList<NavigationPdf::Signet> signets;
    for (const Entree& e : entrees)
        signets.append(
            {e.niveau, e.numero.isEmpty() ? e.titre : e.numero + QStringLiteral("  ") + e.titre, e.page});
    if (!NavigationPdf::ajouter(provisoire, signets, liens, erreur))
        return false;
    if (QFile::exists(pdf) && !QFile::remove(pdf))
        return poserErreur(erreur, QStringLiteral("cannot replace %1").arg(pdf));
    if (!QFile::rename(provisoire, pdf))
        return poserErreur(erreur, QStringLiteral("cannot write %1").arg(pdf));
    if (sommaireFait)
        *sommaireFait = entrees;
    return true;
}

} // namespace LivreManuel
