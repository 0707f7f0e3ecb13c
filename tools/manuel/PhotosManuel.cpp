#include "manuel/PhotosManuel.h"

#include "app/forms/FenLoading.h"
#include "app/forms/FrmPrincipal.h"
#include "app/forms/Main.h"
#include "app/forms/RegistreMenu.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "common/IniFile.h"
#include "common/ServiceDialogue.h"
#include "common/ServiceSession.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>
#include <functional>

namespace PhotosManuel {

namespace {

// Questions get the answer that changes nothing (No, Cancel), or OK; input boxes their proposal; file and
// printer dialogs are cancelled. Every message is kept, to say why a window did not open.
class DialoguesManuel : public ServiceDialogue {
public:
    DialoguesManuel() : m_precedent(serviceDialogueInstalle()) { installerServiceDialogue(this); }
    ~DialoguesManuel() override { installerServiceDialogue(m_precedent); }

    int message(const QString& texte, int style, const QString&) override {
        messages << texte;
        switch (style & StyleMessage::MasqueBoutons) {
        case StyleMessage::YesNo:
            return Reponse::Non;
        case StyleMessage::AbortRetryIgnore:
            return Reponse::Abandonner;
        case StyleMessage::OK:
            return Reponse::OK;
        default:
            return Reponse::Annuler;
        }
    }
    QString saisie(const QString&, const QString&, const QString& defaut) override { return defaut; }
    ResultatOuvertureFichier ouvrirFichier(const DemandeOuvertureFichier&) override { return {}; }
    ResultatEnregistrementFichier enregistrerFichier(const DemandeEnregistrementFichier&) override {
        return {};
    }
    ResultatImprimante choisirImprimante(const QString&) override { return {}; }

    QStringList messages;

private:
    ServiceDialogue* m_precedent;
};

// The end of the run is marked as the program's own service marks it; nothing is opened or started; a
// modal show goes to the step under way.
class SessionManuel : public ServiceSessionCommun {
public:
    SessionManuel() : m_precedent(serviceSessionInstalle()) { installerServiceSession(this); }
    ~SessionManuel() override { installerServiceSession(m_precedent); }

    bool ouvrirDocument(const QString&) override { return false; }
    bool demarrerProgramme(const QString&, const QStringList&) override { return false; }
    void montrerModal(QObject* form) override {
        if (auto* w = qobject_cast<QWidget*>(form); w && surModal)
            surModal(w);
    }

