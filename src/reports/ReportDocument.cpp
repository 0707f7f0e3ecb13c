/*
 * Holds a printed report as a display list in twips: pages of items whose style is an index into
 * shared tables of fonts, pen widths, colours and images. A builder fills the tables through the
 * index methods and places items with add, and the pages are then painted onto any painter or
 * written to a PDF. Table indices stay valid because entries are only appended. setPage must give
 * a non-empty size before painting, since paintPage draws nothing while the page size is empty.
 */
#include "reports/ReportDocument.h"

#include "common/EchecEcriture.h"
#include "common/ErreurExecution.h"
#include "reports/Progression.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <limits>

void ReportDocument::setPage(const QSizeF& sizeTwips, bool landscape) {
    m_pageSize = sizeTwips;
    m_landscape = landscape;
}

// Linear search by equality, so a font used on every line is stored once and each item keeps a
// small index.
int ReportDocument::fontIndex(const QFont& font) {
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts.at(i) == font)
            return i;
    m_fonts.append(font);
    return static_cast<int>(m_fonts.size() - 1);
}

int ReportDocument::penIndex(float widthTwips) {
    const qsizetype i = m_pens.indexOf(widthTwips);
    if (i >= 0)
        return static_cast<int>(i);
    m_pens.append(widthTwips);
    return static_cast<int>(m_pens.size() - 1);
}

int ReportDocument::colorIndex(const QColor& color) {
    const qsizetype i = m_colors.indexOf(color);
    if (i >= 0)
        return static_cast<int>(i);
    m_colors.append(color);
    return static_cast<int>(m_colors.size() - 1);
}

int ReportDocument::addImage(const QImage& image) {
    // Caps the table so that every index fits a quint16 (0 to 65535); beyond that the caller gets
    // -1 and must not place the picture.
    if (m_images.size() > std::numeric_limits<quint16>::max())
        return -1;
    m_images.append(image);
    return static_cast<int>(m_images.size() - 1);
}

int ReportDocument::add(ReportItem item) {
    // The first item opens the first page, so a builder needs no explicit newPage before it.
    if (m_pages.isEmpty())
        newPage();
    m_pages.last().append(std::move(item));
    return static_cast<int>(m_pages.last().size() - 1);
}

void ReportDocument::paintPage(QPainter& painter, int page, const QRectF& target) const {
    // An empty page size would divide by zero in the scale below.
    if (page < 0 || page >= m_pages.size() || m_pageSize.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_pageSize.width(), target.height() / m_pageSize.height());
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    // -1 matches no index, so the first text and the first line or box each set their font or pen.
    int font = -1;
    int pen = -1;
    for (const ReportItem& it : m_pages.at(page)) {
        if (it.kind == ReportItem::Kind::Text) {
            if (it.style != font) {
                font = it.style;
                painter.setFont(m_fonts.at(font));
                // Text resets the pen to plain black, which drops the width, so the next line or
                // box must set its pen again.
                pen = -1;
                painter.setPen(Qt::black);
            }
            painter.drawText(QPointF(it.x, it.y), it.text);
            continue;
        }
        if (it.kind == ReportItem::Kind::Fill) {
            painter.fillRect(QRectF(it.x, it.y, it.w, it.h), m_colors.at(it.style));
            continue;
        }
        if (it.kind == ReportItem::Kind::Picture) {
            painter.drawImage(QRectF(it.x, it.y, it.w, it.h), m_images.at(it.style));
            continue;
        }
        // Only Line and Box items reach this point; their style indexes the pen widths.
        if (it.style != pen) {
            pen = it.style;
            QPen p(Qt::black);
            p.setWidthF(m_pens.at(pen));
            painter.setPen(p);
        }
        // w and h are the end point's offsets, so a horizontal rule has h 0.
        if (it.kind == ReportItem::Kind::Line)
            painter.drawLine(QPointF(it.x, it.y), QPointF(it.x + it.w, it.y + it.h));
        else
            painter.drawRect(QRectF(it.x, it.y, it.w, it.h));
    }
    painter.restore();
}

void ReportDocument::writePdf(const QString& path, const QString& title, Progression* progression) const {
    const QString source = QStringLiteral("ReportDocument");
    // Written beside the chosen file and put in its place once whole: a full disk or an interruption
    // leaves no truncated PDF, and an older file stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ErreurExecution(ErreurExecution::PathFileAccess, EchecEcriture::message(file), source);
    QPdfWriter writer(&file);
    // One device unit per twip: the display list is painted unscaled.
    writer.setResolution(1440);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Dorvane"));
    const QSizeF mm(m_pageSize.width() / TwipsPerMm, m_pageSize.height() / TwipsPerMm);
    // The page size is stored as oriented, while QPageSize takes portrait dimensions and the
    // Landscape orientation turns them back: 297 x 210 becomes 210 x 297.
    const QSizeF portrait = m_landscape ? mm.transposed() : mm;
    writer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                                     m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw ErreurExecution(ErreurExecution::PathFileAccess, EchecEcriture::message(file), source);
    if (progression)
        progression->etape(Progression::Etape::Pdf, pageCount());
    for (int i = 0; i < pageCount(); ++i) {
        if (progression)
            progression->point(i + 1);
        // The writer starts on its first page, so a page is added only between pages.
        if (i > 0)
            writer.newPage();
        paintPage(painter, i, QRectF(0, 0, writer.width(), writer.height()));
    }
    // The PDF engine goes on past a refused write: the file keeps the failure and commit() gives it.
    // The last buffered bytes are flushed here, as commit() would not report their failure.
    const bool ended = painter.end();
    if (!ended || !file.flush() || !file.commit())
        throw ErreurExecution(ErreurExecution::PathFileAccess, EchecEcriture::message(file), source);
}
