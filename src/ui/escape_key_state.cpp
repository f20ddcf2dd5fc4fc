/*
 * Keeps a held flag for Escape by watching the events that pass through the application object,
 * and passes them on unchanged. A press sets the flag, a release or a deactivation clears it, and
 * consume() also blocks it until a new press arrives.
 */
#include "escape_key_state.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>

namespace ui {

EscapeKeyState::EscapeKeyState(QObject* parent) : QObject(parent) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

EscapeKeyState::~EscapeKeyState() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void EscapeKeyState::consume() {
    m_held = false;
    m_waitForFreshPress = true;
}

bool EscapeKeyState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Only a real press lifts the block set by consume(); otherwise the repeats of a key
            // still down would count as held again.
            if (!key->isAutoRepeat()) {
                m_held = true;
                m_waitForFreshPress = false;
            } else if (!m_waitForFreshPress) {
                m_held = true;
            }
        }
        break;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            m_held = false;
        break;
    }
    case QEvent::ApplicationDeactivate:
        m_held = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace ui
