/*
 * Routes SIGINT and SIGTERM to one handler whose behaviour depends on the mode given to
 * installInterruptHandler. In EndAtOnce mode the first signal exits with 130. In StopBatch mode
 * the first signal only sets the flag that stopRequested reports, and a second signal exits. The
 * exit notice depends on whether setProgrammingInFlight has marked a programming sentence as
 * possibly on its way.
 */
#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <string_view>
#include <unistd.h>

namespace {

// What the signal handler may look at: lock-free atomics only.
std::atomic<bool> stopFlag{false};
std::atomic<bool> programmingFlag{false};
std::atomic<InterruptMode> handlerMode{InterruptMode::EndAtOnce};

// The handler reads the enum atomic, so its lock-freedom is checked at compile time rather than
// assumed.
static_assert(std::atomic<InterruptMode>::is_always_lock_free);

void say(std::string_view text) {
    // write() is safe in a signal handler; a short write only shortens the notice.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void endNow() {
    say(programmingFlag ? "qb-sensor: interrupted while programming: the sensor's state is "
                          "unknown; read it (qb-sensor read) before using it\n"
                        : "qb-sensor: interrupted; nothing was programmed\n");
    ::_exit(kExitInterrupted);
}

void onInterrupt(int) {
    // In StopBatch mode a second signal finds stopFlag already set, so it ends at once.
    if (handlerMode == InterruptMode::EndAtOnce || stopFlag) {
        endNow();
    }
    stopFlag = true;
    say("\nqb-sensor: stopping after the exchange at hand; Ctrl-C again to stop at once\n");
}

} // namespace

void installInterruptHandler(InterruptMode mode) {
    handlerMode = mode;
    // The value-initialised sigaction leaves sa_flags at zero, so SA_RESTART is not requested and
    // both signals share one handler.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool stopRequested() {
    return stopFlag;
}

void setProgrammingInFlight(bool inFlight) {
    programmingFlag = inFlight;
}
