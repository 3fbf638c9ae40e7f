// The main window's position between runs (settings/windowplace.h), and the
// windows that open beside it.
#pragma once

// Moves the panel to the position kept from the last run, when there is one
// and it lies on a screen now; otherwise the window manager places it.
void restoreMainWindowPlace(int panel);
// Keeps the panel's position for the next run, when it is shown. 0, or 1
// when the file could not be written.
int saveMainWindowPlace(int panel);
