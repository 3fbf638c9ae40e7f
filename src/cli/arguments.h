// The command line: a command and its options.
#pragma once

#include "cli/changes.h"

#include <optional>
#include <string>
#include <vector>

struct Arguments {
    std::string command;           // ports, read, program, save, apply, batch, help
    std::string port;              // --port: number, COM<n> or device; empty: the setup file's
    bool json = false;             // read --json
    std::vector<Setting> settings; // program --set key=value
    int profile = -1;              // --profile; -1: the setup file's
    std::optional<int> serial;     // program --serial N
    std::string file;              // save FILE, apply FILE
    std::optional<int> serialFrom; // batch --serial-from N
    std::string applyFile;         // batch --apply FILE
    std::string logFile;           // batch --log FILE.csv
    int count = 0;                 // batch --count N (0: until Ctrl-C)
    bool help = false;
};

// Parses the arguments after the program name; a failure carries EXIT_USAGE.
Failure parseArguments(const std::vector<std::string>& args, Arguments& out);
// The help text of a command ("" or unknown: the overview).
std::string helpText(const std::string& command);
