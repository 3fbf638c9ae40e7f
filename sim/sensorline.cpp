#include "sensorline.h"

#include <chrono>

namespace qbsim {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(5);

} // namespace

SensorLine::SensorLine(Simulator& simulator, std::vector<SensorState> next)
    : simulator_(simulator), next_(std::move(next)), thread_([this] { run(); }) {}

SensorLine::~SensorLine() {
    stopping_ = true;
    thread_.join();
}

std::size_t SensorLine::waitForStatusRequest(std::size_t from) {
    while (!stopping_) {
        const std::vector<std::string> sentences = simulator_.sentences();
        for (std::size_t i = from; i < sentences.size(); ++i) {
            if (sentences[i].starts_with("$RV52,*")) {
                return i + 1;
            }
        }
        std::this_thread::sleep_for(kPoll);
    }
    return 0;
}

void SensorLine::run() {
    int programmed = simulator_.counters().programmed;
    for (const SensorState& sensor : next_) {
        while (!stopping_ && simulator_.counters().programmed == programmed) {
            std::this_thread::sleep_for(kPoll);
        }
        programmed = simulator_.counters().programmed;
        // The programmer's next look at the sensor is still answered; then
        // the sensor goes, and the next comes once the programmer is looking
        // for it (its look after the one that went unanswered).
        std::size_t seen = waitForStatusRequest(simulator_.sentences().size());
        const Misbehaviour usual = simulator_.misbehaviour();
        Misbehaviour unplugged = usual;
        unplugged.silent = true;
        simulator_.setMisbehaviour(unplugged);
        seen = seen == 0 ? 0 : waitForStatusRequest(seen);
        seen = seen == 0 ? 0 : waitForStatusRequest(seen);
        if (seen == 0) {
            return;
        }
        simulator_.setState(sensor);
        simulator_.setAwake(false);
        simulator_.setMisbehaviour(usual);
        ++plugged_;
    }
}

} // namespace qbsim
