// Accessible interfaces of the panels' rings, numerics and strings.
//
// Qt's own interfaces name a ring by its current text on Linux (a screen
// reader then says "Fast" and not "Update"), report a display-only spin box
// or ring exactly as an operable one, and let its value or text be set
// through the accessibility bus although the user cannot set it. These take
// their place for the controls of the panels: the name is the control's own
// (its label, or the name the program gave it), display-only controls are
// read-only, dimmed ones disabled, and a display-only control refuses a
// value, a text or an opening of its list by every route.
#include "ui/platform/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace uiplatform {

namespace {

constexpr const char* kOwnName = "ownAccessibleName";

bool isReadOnly(const QWidget* w) {
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        return s->isReadOnly();
    }
    if (const auto* l = qobject_cast<const QLineEdit*>(w)) {
        return l->isReadOnly();
    }
    return w->property("indicator").toBool(); // a ring in display-only mode
}

// What the three kinds share: the name, the value as text, the states.
class ControlAccessible : public QAccessibleWidget {
public:
    ControlAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return valueText();
        }
        if (t == QAccessible::Name && !widget()->accessibleName().isEmpty()) {
            return widget()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }

    void setText(QAccessible::Text t, const QString& text) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, text);
        } else if (operable()) {
            setValueText(text);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (displayOnly()) {
            s.readOnly = true;
            s.editable = false;
        }
        return s;
    }

protected:
    bool displayOnly() const { return isReadOnly(widget()); }
    // The user could change the value now.
    bool operable() const { return widget()->isEnabled() && !displayOnly(); }

    virtual QString valueText() const = 0;
    virtual void setValueText(const QString& text) = 0;
};

class RingAccessible : public ControlAccessible {
public:
    explicit RingAccessible(QWidget* w) : ControlAccessible(w, QAccessible::ComboBox) {}

    QAccessible::State state() const override {
        QAccessible::State s = ControlAccessible::state();
        s.expandable = true;
        s.expanded = ring()->view()->isVisible();
        s.collapsed = !s.expanded;
        return s;
    }

    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(ring()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == ring()->view() ? 0 : -1;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (operable()) {
            names << showMenuAction() << pressAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (operable()) {
                ring()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

protected:
    QString valueText() const override { return ring()->currentText(); }
    void setValueText(const QString& text) override {
        const int index = ring()->findText(text);
        if (index >= 0) {
            ring()->setCurrentIndex(index);
        }
    }

private:
    QComboBox* ring() const { return static_cast<QComboBox*>(widget()); }
};

// A control that shows its value in a line edit: the text interfaces read
// the line edit and refuse changes while the value cannot be changed.
class LineAccessible : public ControlAccessible,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    using ControlAccessible::ControlAccessible;
    using ControlAccessible::text;

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (t == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return ControlAccessible::interface_cast(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = ControlAccessible::state();
        s.editable = !displayOnly();
        return s;
    }

    void selection(int index, int* start, int* end) const override {
        *start = 0;
        *end = 0;
        if (index == 0 && line()->hasSelectedText()) {
            *start = line()->selectionStart();
            *end = *start + static_cast<int>(line()->selectedText().size());
        }
    }
    int selectionCount() const override { return line()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            line()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            line()->setSelection(start, end - start);
        }
    }
    int cursorPosition() const override { return line()->cursorPosition(); }
    void setCursorPosition(int position) override { line()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return line()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(line()->text().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int start, int end) override {
        line()->setCursorPosition(end);
        line()->setCursorPosition(start);
    }
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

    void deleteText(int start, int end) override {
        editText(line()->text().remove(start, end - start));
    }
    void insertText(int offset, const QString& text) override {
        editText(line()->text().insert(offset, text));
    }
    void replaceText(int start, int end, const QString& text) override {
        editText(line()->text().replace(start, end - start, text));
    }

protected:
    virtual QLineEdit* line() const = 0;

private:
    void editText(const QString& text) {
        if (operable()) {
            line()->setText(text);
        }
    }
};

// A one-line text field.
class TextAccessible : public LineAccessible {
public:
    explicit TextAccessible(QWidget* w) : LineAccessible(w, QAccessible::EditableText) {}

protected:
    QLineEdit* line() const override { return static_cast<QLineEdit*>(widget()); }
    QString valueText() const override { return line()->text(); }
    void setValueText(const QString& text) override { line()->setText(text); }
};

// A spin box: its number, and the text of its line edit.
class NumberAccessible : public LineAccessible, public QAccessibleValueInterface {
public:
    explicit NumberAccessible(QWidget* w) : LineAccessible(w, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) {
            return static_cast<QAccessibleValueInterface*>(this);
        }
        return LineAccessible::interface_cast(t);
    }

    QVariant currentValue() const override { return widget()->property("value"); }
    void setCurrentValue(const QVariant& value) override {
        if (operable()) {
            widget()->setProperty("value", value);
        }
    }
    QVariant maximumValue() const override { return widget()->property("maximum"); }
    QVariant minimumValue() const override { return widget()->property("minimum"); }
    QVariant minimumStepSize() const override { return widget()->property("singleStep"); }

protected:
    QLineEdit* line() const override { return widget()->findChild<QLineEdit*>(); }
    QString valueText() const override { return static_cast<QAbstractSpinBox*>(widget())->text(); }
    void setValueText(const QString& text) override {
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok) {
            widget()->setProperty("value", v);
        }
    }
};

QAccessibleInterface* controlFactory(const QString& className, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w == nullptr || !w->property("ctrlId").isValid()) {
        return nullptr; // not a control of a panel
    }
    if (className == QLatin1String("QComboBox")) {
        return new RingAccessible(w);
    }
    if (className == QLatin1String("QSpinBox") || className == QLatin1String("QDoubleSpinBox")) {
        return new NumberAccessible(w);
    }
    if (className == QLatin1String("QLineEdit")) {
        return new TextAccessible(w);
    }
    return nullptr;
}

} // namespace

void installAccessibility() {
    QAccessible::installFactory(controlFactory);
}

QString accessibleNameFor(const Control& c, const QString& label) {
    const QString own = c.widget->property(kOwnName).toString();
    return own.isEmpty() ? label : own;
}

void setOwnAccessibleName(Control& c, const QString& name, const QString& label) {
    c.widget->setProperty(kOwnName, name);
    c.widget->setAccessibleName(accessibleNameFor(c, label));
}

} // namespace uiplatform
