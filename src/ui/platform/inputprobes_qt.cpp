// The windows from the keyboard and through the accessibility interfaces
// (ui/platform/inputprobes.h). Keys are pressed through Qt Test, which hands
// them on as the window system does: shortcuts and mnemonics included.
#include "ui/platform/inputprobes.h"

#include "ui/platform/qtbridge.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <utility>

namespace uiplatform {
namespace {

// Maps the header's non-letter key codes to Qt keys; qtKey searches it in order, and a code
// missing from it, such as 0x108, comes out as Qt::Key_unknown.
constexpr std::array<std::pair<int, Qt::Key>, 8> kKeys{{
    {KEY_TAB, Qt::Key_Tab},
    {KEY_BACKTAB, Qt::Key_Backtab},
    {KEY_RETURN, Qt::Key_Return},
    {KEY_ESCAPE, Qt::Key_Escape},
    {KEY_SPACE, Qt::Key_Space},
    {KEY_DOWN, Qt::Key_Down},
    {KEY_F1, Qt::Key_F1},
    {KEY_F4, Qt::Key_F4},
}};

// Letters need no table because Qt's letter keys are contiguous in ASCII order: 'C' gives
// Qt::Key_A + 2, which is Qt::Key_C. Lower-case letters fall through to the table and come out
// unknown.
Qt::Key qtKey(int key) {
    if (key >= 'A' && key <= 'Z') {
        return static_cast<Qt::Key>(Qt::Key_A + (key - 'A'));
    }
    for (const auto& [ours, qt] : kKeys) {
        if (ours == key) {
            return qt;
        }
    }
    return Qt::Key_unknown;
}

// Only the three header bits are read and any other bit is ignored, so KEY_MOD_SHIFT |
// KEY_MOD_CTRL (3) becomes Shift plus Control.
Qt::KeyboardModifiers qtModifiers(int modifiers) {
    Qt::KeyboardModifiers m = Qt::NoModifier;
    if (modifiers & KEY_MOD_SHIFT) {
        m |= Qt::ShiftModifier;
    }
    if (modifiers & KEY_MOD_CTRL) {
        m |= Qt::ControlModifier;
    }
    if (modifiers & KEY_MOD_ALT) {
        m |= Qt::AltModifier;
    }
    return m;
}

// Returns the first visible top-level widget whose title matches exactly, or null. Hidden windows
// with the same title are skipped, so a window that was closed and kept alive does not count as
// shown.
QWidget* shownWindowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == title && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Finds the handle of the panel whose window is w or contains it, walking the panel table in
// order. It gives 0 for windows of no panel, such as message boxes, which ShownWindow::panel
// reports as 0.
int panelOfWidget(const QWidget* w) {
    for (const auto& [handle, p] : panels()) {
        if (p.window != nullptr && (p.window == w || p.window->isAncestorOf(w))) {
            return handle;
        }
    }
    return 0;
}

// Asks for activation and waits through Qt Test's bounded wait. The result is read back from the
// window itself, so true means it really is active.
bool activate(QWidget* window) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window) || !window->isActiveWindow()) {
        // The offscreen platform leaves the activation with a window that
        // was hidden (a progress box); a desktop hands it back.
        QApplication::setActiveWindow(window);
    }
    return window->isActiveWindow();
}

// Null when the control is unknown or its widget is not a combo box, which every ring operation
// below treats as "not a ring".
QComboBox* ringOf(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr ? qobject_cast<QComboBox*>(c->widget.data()) : nullptr;
}

// Null for an unknown control or one whose widget is gone, so the accessible calls can report
// UIE_CONTROL_NOT_FOUND before touching Qt.
QAccessibleInterface* accessibleOf(int panel, int control) {
    Control* c = findControl(panel, control);
    return c != nullptr && c->widget != nullptr
               ? QAccessible::queryAccessibleInterface(c->widget.data())
               : nullptr;
}

// Every value other than ShowMenu maps to Qt's standard press action name.
QString qtActionName(AccessibleAction action) {
    return action == AccessibleAction::ShowMenu ? QAccessibleActionInterface::showMenuAction()
                                                : QAccessibleActionInterface::pressAction();
}

