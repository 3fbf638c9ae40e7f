// The keyboard in the panels. Controls sit at absolute positions in the
// panel files, in no particular order, so Tab follows the controls' places
// on the panel (reading order) rather than the files' order; dialogs take
// Enter and Escape as a desktop dialog does; F1 opens the focused control's
// help as a right click on it does.
#include "ui/platform/keyboard.h"

#include "ui/platform/qtbridge.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <map>
#include <vector>

namespace uiplatform {

namespace {

// Controls whose tops lie this close share a row (labels and fields of one
// row differ by a few pixels).
constexpr int kRowTolerance = 8;

std::map<int, int>& cancelControls() {
    static std::map<int, int> controls;
    return controls;
}

Panel* panelOfWindow(const QWidget* window) {
    for (auto& [handle, p] : panels()) {
        if (p.window == window) {
            return &p;
        }
    }
    return nullptr;
}

// The control of panel p that is w or holds it (a spin box's line edit).
Control* controlOf(Panel& p, QWidget* w) {
    for (; w != nullptr && w != p.content; w = w->parentWidget()) {
        for (auto& [id, c] : p.controls) {
            if (c.widget == w) {
                return &c;
            }
        }
    }
    return nullptr;
}

bool isReadOnly(const QWidget* w) {
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        return s->isReadOnly();
    }
    if (const auto* l = qobject_cast<const QLineEdit*>(w)) {
        return l->isReadOnly();
    }
    return false;
}

// A control the user can change now: shown, not dimmed, operable.
bool isTabStop(const Control& c) {
    const QWidget* w = c.widget;
    if (w == nullptr || !w->isVisible() || !w->isEnabled() || c.mode == VAL_INDICATOR) {
        return false;
    }
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || isReadOnly(w)) {
        return false;
    }
    switch (c.kind) {
    case CtrlKind::Button:
    case CtrlKind::Numeric:
    case CtrlKind::String:
    case CtrlKind::Ring:
    case CtrlKind::TextBox:
        return true;
    default:
        return false;
    }
}

// The panel's tab stops in reading order: rows from top to bottom, each from
// left to right.
std::vector<Control*> tabStops(Panel& p) {
    struct Stop {
        Control* control;
        QPoint at;
        int row = 0;
    };
    std::vector<Stop> stops;
    for (auto& [id, c] : p.controls) {
        if (isTabStop(c)) {
            stops.push_back({&c, c.widget->mapTo(p.window, QPoint(0, 0))});
        }
    }
    std::sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    int row = 0;
    int rowTop = stops.empty() ? 0 : stops.front().at.y();
    for (Stop& s : stops) {
        if (s.at.y() - rowTop > kRowTolerance) {
            ++row;
            rowTop = s.at.y();
        }
        s.row = row;
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return a.row != b.row ? a.row < b.row : a.at.x() < b.at.x();
    });
    std::vector<Control*> order;
    order.reserve(stops.size());
    for (const Stop& s : stops) {
        order.push_back(s.control);
    }
    return order;
}

bool moveFocus(Panel& p, QWidget* focus, bool forward) {
    const std::vector<Control*> stops = tabStops(p);
    if (stops.empty()) {
        return false;
    }
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    const auto it = std::find(stops.begin(), stops.end(), controlOf(p, focus));
    std::ptrdiff_t next = forward ? 0 : n - 1;
    if (it != stops.end()) {
        const std::ptrdiff_t at = it - stops.begin();
        next = forward ? (at + 1) % n : (at + n - 1) % n;
    }
    stops[static_cast<std::size_t>(next)]->widget->setFocus(forward ? Qt::TabFocusReason
                                                                    : Qt::BacktabFocusReason);
    return true;
}

bool isDialog(const Panel& p) {
    return p.parent != 0 && p.closeControl != 0;
}

// Commits a control of a dialog as the user would; a cancel control that is
// no control (CTRL_ESCAPE) only ends the wait for the dialog's commit.
void commitDialog(const Panel& p, int control) {
    if (findControl(p.handle, control) != nullptr) {
        CommitControl(p.handle, control);
    } else {
        noteUserCommit(p.handle, control);
    }
}

} // namespace

void cancelDialog(const Panel& p);

namespace {

bool handleKey(Panel& p, const QKeyEvent& key) {
    QWidget* focus = QApplication::focusWidget();
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    switch (key.key()) {
    case Qt::Key_F1:
        if (Control* c = controlOf(p, focus); c != nullptr && mods == Qt::NoModifier) {
            fireControlEvent(p.handle, c->id, EVENT_RIGHT_CLICK);
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods != Qt::NoModifier) {
            return false;
        }
        if (auto* b = qobject_cast<QPushButton*>(focus); b != nullptr && b->isEnabled()) {
            b->click();
            return true;
        }
        if (isDialog(p)) {
            commitDialog(p, p.closeControl);
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (!isDialog(p) || mods != Qt::NoModifier) {
            return false;
        }
        cancelDialog(p);
        return true;
    default:
        return false;
    }
}

// A control whose look comes from a style sheet draws no focus frame of
// its own: a focus frame around it shows where the keyboard is.
void showFocus(QWidget* now) {
    static QPointer<QFocusFrame> frame;
    Panel* p = now != nullptr ? panelOfWindow(now->window()) : nullptr;
    Control* c = p != nullptr ? controlOf(*p, now) : nullptr;
    const bool styled =
        c != nullptr && !c->widget->styleSheet().isEmpty() && c->kind == CtrlKind::Ring;
    if (!styled) {
        if (frame != nullptr) {
            frame->setWidget(nullptr);
        }
        return;
    }
    if (frame == nullptr || frame->window() != p->window) {
        delete frame.data();
        frame = new QFocusFrame(p->content);
    }
    frame->setWidget(c->widget);
}

class KeyboardFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
            return false;
        }
        auto* w = static_cast<QWidget*>(watched);
        const auto& key = *static_cast<QKeyEvent*>(event);
        Panel* p = panelOfWindow(w->window());
        if (p == nullptr || p->content == nullptr) {
            return false;
        }
        // Tab before the focused control sees it; the other keys once the
        // control has passed them on to its window.
        const bool plain = (key.modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier;
        QWidget* focus = QApplication::focusWidget();
        if ((key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab) && plain &&
            (w == focus || (focus == nullptr && w == p->window))) {
            return moveFocus(*p, w,
                             key.key() == Qt::Key_Tab && !(key.modifiers() & Qt::ShiftModifier));
        }
        if (w == p->window) {
            return handleKey(*p, key);
        }
        return false;
    }
};

} // namespace

void cancelDialog(const Panel& p) {
    const auto it = cancelControls().find(p.handle);
    commitDialog(p, it != cancelControls().end() ? it->second : p.closeControl);
}

void installKeyboard(QApplication* app) {
    app->installEventFilter(new KeyboardFilter(app));
    QObject::connect(app, &QApplication::focusChanged, app,
                     [](QWidget*, QWidget* now) { showFocus(now); });
}

} // namespace uiplatform

using namespace uiplatform;

int SetPanelCancelControl(int panel, int control) {
    return callOnGui(
        [=]() {
            if (findPanel(panel) == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            cancelControls()[panel] = control;
            return 0;
        },
        UIE_NOT_INITIALISED);
}
