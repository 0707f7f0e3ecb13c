#include "common/ServiceDialogue.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace {
ServiceDialogue* g_service = nullptr;

QString texteMontre(const QString& texte) {
    // The database layer words a failed statement as the engine's description, then " [statement]" and
    // " (n valeurs)". For a unique key's refusal (SQLite's words, PostgreSQL's SQLSTATE 23505 that Qt
    // appends to the server's text) the description says all the user can act on; the error log, written
    // from the error itself, keeps the statement.
    static const QRegularExpression refusCleUnique(
        QStringLiteral(R"((UNIQUE constraint failed[^\[]*|\(23505\)) \[.*\](?: \(\d+ valeurs\))?)"),
        QRegularExpression::DotMatchesEverythingOption);
    return QString(texte).replace(refusCleUnique, QStringLiteral("\\1"));
}
} // namespace

void installerServiceDialogue(ServiceDialogue* service) {
    g_service = service;
}

ServiceDialogue* serviceDialogueInstalle() {
    return g_service;
}

ServiceDialogue& Dialogues() {
    if (!g_service)
        qFatal("Dorvane: a message box, input box or file dialog was asked for, but no dialog service is "
               "installed (main installs the widget one; tests install ServiceDialogueScripte).");
    return *g_service;
}

int MsgBox(const QString& texte, int style, const QString& titre) {
    return Dialogues().message(texteMontre(texte), style, titreParDefaut(titre));
}

QString InputBox(const QString& invite, const QString& titre, const QString& defaut) {
    return Dialogues().saisie(invite, titreParDefaut(titre), defaut);
}

QString titreParDefaut(const QString& titre) {
    return titre.isEmpty() ? QStringLiteral("Dorvane") : titre;
}

ChoixImprimante& ImprimanteCourante() {
    static ChoixImprimante choix;
    return choix;
}
