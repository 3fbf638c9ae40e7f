// Checksum and framing of "$...*hh\r\n" sentences: XOR of the bytes between
// '$' and '*', written as two upper-case hexadecimal digits.
//
// Results: 0 success, 2 checksum mismatch, 3 no '$', 4 no '*'.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int CHECKSUM_OK = 0;
inline constexpr int CHECKSUM_MISMATCH = 2;
inline constexpr int CHECKSUM_NO_DOLLAR = 3;
inline constexpr int CHECKSUM_NO_STAR = 4;

// Appends the two checksum digits, "\r" and "\n" to a sentence ending in '*'.
int checksumAdd(std::string& sentence);
int checksumCalc(std::string_view line, std::uint8_t& checksum);
int checksumControl(std::string_view line, std::uint8_t& received, std::uint8_t& calculated);
int checkBuffer(int index, int length, char character);
