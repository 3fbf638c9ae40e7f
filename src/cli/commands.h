// The commands of qb-sensor: each returns the program's exit code and
// writes its one-line error to standard error.
#pragma once

#include "cli/arguments.h"

#include <atomic>
#include <iosfwd>

// Set by the interrupt handler; a batch stops after the sensor at hand.
std::atomic<bool>& stopRequested();

int runCommand(const Arguments& args, std::ostream& out, std::ostream& err);
