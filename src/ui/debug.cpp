/*
 * Ties the debug log's sink to the debug panel and handles that panel's clear and close buttons.
 * It also saves the logged run to a file and reads hexadecimal option texts, showing a box for one
 * that cannot be read.
 */
#include "ui/debug.h"

#include "ui/platform/userint.h"

#include "protocol/fields.h"
#include "reporting/debuglog.h"
#include "reporting/popups.h"
#include "settings/atomicfile.h"

#include <optional>

namespace {

constexpr int kDebugTextBox = 2;
constexpr int kClearButton = 5;

// Empties the window only: a saved log still holds the whole run.
int clearDebugWindow(int panel, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        ResetTextBox(panel, kDebugTextBox, "");
    }
    return 0;
}

} // namespace

void debugSetPanel(int panel) {
    // A handle of 0 or less drops the sink, so log lines no longer reach any panel. Otherwise each
    // line goes to the text box, and the clear button gets its callback.
    if (panel <= 0) {
        debugSetSink({});
        return;
    }
    debugSetSink([panel](std::string_view line) { SetCtrlVal(panel, kDebugTextBox, line); });
    InstallCtrlCallback(panel, kClearButton, clearDebugWindow);
}

int cmdCloseDebugWindow(int panel, int /*control*/, int event, void* /*data*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event == EVENT_COMMIT) {
        HidePanel(panel);
    }
    return 0;
}

int debugSaveLog(const std::string& path) {
    return writeFileAtomically(path, debugWholeRun()) ? 0 : 1;
}

void showDecodeNotes(const DecodeNotes& notes) {
    if (notes.optionNotHex) {
        reportPopup(kHexMessageTitle, kHexMessage);
    }
}

int String2Hex(std::string_view text) {
    // A text that hexValue refuses shows the box once and gives 0.
    const std::optional<int> value = hexValue(text);
    showDecodeNotes({.optionNotHex = !value});
    return value.value_or(0);
}
