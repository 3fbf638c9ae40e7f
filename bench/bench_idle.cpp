// CPU used by the program while communication is established and idle: the
// keep-alive exchanges "#" every second, nothing else. The simulated sensor
// runs as a separate process (qb-sensor-sim --wire-timing), so that the CPU
// time of this process (RUSAGE_SELF) is the program's alone: the window's
// event loop, the keep-alive timer thread and the debug window's log.
//
// The program runs in this process through its own start-up and the
// Establish Communication button; then the event loop runs for the measured
// time (60 s unless --seconds says otherwise) and is ended from a thread that
// only sleeps.
#include "benchprogram.h"
#include "benchsupport.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "ui/debug.h"
#include "ui/platform/userint.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace bench;

namespace {

constexpr int kPort = 1;
constexpr int kEstablishButton = 6;
constexpr double kCpuTarget = 0.005; // of one core

// The simulated sensor as a process; stopped on destruction.
class SimProcess {
public:
    explicit SimProcess(const std::string& linkPath) {
        int out[2];
        if (pipe(out) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string path = BENCH_SIM_PATH;
        std::string linkOption = "--link";
        std::string link = linkPath;
        std::string wire = "--wire-timing";
        char* argv[] = {path.data(), linkOption.data(), link.data(), wire.data(), nullptr};
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // The simulator prints its terminal's name once its link is made.
        pollfd pfd{out[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&pfd, 1, 5000) > 0 && read(out[0], &c, 1) == 1 && c != '\n') {
        }
        ready_ = c == '\n';
        close(out[0]);
    }
    ~SimProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

int occurrences(const std::string& text, std::string_view word) {
    int n = 0;
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + word.size())) {
        ++n;
    }
    return n;
}

} // namespace

int runBenchmark(int argc, char** argv) {
    double measured = 60.0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) {
            measured = std::max(1.0, std::atof(argv[++i]));
        }
    }
    const std::string name =
        "4 idle, established: CPU over " + std::to_string(int(measured)) + " s";
    std::fprintf(stderr, "[4] idle established communication, %.0f s\n", measured);

    DataFolder data;
    data.writeSetup(kPort, "USER");
    SimProcess sim(data.portLink(kPort).string());
    if (!sim.ready()) {
        printRow(name, "-", "-", "-", "FAIL: simulator");
        return 1;
    }
    prepareUserInterface();
    if (!startProgramHere("di-zavuverovera")) {
        printRow(name, "-", "-", "-", "FAIL: start-up");
        return 1;
    }
    takePopups();
    CommitControl(panelHandle, kEstablishButton);
    const std::string popups = takePopups();
    if (state != 1 || !popups.empty()) {
        detail("establish failed: " + popups);
        printRow(name, "-", "-", "-", "FAIL: establish");
        return 1;
    }
    pump(1.5); // past the first keep-alive

    const std::string log0 = debugLogText();
    const double cpu0 = processCpuSeconds();
    const double gui0 = threadCpuSeconds();
    const Clock::time_point t0 = Clock::now();
    std::thread quitter([measured] {
        std::this_thread::sleep_for(std::chrono::duration<double>(measured));
        QuitUserInterface(0);
    });
    RunUserInterface();
    const Clock::time_point t1 = Clock::now();
    const double cpu1 = processCpuSeconds();
    const double gui1 = threadCpuSeconds();
    quitter.join();
    const std::string log1 = debugLogText();
    const bool stillUp = state == 1;

    const double elapsed = secondsBetween(t0, t1);
    const double cpu = cpu1 - cpu0;
    const double share = cpu / elapsed;
    const int ticks = occurrences(log1, "ComRdByte(1):") - occurrences(log0, "ComRdByte(1):");
    const int drainPolls =
        occurrences(log1, "GetOutQLen(1):") - occurrences(log0, "GetOutQLen(1):");
    detail("elapsed " + seconds(elapsed) + ", CPU " + milliseconds(cpu) + " (window thread " +
           milliseconds(gui1 - gui0) + ", other threads " + milliseconds(cpu - (gui1 - gui0)) +
           ")");
    detail("keep-alive exchanges answered: " + std::to_string(ticks) + ", output-queue polls: " +
           std::to_string(drainPolls) + ", still established: " + (stillUp ? "yes" : "no"));

    terminateCommunication(0);
    shutdownProgram();

    const bool alive = stillUp && ticks >= static_cast<int>(elapsed) - 2;
    printRow(name, percent(share) + " of a core (" + milliseconds(cpu) + ")",
             "target < " + percent(kCpuTarget), ratioText(share / kCpuTarget),
             !alive ? "FAIL: keep-alive stopped" : verdict(share < kCpuTarget));
    return 0;
}

int main(int argc, char** argv) {
    const int status = runBenchmark(argc, argv);
    // The data folder (with the program's single-instance lock in it) is gone
    // by now; ending here keeps the library's static clean-up from looking
    // for the lock file.
    exitWithoutStaticCleanup(status);
}
