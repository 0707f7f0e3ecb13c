/*
 * Tests RegistreMenu, which ties a menu button's name either to a form or to a routine.
 * enregistrerForme takes the button, how to show the form (modal in front or modeless), an
 * optional preparation run after the form's Form_Load, and a preload flag. ouvrir creates the
 * instance on first use, loads it if it is not loaded, prepares it, then shows it; for an action
 * it calls the routine with the owner widget. ServiceSessionScripte records each modal show and
 * lets a test act inside it through surModal.
 */
#include "app/forms/RegistreMenu.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/FormBase.h"
#include "support/ServiceSessionScripte.h"

#include <gtest/gtest.h>

namespace {

// A task form standing in for the real ones: counts its loads and remembers what the menu set.
class FormeEssai : public FormBase {
public:
    // The count is static, so it spans every instance and proves the registry reuses one; SetUp
    // zeroes it because it outlives each test.
    FormeEssai() : FormBase(QStringLiteral("FormeEssai")) { ++s_creations; }
    int chargements = 0;
    // Starts true and Form_Load sets it true again, so a false seen afterwards proves the menu's
    // preparation ran after the load.
    bool DepuisFicheSalarie = true;
    // Written by the preparation; true shows the form was already loaded when it was prepared.
    bool chargeeAuMomentDePreparer = false;
    // When set, the form unloads itself inside Form_Load: the case where the registry must neither
    // prepare nor show it.
    bool seDechargerAuChargement = false;
    static inline int s_creations = 0;

protected:
    void Form_Load() override {
        ++chargements;
        DepuisFicheSalarie = true; // what a load would reset; the menu's step comes after it
        if (seDechargerAuChargement)
            Unload();
    }
};

class RegistreMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        reinitialiserEtatGlobal();
        FormeEssai::s_creations = 0;
    }
    // vider deletes the instances the registry made, so no form carries into the next test.
    void TearDown() override { registre.vider(); }

    // Registers CmdProfile, modal by default, with a preparation that records the loaded state and
    // clears DepuisFicheSalarie.
    void enregistrerProfils(AffichageMenu affichage = AffichageMenu::ModalDevant) {
        registre.enregistrerForme<FormeEssai>(QStringLiteral("CmdProfile"), affichage, [](FormeEssai& f) {
            f.chargeeAuMomentDePreparer = f.estCharge();
            f.DepuisFicheSalarie = false;
        });
    }

    RegistreMenu registre;
    // The owner window passed to every ouvrir.
    QWidget principale;
};

} // namespace

TEST_F(RegistreMenuTest, BoutonSansFormeNOuvreRien) {
    ServiceSessionScripte session;
    EXPECT_FALSE(registre.estEnregistre(QStringLiteral("CmdComptoir")));
    EXPECT_EQ(registre.instance(QStringLiteral("CmdComptoir")), nullptr);
    // An unknown button: ouvrir returns false and no modal is shown.
    EXPECT_FALSE(registre.ouvrir(QStringLiteral("CmdComptoir"), &principale));
    EXPECT_TRUE(session.formsModales().isEmpty());
}

TEST_F(RegistreMenuTest, ModalChargePrepareApresLeChargementPuisMontreSurLaFenetrePrincipale) {
    ServiceSessionScripte session;
    enregistrerProfils();
    FormeEssai* vue = nullptr;
    // The hook runs while the modal is shown; unloading there plays the user closing it, so ouvrir
    // can return.
    session.surModal([&](QObject* form) {
        vue = dynamic_cast<FormeEssai*>(form);
        ASSERT_NE(vue, nullptr);
        EXPECT_TRUE(vue->estCharge());
        EXPECT_FALSE(vue->DepuisFicheSalarie);
        vue->Unload();
    });

    ASSERT_TRUE(registre.estEnregistre(QStringLiteral("CmdProfile")));
    EXPECT_EQ(registre.instanceExistante(QStringLiteral("CmdProfile")), nullptr); // created on first use only
    EXPECT_TRUE(registre.ouvrir(QStringLiteral("CmdProfile"), &principale));
    ASSERT_EQ(session.formsModales().size(), 1);
    EXPECT_EQ(vue, registre.instanceExistante(QStringLiteral("CmdProfile")));
    EXPECT_TRUE(vue->chargeeAuMomentDePreparer);
    EXPECT_EQ(vue->chargements, 1);
}

TEST_F(RegistreMenuTest, DeuxClicsMontrentLaMemeInstanceEtRechargentApresDechargement) {
    ServiceSessionScripte session;
    enregistrerProfils();
    // Each show is answered by an unload, so the second ouvrir finds the form unloaded: one
    // creation, two shows, two loads.
    session.surModal([](QObject* form) { static_cast<FormeEssai*>(form)->Unload(); });

    registre.ouvrir(QStringLiteral("CmdProfile"), &principale);
    registre.ouvrir(QStringLiteral("CmdProfile"), &principale);
    ASSERT_EQ(session.formsModales().size(), 2);
    EXPECT_EQ(session.formsModales().at(0), session.formsModales().at(1));
    EXPECT_EQ(FormeEssai::s_creations, 1);
    // Unloaded by the user in between: each opening loads it afresh.
    EXPECT_EQ(static_cast<FormeEssai*>(session.formsModales().at(0))->chargements, 2);
}

