// The helpers that serve the window's event loop: only the test programs
// that run a window link them.
#include "testenv.h"

#include "ui/platform/userint.h"

#include <chrono>
#include <thread>

void pumpEvents(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        ProcessSystemEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
}

bool waitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        pumpEvents(0.02);
    }
    return true;
}
