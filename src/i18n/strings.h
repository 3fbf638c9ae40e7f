// The string table: numbered messages and headings, fetched by identifier at
// the moment of use so that a change of language takes effect at once.
#pragma once

#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kStringTableCapacity = 40;
inline constexpr int kStringTextSize = 600;

struct StringItem {
    std::int32_t id = 0;
    FixedText<kStringTextSize> text{};
};

struct StringTable {
    std::array<StringItem, kStringTableCapacity> items{};
    std::int32_t count = 0;
};

// Identifiers of the string items.
enum StringId : int {
    STR_OPEN_COM_PORT = 0,
    STR_CLOSE_COM_PORT = 1,
    STR_WAKING_UP_SENSOR = 2,
    STR_READING_SENSOR = 3,
    STR_PROGRAMMING_SENSOR = 4,
    STR_DESCRIPTION = 5,
    STR_ACTION = 6,
    STR_INFORMATION = 7,
    STR_ERROR = 8,
    STR_COMMUNICATION_ERROR = 9,
    STR_PROGRAMMING_ERROR = 10,
    STR_ERROR_NOT_DEFINED = 11,
    STR_ERROR_READING_SENSOR = 12,
    STR_CHECK_CABLE = 13,
    STR_CHECK_BATTERY = 14,
    STR_CHECK_WATER_SWITCH = 15,
    STR_ERROR_OPEN_PORT = 16,
    STR_CHECK_PORT_IN_USE = 17,
    STR_ERROR_INVALID_PORT = 18,
    STR_CHECK_PORT_AVAILABLE = 19,
    STR_SAME_CHANNELS_REFUSED = 20,
    STR_INVALID_COMBINATION = 21,
    STR_WARNING = 22,
    STR_CREATED_INI_FILE = 23,
    STR_SAME_CHANNELS_WARNING = 24,
    STR_NO_HELP_FILE = 25,
    STR_SENSOR_TYPE_WARNING = 26,
    STR_KD318_WARNING = 27,
    STR_GEOMETRY_PROTOTYPE = 28,
    STR_SENSOR_SW_VERSION = 29,
    STR_ELECTRONICS_TEMPERATURE = 30,
    STR_OPTION_BYTE = 31,
    STR_BATTERY = 32,
    STR_BATTERY_VOLTAGE = 33,
    STR_BATTERY_TEMPERATURE = 34,
    STR_BATTERY_TYPE = 35,
    STR_RESERVE = 36,
    STR_FILE_NAME = 37,
};

int initStrings(StringTable*& table);
int getStringsListSize();
// Copies the text of item `id`; 0, or 2 (error recorded, destination untouched).
int getStringItemText(int id, std::string& destination);
int setStringItemText(int id, std::string_view text);
