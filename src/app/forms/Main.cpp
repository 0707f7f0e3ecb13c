/*
 * Runs the program's start in numbered steps. It reads the two start options from "automat.ini",
 * lets the user pick a database when MultiBase is on, and keeps a second copy from running unless
 * Multi Instance is on. It then reads the other settings into Global(), shows the loading window,
 * builds the connection string, loads the message table, loads the main window and asks for the
 * application password. After each step that can end the run, Main checks Global().FinDemandee and
 * returns CodeSortie. It returns std::nullopt only when the main window is shown and the program
 * goes on.
 */
#include "app/forms/Main.h"

#include "app/InstanceUnique.h"
#include "app/forms/CodeAccesDlg.h"
#include "app/forms/FenLoading.h"
#include "app/forms/FrmChoixBD.h"
#include "app/forms/FrmPrincipal.h"
#include "common/ChaineConnexion.h"
#include "common/DateTexte.h"
#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/MODTranslate.h"
#include "common/MajBase.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"
#include "desktop/forms/FormBase.h"
#include "desktop/forms/TraductionsQt.h"

#include <QDir>
#include <memory>

namespace {

// Built on first use by instanceProgramme() with the lock path of that moment;
// definirCheminVerrou() drops it so the next use builds one on the new path.
std::unique_ptr<InstanceUnique> g_instance;
QString g_cheminVerrou;

const QString kSectionBase = QStringLiteral("Base de donnée");

// Reads Global().CheminIni, so it gives nothing useful before Main has set that path.
QString lireTexte(const QString& section, const QString& cle, const QString& defaut) {
    return FnWendrox::LireIniString(Global().CheminIni, section, cle, defaut);
}

int lireEntier(const QString& section, const QString& cle, int defaut) {
    return FnWendrox::LireIniInteger(Global().CheminIni, section, cle, defaut);
}

// Only the exact text "OUI" counts as true: "oui" or "O" read as false. The default goes through
// the same test, so a missing "LienSiteService" key gives true and a missing "VersionGSM" key
// gives false.
bool lireOption(const QString& section, const QString& cle, const QString& defaut) {
    return lireTexte(section, cle, defaut) == QLatin1String("OUI");
}

// Steps 5 to 7: everything else the settings hold, in their order.
void lireParametres() {
    EtatGlobal& g = Global();
    const QString dossier = FnWendrox::CheminApplication();
    // Comes from the regional settings, not from the ini file.
    g.SeparateurDecimal = DateTexte::separateurRegional();

    g.CheminImage = lireTexte(kSectionBase, QStringLiteral("Chemin Image"), QString());
    // A key that is missing or set to an empty text both fall back to the "image" folder beside
    // the program.
    if (g.CheminImage.isEmpty())
        g.CheminImage = QDir(dossier).filePath(QStringLiteral("image"));
    g.NomBase = lireTexte(kSectionBase, QStringLiteral("Nom"), QStringLiteral("VEZ"));
    g.NomServeur = lireTexte(kSectionBase, QStringLiteral("Serveur"), QString());
    g.TypeLecteurBadge = lireEntier(QStringLiteral("Badge"), QStringLiteral("TypeLecteurBadge"), 1);
    g.PortLecteurBadge = lireEntier(QStringLiteral("PortCom"), QStringLiteral("PortLecteurBadge"), 1);
    g.PeripheriqueLecteurBadge =
        lireTexte(QStringLiteral("PortCom"), QStringLiteral("PeripheriqueLecteurBadge"), QString());
    g.LectureBadge16Bits =
        lireOption(QStringLiteral("Badge"), QStringLiteral("LectureBadge16Bits"), QStringLiteral("NON"));
    g.FamilleChaussures = lireEntier(QStringLiteral("Badge"), QStringLiteral("Chaussures"), 3);
    g.FamilleGants = lireEntier(QStringLiteral("Badge"), QStringLiteral("Gants"), 1);
    g.NoProfilIllimite = lireEntier(QStringLiteral("Profile"), QStringLiteral("TOUS"), 83);
    g.OptionLienSiteService =
        lireOption(kSectionBase, QStringLiteral("LienSiteService"), QStringLiteral("OUI"));
    const QString machine = QStringLiteral("Machine");
    g.OptionVersionGSM = lireOption(machine, QStringLiteral("VersionGSM"), QStringLiteral("NON"));
    g.OptionQuantiteMultiple = lireOption(machine, QStringLiteral("QuantiteMultiple"), QStringLiteral("NON"));
    g.LongeurCodeArticle = lireEntier(machine, QStringLiteral("LongeurCodeArticle"), 2);
    g.OptionLimitationAcces = lireOption(machine, QStringLiteral("LimitationAcces"), QStringLiteral("NON"));
    g.OptionBoutonCommande = lireOption(machine, QStringLiteral("BoutonCommande"), QStringLiteral("NON"));
    g.OptionPlageHoraire = lireOption(machine, QStringLiteral("PlageHoraire"), QStringLiteral("NON"));
    g.LangueCourante = lireTexte(machine, QStringLiteral("Langue"), QStringLiteral("FR"));
    // A "Langue" key that is present but empty reads as empty, not as the default, hence the
    // second test.
    if (g.LangueCourante.isEmpty())
        g.LangueCourante = QStringLiteral("FR");
    g.OptionAvecRetour = lireOption(machine, QStringLiteral("AvecRetour"), QStringLiteral("NON"));

    // Depends on LangueCourante, so it must stay after the language lines above.
    g.FichierLangue = QDir(dossier).filePath(MODTranslate::NomFichierLangue(g.LangueCourante));
}

bool fin() {
    return Global().FinDemandee;
}

// Empty when the run ended without a code being set.
std::optional<int> codeFin() {
    return Global().CodeSortie;
}

} // namespace

