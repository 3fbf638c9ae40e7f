// Default settings of every supported measurement pair, kept in defaults.ini
// in the data folder (created with built-in values when missing).
#pragma once

#include "model/sensorrecord.h"
#include "reporting/fixedtext.h"
#include "reporting/notices.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kDefaultsCapacity = 36;
inline constexpr std::string_view kDefaultsFileName = "defaults.ini";

struct SensorDefault {
    char type1 = NONE;
    std::uint8_t variant1 = 1;
    char type2 = NONE;
    std::uint8_t variant2 = 1;
    FixedText<20> typeName1{};
    FixedText<20> variantName1{};
    FixedText<5> channel1{};
    FixedText<20> typeName2{};
    FixedText<20> variantName2{};
    FixedText<5> channel2{};
    FixedText<20> ledControl{};
    FixedText<25> pingControl{};
    FixedText<20> updateRate{};
    FixedText<10> ledAtStart{};
    FixedText<5> number{};
    FixedText<5> code{};
    FixedText<5> powerSave{};
};

using SensorDefaultTable = std::array<SensorDefault, kDefaultsCapacity>;

// Builds the table from defaults.ini, writing the file first when it is
// missing or empty (a notice for each section written).
int initDefaults(Notices& notices);
int getDefaultsListSize();
int readDefaultsFile(std::string_view path, SensorDefaultTable& table, Notices& notices);
void writeDefaultsFile(std::string_view path, SensorDefaultTable& table, Notices& notices);
int getDefaultsIndex(char type1, int variant1, char type2, int variant2, int& index);
int getDefaultsTypeName(char type, int variant, std::string& typeName, std::string& variantName);
int getDefaultType(int index, char& type1, int& variant1, char& type2, int& variant2);
int getDefaultChannel1(int index, int& channel);
int getDefaultChannel2(int index, int& channel);
int getDefaultOptionByte(int index, int& option);
// The record with its pair's default settings; 1, with a notice naming what
// is missing, when the table lacks them.
int setDefaultsItems(SensorRecord record, SensorRecord& result, Notices& notices);
// The table as read at start-up (tests).
const SensorDefaultTable& defaultsTable();
