// Soak run: many read-and-program cycles against the simulated sensor, driven
// through the program's own commands as the user would press them, counting
// every failure and watching the program's memory.
//
//   bench_soak [cycles [warm-up cycles]]        (default 10000 and 1000)
//
// One cycle: Read Sensor, a new channel for measurement #1 chosen on the
// window, Program Sensor, and a check that the sensor now holds that channel.
// A cycle fails when a popup appears, the error record is filled, the
// communication ends or the sensor does not hold the channel chosen.
// Memory: the resident set and the heap in use after the warm-up cycles
// against the end.
// Exit status 0 when no cycle failed, the heap in use grew by less than
// 512 KiB and the resident set by less than 1 MiB.
#include "core/appstate.h"
#include "core/startup.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include "qbsim.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Growth is judged on the bytes the heap holds in use: the resident set moves
// by a few hundred KiB either way as the allocator reuses its free pages, and
// it hides a small leak as long as freed memory is left to fill. A steady leak
// of 100 bytes a cycle holds 879 KiB more after the 9,000 cycles that follow
// the warm-up.
constexpr long kMaxHeapGrowthKiB = 512;
constexpr long kMaxResidentGrowthKiB = 1024;
constexpr int kDefaultCycles = 10000;
constexpr int kDefaultWarmUp = 1000;

long heapInUseKiB() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<long>((heap.uordblks + heap.hblkhd) / 1024);
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// A private data folder: XDG_CONFIG_HOME points into a fresh temporary folder.
class DataFolder {
public:
    DataFolder() {
        std::string pattern = (fs::temp_directory_path() / "diz-soak-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(2);
        }
        home_ = pattern;
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
        fs::create_directories(folder());
        std::ofstream(folder() / "rv52_cfg.ini", std::ios::binary) << "UKB\nCOM1\nUSER\n";
    }
    ~DataFolder() {
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    fs::path folder() const { return home_ / "Tervik" / "DI Zavuverovera"; }

private:
    fs::path home_;
};

int controlOf(int item) {
    GuiItemTable* table = nullptr;
    getGuiItems(table);
    return table == nullptr ? -1 : (*table)[static_cast<std::size_t>(item)].control;
}

int setRingValue(int panel, int control, int value) {
    int type = VAL_NO_TYPE;
    GetCtrlAttribute(panel, control, CtrlAttr::DataType, type);
    if (type == VAL_UNSIGNED_CHAR) {
        return SetCtrlVal(panel, control, static_cast<unsigned char>(value));
    }
    return SetCtrlVal(panel, control, value);
}

struct Tally {
    int failedCycles = 0;
    int popups = 0;
    int errorRecords = 0;
    int lostCommunication = 0;
    int notProgrammed = 0;
};

class Soak {
public:
    Soak(qbsim::Simulator& sim) : sim_(sim) {}

    bool start(const char* programName) {
        char* argv[] = {const_cast<char*>(programName), nullptr};
        int exitStatus = 0;
        if (startProgram(1, argv, exitStatus) != 0) {
            std::fprintf(stderr, "start-up ended early (status %d)\n", exitStatus);
            report();
            return false;
        }
        ClearRecordedPopups(); // the defaults file's creation notices
        establish_ = controlOf(GUI_ESTABLISH);
        read_ = controlOf(GUI_READ);
        program_ = controlOf(GUI_PROGRAM);
        channel_ = controlOf(GUI_CHANNEL_1);
        return true;
    }

    bool establish() {
        errorReset();
        CommitControl(panelHandle, establish_);
        ProcessSystemEvents();
        return state == 1 && RecordedPopups().empty() && errorGetFunction().empty();
    }

    void cycle(int n) {
        errorReset();
        ClearRecordedPopups();
        // The simulated sensor logs every sentence it receives; only its
        // state and counters are needed here, and a log kept for the whole
        // soak would be counted as the program's own growth.
        sim_.clearLog();
        CommitControl(panelHandle, read_);
        const int channel = 2 + n % 2; // 2 and 3 alternate; measurement #2 sits on 16
        setRingValue(panelHandle, channel_, channel);
        CommitControl(panelHandle, channel_);
        CommitControl(panelHandle, program_);
        ProcessSystemEvents();

        bool failed = false;
        if (const std::size_t shown = RecordedPopups().size(); shown != 0) {
            tally_.popups += static_cast<int>(shown);
            report();
            failed = true;
        }
        if (!errorGetFunction().empty()) {
            ++tally_.errorRecords;
            std::fprintf(stderr, "cycle %d: error record %s %s\n", n, errorGetFunction().c_str(),
                         errorGetDescription().c_str());
            failed = true;
        }
        if (state != 1) {
            ++tally_.lostCommunication;
            failed = true;
            establish();
        } else if (sim_.state().m[0].channel != channel) {
            ++tally_.notProgrammed;
            failed = true;
        }
        if (failed) {
            ++tally_.failedCycles;
        }
    }

