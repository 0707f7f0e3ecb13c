#include "support/DossierDeTest.h"
#include "support/ReglagesRegionauxDeTest.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

// Logic tests run under a GUI application (pictures, clipboard) on the offscreen platform.
int main(int argc, char** argv) {
    RunDansDossierDeTest dossier;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    reglagesRegionauxDeTest();
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return dossier.fin(RUN_ALL_TESTS());
}
