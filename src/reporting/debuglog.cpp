/*
 * Keeps the debug log in three places, all under one mutex. A deque holds the last kMaxLogLines
 * lines for the window. A temporary file, opened on first use, holds every stamped line for a
 * save. A sink shows each line as it comes. printDebug feeds all three, and the readers copy from
 * the deque or the file under the same lock. Clearing empties the deque and closes the file, so
 * the next line opens a new one.
 */
#include "reporting/debuglog.h"

#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>

namespace {

constexpr std::size_t kMaxLogLines = 5000;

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

std::mutex logMutex;
std::deque<DebugLogLine> logLines;
RunLog runLog;
DebugSink sink;

// Local time to the second plus the epoch milliseconds modulo 1000, e.g. "12:03:07.045" after the
// date. The 19 characters, a dot and three digits fit the 40-byte buffer.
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
    // A segment ends after its '\n' or at the end of the text. For example, "a\nb" gives two
    // stamped lines, and an empty text gives an empty string.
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
void appendToRunLog(const DebugLogLine& line) {
    // The file is opened on the first line after start or after a clear. If opening fails, failed
    // stops further attempts until the next clear resets it.
    if (runLog.file == nullptr && !runLog.failed) {
        runLog.file = std::tmpfile();
        runLog.failed = runLog.file == nullptr;
    }
    if (runLog.file != nullptr) {
        const std::string text = stamped(line.text, line.when);
        std::fwrite(text.data(), 1, text.size(), runLog.file);
    }
}

} // namespace

void printDebug(std::string_view text) {
    DebugLogLine line{std::chrono::system_clock::now(), std::string(text) + '\n'};
    // The sink is copied under the lock and called after it is released. The mutex is not
    // recursive, so a sink that logs or reads the log would otherwise deadlock.
    DebugSink show;
    {
        const std::lock_guard lock(logMutex);
        appendToRunLog(line);
        logLines.push_back(line);
        if (logLines.size() > kMaxLogLines) {
            logLines.pop_front();
        }
        show = sink;
    }
    if (show) {
        show(line.text);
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

std::string debugWholeRun() {
    const std::lock_guard lock(logMutex);
    std::string text;
    // With no file (nothing logged since the clear, or tmpfile failed), the stamps are built from
    // the deque's times, so only its last lines come back.
    if (runLog.file == nullptr) {
        for (const auto& l : logLines) {
            text += stamped(l.text, l.when);
        }
        return text;
    }
    std::fflush(runLog.file);
    std::rewind(runLog.file);
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, runLog.file)) > 0;) {
        text.append(buffer, n);
    }
    // On an update stream, C requires a positioning call between reading and writing. This call
    // also puts the next write at the end of the file.
    std::fseek(runLog.file, 0, SEEK_END);
    return text;
}

void debugClearLog() {
    const std::lock_guard lock(logMutex);
    logLines.clear();
    runLog.close();
}

std::vector<DebugLogLine> debugLogLines() {
    const std::lock_guard lock(logMutex);
    return {logLines.begin(), logLines.end()};
}

void debugSetSink(DebugSink s) {
    const std::lock_guard lock(logMutex);
    sink = std::move(s);
}
