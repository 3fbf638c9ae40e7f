// Values of the fields of a sensor sentence, read as the sensor writes them;
// shared by the link layer and the sentence decoders.
#pragma once

#include <cstdint>
#include <string_view>

// The blanks that may stand before a number.
bool isBlank(char c);
// The leading decimal part of a field: blanks, an optional sign, digits. No
// digits give 0; values beyond the 32-bit range stop at its limits.
std::int32_t decimalValue(std::string_view field);
// Value of a hexadecimal text of up to four upper-case digits. A longer text
// is reported in a message box and gives 0.
int String2Hex(std::string_view text);
