// Configuration rules: from a sensor record, the merged screen of its two
// measurements, adjusted for hardware recognised by its software version.
#pragma once

#include "model/sensorrecord.h"
#include "model/sensortypes.h"
#include "reporting/notices.h"

#include <array>
#include <cstdint>
#include <string_view>

struct FunctionList {
    std::uint8_t functionCount = 0;
    std::array<char, MAX_FUNCTIONS> functionType{};
    std::array<char, MAX_FUNCTIONS> functionVariant{};
};

// 0 filled; -1 filled and the record rewritten to the geometry
// configuration (a notice tells the user); 1 type not in the table; 2 no
// configuration in this version.
int getSensorTypeConfig(SensorRecord& record, SensorTypeConfig& result, Notices& notices);
void setSensorTypes(FunctionList functionList, SensorTypeConfig& result);
int setSensorTypeConfigError(std::string_view functionText, char type, int variant,
                             int configVersion);
int checkIfRvSensorV204(const SensorRecord& record);
int checkIfHeightDepthMk1(const SensorRecord& record);
int checkIfTwinSpreadMk1(const SensorRecord& record);
int checkIfSymmetry(const SensorRecord& record);
