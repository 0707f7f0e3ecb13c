#include "BaseDeTest.h"

#include "common/ErreurExecution.h"
#include "common/ServiceDialogue.h"
#include "db/Connexion.h"
#include "support/ServiceDialogueScripte.h"

#include <gtest/gtest.h>

namespace {

class MessageRefusCle : public TestAvecBase {
protected:
    // The text a message box shows for the failure of `sql`, as the handlers word it (number, blank,
    // description); the failure itself in *erreur.
    QString montre(const QString& sql, const QVariantList& valeurs, QString* erreur) {
        ServiceDialogueScripte dialogues;
        dialogues.attendreMessageContenant(QString());
        try {
            cnx().executer(sql, valeurs);
            ADD_FAILURE() << "no failure: " << sql.toStdString();
        } catch (const ErreurExecution& e) {
            *erreur = e.texteJournal();
            MsgBox(QString::number(e.numero()) + u' ' + e.description());
        }
        return dialogues.messages().value(0);
    }
};

} // namespace

// A write a unique key refuses is shown in the engine's words with the error's number, without the
// statement, which the error itself (and so the log) keeps; any other failure is shown as it was.
TEST_P(MessageRefusCle, UniqueKeyRefusalShownWithoutItsStatement) {
    cnx().executer(
        QStringLiteral("INSERT INTO ListeNoAffaire (NoAffaire, Libelle) VALUES ('CH-2026-01', 'Nord')"));
    const QString insertion = QStringLiteral("INSERT INTO ListeNoAffaire (NoAffaire, Libelle) VALUES (?, ?)");
    QString erreur;
    const QString texte = montre(insertion, {QStringLiteral("CH-2026-01"), QStringLiteral("Sud")}, &erreur);
    const QString numero = QString::number(ErreurExecution::ErreurBase) + u' ';
    if (cnx().estSQLite())
        EXPECT_EQ(texte, numero + QStringLiteral("UNIQUE constraint failed: ListeNoAffaire.NoAffaire"));
    else
        EXPECT_TRUE(texte.startsWith(numero) && texte.contains(QStringLiteral("duplicate key value")) &&
                    texte.endsWith(QStringLiteral("(23505)")))
            << texte.toStdString();
    EXPECT_FALSE(texte.contains(QStringLiteral("INSERT")) || texte.contains(QStringLiteral("valeurs")))
        << texte.toStdString();
    EXPECT_TRUE(erreur.contains(insertion + QStringLiteral("] (2 valeurs)"))) << erreur.toStdString();

    // Another failure keeps its statement in the box.
    const QString lecture = QStringLiteral("SELECT Absente FROM ListeNoAffaire WHERE NoAffaire = ?");
    const QString autre = montre(lecture, {1}, &erreur);
    EXPECT_TRUE(autre.contains(u'[' + lecture + u']')) << autre.toStdString();
}

DORVANE_SUR_CHAQUE_BASE(MessageRefusCle);
