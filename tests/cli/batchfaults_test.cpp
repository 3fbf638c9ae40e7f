// A batch on a bad day, run as a user runs it: two batches on one log, a log
// whose last row was cut off, a log that cannot be written or grows no
// further (a full disk), and a port whose device goes and comes back. No
// serial number is ever given twice, and nothing is sent that the log does
// not hold first.
#include "clirun.h"
#include "sensorline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class BatchFaults : public CliTest {};

constexpr const char* kHeader = "time,port,serial,types,channel1,channel2,option,result,error";

qbsim::SensorState lineSensor() {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 0;
    return state;
}

// The serial numbers the sensor was sent, in order.
std::vector<int> sentSerials(const qbsim::Simulator& sim) {
    std::vector<int> out;
    for (const std::string& sentence : programmingSentences(sim)) {
        const std::vector<std::string> f = fields(sentence.substr(0, sentence.size() - 1));
        out.push_back(std::stoi(f.back()));
    }
    return out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(BatchFaults, TwoBatchesOnOneLogNeverGiveASerialTwice) {
    qbsim::Simulator& first = sensor(1, lineSensor());
    qbsim::Simulator& second = sensor(2, lineSensor());
    qbsim::SensorLine firstLine(first, {lineSensor(), lineSensor()});
    qbsim::SensorLine secondLine(second, {lineSensor(), lineSensor()});
    const fs::path log = file("shared.csv");
    const fs::path err1 = file("err1.txt");
    const fs::path err2 = file("err2.txt");
    const pid_t a = startCli(
        {"batch", "--port", "1", "--serial-from", "500", "--log", log.string(), "--count", "3"},
        "/dev/null", err1.string());
    const pid_t b = startCli(
        {"batch", "--port", "2", "--serial-from", "500", "--log", log.string(), "--count", "3"},
        "/dev/null", err2.string());
    EXPECT_EQ(waitCli(a), 0) << readFile(err1);
    EXPECT_EQ(waitCli(b), 0) << readFile(err2);
    std::vector<int> given = sentSerials(first);
    const std::vector<int> more = sentSerials(second);
    given.insert(given.end(), more.begin(), more.end());
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, (std::vector<int>{500, 501, 502, 503, 504, 505})) << readFile(log);
    EXPECT_EQ(lines(readFile(log)).size(), 13u) << readFile(log);
}

TEST_F(BatchFaults, ATornLastRowIsEndedAndItsSerialNeverGivenAgain) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    const fs::path log = file("torn.csv");
    // A row cut off by a crash, and before it one glued to the row it cut off.
    const std::string before = std::string(kHeader) +
                               "\n2026-12-13T07:13:12,COM1,8001,S1+D1,4,9,0x28,OK,"
                               "2026-12-13T07:13:20,COM1,8002,S1+D1,4,9,0x28,OK,\n"
                               "2026-12-13T07:14:02,COM1,8003,,,,,RES";
    writeFile(log, before);
    const CliRun run = runCli(
        {"batch", "--port", "1", "--serial-from", "8001", "--log", log.string(), "--count", "1"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(contains(run.err, "qb-sensor: " + log.string() +
                                      ": its last line had no end (a row cut off): "
                                      "2026-12-13T07:14:02,COM1,8003,,,,,RES\n"))
        << run.err;
    EXPECT_EQ(sentSerials(sim), std::vector<int>{8004});
    const std::string text = readFile(log);
    ASSERT_EQ(text.substr(0, before.size() + 1), before + "\n");
    const std::vector<std::string> rows = lines(text.substr(before.size() + 1));
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[0].substr(19), ",COM1,8004,,,,,RESERVED,");
    EXPECT_EQ(rows[1].substr(19), ",COM1,8004,S1+D1,2,16,0x28,OK,");
}

TEST_F(BatchFaults, ALogThatCannotBeWrittenStopsTheBatchBeforeAnythingIsSent) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    const fs::path log = file("no-such-folder") / "line.csv";
    const CliRun run = runCli(
        {"batch", "--port", "1", "--serial-from", "7001", "--log", log.string(), "--count", "1"});
    EXPECT_EQ(run.code, 6);
    EXPECT_EQ(run.err, "qb-sensor: " + log.string() +
                           ": the log cannot be opened for appending; check the folder and its "
                           "permissions\n");
    EXPECT_EQ(sim.sentences(), std::vector<std::string>{});
}

