#include "BaseDeTest.h"
#include "DossierProgrammeTemp.h"

#include "common/ErreurExecution.h"
#include "db/Connexion.h"
#include "db/OctetsDus.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

class OctetsDusBase : public TestAvecBase {
protected:
    // Bytes owed by key, each in a file of its own (never rewritten: a write may read it after the commit).
    OctetsDus dus(const QHash<QString, QByteArray>& octets,
                  const QString& colonne = QStringLiteral("Picture")) {
        OctetsDus d;
        d.procedure = QStringLiteral("EssaiOctets");
        d.procedureFichiers = QStringLiteral("EssaiFichiers");
        d.table = QStringLiteral("ARemplissageMachine");
        d.cle = QStringLiteral("Image");
        d.colonne = colonne;
        for (auto i = octets.cbegin(); i != octets.cend(); ++i) {
            const QString chemin = m_fichiers.filePath(QString::number(++m_numero));
            ecrireFichierTest(chemin, i.value());
            d.fichiers.insert(i.key(), chemin);
        }
        return d;
    }
    static void ligne(Connexion& c, int etage, const QVariant& image, const QVariant& octets) {
        c.executer(QStringLiteral("INSERT INTO ARemplissageMachine (Etage, Image, Picture) VALUES (?, ?, ?)"),
                   {etage, image, octets});
    }
    // "etage:bytes" of every row, "-" for none.
    static QStringList octetsParEtage(Connexion& c) {
        QStringList t;
        QSqlQuery q =
            c.executer(QStringLiteral("SELECT Etage, Picture FROM ARemplissageMachine ORDER BY Etage"));
        while (q.next())
            t << q.value(0).toString() + u':' +
                     (q.value(1).isNull() ? QStringLiteral("-")
                                          : QString::fromLatin1(q.value(1).toByteArray()));
        return t;
    }
    const QByteArray gant = QByteArray("GANT\x00\xff'\\", 8), casque = QByteArrayLiteral("CASQUE");
    const QVariant aucun = QVariant(QMetaType::fromType<QByteArray>());
    QTemporaryDir m_fichiers;
    int m_numero = 0;
};

} // namespace

