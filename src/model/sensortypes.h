// The sensor type table: every known type code with its name and, per
// configuration version, the screen that says what the window shows for it.
#pragma once

#include "items/guiitem.h"
#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kSensorTypeRows = 24;
inline constexpr int kConfigVersions = 3;

struct ConfigItem {
    std::int32_t visible = 0;
    std::int32_t dimmed = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t count = 0;
    std::array<RingEntry, kRingEntries> entries{};
};

struct SensorTypeConfig {
    std::int32_t notDefined = 1;
    std::array<ConfigItem, kGuiItemCount> items{};
};

struct SensorType {
    char type = 'Q';
    std::uint8_t variant = 1;
    FixedText<42> name{};
    std::array<SensorTypeConfig, kConfigVersions> config{};
};

using SensorTypeTable = std::array<SensorType, kSensorTypeRows>;

int initSensorTypes(SensorTypeTable*& table);
int getSensorTypeListSize();
int getSensorTypeListIndex(char type, int variant, int& index);
int getSensorName(char type, int variant, std::string& name);
int getSensorNameByIndex(int index, std::string& name);
int getSensorType(char type, int variant, std::string& codeText);
int getSensorTypeByIndex(int index, std::string& codeText);
int getConfigVersion(int rs232Version);
// The row table itself (read-only use by the configuration rules).
const SensorTypeTable& sensorTypeTable();
