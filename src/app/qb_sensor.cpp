// qb-sensor: the command-line companion of the window.
#include "cli/commands.h"
#include "reporting/popups.h"

#include <csignal>
#include <iostream>

namespace {

void onInterrupt(int) {
    stopRequested() = true;
}

} // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (Failure f = parseArguments({argv + 1, argv + argc}, args)) {
        std::cerr << "qb-sensor: " << f.text << " (qb-sensor --help)\n";
        return f.code;
    }
    if (args.command == "batch") {
        // Ctrl-C ends a batch after the sensor at hand, its log row written.
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
    }
    // The boxes the lower layers ask for are the window's notices (a data
    // folder's first files, one box per defaults section); the command line
    // reports its own failures, one line each, from the error record.
    setPopupHandler([](std::string_view, std::string_view) {});
    return runCommand(args, std::cout, std::cerr);
}
