// Helpers shared by the benchmarks: clocks and CPU time, a private data folder,
// the wire-time floor of what the simulated sensor exchanged, and result rows.
//
// Every benchmark prints its results as rows
//     ROW<TAB>benchmark<TAB>measured<TAB>floor or target<TAB>ratio<TAB>verdict
// on standard output (scripts/bench gathers them into one table) and its
// details as plain lines on standard error.
//
// Nothing here uses the program's library, so that a small launcher process
// (the start-up benchmark) can link it without loading Qt.
#pragma once

#include "qbsim.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

double secondsBetween(Clock::time_point from, Clock::time_point to);
// CPU time (user + system) of the calling thread / of the whole process.
double threadCpuSeconds();
double processCpuSeconds();
// CLOCK_MONOTONIC in seconds: comparable between processes on one machine.
double monotonicSeconds();

double median(std::vector<double> values);

// A fresh folder with XDG_CONFIG_HOME pointed at it (and XDG_RUNTIME_DIR at
// its "run" folder), removed on destruction. The program's data folder is
// "Tervik/DI Zavuverovera" below it.
class DataFolder {
public:
    DataFolder();
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::filesystem::path& configHome() const { return home_; }
    std::filesystem::path dataFolder() const;
    std::filesystem::path portLink(int port) const; // <data folder>/ports/COM<port>
    // Writes rv52_cfg.ini: English, the port, the profile word ("USER", ...).
    void writeSetup(int port, const std::string& profileWord) const;

private:
    std::filesystem::path home_;
};

// What the simulated sensor has put on the wire and received so far. The
// meter is the simulator's trace callback, so it must outlive the simulator.
class WireMeter {
public:
    struct Snapshot {
        std::uint64_t bytesIn = 0; // bytes the program sent
        std::uint64_t answerBytes = 0;
        int answers = 0;    // sentence answers
        int keepAlives = 0; // keep-alive answers (two bytes each)
    };

    // Installs the meter as the configuration's trace callback.
    void attach(qbsim::Config& config);
    Snapshot snapshot(const qbsim::Simulator& sim) const;

    // The least time the exchanges between two snapshots can take on the
    // wire: every byte sent once (its echo comes back while it is sent),
    // every answer byte once, and the sensor's pause before each answer.
    static double floorSeconds(const Snapshot& from, const Snapshot& to,
                               const qbsim::Timing& timing);
    // The same, in parts, for the details.
    static std::string describe(const Snapshot& from, const Snapshot& to);

private:
    void onTrace(const std::string& line);

    mutable std::mutex mutex_;
    std::uint64_t answerBytes_ = 0;
    int answers_ = 0;
};

// Result rows and their formatting.
void printRow(const std::string& benchmark, const std::string& measured,
              const std::string& floorOrTarget, const std::string& ratio,
              const std::string& verdict);
std::string seconds(double s);        // "1.234 s"
std::string milliseconds(double s);   // "12.3 ms"
std::string percent(double fraction); // "1.23 %"
std::string ratioText(double r);      // "1.012"
std::string verdict(bool pass);       // "PASS" / "FAIL"
void detail(const std::string& line); // one line on standard error

} // namespace bench
