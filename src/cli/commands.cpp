/*
 * Runs the command-line commands. runCommand finds a Command row by name, checks options and words
 * against it, resolves the profile, loads the sensor tables, then calls the row's function. Sensor
 * commands go through runWithPort and connect, which opens, wakes and reads a Session. program and
 * apply build a changed record with applySettings or applyFile and pass it to programSensor, which
 * checks the model's refusal rules before sending. batch loops waitForSensor, handleSensor and
 * waitForRemoval on one Session, reserving each serial in a BatchLog before programming it. Every
 * failure is a Failure printed by fail, whose code becomes the exit status.
 */
#include "cli/commands.h"

#include "cli/batchlog.h"
#include "cli/interrupt.h"
#include "cli/report.h"
#include "cli/session.h"
#include "cli/settingsfile.h"
#include "link/portlist.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/configrules.h"
#include "model/generations.h"
#include "model/profiles.h"
#include "model/programcheck.h"
#include "reporting/errorrecord.h"
#include "reporting/popups.h"
#include "settings/setup.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
// Interval between reads while waiting for the handled sensor to be disconnected.
constexpr auto kRemovalPoll = std::chrono::milliseconds(300);
// Shortest spacing between two looks for a sensor, measured from the start of each look.
constexpr auto kLeastLookTime = std::chrono::seconds(1);
// Interval between attempts to reopen a port whose device has gone.
constexpr auto kReopenInterval = std::chrono::seconds(1);

// A line on standard error that rewrites itself, shown only on a terminal.
class ProgressLine {
public:
    // Shows nothing unless standard error is a terminal, so piped or logged output gets no control
    // sequences.
    explicit ProgressLine(std::ostream& err) : err_(err), shown_(::isatty(STDERR_FILENO) != 0) {}
    // Clears on destruction, so the next message starts on a clean line.
    ~ProgressLine() { clear(); }
    void show(const std::string& text) {
        if (shown_) {
            // The carriage return and erase-to-end-of-line sequence make each text replace the
            // previous one on the same line.
            err_ << "\r\033[K" << text << std::flush;
            used_ = true;
        }
    }
    void clear() {
        if (used_) {
            err_ << "\r\033[K" << std::flush;
            used_ = false;
        }
    }

private:
    std::ostream& err_;
    bool shown_;
    bool used_ = false;
};

// Prints the message with the program prefix and returns its code, so callers can write return
// fail(err, f).
int fail(std::ostream& err, const Failure& f) {
    err << "qb-sensor: " << f.text << "\n";
    return f.code;
}

int configuredPort(const Arguments& args, int& port, std::ostream& err) {
    // Without --port, the port saved by the window's setup is used.
    if (args.port.empty()) {
        port = setupGetPort();
        return EXIT_OK;
    }
    if (Failure f = resolvePort(args.port, port)) {
        return fail(err, f);
    }
    return EXIT_OK;
}

// Opens, wakes and reads: what every command that talks to a sensor starts with.
Failure connect(Session& session, SensorRecord& record, SensorTypeConfig& config,
                std::ostream& err) {
    if (Failure f = session.open()) {
        return f;
    }
    ProgressLine line(err);
    const std::string name = session.name();
    // The wake callback reports progress in percent. The line is cleared when connect returns,
    // because ProgressLine is destroyed then.
    if (Failure f = session.wake([&](int percent) {
            line.show("waking the sensor on " + name + " ... " + std::to_string(percent) + "%");
        })) {
        return f;
    }
    line.show("reading the sensor on " + name + " ...");
    return session.read(record, config);
}

// Programs and verifies what the model lets go to the sensor read as
// `read`; an interrupt in between leaves the sensor's state unknown.
Failure programSensor(Session& session, const SensorRecord& read, const SensorRecord& toProgram,
                      SensorRecord& readBack) {
    // getSensorTypeConfig works on a copy. If no screen is found for the new types, the refusal
    // check is skipped and the decision is left to session.program.
    SensorRecord screenOf = toProgram;
    auto screen = std::make_unique<SensorTypeConfig>();
    if (showingNotices([&](Notices& n) { return getSensorTypeConfig(screenOf, *screen, n); }) ==
        0) {
        // A refusal is reported with its reason before anything goes to the sensor.
        if (const auto refusal = refusalToProgram(read, toProgram, *screen, session.profile())) {
            return {EXIT_REFUSED, session.name() + ": " + refusal->reason + "; nothing was sent"};
        }
    }
    // The flag brackets only the program exchange and is cleared whether it succeeds or fails.
    setProgrammingInFlight(true);
    Failure f = session.program(toProgram, readBack);
    setProgrammingInFlight(false);
    return f;
}

