// The debug log: the traffic with the sensor and the decoded sensor
// information, kept whether the debug window is shown or not. The window
// installs a sink that shows each line as it comes (debugSetSink).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Appends text and a line feed to the log. Safe from any thread.
void printDebug(std::string_view text);
// The log as the window shows it: its last 5,000 lines.
std::string debugLogText();
// Every line logged since the start (or the last clear), each stamped with
// the time it was logged ("YYYY-MM-DD hh:mm:ss.mmm  text").
std::string debugWholeRun();
// Empties the log, in memory and for the next save.
void debugClearLog();

struct DebugLogLine {
    std::chrono::system_clock::time_point when;
    std::string text; // as logged, with its line feed
};
std::vector<DebugLogLine> debugLogLines();

// Called with each logged line (line feed included), outside the log's lock.
// An empty function removes the sink.
using DebugSink = std::function<void(std::string_view line)>;
void debugSetSink(DebugSink sink);
