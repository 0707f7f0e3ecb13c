/*
 * Keeps the main menu's table from button name to task form or routine. Each name maps to a shared
 * Enregistrement that holds its EntreeMenu and a QPointer to the form made for it. global() fills
 * the table once through enregistrerFormesMenu(). instance() creates a form from its factory on
 * first need. ouvrir() runs the routine, or loads, prepares and shows the form. precharger() loads
 * the marked forms without showing them. retirer() and vider() delete any form that is still
 * alive.
 */
#include "app/forms/RegistreMenu.h"

#include "app/forms/FrmPrincipal.h"
#include "common/EtatGlobal.h"
#include "common/ServiceSession.h"
#include "desktop/forms/FormBase.h"
#include "counter/forms/FenComptoir.h"
#include "counter/forms/FrmVente.h"
#include "counter/forms/frmListeAlarme.h"
#include "machines/forms/FrmConfigMachine.h"
#include "reports/forms/FenCompteRendu.h"
#include "staff/forms/FenBadgeMaintenance.h"
#include "staff/forms/FenQuota.h"
#include "staff/forms/FenSites.h"
#include "staff/forms/FrmUtilisateur.h"
#include "stock/forms/FenFamille.h"
#include "stock/forms/FenFournisseur.h"
#include "stock/forms/FenTailles.h"
#include "stock/forms/FrmStock.h"
#include "stock/forms/frmMouvtStock.h"

#include <QCoreApplication>

namespace {

// Loads the form when it is not loaded (a loaded form keeps its state). False when the form did not
// stay loaded (its Form_Load unloaded it) or the program is ending: nothing more is done then.
bool chargerForme(QWidget* forme) {
    // A widget that is not a FormBase has no load step. It counts as loaded unless the program is
    // ending.
    auto* f = qobject_cast<FormBase*>(forme);
    if (!f)
        return !Global().FinDemandee;
    f->Load();
    // Form_Load can unload the form itself, so the load is followed by a check of estCharge().
    return f->estCharge() && !Global().FinDemandee;
}

} // namespace

// Forms are deleted only while the application object exists. A registry destroyed after it leaves
// them to the process exit.
RegistreMenu::~RegistreMenu() {
    // The program's registry outlives the application object: its forms then go with the process.
    if (QCoreApplication::instance())
        vider();
}

RegistreMenu& RegistreMenu::global() {
    static RegistreMenu registre;
    // The static initialiser runs enregistrerFormesMenu() on the first call only; later calls
    // return the same filled registry.
    static const bool rempli = [] {
        enregistrerFormesMenu(registre);
        return true;
    }();
    Q_UNUSED(rempli);
    return registre;
}

void RegistreMenu::enregistrer(const QString& bouton, EntreeMenu entree) {
    // Removing first deletes the previous entry's form rather than leaving it without an owner.
    retirer(bouton);
    // Shared, so ouvrir() keeps its copy alive even when the button is registered again during a
    // modal show.
    auto e = std::make_shared<Enregistrement>();
    e->entree = std::move(entree);
    m_entrees.insert(bouton, e);
}

void RegistreMenu::retirer(const QString& bouton) {
    const auto e = m_entrees.take(bouton);
    // The QPointer is null when the form was already destroyed elsewhere; only a live form is
    // deleted.
    if (e && e->forme)
        delete e->forme.data();
}

void RegistreMenu::vider() {
    // The keys are copied first because retirer() removes entries from the hash during the loop.
    const QStringList tous = m_entrees.keys();
    for (const QString& b : tous)
        retirer(b);
}

void RegistreMenu::enregistrerAction(const QString& bouton, std::function<void(QWidget*)> action) {
    EntreeMenu e;
    e.action = std::move(action);
    enregistrer(bouton, std::move(e));
}

bool RegistreMenu::estEnregistre(const QString& bouton) const {
    const auto e = m_entrees.value(bouton);
    // An entry with neither a factory nor a routine counts as not registered.
    return e && (e->entree.fabrique || e->entree.action);
}

QStringList RegistreMenu::boutons() const {
    QStringList l = m_entrees.keys();
    // Sorted because QHash has no stable order.
    l.sort();
    return l;
}

QStringList RegistreMenu::boutonsPrecharges() const {
    QStringList l;
    for (auto it = m_entrees.cbegin(); it != m_entrees.cend(); ++it)
        if (it.value()->entree.prechargee)
            l << it.key();
    l.sort();
    return l;
}

