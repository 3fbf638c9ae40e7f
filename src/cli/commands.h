// The commands of qb-sensor, in one table: each command's name, the files
// and options it takes, its help and the function that runs it. Each run
// returns the program's exit code and writes its one-line error to standard
// error; an option a command does not take is refused before anything runs.
#pragma once

#include "cli/arguments.h"

#include <iosfwd>

int runCommand(const Arguments& args, std::ostream& out, std::ostream& err);
// The help text of a command ("" or unknown: the overview).
std::string helpText(const std::string& command);
