// Values of the fields of a sensor sentence, read as the sensor writes them;
// shared by the link layer and the sentence decoders.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The blanks that may stand before a number.
bool isBlank(char c);
// The leading decimal part of a field: blanks, an optional sign, digits. No
// digits give 0; values beyond the 32-bit range stop at its limits.
std::int32_t decimalValue(std::string_view field);
// Value of a hexadecimal text of up to four upper-case digits; none for a
// longer text.
std::optional<int> hexValue(std::string_view text);
// What the window shows (and qb-sensor prints) for a longer text, which then counts as 0.
inline constexpr std::string_view kHexMessageTitle = "Error";
inline constexpr std::string_view kHexMessage =
    "Function: String2Hex()\n\rCan not convert HEX value\n\r\n\rContact Tervik as";
