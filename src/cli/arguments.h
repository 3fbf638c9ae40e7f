// The command line: a command, its files and its options. Parsing checks
// the form of each option; which options a command takes is the command
// table's business (cli/commands.h).
#pragma once

#include "cli/changes.h"
#include "model/programcheck.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Option {
    Help,       // --help, -h
    Port,       // --port N|DEVICE
    Json,       // --json
    Set,        // --set KEY=VALUE
    Profile,    // --profile user|distributor|factory
    Serial,     // --serial N
    SerialFrom, // --serial-from N
    Apply,      // --apply FILE
    Log,        // --log FILE.csv
    Count,      // --count N
    Retype,     // --retype
    PortWait,   // --port-wait SECONDS
};
inline constexpr unsigned kOptionCount = 12;
// A set of options, one bit each.
using Options = std::uint32_t;

constexpr Options optionsOf(auto... options) {
    return (Options{0} | ... | (Options{1} << static_cast<unsigned>(options)));
}

struct Arguments {
    std::string command;            // the first word that is not an option
    std::vector<std::string> files; // the words after it
    Options given = 0;              // the options on the command line
    std::string port;               // --port: number, COM<n> or device; empty: the setup file's
    bool json = false;              // --json
    std::vector<Setting> settings;  // --set key=value
    int profile = -1;               // --profile; -1: the setup file's
    std::optional<int> serial;      // --serial N
    std::optional<int> serialFrom;  // --serial-from N
    std::string applyFile;          // --apply FILE
    std::string logFile;            // --log FILE.csv
    int count = 0;                  // --count N (0: until Ctrl-C)
    bool retype = false;            // --retype
    int portWait = 60;              // --port-wait: seconds a batch waits for a vanished port
    bool help = false;              // --help

    bool has(Option option) const { return (given & optionsOf(option)) != 0; }
};

// Parses the arguments after the program name; a failure carries EXIT_USAGE.
Failure parseArguments(const std::vector<std::string>& args, Arguments& out);
// "--serial-from"
std::string_view optionName(Option option);
