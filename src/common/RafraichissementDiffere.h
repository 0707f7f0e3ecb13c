#pragma once

#include <functional>
#include <utility>

// A refresh put off while a run of changes goes on: a search that steps through a list moves it at every
// step, and the card that follows the list is filled once, when the search ends, and only when a move
// asked for it meanwhile.
//
//     void Fenetre::data1_MoveComplete() {
//         if (m_carte.differer())
//             return;
//         ... fill the card ...
//     }
//     void Fenetre::TextCherche_Change() {
//         const auto suspension = m_carte.suspendre();
//         ... move the list ...
//     } // the card is filled here, once, if the list moved
class RafraichissementDiffere {
public:
    explicit RafraichissementDiffere(std::function<void()> rafraichir)
        : m_rafraichir(std::move(rafraichir)) {}
    RafraichissementDiffere(const RafraichissementDiffere&) = delete;
    RafraichissementDiffere& operator=(const RafraichissementDiffere&) = delete;

    // During a run: notes that the refresh is due and gives true (the caller leaves it for the run's end).
    // Outside a run: false, the caller refreshes now.
    bool differer() {
        if (!m_enCours)
            return false;
        m_aFaire = true;
        return true;
    }

    // A run, from its construction to its destruction; its end refreshes when a change asked for it. A run
    // begun inside another starts afresh and ends both.
    class Suspension {
    public:
        explicit Suspension(RafraichissementDiffere& r) : m_r(r) {
            m_r.m_enCours = true;
            m_r.m_aFaire = false;
        }
        ~Suspension() {
            m_r.m_enCours = false;
            if (m_r.m_aFaire) {
                m_r.m_aFaire = false;
                m_r.m_rafraichir();
            }
        }
        Suspension(const Suspension&) = delete;
        Suspension& operator=(const Suspension&) = delete;

    private:
        RafraichissementDiffere& m_r;
    };
    [[nodiscard]] Suspension suspendre() { return Suspension(*this); }

private:
    std::function<void()> m_rafraichir;
    bool m_enCours = false;
    bool m_aFaire = false;
};
