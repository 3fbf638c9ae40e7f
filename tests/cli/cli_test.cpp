// qb-sensor end to end: the program run as a process against simulated
// sensors on pseudo-terminals linked as the data folder's ports/COM<n>.
#include "qbsim.h"
#include "sensorline.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct CliRun {
    int code = -1;
    std::string out;
    std::string err;
};

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

std::string program() {
    return std::string(DIZ_BINARY_DIR) + "/qb-sensor";
}

CliRun runCli(std::vector<std::string> args) {
    args.insert(args.begin(), program());
    int out[2];
    int err[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(err), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        std::vector<char*> argv = argvOf(args);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    CliRun run;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (pollfd& p : fds) {
            if (p.fd >= 0 && p.revents != 0) {
                char buffer[4096];
                const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
                if (n <= 0) {
                    ::close(p.fd);
                    p.fd = -1;
                    --open;
                } else {
                    (p.fd == out[0] ? run.out : run.err)
                        .append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, ',');) {
        out.push_back(field);
    }
    if (!line.empty() && line.back() == ',') {
        out.emplace_back();
    }
    return out;
}

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(data_.dataFolder() / "ports"); }

    qbsim::Simulator& sensor(int port, const qbsim::SensorState& state,
                             qbsim::Misbehaviour misbehaviour = {}) {
        qbsim::Config config;
        config.state = state;
        config.misbehaviour = misbehaviour;
        config.linkPath = (data_.dataFolder() / "ports" / ("COM" + std::to_string(port))).string();
        sims_.push_back(std::make_unique<qbsim::Simulator>(config));
        sims_.back()->start();
        return *sims_.back();
    }
    fs::path file(const std::string& name) const { return data_.configHome() / name; }

    TempDataFolder data_;
    std::vector<std::unique_ptr<qbsim::Simulator>> sims_;
};

// The programming sentences the sensor received, checksum and line end cut.
std::vector<std::string> programmingSentences(const qbsim::Simulator& sim) {
    std::vector<std::string> out;
    for (const std::string& s : sim.sentences()) {
        if (!s.starts_with("$RV52,*") && !s.starts_with("$RV52,REQ")) {
            out.push_back(s.substr(0, s.find('*') + 1));
        }
    }
    return out;
}

TEST_F(CliTest, ReadsEachGenerationAsText) {
    struct Case {
        int generation;
        const char* measure1;
        const char* measure2;
    };
    for (const Case c : {Case{2, "C1", "N1"}, Case{3, "S1", "S1"}, Case{4, "S1", "D1"}}) {
        SCOPED_TRACE(c.generation);
        qbsim::SensorState state = qbsim::defaultState(c.generation);
        state.serialNumber = 4242;
        sensor(c.generation, state);
        const CliRun run = runCli({"read", "--port", std::to_string(c.generation)});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("generation: " + std::to_string(c.generation) + "\n"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(std::string("measure1: ") + c.measure1), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(std::string("measure2: ") + c.measure2), std::string::npos)
            << run.out;
        // Generation 2 carries no serial number: the decoder gives 1.
        EXPECT_NE(run.out.find(c.generation == 2 ? "serial: 1\n" : "serial: 4242\n"),
                  std::string::npos)
            << run.out;
    }
}

