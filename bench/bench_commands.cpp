// Establish + read, and program + verify, per sentence generation, through the
// program's own commands: start-up in a private data folder, then the
// Establish Communication button (which reads the sensor at once) and, after
// a channel is changed on the window, the Program Sensor button. The
// simulated sensor runs in this process with its wire timing on.
//
// Floors:
// - establish + read: the "Open com port" box (2.0 s, and the 0.1 s the box
//   stays after its bar is full), the wake-up burst's wire time (in the wire
//   total below), the 2 x 0.5 s of quiet after the burst, and the wire time of
//   every byte exchanged with the sensor's answer delays (see WireMeter);
// - program + verify: the wire time of every byte exchanged and the answer
//   delays. A keep-alive exchange that falls inside a measurement is counted
//   in its floor like any other exchange.
#include "benchprogram.h"
#include "benchsupport.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "ui/platform/userint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bench;

namespace {

constexpr int kPort = 1;
constexpr int kEstablishButton = 6;
constexpr int kProgramButton = 13;
constexpr int kChannel1 = 11;
constexpr int kChannel2 = 10;
constexpr double kOpenMessageSeconds = 2.0;
constexpr double kOpenMessageTail = 0.1; // the box stays 0.1 s after its bar is full
constexpr double kWakeupQuietSeconds = 2 * 0.5;
constexpr double kRatioTarget = 1.05;

struct Sample {
    double elapsed = 0.0;
    double floor = 0.0;
    double ratio() const { return elapsed / floor; }
};

struct Outcome {
    std::vector<Sample> samples;
    std::string failure;
};

// The sample of median ratio (the lower one of an even count).
Sample medianSample(std::vector<Sample> samples) {
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.ratio() < b.ratio(); });
    return samples[(samples.size() - 1) / 2];
}

void reportRow(const std::string& name, const Outcome& outcome) {
    if (!outcome.failure.empty() || outcome.samples.empty()) {
        std::string why = "FAIL: ";
        why += outcome.failure;
        printRow(name, "-", "-", "-", why);
        return;
    }
    std::string all;
    for (const Sample& s : outcome.samples) {
        all.append(" ").append(seconds(s.elapsed));
        all.append(" (").append(ratioText(s.ratio())).append(")");
    }
    detail(name + ":" + all);
    const Sample m = medianSample(outcome.samples);
    printRow(name + " (median of " + std::to_string(outcome.samples.size()) + ")",
             seconds(m.elapsed), "floor " + seconds(m.floor), ratioText(m.ratio()),
             verdict(m.ratio() <= kRatioTarget));
}

// A channel for measurement #1 other than the current one and #2's.
int otherChannel() {
    unsigned char ch1 = 0;
    unsigned char ch2 = 0;
    int lo = 1;
    int hi = 30;
    GetCtrlVal(panelHandle, kChannel1, ch1);
    GetCtrlVal(panelHandle, kChannel2, ch2);
    GetCtrlAttribute(panelHandle, kChannel1, CtrlAttr::MinValue, lo);
    GetCtrlAttribute(panelHandle, kChannel1, CtrlAttr::MaxValue, hi);
    for (int candidate : {ch1 + 1, ch1 - 1, ch1 + 2, ch1 - 2}) {
        if (candidate >= lo && candidate <= hi && candidate != ch2) {
            return candidate;
        }
    }
    return ch1;
}

class Runner {
public:
    Runner(qbsim::Simulator& sim, WireMeter& meter, const qbsim::Timing& timing)
        : sim_(sim), meter_(meter), timing_(timing) {}

    // One establishment with its read; false when it failed.
    bool establish(int generation, Outcome& outcome) {
        const WireMeter::Snapshot before = meter_.snapshot(sim_);
        const Clock::time_point t0 = Clock::now();
        CommitControl(panelHandle, kEstablishButton);
        const Clock::time_point t1 = Clock::now();
        const WireMeter::Snapshot after = meter_.snapshot(sim_);
        const std::string popups = takePopups();
        if (state != 1 || QBSENSOR.rs232Version != generation - 1 || !popups.empty()) {
            outcome.failure = "establish gen " + std::to_string(generation) + " state " +
                              std::to_string(state.load()) + " " + popups;
            return false;
        }
        const double wire = WireMeter::floorSeconds(before, after, timing_);
        detail("establish gen " + std::to_string(generation) + ": " +
               WireMeter::describe(before, after) + "; wire " + milliseconds(wire));
        outcome.samples.push_back({secondsBetween(t0, t1), kOpenMessageSeconds + kOpenMessageTail +
                                                               kWakeupQuietSeconds + wire});
        return true;
    }

