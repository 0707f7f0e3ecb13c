#pragma once

#include <QString>

// The one folder where a run of the tests writes its pictures, PDFs and work files: DORVANE_TEST_DIR,
// which the test script makes fresh for each run, names when a test fails and removes when all pass.
// A test program started without it makes its own under the system's temporary folder. Temporary files
// and folders (QTemporaryDir, QTemporaryFile) and the programs the tests start go there too: TMPDIR
// points at a folder of the test process inside it while the tests run.
QString dossierDeTest();
// A file of that folder (not created).
QString fichierDeTest(const QString& nom);

// Held by the test programs' main around the whole run: sets the folder up before anything else, and at
// the end removes the folder it made itself when every test passed, or says where it is kept.
class RunDansDossierDeTest {
public:
    RunDansDossierDeTest();
    ~RunDansDossierDeTest();
    RunDansDossierDeTest(const RunDansDossierDeTest&) = delete;
    RunDansDossierDeTest& operator=(const RunDansDossierDeTest&) = delete;

    // The tests' exit code, kept for the destructor.
    int fin(int code) {
        m_code = code;
        return code;
    }

private:
    QString m_propre;     // the folder made here, "" when the script gave one
    QString m_temporaire; // this process's TMPDIR inside it
    int m_code = 1;
};
