// qb-sensor run as a process, as a user runs it, against simulated sensors
// on pseudo-terminals linked as the data folder's ports/COM<n>.
#pragma once

#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

struct CliRun {
    int code = -1; // the exit code; -1 when ended by a signal
    std::string out;
    std::string err;
};

// The built qb-sensor.
std::string qbSensorProgram();
// Runs qb-sensor with `args` to its end; `inChild` runs in the child just
// before qb-sensor starts (a resource limit, a signal disposition).
CliRun runCli(std::vector<std::string> args, const std::function<void()>& inChild = {});
// Starts qb-sensor with `args`, its output to the files given (or /dev/null).
pid_t startCli(std::vector<std::string> args, const std::string& outFile = "/dev/null",
               const std::string& errFile = "/dev/null");
// Waits for a started qb-sensor; its exit code, or -1 when ended by a signal.
int waitCli(pid_t pid);

std::vector<std::string> lines(const std::string& text);
std::vector<std::string> fields(const std::string& csvLine);

// The programming sentences the sensor received, checksum and line end cut.
std::vector<std::string> programmingSentences(const qbsim::Simulator& sim);

class CliTest : public ::testing::Test {
protected:
    void SetUp() override;
    qbsim::Simulator& sensor(int port, const qbsim::SensorState& state,
                             qbsim::Misbehaviour misbehaviour = {});
    std::filesystem::path file(const std::string& name) const { return data_.configHome() / name; }

    TempDataFolder data_;
    std::vector<std::unique_ptr<qbsim::Simulator>> sims_;
};
