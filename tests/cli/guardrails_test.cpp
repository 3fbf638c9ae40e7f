// What qb-sensor refuses, run as a user runs it: arguments a command does not
// take, serial numbers the sentence cannot carry, settings the sensor would
// never receive, a batch file of other measurement types. Nothing of a
// refused command reaches the sensor.
#include "clirun.h"
#include "sensorline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Adds nothing to CliTest; it gives these tests their own suite name.
class GuardRails : public CliTest {};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Returns a default state of the given generation with both measurements replaced.
qbsim::SensorState stateOf(int generation, qbsim::Measure first, qbsim::Measure second) {
    qbsim::SensorState s = qbsim::defaultState(generation);
    s.m = {first, second};
    return s;
}

// Every case exits 1 with a single stderr line and nothing on stdout; at the end the sensor has
// received no sentence at all and the log file was never created.
TEST_F(GuardRails, ArgumentsACommandDoesNotTakeAreRefusedBeforeTheSensorIsWoken) {
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4));
    const std::string settings = file("s.ini").string();
    // The settings file exists, so each refusal comes from the arguments and not from a missing
    // file.
    writeFile(settings, "[sensor]\ngeneration=4\nchannel1=4\n");
    const std::string log = file("l.csv").string();
    struct Case {
        std::vector<std::string> args;
        const char* error; // the start of the error line after "qb-sensor: "
    };
    // The cases are options a command does not take, serial numbers above five digits, a missing
    // --serial-from, an unknown command and an extra positional argument.
    const Case cases[] = {
        {{"apply", "--port", "1", settings, "--set", "channel1=4"}, "apply does not take --set"},
        {{"apply", "--port", "1", settings, "--serial", "77"}, "apply does not take --serial"},
        {{"batch", "--port", "1", "--serial-from", "5", "--log", log, "--set", "channel1=7"},
         "batch does not take --set"},
        {{"read", "--port", "1", "--serial", "5"}, "read does not take --serial"},
        {{"ports", "--set", "channel1=4"}, "ports does not take --set"},
        {{"program", "--port", "1", "--apply", settings, "--set", "channel1=4"},
         "program does not take --apply"},
        {{"save", "--port", "1", "--json", settings}, "save does not take --json"},
        {{"program", "--port", "1", "--profile", "factory", "--serial", "123456"},
         "--serial 123456: serial numbers run from 0 to 99999 (five digits)"},
        {{"batch", "--port", "1", "--serial-from", "100000", "--log", log},
         "--serial-from 100000: serial numbers run from 0 to 99999 (five digits)"},
        {{"batch", "--port", "1", "--log", log}, "batch: --serial-from is needed"},
        {{"frobnicate"}, "frobnicate: unknown command"},
        {{"read", "--port", "1", "extra"}, "read: unexpected extra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.error);
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err.rfind(std::string("qb-sensor: ") + c.error, 0), 0u) << run.err;
        EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // An empty list includes no status request either, so the sensor was never addressed.
    EXPECT_EQ(sim.sentences(), std::vector<std::string>{});
    // Even the batch cases are refused before the log is opened.
    EXPECT_FALSE(fs::exists(log));
}

