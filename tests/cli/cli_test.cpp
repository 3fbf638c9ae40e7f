// qb-sensor end to end: the program run as a process against simulated
// sensors on pseudo-terminals linked as the data folder's ports/COM<n>.
#include "clirun.h"
#include "sensorline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The text and the JSON object name the port as "COM<n> (<its link>)".
std::string withPort(std::string text, const qbsim::Simulator& sim, int port) {
    const std::string name = "COM" + std::to_string(port) + " (" + sim.linkPath() + ")";
    for (std::size_t at; (at = text.find("@PORT@")) != std::string::npos;) {
        text.replace(at, 6, name);
    }
    return text;
}

TEST_F(CliTest, ReadPrintsWhatTheSensorSentAndNothingElse) {
    struct Case {
        int generation;
        bool json;
        std::string expected;
    };
    // Generation 2 carries neither the serial number, the battery, the
    // electronics temperature nor the channel of measurement 2.
    const std::vector<Case> cases{
        {2, false,
         "port: @PORT@\n"
         "generation: 2\n"
         "measure1: C1 (Catch), channel 3\n"
         "measure2: N1 (None)\n"
         "option byte: 0x21\n"
         "update: normal\n"
         "show-channel: disable\n"
         "led: only-when-pinging\n"
         "ping: always\n"
         "software: 2.10\n"},
        {2, true,
         R"({"schema":1,"port":"@PORT@","generation":2,)"
         R"("measurements":[{"type":"C1","name":"Catch","channel":3},)"
         R"({"type":"N1","name":"None","channel":null}],"option_byte":33,)"
         R"("settings":{"measure1":"C1","measure2":"N1","channel1":3,"update":"normal",)"
         R"("show-channel":"disable","led":"only-when-pinging","ping":"always"},)"
         R"("serial":null,"software":"2.10","fpga":null,"functions":null,)"
         R"("battery":{"type":null,"capacity_mah":null,"voltage_v":null,"temperature_c":null},)"
         R"("electronics_temperature_c":null})"
         "\n"},
        {3, false,
         "port: @PORT@\n"
         "generation: 3\n"
         "measure1: S1 (Spread), channel 2\n"
         "measure2: S1 (Spread), channel 3\n"
         "option byte: 0x01\n"
         "update: 0x00\n"
         "show-channel: disable\n"
         "led: only-when-pinging\n"
         "ping: always\n"
         "remote: 1-and-3\n"
         "serial: 3021\n"
         "software: 1.10\n"
         "battery: B, 1800 mAh, 3.28 V, 20.0 C\n"
         "electronics temperature: 21.0 C\n"},
        {4, false,
         "port: @PORT@\n"
         "generation: 4\n"
         "measure1: S1 (Spread), channel 2\n"
         "measure2: D1 (Depth 300m), channel 16\n"
         "option byte: 0x28\n"
         "update: normal\n"
         "show-channel: enable\n"
         "led: startup-only\n"
         "ping: always\n"
         "remote: 1\n"
         "serial: 4711\n"
         "software: 1.02\n"
         "fpga: function 1, version 2\n"
         "functions: S1 S2 D1 D2 D3 T1 R1\n"
         "battery: B, 2600 mAh, 3.31 V, 20.0 C\n"
         "electronics temperature: 21.0 C\n"},
        {4, true,
         R"({"schema":1,"port":"@PORT@","generation":4,)"
         R"("measurements":[{"type":"S1","name":"Spread","channel":2},)"
         R"({"type":"D1","name":"Depth 300m","channel":16}],"option_byte":40,)"
         R"("settings":{"measure1":"S1","measure2":"D1","channel1":2,"channel2":16,)"
         R"("update":"normal","show-channel":"enable","led":"startup-only","ping":"always",)"
         R"("remote":"1"},"serial":4711,"software":"1.02","fpga":{"function":1,"version":2},)"
         R"("functions":["S1","S2","D1","D2","D3","T1","R1"],)"
         R"("battery":{"type":"B","capacity_mah":2600,"voltage_v":3.31,"temperature_c":20.0},)"
         R"("electronics_temperature_c":21.0})"
         "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.generation) + (c.json ? " json" : " text"));
        qbsim::SensorState state = qbsim::defaultState(c.generation);
        // What generation 2 cannot send must not show up as if it had.
        state.serialNumber = c.generation == 2 ? 4242 : state.serialNumber;
        const int port = static_cast<int>(sims_.size()) + 1;
        const qbsim::Simulator& sim = sensor(port, state);
        std::vector<std::string> args{"read", "--port", std::to_string(port)};
        if (c.json) {
            args.emplace_back("--json");
        }
        const CliRun run = runCli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, withPort(c.expected, sim, port));
    }
}