    // Changes channel #1 on the window and programs it; false when it failed.
    bool program(int generation, Outcome& outcome) {
        // Start just after a keep-alive exchange, so that the next tick is
        // about a second away.
        const int ticks = sim_.counters().keepAlivesAnswered;
        pumpUntil([&] { return sim_.counters().keepAlivesAnswered > ticks; }, 3.0);
        pump(0.15);
        const int channel = otherChannel();
        SetCtrlVal(panelHandle, kChannel1, static_cast<unsigned char>(channel));
        const int programmed = sim_.counters().programmed;

        const WireMeter::Snapshot before = meter_.snapshot(sim_);
        const Clock::time_point t0 = Clock::now();
        CommitControl(panelHandle, kProgramButton);
        const Clock::time_point t1 = Clock::now();
        const WireMeter::Snapshot after = meter_.snapshot(sim_);
        const std::string popups = takePopups();
        const qbsim::SensorState s = sim_.state();
        if (sim_.counters().programmed != programmed + 1 || s.m[0].channel != channel ||
            !popups.empty() || state != 1) {
            outcome.failure = "program gen " + std::to_string(generation) + " channel " +
                              std::to_string(channel) + " sensor " +
                              std::to_string(s.m[0].channel) + " " + popups;
            return false;
        }
        const double wire = WireMeter::floorSeconds(before, after, timing_);
        detail("program gen " + std::to_string(generation) + " (channel " +
               std::to_string(channel) + "): " + WireMeter::describe(before, after) + "; wire " +
               milliseconds(wire));
        outcome.samples.push_back({secondsBetween(t0, t1), wire});
        return true;
    }

private:
    qbsim::Simulator& sim_;
    WireMeter& meter_;
    qbsim::Timing timing_;
};

} // namespace

int runBenchmark(int argc, char** argv) {
    int reps = 3;
    std::vector<int> generations{2, 3, 4};
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reps") == 0) {
            reps = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::fprintf(stderr, "[2, 3] establish + read and program + verify (%d times each)\n", reps);

    DataFolder data;
    data.writeSetup(kPort, "USER");
    WireMeter meter;
    qbsim::Config config;
    config.timing.wire = true;
    config.linkPath = data.portLink(kPort).string();
    meter.attach(config);
    qbsim::Simulator sim(config);
    sim.start();

    prepareUserInterface();
    if (!startProgramHere("di-zavuverovera")) {
        printRow("2 establish + read", "-", "-", "-", "FAIL: start-up");
        return 1;
    }
    // A first start writes the defaults file and says so.
    const std::size_t startPopups = RecordedPopups().size();
    takePopups();
    detail("start-up (not measured) showed " + std::to_string(startPopups) +
           " message(s): one per section of the new defaults file");
    pump(0.2);

    Runner runner(sim, meter, config.timing);
    int failures = 0;
    for (int generation : generations) {
        sim.setState(qbsim::defaultState(generation));
        Outcome establishOutcome;
        Outcome programOutcome;
        for (int rep = 0; rep < reps; ++rep) {
            if (runner.establish(generation, establishOutcome) && programOutcome.failure.empty()) {
                runner.program(generation, programOutcome);
            }
            terminateCommunication(0);
            takePopups();
            pump(0.1);
            if (!establishOutcome.failure.empty()) {
                break;
            }
        }
        const std::string gen = "gen " + std::to_string(generation);
        reportRow("2 establish + read " + gen, establishOutcome);
        reportRow("3 program + verify " + gen, programOutcome);
        failures += !establishOutcome.failure.empty() || !programOutcome.failure.empty();
    }
    shutdownProgram();
    sim.stop();
    return failures == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    const int status = runBenchmark(argc, argv);
    // The data folder (with the program's single-instance lock in it) is gone
    // by now; ending here keeps the library's static clean-up from looking
    // for the lock file.
    exitWithoutStaticCleanup(status);
}