int programAndReport(Session& session, const SensorRecord& read, const SensorRecord& toProgram,
                     std::ostream& out, std::ostream& err) {
    SensorRecord readBack;
    if (Failure f = programSensor(session, read, toProgram, readBack)) {
        return fail(err, f);
    }
    // Prints the values read back rather than the values requested, so the output shows what the
    // sensor now holds.
    out << "programmed and verified on " << session.name() << ": " << typeCodes(readBack)
        << ", channels " << int(readBack.measurement[0].channel) << "/"
        << int(readBack.measurement[1].channel) << ", serial " << readBack.serialNumber << "\n";
    return EXIT_OK;
}

int runPorts(std::ostream& out) {
    const std::vector<PortInfo> ports = listSerialPorts();
    for (const PortInfo& port : ports) {
        out << "COM" << port.number << "\t" << port.device.string();
        if (port.target != port.device) {
            out << " -> " << port.target.string();
        }
        for (const fs::path& name : port.byIdNames) {
            out << " (" << name.string() << ")";
        }
        // Held and InUse are reported alike as in use.
        switch (port.state) {
        case PortState::Free:
            out << "\tfree\n";
            break;
        case PortState::Held:
        case PortState::InUse:
            out << "\tin use\n";
            break;
        case PortState::NoPermission:
            out << "\tno permission (join the group owning the device, dialout)\n";
            break;
        }
    }
    // With no ports, suggests linking a device under the data folder's ports directory.
    if (ports.empty()) {
        out << "no serial ports found; plug in the cable's adapter, or link a device as "
            << (setupDataFolder() / "ports" / "COM<n>").string() << "\n";
    }
    return EXIT_OK;
}

int runRead(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port, args.profile);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    // --json prints one JSON object; otherwise the text report is printed.
    out << (args.json ? sensorJson(record, *config, portName(port))
                      : sensorText(record, *config, portName(port)));
    return EXIT_OK;
}

int runProgram(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port, args.profile);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    SensorRecord toProgram = record;
    // Failures from the settings are prefixed with the port name.
    if (Failure f = applySettings(toProgram, args.settings, args.profile)) {
        return fail(err, {f.code, portName(port) + ": " + f.text});
    }
    if (args.serial) {
        // --serial needs the serial item to have mode 1 in the chosen profile. This is checked
        // after the settings, so a bad setting is reported first.
        if (profileItemMode(args.profile, GUI_SERIAL_NUMBER) != 1) {
            return fail(err,
                        {EXIT_REFUSED, "--serial needs the factory profile (--profile factory)"});
        }
        // The serial is applied after the named settings.
        toProgram.serialNumber = *args.serial;
    }
    // The record as read is passed too, so the refusal rules compare against the sensor's present
    // state.
    return programAndReport(session, record, toProgram, out, err);
}

int runSave(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port, args.profile);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    // The file records the sensor's generation so that apply can refuse a sensor of another
    // generation.
    SettingsFile file{generationNumber(record), settingsOf(record, *config)};
    if (Failure f = saveSettingsFile(args.files.front(), file)) {
        return fail(err, f);
    }
    out << "saved the settings of " << typeCodes(record) << " on " << portName(port) << " to "
        << args.files.front() << "\n";
    return EXIT_OK;
}

