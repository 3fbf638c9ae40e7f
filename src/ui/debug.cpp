#include "ui/debug.h"

#include "ui/platform/userint.h"

#include "settings/atomicfile.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>

namespace {

constexpr int kDebugTextBox = 2;
constexpr std::size_t kMaxLogLines = 5000;

struct LogLine {
    std::chrono::system_clock::time_point when;
    std::string text;
};

// The log lives here as well as in the window, so that it is kept while
// the window is not loaded and the window's text can be saved with times.
std::mutex logMutex;
std::deque<LogLine> logLines;
int debugPanel = 0;

} // namespace

void debugSetPanel(int panel) {
    const std::lock_guard lock(logMutex);
    debugPanel = panel;
}

void printDebug(std::string_view text) {
    std::string line(text);
    line += '\n';
    int panel = 0;
    {
        const std::lock_guard lock(logMutex);
        logLines.push_back({std::chrono::system_clock::now(), line});
        if (logLines.size() > kMaxLogLines) {
            logLines.pop_front();
        }
        panel = debugPanel;
    }
    if (panel > 0) {
        SetCtrlVal(panel, kDebugTextBox, std::string_view(line));
    }
}

int cmdCloseDebugWindow(int panel, int /*control*/, int event, void* /*data*/, int /*eventData1*/,
                        int /*eventData2*/) {
    if (event == EVENT_COMMIT) {
        HidePanel(panel);
    }
    return 0;
}

std::string debugLogText() {
    const std::lock_guard lock(logMutex);
    std::string all;
    for (const auto& l : logLines) {
        all += l.text;
    }
    return all;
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
        const std::lock_guard lock(logMutex);
        for (const auto& l : logLines) {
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

void debugClearLog() {
    const std::lock_guard lock(logMutex);
    logLines.clear();
}

int String2Hex(std::string_view text) {
    if (text.size() > 4) {
        MessagePopup("Error", "Function: String2Hex()\n\rCan not convert HEX value\n\r\n\rContact "
                              "Tervik as");
        return 0;
    }
    int value = 0;
    for (char c : text) {
        const int digit = c < 'A' ? c - '0' : c - 'A' + 10;
        value = value * 16 + digit;
    }
    return value;
}