// Runs `program --set` once for each generation and checks that the sensor receives exactly one
// programming sentence, with no retry and no extra write.
TEST_F(CliTest, ProgramsAndVerifiesEachGeneration) {
    struct Case {
        int generation;
        std::string set;
        std::string sentence; // what the sensor must receive
    };
    // Generations 2 and 3 change channel1 and generation 4 changes channel2, so the cases cover
    // both channel positions in the sentence.
    const std::vector<Case> cases{
        {2, "channel1=14", "$RV52,14,C,01*"},
        {3, "channel1=9", "$RV52,09,U,81,03*"},
        {4, "channel2=12", "$RV52,S1,02,28,D1,12,28,00*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.generation);
        // The port number equals the generation, so the three cases use ports 2, 3 and 4 and never
        // share a simulator.
        qbsim::Simulator& sim = sensor(c.generation, qbsim::defaultState(c.generation));
        const CliRun run = runCli({"program", "--port", std::to_string(c.generation), "--set",
                                   c.set, "--profile", "user"});
        ASSERT_EQ(run.code, 0) << run.err;
        // The success message goes to stdout; the test prints the whole output if it is missing.
        EXPECT_NE(run.out.find("programmed and verified"), std::string::npos) << run.out;
        // Comparing against a one-element vector fails both on a wrong sentence and on a second
        // programming sentence.
        EXPECT_EQ(programmingSentences(sim), std::vector<std::string>{c.sentence});
    }
}

// Only the factory profile may set a serial number; the same request under the user profile exits
// 4 and leaves the sensor as it was.
TEST_F(CliTest, FactoryProfileProgramsTheSerialNumber) {
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4));
    const CliRun run =
        runCli({"program", "--port", "1", "--profile", "factory", "--serial", "31337"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(sim.state().serialNumber, 31337);
    // This is the same port and sensor as the first run, so the serial number already written must
    // survive the refused run.
    const CliRun refused = runCli({"program", "--port", "1", "--profile", "user", "--serial", "5"});
    EXPECT_EQ(refused.code, 4);
    // An unchanged 31337 shows that the refused run programmed nothing.
    EXPECT_EQ(sim.state().serialNumber, 31337);
}

// Three refusals on one sensor: a value not in the type's list, a channel out of range, and equal
// channels. Each exits 4 and none sends a programming sentence.
TEST_F(CliTest, RefusesAValueTheTypeDoesNotAllowAndListsTheAllowedOnes) {
    qbsim::Simulator& sim = sensor(1, qbsim::defaultState(4));
    const CliRun run = runCli({"program", "--port", "1", "--set", "update=sometimes"});
    EXPECT_EQ(run.code, 4);
    // `rfind(prefix, 0) == 0` is a starts-with test: the error must begin with the program name
    // and the port.
    EXPECT_EQ(run.err.rfind("qb-sensor: COM1 (", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("update=sometimes refused: allowed values are "), std::string::npos)
        << run.err;
    // The refusal, including its list of allowed values, fits on a single stderr line.
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
    const CliRun channel = runCli({"program", "--port", "1", "--set", "channel1=99"});
    EXPECT_EQ(channel.code, 4);
    // Only the start of the range is checked; the upper bound depends on the measurement type.
    EXPECT_NE(channel.err.find("channel1=99 refused: allowed values are 1 to "), std::string::npos)
        << channel.err;
    // Both channels set to 6 in one run are refused together, before anything is sent.
    const CliRun same =
        runCli({"program", "--port", "1", "--set", "channel1=6", "--set", "channel2=6"});
    EXPECT_EQ(same.code, 4);
    EXPECT_NE(same.err.find("same numbers"), std::string::npos) << same.err;
    // This covers all three runs at once, since they share the simulator.
    EXPECT_TRUE(programmingSentences(sim).empty());
}

// The simulated sensor ignores the channel1 field of a programming sentence, so its read-back
// keeps the default channel 3 that the read test shows for generation 2.
TEST_F(CliTest, DifferingReadBackExitsNonZeroWithTheComparison) {
    qbsim::Misbehaviour ignore;
    ignore.ignoreField = qbsim::ProgramField::Channel1;
    sensor(1, qbsim::defaultState(2), ignore);
    const CliRun run = runCli({"program", "--port", "1", "--set", "channel1=14"});
    // Exit code 5 is what the test expects when the read-back differs from what was sent.
    EXPECT_EQ(run.code, 5);
    EXPECT_NE(run.err.find("read-back differs"), std::string::npos) << run.err;
    // The header and the row are matched with their exact spacing, so a change to the column
    // widths of the comparison table fails here.
    EXPECT_NE(run.err.find("              Sent   Received\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Channel:           14     3\n"), std::string::npos) << run.err;
}

// Saves a generation-4 sensor to a file, then applies the file to a second generation-4 sensor
// under two profiles and to a generation-2 sensor.
TEST_F(CliTest, SavesOneSensorAndAppliesItToAnother) {
    qbsim::SensorState first = qbsim::defaultState(4);
    first.m[0].channel = 7;
    first.m[1].channel = 8;
    // Both measurements get the same option byte, which differs from the second sensor's default.
    first.m[0].option = first.m[1].option = 0x10;
    sensor(1, first);
    qbsim::Simulator& second = sensor(2, qbsim::defaultState(4));
    qbsim::Simulator& older = sensor(3, qbsim::defaultState(2));
    const fs::path saved = file("spread.ini");
    const CliRun save = runCli({"save", "--port", "1", saved.string()});
    ASSERT_EQ(save.code, 0) << save.err;
    const std::string text = readFile(saved);
    // The saved file must start its [sensor] section with these keys, in this order and with the
    // first sensor's channels.
    EXPECT_NE(
        text.find("[sensor]\ngeneration=4\nmeasure1=S1\nmeasure2=D1\nchannel1=7\nchannel2=8\n"),
        std::string::npos)
        << text;
    // The user profile may not change the channel shown at start-up.
    const CliRun user = runCli({"apply", "--port", "2", saved.string()});
    // Exit code 4 is expected, and nothing may be sent to the second sensor before the refusal.
    EXPECT_EQ(user.code, 4);
    EXPECT_NE(user.err.find("show-channel=disable refused: not changeable in this profile"),
              std::string::npos)
        << user.err;
    EXPECT_TRUE(programmingSentences(second).empty());
    // The distributor profile accepts the same file that the user profile refused.
    const CliRun apply =
        runCli({"apply", "--port", "2", "--profile", "distributor", saved.string()});
    ASSERT_EQ(apply.code, 0) << apply.err;
    EXPECT_EQ(second.state().m[0].channel, 7);
    EXPECT_EQ(second.state().m[1].channel, 8);
    // As on the window, the listening ring this screen hides holds nothing
    // while the update ring offers choices: the second sensor's speed bits
    // (0x20) are replaced, not ORed with, update=slow.
    EXPECT_EQ(second.state().m[0].option, 0x10);
    // Sensor 3 is generation 2 while the file says generation=4, so applying it is refused with
    // nothing sent.
    const CliRun refused = runCli({"apply", "--port", "3", saved.string()});
    EXPECT_EQ(refused.code, 4);
    EXPECT_NE(refused.err.find("incompatible sensor"), std::string::npos) << refused.err;
    EXPECT_TRUE(programmingSentences(older).empty());
}

// Returns a default generation-4 state with serial number 0; batch tests use it for every sensor
// on the line.
qbsim::SensorState lineSensor() {
    qbsim::SensorState state = qbsim::defaultState(4);
    state.serialNumber = 0;
    return state;
}

// Runs a batch of three sensors and checks the log rows, the skipped serial number, the settings
// written and the simulator's counters.
TEST_F(CliTest, BatchProgramsThreeSensorsAndLogsEachRow) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    // The line holds the simulator's own sensor plus two more states, which the test later counts
    // as three plugged sensors.
    qbsim::SensorLine line(sim, {lineSensor(), lineSensor()});
    const fs::path log = file("line.csv");
    // A serial number already in the log is never given again.
    writeFile(log, "time,port,serial,types,channel1,channel2,option,result,error\n"
                   "2024-01-01T00:00:00,COM9,1001,S1+D1,1,2,30,OK,\n");
    const fs::path settings = file("line.ini");
    // The settings file changes the channels to 4 and 9 and sets update=slow on every sensor.
    writeFile(settings, "[sensor]\ngeneration=4\nchannel1=4\nchannel2=9\nupdate=slow\n");
    const CliRun batch = runCli({"batch", "--port", "1", "--serial-from", "1000", "--apply",
                                 settings.string(), "--log", log.string(), "--count", "3"});
    ASSERT_EQ(batch.code, 0) << batch.err;
    // Each sensor: a row that reserves its number before it is programmed,
    // then a row with the outcome.
    const std::vector<std::string> rows = lines(readFile(log));
    // Eight rows are the header, the old row, and a reserved row plus an outcome row for each of
    // the three sensors.
    ASSERT_EQ(rows.size(), 8u) << readFile(log);
    const int serials[] = {1000, 1002, 1003};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The rows for sensor i start at index 2: rows[2+2i] is the reservation and rows[3+2i] is
        // the outcome.
        const std::string reserved = rows[2 + 2 * i];
        // substr(19) drops the timestamp, which is 19 characters in the same form as
        // "2024-01-01T00:00:00".
        EXPECT_EQ(reserved.substr(19), ",COM1," + std::to_string(serials[i]) + ",,,,,RESERVED,");
        const std::vector<std::string> f = fields(rows[3 + 2 * i]);
        ASSERT_EQ(f.size(), 9u) << rows[3 + 2 * i];
        // Only the timestamp's length is checked, since its value depends on when the test runs.
        EXPECT_EQ(f[0].size(), 19u);
        EXPECT_EQ(f[1], "COM1");
        EXPECT_EQ(f[2], std::to_string(serials[i]));
        EXPECT_EQ(f[3], "S1+D1");
        EXPECT_EQ(f[4], "4");
        EXPECT_EQ(f[5], "9");
        EXPECT_EQ(f[6], "0x18"); // 0x28 with update=slow, as the window sends it
        EXPECT_EQ(f[7], "OK");
        EXPECT_EQ(f[8], "");
    }
    // The simulator's state ends with the last serial number handed out.
    EXPECT_EQ(sim.state().serialNumber, 1003);
    EXPECT_EQ(line.plugged(), 3);
    EXPECT_EQ(sim.counters().programmed, 3);
}