// A watch of WatchForWindow: polls for the window and closes it after a while.
struct WindowWatch {
    // Matched exactly against window titles by shownWindowTitled.
    QString title;
    // Run at most once, because the poll timer stops before calling it.
    std::function<void(const ShownWindow&)> action;
    // Polls every 10 ms from the event loop until a window with the title is shown.
    QTimer poll;
    // Single-shot timer that closes the window if it is still shown when the guard time runs out.
    QTimer guard;
    // Set only by the guard timer, and read back through WindowWatchForced.
    bool forced = false;
};

// Maps handles to watches. Each watch sits behind a unique_ptr, so its address stays fixed while
// the map changes, and the timer lambdas can hold a reference to it.
std::map<int, std::unique_ptr<WindowWatch>>& watches() {
    static std::map<int, std::unique_ptr<WindowWatch>> table;
    return table;
}

// Both lambdas capture the watch by reference. Erasing the watch from the table destroys its
// timers, which stops them and drops their connections, so neither lambda runs afterwards.
void startWatch(WindowWatch& watch, double guardSeconds) {
    watch.poll.setInterval(10);
    QObject::connect(&watch.poll, &QTimer::timeout, [&watch]() {
        if (QWidget* window = shownWindowTitled(watch.title)) {
            watch.poll.stop();
            ShownWindow shown;
            shown.title = toStdString(watch.title);
            shown.panel = panelOfWidget(window);
            shown.messageBox = qobject_cast<QMessageBox*>(window) != nullptr;
            // Activation is attempted before the action runs, and its result is reported rather
            // than enforced: the action runs even when the window did not become active.
            shown.active = activate(window);
            watch.action(shown);
        }
    });
    watch.guard.setSingleShot(true);
    QObject::connect(&watch.guard, &QTimer::timeout, [&watch]() {
        if (QWidget* window = shownWindowTitled(watch.title)) {
            // The watch counts as forced only when a window was actually still shown; a guard that
            // finds nothing leaves forced false.
            watch.forced = true;
            window->close();
        }
    });
    watch.poll.start();
    // Converts seconds to milliseconds, truncating, so 2.5 becomes 2500 ms and 0.0005 becomes 0
    // ms.
    watch.guard.start(static_cast<int>(guardSeconds * 1000));
}

} // namespace
} // namespace uiplatform

using namespace uiplatform;

