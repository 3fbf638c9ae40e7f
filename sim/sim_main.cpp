// qb-sensor-sim: runs the simulated sensor until SIGINT or SIGTERM (or until it hangs up
// on request), then removes its link.
#include "qbsim.h"
#include "sensorline.h"
#include "simoptions.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    qbsim::Options options;
    try {
        options = qbsim::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "qb-sensor-sim: " << e.what() << '\n';
        return 2;
    }
    if (options.help) {
        std::cout << qbsim::usageText();
        return 0;
    }

    // Block the signals before any thread starts, so that only sigwait below takes them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    if (options.verbose) {
        options.config.trace = [](const std::string& text) {
            std::fprintf(stderr, "qb-sensor-sim: %s\n", text.c_str());
        };
    }
    options.config.onHangUp = [] { ::kill(::getpid(), SIGUSR1); };

    qbsim::Simulator simulator(options.config);
    try {
        simulator.start();
    } catch (const std::exception& e) {
        std::cerr << "qb-sensor-sim: " << e.what() << '\n';
        return 1;
    }
    std::cout << simulator.slavePath() << std::endl;
    // --line N: after each programming a fresh sensor like the first, N times.
    std::unique_ptr<qbsim::SensorLine> line;
    if (options.line > 0) {
        line = std::make_unique<qbsim::SensorLine>(
            simulator, std::vector<qbsim::SensorState>(static_cast<std::size_t>(options.line),
                                                       options.config.state));
    }

    int received = 0;
    sigwait(&signals, &received);
    simulator.stop();
    if (received == SIGUSR1) {
        std::cerr << "qb-sensor-sim: hung up on request\n";
    }
    return 0;
}