// refus(), autreCopieActive() and prendre() in Main all act on this one object.
InstanceUnique& instanceProgramme() {
    if (!g_instance)
        g_instance = std::make_unique<InstanceUnique>(g_cheminVerrou);
    return *g_instance;
}

// The reset comes first, so no object built on the old path is kept.
void definirCheminVerrou(const QString& chemin) {
    g_instance.reset();
    g_cheminVerrou = chemin;
}

std::optional<int> Main() {
    EtatGlobal& g = Global();
    try {
        const QString dossier = FnWendrox::CheminApplication();
        // 1-2. The two options that decide the start always come from "automat.ini".
        g.CheminIni = FnWendrox::CheminDansDossier(dossier, QStringLiteral("automat.ini"));
        // Both options are read only after CheminIni is set just above; read earlier, they would
        // use the defaults.
        g.OptionMultiInstance =
            lireOption(kSectionBase, QStringLiteral("Multi Instance"), QStringLiteral("NON"));
        g.OptionMultiBase = lireOption(kSectionBase, QStringLiteral("MultiBase"), QStringLiteral("NON"));

        // 3. Database choice.
        if (g.OptionMultiBase) {
            // The choice dialog can end the run, so fin() is tested right after it, as after every
            // modal step below.
            FrmChoixBD choix;
            choix.ShowModal();
            if (fin())
                return codeFin();
        }

        // 4. A running copy holds the lock: end silently. A lock folder that cannot be trusted is said,
        // and the run goes on without the lock.
        if (!g.OptionMultiInstance) {
            // A non-empty refus() means the lock could not be checked. The user is warned once and
            // the start goes on.
            if (!instanceProgramme().refus().isEmpty())
                MsgBox(
                    QStringLiteral("Le programme démarre sans pouvoir vérifier qu'il ne tourne pas déjà.\n") +
                        instanceProgramme().refus(),
                    StyleMessage::OK | StyleMessage::Exclamation);
            // Ends with code 0 and no message.
            if (instanceProgramme().autreCopieActive()) {
                Session().terminer(0);
                return codeFin();
            }
        }

        // 5-7.
        lireParametres();
        SuivreLangueCourante();
        if (fin())
            return codeFin();

        // 8. Loading window; the lock marks this copy as long as the caption still says so.
        FormBase::Sablier(true);
        FenLoading& chargement = fenLoading();
        chargement.Show();
        chargement.raise();
        FnWendrox::Attendre(0.1);
        if (fin())
            return codeFin();
        // The lock is taken only when the loading window's caption is one that
        // legendeMarqueInstance() accepts. With Multi Instance on, it is never taken.
        if (!g.OptionMultiInstance && InstanceUnique::legendeMarqueInstance(chargement.windowTitle()))
            instanceProgramme().prendre();

        // 9-10. Login and connection string.
        const ChaineConnexion::Identifiants id = ChaineConnexion::lireIdentifiants(g.CheminIni);
        // Needs NomServeur and NomBase, which lireParametres() has already read. Moving this
        // before steps 5 to 7 would build the string from empty values.
        g.UtilisateurSQL = id.utilisateur;
        g.MotDePasseSQL = id.motDePasse;
        g.ChaineConnexion = ChaineConnexion::lireChaineConnexion(g.CheminIni, g.UtilisateurSQL,
                                                                 g.MotDePasseSQL, g.NomServeur, g.NomBase);

        // 11. Message table only.
        MODTranslate::ChargerTextesLangue(g.FichierLangue);

        // 12. Main window; its load opens the database.
        FrmPrincipal& principal = frmPrincipal();
        // After the load, three outcomes are tested in this order: the end was requested, the
        // database could not be opened, or another error text was set.
        principal.Load();
        if (fin())
            return codeFin();
        // Without its database the program cannot do anything: the window said so, end here.
        if (principal.baseInaccessible()) {
            chargement.Hide();
            FormBase::Sablier(false);
            Session().terminer(1);
            return codeFin();
        }
        // Any other failure of the load: the user is told what the error log holds, then it ends.
        if (!principal.erreurChargement().isEmpty()) {
            chargement.Hide();
            FormBase::Sablier(false);
            MsgBox(principal.erreurChargement(), StyleMessage::OK | StyleMessage::Critique);
            Session().terminer(1);
            return codeFin();
        }

        // 13. Application password.
        const QVariant motPasse = principal.motPasseSociete();
        if (!motPasse.isNull() && !motPasse.toString().isEmpty()) {
            FormBase::Sablier(false);
            CodeAccesDlg& dlg = codeAccesDlg();
            dlg.ShowModal();
            if (fin())
                return codeFin();
            // A refused code ends with 0, the same code as a normal exit.
            if (!dlg.AccesValide) {
                chargement.Hide();
                Session().terminer(0);
                return codeFin();
            }
        }

        // 14.
        principal.Show();
        FormBase::Sablier(false);
        chargement.Hide();
        if (fin())
            return codeFin();
        // The start went through: the main window is open and the caller keeps the program
        // running.
        return std::nullopt;
    } catch (const ErreurExecution& e) {
        // Only these two kinds of exception are caught here. Both are logged under "Main".
        MajBase::SignalerErreur(QStringLiteral("Main"), e);
    } catch (const std::exception& e) {
        MajBase::SignalerErreur(QStringLiteral("Main"), e);
    }
    // 15. Logged, no message: the program ends.
    FormBase::Sablier(false);
    // Goes through fenLoading() because the local reference is out of scope here. Hiding an
    // unshown window also covers a failure before step 8.
    fenLoading().Hide();
    Session().terminer(1);
    return codeFin();
}
