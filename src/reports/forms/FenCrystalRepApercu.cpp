// The viewer's pages: the preview over the engine's painting routine, the page navigation and zoom, the
// print-out and the PDF and Excel exports.

#include "reports/forms/FenCrystalRep.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/MODTranslate.h"
#include "common/ServiceDialogue.h"
#include "desktop/forms/ImprimanteCourante.h"
#include "reports/ReportExcel.h"

#include <QDir>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// A button's caption as the title of the dialog it opens, so that the title follows the language the
// window shows: without the mnemonic mark ("&&" stands for "&").
QString titreDuBouton(const QPushButton* bouton) {
    const QString legende = bouton->text();
    QString titre;
    // Each "&" is dropped and the character after it kept as it is, so "&&" gives one "&" and a
    // lone "&" at the end is dropped: "A&&B" gives "A&B", "&Export" gives "Export".
    for (qsizetype i = 0; i < legende.size(); ++i) {
        if (legende.at(i) == u'&' && ++i == legende.size())
            break;
        titre += legende.at(i);
    }
    return titre;
}

// The printer's page is the report's page, without margins: the display list is painted over all of it.
void mettreEnPage(QPrinter& imprimante, const ReportDocument& document) {
    // A report with no page size falls back to a fixed size in twips, turned into millimetres by
    // dividing by ReportDocument::TwipsPerMm.
    const QSizeF twips = document.pageSize().isEmpty() ? QSizeF(11906, 16838) : document.pageSize();
    const QSizeF mm(twips.width() / ReportDocument::TwipsPerMm, twips.height() / ReportDocument::TwipsPerMm);
    // QPageSize takes its size as portrait, so a landscape report's size is swapped here and the
    // Landscape orientation below swaps it back to the report's width and height.
    const QSizeF portrait = document.landscape() ? mm.transposed() : mm;
    imprimante.setFullPage(true);
    imprimante.setPageLayout(QPageLayout(
        QPageSize(portrait, QPageSize::Millimeter),
        document.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
}

// The report's PDF: the workbook's name rule, with the extension of a PDF.
QString nomPdf(const QString& titre) {
    return ReportExcel::fileName(titre, QStringLiteral(".pdf"));
}

void peindre(QPrinter& imprimante, QPainter& pinceau, const ReportDocument& document,
             Progression* progression = nullptr) {
    // The page rectangle is in the printer's device pixels at its resolution and starts at 0,0,
    // since the page is full and has no margins.
    const QRectF page(QPointF(0, 0), imprimante.pageLayout().fullRectPixels(imprimante.resolution()).size());
    // With a progress, the step is announced with the page count and each page reports its 1-based
    // number before it is painted; the callers that pass one catch Progression::Annulee.
    if (progression)
        progression->etape(Progression::Etape::Apercu, document.pageCount());
    for (int i = 0; i < document.pageCount(); ++i) {
        if (progression)
            progression->point(i + 1);
        // A painter begun on the printer already stands on the first page, so a new page is opened
        // only between pages; opening one first would leave a blank first page.
        if (i > 0)
            imprimante.newPage();
        document.paintPage(pinceau, i, page);
    }
}

} // namespace

void FenCrystalRep::afficher() {
    // The preview's printer takes the report's layout before it repaints, so its pages have the
    // report's size and orientation.
    mettreEnPage(*m_apercu, m_document);
    // Painted out of sight: the painting drops the pages the preview still shows, and a long one lets the
    // event loop run.
    CRViewer1->hide();
    CRViewer1->updatePreview();
    CRViewer1->show();
    CRViewer1->fitInView();
    // Opens the first page and brings the page box and the page count label in line with the new
    // preview.
    allerPage(1);
}

void FenCrystalRep::vider() {
    m_document = ReportDocument();
    m_tables.clear();
    m_definition = ReportDefinition();
    // With no pages the paint request returns at once, so the preview is emptied.
    CRViewer1->updatePreview();
}

void FenCrystalRep::CRViewer1_paintRequested(QPrinter* imprimante) {
    if (m_document.pageCount() == 0)
        return;
    QPainter pinceau(imprimante);
    try {
        peindre(*imprimante, pinceau, m_document, m_progression);
    } catch (const Progression::Annulee&) {
        // Nothing crosses the preview's signal: the preparation stops once it returns (m_arret).
    }
}

void FenCrystalRep::CRViewer1_previewChanged() {
    // At least one page, so the box's range stays valid when the preview is empty; the blocker
    // keeps setRange and setValue from emitting the box's change signals.
    const int pages = qMax(1, CRViewer1->pageCount());
    const QSignalBlocker bloque(TextPage);
    TextPage->setRange(1, pages);
    TextPage->setValue(qBound(1, CRViewer1->currentPage(), pages));
    LabelPages->setText(QStringLiteral("/ %1").arg(pages));
}

void FenCrystalRep::allerPage(int page) {
    if (CRViewer1->pageCount() < 1)
        return;
    // The requested page is clamped to the preview's pages: with 5 pages, 0 gives 1 and 9 gives 5.
    CRViewer1->setCurrentPage(qBound(1, page, CRViewer1->pageCount()));
    CRViewer1_previewChanged();
}

void FenCrystalRep::CRViewer1_PrintButtonClicked() {
    if (occupe())
        return;
    // Under OptionVersionGSM the print button sends the report by mail instead.
    if (Global().OptionVersionGSM) {
        CmdEmail_Click();
        return;
    }
    if (m_document.pageCount() == 0)
        return;
    const std::unique_ptr<QPrinter> imprimante =
        choisirEtCreerImprimante(QDir::home().filePath(nomPdf(m_titre)));
    if (!imprimante)
        return;
    try {
        imprimante->setDocName(m_titre);
        // The layout is set before the painter begins, as a printer's layout is fixed once
        // painting has started; no progress is passed, so peindre reports none here.
        mettreEnPage(*imprimante, m_document);
        QPainter pinceau;
        if (!pinceau.begin(imprimante.get()))
            throw ErreurExecution(ErreurExecution::PathFileAccess,
                                  MODTranslate::TexteLangue(objectName(),
                                                            QStringLiteral("MsgImpressionImpossible"),
                                                            QStringLiteral("Impression impossible sur")) +
                                      u' ' + nomImprimante(*imprimante),
                                  objectName());
        peindre(*imprimante, pinceau, m_document);
        pinceau.end();
    } catch (const std::exception& e) {
        // Failures, including the ErreurExecution thrown when the painter cannot begin, go to
        // signaler under this method's name.
        signaler(QStringLiteral("CRViewer1_PrintButtonClicked"), e);
    }
}

QString FenCrystalRep::fichierExport(const QString& dlgTitre, const QString& filtre, const QString& nom) {
    DemandeEnregistrementFichier demande;
    demande.DlgTitle = dlgTitre;
    demande.Filter = filtre;
    demande.FileName = nom;
    demande.InitDir = QDir::homePath();
    const ResultatEnregistrementFichier r = Dialogues().enregistrerFichier(demande);
    // An empty path means the dialog was declined, and the callers then export nothing.
    return r.Accepte ? r.FileName : QString();
}

void FenCrystalRep::exporter(const QString& procedure, const std::function<void(Progression&)>& travail) {
    try {
        // A cancellation through the progress closes the viewer; any other failure goes to
        // signaler with the procedure name the caller gave.
        avecProgression(travail);
    } catch (const Progression::Annulee&) {
        close();
    } catch (const std::exception& e) {
        signaler(procedure, e);
    }
}

void FenCrystalRep::CmdExportPdf_Click() {
    if (m_document.pageCount() == 0 || occupe())
        return;
    const QString chemin =
        fichierExport(titreDuBouton(CmdExportPdf), QStringLiteral("PDF|*.pdf"), nomPdf(m_titre));
    if (chemin.isEmpty())
        return;
    exporter(QStringLiteral("CmdExportPdf_Click"),
             [&](Progression& progression) { m_document.writePdf(chemin, m_titre, &progression); });
}

void FenCrystalRep::CmdExportExcel_Click() {
    if (m_document.pageCount() == 0 || occupe())
        return;
    const QString chemin = fichierExport(titreDuBouton(CmdExportExcel), QStringLiteral("Excel|*.xlsx"),
                                         ReportExcel::fileName(m_titre));
    if (chemin.isEmpty())
        return;
    exporter(QStringLiteral("CmdExportExcel_Click"), [&](Progression& progression) {
        ReportExcel::write(m_definition, m_tables, chemin, &progression);
    });
}
