#include "ui/debug.h"

#include "ui/platform/userint.h"

#include "reporting/debuglog.h"
#include "settings/atomicfile.h"

namespace {

constexpr int kDebugTextBox = 2;

} // namespace

void debugSetPanel(int panel) {
    if (panel <= 0) {
        debugSetSink({});
        return;
    }
    debugSetSink([panel](std::string_view line) { SetCtrlVal(panel, kDebugTextBox, line); });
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