TEST_F(RegistreMenuTest, NonModalMontreSansAttendreEtNeRechargePasUneFormeOuverte) {
    ServiceSessionScripte session;
    registre.enregistrerForme<FormeEssai>(QStringLiteral("CmdEmplacement"), AffichageMenu::NonModal);

    EXPECT_TRUE(registre.ouvrir(QStringLiteral("CmdEmplacement"), &principale));
    auto* f = static_cast<FormeEssai*>(registre.instanceExistante(QStringLiteral("CmdEmplacement")));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(session.formsModales().isEmpty());

    // A second click on a modeless form still open neither creates nor reloads it.
    registre.ouvrir(QStringLiteral("CmdEmplacement"), &principale);
    EXPECT_EQ(f->chargements, 1);
    EXPECT_EQ(FormeEssai::s_creations, 1);
}

TEST_F(RegistreMenuTest, PrechargementChargeSansMontrer) {
    ServiceSessionScripte session;
    // The fourth argument marks the button for preloading; only CmdStock is listed, CmdProfile is
    // not.
    registre.enregistrerForme<FormeEssai>(QStringLiteral("CmdStock"), AffichageMenu::NonModal, {}, true);
    enregistrerProfils();
    EXPECT_EQ(registre.boutonsPrecharges(), QStringList{QStringLiteral("CmdStock")});

    // precharger creates and loads the preloaded forms without showing them; CmdProfile stays
    // uncreated.
    registre.precharger();
    auto* stock = static_cast<FormeEssai*>(registre.instanceExistante(QStringLiteral("CmdStock")));
    ASSERT_NE(stock, nullptr);
    EXPECT_TRUE(stock->estCharge());
    EXPECT_FALSE(stock->isVisible());
    EXPECT_EQ(registre.instanceExistante(QStringLiteral("CmdProfile")), nullptr);

    // The stock button then shows the preloaded instance without loading it again.
    registre.ouvrir(QStringLiteral("CmdStock"), &principale);
    EXPECT_EQ(registre.instanceExistante(QStringLiteral("CmdStock")), stock);
    EXPECT_EQ(stock->chargements, 1);
    EXPECT_TRUE(stock->isVisible());
}

TEST_F(RegistreMenuTest, FormeQuiSeDechargeAuChargementNEstNiPrepareeNiMontree) {
    ServiceSessionScripte session;
    enregistrerProfils();
    // instance creates the form without loading it, so the flag can be set before the first load.
    auto* f = static_cast<FormeEssai*>(registre.instance(QStringLiteral("CmdProfile")));
    f->seDechargerAuChargement = true;

    // ouvrir still reports true, but nothing is shown and the preparation is skipped, so
    // DepuisFicheSalarie keeps the true set by Form_Load.
    EXPECT_TRUE(registre.ouvrir(QStringLiteral("CmdProfile"), &principale));
    EXPECT_TRUE(session.formsModales().isEmpty());
    EXPECT_TRUE(f->DepuisFicheSalarie);
}

TEST_F(RegistreMenuTest, LeMenuEtLesAutresAppelantsPartagentLInstanceEtLaTableDitCommentMontrer) {
    ServiceSessionScripte session;
    // Way of showing and preloading come from the menu table: "Salariés" is modeless.
    registre.enregistrerForme<FormeEssai>(QStringLiteral("CmdEmplacement"));
    FormeEssai& directe = Instance<FormeEssai>();
    directe.DepuisFicheSalarie = false; // set by another form before the menu opens it
    // The registry and Instance<FormeEssai>() give the same object, so the value set by another
    // caller reaches the menu.
    EXPECT_EQ(registre.instance(QStringLiteral("CmdEmplacement")), &directe);
    EXPECT_TRUE(registre.ouvrir(QStringLiteral("CmdEmplacement"), &principale));
    EXPECT_TRUE(directe.isVisible());
    EXPECT_TRUE(session.formsModales().isEmpty());
    EXPECT_EQ(FormeEssai::s_creations, 1);
    directe.Unload();

    // A button that runs a routine is registered as well, and is given the owner.
    QWidget* proprietaire = nullptr;
    // An action has no instance; ouvrir hands it the owner widget.
    registre.enregistrerAction(QStringLiteral("CmdImportSalarie"), [&](QWidget* w) { proprietaire = w; });
    EXPECT_TRUE(registre.estEnregistre(QStringLiteral("CmdImportSalarie")));
    EXPECT_EQ(registre.instance(QStringLiteral("CmdImportSalarie")), nullptr);
    EXPECT_TRUE(registre.ouvrir(QStringLiteral("CmdImportSalarie"), &principale));
    EXPECT_EQ(proprietaire, &principale);

    // Forgetting the button deletes the instance; the next caller gets a new one.
    registre.vider();
    EXPECT_EQ(InstanceExistante<FormeEssai>(), nullptr);
}