// The measurement types the file names that differ from the sensor's, as
// "S1+D1"; empty when the file keeps the sensor's types.
std::string retypedTo(const SettingsFile& file, const SensorRecord& record) {
    // Starts from the sensor's codes, so a file naming only measure1 changes only that one, and
    // the last occurrence of each key wins. A D1+N1 sensor with measure1=S1 gives "S1+N1".
    const std::string held[2] = {measurementCode(record.measurement[0]),
                                 measurementCode(record.measurement[1])};
    std::string wanted[2] = {held[0], held[1]};
    for (const auto& [key, value] : file.settings) {
        if (key == "measure1" || key == "measure2") {
            wanted[key == "measure1" ? 0 : 1] = value;
        }
    }
    const bool same = sameSettingValue(wanted[0], held[0]) && sameSettingValue(wanted[1], held[1]);
    return same ? std::string() : wanted[0] + "+" + wanted[1];
}

// The file's settings on a sensor just read; refuses another generation, a
// type whose screen cannot take them, and other measurement types than the
// sensor's unless `retype` allows them.
Failure applyFile(const SettingsFile& file, SensorRecord& record, int profile, bool retype) {
    const int generation = generationNumber(record);
    // The generation is checked before the types and settings.
    if (file.generation != generation) {
        return {EXIT_REFUSED, "incompatible sensor: the file is for generation " +
                                  std::to_string(file.generation) +
                                  ", the sensor speaks generation " + std::to_string(generation)};
    }
    // Differing types are refused unless --retype was given.
    if (const std::string types = retypedTo(file, record); !types.empty() && !retype) {
        return {EXIT_REFUSED, "the file's measurements " + types + " differ from the sensor's " +
                                  typeCodes(record) +
                                  "; --retype changes the sensor's type to the file's"};
    }
    SensorRecord changed = record;
    if (Failure f = applySettings(changed, file.settings, profile)) {
        // Refusals of measure1 or measure2 start with their key, as refused builds them, and are
        // reported as an incompatible sensor type.
        if (f.text.rfind("measure", 0) == 0) {
            f.text = "incompatible sensor type " + typeCodes(record) + ": " + f.text;
        }
        return f;
    }
    // The record changes only when every setting applied.
    record = changed;
    return {};
}

int runApply(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    SettingsFile file;
    // The file is loaded before the port is opened, so a bad file fails without waking any sensor.
    if (Failure f = loadSettingsFile(args.files.front(), file)) {
        return fail(err, f);
    }
    Session session(port, args.profile);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    SensorRecord toProgram = record;
    if (Failure f = applyFile(file, toProgram, args.profile, args.retype)) {
        return fail(err, {f.code, portName(port) + ": " + f.text});
    }
    return programAndReport(session, record, toProgram, out, err);
}

// The three outcomes of waitForSensor: a sensor answered, a stop was requested, or the port's
// device went away.
enum class Look { Found, Stopped, PortGone };

// Waits until a sensor answers the wake-up and the status request. A stop is
// looked at between the wake-up and the request, so that it takes effect
// within one exchange; a look that failed at once (a port that refuses
// every write) is spaced out to one a second rather than repeated at once.
Look waitForSensor(Session& session, SensorRecord& record, SensorTypeConfig& config,
                   std::ostream& err, Failure& gone) {
    ProgressLine line(err);
    const auto start = Clock::now();
    // Each pass shows the whole seconds waited so far and then tries one wake and read.
    while (!stopRequested()) {
        const auto lookStart = Clock::now();
        const auto waited =
            std::chrono::duration_cast<std::chrono::seconds>(lookStart - start).count();
        line.show("waiting for a sensor on " + session.name() + " ... " + std::to_string(waited) +
                  " s");
        Failure f = session.wake();
        // A stop is checked between the wake and the read, so it takes effect within one exchange.
        if (!f && !stopRequested()) {
            f = session.read(record, config);
        }
        if (!f) {
            return Look::Found;
        }
        // EXIT_PORT means the device has gone. Any other failure, such as no answer, just leads to
        // another look.
        if (f.code == EXIT_PORT) {
            gone = f;
            return Look::PortGone;
        }
        // A look that failed after 200 ms sleeps the remaining 800 ms; one that took longer than a
        // second is followed by the next at once.
        std::this_thread::sleep_until(lookStart + kLeastLookTime);
    }
    return Look::Stopped;
}

// Waits until the sensor just handled no longer answers.
void waitForRemoval(Session& session, std::ostream& err) {
    ProgressLine line(err);
    line.show("done: disconnect the sensor from " + session.name());
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    while (!stopRequested()) {
        std::this_thread::sleep_for(kRemovalPoll);
        // A read that fails for any reason counts as removal. A stop also ends the wait.
        if (!stopRequested() && session.read(record, *config)) {
            return;
        }
    }
}

