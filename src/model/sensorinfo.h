// The sensor information blocks that a read writes to the debug log after
// decoding a status answer: general, FPGA (not for generation 2), the two
// measurements and the battery.
#pragma once

#include "model/sensorrecord.h"

#include <string>
#include <string_view>

inline constexpr std::string_view kNiCd = "NiCd";
inline constexpr std::string_view kLiFePO4 = "LiFePO4";

// The battery type as shown: "NiCd" for 'A', "LiFePO4" for 'B', else the letter.
std::string batteryTypeText(char type);

int showSensorGeneralInfo(const SensorRecord& record);
int showSensorFpgaInfo(const SensorRecord& record);
int showSensorTypeInfo(const SensorRecord& record, int index);
int showSensorBatteryInfo(const SensorRecord& record);

// Writes every block in order, also after one has failed, and returns the
// first failure, whose report the error record then holds.
int showSensorInformation(const SensorRecord& record, bool withFpga);
