#include "model/softwareversion.h"

#include "reporting/debuglog.h"

#include <array>
#include <charconv>
#include <string>
#include <system_error>

namespace {

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

struct VersionNumber {
    double value = 0.0;
    bool converted = false;
};

// The number at the start of a version text, read as strtod reads it in the
// "C" locale (leading white space, a sign, decimal or 0x-hexadecimal digits,
// the rest of the text ignored) but independent of the process locale, whose
// decimal comma would otherwise cut "0.05" to 0. A text without digits, or a
// number out of the range of a double, is a conversion error and reads as 0.
VersionNumber convertVersion(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isCSpace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view digits = text.substr(pos);
    if (digits.empty() || digits.front() == '-' || digits.front() == '+') {
        return {};
    }
    const char* const end = digits.data() + digits.size();
    double value = 0.0;
    std::from_chars_result parsed{digits.data(), std::errc::invalid_argument};
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
        digits[2] != '-' && digits[2] != '+') {
        parsed = std::from_chars(digits.data() + 2, end, value, std::chars_format::hex);
    }
    if (parsed.ec == std::errc::invalid_argument) {
        parsed = std::from_chars(digits.data(), end, value, std::chars_format::general);
    }
    if (parsed.ec != std::errc{}) {
        return {};
    }
    return {negative ? -value : value, true};
}

// "%f" of the C locale: six decimals and a decimal point.
std::string fixedSix(double value) {
    std::array<char, 400> text{};
    const auto written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, 6);
    return std::string(text.data(), written.ptr);
}

} // namespace

double readVersion(const SensorRecord& record) {
    const std::string_view text = textOf(record.swVersion);
    const VersionNumber version = convertVersion(text);
    if (version.converted) {
        printDebug("Double : " + fixedSix(version.value));
    } else {
        printDebug("SW version : " + std::string(text));
    }
    return version.value;
}
