// The values of controls: numbers, texts, text boxes, and spin boxes that
// show a value outside their range.
#include "ui/platform/values_qt.h"
#include "ui/platform/attributes_qt.h"
#include "ui/platform/controls_qt.h"
#include "ui/platform/rings_qt.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>

namespace uiplatform {

// A spin box shows a value outside its range by widening the widget's own
// range just enough; any other value gets the range back.
void showNumber(Control& c, QSpinBox* s, int value) {
    // The outside flag is computed against the control's own range before the widget's range
    // changes. For example, with range 0..100 and value 150, the range becomes 0..150 and the flag
    // is set. With value 50, the range is set to 0..100, which also undoes any earlier widening.
    const bool outside = value < c.minimum || value > c.maximum;
    // While the range and value change, the spin box emits no signals, so connected handlers never
    // see these intermediate steps.
    const QSignalBlocker block(s);
    // The range is widened before setValue because the spin box would otherwise clamp the value to
    // its old bounds.
    s->setRange(std::min(c.minimum, value), std::max(c.maximum, value));
    s->setValue(value);
    // The range is narrowed only after setValue. An in-range value is not clamped by this.
    if (!outside) {
        s->setRange(c.minimum, c.maximum);
    }
    // This records on the control whether it shows an out-of-range value; settleUserNumber reads
    // the flag back.
    setOutside(c, outside);
}

// The user changed a spin box that showed a value outside its range: what
// the user chooses stays within the range, so the value is brought into it.
void settleUserNumber(int panel, int control) {
    Control* c = findControl(panel, control);
    auto* s = c != nullptr ? qobject_cast<QSpinBox*>(c->widget) : nullptr;
    // This returns when the control is unknown, is no spin box, or shows an in-range value.
    if (s == nullptr || !c->outside) {
        return;
    }
    const QSignalBlocker block(s);
    // Narrowing the range makes the spin box clamp its current value, e.g. 150 on 0..100 becomes
    // 100. With signals blocked, this clamp emits nothing.
    s->setRange(c->minimum, c->maximum);
    setOutside(*c, false);
}

namespace {

// The widget's type picks the branch. The result is 0 on success, or an error code for a widget
// these branches do not handle.
int setNumber(Control& c, double value) {
    QWidget* w = c.widget;
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        // The double is clamped before the int cast, to 0..255 for unsigned-char controls and to
        // the int limits otherwise. For example, 300.7 becomes 255 and -5 becomes 0. The cast then
        // truncates, so 2.9 becomes 2.
        const double low = c.dataType == VAL_UNSIGNED_CHAR ? 0 : INT_MIN;
        const double high = c.dataType == VAL_UNSIGNED_CHAR ? 255 : INT_MAX;
        showNumber(c, s, static_cast<int>(std::clamp(value, low, high)));
        return 0;
    }
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        // Unlike integer spin boxes, this one is not widened, so the widget's own range bounds the
        // value.
        const QSignalBlocker block(d);
        d->setValue(value);
        return 0;
    }
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        p->setValue(static_cast<int>(value));
        return 0;
    }
    if (c.kind == CtrlKind::Led) {
        // Any nonzero value turns the LED on, e.g. 0.5.
        applyLed(c, value != 0);
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        // Items of a double-typed ring are matched by a double, and those of other rings by an
        // int. The selection is marked whatever selectRingValue returns.
        const int result = c.dataType == VAL_DOUBLE
                               ? selectRingValue(r, QVariant(value))
                               : selectRingValue(r, QVariant(static_cast<int>(value)));
        markRingSelection(c);
        return result;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

int setText(Control& c, const QString& text) {
    QWidget* w = c.widget;
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        const QSignalBlocker block(l);
        l->setText(text);
        // Clearing the modified flag keeps text set by the program apart from the user's edits.
        l->setModified(false);
        return 0;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        // Text is appended, not replaced. If the view was at the bottom before the append, it
        // follows the new end; otherwise the scroll position stays.
        const bool atEnd = t->verticalScrollBar()->value() == t->verticalScrollBar()->maximum();
        // A separate cursor on the document adds the text at the end without moving the edit's own
        // cursor. No newline is added.
        QTextCursor cursor(t->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        if (atEnd) {
            t->verticalScrollBar()->setValue(t->verticalScrollBar()->maximum());
        }
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        const int result = selectRingValue(r, QVariant(text));
        markRingSelection(c);
        return result;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        label->setText(text);
        label->setAccessibleName(text);
        return 0;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setText(text);
        return 0;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

int getNumber(const Control& c, double& value) {
    QWidget* w = c.widget;
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        value = s->value();
        return 0;
    }
    if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        value = d->value();
        return 0;
    }
    if (auto* p = qobject_cast<QProgressBar*>(w)) {
        value = p->value();
        return 0;
    }
    if (c.kind == CtrlKind::Led) {
        // An LED's number is read from its "ledValue" property.
        value = w->property("ledValue").toInt();
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        // A ring with no current item gives UIE_NO_LIST_ITEMS. Item data that does not convert to
        // a number gives UIE_BAD_ATTRIBUTE_VALUE.
        if (r->currentIndex() < 0) {
            return UIE_NO_LIST_ITEMS;
        }
        bool ok = false;
        value = r->currentData().toDouble(&ok);
        return ok ? 0 : UIE_BAD_ATTRIBUTE_VALUE;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

int getText(const Control& c, QString& text) {
    QWidget* w = c.widget;
    if (auto* l = qobject_cast<QLineEdit*>(w)) {
        text = l->text();
        return 0;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        text = t->toPlainText();
        return 0;
    }
    if (auto* r = qobject_cast<QComboBox*>(w)) {
        if (r->currentIndex() < 0) {
            return UIE_NO_LIST_ITEMS;
        }
        // This returns the item's data as text, which need not match the text the ring displays.
        text = r->currentData().toString();
        return 0;
    }
    if (auto* label = qobject_cast<QLabel*>(w)) {
        text = label->text();
        return 0;
    }
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        text = b->text();
        return 0;
    }
    return UIE_BAD_ATTRIBUTE_VALUE;
}

} // namespace

} // namespace uiplatform

