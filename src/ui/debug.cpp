#include "ui/debug.h"

#include "ui/platform/userint.h"

#include "settings/atomicfile.h"

#include <chrono>
#include <cstdio>
#include <ctime>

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

namespace {

std::string timeStamp(std::chrono::system_clock::time_point when) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()) % 1000;
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[40];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buffer + n, sizeof buffer - n, ".%03d", static_cast<int>(ms.count()));
    return buffer;
}

} // namespace

int debugSaveLog(const std::string& path) {
    std::string text;
    {
        for (const auto& l : debugLogLines()) {
            // A logged text may span several lines; each gets the stamp.
            const std::string stamp = timeStamp(l.when) + "  ";
            std::size_t start = 0;
            while (start < l.text.size()) {
                const std::size_t end = l.text.find('\n', start);
                const std::size_t stop = end == std::string::npos ? l.text.size() : end + 1;
                text += stamp;
                text += l.text.substr(start, stop - start);
                start = stop;
            }
        }
    }
    return writeFileAtomically(path, text) ? 0 : 1;
}
