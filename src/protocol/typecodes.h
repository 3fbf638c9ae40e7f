// Conversions between the one-letter sensor codes of sentence generations 2
// and 3 and the record's per-measurement type letters and variants.
#pragma once

#include "model/sensorrecord.h"

#include <string_view>

// Generation-2 codes.
inline constexpr char V2_DEPTH_300M_FAST = 'D';
inline constexpr char V2_DEPTH_600M_FAST = 'E';
inline constexpr char V2_DEPTH_1000M_FAST = 'X';
inline constexpr char V2_TEMPERATURE_FAST = 'T';
inline constexpr char V2_CATCH_FAST = 'F';
inline constexpr char V2_CATCH_NORMAL = 'C';
inline constexpr char V2_CATCH_SLOW = 'P';
inline constexpr char V2_BOTTOM_CONTACT_FAST = 'L';
inline constexpr char V2_BOTTOM_CONTACT_NORMAL = 'B';
inline constexpr char V2_BOTTOM_CONTACT_SLOW = 'K';
inline constexpr char V2_CATCH_KD318_NORMAL = 'W';

int convertFromVer2SensorType(char code, SensorRecord& record);
// 1 for a record that generation 2 cannot carry (two measurements, or a type
// without a generation-2 code): the caller shows the box below.
int convertToVer2SensorType(SensorRecord& record);
inline constexpr std::string_view kIllegalVer2Title = "CRITICAL ERROR";
inline constexpr std::string_view kIllegalVer2Message =
    "Illegal sensor combination in convertToVer2SensorType() !";
int convertFromVer3SensorType(char code, SensorRecord& record);
int convertToVer3SensorType(SensorRecord& record);
