#include "cli/arguments.h"

#include <array>
#include <string_view>

namespace {

struct CommandHelp {
    std::string_view name;
    std::string_view text;
};

constexpr std::array<CommandHelp, 6> kHelp{{
    {"ports", "usage: qb-sensor ports\n"
              "Lists the serial ports COM1 to COM50 that lead to a device, with the device,\n"
              "its /dev/serial/by-id names, and whether it is free or in use.\n"},
    {"read", "usage: qb-sensor read [--port N|DEVICE] [--json]\n"
             "Wakes the sensor as the window does, reads it and prints its settings and\n"
             "information; --json prints one JSON object (fields in the README).\n"},
    {"program",
     "usage: qb-sensor program [--port N|DEVICE] --set KEY=VALUE ... [--profile P] [--serial N]\n"
     "Reads the sensor, applies the changes through the configuration rules of its type,\n"
     "programs it and verifies the read-back field by field (exit 0 only when it matches).\n"
     "Keys: measure1 measure2 channel1 channel2 update show-channel led ping remote vimbo\n"
     "number listening. P: user, distributor or factory. --serial needs the factory profile.\n"},
    {"save", "usage: qb-sensor save [--port N|DEVICE] FILE\n"
             "Reads the sensor and writes its settings to FILE (INI text, see the README).\n"},
    {"apply", "usage: qb-sensor apply [--port N|DEVICE] [--profile P] FILE\n"
              "Programs the sensor with the settings of FILE and verifies it; a sensor of\n"
              "another generation or of a type that cannot take the file's measurements is\n"
              "refused before anything is sent.\n"},
    {"batch", "usage: qb-sensor batch [--port N|DEVICE] --serial-from N [--profile factory]\n"
              "                       [--apply FILE] --log FILE.csv [--count N]\n"
              "Waits for each sensor in turn, gives it the next free serial number (never one in\n"
              "the log), the settings of FILE, programs and verifies it, appends a CSV row and\n"
              "waits for it to be disconnected and the next one connected. Ctrl-C stops after\n"
              "the sensor at hand; --count stops after N sensors.\n"},
}};

constexpr std::string_view kOverview =
    "usage: qb-sensor COMMAND [OPTIONS]\n"
    "Reads, programs, clones and batch-programs QB sensors over the serial cable.\n"
    "Commands: ports, read, program, save, apply, batch. qb-sensor COMMAND --help for more.\n"
    "--port takes a port number (3 or COM3) or a device; without it the window's port.\n"
    "Exit codes: 0 done, 1 wrong arguments, 2 port cannot be opened, 3 sensor does not\n"
    "answer, 4 refused before sending, 5 read-back differs, 6 file error, 7 data folder.\n";

Failure number(const std::string& option, const std::string& text, int& value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return {EXIT_USAGE, option + " " + text + ": expected a whole number"};
    }
    value = std::stoi(text);
    return {};
}

Failure profileNumber(const std::string& text, int& profile) {
    constexpr std::array<std::string_view, 3> names{"user", "distributor", "factory"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (text == names[i]) {
            profile = static_cast<int>(i);
            return {};
        }
    }
    return {EXIT_USAGE, "--profile " + text + ": expected user, distributor or factory"};
}

} // namespace

std::string helpText(const std::string& command) {
    for (const CommandHelp& help : kHelp) {
        if (help.name == command) {
            return std::string(help.text);
        }
    }
    return std::string(kOverview);
}

Failure parseArguments(const std::vector<std::string>& args, Arguments& out) {
    out = {};
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& v) -> Failure {
            if (i + 1 >= args.size()) {
                return {EXIT_USAGE, a + ": a value must follow"};
            }
            v = args[++i];
            return {};
        };
        std::string v;
        Failure f;
        if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--json") {
            out.json = true;
        } else if (a == "--port") {
            f = value(out.port);
        } else if (a == "--set") {
            Setting s;
            if (!(f = value(v))) {
                f = parseSetting(v, s);
                out.settings.push_back(s);
            }
        } else if (a == "--profile") {
            if (!(f = value(v))) {
                f = profileNumber(v, out.profile);
            }
        } else if (a == "--serial" || a == "--serial-from" || a == "--count") {
            int n = 0;
            if (!(f = value(v)) && !(f = number(a, v, n))) {
                if (a == "--serial") {
                    out.serial = n;
                } else if (a == "--serial-from") {
                    out.serialFrom = n;
                } else {
                    out.count = n;
                }
            }
        } else if (a == "--apply") {
            f = value(out.applyFile);
        } else if (a == "--log") {
            f = value(out.logFile);
        } else if (a.size() > 1 && a[0] == '-') {
            f = {EXIT_USAGE, a + ": unknown option"};
        } else {
            positional.push_back(a);
        }
        if (f) {
            return f;
        }
    }
    if (positional.empty()) {
        out.command = "help";
        return out.help ? Failure{} : Failure{EXIT_USAGE, "a command is missing"};
    }
    out.command = positional[0];
    const bool takesFile = out.command == "save" || out.command == "apply";
    if (out.help) {
        return {};
    }
    if (helpText(out.command) == kOverview) {
        return {EXIT_USAGE, out.command + ": unknown command"};
    }
    if (positional.size() != (takesFile ? 2u : 1u)) {
        return {EXIT_USAGE, out.command + (takesFile ? ": one FILE is expected"
                                                     : ": unexpected " + positional.back())};
    }
    if (takesFile) {
        out.file = positional[1];
    }
    if (out.command == "program" && out.settings.empty() && !out.serial) {
        return {EXIT_USAGE, "program: nothing to change; give --set KEY=VALUE or --serial N"};
    }
    if (out.command == "batch" && (!out.serialFrom || out.logFile.empty())) {
        return {EXIT_USAGE, "batch: --serial-from N and --log FILE.csv are needed"};
    }
    return {};
}