    std::function<void(QWidget*)> surModal;

private:
    ServiceSession* m_precedent;
};

// The window as the desktop shows it: its contents under a title bar with its title.
QImage image(QWidget* fenetre) {
    const QImage contenu = fenetre->grab().toImage();
    const int barre = 30;
    QImage tout(contenu.width(), contenu.height() + barre, QImage::Format_RGB32);
    tout.fill(QColor(70, 80, 96));
    QPainter p(&tout);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(12, 0, contenu.width() - 24, barre), Qt::AlignVCenter | Qt::AlignLeft,
               fenetre->windowTitle());
    p.drawImage(0, barre, contenu);
    return tout;
}

// Where the window's named controls lie in its picture (below the title bar): "name x y width height" a
// line, the window itself as "Fenetre" and its title bar as "Titre". A table adds the part of it down to
// each row shown whole ("DataGrid1/3": its headers and first three rows) and across to each column shown
// whole ("DataGrid1|2"), so that a picture may be cut between rows or columns, never through one.
QByteArray controles(QWidget* fenetre) {
    constexpr int barre = 30;
    QByteArray texte;
    const auto ligne = [&texte](const QString& nom, const QRect& r) {
        texte += QStringLiteral("%1\t%2\t%3\t%4\t%5\n")
                     .arg(nom)
                     .arg(r.x())
                     .arg(r.y())
                     .arg(r.width())
                     .arg(r.height())
                     .toUtf8();
    };
    const QRect tout(0, 0, fenetre->width(), fenetre->height() + barre);
    ligne(QStringLiteral("Fenetre"), tout);
    ligne(QStringLiteral("Titre"), QRect(0, 0, fenetre->width(), barre));
    for (QWidget* w : fenetre->findChildren<QWidget*>()) {
        const QString nom = w->objectName();
        if (nom.isEmpty() || nom.startsWith(QLatin1String("qt_")) || !w->isVisibleTo(fenetre))
            continue;
        const QRect r =
            QRect(w->mapTo(fenetre, QPoint(0, 0)) + QPoint(0, barre), w->size()).intersected(tout);
        if (r.isEmpty())
            continue;
        ligne(nom, r);
        auto* table = qobject_cast<QTableView*>(w);
        if (!table)
            continue;
        const QPoint vue = table->viewport()->mapTo(fenetre, QPoint(0, 0)) + QPoint(0, barre);
        // The rows (columns) shown whole, each with the part of the table down to (across to) its end.
        const auto parties = [&](const QHeaderView* entete, QChar signe, int etendue,
                                 const std::function<QRect(int)>& jusqua) {
            for (int v = 0, n = 0; v < entete->count(); ++v) {
                const int i = entete->logicalIndex(v);
                const int debut = entete->sectionViewportPosition(i);
                if (entete->isSectionHidden(i) || debut < 0)
                    continue;
                if (debut + entete->sectionSize(i) > etendue)
                    break;
                ligne(nom + signe + QString::number(++n), jusqua(debut + entete->sectionSize(i)));
            }
        };
        parties(table->verticalHeader(), u'/', table->viewport()->height(),
                [&](int bas) { return QRect(r.left(), r.top(), r.width(), vue.y() + bas - r.top()); });
        parties(table->horizontalHeader(), u'|', table->viewport()->width(), [&](int droite) {
            return QRect(r.left(), r.top(), vue.x() + droite - r.left(), r.height());
        });
    }
    return texte;
}

void attendreAffichage(QWidget* fenetre) {
    fenetre->activateWindow();
    (void)QTest::qWaitForWindowExposed(fenetre, 2000);
    // The forms fill their grids and pictures as they show.
    QTest::qWait(120);
}

QSet<QWidget*> fenetresVisibles() {
    QSet<QWidget*> s;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            s.insert(w);
    return s;
}

QSet<QWidget*> panneauxVisibles(QWidget* principale) {
    QSet<QWidget*> s;
    for (QFrame* f : principale->findChildren<QFrame*>(Qt::FindDirectChildrenOnly))
        if (f->isVisible())
            s.insert(f);
    return s;
}

void fermer(QWidget* w) {
    if (!w)
        return;
    w->close();
    if (w && w->isVisible())
        w->hide();
}

// One step of a picture's name: a button clicked ("CmdStock"), a list's line double-clicked ("DataGrid1.3":
// its third line), the button at the end of a list's cell clicked ("DBGrid1.1.10": line 1, column 10), a
// text typed into a box ("TextNom=Gaillard"), or a key pressed in the window ("~F11").
struct Etape {
    QString nom;
    int ligne = 0;
    int colonne = 0;
    QString saisie;
    QKeyCombination touche;

    static Etape lire(const QString& texte) {
        Etape e;
        if (texte.startsWith(u'~')) {
            e.nom = texte;
            const QKeySequence sequence = QKeySequence::fromString(texte.mid(1));
            if (!sequence.isEmpty())
                e.touche = sequence[0];
            return e;
        }
        if (const qsizetype egal = texte.indexOf(u'='); egal > 0) {
            e.nom = texte.left(egal);
            e.saisie = texte.mid(egal + 1);
            return e;
        }
        const QStringList parties = texte.split(u'.');
        e.nom = parties.value(0);
        e.ligne = parties.value(1).toInt();
        e.colonne = parties.value(2).toInt();
        return e;
    }

    // The control in `fenetre`, when it is shown and can be used (a list, with that line).
    QWidget* controle(QWidget* fenetre) const {
        if (nom.startsWith(u'~'))
            return touche.key() != Qt::Key_unknown && touche.toCombined() != 0 ? fenetre : nullptr;
        if (!saisie.isEmpty()) {
            for (auto* boite : fenetre->findChildren<QLineEdit*>(nom))
                if (boite->isVisible() && boite->isEnabled() && !boite->isReadOnly())
                    return boite;
            return nullptr;
        }
        if (ligne > 0) {
            for (auto* vue : fenetre->findChildren<QAbstractItemView*>(nom))
                if (vue->isVisible() && vue->isEnabled() && vue->model() &&
                    vue->model()->rowCount() >= ligne && vue->model()->columnCount() >= colonne)
                    return vue;
            return nullptr;
        }
        for (auto* bouton : fenetre->findChildren<QAbstractButton*>(nom))
            if (bouton->isVisible() && bouton->isEnabled())
                return bouton;
        return nullptr;
    }

