/*
 * Runs two tables of cases against the ui code: one turns a Windows filter string into its Qt
 * form, the other follows whether Escape is held. A filter case is one call and one comparison. An
 * Escape case replays its steps in order, as made-up Qt events or a direct call to consume, and
 * asks for the result once at the end. In both tables a new case is just a new row.
 */
#include "ui/escape_key_state.h"
#include "ui/qt_dialog_service.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* windows;
    const char* qt;
};

class QtFileFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(QtFileFilter, ConvertsPairsAndPatterns) {
    EXPECT_EQ(ui::qtFileFilter(GetParam().windows), GetParam().qt);
}

// Pairs are joined by two semicolons, patterns within a pair by a space, and *.* becomes a bare
// star. A last description with no patterns after it is dropped, so "Odd|*.a|Dangling" gives "Odd
// (*.a)".
INSTANTIATE_TEST_SUITE_P(
    Forms, QtFileFilter,
    ::testing::Values(
        FilterCase{"Vek projects|*.vek|All|*.*", "Vek projects (*.vek);;All (*)"},
        FilterCase{"Pictures|*.jpg;*.bmp", "Pictures (*.jpg *.bmp)"},
        FilterCase{"All files|*.*", "All files (*)"}, FilterCase{"", ""},
        FilterCase{"Odd|*.a|Dangling", "Odd (*.a)"},
        // A description that names its patterns shows them once.
        FilterCase{"Vekador projects (*.vek)|*.vek|All|*.*", "Vekador projects (*.vek);;All (*)"},
        FilterCase{"All (*.jpg;*.png)|*.jpg;*.png|JPEG (*.jpg)|*.jpg",
                   "All (*.jpg *.png);;JPEG (*.jpg)"},
        FilterCase{"Everything (*.*)|*.*", "Everything (*)"},
        // Other text in brackets is kept.
        FilterCase{"Text (plain)|*.txt", "Text (plain) (*.txt)"},
        FilterCase{"Pictures (*.jpg)|*.jpg;*.png", "Pictures (*.jpg) (*.jpg *.png)"}));

// sendEvent delivers before it returns, so the event can live on the stack and no event loop has
// to run.
void key(QWidget& w, QEvent::Type type, int k, bool autoRepeat = false) {
    QKeyEvent e(type, k, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(&w, &e);
}

enum class Step { Press, Repeat, Release, RepeatRelease, OtherKey, Deactivate, Consume };

struct EscapeCase {
    const char* name;
    std::vector<Step> steps;
    bool held;
};

class EscapeKeys : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeKeys, FollowsTheKey) {
    QWidget w;
    // The state is handed neither the widget nor the key events, so it has to learn of them
    // through the application. It must exist before the first step.
    ui::EscapeKeyState state;
    for (Step s : GetParam().steps) {
        switch (s) {
        case Step::Press:
            key(w, QEvent::KeyPress, Qt::Key_Escape);
            break;
        case Step::Repeat:
            key(w, QEvent::KeyPress, Qt::Key_Escape, true);
            break;
        case Step::Release:
            key(w, QEvent::KeyRelease, Qt::Key_Escape);
            break;
        case Step::RepeatRelease:
            key(w, QEvent::KeyRelease, Qt::Key_Escape, true);
            break;
        case Step::OtherKey:
            key(w, QEvent::KeyPress, Qt::Key_A);
            key(w, QEvent::KeyRelease, Qt::Key_A);
            break;
        case Step::Deactivate: {
            QEvent e(QEvent::ApplicationDeactivate);
            QApplication::sendEvent(qApp, &e);
            break;
        }
        case Step::Consume:
            state.consume();
            break;
        }
    }
    EXPECT_EQ(state.isHeld(), GetParam().held);
}

// The last two rows differ only in their final step: after consume, a repeated press leaves the
// key not held, while a fresh press counts again.
INSTANTIATE_TEST_SUITE_P(
    Sequences, EscapeKeys,
    ::testing::Values(
        EscapeCase{"nothing", {}, false}, EscapeCase{"pressed", {Step::Press}, true},
        EscapeCase{"released", {Step::Press, Step::Release}, false},
        EscapeCase{"autoRepeatKeepsIt", {Step::Press, Step::RepeatRelease, Step::Repeat}, true},
        EscapeCase{"otherKeysDoNotCount", {Step::OtherKey}, false},
        EscapeCase{"otherKeyWhileHeld", {Step::Press, Step::OtherKey}, true},
        EscapeCase{"focusLossClears", {Step::Press, Step::Deactivate}, false},
        EscapeCase{"consumedNeedsFreshPress", {Step::Press, Step::Consume, Step::Repeat}, false},
        EscapeCase{"freshPressAfterConsume", {Step::Press, Step::Consume, Step::Press}, true}),
    [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
