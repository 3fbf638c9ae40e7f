#include "link/checksum.h"

#include <array>

namespace {

constexpr std::array<char, 16> kHexDigits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

// A checksum digit as the sensor's firmware reads it: anything up to '9'
// counts from '0', anything else from 'A'.
int digitValue(char c) {
    const int v = static_cast<signed char>(c);
    return v <= '9' ? v - '0' : v - 'A' + 10;
}

bool isChecksumDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

} // namespace

int checksumAdd(std::string& sentence) {
    if (sentence.empty() || sentence.front() != '$') {
        return CHECKSUM_NO_DOLLAR;
    }
    const std::size_t star = sentence.find('*');
    if (star == std::string::npos) {
        return CHECKSUM_NO_STAR;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < star; ++i) {
        sum ^= static_cast<std::uint8_t>(sentence[i]);
    }
    sentence += kHexDigits[sum >> 4];
    sentence += kHexDigits[sum & 0x0F];
    sentence += "\r\n";
    return CHECKSUM_OK;
}

// The first character is never counted, and '$' is skipped wherever it
// stands, so a line may start with its '$' or with one stray byte before it.
int checksumCalc(std::string_view line, std::uint8_t& checksum) {
    if (line.find('$') == std::string_view::npos) {
        return CHECKSUM_NO_DOLLAR;
    }
    if (line.find('*') == std::string_view::npos) {
        return CHECKSUM_NO_STAR;
    }
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i < line.size() && line[i] != '*'; ++i) {
        if (line[i] != '$') {
            sum ^= static_cast<std::uint8_t>(line[i]);
        }
    }
    checksum = sum;
    return CHECKSUM_OK;
}

// `received` is what the two characters after the '*' read as, for the
// caller's report. Only two upper-case hexadecimal digits can match: with
// the firmware's plain arithmetic a lower-case first digit, or a stray
// character, would otherwise slip through as some other digit.
int checksumControl(std::string_view line, std::uint8_t& received, std::uint8_t& calculated) {
    if (const int result = checksumCalc(line, calculated); result != CHECKSUM_OK) {
        return result;
    }
    const std::size_t star = line.find('*');
    // A line that ends early reads as its terminating NUL.
    const char high = star + 1 < line.size() ? line[star + 1] : '\0';
    const char low = star + 2 < line.size() ? line[star + 2] : '\0';
    received = static_cast<std::uint8_t>(digitValue(high) * 16 + digitValue(low));
    if (!isChecksumDigit(high) || !isChecksumDigit(low)) {
        return CHECKSUM_MISMATCH;
    }
    return received == calculated ? CHECKSUM_OK : CHECKSUM_MISMATCH;
}

int checkBuffer(int index, int length, char /*character*/) {
    return index >= length ? 1 : 0;
}