// The port's device has gone: closes it and opens it again once a second
// until it is back, or until `seconds` have passed.
Failure reopenPort(Session& session, int seconds, std::ostream& err) {
    // The old descriptor is closed before any reopen attempt.
    session.close();
    ProgressLine line(err);
    const auto start = Clock::now();
    while (!stopRequested()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        line.show(session.name() + " has gone; opening it again ... " + std::to_string(waited) +
                  " s of " + std::to_string(seconds));
        // Tries once before checking the time, so even a --port-wait of 0 makes one attempt.
        if (!session.reopen()) {
            return {};
        }
        // With 60 seconds, the batch gives up after the attempt made at about 60 s.
        if (waited >= seconds) {
            return {EXIT_PORT, session.name() + ": the device has gone and was not back within " +
                                   std::to_string(seconds) +
                                   " s; check the cable's adapter (--port-wait sets the time)"};
        }
        std::this_thread::sleep_for(kReopenInterval);
    }
    // A stop returns no failure. runBatch's loop then sees the stop and ends.
    return {};
}

// A batch on one port: its log, its settings file and what it has done.
struct Batch {
    // The Batch refers to the caller's Arguments, which must outlive it.
    const Arguments& args;
    Session session;
    std::unique_ptr<BatchLog> log;
    std::optional<SettingsFile> file;
    // Counts sensors whose outcome row was appended, whether OK or FAIL.
    int handled = 0;
    int failed = 0;
    // The exit code of the first failed sensor, kept for endBatch.
    int firstFailure = EXIT_OK;
};

// One sensor: the file's settings, a serial number reserved in the log and
// programmed and verified; the row of its outcome. A failure to write the
// log is returned in `logFailure`, and stops the batch.
BatchRow programInBatch(Batch& batch, const SensorRecord& record, Failure& f, Failure& logFailure) {
    SensorRecord toProgram = record;
    if (batch.file) {
        // The file is always applied with the factory profile, which openBatch requires anyway.
        f = applyFile(*batch.file, toProgram, PROFILE_FACTORY, batch.args.retype);
    }
    const std::string port = "COM" + std::to_string(batch.session.port());
    std::optional<int> serial;
    if (!f) {
        // The number is reserved on disk before anything is sent, and it stays reserved even if
        // programming fails afterwards.
        logFailure = batch.log->reserveSerial(*batch.args.serialFrom, port, serial);
        // Neither a log failure nor a serial means the log holds every number from serialFrom on.
        if (!logFailure && !serial) {
            f = {EXIT_REFUSED, "no serial number left from " +
                                   std::to_string(*batch.args.serialFrom) + " to 99999"};
        }
    }
    SensorRecord readBack = toProgram;
    if (!f && !logFailure) {
        toProgram.serialNumber = *serial;
        f = programSensor(batch.session, record, toProgram, readBack);
    }
    // A failed row shows what was to be programmed; an OK row shows what was read back.
    const SensorRecord& shown = f ? toProgram : readBack;
    return {nowText(),
            port,
            serial,
            typeCodes(shown),
            shown.measurement[0].channel,
            shown.measurement[1].channel,
            shown.optionByte,
            !f,
            f.text.substr(0, f.text.find('\n'))};
}

// Handles the sensor found; a failure stops the batch.
Failure handleSensor(Batch& batch, const SensorRecord& record, std::ostream& out) {
    Failure f;
    Failure logFailure;
    const BatchRow row = programInBatch(batch, record, f, logFailure);
    // A failure writing the log ends the batch before the outcome row is written.
    if (logFailure) {
        return logFailure;
    }
    const std::string serial = row.serial ? std::to_string(*row.serial) : std::string("-");
    // If the outcome row cannot be written, the reservation row stays, so the number is still
    // never given again.
    if (Failure w = batch.log->append(row)) {
        w.text += row.serial ? "; serial " + serial + " stays reserved in the log" : "";
        return w;
    }
    ++batch.handled;
    batch.failed += f ? 1 : 0;
    // Once firstFailure holds a value other than EXIT_OK, it is never overwritten.
    batch.firstFailure = batch.firstFailure == EXIT_OK ? f.code : batch.firstFailure;
    // Flushed so that each sensor's line appears at once, even when the output is piped.
    out << row.time << " " << row.port << " serial " << serial << " " << row.types << " "
        << (f ? "FAIL: " + f.text : std::string("OK")) << "\n"
        << std::flush;
    return {};
}