    void actionner(QWidget* controle) const {
        if (nom.startsWith(u'~')) {
            QWidget* cible = controle->focusWidget() ? controle->focusWidget() : controle;
            QTest::keyClick(cible, touche.key(), touche.keyboardModifiers());
            return;
        }
        if (auto* boite = qobject_cast<QLineEdit*>(controle)) {
            boite->setFocus();
            QTest::keyClicks(boite, saisie);
            return;
        }
        auto* vue = qobject_cast<QAbstractItemView*>(controle);
        if (!vue) {
            QTest::mouseClick(controle, Qt::LeftButton);
            return;
        }
        if (colonne > 0) {
            const QModelIndex index = vue->model()->index(ligne - 1, colonne - 1);
            vue->setCurrentIndex(index);
            vue->scrollTo(index);
            const QRect r = vue->visualRect(index);
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
            return;
        }
        // The first column shown on that line.
        for (int colonne = 0; colonne < vue->model()->columnCount(); ++colonne) {
            const QModelIndex index = vue->model()->index(ligne - 1, colonne);
            vue->scrollTo(index);
            const QRect r = vue->visualRect(index);
            if (r.isEmpty())
                continue;
            vue->setCurrentIndex(index);
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(vue->viewport(), Qt::LeftButton, {}, r.center());
            return;
        }
    }

    QString texte(QWidget* controle) const {
        if (auto* bouton = qobject_cast<QAbstractButton*>(controle))
            return bouton->text().trimmed();
        if (!saisie.isEmpty())
            return saisie;
        if (nom.startsWith(u'~'))
            return QStringLiteral("key ") + nom.mid(1);
        return colonne > 0 ? QStringLiteral("line %1, column %2").arg(ligne).arg(colonne)
                           : QStringLiteral("line %1").arg(ligne);
    }
};

} // namespace

QStringList nomsDemandes(const QString& markdown) {
    static const QRegularExpression photo(QStringLiteral(
        R"(\]\(\s*shots/([A-Za-z0-9_][A-Za-z0-9_.=~()-]*)\.png(?:#[^\s"]*?)?\s*(?:"[^"]*")?\s*\))"));
    QStringList noms;
    for (auto m = photo.globalMatch(markdown); m.hasNext();) {
        const QString nom = m.next().captured(1);
        if (!noms.contains(nom))
            noms << nom;
    }
    return noms;
}

