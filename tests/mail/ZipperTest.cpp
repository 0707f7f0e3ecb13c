#include "mail/Zipper.h"
#include "OutilsProcessus.h"
#include "ServiceDialogueScripte.h"
#include "bench/FichierMixte.h"
#include "common/EtatGlobal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contenu(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

class ZipperTest : public ::testing::Test {
protected:
    void SetUp() override { reinitialiserEtatGlobal(); }
    void TearDown() override { reinitialiserEtatGlobal(); }
    QString chemin(const QString& nom) const { return m_dossier.filePath(nom); }

    QTemporaryDir m_dossier;
    ServiceDialogueScripte m_dialogues;
};

} // namespace

// The file goes in under its own name and replaces an older archive whole.
TEST_F(ZipperTest, PacksTheFileUnderItsNameReplacingAnOlderArchive) {
    const QByteArray octets = FichierMixte::contenu(300000);
    QFile f(chemin("Conso 03-2026.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size());
    f.close();
    QFile ancien(chemin("Conso.zip"));
    ASSERT_TRUE(ancien.open(QIODevice::WriteOnly) && ancien.write(QByteArray(500000, 'x')) == 500000);
    ancien.close();

    ASSERT_TRUE(Zipper(f.fileName(), chemin("Conso.zip")));
    const QString liste =
        QString::fromLocal8Bit(OutilsProcessus::lancer("unzip", {"-l", chemin("Conso.zip")}));
    EXPECT_TRUE(liste.contains("Conso 03-2026.xlsx")) << liste.toStdString();
    EXPECT_TRUE(liste.contains("1 file")) << liste.toStdString();
    EXPECT_TRUE(OutilsProcessus::lancer("unzip", {"-t", chemin("Conso.zip")})
                    .contains("No errors detected in compressed data"));
    EXPECT_EQ(OutilsProcessus::lancer("unzip", {"-p", chemin("Conso.zip")}), octets);
}

// A workbook named in French keeps its name on whatever computer opens the archive: readers take a
// flagless name in a DOS page (a French Windows shows "SalariÚs"), a flagged one in UTF-8.
TEST_F(ZipperTest, ANameBeyondAsciiReadsBackWhole) {
    Global().FichierLangue = chemin("french.lng");
    const QString nom = QString::fromUtf8("Salariés détaillées.xlsx");
    QFile f(chemin(nom));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("classeur") == 8);
    f.close();
    ASSERT_TRUE(Zipper(f.fileName(), chemin("Salaries.zip")));
    // Each entry: its name, its flags in hex, the length of its name in bytes, its data.
    const char* lire = "import sys, zipfile\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "for i in z.infolist():\n"
                       "    t = '%s|%x|%d|' % (i.filename, i.flag_bits, len(i.orig_filename.encode()))\n"
                       "    sys.stdout.buffer.write(t.encode() + z.read(i) + b'\\n')\n";
    const QByteArray lu = OutilsProcessus::lancer("/usr/bin/python3", {"-c", lire, chemin("Salaries.zip")});
    EXPECT_EQ(QString::fromUtf8(lu), nom + QStringLiteral("|802|27|classeur\n"));
}

// A missing file gives the end record alone; an archive that cannot be written is told once and gives
// false, leaving nothing behind.
TEST_F(ZipperTest, MissingFileGivesTheEndRecordAloneAndAFailedWriteGivesFalse) {
    ASSERT_TRUE(Zipper(chemin("absent.xlsx"), chemin("vide.zip")));
    EXPECT_EQ(contenu(chemin("vide.zip")), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));

    ASSERT_TRUE(QDir(m_dossier.path()).mkdir("dossier.zip"));
    m_dialogues.attendreMessageContenant(QDir::toNativeSeparators(chemin("dossier.zip")));
    EXPECT_FALSE(Zipper(chemin("absent.xlsx"), chemin("dossier.zip")));
    m_dialogues.verifierTout();
    EXPECT_TRUE(QFileInfo(chemin("dossier.zip")).isDir());
}
