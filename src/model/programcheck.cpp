/*
 * Checks a record about to be programmed against the record as read, first the serial number and
 * then each measurement's channel, and returns the first refusal found with its GUI item and an
 * English reason. Only fields that differ from what was read are checked, so a sensor already
 * holding an out-of-range value can still be programmed while that value stays as it is.
 */
#include "model/programcheck.h"

#include "model/generations.h"
#include "model/profiles.h"

namespace {

std::optional<ProgramRefusal> serialRefusal(const SensorRecord& read, const SensorRecord& r,
                                            int profile) {
    // An unchanged serial number passes whatever its value, generation or profile.
    if (r.serialNumber == read.serialNumber) {
        return std::nullopt;
    }
    if (r.serialNumber < 0 || r.serialNumber > kHighestSerialNumber) {
        return ProgramRefusal{GUI_SERIAL_NUMBER, "serial number " + std::to_string(r.serialNumber) +
                                                     " is outside 0 to 99999"};
    }
    if (r.rs232Version == kRs232Generation2) {
        return ProgramRefusal{GUI_SERIAL_NUMBER, "a generation-2 sensor has no serial number"};
    }
    // Only a mode of exactly 1 passes, so display-only and PROFILE_KEEP_MODE (an unknown profile
    // number) both refuse; in the profile table only Factory makes the serial number operable.
    if (profileItemMode(profile, GUI_SERIAL_NUMBER) != 1) {
        return ProgramRefusal{GUI_SERIAL_NUMBER,
                              "the serial number is changed in the factory profile only"};
    }
    return std::nullopt;
}

std::optional<ProgramRefusal> channelRefusal(const SensorRecord& read, const SensorRecord& r,
                                             const SensorTypeConfig& screen) {
    for (std::size_t i = 0; i < r.measurement.size(); ++i) {
        const Measurement& m = r.measurement[i];
        const Measurement& was = read.measurement[i];
        const int item = i == 0 ? GUI_CHANNEL_1 : GUI_CHANNEL_2;
        // A NONE measurement has no channel to check, and one whose type and channel both match
        // what was read is skipped even when outside the screen's range.
        if (m.type == NONE || (m.channel == was.channel && m.type == was.type)) {
            continue;
        }
        const ConfigItem& range = screen.items[static_cast<std::size_t>(item)];
        if (m.channel < range.minimum || m.channel > range.maximum) {
            return ProgramRefusal{item, "channel " + std::to_string(m.channel) + " of " +
                                            std::string(1, m.type) + " is outside " +
                                            std::to_string(range.minimum) + " to " +
                                            std::to_string(range.maximum)};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ProgramRefusal> refusalToProgram(const SensorRecord& read,
                                               const SensorRecord& toProgram,
                                               const SensorTypeConfig& screen, int profile) {
    if (auto refusal = serialRefusal(read, toProgram, profile)) {
        return refusal;
    }
    return channelRefusal(read, toProgram, screen);
}
