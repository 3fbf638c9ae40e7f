// The last look before a programming sentence is built: the record to
// program against the sensor as read, the screen of the record's
// measurements and the profile: a serial number the sentence cannot carry or
// the profile may not give, a channel outside the type's range. Option bits
// are the form's to decide (a ring's entries, bits kept as read, defaults). The window's controls
// and qb-sensor's settings both keep to these rules already; this check is what a front end without
// controls, or a fault in one, cannot get past.
#pragma once

#include "items/sensortype.h"
#include "model/sensorrecord.h"

#include <optional>
#include <string>

// The highest serial number: the sentences carry five digits.
inline constexpr std::int32_t kHighestSerialNumber = 99999;

struct ProgramRefusal {
    int item = 0;       // the GUI item of the refused field
    std::string reason; // in English, for the log and the command line
};

// Nothing when `toProgram` may be programmed into the sensor read as `read`.
std::optional<ProgramRefusal> refusalToProgram(const SensorRecord& read,
                                               const SensorRecord& toProgram,
                                               const SensorTypeConfig& screen, int profile);
