/*
 * Parses numeric sentence fields. decimalValue saturates at 32-bit limits; hexValue accepts at
 * most four digits.
 */
#include "protocol/fields.h"

#include <algorithm>
#include <limits>

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::int32_t decimalValue(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && isBlank(field[i])) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        // Capping the 64-bit sum at limit + 1 stops overflow and lets "-2147483648" survive the
        // negation, while positives clamp to 2147483647.
        value = std::min<std::int64_t>(value * 10 + (field[i] - '0'), limit + 1);
    }
    value = negative ? -value : std::min(value, limit);
    return static_cast<std::int32_t>(value);
}

std::optional<int> hexValue(std::string_view text) {
    if (text.size() > 4) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        // Below 'A' counts from '0', else from 'A'; e.g. "1F" gives 1 * 16 + 15 = 31, and empty
        // text gives 0.
        const int digit = c < 'A' ? c - '0' : c - 'A' + 10;
        value = value * 16 + digit;
    }
    return value;
}