using namespace uiplatform;

int SetCtrlVal(int panel, int control, int value) {
    return withControlAsync(panel, control, [value](Control& c) { return setNumber(c, value); });
}

int SetCtrlVal(int panel, int control, unsigned char value) {
    return SetCtrlVal(panel, control, static_cast<int>(value));
}

int SetCtrlVal(int panel, int control, double value) {
    return withControlAsync(panel, control, [value](Control& c) { return setNumber(c, value); });
}

int SetCtrlVal(int panel, int control, std::string_view value) {
    const QString text = toQString(value);
    return withControlAsync(panel, control, [text](Control& c) { return setText(c, text); });
}

// A null pointer is treated as empty text.
int SetCtrlVal(int panel, int control, const char* value) {
    return SetCtrlVal(panel, control, std::string_view(value == nullptr ? "" : value));
}

int GetCtrlVal(int panel, int control, int& value) {
    return withControl(panel, control, [&value](Control& c) {
        double d = 0;
        const int r = getNumber(c, d);
        if (r == 0) {
            // The double is truncated toward zero, e.g. 2.9 becomes 2 and -2.9 becomes -2. On an
            // error the output is left untouched.
            value = static_cast<int>(d);
        }
        return r;
    });
}

int GetCtrlVal(int panel, int control, unsigned char& value) {
    int v = 0;
    const int r = GetCtrlVal(panel, control, v);
    if (r == 0) {
        // The conversion wraps modulo 256, e.g. 300 becomes 44 and -1 becomes 255.
        value = static_cast<unsigned char>(v);
    }
    return r;
}

int GetCtrlVal(int panel, int control, double& value) {
    return withControl(panel, control, [&value](Control& c) { return getNumber(c, value); });
}

int GetCtrlVal(int panel, int control, std::string& value) {
    return withControl(panel, control, [&value](Control& c) {
        QString text;
        const int r = getText(c, text);
        if (r == 0) {
            value = toStdString(text);
        }
        return r;
    });
}

// This replaces the whole content of the text box, whereas SetCtrlVal with text appends. Any
// widget other than a text box gives UIE_CONTROL_NOT_FOUND.
int ResetTextBox(int panel, int control, std::string_view text) {
    const QString t = toQString(text);
    return withControlAsync(panel, control, [t](Control& c) {
        auto* box = qobject_cast<QPlainTextEdit*>(c.widget);
        if (box == nullptr) {
            return UIE_CONTROL_NOT_FOUND;
        }
        box->setPlainText(t);
        return 0;
    });
}

int EnterCtrlVal(int panel, int control, int value) {
    // Unlike showNumber, this blocks no signals, so the spin box's value-change signal reaches
    // connected handlers. The range is not widened, so setValue keeps the value inside it.
    return withControl(panel, control, [value](Control& c) {
        auto* s = qobject_cast<QSpinBox*>(c.widget);
        if (s == nullptr) {
            return UIE_BAD_ATTRIBUTE_VALUE;
        }
        s->setValue(value);
        return 0;
    });
}
