/*
 * Gives accessibility clients a combo box whose name and shown text are kept apart. Constructing a
 * box registers a factory with Qt; when a client asks about such a box, Qt calls the factory,
 * which wraps the box in an interface object. That object stores no text of its own: it reads the
 * box, its list and its edit at each call, so its answers follow the current state. The shown text
 * goes out both as the value and through the text interface.
 */
#include "named_combo_box.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLineEdit>

namespace ui {

namespace {

// The combo box's children as Qt's interface has them (the list, then the edit of an editable
// box) and its actions, with the name kept and the shown text as value and read-only text.
class NamedComboAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit NamedComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The result is a void pointer, so the cast must pick the text interface's part of this
        // object first: with two base classes the two parts have different addresses.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name: {
            const QString name = widget()->accessibleName();
            // A box without an accessible name falls back to its shown text, so that it is not
            // announced namelessly.
            return name.isEmpty() ? shown() : name;
        }
        case QAccessible::Value:
            return shown();
        case QAccessible::Accelerator:
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    // childCount(), child() and indexOfChild() must agree on one numbering: 0 is the list, 1 the
    // edit, which exists only while the box is editable.
    int childCount() const override { return box()->isEditable() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->isEditable())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->isEditable() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // The point comes in screen coordinates and is mapped into the edit's own before the test.
        if (box()->isEditable() &&
            box()->lineEdit()->rect().contains(box()->lineEdit()->mapFromGlobal(QPoint(x, y))))
            return child(1);
        return nullptr;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Both actions do the same: they close an open list and open a closed one.
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // QAccessibleTextInterface: the shown text, read only, nothing selected.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override {
        const QString value = shown();
        // start is clamped first and then serves as the lower limit of end, so the length is never
        // negative. A negative end means the end of the text: for "Drive C" (7 characters), 2 and
        // -1 give "ive C", while 5 and 3 give an empty text.
        start = qBound(0, start, int(value.size()));
        end = end < 0 ? int(value.size()) : qBound(start, end, int(value.size()));
        return value.mid(start, end - start);
    }
    int characterCount() const override { return int(shown().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

  private:
    [[nodiscard]] QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
    [[nodiscard]] QString shown() const {
        return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
    }
};

// Asked by Qt for every class of an object from the most derived one up, before its own
// interfaces for Qt's classes: the combo boxes of this kind get theirs here.
QAccessibleInterface* namedComboFactory(const QString& className, QObject* object) {
    // A null answer leaves the object to Qt's other factories and its built-in interfaces.
    if (className == QLatin1String(NamedComboBox::staticMetaObject.className()))
        if (auto* box = qobject_cast<QComboBox*>(object))
            return new NamedComboAccessible(box);
    return nullptr;
}

} // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent) {
    QAccessible::installFactory(namedComboFactory); // once: a factory installed stays one
}

} // namespace ui
