// qb-sensor batch: ten sensors programmed in turn with consecutive serial
// numbers and a log, against a line of simulated sensors with their wire
// timing on (the simulator of `qb-sensor-sim --wire-timing --line 9`, run in
// this process so that its traffic can be counted; qb-sensor itself runs as
// the process a user starts).
//
// Time per sensor: from the previous sensor's result line (the first: from
// the start of qb-sensor) to this sensor's result line. Its floor is the time
// the bytes exchanged in that span need on the wire at 4800 bit/s (every byte
// sent once, its echo coming back while it is sent; every answer byte once;
// the sensor's pause before each answer) plus the sensor's fixed wait: the
// quiet of 2 x 0.5 s it is given after each wake-up burst that woke it.
// The rest is the batch's looking for the sensor's removal and for the next
// sensor, which runs on the link's answer time-out.
#include "benchsupport.h"

#include "sensorline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace bench;

namespace {

constexpr int kPort = 1;
constexpr int kFirstSerial = 2001;
constexpr double kWakeQuiet = 1.0; // the link's two pauses after the burst

struct Sensor {
    double elapsed = 0.0;
    double floor = 0.0;
    std::string line;
    std::string traffic;
};

// qb-sensor batch as a child process; its standard output on `out`.
pid_t startBatch(int count, const std::string& log, int& out) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string countText = std::to_string(count);
    const std::string serialText = std::to_string(kFirstSerial);
    std::vector<std::string> args = {BENCH_QB_SENSOR_PATH,
                                     "batch",
                                     "--port",
                                     std::to_string(kPort),
                                     "--serial-from",
                                     serialText,
                                     "--log",
                                     log,
                                     "--count",
                                     countText};
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out = fds[0];
    return pid;
}

// One line of the child's output; false at its end.
bool readLine(int fd, std::string& line) {
    line.clear();
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') {
            return true;
        }
        line += c;
    }
    return !line.empty();
}

} // namespace

int main(int argc, char** argv) {
    int count = 10;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--sensors") == 0) {
            count = std::max(1, std::atoi(argv[++i]));
        }
    }
    std::fprintf(stderr, "[6] qb-sensor batch of %d sensors, wire timing\n", count);

    DataFolder data;
    data.writeSetup(kPort, "FACTORY");
    WireMeter meter;
    qbsim::Config config;
    config.state = qbsim::defaultState(4);
    config.state.serialNumber = 0;
    config.timing.wire = true;
    config.linkPath = data.portLink(kPort).string();
    meter.attach(config);
    qbsim::Simulator sim(config);
    sim.start();
    qbsim::SensorLine line(
        sim, std::vector<qbsim::SensorState>(static_cast<std::size_t>(count - 1), config.state));

    const std::string log = (data.configHome() / "batch.csv").string();
    int out = -1;
    WireMeter::Snapshot before = meter.snapshot(sim);
    int wakeUpsBefore = sim.counters().wakeUps;
    Clock::time_point start = Clock::now();
    const Clock::time_point first = start;
    const pid_t pid = startBatch(count, log, out);
    if (pid < 0) {
        detail("qb-sensor cannot be started");
        printRow("6 batch of " + std::to_string(count), "-", "-", "-", "FAIL: start");
        return 1;
    }
    std::vector<Sensor> sensors;
    std::string text;
    std::string summary;
    while (readLine(out, text)) {
        if (text.find(" serial ") == std::string::npos) {
            summary = text;
            continue;
        }
        const Clock::time_point now = Clock::now();
        const WireMeter::Snapshot after = meter.snapshot(sim);
        const int wakeUps = sim.counters().wakeUps;
        Sensor s;
        s.elapsed = secondsBetween(start, now);
        s.floor = WireMeter::floorSeconds(before, after, config.timing) +
                  kWakeQuiet * (wakeUps - wakeUpsBefore);
        s.line = text;
        s.traffic = WireMeter::describe(before, after) + ", " +
                    std::to_string(wakeUps - wakeUpsBefore) + " wake-up(s)";
        sensors.push_back(s);
        before = after;
        wakeUpsBefore = wakeUps;
        start = now;
    }
    ::close(out);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double total = secondsBetween(first, Clock::now());
    sim.stop();
    detail("qb-sensor: " + summary);

    bool ok =
        WIFEXITED(status) && WEXITSTATUS(status) == 0 && static_cast<int>(sensors.size()) == count;
    double elapsedSum = 0.0;
    double floorSum = 0.0;
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        const Sensor& s = sensors[i];
        ok = ok && s.line.ends_with(" OK");
        detail("sensor " + std::to_string(i + 1) + ": " + s.line + "; " + s.traffic);
        printRow("6 batch: sensor " + std::to_string(i + 1) + " of " + std::to_string(count),
                 seconds(s.elapsed), "floor " + seconds(s.floor), ratioText(s.elapsed / s.floor),
                 "info");
        elapsedSum += s.elapsed;
        floorSum += s.floor;
    }
    if (!ok) {
        printRow("6 batch of " + std::to_string(count), seconds(total), "-", "-",
                 "FAIL: " + std::to_string(sensors.size()) + " sensors, exit " +
                     std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
        return 1;
    }
    const double n = static_cast<double>(sensors.size());
    printRow("6 batch of " + std::to_string(count) + ": per sensor (mean)", seconds(elapsedSum / n),
             "floor " + seconds(floorSum / n), ratioText(elapsedSum / floorSum), "info");
    printRow("6 batch of " + std::to_string(count) + ": in all", seconds(total),
             "floor " + seconds(floorSum), ratioText(total / floorSum), "info");
    return 0;
}
