#pragma once

#include <QByteArray>

// The tests run as on a workstation whose environment names no locale (French regional settings),
// whatever the machine that runs them names; a test that wants other settings sets them itself.
inline void reglagesRegionauxDeTest() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME"})
        qunsetenv(variable);
    qputenv("LANG", "C.UTF-8");
}