    void finish() {
        if (state == 1) {
            CommitControl(panelHandle, controlOf(GUI_TERMINATE));
        }
        shutdownProgram();
    }

    const Tally& tally() const { return tally_; }

private:
    static void report() {
        for (const RecordedPopup& p : RecordedPopups()) {
            std::fprintf(stderr, "popup: %s: %s\n", p.title.c_str(), p.text.c_str());
        }
    }

    qbsim::Simulator& sim_;
    Tally tally_;
    int establish_ = -1;
    int read_ = -1;
    int program_ = -1;
    int channel_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::atoi(argv[1]) : kDefaultCycles;
    const int warmUp = argc > 2 ? std::atoi(argv[2]) : kDefaultWarmUp;
    if (cycles <= warmUp || warmUp < 1) {
        std::fprintf(stderr, "usage: %s [cycles [warm-up cycles]] with cycles > warm-up >= 1\n",
                     argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    DataFolder data;

    qbsim::Config config;
    config.state = qbsim::defaultState(4);
    config.linkPath = (data.folder() / "ports" / "COM1").string();
    qbsim::Simulator sim(config);
    sim.start();

    if (InitUserInterface(argc, argv) != 0) {
        return 2;
    }
    SetResourceDirOverride(SOAK_RESOURCE_DIR);
    SetPopupResponder([](const RecordedPopup&) { return 1; });

    Soak soak(sim);
    if (!soak.start(argv[0])) {
        return 1;
    }
    // The cycles run from the program's own event loop, one per queued call,
    // as the user's presses would: what a command leaves to the loop (panels
    // discarded after their use, for one) is done between two cycles.
    bool established = false;
    int n = 0;
    long warmKiB = 0;
    long warmHeapKiB = 0;
    long endKiB = 0;
    long endHeapKiB = 0;
    const auto begin = std::chrono::steady_clock::now();
    std::function<void()> next = [&]() {
        if (n == 0) {
            established = soak.establish();
            if (!established) {
                QuitUserInterface(1);
                return;
            }
        }
        soak.cycle(++n);
        if (n == warmUp) {
            warmKiB = residentKiB();
            warmHeapKiB = heapInUseKiB();
        }
        if (n == cycles) { // measured at the same point of a cycle as the warm-up
            endKiB = residentKiB();
            endHeapKiB = heapInUseKiB();
        }
        if (n % 500 == 0) {
            std::printf("cycle %5d  resident %ld KiB  heap in use %ld KiB  failed cycles %d\n", n,
                        residentKiB(), heapInUseKiB(), soak.tally().failedCycles);
            std::fflush(stdout);
        }
        if (n < cycles) {
            PostDeferredCall(next);
        } else {
            QuitUserInterface(0);
        }
    };
    PostDeferredCall(next);
    RunUserInterface();
    if (!established) {
        std::fprintf(stderr, "communication could not be established\n");
        soak.finish();
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const qbsim::Counters counters = sim.counters();
    soak.finish();
    sim.stop();

    const Tally& t = soak.tally();
    const long growth = endKiB - warmKiB;
    const long heapGrowth = endHeapKiB - warmHeapKiB;
    std::printf("cycles                 %d (read + program each), %.1f s, %.1f ms per cycle\n",
                cycles, seconds, 1000.0 * seconds / cycles);
    std::printf("sensor                 %d sentences answered, %d programmed, %d keep-alives\n",
                counters.sentencesAnswered, counters.programmed, counters.keepAlivesAnswered);
    std::printf("failed cycles          %d\n", t.failedCycles);
    std::printf("  popups               %d\n", t.popups);
    std::printf("  error records        %d\n", t.errorRecords);
    std::printf("  communication lost   %d\n", t.lostCommunication);
    std::printf("  channel not set      %d\n", t.notProgrammed);
    std::printf("resident after %5d  %ld KiB, heap in use %ld KiB\n", warmUp, warmKiB, warmHeapKiB);
    std::printf("resident after %5d  %ld KiB, heap in use %ld KiB\n", cycles, endKiB, endHeapKiB);
    std::printf(
        "growth                 resident %ld KiB (limit %ld KiB), heap %ld KiB (limit %ld KiB)\n",
        growth, kMaxResidentGrowthKiB, heapGrowth, kMaxHeapGrowthKiB);
    const bool ok =
        t.failedCycles == 0 && growth < kMaxResidentGrowthKiB && heapGrowth < kMaxHeapGrowthKiB;
    std::printf("verdict                %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
