// The in-memory image of one sensor, filled by the sentence decoders, read by
// the builders, shown and edited by the form. A plain value: copy it freely.
#pragma once

#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>

// Measurement type letters.
inline constexpr char DEPTH = 'D';
inline constexpr char TEMPERATURE = 'T';
inline constexpr char CATCH = 'C';
inline constexpr char BOTTOM_CONTACT = 'B';
inline constexpr char CATCH_KD318 = 'W';
inline constexpr char SPREAD = 'S';
inline constexpr char REMOTE = 'R';
inline constexpr char HEIGHT = 'H';
inline constexpr char HEIGHT_SE = 'E';
inline constexpr char GEOMETRY = 'X';
inline constexpr char VELOCITY = 'V';
inline constexpr char ANGLE = 'P';
inline constexpr char NONE = 'N';
inline constexpr char UNDEFINED = 'Q';
inline constexpr char TWIN_SPREAD_MK1 = 'U';
inline constexpr char SPREAD_DEPTH_MK1 = 'M';
inline constexpr char HEIGHT_DEPTH_300M_MK1 = 'J';
inline constexpr char HEIGHT_DEPTH_600M_MK1 = 'K';
inline constexpr char HEIGHT_DEPTH_1000M_MK1 = 'L';

// Option byte bit groups as the form edits them.
inline constexpr std::uint8_t OPTION_SPEED_MASK = 0x30;  // update rate / listening mode
inline constexpr std::uint8_t OPTION_LED_MASK = 0x03;    // LED control
inline constexpr std::uint8_t OPTION_PING_MASK = 0x04;   // ping control
inline constexpr std::uint8_t OPTION_SHOW_MASK = 0x08;   // show channel at start-up
inline constexpr std::uint8_t OPTION_REMOTE_MASK = 0xC0; // remote code / number

inline constexpr int MAX_FUNCTIONS = 10;

struct Measurement {
    char type = NONE;
    std::uint8_t variant = 1;
    std::uint8_t channel = 0;
    std::uint8_t option = 0;
};

struct SensorRecord {
    std::int32_t serialNumber = 0;
    FixedText<20> swVersion{};
    std::int32_t rs232Version = 0; // 1, 2, 3 = sentence generation 2, 3, 4; 0 unknown
    std::uint8_t optionByte = 0;
    FixedText<10> reserve1{};
    FixedText<10> reserve2{};
    double electronicsTemperature = 0.0;
    std::uint8_t functionCount = 0;
    std::array<char, MAX_FUNCTIONS> functionType{};
    std::array<char, MAX_FUNCTIONS> functionVariant{}; // ASCII digits, as received
    std::array<Measurement, 2> measurement{};
    char batteryType = 0;
    double batteryCapacity = 0.0;
    double batteryVoltage = 0.0;
    double batteryTemperature = 0.0;
    std::uint8_t fpgaFunction = 0;
    std::uint8_t fpgaVersion = 0;
};
