// Options of the simulated sensor: long command-line options and the same settings as
// key=value lines of a small file (--config FILE).
#pragma once

#include "qbsim.h"

#include <string>
#include <vector>

namespace qbsim {

struct Options {
    Config config;
    bool verbose = false; // trace the traffic on standard error
    int line = 0;         // sensors plugged in after the first, one after each programming
    bool help = false;
};

// Parses the arguments after the program name. The generation is taken first (from
// wherever it is given), its default state is laid down, and every other setting is then
// applied in the order given; --config FILE inserts the file's settings at its place.
// Throws std::invalid_argument with a message naming the offending setting.
Options parseOptions(const std::vector<std::string>& args);

// The settings of a key=value text, as (key, value) pairs; '#' starts a comment line.
std::vector<std::pair<std::string, std::string>> parseConfigText(const std::string& text);

std::string usageText();

} // namespace qbsim
