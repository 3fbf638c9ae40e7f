// qb-sensor: the command-line companion of the window.
#include "cli/commands.h"
#include "cli/interrupt.h"
#include "reporting/popups.h"

#include <iostream>

int main(int argc, char** argv) {
    Arguments args;
    if (Failure f = parseArguments({argv + 1, argv + argc}, args)) {
        std::cerr << "qb-sensor: " << f.text << " (qb-sensor --help)\n";
        return f.code;
    }
    // Ctrl-C: a batch ends after the exchange at hand, its log whole; any
    // other command at once, saying what that means for the sensor.
    installInterruptHandler(args.command == "batch" ? InterruptMode::StopBatch
                                                    : InterruptMode::EndAtOnce);
    // The boxes the lower layers ask for are the window's notices (a data
    // folder's first files, one box per defaults section); the command line
    // reports its own failures, one line each, from the error record.
    setPopupHandler([](std::string_view, std::string_view) {});
    return runCommand(args, std::cout, std::cerr);
}
