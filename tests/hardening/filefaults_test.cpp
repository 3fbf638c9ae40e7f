// A crash, a power cut or a full disk at every step that changes a file:
// qb-sensor runs with an injector (LD_PRELOAD) that kills it before the step,
// kills it halfway through a write, or makes the step fail, one step at a
// time. After each, a clean run must work: a first start must leave both
// files of the data folder whole and no temporary file beside them, and a
// batch must never give a serial number twice nor send one its log does not
// hold.
#include "clirun.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kSetupText = "UKB\nCOM1\nUSER\n";
constexpr int kBuiltInSections = 33;
constexpr const char* kLogHeader = "time,port,serial,types,channel1,channel2,option,result,error";
constexpr int kLogFields = 9;
constexpr int kSerialFrom = 3001;

// Where the injector strikes: `mode` at step `step`, and when `killAt` is set,
// a kill at that later step too (the steps a program takes after a failure).
struct Fault {
    int step = 0;
    std::string mode = "kill";
    int killAt = 0;
};

// One line of the injector's report.
struct StepDone {
    int step = 0;
    std::string call;
    std::string done; // ok, kill, torn or fail
};

struct InjectedRun {
    CliRun run;
    std::vector<StepDone> steps;
};

std::vector<StepDone> readReport(const fs::path& report) {
    std::vector<StepDone> steps;
    std::istringstream in(readFile(report));
    for (StepDone s; in >> s.step >> s.call >> s.done;) {
        steps.push_back(s);
    }
    return steps;
}

// The test's environment, and the injector's. In a sanitizer build the
// injector is loaded before the sanitizer's runtime, which would refuse to
// start without the last option.
std::vector<std::string> environmentWith(const Fault& fault, const fs::path& report) {
    std::vector<std::string> env;
    std::string asanOptions = "ASAN_OPTIONS=verify_asan_link_order=0";
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("ASAN_OPTIONS=")) {
            asanOptions = entry + ":verify_asan_link_order=0";
        } else {
            env.push_back(entry);
        }
    }
    env.push_back(asanOptions);
    env.push_back(std::string("LD_PRELOAD=") + DIZ_FAULT_INJECTOR);
    env.push_back("DIZ_FAULT_STEP=" + std::to_string(fault.step));
    env.push_back("DIZ_FAULT_MODE=" + fault.mode);
    env.push_back("DIZ_FAULT_KILL_AT=" + std::to_string(fault.killAt));
    env.push_back("DIZ_FAULT_REPORT=" + report.string());
    return env;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

// Runs qb-sensor with the injector; a fault at step 0 only reports the steps.
// Everything the child needs is made before it is forked: the test's
// simulators run threads meanwhile.
InjectedRun runInjected(std::vector<std::string> args, const Fault& fault, const fs::path& report) {
    fs::remove(report);
    args.insert(args.begin(), qbSensorProgram());
    std::vector<std::string> env = environmentWith(fault, report);
    std::vector<char*> argv = pointersTo(args);
    std::vector<char*> envp = pointersTo(env);
    InjectedRun out;
    out.run = runCli({}, [&]() {
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    });
    out.steps = readReport(report);
    return out;
}

// The step the injector struck first, or none.
const StepDone* struck(const InjectedRun& run) {
    for (const StepDone& s : run.steps) {
        if (s.done != "ok") {
            return &s;
        }
    }
    return nullptr;
}

bool isWrite(const std::string& call) {
    return call == "write" || call == "pwrite";
}

// Every fault to try over `steps` (those of a clean run): a kill before each
// step, a torn write, a failure, and a kill at each step the failing run took
// after its failure.
std::vector<Fault> faultsFor(const std::vector<StepDone>& steps) {
    std::vector<Fault> faults;
    for (const StepDone& s : steps) {
        faults.push_back({s.step, "kill", 0});
        if (isWrite(s.call)) {
            faults.push_back({s.step, "torn", 0});
        }
        faults.push_back({s.step, "fail", 0});
    }
    return faults;
}

std::string exitText(const CliRun& run) {
    return run.code < 0 ? "killed" : "exit " + std::to_string(run.code);
}

std::string modeText(const Fault& fault, const InjectedRun& run) {
    if (fault.killAt == 0) {
        return fault.mode;
    }
    for (const StepDone& s : run.steps) {
        if (s.step == fault.killAt) {
            return fault.mode + ", kill at " + std::to_string(s.step) + " " + s.call;
        }
    }
    return fault.mode + ", kill at " + std::to_string(fault.killAt);
}

struct TableRow {
    int step;
    std::string call;
    std::string mode;
    std::string faulted;
    std::string clean;
};