TEST_F(CliTest, ReadsAsOneJsonObject) {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 777;
    state.swVersion = "2.05";
    state.m[0] = {'S', 1, 5, 0x30};
    state.m[1] = {'D', 1, 6, 0x30};
    sensor(1, state);
    const CliRun run = runCli({"read", "--port", "1", "--json"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(lines(run.out).size(), 1u);
    EXPECT_EQ(run.out.rfind("{\"port\":\"COM1 (", 0), 0u) << run.out;
    for (const char* part :
         {"\"generation\":4", "\"measurements\":[{\"type\":\"S1\"", "\"channel\":5}",
          "{\"type\":\"D1\"", "\"channel\":6}]", "\"option_byte\":48", "\"serial\":777",
          "\"software\":\"2.05\"", "\"update\":\"fast\"", "\"led\":\"startup-only\"",
          "\"settings\":{\"measure1\":\"S1\",\"measure2\":\"D1\""}) {
        EXPECT_NE(run.out.find(part), std::string::npos) << part << " in " << run.out;
    }
}

TEST_F(CliTest, ProgramsAndVerifiesEachGeneration) {
    struct Case {
        int generation;
        std::string set;
        std::string sentence; // what the sensor must receive
    };
    const std::vector<Case> cases{
        {2, "channel1=14", "$RV52,14,C,01*"},
        {3, "channel1=9", "$RV52,09,U,81,03*"},
        {4, "channel2=12", "$RV52,S1,02,28,D1,12,28,00*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        qbsim::Simulator& sim = sensor(c.generation, qbsim::defaultState(c.generation));
        const CliRun run = runCli({"program", "--port", std::to_string(c.generation), "--set",
                                   c.set, "--profile", "user"});
        ASSERT_EQ(run.code, 0) << run.err;
        EXPECT_NE(run.out.find("programmed and verified"), std::string::npos) << run.out;
        EXPECT_EQ(programmingSentences(sim), std::vector<std::string>{c.sentence});
    }
}

TEST_F(CliTest, FactoryProfileProgramsTheSerialNumber) {
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4));
    const CliRun run =
        runCli({"program", "--port", "1", "--profile", "factory", "--serial", "31337"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(sim.state().serialNumber, 31337);
    const CliRun refused = runCli({"program", "--port", "1", "--profile", "user", "--serial", "5"});
    EXPECT_EQ(refused.code, 4);
    EXPECT_EQ(sim.state().serialNumber, 31337);
}

TEST_F(CliTest, RefusesAValueTheTypeDoesNotAllowAndListsTheAllowedOnes) {
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4));
    const CliRun run = runCli({"program", "--port", "1", "--set", "update=sometimes"});
    EXPECT_EQ(run.code, 4);
    EXPECT_EQ(run.err.rfind("qb-sensor: COM1 (", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("update=sometimes refused: allowed values are "), std::string::npos)
        << run.err;
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    const CliRun channel = runCli({"program", "--port", "1", "--set", "channel1=99"});
    EXPECT_EQ(channel.code, 4);
    EXPECT_NE(channel.err.find("channel1=99 refused: allowed values are 1 to "), std::string::npos)
        << channel.err;
    const CliRun same =
        runCli({"program", "--port", "1", "--set", "channel1=6", "--set", "channel2=6"});
    EXPECT_EQ(same.code, 4);
    EXPECT_NE(same.err.find("same numbers"), std::string::npos) << same.err;
    EXPECT_TRUE(programmingSentences(sim).empty());
}

TEST_F(CliTest, DifferingReadBackExitsNonZeroWithTheComparison) {
    qbsim::Misbehaviour ignore;
    ignore.ignoreField = qbsim::ProgramField::Channel1;
    sensor(1, qbsim::defaultState(2), ignore);
    const CliRun run = runCli({"program", "--port", "1", "--set", "channel1=14"});
    EXPECT_EQ(run.code, 5);
    EXPECT_NE(run.err.find("read-back differs"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("              Sent   Received\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Channel:           14     3\n"), std::string::npos) << run.err;
}

TEST_F(CliTest, SavesOneSensorAndAppliesItToAnother) {
    qbsim::SensorState first = qbsim::defaultState(4);
    first.m[0].channel = 7;
    first.m[1].channel = 8;
    first.m[0].option = first.m[1].option = 0x10;
    sensor(1, first);
    qbsim::Simulator& second = sensor(2, qbsim::defaultState(4));
    qbsim::Simulator& older = sensor(3, qbsim::defaultState(2));
    const fs::path saved = file("spread.ini");
    const CliRun save = runCli({"save", "--port", "1", saved.string()});
    ASSERT_EQ(save.code, 0) << save.err;
    const std::string text = readFile(saved);
    EXPECT_NE(
        text.find("[sensor]\ngeneration=4\nmeasure1=S1\nmeasure2=D1\nchannel1=7\nchannel2=8\n"),
        std::string::npos)
        << text;
    // The user profile may not change the channel shown at start-up.
    const CliRun user = runCli({"apply", "--port", "2", saved.string()});
    EXPECT_EQ(user.code, 4);
    EXPECT_NE(user.err.find("show-channel=disable refused: not changeable in this profile"),
              std::string::npos)
        << user.err;
    EXPECT_TRUE(programmingSentences(second).empty());
    const CliRun apply =
        runCli({"apply", "--port", "2", "--profile", "distributor", saved.string()});
    ASSERT_EQ(apply.code, 0) << apply.err;
    EXPECT_EQ(second.state().m[0].channel, 7);
    EXPECT_EQ(second.state().m[1].channel, 8);
    // As on the window, the listening ring this screen hides holds nothing
    // while the update ring offers choices: the second sensor's speed bits
    // (0x20) are replaced, not ORed with, update=slow.
    EXPECT_EQ(second.state().m[0].option, 0x10);
    const CliRun refused = runCli({"apply", "--port", "3", saved.string()});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("incompatible sensor"), std::string::npos) << refused.err;
    EXPECT_TRUE(programmingSentences(older).empty());
}

qbsim::SensorState lineSensor() {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 0;
    return state;
}

TEST_F(CliTest, BatchProgramsThreeSensorsAndLogsEachRow) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    qbsim::SensorLine line(sim, {lineSensor(), lineSensor()});
    const fs::path log = file("line.csv");
    // A serial number already in the log is never given again.
    writeFile(log, "time,port,serial,types,channel1,channel2,option,result,error\n"
                   "2024-01-01T00:00:00,COM9,1001,S1+D1,1,2,30,OK,\n");
    const fs::path settings = file("line.ini");
    writeFile(settings, "[sensor]\ngeneration=4\nchannel1=4\nchannel2=9\nupdate=slow\n");
    const CliRun batch = runCli({"batch", "--port", "1", "--serial-from", "1000", "--apply",
                                 settings.string(), "--log", log.string(), "--count", "3"});
    ASSERT_EQ(batch.code, 0) << batch.err;
    const std::vector<std::string> rows = lines(readFile(log));
    ASSERT_EQ(rows.size(), 5u) << readFile(log);
    const int serials[] = {1000, 1002, 1003};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> f = fields(rows[i + 2]);
        ASSERT_EQ(f.size(), 9u) << rows[i + 2];
        EXPECT_EQ(f[0].size(), 19u);
        EXPECT_EQ(f[1], "COM1");
        EXPECT_EQ(f[2], std::to_string(serials[i]));
        EXPECT_EQ(f[3], "S1+D1");
        EXPECT_EQ(f[4], "4");
        EXPECT_EQ(f[5], "9");
        EXPECT_EQ(f[6], "18"); // 0x28 with update=slow, as the window sends it
        EXPECT_EQ(f[7], "OK");
        EXPECT_EQ(f[8], "");
    }
    EXPECT_EQ(sim.state().serialNumber, 1003);
    EXPECT_EQ(line.plugged(), 3);
    EXPECT_EQ(sim.counters().programmed, 3);
}