// Runs qb-sensor with the files it writes limited to `bytes`, as a full disk
// limits them: a write past the limit fails (SIGXFSZ ignored, EFBIG).
CliRun runWithFileLimit(std::vector<std::string> args, rlim_t bytes) {
    return runCli(std::move(args), [bytes]() {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

TEST_F(BatchFaults, AFullDiskStopsTheBatchWithTheLogAsItWas) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    const fs::path log = file("full.csv");
    const std::string before = std::string(kHeader) + "\n";
    writeFile(log, before);
    ASSERT_EQ(runCli({"ports"}).code, 0); // the data folder's files made first, without a limit
    // Room for a few bytes more than the log holds: not for a whole row.
    const CliRun run = runWithFileLimit(
        {"batch", "--port", "1", "--serial-from", "8001", "--log", log.string(), "--count", "1"},
        before.size() + 10);
    EXPECT_EQ(run.code, 6) << run.err;
    EXPECT_EQ(run.err, "qb-sensor: " + log.string() +
                           ": the log cannot be written (the disk may be full); stopped with the "
                           "log as it was\n");
    EXPECT_EQ(readFile(log), before);
    EXPECT_EQ(programmingSentences(sim), std::vector<std::string>{});
}

// CPU time a child used, in seconds, once it has ended.
struct Ended {
    int code = -1;
    double cpuSeconds = 0;
};

// A batch that never ends fails the test rather than hanging it: it is
// killed after `limit`.
Ended waitWithUsage(pid_t pid, std::chrono::seconds limit = 60s) {
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (::wait4(pid, &status, WNOHANG, &usage) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

TEST_F(BatchFaults, AVanishedPortIsOpenedAgainOnceASecondThenGivenUp) {
    sensor(1, lineSensor());
    const std::string device = sims_.back()->linkPath();
    const fs::path log = file("gone.csv");
    const fs::path err = file("err.txt");
    const pid_t pid = startCli(
        {"batch", "--port", "1", "--serial-from", "10", "--log", log.string(), "--port-wait", "3"},
        "/dev/null", err.string());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (lines(readFile(log)).size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(lines(readFile(log)).size(), 3u) << readFile(err);
    sims_.clear(); // the adapter pulled out: the device and its link are gone
    const Ended ended = waitWithUsage(pid);
    EXPECT_EQ(ended.code, 2) << readFile(err);
    const std::string name = "COM1 (" + device + ")";
    EXPECT_TRUE(contains(readFile(err), "qb-sensor: " + name +
                                            ": the device has gone (unplugged, or its driver "
                                            "closed it); check the cable's adapter and its "
                                            "plug\n"))
        << readFile(err);
    EXPECT_TRUE(contains(readFile(err), "qb-sensor: " + name +
                                            ": the device has gone and was not back within 3 s; "
                                            "check the cable's adapter (--port-wait sets the "
                                            "time)\n"))
        << readFile(err);
    // Three seconds of one attempt a second, not a loop of failing writes.
    EXPECT_LT(ended.cpuSeconds, 0.5);
}

TEST_F(BatchFaults, ABatchGoesOnWhenThePortComesBack) {
    sensor(1, lineSensor());
    const fs::path log = file("back.csv");
    const fs::path err = file("err.txt");
    const pid_t pid = startCli({"batch", "--port", "1", "--serial-from", "20", "--log",
                                log.string(), "--count", "2", "--port-wait", "30"},
                               "/dev/null", err.string());
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (lines(readFile(log)).size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(lines(readFile(log)).size(), 3u) << readFile(err);
    sims_.clear();
    std::this_thread::sleep_for(1500ms);
    qbsim::Simulator& back = sensor(1, lineSensor());
    EXPECT_EQ(waitWithUsage(pid).code, 0) << readFile(err);
    EXPECT_EQ(sentSerials(back), std::vector<int>{21});
}

} // namespace
