#include "benchprogram.h"

#include "benchsupport.h"

#include "core/startup.h"
#include "ui/platform/userint.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace bench {

void prepareUserInterface() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetResourceDirOverride(BENCH_RESOURCE_DIR);
    ClearRecordedPopups();
    SetPopupResponder([](const RecordedPopup&) { return 1; });
}

std::string takePopups() {
    std::string text;
    for (const RecordedPopup& p : RecordedPopups()) {
        text += p.title + ": " + p.text + "\n";
    }
    ClearRecordedPopups();
    return text;
}

void pump(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

bool pumpUntil(const std::function<bool()>& done, double timeout) {
    const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(timeout));
    for (;;) {
        ProcessSystemEvents();
        if (done()) {
            return true;
        }
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool startProgramHere(const char* programName) {
    // The user interface keeps the arguments for the life of the process.
    static std::string name;
    static std::array<char*, 2> argv{};
    name = programName;
    argv = {name.data(), nullptr};
    int exitStatus = 0;
    if (startProgram(1, argv.data(), exitStatus) != 0) {
        detail("start-up ended early (exit status " + std::to_string(exitStatus) + ")");
        const std::string popups = takePopups();
        if (!popups.empty()) {
            detail("popups: " + popups);
        }
        return false;
    }
    return true;
}

void exitWithoutStaticCleanup(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace bench
