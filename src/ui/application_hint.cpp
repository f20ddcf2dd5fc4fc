/*
 * Holds one shared text and signals only real changes to it, so that setting the same text twice
 * reaches listeners once.
 */
#include "application_hint.h"

ApplicationHint& ApplicationHint::instance() {
    static ApplicationHint* hint = new ApplicationHint;
    return *hint;
}

void ApplicationHint::setHint(const QString& hint) {
    if (hint == m_hint)
        return;
    m_hint = hint;
    emit hintChanged(m_hint);
}

QString ApplicationHint::longHint(const QString& hint) {
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}