void printTable(const std::string& title, const std::vector<TableRow>& rows) {
    std::printf("%s: %zu runs\n%-5s %-10s %-28s %-34s %s\n", title.c_str(), rows.size(), "step",
                "call", "mode", "faulted run", "next clean run");
    for (const TableRow& r : rows) {
        std::printf("%-5d %-10s %-28s %-34s %s\n", r.step, r.call.c_str(), r.mode.c_str(),
                    r.faulted.c_str(), r.clean.c_str());
    }
    std::fflush(stdout);
}

// Runs `faults`, and for each failure found also the kills after it; `check`
// judges each faulted run and returns its table row.
template <typename Check>
std::vector<TableRow> runAll(const std::vector<std::string>& args, std::vector<Fault> faults,
                             const fs::path& report, Check check) {
    std::vector<TableRow> rows;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        const Fault fault = faults[i];
        const InjectedRun run = runInjected(args, fault, report);
        const StepDone* hit = struck(run);
        EXPECT_NE(hit, nullptr) << "step " << fault.step << " " << fault.mode << " never came";
        if (hit == nullptr) {
            continue;
        }
        if (fault.mode == "fail" && fault.killAt == 0) {
            for (const StepDone& after : run.steps) {
                if (after.step > fault.step) {
                    faults.push_back({fault.step, "fail", after.step});
                }
            }
        }
        rows.push_back(check(*hit, modeText(fault, run), run));
    }
    return rows;
}

int sectionCount(const std::string& ini) {
    int count = 0;
    for (const std::string& line : lines(ini)) {
        count += line.starts_with("[") ? 1 : 0;
    }
    return count;
}

void emptyFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        fs::remove_all(entry.path());
    }
}

class FirstStartFaults : public ::testing::Test {
protected:
    fs::path dataFolder() const { return data_.dataFolder(); }
    fs::path report() const { return reportDir_.path() / "report.txt"; }

    // A file that is there is whole: as a clean first start writes it.
    std::string damage(const std::string& defaults) const {
        const fs::path setup = dataFolder() / "rv52_cfg.ini";
        const fs::path ini = dataFolder() / "defaults.ini";
        std::string found;
        if (fs::exists(setup) && readFile(setup) != kSetupText) {
            found += " rv52_cfg.ini damaged: [" + readFile(setup) + "]";
        }
        if (fs::exists(ini) && readFile(ini) != defaults) {
            found += " defaults.ini damaged (" + std::to_string(readFile(ini).size()) + " bytes)";
        }
        return found;
    }

    TempDataFolder data_;
    TempDir reportDir_;
};

TEST_F(FirstStartFaults, EveryStepKilledTornOrFailedLeavesAStartThatWorks) {
    const std::vector<std::string> ports = {"ports"};
    const InjectedRun traced = runInjected(ports, {0, "kill", 0}, report());
    ASSERT_EQ(traced.run.code, 0) << traced.run.err;
    const std::string defaults = readFile(dataFolder() / "defaults.ini");
    ASSERT_EQ(readFile(dataFolder() / "rv52_cfg.ini"), kSetupText);
    ASSERT_EQ(sectionCount(defaults), kBuiltInSections);
    ASSERT_FALSE(traced.steps.empty());
    std::printf("first start: %zu steps\n", traced.steps.size());
    const int last = traced.steps.back().step;
    emptyFolder(data_.configHome());

    const auto check = [&](const StepDone& hit, const std::string& mode, const InjectedRun& run) {
        const std::string damaged = damage(defaults);
        EXPECT_EQ(damaged, "") << "after step " << hit.step << " " << hit.call << " " << mode;
        const CliRun clean = runCli(ports);
        EXPECT_EQ(clean.code, 0) << "after step " << hit.step << " " << hit.call << " " << mode
                                 << ": " << clean.err;
        EXPECT_EQ(readFile(dataFolder() / "rv52_cfg.ini"), kSetupText);
        EXPECT_EQ(readFile(dataFolder() / "defaults.ini"), defaults);
        const std::vector<std::string> left = folderEntries(dataFolder());
        EXPECT_EQ(left, (std::vector<std::string>{"defaults.ini", "rv52_cfg.ini"}))
            << "after step " << hit.step << " " << hit.call << " " << mode;
        emptyFolder(data_.configHome());
        const bool whole = left.size() == 2 && clean.code == 0 && damaged.empty();
        return TableRow{hit.step, hit.call, mode, exitText(run.run) + damaged,
                        exitText(clean) + (whole ? ", files whole, no temporaries" : ", DAMAGED")};
    };
    const std::vector<TableRow> rows = runAll(ports, faultsFor(traced.steps), report(), check);
    printTable("first start", rows);

    const InjectedRun past = runInjected(ports, {last + 1, "kill", 0}, report());
    EXPECT_EQ(struck(past), nullptr);
    EXPECT_EQ(past.run.code, 0);
}

