// Start-up time and peak memory, with existing setup and defaults files and a
// sensor port (the simulated sensor) behind COM1.
//
// - Start-up: a fresh process runs the program's start-up (bench_startup_child)
//   until the window is shown and the event loop is idle; the time counts from
//   just before the process is spawned (so it includes loading the program
//   and its libraries). Median of 15 runs, after one unmeasured run that also
//   lets the program write its defaults file.
// - Peak memory: the maximum resident set of those children (wait4), which
//   start, show the window and quit; and of build/di-zavuverovera itself,
//   left running until it has used no CPU for half a second, then ended.
//
// This launcher links neither Qt nor the program, and spawns with
// posix_spawn: Linux carries the parent's peak resident size over into a
// child's rusage across exec, so the parent is kept small.
#include "benchsupport.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace bench;

namespace {

constexpr int kPort = 1;
constexpr double kStartupTarget = 0.400;

struct ChildRun {
    double startup = 0.0;      // spawn to idle
    double startProgram = 0.0; // the start-up function alone
    double mainToIdle = 0.0;
    long peakKb = 0;    // wait4
    long ownPeakKb = 0; // the child's own VmHWM
    int visible = 0;
    int popups = 0;
    int result = -1;
};

// Spawns `path` with stdout to a pipe; returns the pid or -1.
pid_t spawn(const std::string& path, int& stdoutFd) {
    int out[2];
    if (pipe(out) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string arg0 = path;
    char* argv[] = {arg0.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    stdoutFd = out[0];
    return pid;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return text;
}

std::optional<ChildRun> runChild() {
    int out = -1;
    const double spawned = monotonicSeconds();
    const pid_t pid = spawn(BENCH_CHILD_PATH, out);
    if (pid < 0) {
        return std::nullopt;
    }
    const std::string text = readAll(out);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::istringstream in(text.substr(std::min(text.find("STARTUP"), text.size())));
    std::string word;
    double idle = 0.0;
    ChildRun run;
    if (!(in >> word >> idle >> run.startProgram >> run.mainToIdle >> run.ownPeakKb >>
          run.visible >> run.popups >> run.result) ||
        word != "STARTUP") {
        detail("child said: " + text);
        return std::nullopt;
    }
    run.startup = idle - spawned;
    run.peakKb = usage.ru_maxrss;
    return run;
}

// CPU ticks used so far by a process (utime + stime of /proc/<pid>/stat).
long cpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream in(text.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int i = 3; i <= 15 && in >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
        }
    }
    return utime + stime;
}

// The program itself, left to settle, then ended: its peak resident size (kB).
long programPeakKb() {
    int out = -1;
    const pid_t pid = spawn(BENCH_PROGRAM_PATH, out);
    if (pid < 0) {
        return -1;
    }
    long last = -1;
    int quiet = 0;
    for (int i = 0; i < 200 && quiet < 5; ++i) { // at most 20 s
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long ticks = cpuTicks(pid);
        quiet = ticks >= 0 && ticks == last ? quiet + 1 : 0;
        last = ticks;
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    close(out);
    return usage.ru_maxrss;
}

std::string megabytes(double kb) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", kb / 1024.0);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::fprintf(stderr, "[5] start-up to the window shown and idle (%d runs), peak memory\n",
                 runs);

    DataFolder data;
    data.writeSetup(kPort, "USER");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    qbsim::Config config;
    config.linkPath = data.portLink(kPort).string();
    qbsim::Simulator sim(config);
    sim.start();

    const std::optional<ChildRun> warm = runChild(); // writes defaults.ini
    if (!warm || warm->result != 0 ||
        !std::filesystem::exists(data.dataFolder() / "defaults.ini")) {
        printRow("5 start-up", "-", "-", "-", "FAIL: start-up did not complete");
        return 1;
    }

    std::vector<double> startup;
    std::vector<double> startFunction;
    long peak = 0;
    long ownPeak = 0;
    for (int i = 0; i < runs; ++i) {
        const std::optional<ChildRun> run = runChild();
        if (!run || run->result != 0 || run->visible != 1 || run->popups != 0) {
            detail("run " + std::to_string(i) + " did not start cleanly");
            printRow("5 start-up", "-", "-", "-", "FAIL: start-up");
            return 1;
        }
        startup.push_back(run->startup);
        startFunction.push_back(run->startProgram);
        peak = std::max(peak, run->peakKb);
        ownPeak = std::max(ownPeak, run->ownPeakKb);
    }
    const long programPeak = programPeakKb();
    sim.stop();

    const double med = median(startup);
    detail("spawn to idle: median " + milliseconds(med) + ", fastest " +
           milliseconds(*std::min_element(startup.begin(), startup.end())) + ", slowest " +
           milliseconds(*std::max_element(startup.begin(), startup.end())));
    detail("startProgram alone: median " + milliseconds(median(startFunction)));
    detail("peak resident: wait4 " + megabytes(double(peak)) + ", the child's own VmHWM " +
           megabytes(double(ownPeak)) + "; di-zavuverovera idle " + megabytes(double(programPeak)));

    printRow("5 start-up to window shown (median of " + std::to_string(runs) + ")",
             milliseconds(med), "target < " + milliseconds(kStartupTarget),
             ratioText(med / kStartupTarget), verdict(med < kStartupTarget));
    printRow("5 start-up: startProgram alone (median)", milliseconds(median(startFunction)), "-",
             "-", "info");
    printRow("5 peak memory: start, window, quit (max RSS)", megabytes(double(peak)), "-", "-",
             "info");
    printRow("5 peak memory: di-zavuverovera idle (max RSS)",
             programPeak > 0 ? megabytes(double(programPeak)) : "-", "-", "-", "info");
    return 0;
}
