#include "ui/debug.h"

#include "ui/platform/userint.h"

#include "reporting/debuglog.h"
#include "settings/atomicfile.h"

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