// The serial numbers a log's rows name: the third field of a row whose second
// is a port.
std::set<int> logSerials(const std::string& log) {
    std::set<int> serials;
    for (const std::string& line : lines(log)) {
        const std::vector<std::string> f = fields(line);
        if (f.size() >= 3 && f[1].starts_with("COM") && !f[2].empty() && f[2].size() <= 5 &&
            f[2].find_first_not_of("0123456789") == std::string::npos) {
            serials.insert(std::stoi(f[2]));
        }
    }
    return serials;
}

int lowestFree(const std::string& log) {
    const std::set<int> used = logSerials(log);
    int next = kSerialFrom;
    while (used.count(next) != 0) {
        ++next;
    }
    return next;
}

std::vector<int> sentSerials(const qbsim::Simulator& sim) {
    std::vector<int> out;
    for (const std::string& sentence : programmingSentences(sim)) {
        const std::vector<std::string> f = fields(sentence.substr(0, sentence.size() - 1));
        out.push_back(std::stoi(f.back()));
    }
    return out;
}

// The step that makes the first row written durable.
int firstSyncAfterWrite(const std::vector<StepDone>& steps) {
    bool written = false;
    for (const StepDone& s : steps) {
        written = written || isWrite(s.call);
        if (written && (s.call == "fsync" || s.call == "fdatasync")) {
            return s.step;
        }
    }
    return 0;
}

std::string lastLine(const std::string& text) {
    const std::size_t end = text.find_last_of('\n');
    return end == std::string::npos ? text : text.substr(end + 1);
}

class BatchRowFaults : public CliTest {
protected:
    fs::path log() const { return file("line.csv"); }
    fs::path report() const { return reportDir_.path() / "report.txt"; }
    std::vector<std::string> batch() const {
        return {"batch", "--port",  "1", "--serial-from", std::to_string(kSerialFrom), "--log",
                log(),   "--count", "1"};
    }

    // No number sent twice, and every number sent held by the log.
    void expectSerialsSafe(const qbsim::Simulator& sim, const std::string& when) const {
        const std::vector<int> sent = sentSerials(sim);
        const std::set<int> distinct(sent.begin(), sent.end());
        EXPECT_EQ(distinct.size(), sent.size()) << when << ": a serial number given twice";
        const std::set<int> held = logSerials(readFile(log()));
        for (const int serial : sent) {
            EXPECT_EQ(held.count(serial), 1u) << when << ": " << serial << " not in the log";
        }
    }

    // Every line ends with a line feed and has the nine fields, except the
    // rows cut off by a crash that a clean run has ended (and said so).
    void expectLogWhole(const std::string& when) const {
        const std::string text = readFile(log());
        ASSERT_TRUE(text.ends_with("\n")) << when;
        for (const std::string& line : lines(text)) {
            if (endedRows_.count(line) == 0) {
                EXPECT_EQ(fields(line).size(), static_cast<std::size_t>(kLogFields))
                    << when << ": " << line;
            }
        }
    }

    // The clean run's two rows: the number reserved, then its outcome.
    void expectLastRowsGive(int serial, const std::string& when) const {
        const std::vector<std::string> rows = lines(readFile(log()));
        ASSERT_GE(rows.size(), 2u) << when;
        const std::string n = std::to_string(serial);
        EXPECT_EQ(rows[rows.size() - 2].substr(19), ",COM1," + n + ",,,,,RESERVED,") << when;
        EXPECT_EQ(rows.back().substr(19), ",COM1," + n + ",S1+D1,2,16,0x28,OK,") << when;
    }

    // After a failed write the log is as it was, with the reservation of the
    // number sent, if one was.
    void expectRowTakenBack(const std::string& before, const std::vector<int>& sent,
                            const std::string& when) const {
        const std::string after = readFile(log());
        ASSERT_EQ(after.substr(0, before.size()), before) << when;
        const std::string added = after.substr(before.size());
        if (sent.empty()) {
            EXPECT_EQ(added, "") << when;
        } else {
            ASSERT_GE(added.size(), 19u) << when;
            EXPECT_EQ(added.substr(19), ",COM1," + std::to_string(sent[0]) + ",,,,,RESERVED,\n")
                << when;
        }
    }

    TempDir reportDir_;
    std::set<std::string> endedRows_;
};

