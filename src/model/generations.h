// The sentence generations a sensor may speak, one row each: how the record
// numbers it (rs232Version), the number people use for it, the commas of its
// status answer and the configuration version of its type screens. Every
// other part of the program asks this table instead of counting on its own.
#pragma once

#include "model/sensorrecord.h"

#include <array>
#include <optional>

struct Generation {
    int rs232Version; // as SensorRecord::rs232Version holds it
    int number;       // 2, 3 or 4, as the user and the settings file name it
    int commas;       // in a status answer
    int configVersion;
};

inline constexpr std::array<Generation, 3> kGenerations{{
    {1, 2, 4, 0},
    {2, 3, 13, 1},
    {3, 4, 19, 2},
}};

// The record's values of each generation.
inline constexpr int kRs232Generation2 = 1;
inline constexpr int kRs232Generation3 = 2;
inline constexpr int kRs232Generation4 = 3;

std::optional<Generation> generationByVersion(int rs232Version);
std::optional<Generation> generationByNumber(int number);
std::optional<Generation> generationByCommas(int commas);
// 2, 3 or 4; 0 for a record of no known generation.
int generationNumber(const SensorRecord& record);
