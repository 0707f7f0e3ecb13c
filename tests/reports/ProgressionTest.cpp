#include "BaseDeTest.h"
#include "OutilsEtats.h"

#include "reports/Progression.h"
#include "reports/ReportData.h"
#include "reports/ReportDocument.h"
#include "reports/ReportEngine.h"
#include "reports/ReportExcel.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

namespace {

using OutilsEtats::EtatsTest;
using Etape = Progression::Etape;

// What a Progression told, "step fait/total" in order; `arret` answers false at the first word that
// reaches it (a step and a count), as closing the viewer does.
struct Ecoute {
    QStringList mots;
    std::optional<std::pair<Etape, qint64>> arret;
    Progression::Rappel rappel() {
        return [this](Etape etape, qint64 fait, qint64 total) {
            mots << QStringLiteral("%1 %2/%3").arg(static_cast<int>(etape)).arg(fait).arg(total);
            return !(arret && arret->first == etape && fait >= arret->second);
        };
    }
};

QByteArray contenu(const QString& chemin) {
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

// 2,000 lines of 5 mm, 50 a page: 40 pages.
const char* const Liste = R"({"tables": ["CA"], "page": {"margins": {"top": 10, "bottom": 37}},
  "detail": {"height": 5, "elements": [
    {"type": "text", "x": 0, "y": 0, "width": 60, "height": 5, "field": "Nom"},
    {"type": "text", "x": 60, "y": 0, "width": 20, "height": 5, "field": "Quantite", "format": "integer"}]}})";

QList<ReportTable> lignes(int n) {
    QList<QVariantList> r;
    for (int i = 0; i < n; ++i)
        r << QVariantList{QStringLiteral("Salarié %1").arg(i), i % 7};
    return {OutilsEtats::table({"Nom", "Quantite"}, r)};
}

class ProgressionTest : public EtatsTest {};
class ProgressionLectureTest : public TestAvecBase {};

} // namespace

// Short work tells nothing; past the delay, one word an interval at most, whatever the number of points;
// a new step at once, with its total; a false answer stops the work at that point.
TEST(ProgressionSeuleTest, TellsPastTheDelayOnceAnIntervalNewStepsAtOnceAndStopsOnAFalseAnswer) {
    qint64 t = 0;
    Ecoute ecoute;
    Progression p(ecoute.rappel(), 1000, 100, [&] { return t; });
    p.etape(Etape::Lecture);
    for (int i = 1; i <= 999; ++i, ++t)
        p.point(i);
    EXPECT_TRUE(ecoute.mots.isEmpty());
    EXPECT_FALSE(p.signalee());
    t = 1000;
    for (int i = 1000; i < 5000; t += i % 2, ++i) // 4,000 points over 2,000 ms
        p.point(i);
    EXPECT_EQ(ecoute.mots.size(), 20);
    EXPECT_EQ(ecoute.mots.first(), QStringLiteral("0 1000/-1"));
    EXPECT_TRUE(p.signalee());
    p.etape(Etape::Pdf, 40);
    t += 10;
    p.point(1);
    EXPECT_EQ(ecoute.mots.mid(20), QStringList({"3 0/40"}));

    ecoute.arret = {Etape::Pdf, 7};
    t += 100;
    p.point(6);
    t += 100;
    EXPECT_THROW(p.point(7), Progression::Annulee);
    EXPECT_EQ(ecoute.mots.mid(21), QStringList({"3 6/40", "3 7/40"}));
}

// The layout counts its pages; stopped midway, the layout, the PDF and the workbook unwind: no document,
// and no file beside the older one, which stays as it was.
TEST_F(ProgressionTest, LayoutCountsItsPagesAndEveryStepStopsWithoutAFile) {
    const ReportDefinition d = ReportDefinition::parse(Liste, QStringLiteral("liste"));
    const QList<ReportTable> tables = lignes(2000);
    Ecoute ecoute;
    Progression toutDire(ecoute.rappel(), 0, 0);
    const ReportDocument doc = ReportEngine::layout(d, tables, &toutDire);
    ASSERT_EQ(doc.pageCount(), 40);
    EXPECT_EQ(ecoute.mots.last(), QStringLiteral("1 40/-1"));
    const QString pdf = fichier(QStringLiteral("liste.pdf"));
    doc.writePdf(pdf);
    const QByteArray ancien = contenu(pdf);

    for (const auto& [etape, arret, dernier] : {std::tuple{Etape::MiseEnPage, 3, "1 3/-1"},
                                                {Etape::Pdf, 20, "3 20/40"},
                                                {Etape::Classeur, 10, "4 10/2000"}}) {
        Ecoute stop;
        stop.arret = {etape, arret};
        Progression p(stop.rappel(), 0, 0);
        const auto essai = [&] {
            if (etape == Etape::MiseEnPage)
                ReportEngine::layout(d, tables, &p);
            else if (etape == Etape::Pdf)
                doc.writePdf(pdf, QString(), &p);
            else
                ReportExcel::write(d, tables, fichier(QStringLiteral("liste.xlsx")), &p);
        };
        EXPECT_THROW(essai(), Progression::Annulee) << dernier;
        EXPECT_EQ(stop.mots.last(), QString::fromLatin1(dernier));
        EXPECT_EQ(contenu(pdf), ancien);
        EXPECT_EQ(QDir(m_dossier.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"liste.pdf"}));
    }
}

// The rows of the tables read whole are told as they come, inside the report's transaction; a stop there
// rolls it back: the header stays as it was.
TEST_P(ProgressionLectureTest, RowsReadAreToldAndAStopRollsTheReportBack) {
    {
        TransactionEcriture t(cnx());
        for (int debut = 0; debut < 3000; debut += 500) {
            QStringList valeurs;
            for (int i = debut; i < debut + 500; ++i)
                valeurs << QStringLiteral("('S%1')").arg(i);
            cnx().executer(QStringLiteral("INSERT INTO CA (Nom) VALUES ") + valeurs.join(u','));
        }
        cnx().executer(QStringLiteral("INSERT INTO InfoEtat (Titre, Periode) VALUES ('Avant', 'P')"));
        t.valider();
    }
    ReportData::Request r;
    r.fileName = QStringLiteral("ConsParSite.RPT");
    r.title = QStringLiteral("Après");
    r.source = QStringLiteral("CA");
    Ecoute ecoute;
    Progression toutDire(ecoute.rappel(), 0, 0);
    r.progression = &toutDire;
    ASSERT_EQ(ReportData::read(cnx(), r).tables.first().rowCount(), 3000);
    EXPECT_TRUE(ecoute.mots.contains(QStringLiteral("0 3000/-1")));
    EXPECT_EQ(lignesTexte(cnx(), QStringLiteral("SELECT Titre FROM InfoEtat")), QStringList({"Après"}));

    Ecoute stop;
    stop.arret = {Etape::Lecture, 1500};
    Progression p(stop.rappel(), 0, 0);
    r.progression = &p;
    r.title = QStringLiteral("Interrompu");
    EXPECT_THROW(ReportData::read(cnx(), r), Progression::Annulee);
    EXPECT_FALSE(cnx().enTransaction());
    EXPECT_EQ(lignesTexte(cnx(), QStringLiteral("SELECT Titre FROM InfoEtat")), QStringList({"Après"}));
}

DORVANE_SUR_CHAQUE_BASE(ProgressionLectureTest);
