// Private to the platform layer: running a call on a control on the GUI
// thread.
#pragma once

#include "ui/platform/qtbridge.h"

namespace uiplatform {

// Runs f on the control on the GUI thread and returns its result, or why
// there is no such control.
template <class F> int withControl(int panel, int control, F&& f) {
    return callOnGui(
        [&]() -> int {
            Control* c = findControl(panel, control);
            if (c == nullptr || c->widget == nullptr) {
                return findPanel(panel) == nullptr ? UIE_BAD_PANEL_HANDLE : UIE_CONTROL_NOT_FOUND;
            }
            return f(*c);
        },
        UIE_NOT_INITIALISED);
}

// Setters from another thread are queued; their result is not waited for.
template <class F> int withControlAsync(int panel, int control, F f) {
    if (onGuiThread()) {
        return withControl(panel, control, f);
    }
    return postToGui([panel, control, f]() mutable { return withControl(panel, control, f); });
}

} // namespace uiplatform
