#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user manual as a PDF: a title page, a table of contents with page numbers, then one chapter per
// Markdown file (read by QTextDocument), numbered, each starting on a new page, under a header with the
// manual's and the chapter's titles and over a footer with the page number; A4 with margins; last, an
// index of the terms given, each leading first to the pages that treat it, then to its other mentions.
//
// Pictures: "![Caption](shots/NAME.png#PART "MARKERS")". PART, when given, is the part of the picture shown:
// "x,y,w,h" in its pixels, or "@A+B" the controls A and B with a narrow margin, named as NAME.controles
// names them ("DataGrid1/12": a table down to its 12th row; "DataGrid1|5": across to its 5th column;
// "DataGrid1/12|5" both; "DataGrid1|5-5" the fifth column alone). MARKERS, when given, are controls of
// the picture, numbered 1, 2… on it in that order; "<", "^" or ">" after a name puts its marker left of
// the control, on its top left corner or right of it, where it would hide its text. A picture is shown at 110
// pixels per inch, never more: one wider than the text, or taller than the page, gets a landscape page of its
// own after the page that names it, which says where it is; one that fits neither stops the build.
//
// Links: "[text](#title)" leads to the chapter or section of that title (lower case, each run of what is
// neither letter nor digit a "-"; "chapter/section" where several chapters have the section), and the
// text gets the page after it.
namespace LivreManuel {

// The texts the builder adds around the chapters, in the manual's language.
struct Textes {
    QString titre;            // "Dorvane"
    QString sousTitre;        // "Manuel d'utilisation"
    QString tableDesMatieres; // "Table des matières"
    QString version;          // "Version 1.0.0"
    QString index;            // "Index"
    QString renvoiPage;       // " (p. %1)", after a link's text
    QString renvoiPlanche;    // "%1: page %2, landscape", where a landscape picture is named
};

// The builder's texts for a language ("FR", "NL"); French for any other.
Textes textes(const QString& langue);

struct Chapitre {
    QString fichier;  // the Markdown file, for messages
    QString markdown; // its text: one "# " title, "## " sections
};

// One line of the table of contents: a chapter (niveau 1) or a section (niveau 2).
struct Entree {
    int niveau = 1;
    QString numero; // "3", "3.2"
    QString titre;
    int page = 0; // as printed in the footers: the title page is page 1
};

// A term of the index: the words that name it in the text, and the chapters or sections that treat it
// (as a link names them, without its "#").
struct Terme {
    QString terme;
    QStringList variantes; // the term itself first
    QStringList cibles;
};

// The chapters of a language's folder, in file-name order (every "*.md").
QList<Chapitre> lireChapitres(const QString& dossier, QString* erreur);

// The index of a language's folder ("index.txt", none when it is missing), in alphabetical order: one
// term a line, "Term | variant, variant | title, title" (variants may be left out: "Term | | title").
// Empty when a line has no title to lead to, with the line in `erreur`.
QList<Terme> lireIndex(const QString& dossier, QString* erreur = nullptr);

// The key of a title for a link: "Sites et Services" -> "sites-et-services".
QString cle(const QString& titre);

// Writes the PDF. A picture's name "shots/NAME.png" is read from `dossierPhotos` (NAME.png, NAME.controles).
// False, with a message naming the chapter, when a chapter has no title, a picture, a part or a marker is
// missing, a picture fits no page, a link or an index term leads nowhere, a « ends a line or a » starts
// one, or its text would run over the margin.
bool ecrire(const QList<Chapitre>& chapitres, const QString& dossierPhotos, const Textes& textes,
            const QString& pdf, QList<Entree>* sommaire, QString* erreur, const QList<Terme>& index = {});

} // namespace LivreManuel
