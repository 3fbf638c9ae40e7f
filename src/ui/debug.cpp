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

// The window's log: its last lines live here as well as in the window, so
// that they are kept while the window is not loaded.
std::mutex logMutex;
std::deque<std::string> logLines;
int debugPanel = 0;

// The whole run, every line stamped with the time it was logged, goes to a
// temporary file (removed when the program ends) that a save copies, so the
// saved log is complete while memory holds only the window's last lines.
struct RunLog {
    ~RunLog() { close(); }
    void close() {
        if (file != nullptr) {
            std::fclose(file);
            file = nullptr;
        }
        failed = false;
    }
    std::FILE* file = nullptr;
    bool failed = false; // no temporary file could be made: save what memory holds
};
RunLog runLog;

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

// A logged text may span several lines; each gets the stamp.
std::string stamped(std::string_view text, std::chrono::system_clock::time_point when) {
    const std::string stamp = timeStamp(when) + "  ";
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        out += stamp;
        out += text.substr(start, stop - start);
        start = stop;
    }
    return out;
}

// With logMutex held.
void appendToRunLog(std::string_view line) {
    if (runLog.file == nullptr && !runLog.failed) {
        runLog.file = std::tmpfile();
        runLog.failed = runLog.file == nullptr;
    }
    if (runLog.file != nullptr) {
        const std::string text = stamped(line, std::chrono::system_clock::now());
        std::fwrite(text.data(), 1, text.size(), runLog.file);
    }
}

// With logMutex held: the whole run, or the lines in memory without a run log.
std::string wholeRun() {
    std::string text;
    if (runLog.file == nullptr) {
        const auto now = std::chrono::system_clock::now();
        for (const std::string& line : logLines) {
            text += stamped(line, now);
        }
        return text;
    }
    std::fflush(runLog.file);
    std::rewind(runLog.file);
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, runLog.file)) > 0;) {
        text.append(buffer, n);
    }
    std::fseek(runLog.file, 0, SEEK_END);
    return text;
}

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
        appendToRunLog(line);
        logLines.push_back(line);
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
    for (const std::string& line : logLines) {
        all += line;
    }
    return all;
}

int debugSaveLog(const std::string& path) {
    std::string text;
    {
        const std::lock_guard lock(logMutex);
        text = wholeRun();
    }
    return writeFileAtomically(path, text) ? 0 : 1;
}

void debugClearLog() {
    const std::lock_guard lock(logMutex);
    logLines.clear();
    runLog.close();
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
