/*
 * Builds the control from two auto-repeating arrow buttons packed side by side with no margin or
 * gap, and turns their clicks and the Left and Right keys into the SpinDown and SpinUp signals.
 */
#include "desktop/forms/SpinButton.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>

namespace {

QToolButton* fleche(Qt::ArrowType sens, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setArrowType(sens);
    b->setAutoRepeat(true);
    // The control takes the focus as a whole, not each arrow.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return b;
}

} // namespace

SpinButton::SpinButton(QWidget* parent) : QWidget(parent) {
    // StrongFocus on the whole control lets a click or Tab give it the focus, so keyPressEvent
    // receives the arrow keys even though the arrows never take the focus.
    setFocusPolicy(Qt::StrongFocus);
    m_gauche = fleche(Qt::LeftArrow, this);
    m_droite = fleche(Qt::RightArrow, this);
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(m_gauche);
    l->addWidget(m_droite);
    connect(m_gauche, &QToolButton::clicked, this, &SpinButton::SpinDown);
    connect(m_droite, &QToolButton::clicked, this, &SpinButton::SpinUp);
}

void SpinButton::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Left:
        emit SpinDown();
        break;
    case Qt::Key_Right:
        emit SpinUp();
        break;
    default:
        // Other keys go to QWidget, which ignores them so they reach the parent.
        QWidget::keyPressEvent(e);
    }
}
