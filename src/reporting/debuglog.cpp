#include "reporting/debuglog.h"

#include <deque>
#include <mutex>

namespace {

constexpr std::size_t kMaxLogLines = 5000;

std::mutex logMutex;
std::deque<DebugLogLine> logLines;
DebugSink sink;

} // namespace

void printDebug(std::string_view text) {
    std::string line(text);
    line += '\n';
    DebugSink show;
    {
        const std::lock_guard lock(logMutex);
        logLines.push_back({std::chrono::system_clock::now(), line});
        if (logLines.size() > kMaxLogLines) {
            logLines.pop_front();
        }
        show = sink;
    }
    if (show) {
        show(line);
    }
}

std::string debugLogText() {
    const std::lock_guard lock(logMutex);
    std::string all;
    for (const auto& l : logLines) {
        all += l.text;
    }
    return all;
}

void debugClearLog() {
    const std::lock_guard lock(logMutex);
    logLines.clear();
}

std::vector<DebugLogLine> debugLogLines() {
    const std::lock_guard lock(logMutex);
    return {logLines.begin(), logLines.end()};
}

void debugSetSink(DebugSink s) {
    const std::lock_guard lock(logMutex);
    sink = std::move(s);
}