// Each case exits 4 with an exact message after the port prefix; no programming sentence is sent
// and the sensor's whole state stays equal to the starting one.
TEST_F(GuardRails, SettingsASensorCannotTakeAreRefusedWithNothingSent) {
    struct Case {
        const char* name;
        qbsim::SensorState state;
        std::vector<std::string> args;
        const char* error; // after "qb-sensor: COM1 (<device>): "
    };
    const Case cases[] = {
        {"generation 2 has no serial number",
         qbsim::defaultState(2),
         {"--profile", "factory", "--serial", "5"},
         "a generation-2 sensor has no serial number; nothing was sent"},
        {"vimbo on a mixed geometry pair",
         stateOf(4, {'X', 1, 4, 0x00}, {'D', 1, 16, 0x00}),
         {"--set", "vimbo=2"},
         "vimbo=2 refused: a sensor measuring X1+D1 is not programmed with this setting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties sims_ so that each case's sensor can take port 1 again.
        sims_.clear();
        qbsim::Simulator& sim = sensor(1, c.state);
        std::vector<std::string> args{"program", "--port", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runCli(args);
        EXPECT_EQ(run.code, 4);
        const std::string prefix = "qb-sensor: COM1 (" + sim.linkPath() + "): ";
        EXPECT_EQ(run.err, prefix + c.error + "\n");
        EXPECT_EQ(programmingSentences(sim), std::vector<std::string>{});
        // Comparing the whole SensorState catches a change to any field, not only the field the
        // case is about.
        EXPECT_EQ(sim.state(), c.state);
    }
}

// Like the other lineSensor, but with the two measurement types set to the given letters.
qbsim::SensorState lineSensor(char first, char second) {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 0;
    state.m[0].type = first;
    state.m[1].type = second;
    return state;
}

// The serial numbers the sensor was sent, in order.
std::vector<std::string> sentSerials(const qbsim::Simulator& sim) {
    std::vector<std::string> out;
    for (const std::string& sentence : programmingSentences(sim)) {
        // Drops the trailing '*' and keeps the last comma field, so
        // "$RV52,S1,02,28,D1,16,28,00,00300*" gives "00300".
        const std::vector<std::string> f = fields(sentence.substr(0, sentence.size() - 1));
        out.push_back(f.back());
    }
    return out;
}

// Starting at 99998 with --count 3, only two numbers remain; the third sensor is refused with exit
// 4 and nothing is sent to it.
TEST_F(GuardRails, BatchStopsBeforeItWouldPassTheLastFiveDigitSerial) {
    qbsim::Simulator& sim = sensor(1, lineSensor('S', 'D'));
    qbsim::SensorLine line(sim, {lineSensor('S', 'D'), lineSensor('S', 'D')});
    const fs::path log = file("top.csv");
    const CliRun run = runCli(
        {"batch", "--port", "1", "--serial-from", "99998", "--log", log.string(), "--count", "3"});
    EXPECT_EQ(run.code, 4);
    // Only the last error line is compared, taken from the last "qb-sensor: " on.
    EXPECT_EQ(run.err.substr(run.err.rfind("qb-sensor: ")),
              "qb-sensor: no serial number left from 99998 to 99999; the log " + log.string() +
                  " holds all of them\n");
    EXPECT_EQ(sentSerials(sim), (std::vector<std::string>{"99998", "99999"}));
    // Five rows are the header plus two rows for each of the two programmed sensors; the refused
    // third sensor adds none.
    EXPECT_EQ(lines(readFile(log)).size(), 5u) << readFile(log);
}

// Applies an S1+D1 file to a D1+T1 sensor: without --retype it is refused with a FAIL row, and
// with --retype it is programmed to the file's types.
TEST_F(GuardRails, BatchRefusesAFileOfOtherMeasurementTypesUnlessAskedToRetype) {
    const fs::path saved = file("spread.ini");
    writeFile(saved, "[sensor]\ngeneration=4\nmeasure1=S1\nmeasure2=D1\nchannel1=4\n");
    // Each pass starts a fresh sensor on port 1 and writes its own log, so the rows of the two
    // passes never mix.
    for (const bool retype : {false, true}) {
        SCOPED_TRACE(retype);
        sims_.clear();
        qbsim::Simulator& sim = sensor(1, lineSensor('D', 'T'));
        const fs::path log = file(retype ? "retyped.csv" : "refused.csv");
        std::vector<std::string> args{
            "batch",        "--port", "1",          "--serial-from", "10", "--apply",
            saved.string(), "--log",  log.string(), "--count",       "1"};
        if (retype) {
            args.push_back("--retype");
        }
        const CliRun run = runCli(args);
        // A refused sensor is given no serial number: its row has none.
        const std::vector<std::string> rows = lines(readFile(log));
        // With --retype the log has the header, a reservation and an OK row; without it, only the
        // header and the FAIL row, since no number was reserved.
        ASSERT_EQ(rows.size(), retype ? 3u : 2u) << readFile(log);
        const std::vector<std::string> row = fields(rows.back());
        ASSERT_EQ(row.size(), 9u) << rows.back();
        EXPECT_EQ(row[2], retype ? "10" : "");
        if (retype) {
            EXPECT_EQ(run.code, 0) << run.err;
            EXPECT_EQ(row[7], "OK");
            EXPECT_EQ(sim.state().m[0].type, 'S');
            EXPECT_EQ(sim.state().m[1].type, 'D');
        } else {
            EXPECT_EQ(run.code, 4) << run.err;
            EXPECT_EQ(row[7], "FAIL");
            EXPECT_EQ(row[8], "the file's measurements S1+D1 differ from the sensor's D1+T1; "
                              "--retype changes the sensor's type to the file's");
            EXPECT_EQ(programmingSentences(sim), std::vector<std::string>{});
        }
    }
}

// Waits until the sensor has received `count` programming sentences.
bool waitForProgramming(const qbsim::Simulator& sim, std::size_t count) {
    // Polls every 5 ms, for at most 60 s; a false return lets the caller stop at its ASSERT
    // instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (programmingSentences(sim).size() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Interrupts `program` while the programming answer is still trickling in and expects exit 130 and
// one exact warning on stderr.
TEST_F(GuardRails, CtrlCWhileProgrammingSaysTheSensorsStateIsUnknown) {
    // The programming answer trickles, so the interrupt comes while it is on its way.
    qbsim::Misbehaviour slow;
    slow.trickle = 100ms;
    slow.applyTo = qbsim::ProgramAnswer;
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4), slow);
    const fs::path err = file("err.txt");
    // The child's stdout is discarded and its stderr is written to err.txt, so the warning can be
    // read after it exits.
    const pid_t pid =
        startCli({"program", "--port", "1", "--set", "channel1=9"}, "/dev/null", err.string());
    // Waiting for the sentence to arrive ensures the signal lands after sending and before the
    // answer is complete.
    ASSERT_TRUE(waitForProgramming(sim, 1));
    ::kill(pid, SIGINT);
    EXPECT_EQ(waitCli(pid), 130);
    EXPECT_EQ(readFile(err), "qb-sensor: interrupted while programming: the sensor's state is "
                             "unknown; read it (qb-sensor read) before using it\n");
}

} // namespace

