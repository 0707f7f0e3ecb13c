#pragma once

#include <QByteArray>
#include <array>
#include <optional>

// The tests run as on a workstation whose environment names no locale (French regional settings),
// whatever the machine that runs them names; a test that wants other settings sets them itself.
inline void reglagesRegionauxDeTest() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LC_TIME"})
        qunsetenv(variable);
    qputenv("LANG", QByteArray("C.UTF-8"));
}

// The locale variables LC_ALL, LC_NUMERIC, LC_TIME and LANG for one test, put back as they were after it.
class VariablesLocale {
public:
    VariablesLocale() {
        for (size_t i = 0; i < Noms.size(); ++i)
            if (qEnvironmentVariableIsSet(Noms[i]))
                m_avant[i] = qgetenv(Noms[i]);
    }
    ~VariablesLocale() {
        for (size_t i = 0; i < Noms.size(); ++i)
            m_avant[i] ? qputenv(Noms[i], *m_avant[i]) : qunsetenv(Noms[i]);
    }
    // Each variable in that order; a null pointer unsets it.
    void poser(const char* lcAll, const char* lcNumeric, const char* lcTime, const char* lang) {
        const std::array<const char*, 4> valeurs = {lcAll, lcNumeric, lcTime, lang};
        for (size_t i = 0; i < Noms.size(); ++i)
            valeurs[i] ? qputenv(Noms[i], QByteArray(valeurs[i])) : qunsetenv(Noms[i]);
    }

private:
    static constexpr std::array<const char*, 4> Noms = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"};
    std::array<std::optional<QByteArray>, 4> m_avant;
};
