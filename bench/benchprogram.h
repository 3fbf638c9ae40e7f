// Helpers for benchmarks that run the program in this process: the offscreen
// user interface with popups answered at once, waiting with the event loop
// served, and start-up in the current data folder.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Offscreen Qt unless the caller chose a platform; every popup is recorded
// and answered at once (a benchmark has nobody to press OK).
void prepareUserInterface();
// The popups shown since the last call, as "title: text" lines ("" if none).
std::string takePopups();

// Serves the event loop for about `seconds` (the driver's own waits only;
// nothing measured runs in them).
void pump(double seconds);
// Serves the event loop until `done` holds or `timeout` seconds passed.
bool pumpUntil(const std::function<bool()>& done, double timeout);

// Runs the program's start-up; false (with the reason on standard error)
// when it ended early.
bool startProgramHere(const char* programName);

// Flushes the output and ends the process without running static destructors.
[[noreturn]] void exitWithoutStaticCleanup(int status);

} // namespace bench