// Owed bytes go, after the commit, to the rows that hold their key exactly and no bytes yet; a statement
// of the transaction that reads them has them first; a rollback drops them; outside a transaction they are
// written at once; a failure after the commit is logged and leaves the connection as sound as before.
TEST_P(OctetsDusBase, OwedBytesReachTheirRowsOnceCommittedOrWhenReadAndNeverAfterARollback) {
    DossierProgrammeTemp dossier;
    ASSERT_TRUE(dossier.valide());
    Connexion& c = cnx();
    c.executer(QStringLiteral("DELETE FROM ARemplissageMachine"));
    {
        TransactionEcriture t(c);
        ligne(c, 1, QStringLiteral("gant"), aucun);
        ligne(c, 2, QStringLiteral("GANT"), aucun);
        ligne(c, 3, QStringLiteral("casque"), QByteArrayLiteral("avant"));
        ligne(c, 4, QVariant(QMetaType::fromType<QString>()), aucun);
        ligne(c, 5, QStringLiteral("gant"), aucun);
        ligne(c, 6, QStringLiteral("botte"), aucun);
        c.devoir(dus({{QStringLiteral("gant"), gant}, {QStringLiteral("casque"), casque}}));
        // Reads that cannot see them leave them owed; the rows are all there.
        EXPECT_GE(c.colonnes(QStringLiteral("ARemplissageMachine")).indexOf(QStringLiteral("Picture")), 0);
        EXPECT_EQ(c.valeurUnique(QStringLiteral("SELECT COUNT(Image) FROM ARemplissageMachine")).toInt(), 5);
        t.valider();
    }
    const QString g = QString::fromLatin1(gant);
    const QStringList attendu{"1:" + g, "2:-", "3:avant", "4:-", "5:" + g, "6:-"};
    EXPECT_EQ(octetsParEtage(c), attendu);

    // Read inside the transaction that owes them: there already; rolled back: gone, and never written after.
    {
        TransactionEcriture t(c);
        ligne(c, 7, QStringLiteral("casque"), aucun);
        c.devoir(dus({{QStringLiteral("casque"), casque}}));
        EXPECT_EQ(c.valeurUnique(QStringLiteral("SELECT Picture FROM ARemplissageMachine WHERE Etage = 7"))
                      .toByteArray(),
                  casque);
    }
    {
        TransactionEcriture t(c);
        ligne(c, 8, QStringLiteral("botte"), aucun);
        c.devoir(dus({{QStringLiteral("botte"), casque}}));
    }
    {
        TransactionEcriture t(c);
        ligne(c, 9, QStringLiteral("botte"), aucun);
        t.valider();
    }
    EXPECT_EQ(octetsParEtage(c), attendu + QStringList{"9:-"});

    // Outside a transaction: at once; a failure thrown there, logged after a commit.
    c.devoir(dus({{QStringLiteral("botte"), casque}}));
    EXPECT_EQ(octetsParEtage(c),
              (QStringList{"1:" + g, "2:-", "3:avant", "4:-", "5:" + g, "6:CASQUE", "9:CASQUE"}));
    EXPECT_THROW(c.devoir(dus({{QStringLiteral("gant"), gant}}, QStringLiteral("Absente"))), ErreurExecution);
    {
        TransactionEcriture t(c);
        ligne(c, 10, QStringLiteral("gant"), aucun);
        c.devoir(dus({{QStringLiteral("gant"), gant}}, QStringLiteral("Absente")));
        t.valider();
    }
    c.attendreSuite();
    // A file that cannot be read leaves its rows as they were and is logged under its own procedure.
    {
        TransactionEcriture t(c);
        ligne(c, 11, QStringLiteral("casque"), aucun);
        ligne(c, 12, QStringLiteral("botte"), aucun);
        OctetsDus d = dus({{QStringLiteral("casque"), casque + "-fichier"}});
        d.fichiers.insert(QStringLiteral("botte"), dossier.fichier(QStringLiteral("absente.jpg")));
        c.devoir(d);
        t.valider();
    }
    EXPECT_EQ(octetsParEtage(c).mid(7), (QStringList{"10:-", "11:CASQUE-fichier", "12:-"}));
    const QStringList journal = dossier.lignesJournal();
    ASSERT_EQ(journal.size(), 2) << journal.join(u'\n').toStdString();
    EXPECT_TRUE(journal[0].startsWith(QStringLiteral("EssaiOctets|"))) << journal[0].toStdString();
    EXPECT_TRUE(journal[0].contains(QStringLiteral("bsente"), Qt::CaseInsensitive))
        << journal[0].toStdString();
    EXPECT_TRUE(journal[1].startsWith(QStringLiteral("EssaiFichiers|N°: 75 "))) << journal[1].toStdString();
}

// Two workstations refill the work table one after the other while the first one's bytes are still owed:
// whatever the order, the table ends with the second one's rows, each with its bytes.
TEST_P(OctetsDusBase, ASecondWriterBetweenTheCommitAndTheBytesKeepsItsRowsWhole) {
    std::unique_ptr<Connexion> autre = base().ouvrir();
    for (int essai = 0; essai < 5; ++essai) {
        {
            TransactionEcriture t(cnx());
            cnx().verrouillerTable(QStringLiteral("ARemplissageMachine"));
            cnx().executer(QStringLiteral("DELETE FROM ARemplissageMachine"));
            ligne(cnx(), 1, QStringLiteral("gant"), aucun);
            ligne(cnx(), 2, QStringLiteral("botte"), aucun);
            cnx().devoir(dus({{QStringLiteral("gant"), gant}, {QStringLiteral("botte"), casque}}));
            t.valider();
        }
        {
            TransactionEcriture t(*autre);
            autre->verrouillerTable(QStringLiteral("ARemplissageMachine"));
            autre->executer(QStringLiteral("DELETE FROM ARemplissageMachine"));
            ligne(*autre, 3, QStringLiteral("gant"), aucun);
            ligne(*autre, 4, QStringLiteral("casque"), aucun);
            autre->devoir(dus({{QStringLiteral("gant"), gant}, {QStringLiteral("casque"), casque}}));
            t.valider();
        }
        cnx().attendreSuite();
        EXPECT_EQ(octetsParEtage(*autre), (QStringList{"3:" + QString::fromLatin1(gant), "4:CASQUE"}));
    }
}

DORVANE_SUR_CHAQUE_BASE(OctetsDusBase);