QWidget* RegistreMenu::instance(const QString& bouton) {
    const auto e = m_entrees.value(bouton);
    if (!e || !e->entree.fabrique)
        return nullptr;
    // Also rebuilds the form when the QPointer went null because the earlier form was destroyed.
    if (!e->forme)
        e->forme = e->entree.fabrique();
    return e->forme;
}

QWidget* RegistreMenu::instanceExistante(const QString& bouton) const {
    const auto e = m_entrees.value(bouton);
    return e ? e->forme.data() : nullptr;
}

void RegistreMenu::precharger() {
    // Buttons without a factory give nullptr and are skipped. A form that unloads itself during
    // its load is left as it is.
    for (const QString& b : boutonsPrecharges()) {
        if (QWidget* f = instance(b))
            chargerForme(f);
    }
}

bool RegistreMenu::ouvrir(const QString& bouton, QWidget* proprietaire) {
    // Keep the entry alive while its form runs, even if a test re-registers the button meanwhile.
    const auto e = m_entrees.value(bouton);
    // The routine runs only when there is no factory; an entry with both opens the form.
    if (e && !e->entree.fabrique && e->entree.action) {
        e->entree.action(proprietaire);
        return true;
    }
    QWidget* forme = instance(bouton);
    if (!e || !forme)
        return false;

    // True even when the form did not stay loaded: the click was handled, and nothing is prepared
    // or shown.
    if (!chargerForme(forme))
        return true;
    // Runs at every opening, after the load, so a flag is set again each time.
    if (e->entree.preparer)
        e->entree.preparer(forme);

    auto* f = qobject_cast<FormBase*>(forme);
    switch (e->entree.affichage) {
    case AffichageMenu::NonModal:
        // A minimised modeless form is restored before it is shown.
        if (forme->isMinimized())
            forme->showNormal();
        if (f) {
            f->Show();
        } else {
            forme->show();
            forme->raise();
            forme->activateWindow();
        }
        break;
    case AffichageMenu::Modal:
    case AffichageMenu::ModalDevant:
        // Only ModalDevant raises the form; Modal shows it where it is.
        if (e->entree.affichage == AffichageMenu::ModalDevant)
            forme->raise();
        // A FormBase gets the owner window; any other widget goes through the session with no
        // owner.
        if (f)
            f->ShowModal(proprietaire);
        else
            Session().montrerModal(forme);
        break;
    }
    return true;
}

// The task forms of the menu, one registration each. They are listed here rather than registered by
// static objects in each form's file: dorvane_ui is a static library, and the linker drops an object
// file that nothing refers to, registration included.
void enregistrerFormesMenu(RegistreMenu& registre) {
    // How each form is shown, and whether it is preloaded, comes from MenuPrincipal::bouton(). A
    // name missing from that table gives a modal form that is not preloaded.
    registre.enregistrerForme<FenFamille>(QStringLiteral("CmdFamilles"));
    registre.enregistrerForme<FenTailles>(QStringLiteral("CmdTailles"));
    registre.enregistrerForme<FenFournisseur>(QStringLiteral("CmdFournissueur"));
    registre.enregistrerForme<FrmStock>(QStringLiteral("CmdStock"));
    registre.enregistrerForme<FrmUtilisateur>(QStringLiteral("CmdEmplacement"));
    registre.enregistrerForme<frmMouvtStock>(QStringLiteral("CmdMouvementStock"));
    registre.enregistrerForme<FenSites>(QStringLiteral("CmdSites"));
    registre.enregistrerForme<FenBadgeMaintenance>(QStringLiteral("CmdBadgeMainten"));
    // Any owner other than an FrmPrincipal makes the click do nothing.
    registre.enregistrerAction(QStringLiteral("CmdImportSalarie"), [](QWidget* principale) {
        if (auto* f = qobject_cast<FrmPrincipal*>(principale))
            f->CmdImportSalarie_Click();
    });
    // The single instance keeps its fields between openings, so the flag is reset before each menu
    // opening.
    registre.enregistrerForme<FenQuota>(QStringLiteral("CmdProfile"),
                                        [](FenQuota& f) { f.DepuisFicheSalarie = false; });
    registre.enregistrerForme<FenComptoir>(QStringLiteral("CmdComptoir"));
    registre.enregistrerForme<frmListeAlarme>(QStringLiteral("CmdListealarme"));
    // ModeConfig is cleared before each opening from the menu, for the same reason.
    registre.enregistrerForme<FrmConfigMachine>(QStringLiteral("CmdMachines"),
                                                [](FrmConfigMachine& f) { f.ModeConfig = false; });
    registre.enregistrerForme<FrmVente>(QStringLiteral("CmdVente"));
    registre.enregistrerForme<FenCompteRendu>(QStringLiteral("CmdReport"));
}
