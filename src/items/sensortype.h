// The layout of the sensor type table: one row per known type code with its
// name and, per configuration version, the screen that says what the window
// shows for it. The model fills the table (model/sensortypes.h); the
// languages name its rows. The rows in use come first; the rest are marked
// with the type code kUnusedTypeRow.
#pragma once

#include "items/guiitem.h"
#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kSensorTypeRows = 24;
inline constexpr int kConfigVersions = 3;
inline constexpr char kUnusedTypeRow = 'Q';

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
    char type = kUnusedTypeRow;
    std::uint8_t variant = 1;
    FixedText<42> name{};
    std::array<SensorTypeConfig, kConfigVersions> config{};
};

using SensorTypeTable = std::array<SensorType, kSensorTypeRows>;

// The code of a row as the sentences carry it: type letter and variant digit.
inline std::string typeRowCode(const SensorType& row) {
    return {row.type, static_cast<char>('0' + row.variant)};
}