bool photographier(const QString& langue, const QStringList& noms, const QString& dossier,
                   QList<Photo>* photos, QString* erreur) {
    const auto echec = [erreur](const QString& texte) {
        if (erreur)
            *erreur = texte;
        return false;
    };
    if (!QDir().mkpath(dossier))
        return echec(QStringLiteral("cannot create %1").arg(dossier));
    DialoguesManuel dialogues;
    SessionManuel session;
    // A steady text cursor: a window that shows nothing new grabs the same, whatever the time.
    const int clignotement = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);

    const QString ini =
        FnWendrox::CheminDansDossier(FnWendrox::CheminApplication(), QStringLiteral("automat.ini"));
    IniFile::ecrire(ini, QStringLiteral("Machine"), QStringLiteral("Langue"), langue);
    IniFile::oublierCache(ini);

    bool ok = true;
    QString nom;
    const auto garder = [&](QWidget* fenetre) {
        Photo p;
        p.nom = nom;
        p.fenetre = fenetre->objectName();
        p.titre = fenetre->windowTitle();
        p.taille = fenetre->size();
        p.fichier = QDir(dossier).filePath(nom + QStringLiteral(".png"));
        QFile places(QDir(dossier).filePath(nom + QStringLiteral(".controles")));
        if (!image(fenetre).save(p.fichier) || !places.open(QIODevice::WriteOnly) ||
            places.write(controles(fenetre)) < 0) {
            ok = echec(QStringLiteral("cannot write %1").arg(p.fichier));
            return;
        }
        if (photos)
            photos->append(p);
    };

    // A company with a password asks it at start: its box is pictured (when asked), given the password and
    // left by its first button, as the user would.
    bool demarrage = false;
    session.surModal = [&](QWidget* w) {
        auto* boite = w->findChild<QLineEdit*>(QStringLiteral("Text1"));
        auto* bouton = w->findChild<QAbstractButton*>(QStringLiteral("Command1"));
        if (w->objectName() != QLatin1String("CodeAccesDlg") || !boite || !bouton) {
            fermer(w);
            return;
        }
        demarrage = true;
        w->show();
        attendreAffichage(w);
        QTest::keyClicks(boite, frmPrincipal().motPasseSociete().toString());
        if (noms.contains(NomDemarrage)) {
            nom = NomDemarrage;
            garder(w);
        }
        QTest::mouseClick(bouton, Qt::LeftButton);
        fermer(w);
    };
    Main();
    session.surModal = nullptr;
    FrmPrincipal& principale = frmPrincipal();
    if (Global().FinDemandee || !principale.isVisible())
        ok = echec(QStringLiteral("the program did not start: %1")
                       .arg(dialogues.messages.join(QStringLiteral(" / "))));
    else if (noms.contains(NomDemarrage) && !demarrage)
        ok = echec(NomDemarrage + QStringLiteral(": the program asked no password at start"));
    else
        attendreAffichage(&principale);

    const auto messages = [&] {
        return dialogues.messages.isEmpty()
                   ? QString()
                   : QStringLiteral("; message: ") + dialogues.messages.join(QStringLiteral(" / "));
    };

    // Works the control of the first step in `dans`, then the next steps in the window it opened; the
    // window of the last step is grabbed. Every window opened is closed again.
    std::function<void(QWidget*, QStringList)> suivre;
    const auto aboutir = [&](QWidget* fenetre, const QStringList& reste) {
        if (reste.isEmpty())
            garder(fenetre);
        else
            suivre(fenetre, reste);
    };
    suivre = [&](QWidget* dans, QStringList etapes) {
        const Etape etape = Etape::lire(etapes.takeFirst());
        const bool menu = dans == &principale;
        QWidget* controle = etape.controle(dans);
        if (!controle) {
            ok = echec(QStringLiteral("%1: no %2 shown and enabled in %3")
                           .arg(nom,
                                (!etape.saisie.isEmpty() ? QStringLiteral("box ")
                                 : etape.ligne           ? QStringLiteral("list ")
                                                         : QStringLiteral("button ")) +
                                    etape.nom,
                                menu ? QStringLiteral("the main menu") : dans->objectName()));
            return;
        }
        dialogues.messages.clear();
        const QSet<QWidget*> avant = fenetresVisibles();
        const QSet<QWidget*> panneauxAvant = panneauxVisibles(dans);
        // The window as it was, with the mouse already over a button (a button under the mouse is drawn
        // otherwise).
        if (qobject_cast<QAbstractButton*>(controle))
            QTest::mouseMove(controle);
        const QImage vueAvant = menu ? QImage() : dans->grab().toImage();
        bool vue = false;
        // A modal window is grabbed while it is shown; any other modal window it opens is closed.
        const std::function<void(QWidget*)> precedent = session.surModal;
        session.surModal = [&](QWidget* w) {
            if (vue) {
                fermer(w);
                return;
            }
            vue = true;
            QPointer<QWidget> garde(w);
            w->show();
            attendreAffichage(w);
            aboutir(w, etapes);
            fermer(garde);
        };
        etape.actionner(controle);
        session.surModal = precedent;
        if (vue || !ok)
            return;
        // A modeless window: the button's form, or a new window.
        QWidget* ouverte = menu ? RegistreMenu::global().instanceExistante(etape.nom) : nullptr;
        if (!ouverte || !ouverte->isVisible()) {
            ouverte = nullptr;
            const QSet<QWidget*> nouvelles = fenetresVisibles() - avant;
            if (nouvelles.size() == 1)
                ouverte = *nouvelles.begin();
        }
        if (ouverte) {
            attendreAffichage(ouverte);
            aboutir(ouverte, etapes);
            fermer(ouverte);
            return;
        }
        // A panel of the window itself.
        const QSet<QWidget*> panneaux = panneauxVisibles(dans) - panneauxAvant;
        if (!panneaux.isEmpty()) {
            QTest::qWait(50);
            aboutir(dans, etapes);
            for (QWidget* p : panneaux)
                p->hide();
            return;
        }
        // Another view of the same window: it must show something else, and have said nothing.
        if (!menu && dialogues.messages.isEmpty()) {
            QTest::qWait(50);
            if (dans->grab().toImage() != vueAvant) {
                aboutir(dans, etapes);
                return;
            }
        }
        ok = echec(
            QStringLiteral("%1 (\"%2\"): no window opened%3").arg(nom, etape.texte(controle), messages()));
    };

    for (const QString& demande : noms) {
        if (!ok)
            break;
        nom = demande;
        if (nom == NomDemarrage)
            continue;
        if (nom == NomPrincipale)
            garder(&principale);
        else
            suivre(&principale, nom.split(u'-'));
    }

    QApplication::setCursorFlashTime(clignotement);
    // The run ends as when the user leaves.
    if (principale.estCharge())
        principale.Unload();
    principale.hide();
    if (fenLoading().estCharge())
        fenLoading().Unload();
    fenLoading().hide();
    return ok;
}

} // namespace PhotosManuel
