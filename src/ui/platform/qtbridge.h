// Private to the platform layer: the Qt objects behind panel, control, menu
// and timer handles, and the hand-over of calls to the GUI thread.
#pragma once

#include "ui/platform/handletable.h"
#include "ui/platform/userint.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

class QLabel;
class QMenuBar;
class QMenu;
class QAction;
class QVBoxLayout;

namespace uiplatform {

enum class CtrlKind { Button, Numeric, String, Ring, TextBox, Led, Progress, Picture, TextMsg };

struct Control {
    int id = 0;
    CtrlKind kind = CtrlKind::TextMsg;
    QPointer<QWidget> widget;
    QPointer<QLabel> label; // the control's label, a widget of its own (none for buttons)
    int dataType = VAL_NO_TYPE;
    std::string callbackName;
    CtrlCallback callback; // installed at run time; takes precedence over the name
    int mode = VAL_HOT;
    bool modeApplied = false;
    int frameColor = -1;
    int labelBgColor = -1;
    int ctrlColor = -1;
    // Numerics: the range the program set. A value set from outside it is
    // still shown (the widget's own range is widened to hold it) and marked;
    // the user's own changes stay within it.
    int minimum = 0;
    int maximum = 0;
    bool outside = false;
};

struct Panel {
    int handle = 0;
    int parent = 0;
    QPointer<QWidget> window;  // the top-level window
    QPointer<QWidget> content; // the loaded panel
    QVBoxLayout* layout = nullptr;
    int menuBar = 0;
    std::string callbackName;
    int closeControl = 0; // committed when the user closes the window
    std::map<int, Control> controls;
};

// The panel table; touched on the GUI thread only.
HandleTable<Panel>& panels();
Panel* findPanel(int handle);
Control* findControl(int panel, int control);

// Runs a callback bound to a control (by installation or by name).
int fireControlEvent(int panel, int control, int event, int eventData1 = 0, int eventData2 = 0);
// Ends a GetUserEvent wait with this commit, if one is waiting.
void noteUserCommit(int panel, int control);

bool onGuiThread();

// Hands a call to the GUI thread's event queue; it runs there later, also when
// posted from the GUI thread itself. The call travels in an event of this
// layer's own, filled before it is posted, and a waiting caller is woken
// through a standard mutex, so that ThreadSanitizer can follow the hand-over
// (Qt's own queue and semaphores are beyond its sight). False when no
// application exists.
bool queueOnGui(std::function<void()> f);
// The same, and waits until the call has run; false when it never ran (the
// application went away first). Not on the GUI thread.
bool runOnGuiAndWait(std::function<void()> f);

// Runs f on the GUI thread and returns its result; from another thread the
// caller waits for the GUI thread to run it. Returns `fallback` when no
// application exists (any more).
template <class F> auto callOnGui(F&& f, std::invoke_result_t<F> fallback) {
    using R = std::invoke_result_t<F>;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QCoreApplication::closingDown()) {
        return fallback;
    }
    if (onGuiThread()) {
        return f();
    }
    R result = fallback;
    runOnGuiAndWait([&result, &f]() { result = f(); });
    return result;
}

// Runs f on the GUI thread: at once when called there, queued otherwise.
// Returns 0, or UIE_NOT_INITIALISED when no application exists.
int postToGui(std::function<int()> f);

// Menu bar internals used by panels (discarding a panel drops its bar).
void discardMenuBarsOfPanel(int panel);
// Timer internals: stop every timer before the application ends.
void stopAllTimers();

QString toQString(std::string_view text);
std::string toStdString(const QString& text);
QColor toQColor(int rgb);

} // namespace uiplatform
