// The keyboard in the panels: Tab in reading order, F1 for help, Enter and
// Escape in dialogs (see SetPanelCancelControl in userint.h).
#pragma once

class QApplication;

namespace uiplatform {

struct Panel;

// Once, after the application exists.
void installKeyboard(QApplication* app);

// Cancels dialog p as Escape does: commits its cancel control.
void cancelDialog(const Panel& p);

} // namespace uiplatform
