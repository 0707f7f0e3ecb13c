#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// What Qt's PDF writer cannot write, added to the written file with libqpdf (Debian's libqpdf-dev, a
// maintained library that reads and rewrites any PDF without touching what it does not change): the
// bookmarks a viewer shows beside the pages, and links from the table of contents to the pages.
namespace NavigationPdf {

struct Signet {
    int niveau = 1; // 1: a chapter; 2: a section of the chapter before it
    QString titre;
    int page = 0; // 1 for the first page
};

struct Lien {
    int page = 0;     // the page that holds it, 1 for the first
    QRectF zone;      // in points from the page's top left corner
    int versPage = 0; // the page it goes to
};

// Rewrites `pdf` with the bookmarks and the links; its information dictionary stays as it was (dorvane-setup
// reads it). False with a message when the file cannot be read or written, or a page is out of range.
bool ajouter(const QString& pdf, const QList<Signet>& signets, const QList<Lien>& liens, QString* erreur);

} // namespace NavigationPdf
