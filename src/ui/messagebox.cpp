#include "ui/messagebox.h"

#include "ui/errortypes.h"
#include "ui/platform/userint.h"

#include <chrono>

namespace {

constexpr std::string_view kMessagePanelFile = "MessageBox.ui";
constexpr int kProgressHeight = 30;
constexpr int kProgressColor = 0x00FF00;

// Loads and prepares the progress panel; -1 (error recorded) on failure.
int loadProgressBox(int parentPanel, std::string_view text, std::string_view function) {
    const int handle = LoadPanel(parentPanel, kMessagePanelFile, 1);
    if (handle < 1) {
        return errorReport(-1, {1280, 1, 1, 0, function, GetUILErrorString(handle), ""});
    }
    SetCtrlAttribute(handle, kProgressControl, CtrlAttr::Height, kProgressHeight);
    centerHorizontalInWindow(handle, kProgressControl);
    centerVerticalInWindow(handle, kProgressControl);
    SetCtrlAttribute(handle, kProgressControl, CtrlAttr::LabelText, text);
    SetCtrlAttribute(handle, kProgressControl, CtrlAttr::CtrlColor, kProgressColor);
    SetCtrlVal(handle, kProgressControl, 0);
    return handle;
}

} // namespace

int showMessage(int parentPanel, std::string_view text) {
    const int handle = loadProgressBox(parentPanel, text, "showMessage()");
    if (handle < 1) {
        return -1;
    }
    ProcessDrawEvents();
    InstallPopup(handle);
    // What follows may hold this thread for long (the wake-up's write).
    DrawPanelNow(handle);
    return handle;
}

void updateMessage(int handle, int value) {
    if (handle < 1) {
        return;
    }
    SetCtrlVal(handle, kProgressControl, value);
    ProcessDrawEvents();
}

void removeMessage(int handle) {
    if (handle < 1) {
        return;
    }
    RemovePopup(handle);
    DiscardPanel(handle);
}

int showDelay(int parentPanel, std::string_view text, double seconds) {
    SetMouseCursor(VAL_HOUR_GLASS_CURSOR);
    const int handle = loadProgressBox(parentPanel, text, "showDelay()");
    if (handle < 1) {
        SetMouseCursor(VAL_DEFAULT_CURSOR);
        return 1;
    }
    InstallPopup(handle);
    // Each step waits until its own moment after the start, so that the time
    // spent drawing the bar does not add up over the hundred steps.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const double step = seconds / 100.0;
    for (int i = 1; i <= 100; ++i) {
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        Delay(i * step - elapsed);
        SetCtrlVal(handle, kProgressControl, i);
    }
    Delay(0.1);
    removeMessage(handle);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    return 0;
}

void centerHorizontalInWindow(int panel, int control) {
    int panelWidth = 0;
    int width = 0;
    GetPanelAttribute(panel, PanelAttr::Width, panelWidth);
    GetCtrlAttribute(panel, control, CtrlAttr::Width, width);
    SetCtrlAttribute(panel, control, CtrlAttr::Left, panelWidth / 2 - width / 2);
}

void centerVerticalInWindow(int panel, int control) {
    int panelHeight = 0;
    int height = 0;
    GetPanelAttribute(panel, PanelAttr::Height, panelHeight);
    GetCtrlAttribute(panel, control, CtrlAttr::Height, height);
    SetCtrlAttribute(panel, control, CtrlAttr::Top, panelHeight / 2 - height / 2);
}