int endBatch(const Batch& batch, std::ostream& out) {
    out << batch.handled << " sensor(s) handled, " << batch.failed << " failed; log "
        << batch.args.logFile << "\n";
    // An interrupt takes precedence over any sensor failure in the exit status.
    return stopRequested() ? kExitInterrupted : batch.firstFailure;
}

Failure openBatch(Batch& batch, std::ostream& err) {
    // Checked before any file is touched. runCommand already turns a negative profile into
    // factory, so this catches an explicitly chosen other profile.
    if (batch.args.profile != PROFILE_FACTORY) {
        return {EXIT_REFUSED, "batch gives serial numbers, which only the factory profile "
                              "programs: use --profile factory"};
    }
    if (!batch.args.applyFile.empty()) {
        batch.file.emplace();
        if (Failure f = loadSettingsFile(batch.args.applyFile, *batch.file)) {
            return f;
        }
    }
    std::optional<std::string> torn;
    if (Failure f = BatchLog::open(batch.args.logFile, batch.log, torn)) {
        return f;
    }
    // A torn line is reported, but the batch goes on.
    if (torn) {
        err << "qb-sensor: " << batch.args.logFile
            << ": its last line had no end (a row cut off): " << *torn
            << "\nqb-sensor: ended it, so that the next row starts on a line of its own\n";
    }
    // The port is opened last, after the profile, file and log have all succeeded.
    return batch.session.open();
}

int runBatch(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Batch batch{args, Session(port, args.profile), nullptr, std::nullopt};
    if (Failure f = openBatch(batch, err)) {
        return fail(err, f);
    }
    auto config = std::make_unique<SensorTypeConfig>();
    // A count of 0 means no limit.
    while (!stopRequested() && (args.count == 0 || batch.handled < args.count)) {
        // Checked before waiting, so a log that holds every number ends the batch at once instead
        // of waiting for a sensor it cannot number.
        if (!batch.log->serialLeft(*args.serialFrom)) {
            // The summary is printed before the error on every early end.
            endBatch(batch, out);
            return fail(err, {EXIT_REFUSED,
                              "no serial number left from " + std::to_string(*args.serialFrom) +
                                  " to 99999; the log " + args.logFile + " holds all of them"});
        }
        SensorRecord record;
        Failure gone;
        const Look look = waitForSensor(batch.session, record, *config, err, gone);
        if (look == Look::Stopped) {
            break;
        }
        if (look == Look::PortGone) {
            err << "qb-sensor: " << gone.text << "\n";
            // A port that does not come back within --port-wait ends the batch; otherwise waiting
            // resumes.
            if (Failure f = reopenPort(batch.session, args.portWait, err)) {
                endBatch(batch, out);
                return fail(err, f);
            }
            continue;
        }
        if (Failure f = handleSensor(batch, record, out)) {
            endBatch(batch, out);
            return fail(err, f);
        }
        // Removal is not awaited after the last sensor or when no number is left, so the loop ends
        // or reports at once.
        const bool more = args.count == 0 || batch.handled < args.count;
        if (more && batch.log->serialLeft(*args.serialFrom)) {
            waitForRemoval(batch.session, err);
        }
    }
    return endBatch(batch, out);
}

// The port is resolved once, before the command runs, and a bad --port ends with its own exit
// code.
int runWithPort(const Arguments& args, std::ostream& out, std::ostream& err,
                int (*run)(const Arguments&, int, std::ostream&, std::ostream&)) {
    int port = 0;
    if (const int r = configuredPort(args, port, err); r != EXIT_OK) {
        return r;
    }
    return run(args, port, out, err);
}

