#include "desktop/forms/TraductionsQt.h"
#include "common/EtatGlobal.h"
#include "desktop/forms/FormBase.h"
#include "support/DossierProgrammeTemp.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QString annuler() {
    return QCoreApplication::translate("QPlatformTheme", "Cancel");
}
} // namespace

TEST(TraductionsQt, QtButtonsFollowTheLanguageAndOneTranslationAtATime) {
    ASSERT_TRUE(InstallerTraductionsQt(QStringLiteral("FR")));
    EXPECT_EQ(annuler(), QStringLiteral("Annuler"));
    ASSERT_TRUE(InstallerTraductionsQt(QStringLiteral("NL")));
    EXPECT_EQ(annuler(), QStringLiteral("Annuleren"));
    ASSERT_TRUE(InstallerTraductionsQt(QStringLiteral("DE")));
    EXPECT_EQ(annuler(), QStringLiteral("Abbrechen"));
    EXPECT_TRUE(InstallerTraductionsQt(QStringLiteral("PL")));
    EXPECT_TRUE(InstallerTraductionsQt(QStringLiteral("SK")));
    // An unknown code has no Qt translation: its buttons are those of the interface's French.
    EXPECT_FALSE(InstallerTraductionsQt(QStringLiteral("XX")));
    EXPECT_EQ(annuler(), QStringLiteral("Annuler"));
}

// A message box's buttons in every language of the program: Qt's own where it has them, the language
// file's where it has none (Slovak), never English; Qt's own text wins over the file's.
TEST(TraductionsQt, MessageBoxButtonsNeverInEnglish) {
    DossierProgrammeTemp dossier;
    ASSERT_TRUE(dossier.valide());
    const auto boutons = [] {
        QMessageBox boite;
        boite.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QStringList textes;
        for (QMessageBox::StandardButton b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel})
            textes << boite.button(b)->text();
        return textes;
    };
    const QList<QPair<QString, QStringList>> attendus{{"FR", {"&Oui", "&Non", "Annuler"}},
                                                      {"NL", {"&Ja", "&Nee", "Annuleren"}},
                                                      {"PL", {"&Tak", "&Nie", "Anuluj"}},
                                                      {"SK", {"&Áno", "&Nie", "Zrušiť"}},
                                                      {"DE", {"&Ja", "&Nein", "Abbrechen"}}};
    for (const auto& [langue, textes] : attendus) {
        InstallerTraductionsQt(langue);
        EXPECT_EQ(boutons(), textes) << langue.toStdString();
    }
    dossier.ecrireFichier(QStringLiteral("nederlands.lng"), "[BoutonsStandard]\nCancel=Afbreken\n");
    InstallerTraductionsQt(QStringLiteral("NL"));
    EXPECT_EQ(boutons().at(2), QStringLiteral("Annuleren"));
    InstallerTraductionsQt(QStringLiteral("FR"));
}

TEST(TraductionsQt, FormsInstallTheCurrentLanguageWhenTheyLoad) {
    reinitialiserEtatGlobal();
    Global().LangueCourante = QStringLiteral("NL");
    FormBase forme(QStringLiteral("FormeVide"));
    forme.Load();
    EXPECT_EQ(annuler(), QStringLiteral("Annuleren"));
    Global().LangueCourante = QStringLiteral("FR");
    SuivreLangueCourante();
    EXPECT_EQ(annuler(), QStringLiteral("Annuler"));
    reinitialiserEtatGlobal();
}

// Date widgets of any form, also those created after the form was loaded and the calendar that drops
// down from a date box, take the interface language for month and day names, and follow its changes.
TEST(TraductionsQt, DateWidgetsFollowTheLanguage) {
    reinitialiserEtatGlobal();
    Global().LangueCourante = QStringLiteral("PL");
    FormBase forme(QStringLiteral("FormeVide"));
    forme.Load();
    auto* date = new QDateEdit(QDate(2024, 12, 1));
    date->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    date->setCalendarPopup(true);
    (new QVBoxLayout(&forme))->addWidget(date);
    forme.Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&forme));
    EXPECT_EQ(date->locale().name(), QStringLiteral("pl_PL"));
    EXPECT_EQ(date->text(), QStringLiteral("1 ") + QLocale(QStringLiteral("pl_PL")).monthName(12) +
                                QStringLiteral(" 2024"));

    QCalendarWidget* deroulant = date->calendarWidget();
    Global().LangueCourante = QStringLiteral("DE");
    SuivreLangueCourante();
    EXPECT_EQ(date->text(), QStringLiteral("1 Dezember 2024"));
    EXPECT_EQ(deroulant->locale().name(), QStringLiteral("de_DE"));
    EXPECT_EQ(deroulant->locale().dayName(1), QStringLiteral("Montag"));
    EXPECT_EQ(deroulant->firstDayOfWeek(), Qt::Monday);
    EXPECT_EQ(QLocale().decimalPoint(), QLocale::system().decimalPoint()) << "numbers keep the system's";

    forme.Unload();
    reinitialiserEtatGlobal();
}
