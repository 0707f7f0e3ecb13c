#pragma once

#include <QElapsedTimer>
#include <QtGlobal>
#include <exception>
#include <functional>

// Where a long piece of work done on the window's own thread stands: a report's rows read, its pages laid
// out, painted for the preview or written to PDF, its workbook's rows. The work calls point() at every row
// or page; whoever shows it hears of it now and then, never at every step: only once the work has run past
// a delay (short work shows nothing), then once an interval at most, and at once on a new step. The answer
// may stop the work: point() then throws Progression::Annulee, which unwinds it as any failure does (a
// transaction rolled back, a file left as it was), and which the one who stopped it does not show.
class Progression {
public:
    // What is counted.
    enum class Etape {
        Lecture,    // rows read
        MiseEnPage, // pages laid out
        Apercu,     // pages painted for the preview
        Pdf,        // pages written to the PDF
        Classeur    // rows of the workbook
    };
    // The step, how many are done, out of how many (-1 when not known). False stops the work.
    using Rappel = std::function<bool(Etape etape, qint64 fait, qint64 total)>;
    // Milliseconds from any fixed start (tests give their own clock).
    using Horloge = std::function<qint64()>;

    class Annulee : public std::exception {
    public:
        const char* what() const noexcept override { return "Travail interrompu"; }
    };

    // The delay runs from now.
    explicit Progression(Rappel rappel, int delai = 1000, int intervalle = 100, Horloge horloge = {});

    // A new step, its count from 0.
    void etape(Etape etape, qint64 total = -1);
    // `fait` done so far in the step. Cheap: most of the time the clock alone is read.
    void point(qint64 fait) {
        if (maintenant() >= m_prochain)
            signaler(fait);
    }
    // Whether the work has been told (it ran past the delay).
    bool signalee() const { return m_signalee; }

private:
    qint64 maintenant() const { return m_horloge ? m_horloge() : m_chrono.elapsed(); }
    void signaler(qint64 fait);

    Rappel m_rappel;
    Horloge m_horloge;
    QElapsedTimer m_chrono;
    qint64 m_intervalle;
    qint64 m_prochain;
    Etape m_etape = Etape::Lecture;
    qint64 m_total = -1;
    bool m_signalee = false;
};