struct Command {
    std::string_view name;
    // The words after the command name, as shown in usage messages; fileCount is how many it
    // takes.
    std::string_view files; // what the command's words after it name
    std::size_t fileCount;  // how many it takes
    // A bit set of the options allowed besides --help.
    Options options;        // the options it takes besides --help
    Options required;       // of those, the ones it cannot do without
    int (*run)(const Arguments&, std::ostream&, std::ostream&);
    std::string_view help;
};

int runPortsCommand(const Arguments&, std::ostream& out, std::ostream&) {
    return runPorts(out);
}

int runReadCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return runWithPort(args, out, err, runRead);
}

int runProgramCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    if (args.settings.empty() && !args.serial) {
        return fail(err,
                    {EXIT_USAGE, "program: nothing to change; give --set KEY=VALUE or --serial N"});
    }
    return runWithPort(args, out, err, runProgram);
}

int runSaveCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return runWithPort(args, out, err, runSave);
}

int runApplyCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return runWithPort(args, out, err, runApply);
}

int runBatchCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    return runWithPort(args, out, err, runBatch);
}

int runHelpCommand(const Arguments& args, std::ostream& out, std::ostream&) {
    out << helpText(args.files.empty() ? std::string() : args.files.front());
    return EXIT_OK;
}

// The table is searched by name in this order. help declares one word, but checkAgainstTable lets
// that word be left out.
constexpr std::array<Command, 7> kCommands{{
    {"ports", "", 0, 0, 0, runPortsCommand,
     "usage: qb-sensor ports\n"
     "Lists the serial ports COM1 to COM50 that lead to a device, with the device,\n"
     "its /dev/serial/by-id names, and whether it is free or in use.\n"},
    {"read", "", 0, optionsOf(Option::Port, Option::Json), 0, runReadCommand,
     "usage: qb-sensor read [--port N|DEVICE] [--json]\n"
     "Wakes the sensor as the window does, reads it and prints its settings and\n"
     "information; --json prints one JSON object (fields in the README).\n"},
    {"program", "", 0, optionsOf(Option::Port, Option::Set, Option::Profile, Option::Serial), 0,
     runProgramCommand,
     "usage: qb-sensor program [--port N|DEVICE] --set KEY=VALUE ... [--profile P] [--serial N]\n"
     "Reads the sensor, applies the changes through the configuration rules of its type,\n"
     "programs it and verifies the read-back field by field (exit 0 only when it matches).\n"
     "Keys: measure1 measure2 channel1 channel2 update show-channel led ping remote vimbo\n"
     "number listening. P: user, distributor or factory. --serial N (0 to 99999) needs\n"
     "the factory profile and a sensor of generation 3 or 4.\n"},
    {"save", "FILE", 1, optionsOf(Option::Port), 0, runSaveCommand,
     "usage: qb-sensor save [--port N|DEVICE] FILE\n"
     "Reads the sensor and writes its settings to FILE (INI text, see the README).\n"},
    {"apply", "FILE", 1, optionsOf(Option::Port, Option::Profile, Option::Retype), 0,
     runApplyCommand,
     "usage: qb-sensor apply [--port N|DEVICE] [--profile P] [--retype] FILE\n"
     "Programs the sensor with the settings of FILE and verifies it; a sensor of\n"
     "another generation or of a type that cannot take the file's measurements is\n"
     "refused before anything is sent, and so is one whose measurement types differ\n"
     "from the file's unless --retype is given.\n"},
    {"batch", "", 0,
     optionsOf(Option::Port, Option::SerialFrom, Option::Profile, Option::Apply, Option::Log,
               Option::Count, Option::Retype, Option::PortWait),
     optionsOf(Option::SerialFrom, Option::Log), runBatchCommand,
     "usage: qb-sensor batch [--port N|DEVICE] --serial-from N [--profile factory]\n"
     "                       [--apply FILE [--retype]] --log FILE.csv [--count N]\n"
     "                       [--port-wait SECONDS]\n"
     "Waits for each sensor in turn, reserves the next free serial number in the log\n"
     "(never one the log holds; 0 to 99999), gives it the settings of FILE, programs and\n"
     "verifies it, appends its outcome to the log and waits for it to be disconnected\n"
     "and the next one connected. A sensor whose measurement types differ from FILE's\n"
     "is refused unless --retype is given. When the port's device goes, it is opened\n"
     "again once a second for --port-wait seconds (60), then the batch ends (exit 2).\n"
     "Ctrl-C stops after the exchange at hand (exit 130), a second Ctrl-C at once;\n"
     "--count stops after N sensors.\n"},
    {"help", "COMMAND", 1, 0, 0, runHelpCommand,
     "usage: qb-sensor help [COMMAND]\n"
     "Shows the help of a command, or the overview.\n"},
}};

