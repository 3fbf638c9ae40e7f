#include "cli/commands.h"

#include "cli/batchlog.h"
#include "cli/report.h"
#include "cli/session.h"
#include "cli/settingsfile.h"
#include "link/portlist.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/profiles.h"
#include "reporting/errorrecord.h"
#include "settings/setup.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kRemovalPoll = std::chrono::milliseconds(300);

// A line on standard error that rewrites itself, shown only on a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::ostream& err) : err_(err), shown_(::isatty(STDERR_FILENO) != 0) {}
    ~ProgressLine() { clear(); }
    void show(const std::string& text) {
        if (shown_) {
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

int fail(std::ostream& err, const Failure& f) {
    err << "qb-sensor: " << f.text << "\n";
    return f.code;
}

int configuredPort(const Arguments& args, int& port, std::ostream& err) {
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
    const std::string name = portName(session.port());
    if (Failure f = session.wake([&](int percent) {
            line.show("waking the sensor on " + name + " ... " + std::to_string(percent) + "%");
        })) {
        return f;
    }
    line.show("reading the sensor on " + name + " ...");
    return session.read(record, config);
}

int programAndReport(Session& session, const SensorRecord& toProgram, std::ostream& out,
                     std::ostream& err) {
    SensorRecord readBack;
    if (Failure f = session.program(toProgram, readBack)) {
        return fail(err, f);
    }
    out << "programmed and verified on " << portName(session.port()) << ": " << typeCodes(readBack)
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
    if (ports.empty()) {
        out << "no serial ports found; plug in the cable's adapter, or link a device as "
            << (setupDataFolder() / "ports" / "COM<n>").string() << "\n";
    }
    return EXIT_OK;
}

int runRead(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    out << (args.json ? sensorJson(record, *config, portName(port))
                      : sensorText(record, *config, portName(port)));
    return EXIT_OK;
}

int runProgram(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    SensorRecord toProgram = record;
    if (Failure f = applySettings(toProgram, args.settings, getCurrentProfile())) {
        return fail(err, {f.code, portName(port) + ": " + f.text});
    }
    if (args.serial) {
        if (profileItemMode(getCurrentProfile(), GUI_SERIAL_NUMBER) != 1) {
            return fail(err,
                        {EXIT_REFUSED, "--serial needs the factory profile (--profile factory)"});
        }
        toProgram.serialNumber = *args.serial;
    }
    return programAndReport(session, toProgram, out, err);
}

int runSave(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    Session session(port);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    SettingsFile file{record.rs232Version + 1, settingsOf(record, *config)};
    if (Failure f = saveSettingsFile(args.file, file)) {
        return fail(err, f);
    }
    out << "saved the settings of " << typeCodes(record) << " on " << portName(port) << " to "
        << args.file << "\n";
    return EXIT_OK;
}

// The file's settings on a sensor just read; refuses another generation or
// a type whose screen cannot take them.
Failure applyFile(const SettingsFile& file, SensorRecord& record, int profile) {
    const int generation = record.rs232Version + 1;
    if (file.generation != generation) {
        return {EXIT_REFUSED, "incompatible sensor: the file is for generation " +
                                  std::to_string(file.generation) +
                                  ", the sensor speaks generation " + std::to_string(generation)};
    }
    SensorRecord changed = record;
    if (Failure f = applySettings(changed, file.settings, profile)) {
        if (f.text.rfind("measure", 0) == 0) {
            f.text = "incompatible sensor type " + typeCodes(record) + ": " + f.text;
        }
        return f;
    }
    record = changed;
    return {};
}

int runApply(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    SettingsFile file;
    if (Failure f = loadSettingsFile(args.file, file)) {
        return fail(err, f);
    }
    Session session(port);
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    if (Failure f = connect(session, record, *config, err)) {
        return fail(err, f);
    }
    if (Failure f = applyFile(file, record, getCurrentProfile())) {
        return fail(err, {f.code, portName(port) + ": " + f.text});
    }
    return programAndReport(session, record, out, err);
}

// Waits until a sensor answers the wake-up and the status request; false
// when stopped first.
bool waitForSensor(Session& session, SensorRecord& record, SensorTypeConfig& config,
                   std::ostream& err) {
    ProgressLine line(err);
    const auto start = Clock::now();
    while (!stopRequested()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
        line.show("waiting for a sensor on " + portName(session.port()) + " ... " +
                  std::to_string(waited) + " s");
        if (!session.wake() && !session.read(record, config)) {
            return true;
        }
    }
    return false;
}

// Waits until the sensor just handled no longer answers.
void waitForRemoval(Session& session, std::ostream& err) {
    ProgressLine line(err);
    line.show("done: disconnect the sensor from " + portName(session.port()));
    SensorRecord record;
    auto config = std::make_unique<SensorTypeConfig>();
    while (!stopRequested()) {
        std::this_thread::sleep_for(kRemovalPoll);
        if (session.read(record, *config)) {
            return;
        }
    }
}

int runBatch(const Arguments& args, int port, std::ostream& out, std::ostream& err) {
    if (getCurrentProfile() != PROFILE_FACTORY) {
        return fail(err, {EXIT_REFUSED, "batch gives serial numbers, which only the factory "
                                        "profile programs: use --profile factory"});
    }
    std::optional<SettingsFile> file;
    if (!args.applyFile.empty()) {
        file.emplace();
        if (Failure f = loadSettingsFile(args.applyFile, *file)) {
            return fail(err, f);
        }
    }
    std::set<int> used;
    readLoggedSerials(args.logFile, used);
    int next = *args.serialFrom;
    Session session(port);
    if (Failure f = session.open()) {
        return fail(err, f);
    }
    int handled = 0;
    int failed = 0;
    auto config = std::make_unique<SensorTypeConfig>();
    while (!stopRequested() && (args.count == 0 || handled < args.count)) {
        SensorRecord record;
        if (!waitForSensor(session, record, *config, err)) {
            break;
        }
        while (used.count(next) != 0) {
            ++next;
        }
        SensorRecord toProgram = record;
        Failure f;
        if (file) {
            f = applyFile(*file, toProgram, PROFILE_FACTORY);
        }
        toProgram.serialNumber = next;
        SensorRecord readBack = toProgram;
        if (!f) {
            f = session.program(toProgram, readBack);
        }
        const SensorRecord& shown = f ? toProgram : readBack;
        BatchRow row{nowText(),
                     "COM" + std::to_string(port),
                     next,
                     typeCodes(shown),
                     shown.measurement[0].channel,
                     shown.measurement[1].channel,
                     shown.optionByte,
                     !f,
                     f.text.substr(0, f.text.find('\n'))};
        if (Failure w = appendBatchRow(args.logFile, row)) {
            return fail(err, w);
        }
        used.insert(next);
        ++handled;
        failed += f ? 1 : 0;
        out << row.time << " COM" << port << " serial " << next << " " << row.types << " "
            << (f ? "FAIL: " + f.text : std::string("OK")) << "\n"
            << std::flush;
        if (args.count == 0 || handled < args.count) {
            waitForRemoval(session, err);
        }
    }
    out << handled << " sensor(s) handled, " << failed << " failed; log " << args.logFile << "\n";
    return failed == 0 ? EXIT_OK : EXIT_VERIFY;
}

} // namespace

std::atomic<bool>& stopRequested() {
    static std::atomic<bool> stop{false};
    return stop;
}

int runCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
    if (args.help || args.command == "help") {
        out << helpText(args.command);
        return EXIT_OK;
    }
    // A batch gives serial numbers, which only the factory profile programs.
    const bool batch = args.command == "batch";
    if (Failure f = initSensorTables(batch && args.profile < 0 ? PROFILE_FACTORY : args.profile)) {
        return fail(err, f);
    }
    if (args.command == "ports") {
        return runPorts(out);
    }
    int port = 0;
    if (const int r = configuredPort(args, port, err); r != EXIT_OK) {
        return r;
    }
    if (args.command == "read") {
        return runRead(args, port, out, err);
    }
    if (args.command == "program") {
        return runProgram(args, port, out, err);
    }
    if (args.command == "save") {
        return runSave(args, port, out, err);
    }
    if (args.command == "apply") {
        return runApply(args, port, out, err);
    }
    return runBatch(args, port, out, err);
}
