/*
 * Answers Qt's standard button texts by looking up a fixed table. Each entry pairs the text Qt
 * asks for with a key in the language file and a French default.
 */
#include "common/BoutonsStandardQt.h"

#include "common/FnWendrox.h"
#include "common/MODTranslate.h"

#include <cstring>

namespace {

struct Bouton {
    const char* source; // the text Qt's theme asks for
    const char* cle;    // key in section BoutonsStandard
    const char* francais;
};

// The button texts of Qt's themes: the platform's own, and the GNOME desktop's, which gives five of
// them its own wording (the same keys).
constexpr Bouton Boutons[] = {
    {"OK", "Ok", "OK"},
    {"Save", "Save", "Enregistrer"},
    {"Save All", "SaveAll", "Tout enregistrer"},
    {"Open", "Open", "Ouvrir"},
    {"&Yes", "Yes", "&Oui"},
    {"Yes to &All", "YesToAll", "Oui à &tout"},
    {"&No", "No", "&Non"},
    {"N&o to All", "NoToAll", "Non à to&ut"},
    {"Abort", "Abort", "Abandonner"},
    {"Retry", "Retry", "Réessayer"},
    {"Ignore", "Ignore", "Ignorer"},
    {"Close", "Close", "Fermer"},
    {"Cancel", "Cancel", "Annuler"},
    {"Discard", "Discard", "Ne pas tenir compte"},
    {"Help", "Help", "Aide"},
    {"Apply", "Apply", "Appliquer"},
    {"Reset", "Reset", "Réinitialiser"},
    {"Restore Defaults", "RestoreDefaults", "Restaurer les valeurs par défaut"},
    {"&OK", "Ok", "OK"},
    {"&Save", "Save", "Enregistrer"},
    {"&Cancel", "Cancel", "Annuler"},
    {"&Close", "Close", "Fermer"},
    {"Close without Saving", "Discard", "Ne pas tenir compte"},
};

// Only the two theme contexts are matched, and the first entry with the same source wins. Several
// sources share one key, so "&OK" and "OK" both read "Ok".
const Bouton* bouton(const char* contexte, const char* source) {
    if (!contexte || !source ||
        (std::strcmp(contexte, "QPlatformTheme") != 0 && std::strcmp(contexte, "QGnomeTheme") != 0))
        return nullptr;
    for (const Bouton& b : Boutons)
        if (std::strcmp(b.source, source) == 0)
            return &b;
    return nullptr;
}

} // namespace

BoutonsStandardQt::BoutonsStandardQt(QObject* parent) : QTranslator(parent) {}

// The disambiguation and count are ignored. A null string tells Qt there is no translation, so Qt
// keeps its own text.
QString BoutonsStandardQt::translate(const char* contexte, const char* source, const char*, int) const {
    const Bouton* b = bouton(contexte, source);
    if (!b)
        return {};
    // The language file (program folder plus the file name for m_langue) is read on every call,
    // with no cache.
    return MODTranslate::LireTraduction(
        FnWendrox::CheminApplication() + MODTranslate::NomFichierLangue(m_langue),
        QStringLiteral("BoutonsStandard"), QLatin1String(b->cle), QString::fromUtf8(b->francais));
}
