/*
 * Turns the program's current printer choice into QPrinter settings. appliquerImprimanteCourante
 * is where the choice is read; creerImprimanteCourante builds on it, and choisirEtCreerImprimante
 * calls it only after the choice dialog succeeds.
 */
#include "desktop/forms/ImprimanteCourante.h"

#include "common/ServiceDialogue.h"
#include "common/mod_API_ChoixImprimante.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

void appliquerImprimanteCourante(QPrinter& imprimante) {
    const ChoixImprimante& choix = ImprimanteCourante();
    // A chosen file wins over a printer name; a name the system does not know is ignored, leaving
    // the QPrinter's default printer.
    if (!choix.Fichier.isEmpty()) {
        imprimante.setOutputFormat(QPrinter::PdfFormat);
        imprimante.setOutputFileName(choix.Fichier);
    } else if (!choix.NomImprimante.isEmpty() && !QPrinterInfo::printerInfo(choix.NomImprimante).isNull()) {
        imprimante.setPrinterName(choix.NomImprimante);
    }
    // Orientation 2 gives landscape, any other value portrait; a copy count of 0 or less becomes
    // one copy.
    imprimante.setPageOrientation(choix.Orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait);
    imprimante.setCopyCount(choix.Copies > 0 ? choix.Copies : 1);
}

std::unique_ptr<QPrinter> creerImprimanteCourante() {
    auto imprimante = std::make_unique<QPrinter>(QPrinter::HighResolution);
    appliquerImprimanteCourante(*imprimante);
    return imprimante;
}

std::unique_ptr<QPrinter> choisirEtCreerImprimante(const QString& fichierPdf) {
    if (!mod_API_ChoixImprimante::ChoisirImprimante(fichierPdf))
        return nullptr;
    return creerImprimanteCourante();
}

QString nomImprimante(const QPrinter& imprimante) {
    // PDF output counts only with a file name; otherwise the printer name, then the dialog's
    // translated label.
    if (imprimante.outputFormat() == QPrinter::PdfFormat && !imprimante.outputFileName().isEmpty())
        return imprimante.outputFileName();
    if (!imprimante.printerName().isEmpty())
        return imprimante.printerName();
    // No printer and no file: the print dialog's own name for its file output.
    return QCoreApplication::translate("QPrintDialog", "Print to File (PDF)");
}

void installerCollectionImprimantes() {
    // The lambda asks the system each time it runs, so printers added later appear.
    mod_API_ChoixImprimante::definirCollectionImprimantes(
        [] { return QPrinterInfo::availablePrinterNames(); });
}