TEST_F(CliTest, CtrlCInABatchKeepsTheFinishedRowsAndAWholeFile) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    qbsim::SensorLine line(sim, {lineSensor(), lineSensor(), lineSensor()});
    const fs::path log = file("stopped.csv");
    std::vector<std::string> args{program(),       "batch", "--port", "1",
                                  "--serial-from", "50",    "--log",  log.string()};
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> argv = argvOf(args);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // Interrupt while the second sensor is being waited for.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (lines(readFile(log)).size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(lines(readFile(log)).size(), 2u);
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = readFile(log);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> rows = lines(text);
    ASSERT_EQ(rows.size(), 2u) << text;
    EXPECT_EQ(rows[0], "time,port,serial,types,channel1,channel2,option,result,error");
    const std::vector<std::string> f = fields(rows[1]);
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(f[2], "50");
    EXPECT_EQ(f[7], "OK");
    EXPECT_EQ(sim.counters().programmed, 1);
}

TEST_F(CliTest, PortsListsEachPortWithItsDeviceAndWhetherItIsFree) {
    const qbsim::Simulator& free = sensor(1, qbsim::defaultState(4));
    const qbsim::Simulator& held = sensor(2, qbsim::defaultState(3));
    const int fd = ::open(held.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const CliRun run = runCli({"ports"});
    ::close(fd);
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<std::string> ours;
    for (const std::string& line : lines(run.out)) {
        if (line.starts_with("COM1\t") || line.starts_with("COM2\t")) {
            ours.push_back(line);
        }
    }
    EXPECT_EQ(ours, (std::vector<std::string>{
                        "COM1\t" + free.linkPath() + " -> " + free.slavePath() + "\tfree",
                        "COM2\t" + held.linkPath() + " -> " + held.slavePath() + "\tin use"}))
        << run.out;
}

TEST_F(CliTest, ErrorsNameThePortAndWhatToCheck) {
    const CliRun absent = runCli({"read", "--port", "5"});
    EXPECT_EQ(absent.code, 2);
    EXPECT_EQ(absent.err.rfind("qb-sensor: COM5 (", 0), 0u) << absent.err;
    EXPECT_EQ(lines(absent.err).size(), 1u) << absent.err;
    qbsim::Misbehaviour silent;
    silent.silent = true;
    sensor(1, qbsim::defaultState(4), silent);
    const CliRun quiet = runCli({"read", "--port", "1"});
    EXPECT_EQ(quiet.code, 3);
    EXPECT_NE(quiet.err.find("the sensor does not answer"), std::string::npos) << quiet.err;
    EXPECT_NE(quiet.err.find("check the special cable, the battery and the water switch"),
              std::string::npos)
        << quiet.err;
    const CliRun help = runCli({"batch", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: qb-sensor batch", 0), 0u) << help.out;
    EXPECT_EQ(runCli({"frobnicate"}).code, 1);
}

} // namespace
