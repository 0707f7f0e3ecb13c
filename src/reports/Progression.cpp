#include "reports/Progression.h"

#include <algorithm>

Progression::Progression(Rappel rappel, int delai, int intervalle, Horloge horloge)
    : m_rappel(std::move(rappel)), m_horloge(std::move(horloge)), m_intervalle(intervalle) {
    m_chrono.start();
    m_prochain = maintenant() + delai;
}

void Progression::etape(Etape etape, qint64 total) {
    m_etape = etape;
    m_total = total;
    // Past the delay, a new step is told at once.
    if (m_signalee)
        m_prochain = std::min(m_prochain, maintenant());
    point(0);
}

void Progression::signaler(qint64 fait) {
    m_signalee = true;
    const bool suite = !m_rappel || m_rappel(m_etape, fait, m_total);
    // The interval runs from the end of the answer: a slow one (painting) leaves the work its share.
    m_prochain = maintenant() + m_intervalle;
    if (!suite)
        throw Annulee();
}