// The numbers sent after the first `from`.
std::string sentText(const std::vector<int>& sent, std::size_t from) {
    if (sent.size() == from) {
        return "sent nothing";
    }
    std::string text = "sent";
    for (std::size_t i = from; i < sent.size(); ++i) {
        text += " " + std::to_string(sent[i]);
    }
    return text;
}

TEST_F(BatchRowFaults, EveryStepKilledTornOrFailedGivesNoSerialTwice) {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 0;
    qbsim::Simulator& sim = sensor(1, state);
    ASSERT_EQ(runCli({"ports"}).code, 0); // the data folder's files, made before the batches
    writeFile(log(), std::string(kLogHeader) + "\n2026-12-13T07:13:12,COM1,3001,,,,,RESERVED,\n"
                                               "2026-12-13T07:13:14,COM1,3001,S1+D1,2,16,0x28,OK,\n"
                                               "2026-12-13T07:13:30,COM1,3002,,,,,RESERVED,\n");

    const InjectedRun traced = runInjected(batch(), {0, "kill", 0}, report());
    ASSERT_EQ(traced.run.code, 0) << traced.run.err;
    ASSERT_EQ(sentSerials(sim), std::vector<int>{3003});
    ASSERT_FALSE(traced.steps.empty());
    std::printf("batch row: %zu steps\n", traced.steps.size());
    const int last = traced.steps.back().step;

    const int reservedOnDisk = firstSyncAfterWrite(traced.steps);
    std::size_t sentSoFar = sentSerials(sim).size();
    std::string logBeforeFault = readFile(log());
    const auto check = [&](const StepDone& hit, const std::string& mode, const InjectedRun& run) {
        const std::string when = "step " + std::to_string(hit.step) + " " + hit.call + " " + mode;
        // A failed step stops the batch with exit 6; a kill ends it.
        EXPECT_EQ(run.run.code, mode == "fail" ? 6 : -1) << when << ": " << run.run.err;
        expectSerialsSafe(sim, when + ", faulted run");
        const std::vector<int> afterFault = sentSerials(sim);
        const std::vector<int> sentByFaulted(afterFault.begin() + static_cast<long>(sentSoFar),
                                             afterFault.end());
        const int nextFree = lowestFree(logBeforeFault);
        if (!sentByFaulted.empty()) {
            EXPECT_EQ(sentByFaulted, std::vector<int>{nextFree}) << when;
        }
        // Nothing is sent before its reservation has reached the disk.
        if (hit.step <= reservedOnDisk) {
            EXPECT_EQ(sentByFaulted, std::vector<int>{}) << when;
        }
        if (mode == "fail") {
            expectRowTakenBack(logBeforeFault, sentByFaulted, when);
        }
        const std::string faulted = exitText(run.run) + ", " + sentText(afterFault, sentSoFar);

        const std::string logBefore = readFile(log());
        const std::string torn = logBefore.ends_with("\n") ? "" : lastLine(logBefore);
        const int expected = lowestFree(logBefore);
        const CliRun clean = runCli(batch());
        EXPECT_EQ(clean.code, 0) << when << ": " << clean.err;
        const std::vector<int> afterClean = sentSerials(sim);
        sentSoFar = afterClean.size();
        EXPECT_EQ(std::vector<int>(afterClean.begin() + static_cast<long>(afterFault.size()),
                                   afterClean.end()),
                  std::vector<int>{expected})
            << when;
        if (!torn.empty()) {
            EXPECT_NE(clean.err.find("qb-sensor: " + log().string() +
                                     ": its last line had no end (a row cut off): " + torn + "\n"),
                      std::string::npos)
                << when << ": " << clean.err;
            endedRows_.insert(torn);
        }
        expectLogWhole(when);
        expectSerialsSafe(sim, when + ", clean run");
        expectLastRowsGive(expected, when);
        logBeforeFault = readFile(log());
        return TableRow{hit.step, hit.call, mode, faulted,
                        exitText(clean) + ", " + sentText(afterClean, afterFault.size()) +
                            (torn.empty() ? "" : ", cut-off row ended")};
    };
    const std::vector<TableRow> rows = runAll(batch(), faultsFor(traced.steps), report(), check);
    printTable("batch row", rows);

    const std::string logBefore = readFile(log());
    const InjectedRun past = runInjected(batch(), {last + 1, "kill", 0}, report());
    EXPECT_EQ(struck(past), nullptr);
    EXPECT_EQ(past.run.code, 0) << past.run.err;
    const std::vector<int> sent = sentSerials(sim);
    EXPECT_EQ(sent.back(), lowestFree(logBefore));
    expectSerialsSafe(sim, "after all");
    std::printf("serial numbers sent, in order:");
    for (const int serial : sent) {
        std::printf(" %d", serial);
    }
    std::printf("\n");
}

} // namespace
