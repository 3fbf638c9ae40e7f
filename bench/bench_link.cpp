// One generation-4 read through the link layer against the simulated sensor
// with its wire timing on: the status request "$RV52,*" and its echo, the
// status answer, the function-list request and its answer.
//
// Floor: the simulated wire carries one byte every byte time in each
// direction. The program's bytes reach the sensor at once (a pseudo-terminal
// has no baud rate) and the sensor sends each one back as its echo, paced at
// the byte time, then - after its answer delay, counted from the moment the
// echo has left the wire - its answer, paced the same way. A real cable does
// the same: a byte sent is on the wire once and its echo arrives while it is
// sent, so an exchange can take no less than
//     (bytes sent + answer bytes) x byte time + answer delay
// and a read no less than the sum over its two exchanges.
//
// CPU: the simulator runs on its own thread, so only this thread's CPU time
// (RUSAGE_THREAD) is the program's.
#include "benchsupport.h"

#include "i18n/strings.h"
#include "link/comlink.h"
#include "link/uart.h"
#include "model/sensorrecord.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace bench;

namespace {

constexpr int kPort = 1;
constexpr double kRatioTarget = 1.05;
constexpr double kCpuTarget = 0.05;

struct ReadResult {
    int result = 0;
    int generation = 0;
    int functions = 0;
};

// The read as the read command does it, without the window.
ReadResult readOnce() {
    ReadResult r;
    std::string request(kStatusRequest);
    if ((r.result = comSend(kPort, request)) != 0) {
        return r;
    }
    std::string answer;
    if ((r.result = comReceive(kPort, answer)) != 0) {
        return r;
    }
    std::vector<std::string> fields;
    int count = 0;
    if ((r.result = comDecode(answer, fields, count)) != 0) {
        return r;
    }
    SensorRecord record{};
    r.result = comDecodeSensorMessage(kPort, record, answer);
    r.generation = record.rs232Version;
    r.functions = record.functionCount;
    return r;
}

} // namespace

int main(int argc, char** argv) {
    int reads = 20;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--reads") == 0) {
            reads = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::fprintf(stderr, "[1] generation-4 read through the link layer (%d reads)\n", reads);

    DataFolder data;
    WireMeter meter;
    qbsim::Config config;
    config.state = qbsim::defaultState(4);
    config.timing.wire = true;
    config.timing.startAwake = true;
    config.timing.quietPeriod = std::chrono::minutes(10);
    config.linkPath = data.portLink(kPort).string();
    meter.attach(config);
    qbsim::Simulator sim(config);
    sim.start();

    // The decoder names the sensor's types from the tables start-up builds.
    StringTable* strings = nullptr;
    SensorTypeTable* types = nullptr;
    initStrings(strings);
    initSensorTypes(types);
    if (uartOpen(kPort, kLinkBaudRate) != 0) {
        detail("the port to the simulated sensor cannot be opened");
        printRow("link read, gen 4", "-", "-", "-", "FAIL: port");
        return 1;
    }
    readOnce(); // warm-up: first use of the port and the tables

    std::vector<double> elapsed;
    std::vector<double> ratios;
    double totalElapsed = 0.0;
    double totalCpu = 0.0;
    double floor = 0.0;
    bool ok = true;
    for (int i = 0; i < reads; ++i) {
        const WireMeter::Snapshot before = meter.snapshot(sim);
        const double cpu0 = threadCpuSeconds();
        const Clock::time_point t0 = Clock::now();
        const ReadResult r = readOnce();
        const Clock::time_point t1 = Clock::now();
        const double cpu1 = threadCpuSeconds();
        const WireMeter::Snapshot after = meter.snapshot(sim);
        if (r.result != 0 || r.generation != 3 || r.functions == 0) {
            detail("read " + std::to_string(i) + " failed: result " + std::to_string(r.result) +
                   ", generation number " + std::to_string(r.generation));
            ok = false;
            break;
        }
        const double e = secondsBetween(t0, t1);
        floor = WireMeter::floorSeconds(before, after, config.timing);
        if (i == 0) {
            detail("one read: " + WireMeter::describe(before, after));
        }
        elapsed.push_back(e);
        ratios.push_back(e / floor);
        totalElapsed += e;
        totalCpu += cpu1 - cpu0;
    }
    uartClose(kPort);
    sim.stop();
    if (!ok) {
        printRow("link read, gen 4", "-", "-", "-", "FAIL: read");
        return 1;
    }

    const double med = median(elapsed);
    const double worst = *std::max_element(ratios.begin(), ratios.end());
    detail("elapsed per read: median " + milliseconds(med) + ", fastest " +
           milliseconds(*std::min_element(elapsed.begin(), elapsed.end())) + ", slowest " +
           milliseconds(*std::max_element(elapsed.begin(), elapsed.end())) + "; floor " +
           milliseconds(floor) + "; worst ratio " + ratioText(worst));
    const double cpuShare = totalCpu / totalElapsed;
    detail("program thread CPU: " + milliseconds(totalCpu / reads) + " per read");

    printRow("1 link read gen 4 (median of " + std::to_string(reads) + ")", milliseconds(med),
             "floor " + milliseconds(floor), ratioText(med / floor),
             verdict(med / floor <= kRatioTarget));
    printRow("1 link read gen 4: program CPU", percent(cpuShare) + " of elapsed",
             "target < " + percent(kCpuTarget), ratioText(cpuShare / kCpuTarget),
             verdict(cpuShare < kCpuTarget));
    return 0;
}
