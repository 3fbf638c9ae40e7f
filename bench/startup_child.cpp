// The child of the start-up benchmark: the program's start-up as the program
// runs it, in a process of its own. It notes when the window is up and the
// event loop has nothing left to do, then quits through the event loop as
// the program would and reports on standard output:
//     STARTUP <idle time (CLOCK_MONOTONIC, s)> <startProgram (s)> <main to idle (s)>
//             <peak resident memory (kB)> <window visible> <popups> <start-up result>
#include "benchprogram.h"
#include "benchsupport.h"

#include "core/appstate.h"
#include "core/startup.h"
#include "ui/platform/userint.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The process's own peak resident memory (kB), counted from its exec.
long peakResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    const double mainEntered = bench::monotonicSeconds();
    bench::prepareUserInterface();
    const double t0 = bench::monotonicSeconds();
    int exitStatus = 0;
    const int started = startProgram(argc, argv, exitStatus);
    const double t1 = bench::monotonicSeconds();
    // What start-up left queued (showing and painting the window) is done here.
    ProcessSystemEvents();
    const double idle = bench::monotonicSeconds();
    int visible = 0;
    if (started == 0) {
        GetPanelAttribute(panelHandle, PanelAttr::Visible, visible);
    }
    const std::size_t popups = RecordedPopups().size();
    if (started == 0) {
        PostDeferredCall([] { QuitUserInterface(0); });
        RunUserInterface();
    }
    shutdownProgram();
    std::printf("STARTUP %.6f %.6f %.6f %ld %d %zu %d\n", idle, t1 - t0, idle - mainEntered,
                peakResidentKb(), visible, popups, started);
    return 0;
}
