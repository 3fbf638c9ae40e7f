// The settings a user can change by name ("measure1=D2", "update=fast"),
// checked against the sensor type's configuration screen and the profile
// exactly as the window's rings and fields allow them, and written into the
// record as the window's form writes them.
#pragma once

#include "cli/session.h"
#include "model/sensorrecord.h"
#include "model/sensortypes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using Setting = std::pair<std::string, std::string>; // key, value

// "key=value" split; a failure names the argument.
Failure parseSetting(const std::string& text, Setting& setting);
// Applies the settings in order (measurements first, since they choose the
// screen the others are checked against). The record keeps the sensor's
// generation; `profile` decides what may change.
Failure applySettings(SensorRecord& record, const std::vector<Setting>& settings, int profile);
// Every setting the record's screen shows, by name, in the order of the form.
std::vector<Setting> settingsOf(const SensorRecord& record, const SensorTypeConfig& config);
// The name of a ring value ("fast"), or its hexadecimal value when it has none.
std::string valueName(int item, std::uint8_t value);
// "D1": a measurement's type code.
std::string measurementCode(const Measurement& m);
// Setting values compare without regard to case ("S1" and "s1").
bool sameSettingValue(std::string_view a, std::string_view b);