// Interrupts an endless batch after the first sensor is done and checks that the log holds whole
// rows only.
TEST_F(CliTest, CtrlCInABatchKeepsTheFinishedRowsAndAWholeFile) {
    qbsim::Simulator& sim = sensor(1, lineSensor());
    qbsim::SensorLine line(sim, {lineSensor(), lineSensor(), lineSensor()});
    const fs::path log = file("stopped.csv");
    // With no --count the batch keeps waiting for sensors, so only the interrupt ends it; startCli
    // returns at once with the child's pid.
    const pid_t pid =
        startCli({"batch", "--port", "1", "--serial-from", "50", "--log", log.string()});
    // Interrupt while the second sensor is being waited for.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // Polls every 20 ms, for at most 60 s, until the log holds three rows: the header and the
    // first sensor's two rows.
    while (lines(readFile(log)).size() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    // If the first sensor never finished, the test stops here without sending a signal.
    ASSERT_EQ(lines(readFile(log)).size(), 3u);
    ::kill(pid, SIGINT);
    // 130 is 128 plus SIGINT's number 2, the usual exit status for a process ended by Ctrl-C.
    EXPECT_EQ(waitCli(pid), 130);
    const std::string text = readFile(log);
    ASSERT_FALSE(text.empty());
    // A final newline shows that the interrupt did not leave a half-written row.
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> rows = lines(text);
    // Exactly three rows means the sensor being waited for got no reservation row.
    ASSERT_EQ(rows.size(), 3u) << text;
    EXPECT_EQ(rows[0], "time,port,serial,types,channel1,channel2,option,result,error");
    EXPECT_EQ(rows[1].substr(19), ",COM1,50,,,,,RESERVED,");
    const std::vector<std::string> f = fields(rows[2]);
    ASSERT_EQ(f.size(), 9u);
    EXPECT_EQ(f[2], "50");
    EXPECT_EQ(f[7], "OK");
    EXPECT_EQ(sim.counters().programmed, 1);
}

// Takes an exclusive flock on the second port's device so that `ports` reports it as in use, and
// leaves the first port unlocked.
TEST_F(CliTest, PortsListsEachPortWithItsDeviceAndWhetherItIsFree) {
    const qbsim::Simulator& free = sensor(1, qbsim::defaultState(4));
    const qbsim::Simulator& held = sensor(2, qbsim::defaultState(3));
    // O_NOCTTY keeps the terminal from becoming the test's controlling terminal; O_NONBLOCK keeps
    // open from waiting on the line.
    const int fd = ::open(held.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    // LOCK_NB makes flock fail at once instead of blocking if the device is already locked.
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    const CliRun run = runCli({"ports"});
    ::close(fd);
    EXPECT_EQ(run.code, 0) << run.err;
    std::vector<std::string> ours;
    // Other ports on the machine may also be listed, so only the lines for COM1 and COM2 are kept.
    for (const std::string& line : lines(run.out)) {
        if (line.starts_with("COM1\t") || line.starts_with("COM2\t")) {
            ours.push_back(line);
        }
    }
    // Each line is tab-separated: the name, the link pointing to its device, and the state.
    EXPECT_EQ(ours, (std::vector<std::string>{
                        "COM1\t" + free.linkPath() + " -> " + free.slavePath() + "\tfree",
                        "COM2\t" + held.linkPath() + " -> " + held.slavePath() + "\tin use"}))
        << run.out;
}

// Covers a port with no simulator (exit 2, one line naming COM5), --help (exit 0 with the usage
// text on stdout) and an unknown command (exit 1).
TEST_F(CliTest, ErrorsNameThePortAndWhatToCheck) {
    const CliRun absent = runCli({"read", "--port", "5"});
    EXPECT_EQ(absent.code, 2);
    EXPECT_EQ(absent.err.rfind("qb-sensor: COM5 (", 0), 0u) << absent.err;
    EXPECT_EQ(lines(absent.err).size(), 1u) << absent.err;
    const CliRun help = runCli({"batch", "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: qb-sensor batch", 0), 0u) << help.out;
    EXPECT_EQ(runCli({"frobnicate"}).code, 1);
}

TEST_F(CliTest, AFailedReadSaysWhetherTheAnswerWasMissingOrGarbled) {
    struct Case {
        const char* name;
        qbsim::Misbehaviour misbehaviour;
        std::string expected;
    };
    // Both bad-checksum cases expect this same text, whichever answer was spoiled.
    const std::string garbled =
        "qb-sensor: @PORT@: the sensor's answer was garbled (Checksum error in answer in "
        "comReceive()); check the cable and its plugs and keep it away from interference "
        "(motors, radio transmitters); try again\n";
    // applyTo selects which of the sensor's answers the misbehaviour affects; silent affects all
    // of them.
    const std::vector<Case> cases{
        {"no answer",
         {.silent = true},
         "qb-sensor: @PORT@: the sensor does not answer (RS232 library error in ComRdByte()); "
         "check the special cable, the battery and the water switch\n"},
        {"status with a bad checksum",
         {.badChecksum = true, .applyTo = qbsim::StatusAnswer},
         garbled},
        {"function list with a bad checksum",
         {.badChecksum = true, .applyTo = qbsim::FunctionAnswer},
         garbled},
        // Each byte within its time-out, the whole far beyond any answer's time.
        {"an answer trickling in",
         {.trickle = std::chrono::milliseconds(1900), .applyTo = qbsim::StatusAnswer},
         "qb-sensor: @PORT@: the sensor's answer came too slowly (Answer too slow in "
         "uartReceive()); check the cable and the battery; try again\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taking the next port after the existing simulators gives each case a sensor of its own.
        const int port = static_cast<int>(sims_.size()) + 1;
        const qbsim::Simulator& sim = sensor(port, qbsim::defaultState(4), c.misbehaviour);
        const CliRun run = runCli({"read", "--port", std::to_string(port)});
        // Every kind of failed read exits 3, and the full stderr line is compared.
        EXPECT_EQ(run.code, 3);
        EXPECT_EQ(run.err, withPort(c.expected, sim, port));
        // A failed read prints nothing on stdout, not even the port line.
        EXPECT_EQ(run.out, "");
    }
}

// The status requests the sensor received: the looks at it.
std::size_t looks(const qbsim::Simulator& sim) {
    std::size_t count = 0;
    for (const std::string& s : sim.sentences()) {
        count += s == "$RV52,*2F\r\n" ? 1 : 0;
    }
    return count;
}

// A byte the sensor sends outside any answer (line noise, a late answer)
// waits in the input queue; read as the echo of the next request, it would
// leave every later answer one byte behind.
TEST_F(CliTest, AStrayByteOnTheLineSpoilsNoLaterExchange) {
    // strayByteAfter is the number of answers after which the simulator sends the stray byte;
    // received is the full list of sentences the sensor must get, with nothing repeated or added.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int strayByteAfter; // answers
        std::vector<std::string> received;
    };
    const std::vector<Case> cases{
        {"read, stray byte after the status answer",
         {"read"},
         1,
         {"$RV52,*2F\r\n", "$RV52,REQ,2*77\r\n"}},
        {"program, stray byte after the look at the sensor",
         {"program", "--set", "channel2=12", "--profile", "user"},
         2,
         {"$RV52,*2F\r\n", "$RV52,REQ,2*77\r\n", "$RV52,S1,02,28,D1,12,28,00*39\r\n",
          "$RV52,REQ,2*77\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = static_cast<int>(sims_.size()) + 1;
        const qbsim::Simulator& sim =
            sensor(port, qbsim::defaultState(4), {.strayByteAfter = c.strayByteAfter});
        std::vector<std::string> args = c.args;
        // The port options go after the command's own arguments.
        args.insert(args.end(), {"--port", std::to_string(port)});
        const CliRun run = runCli(args);
        EXPECT_EQ(run.code, 0) << run.err;
        // Any resent or extra request shows up as a difference in this exact list.
        EXPECT_EQ(sim.sentences(), c.received);
    }
}

// Runs a two-sensor batch with a stray byte after the first status answer, and interrupts it only
// if it starts polling without end.
TEST_F(CliTest, AStrayByteDuringABatchDoesNotStallIt) {
    // The byte follows the first status answer, with the sensor still on the cable.
    qbsim::Simulator& sim = sensor(1, lineSensor(), {.strayByteAfter = 1});
    // One extra state makes two sensors for --count 2.
    qbsim::SensorLine line(sim, {lineSensor()});
    const fs::path log = file("stray.csv");
    const pid_t pid = startCli(
        {"batch", "--port", "1", "--serial-from", "300", "--log", log.string(), "--count", "2"});
    // Two sensors take about six looks; a batch that has lost step looks at
    // the cable for ever and is stopped (Ctrl-C) after twenty.
    int status = 0;
    bool interrupted = false;
    // waitpid with WNOHANG returns 0 while the child is still running, so the loop ends once it
    // exits.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The interrupt is sent at most once; the interrupted flag then fails the test.
        if (!interrupted && looks(sim) > 20) {
            ::kill(pid, SIGINT);
            interrupted = true;
        }
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_FALSE(interrupted);
    // WIFEXITED is false if the child was ended by a signal instead of exiting.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> rows = lines(readFile(log));
    // Five rows are the header plus a reserved and an outcome row for each of the two sensors.
    ASSERT_EQ(rows.size(), 5u) << readFile(log);
    // No --apply was given, so the outcome row shows the default generation-4 channels 2 and 16
    // and option 0x28.
    EXPECT_EQ(rows[2].substr(19), ",COM1,300,S1+D1,2,16,0x28,OK,");
    EXPECT_EQ(rows[4].substr(19), ",COM1,301,S1+D1,2,16,0x28,OK,");
    // The serial number is appended as five digits, so 300 is sent as 00300.
    EXPECT_EQ(programmingSentences(sim),
              (std::vector<std::string>{"$RV52,S1,02,28,D1,16,28,00,00300*",
                                        "$RV52,S1,02,28,D1,16,28,00,00301*"}));
    EXPECT_EQ(line.plugged(), 2);
}

} // namespace
