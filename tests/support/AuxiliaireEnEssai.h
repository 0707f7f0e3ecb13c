#pragma once

// Header only: the tests of the helper programs (the workbook reader, the scanner's program) and of their
// callers share it.

#include <QByteArray>
#include <QtGlobal>

// A helper program made to misbehave for the object's life: <prefixe>_ESSAI gives it the failure (the
// workbook reader's "abandon", "memoire", "blocage", "tronque:N"; the scanner's "arret"; empty for none),
// <prefixe>_DELAI the wall-clock limit in milliseconds (0 for the program's own). Both are cleared at the
// end.
class AuxiliaireEnEssai {
public:
    AuxiliaireEnEssai(const QByteArray& prefixe, const QByteArray& essai, int delaiMs = 0)
        : m_essai(prefixe + "_ESSAI"), m_delai(prefixe + "_DELAI") {
        if (!essai.isEmpty())
            qputenv(m_essai.constData(), essai);
        if (delaiMs > 0)
            qputenv(m_delai.constData(), QByteArray::number(delaiMs));
    }
    ~AuxiliaireEnEssai() {
        qunsetenv(m_essai.constData());
        qunsetenv(m_delai.constData());
    }
    AuxiliaireEnEssai(const AuxiliaireEnEssai&) = delete;
    AuxiliaireEnEssai& operator=(const AuxiliaireEnEssai&) = delete;

private:
    const QByteArray m_essai, m_delai;
};
