// A line of sensors at the end of one cable, as a workshop or factory line
// connects them in turn: after a sensor has been programmed and the
// programmer has looked at it once more, it is unplugged (silent); when the
// programmer looks for the next one, the next sensor is plugged in asleep.
#pragma once

#include "qbsim.h"

#include <atomic>
#include <thread>
#include <vector>

namespace qbsim {

class SensorLine {
public:
    // The simulator holds the first sensor; `next` are plugged in after it, in order.
    SensorLine(Simulator& simulator, std::vector<SensorState> next);
    ~SensorLine();
    SensorLine(const SensorLine&) = delete;
    SensorLine& operator=(const SensorLine&) = delete;
    // Sensors plugged in so far, the first one included.
    int plugged() const { return plugged_; }

private:
    void run();
    // Waits for a status request logged at or after `from`; its index + 1, or 0 when stopping.
    std::size_t waitForStatusRequest(std::size_t from);

    Simulator& simulator_;
    std::vector<SensorState> next_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> plugged_{1};
    std::thread thread_;
};

} // namespace qbsim
