#include "OutilsProcessus.h"

#include "common/ErreurExecution.h"
#include "reports/ReportDocument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QByteArray contenu(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// An A4 report of 40 pages of distinct lines: some tens of kilobytes of PDF.
ReportDocument rapport() {
    ReportDocument doc;
    doc.setPage(QSizeF(210 * ReportDocument::TwipsPerMm, 297 * ReportDocument::TwipsPerMm), false);
    QFont police(QStringLiteral("DejaVu Sans"));
    police.setPixelSize(180);
    const int style = doc.fontIndex(police);
    for (int page = 0; page < 40; ++page) {
        doc.newPage();
        for (int ligne = 0; ligne < 60; ++ligne)
            doc.add({ReportItem::Kind::Text, static_cast<quint16>(style), 800, 800.0f + ligne * 260, 9000, 0,
                     QStringLiteral("Page %1, ligne %2 : gants nitrile réf. %3")
                         .arg(page + 1)
                         .arg(ligne + 1)
                         .arg(page * 1000 + ligne * 37)});
    }
    return doc;
}

// Writes `doc` while no file may grow past `limite` bytes; the description of the failure, or an empty
// text when the write was reported as done.
QString ecrireSousLimite(const ReportDocument& doc, const QString& pdf, rlim_t limite) {
    rlimit avant{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &avant), 0);
    // The write is refused (EFBIG) instead of the process being ended.
    const auto signalAvant = std::signal(SIGXFSZ, SIG_IGN);
    rlimit borne = avant;
    borne.rlim_cur = limite;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &borne), 0);
    QString echec;
    try {
        doc.writePdf(pdf, QStringLiteral("Consommations"));
    } catch (const ErreurExecution& e) {
        echec = e.description();
        EXPECT_EQ(e.numero(), ErreurExecution::PathFileAccess);
    }
    setrlimit(RLIMIT_FSIZE, &avant);
    std::signal(SIGXFSZ, signalAvant);
    return echec.isEmpty() && !QFile::exists(pdf) ? QStringLiteral("<no file and no failure>") : echec;
}

} // namespace

// A PDF cut short (a full disk, a size limit) is a failure naming the file and the system's reason, and
// the name chosen keeps what it had: nothing, or the older file; no partial file is left beside it.
TEST(ReportDocumentTest, APdfNotWrittenWholeIsAFailureAndLeavesTheChosenFileAsItWas) {
    const ReportDocument doc = rapport();
    QTemporaryDir dossier;
    const QString pdf = QDir(dossier.path()).filePath(QStringLiteral("Consommations.pdf"));
    const QString attendu = QStringLiteral("Impossible d'écrire %1 : %2")
                                .arg(QDir::toNativeSeparators(pdf), qt_error_string(EFBIG));

    EXPECT_EQ(ecrireSousLimite(doc, pdf, 20000), attendu);
    EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // Whole, it is larger than the limit, complete, and its text reads back.
    doc.writePdf(pdf, QStringLiteral("Consommations"));
    const QByteArray ancien = contenu(pdf);
    ASSERT_GT(ancien.size(), 40000);
    EXPECT_TRUE(ancien.startsWith("%PDF-")) << ancien.left(8).toStdString();
    EXPECT_TRUE(ancien.trimmed().endsWith("%%EOF"));
    const QString texte = OutilsProcessus::textePdf(pdf);
    EXPECT_TRUE(texte.contains(QStringLiteral("Page 40, ligne 60 : gants nitrile réf. 41183")));

    // Failing over an older file, at the start and near the end of the write, keeps that file.
    for (const rlim_t limite : {rlim_t(1), rlim_t(ancien.size() - 100)}) {
        EXPECT_EQ(ecrireSousLimite(rapport(), pdf, limite), attendu) << limite;
        EXPECT_EQ(contenu(pdf), ancien) << limite;
        EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("Consommations.pdf")}));
    }
}