constexpr std::string_view kOverview =
    "usage: qb-sensor COMMAND [OPTIONS]\n"
    "Reads, programs, clones and batch-programs QB sensors over the serial cable.\n"
    "Commands: ports, read, program, save, apply, batch, help. qb-sensor COMMAND --help for "
    "more.\n"
    "--port takes a port number (3 or COM3) or a device; without it the window's port.\n"
    "Exit codes: 0 done, 1 wrong arguments, 2 port cannot be opened, 3 sensor does not\n"
    "answer, 4 refused before sending, 5 read-back differs, 6 file error, 7 data folder,\n"
    "130 interrupted (Ctrl-C).\n";

const Command* commandNamed(std::string_view name) {
    for (const Command& command : kCommands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// The command's words and options as its table row allows them.
Failure checkAgainstTable(const Command& command, const Arguments& args) {
    // --help is allowed on every command.
    const Options allowed = command.options | optionsOf(Option::Help);
    for (unsigned n = 0; n < kOptionCount; ++n) {
        const auto option = static_cast<Option>(n);
        if (args.has(option) && (allowed & optionsOf(option)) == 0) {
            return {EXIT_USAGE, std::string(command.name) + " does not take " +
                                    std::string(optionName(option))};
        }
    }
    // Only help may be given fewer words than its row declares.
    const bool optionalFile = command.name == "help";
    if (args.files.size() > command.fileCount) {
        return {EXIT_USAGE, std::string(command.name) + ": unexpected " + args.files.back()};
    }
    if (!optionalFile && args.files.size() < command.fileCount) {
        return {EXIT_USAGE,
                std::string(command.name) + ": one " + std::string(command.files) + " is expected"};
    }
    // Required options are checked after the allowed ones, so an option the command does not take
    // is reported first.
    for (unsigned n = 0; n < kOptionCount; ++n) {
        const auto option = static_cast<Option>(n);
        if ((command.required & optionsOf(option)) != 0 && !args.has(option)) {
            return {EXIT_USAGE, std::string(command.name) + ": " + std::string(optionName(option)) +
                                    " is needed"};
        }
    }
    return {};
}

} // namespace

std::string helpText(const std::string& command) {
    const Command* found = commandNamed(command);
    // An empty or unknown name gives the overview.
    return std::string(found != nullptr ? found->help : kOverview);
}

int runCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    // With no command, only --help is accepted, and it prints the overview.
    if (args.command.empty()) {
        if (!args.help) {
            return fail(err, {EXIT_USAGE, "a command is missing (qb-sensor --help)"});
        }
        out << kOverview;
        return EXIT_OK;
    }
    const Command* command = commandNamed(args.command);
    if (command == nullptr) {
        return fail(err, {EXIT_USAGE, args.command + ": unknown command (qb-sensor --help)"});
    }
    // --help is answered before any checks, so a command's help appears even alongside wrong
    // options.
    if (args.help) {
        out << command->help;
        return EXIT_OK;
    }
    if (Failure f = checkAgainstTable(*command, args)) {
        return fail(err, {f.code, f.text + " (qb-sensor " + args.command + " --help)"});
    }
    // help skips profile resolution and table loading.
    if (command->run == runHelpCommand) {
        return command->run(args, out, err);
    }
    // The commands work in the profile resolved here.
    Arguments resolved = args;
    // A batch gives serial numbers, which only the factory profile programs.
    if (command->run == runBatchCommand && resolved.profile < 0) {
        resolved.profile = PROFILE_FACTORY;
    }
    // The sensor tables are loaded for the resolved profile before any command runs.
    if (Failure f = initSensorTables(resolved.profile)) {
        return fail(err, f);
    }
    return command->run(resolved, out, err);
}