// The key is checked before reaching the GUI thread, so an unsupported code never reaches
// callOnGui.
int PressKey(int key, int modifiers) {
    const Qt::Key k = qtKey(key);
    if (k == Qt::Key_unknown) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    return callOnGui(
        [&]() {
            // Keys go to the focus widget first and to the active window only when nothing has
            // focus. With neither, the call reports a bad panel handle.
            QWidget* target = QApplication::focusWidget();
            if (target == nullptr) {
                target = QApplication::activeWindow();
            }
            if (target == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            QTest::keyClick(target, k, qtModifiers(modifiers));
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// The spin box is tried before the line edit, and the cast is made on the control's own widget,
// not on the line edit inside a spin box.
int TypeIntoCtrl(int panel, int control, std::string_view text) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            auto* box = c != nullptr ? qobject_cast<QAbstractSpinBox*>(c->widget) : nullptr;
            auto* line = c != nullptr ? qobject_cast<QLineEdit*>(c->widget) : nullptr;
            QWidget* target = box != nullptr ? static_cast<QWidget*>(box) : line;
            if (target == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            target->setFocus(Qt::OtherFocusReason);
            // Ctrl+A selects the current contents so the typed text replaces them. Return then
            // commits the text the way a user would.
            QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(target, QString::fromUtf8(text.data(), static_cast<int>(text.size())));
            QTest::keyClick(target, Qt::Key_Return);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int SetActiveCtrl(int panel, int control) {
    return callOnGui(
        [&]() {
            Control* c = findControl(panel, control);
            if (c == nullptr || c->widget == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            c->widget->setFocus(Qt::OtherFocusReason);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

// Both outputs are reset first, so they read 0 when no focused widget or ancestor carries a
// "ctrlId" property. The call itself still returns 0 in that case.
int GetActiveCtrl(int& panel, int& control) {
    return callOnGui(
        [&]() {
            panel = 0;
            control = 0;
            // Walks up from the focus widget because focus can sit in a child, such as a spin
            // box's line edit, rather than the control's own widget.
            for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
                if (w->property("ctrlId").isValid()) {
                    control = w->property("ctrlId").toInt();
                    panel = panelOfWidget(w);
                    break;
                }
            }
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int ActivatePanelWindow(int panel) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr || p->window == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            // UIE_SYSTEM means the window exists but did not become active within activate's wait.
            return activate(p->window) ? 0 : UIE_SYSTEM;
        },
        UIE_NOT_INITIALISED);
}

int ClosePanelWindow(int panel) {
    return callOnGui(
        [&]() {
            Panel* p = findPanel(panel);
            if (p == nullptr || p->window == nullptr) {
                return UIE_BAD_PANEL_HANDLE;
            }
            // close() sends a close event, so the window may refuse it, exactly as with its title
            // bar's close button.
            p->window->close();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

bool WindowShown(std::string_view title) {
    // The title is converted before the GUI call; the lambda captures it by reference, and it
    // lives until the call returns.
    const QString t = toQString(title);
    return callOnGui([&]() { return shownWindowTitled(t) != nullptr; }, false);
}

int WatchForWindow(std::string_view title, std::function<void(const ShownWindow&)> action,
                   double guardSeconds) {
    // Rejects a missing action and a non-positive guard before any GUI work.
    if (!action || guardSeconds <= 0) {
        return UIE_BAD_ATTRIBUTE_VALUE;
    }
    const QString t = toQString(title);
    return callOnGui(
        [&]() {
            auto& table = watches();
            // A new handle is one above the largest live handle, so with watches 1 and 3 alive the
            // next is 4, and once every watch has ended numbering starts again at 1.
            const int handle = table.empty() ? 1 : table.rbegin()->first + 1;
            auto watch = std::make_unique<WindowWatch>();
            watch->title = t;
            watch->action = std::move(action);
            // The watch is started while it is still owned by the local unique_ptr. Moving that
            // pointer into the table does not move the watch, so the timers' references stay
            // valid.
            startWatch(*watch, guardSeconds);
            table[handle] = std::move(watch);
            return handle;
        },
        UIE_NOT_INITIALISED);
}

int WindowWatchForced(int watch) {
    return callOnGui(
        [&]() {
            auto it = watches().find(watch);
            // Returns 1 or 0 for a live watch and UIE_BAD_ATTRIBUTE_VALUE for a handle that was
            // never issued or has already ended.
            return it == watches().end() ? UIE_BAD_ATTRIBUTE_VALUE : (it->second->forced ? 1 : 0);
        },
        UIE_NOT_INITIALISED);
}

int EndWindowWatch(int watch) {
    // Erasing destroys the watch and its timers. A second call with the same handle finds nothing
    // and reports UIE_BAD_ATTRIBUTE_VALUE.
    return callOnGui([&]() { return watches().erase(watch) == 1 ? 0 : UIE_BAD_ATTRIBUTE_VALUE; },
                     UIE_NOT_INITIALISED);
}

bool RingListShown(int panel, int control) {
    return callOnGui(
        [&]() {
            QComboBox* r = ringOf(panel, control);
            // The combo box's list view is visible only while its popup is open.
            return r != nullptr && r->view()->isVisible();
        },
        false);
}

int CloseRingList(int panel, int control) {
    return callOnGui(
        [&]() {
            QComboBox* r = ringOf(panel, control);
            if (r == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            r->hidePopup();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int GetOpenMenu(std::string& title) {
    return callOnGui(
        [&]() {
            // Only a popup that is a QMenu counts. Another popup, such as a ring's list, gives
            // UIE_BAD_MENU_BAR just like no popup at all.
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return UIE_BAD_MENU_BAR;
            }
            // remove('&') strips every ampersand, so "&File" becomes "File".
            title = toStdString(menu->title().remove('&'));
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int CloseOpenMenu() {
    return callOnGui(
        []() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                return UIE_BAD_MENU_BAR;
            }
            menu->close();
            return 0;
        },
        UIE_NOT_INITIALISED);
}

std::vector<std::vector<MenuLine>> PanelMenuLines(int panel) {
    using Lines = std::vector<std::vector<MenuLine>>;
    return callOnGui(
        [&]() {
            Lines lines;
            Panel* p = findPanel(panel);
            // Takes the first QMenuBar found below the panel's window, and returns no groups when
            // there is none.
            QMenuBar* bar =
                p != nullptr && p->window != nullptr ? p->window->findChild<QMenuBar*>() : nullptr;
            if (bar == nullptr) {
                return lines;
            }
            // Separators are skipped. The mnemonic comes from the "&" marker, so "&File" gives
            // "Alt+F", and portable text keeps the strings independent of the platform.
            auto group = [](const QList<QAction*>& actions) {
                std::vector<MenuLine> out;
                for (QAction* a : actions) {
                    if (a->isSeparator()) {
                        continue;
                    }
                    out.push_back(
                        {toStdString(a->text()),
                         toStdString(QKeySequence::mnemonic(a->text()).toString(
                             QKeySequence::PortableText)),
                         toStdString(a->shortcut().toString(QKeySequence::PortableText))});
                }
                return out;
            };
            // The first group lists the bar's own entries. Each bar entry that has a menu then
            // adds one group, in bar order, and an entry without a menu adds none.
            lines.push_back(group(bar->actions()));
            for (QAction* a : bar->actions()) {
                if (a->menu() != nullptr) {
                    lines.push_back(group(a->menu()->actions()));
                }
            }
            return lines;
        },
        Lines());
}

int GetAccessibleInfo(int panel, int control, AccessibleInfo& info) {
    return callOnGui(
        [&]() {
            QAccessibleInterface* a = accessibleOf(panel, control);
            if (a == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // Resetting info first clears actions left over from an earlier query, so the list
            // never grows across calls.
            info = AccessibleInfo();
            info.name = toStdString(a->text(QAccessible::Name));
            info.value = toStdString(a->text(QAccessible::Value));
            info.readOnly = a->state().readOnly;
            info.disabled = a->state().disabled;
            info.hasValueInterface = a->valueInterface() != nullptr;
            info.hasEditableText = a->editableTextInterface() != nullptr;
            if (QAccessibleActionInterface* actions = a->actionInterface()) {
                info.hasActions = true;
                for (const QString& name : actions->actionNames()) {
                    info.actions.push_back(toStdString(name));
                }
            }
            return 0;
        },
        UIE_NOT_INITIALISED);
}

std::string AccessibleActionName(AccessibleAction action) {
    return toStdString(qtActionName(action));
}

int AccessibleSetValue(int panel, int control, double value) {
    return callOnGui(
        [&]() {
            QAccessibleInterface* a = accessibleOf(panel, control);
            if (a == nullptr || a->valueInterface() == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // The value is handed to the control unchecked; any range limit is the control's own,
            // and the call returns 0 whether or not the value was taken.
            a->valueInterface()->setCurrentValue(value);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int AccessibleSetText(int panel, int control, std::string_view text) {
    const QString t = toQString(text);
    return callOnGui(
        [&]() {
            QAccessibleInterface* a = accessibleOf(panel, control);
            if (a == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // Only the accessible interface's existence is checked. Whether the text was accepted
            // shows only in the control's value afterwards.
            a->setText(QAccessible::Value, t);
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int AccessibleEditText(int panel, int control, AccessibleEdit edit, int start, int end,
                       std::string_view text) {
    const QString t = toQString(text);
    return callOnGui(
        [&]() {
            QAccessibleInterface* a = accessibleOf(panel, control);
            QAccessibleEditableTextInterface* e =
                a != nullptr ? a->editableTextInterface() : nullptr;
            if (e == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // Insert ignores end, and Delete ignores text; the offsets go to Qt unchanged.
            switch (edit) {
            case AccessibleEdit::Insert:
                e->insertText(start, t);
                break;
            case AccessibleEdit::Delete:
                e->deleteText(start, end);
                break;
            case AccessibleEdit::Replace:
                e->replaceText(start, end, t);
                break;
            }
            return 0;
        },
        UIE_NOT_INITIALISED);
}

int DoAccessibleAction(int panel, int control, AccessibleAction action) {
    return callOnGui(
        [&]() {
            QAccessibleInterface* a = accessibleOf(panel, control);
            if (a == nullptr || a->actionInterface() == nullptr) {
                return UIE_CONTROL_NOT_FOUND;
            }
            // The action name is not checked against the control's offered actions, so an action
            // it does not offer still returns 0.
            a->actionInterface()->doAction(qtActionName(action));
            return 0;
        },
        UIE_NOT_INITIALISED);
}