namespace {

// In a batch, the first Ctrl-C only announces a stop after the exchange at hand; a second one ends
// the run at once with exit 130 and the unknown-state warning.
TEST_F(GuardRails, BatchEndsAtOnceOnASecondCtrlC) {
    qbsim::Misbehaviour slow;
    slow.trickle = 100ms;
    slow.applyTo = qbsim::ProgramAnswer;
    qbsim::Simulator& sim = sensor(1, lineSensor('S', 'D'), slow);
    const fs::path log = file("twice.csv");
    const fs::path err = file("err.txt");
    const pid_t pid =
        startCli({"batch", "--port", "1", "--serial-from", "50", "--log", log.string()},
                 "/dev/null", err.string());
    ASSERT_TRUE(waitForProgramming(sim, 1));
    ::kill(pid, SIGINT);
    // The pause lets the first message be written while the slow answer is still arriving.
    std::this_thread::sleep_for(200ms);
    ::kill(pid, SIGINT);
    EXPECT_EQ(waitCli(pid), 130);
    // The first message begins with a newline, and the unknown-state warning follows it.
    EXPECT_EQ(readFile(err),
              "\nqb-sensor: stopping after the exchange at hand; Ctrl-C again to stop at once\n"
              "qb-sensor: interrupted while programming: the sensor's state is unknown; read it "
              "(qb-sensor read) before using it\n");
    // Ended before the programming answer was in: no row claims an outcome.
    EXPECT_FALSE(contains(readFile(log), ",OK,"));
}

} // namespace

namespace {

// For W-type measurements, saving writes a number= line equal to the channel, and applying that
// file back leaves the channel and the option byte as they were.
TEST_F(GuardRails, AKd318ChannelIsSavedAsTheWindowShowsIt) {
    for (const int channel : {3, 7}) {
        SCOPED_TRACE(channel);
        sims_.clear();
        // The first measurement is W with the channel under test and option 0x20; the second is N
        // with channel 0.
        sensor(1, stateOf(4, {'W', 1, channel, 0x20}, {'N', 1, 0, 0x20}));
        const fs::path saved = file("kd318.ini");
        const CliRun save = runCli({"save", "--port", "1", saved.string()});
        ASSERT_EQ(save.code, 0) << save.err;
        // The number= line must stand on its own line, with the channel's value.
        EXPECT_TRUE(contains(readFile(saved), "\nnumber=" + std::to_string(channel) + "\n"))
            << readFile(saved);
        // The file names what the sensor holds: applying it changes nothing.
        const CliRun apply = runCli({"apply", "--port", "1", saved.string()});
        EXPECT_EQ(apply.code, 0) << apply.err;
        // sims_.back() is the simulator this pass created, so the check reads the sensor the file
        // was applied to.
        EXPECT_EQ(sims_.back()->state().m[0].channel, channel);
        EXPECT_EQ(sims_.back()->state().m[0].option, 0x20);
    }
}

} // namespace
