#include "simsentence.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace qbsim {

namespace {

constexpr std::string_view kTalker = "RV52,";
constexpr std::string_view kTypeLetters = "DTCBWSRHEXVPNQUMJKL";

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string format(const char* pattern, ...) {
    std::array<char, 512> buffer{};
    va_list args;
    va_start(args, pattern);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
    va_end(args);
    return std::string(buffer.data(), static_cast<std::size_t>(std::clamp(n, 0, 511)));
}

std::vector<std::string_view> splitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        fields.push_back(text.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A decimal field of at least `minDigits` digits and at most `maxValue`.
std::optional<int> decimalField(std::string_view field, std::size_t minDigits, long maxValue) {
    if (field.size() < minDigits || field.size() > 9 || !std::ranges::all_of(field, isDigit)) {
        return std::nullopt;
    }
    long value = 0;
    for (char c : field) {
        value = value * 10 + (c - '0');
    }
    if (value > maxValue) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// Exactly two upper-case hexadecimal digits, as "%02X" writes a byte.
std::optional<std::uint8_t> hexByteField(std::string_view field) {
    if (field.size() != 2 || hexDigit(field[0]) < 0 || hexDigit(field[1]) < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(hexDigit(field[0]) * 16 + hexDigit(field[1]));
}

// A type code: a known type letter followed by a variant digit 1 to 9.
std::optional<Measure> typeField(std::string_view field) {
    if (field.size() != 2 || kTypeLetters.find(field[0]) == std::string_view::npos ||
        field[1] < '1' || field[1] > '9') {
        return std::nullopt;
    }
    Measure m;
    m.type = field[0];
    m.variant = field[1] - '0';
    return m;
}

std::optional<int> channelField(std::string_view field) {
    return decimalField(field, 2, 255);
}
std::optional<int> serialField(std::string_view field) {
    return decimalField(field, 5, 99999);
}

std::string statusGen2(const SensorState& s) {
    return format("RV52,%02d,%s,%c,%02X", s.m[0].channel, s.swVersion.c_str(), s.code,
                  s.m[0].option);
}

std::string statusGen3(const SensorState& s) {
    const std::string reserve1 =
        isTwoChannelCode(s.code) ? format("%02d", s.m[1].channel) : s.reserve1;
    return format("RV52,%c,%05d,%s,%02d,%02X,%c,%.0f,%.2f,%.1f,%.1f,%s,%s,%s", s.code,
                  s.serialNumber, s.swVersion.c_str(), s.m[0].channel, s.m[0].option, s.batteryType,
                  s.batteryCapacity, s.batteryVoltage, s.batteryTemperature,
                  s.electronicsTemperature, reserve1.c_str(), s.reserve2.c_str(), s.spare.c_str());
}

std::string statusGen4(const SensorState& s) {
    return format("RV52,%zu,%c%d,%02d,%02X,%c%d,%02d,%02X,%05d,%s,%d,%d,%c,%.0f,%.2f,%.1f,%.1f,"
                  "%s,%s,%s",
                  s.functions.size(), s.m[0].type, s.m[0].variant, s.m[0].channel, s.m[0].option,
                  s.m[1].type, s.m[1].variant, s.m[1].channel, s.m[1].option, s.serialNumber,
                  s.swVersion.c_str(), s.fpgaFunction, s.fpgaVersion, s.batteryType,
                  s.batteryCapacity, s.batteryVoltage, s.batteryTemperature,
                  s.electronicsTemperature, s.reserve1.c_str(), s.reserve2.c_str(),
                  s.spare.c_str());
}

// "$RV52,%02d,%c,%02X*"
bool programGen2(SensorState& s, const std::vector<std::string_view>& f, ProgramField ignore) {
    if (f.size() != 3) {
        return false;
    }
    const auto channel = channelField(f[0]);
    const auto option = hexByteField(f[2]);
    if (!channel || f[1].size() != 1 || !isGen2Code(f[1][0]) || !option) {
        return false;
    }
    if (ignore != ProgramField::Channel1) {
        s.m[0].channel = *channel;
    }
    if (ignore != ProgramField::Type) {
        s.code = f[1][0];
    }
    if (ignore != ProgramField::Option) {
        s.m[0].option = s.m[1].option = *option;
    }
    return true;
}

// "$RV52,%02d,%c,%02X*", two-channel codes with ",%02d" (channel 2), Factory with ",%05d".
bool programGen3(SensorState& s, const std::vector<std::string_view>& f, ProgramField ignore) {
    if (f.size() < 3 || f.size() > 5 || f[1].size() != 1 || !isGen3Code(f[1][0])) {
        return false;
    }
    const char code = f[1][0];
    const auto channel = channelField(f[0]);
    const auto option = hexByteField(f[2]);
    std::optional<int> channel2;
    std::optional<int> serial;
    bool extrasOk = true;
    if (isTwoChannelCode(code)) {
        if (f.size() >= 4) {
            channel2 = channelField(f[3]);
            extrasOk = channel2.has_value();
        }
        if (f.size() == 5) {
            serial = serialField(f[4]);
            extrasOk = extrasOk && serial.has_value();
        }
    } else if (f.size() == 4) {
        serial = serialField(f[3]);
        extrasOk = serial.has_value();
    } else if (f.size() == 5) {
        extrasOk = false;
    }
    if (!channel || !option || !extrasOk) {
        return false;
    }
    if (ignore != ProgramField::Channel1) {
        s.m[0].channel = *channel;
    }
    if (ignore != ProgramField::Type) {
        s.code = code;
    }
    if (ignore != ProgramField::Option) {
        s.m[0].option = s.m[1].option = *option;
    }
    if (channel2 && ignore != ProgramField::Channel2) {
        s.m[1].channel = *channel2;
    }
    if (serial && ignore != ProgramField::SerialNumber) {
        s.serialNumber = *serial;
    }
    return true;
}

// "$RV52,%c%d,%02d,%02X,%c%d,%02d,%02X,%02X*" (the last field always 00), Factory with
// ",%05d".
bool programGen4(SensorState& s, const std::vector<std::string_view>& f, ProgramField ignore) {
    if (f.size() != 7 && f.size() != 8) {
        return false;
    }
    const auto type1 = typeField(f[0]);
    const auto channel1 = channelField(f[1]);
    const auto option1 = hexByteField(f[2]);
    const auto type2 = typeField(f[3]);
    const auto channel2 = channelField(f[4]);
    const auto option2 = hexByteField(f[5]);
    const auto reserved = hexByteField(f[6]);
    const auto serial = f.size() == 8 ? serialField(f[7]) : std::optional<int>{s.serialNumber};
    if (!type1 || !channel1 || !option1 || !type2 || !channel2 || !option2 || !reserved ||
        !serial) {
        return false;
    }
    if (ignore != ProgramField::Type) {
        s.m[0].type = type1->type;
        s.m[0].variant = type1->variant;
        s.m[1].type = type2->type;
        s.m[1].variant = type2->variant;
    }
    if (ignore != ProgramField::Channel1) {
        s.m[0].channel = *channel1;
    }
    if (ignore != ProgramField::Channel2) {
        s.m[1].channel = *channel2;
    }
    if (ignore != ProgramField::Option) {
        s.m[0].option = *option1;
        s.m[1].option = *option2;
    }
    if (ignore != ProgramField::SerialNumber) {
        s.serialNumber = *serial;
    }
    return true;
}

} // namespace

bool isGen2Code(char code) {
    return std::string_view("DEXTFCPLBKW").find(code) != std::string_view::npos;
}

bool isGen3Code(char code) {
    return std::string_view("BCDEXTWSRHUMJKL").find(code) != std::string_view::npos;
}

bool isTwoChannelCode(char code) {
    return std::string_view("UMJKL").find(code) != std::string_view::npos;
}

SensorState defaultState(int generation) {
    SensorState s;
    s.generation = generation;
    switch (generation) {
    case 2:
        s.code = 'C';
        s.m[0] = {'C', 1, 3, 0x01};
        s.m[1] = {'N', 1, 0, 0x01};
        s.swVersion = "2.10";
        break;
    case 3:
        s.code = 'U';
        s.m[0] = {'S', 1, 2, 0x01};
        s.m[1] = {'S', 1, 3, 0x01};
        s.serialNumber = 3021;
        s.swVersion = "1.10";
        s.batteryType = 'B';
        s.batteryCapacity = 1800.0;
        s.batteryVoltage = 3.28;
        break;
    default:
        s.generation = 4;
        s.code = 'S';
        s.m[0] = {'S', 1, 2, 0x28};
        s.m[1] = {'D', 1, 16, 0x28};
        s.serialNumber = 4711;
        s.swVersion = "1.02";
        s.fpgaFunction = 1;
        s.fpgaVersion = 2;
        s.batteryType = 'B';
        s.batteryCapacity = 2600.0;
        s.batteryVoltage = 3.31;
        s.functions = {"S1", "S2", "D1", "D2", "D3", "T1", "R1"};
        break;
    }
    return s;
}

std::uint8_t xorChecksum(std::string_view body) {
    std::uint8_t sum = 0;
    for (char c : body) {
        sum ^= static_cast<std::uint8_t>(c);
    }
    return sum;
}

std::string frameSentence(std::string_view body) {
    std::string line = "$";
    line += body;
    line += format("*%02X\r\n", xorChecksum(body));
    return line;
}

FrameCheck checkFrame(std::string_view line, std::string* body) {
    // "$" + body + "*" + two digits + "\r\n"
    if (line.size() < 6 || line.front() != '$' || !line.ends_with("\r\n")) {
        return FrameCheck::BadFrame;
    }
    const std::size_t star = line.size() - 5;
    const std::string_view text = line.substr(1, star - 1);
    if (line[star] != '*' || text.find('*') != std::string_view::npos ||
        hexDigit(line[star + 1]) < 0 || hexDigit(line[star + 2]) < 0) {
        return FrameCheck::BadFrame;
    }
    const int received = hexDigit(line[star + 1]) * 16 + hexDigit(line[star + 2]);
    if (received != xorChecksum(text)) {
        return FrameCheck::BadChecksum;
    }
    if (body != nullptr) {
        *body = std::string(text);
    }
    return FrameCheck::Ok;
}

std::string statusBody(const SensorState& state) {
    switch (state.generation) {
    case 2:
        return statusGen2(state);
    case 3:
        return statusGen3(state);
    default:
        return statusGen4(state);
    }
}

std::string functionListBody(const SensorState& state, int entries) {
    std::vector<std::string> list = state.functions;
    if (entries > 0) {
        const std::vector<std::string> source =
            list.empty() ? std::vector<std::string>{"D1"} : list;
        list.clear();
        for (int i = 0; i < entries; ++i) {
            list.push_back(source[static_cast<std::size_t>(i) % source.size()]);
        }
    }
    std::string body = format("RV52,ANS,2,%zu", list.size());
    for (const std::string& entry : list) {
        body += ',';
        body += entry;
    }
    return body;
}

Request classifyRequest(std::string_view body, int generation) {
    if (body == kTalker) {
        return Request::Status;
    }
    if (body == "RV52,REQ,2") {
        return generation == 4 ? Request::FunctionList : Request::Unknown;
    }
    return body.starts_with(kTalker) ? Request::Program : Request::Unknown;
}

bool applyProgramming(SensorState& state, std::string_view body, ProgramField ignore) {
    if (!body.starts_with(kTalker)) {
        return false;
    }
    const auto fields = splitFields(body.substr(kTalker.size()));
    SensorState next = state;
    bool ok = false;
    switch (state.generation) {
    case 2:
        ok = programGen2(next, fields, ignore);
        break;
    case 3:
        ok = programGen3(next, fields, ignore);
        break;
    default:
        ok = programGen4(next, fields, ignore);
        break;
    }
    if (ok) {
        state = next;
    }
    return ok;
}

} // namespace qbsim
