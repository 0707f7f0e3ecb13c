/*
 * Adds bookmarks and page links to a PDF that is already written, using libqpdf, then writes the
 * file back in place. `ajouter` checks every page number and builds the outline items, grouping
 * each level-2 bookmark under the chapter before it. `chainer` links those items into the outline,
 * and one /Link annotation is added to the page that holds each link. The result goes to a ".nav"
 * file beside the PDF, which replaces the original only after libqpdf has written it without an
 * exception.
 */
#include "manuel/NavigationPdf.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <vector>

namespace NavigationPdf {

namespace {

// Pages are counted from 1, so page 3 uses pages[2]; the result is an explicit destination showing
// the whole page.
QPDFObjectHandle destination(const std::vector<QPDFPageObjectHelper>& pages, int page) {
    QPDFObjectHandle d = QPDFObjectHandle::newArray();
    d.appendItem(pages.at(static_cast<size_t>(page - 1)).getObjectHandle());
    d.appendItem(QPDFObjectHandle::newName("/Fit"));
    return d;
}

// Links `items` as the children of `parent` in the outline.
void chainer(QPDFObjectHandle parent, const std::vector<QPDFObjectHandle>& items) {
    // An empty list leaves the parent without /First and /Last, which keeps a chapter with no
    // sections a plain entry.
    if (items.empty())
        return;
    // Siblings are linked both ways; the first item gets no /Prev and the last no /Next.
    for (size_t i = 0; i < items.size(); ++i) {
        QPDFObjectHandle item = items[i];
        item.replaceKey("/Parent", parent);
        if (i > 0)
            item.replaceKey("/Prev", items[i - 1]);
        if (i + 1 < items.size())
            item.replaceKey("/Next", items[i + 1]);
    }
    parent.replaceKey("/First", items.front());
    parent.replaceKey("/Last", items.back());
}

} // namespace

bool ajouter(const QString& pdf, const QList<Signet>& signets, const QList<Lien>& liens, QString* erreur) {
    const QString provisoire = pdf + QStringLiteral(".nav");
    try {
        QPDF q;
        q.processFile(QFile::encodeName(pdf).constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(q).getAllPages();
        // A page below 1 or past the last one throws, and the catch below turns that into the
        // message: with 10 pages, page 11 fails.
        const auto verifier = [&pages](int page) {
            if (page < 1 || static_cast<size_t>(page) > pages.size())
                throw std::runtime_error("page " + std::to_string(page) + " out of range");
        };
        QPDFObjectHandle racine = q.getRoot();

        QPDFObjectHandle plan = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Outlines >>"));
        std::vector<QPDFObjectHandle> chapitres;
        std::vector<std::vector<QPDFObjectHandle>> sections;
        for (const Signet& s : signets) {
            verifier(s.page);
            QPDFObjectHandle item = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(s.titre.toStdString()));
            item.replaceKey("/Dest", destination(pages, s.page));
            // A section before any chapter becomes a chapter itself, so sections[i] always exists
            // and holds the sections of chapitres[i].
            if (s.niveau <= 1 || chapitres.empty()) {
                chapitres.push_back(item);
                sections.emplace_back();
            } else {
                sections.back().push_back(item);
            }
        }
        chainer(plan, chapitres);
        for (size_t i = 0; i < chapitres.size(); ++i) {
            chainer(chapitres[i], sections[i]);
            // Closed: the reader opens the chapter that interests him.
            if (!sections[i].empty())
                chapitres[i].replaceKey(
                    "/Count", QPDFObjectHandle::newInteger(-static_cast<long long>(sections[i].size())));
        }
        // Only the chapters count as visible, because each section list is closed: 5 chapters with
        // 12 sections give a /Count of 5.
        plan.replaceKey("/Count", QPDFObjectHandle::newInteger(static_cast<long long>(chapitres.size())));
        racine.replaceKey("/Outlines", plan);
        // The viewer opens with the bookmarks panel shown.
        racine.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));

        for (const Lien& l : liens) {
            verifier(l.page);
            verifier(l.versPage);
            QPDFPageObjectHelper page = pages.at(static_cast<size_t>(l.page - 1));
            // Zones are measured from the top left corner, while PDF measures from the bottom, so
            // y is flipped against the media box's top: with a top of 842, a zone from 100 to 115
            // becomes 727 to 742.
            const QPDFObjectHandle::Rectangle boite = page.getMediaBox().getArrayAsRectangle();
            const double haut = boite.ury;
            QPDFObjectHandle annotation = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
            annotation.replaceKey(
                "/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                             l.zone.left(), haut - l.zone.bottom(), l.zone.right(), haut - l.zone.top())));
            // A zero border draws no frame around the link.
            annotation.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
            annotation.replaceKey("/Dest", destination(pages, l.versPage));
            QPDFObjectHandle objet = page.getObjectHandle();
            // Annotations the page already has are kept; the array is only created when the page
            // has none.
            if (!objet.getKey("/Annots").isArray())
                objet.replaceKey("/Annots", QPDFObjectHandle::newArray());
            objet.getKey("/Annots").appendItem(annotation);
        }

        // Writing to the ".nav" file first leaves the original untouched when anything fails.
        QPDFWriter w(q, QFile::encodeName(provisoire).constData());
        // Every object stays readable as it was, the information dictionary among them.
        w.setObjectStreamMode(qpdf_o_disable);
        w.setStreamDataMode(qpdf_s_preserve);
        w.write();
    } catch (const std::exception& e) {
        // A partly written ".nav" file is removed.
        QFile::remove(provisoire);
        if (erreur)
            *erreur =
                QStringLiteral("%1: bookmarks and links: %2").arg(pdf, QString::fromStdString(e.what()));
        return false;
    }
    // The original is removed first, so the rename does not collide with an existing file.
    if (!QFile::remove(pdf) || !QFile::rename(provisoire, pdf)) {
        if (erreur)
            *erreur = QStringLiteral("cannot write %1").arg(pdf);
        return false;
    }
    return true;
}

} // namespace NavigationPdf
