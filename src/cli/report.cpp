/*
 * Builds the two forms of the `read` output from a decoded SensorRecord, its type config and the
 * port name: text lines, or one JSON object on one line. Both forms use the same rs232Version
 * checks to decide which fields the sentence carries. Generation 2 lacks the serial number, the
 * battery, the electronics temperature and the second channel. Only generation 4 adds the FPGA and
 * the function list. The text leaves fields that are not carried out, while the JSON writes null
 * for them, so its keys are the same for every generation.
 */
#include "cli/report.h"

#include "cli/changes.h"
#include "model/generations.h"
#include "reporting/textformat.h"

#include <string_view>

namespace {

std::string code(const Measurement& m) {
    // The type character followed by the variant number, e.g. type 'D' with variant 1 gives "D1".
    return std::string(1, m.type) + std::to_string(m.variant);
}

std::string name(const Measurement& m) {
    std::string text;
    // A nonzero return replaces whatever getSensorName left in text with "unknown".
    if (getSensorName(m.type, m.variant, text) != 0) {
        text = "unknown";
    }
    return text;
}

// Generation 2 sends one channel, the software version, the type code and
// the option byte. The decoder fills the serial number, the battery and the
// electronics temperature with stand-ins, and leaves the second channel alone.
bool carriesSerialAndBattery(const SensorRecord& r) {
    // True for every version except generation 2.
    return r.rs232Version != kRs232Generation2;
}

bool carriesChannel(const SensorRecord& r, std::size_t measurement) {
    // The first measurement always has a channel; the second has one only outside generation 2.
    return measurement == 0 || r.rs232Version != kRs232Generation2;
}

std::string functionCode(const SensorRecord& r, std::size_t i) {
    std::string text;
    for (char c : {r.functionType[i], r.functionVariant[i]}) {
        // Zero characters are skipped, so a function whose variant is '\0' yields just its type
        // letter, and one with both zero yields "".
        if (c != '\0') {
            text += c;
        }
    }
    return text;
}

// The function list's codes, each passed through `as` and joined by `separator`.
template <class As>
std::string functionList(const SensorRecord& r, std::string_view separator, As as) {
    std::string list;
    // Stops at MAX_FUNCTIONS even when functionCount is larger, so the loop stays inside the
    // function arrays.
    for (std::size_t i = 0; i < r.functionCount && i < MAX_FUNCTIONS; ++i) {
        // The separator goes only before the second and later codes.
        list += (i ? std::string(separator) : std::string()) + as(functionCode(r, i));
    }
    return list;
}

// A number of the record as JSON, or null when the sentence does not carry it.
std::string jsonNumber(bool carried, const char* format, double value) {
    return carried ? formatText(format, value) : "null";
}

std::string jsonInteger(bool carried, long value) {
    return carried ? std::to_string(value) : "null";
}

// Channels are numbers; the other settings are the names --set takes, also
// those that look like numbers (vimbo's "1").
std::string jsonSetting(const std::string& key, const std::string& value) {
    // Only digit-only values of channel1 or channel2 go out unquoted: channel1 "12" gives 12,
    // while an empty or "1a" channel, and vimbo "1", stay JSON strings.
    const bool number = (key == "channel1" || key == "channel2") && !value.empty() &&
                        value.find_first_not_of("0123456789") == std::string::npos;
    return jsonString(key) + ":" + (number ? value : jsonString(value));
}

std::string jsonBattery(const SensorRecord& r) {
    const bool carried = carriesSerialAndBattery(r);
    // null when not carried, "" when batteryType is the zero character, otherwise a one-character
    // string.
    const std::string type =
        !carried ? "null"
                 : jsonString(r.batteryType ? std::string(1, r.batteryType) : std::string());
    return "{\"type\":" + type +
           ",\"capacity_mah\":" + jsonNumber(carried, "%.0f", r.batteryCapacity) +
           ",\"voltage_v\":" + jsonNumber(carried, "%.2f", r.batteryVoltage) +
           ",\"temperature_c\":" + jsonNumber(carried, "%.1f", r.batteryTemperature) + "}";
}

} // namespace

std::string typeCodes(const SensorRecord& r) {
    return code(r.measurement[0]) + "+" + code(r.measurement[1]);
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += formatText("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string sensorText(const SensorRecord& r, const SensorTypeConfig& config,
                       const std::string& port) {
    std::string out = "port: " + port + "\n";
    out += formatText("generation: %d\n", generationNumber(r));
    for (std::size_t i = 0; i < 2; ++i) {
        const Measurement& m = r.measurement[i];
        out += formatText("measure%zu: %s (%s)", i + 1, code(m).c_str(), name(m).c_str());
        // For generation 2 the second measurement's line ends without a channel.
        out += carriesChannel(r, i) ? formatText(", channel %d\n", m.channel) : "\n";
    }
    out += formatText("option byte: 0x%02X\n", r.optionByte);
    for (const auto& [key, value] : settingsOf(r, config)) {
        // rfind(prefix, 0) == 0 tests for a prefix; measure and channel keys are skipped because
        // the lines above already print them.
        if (key.rfind("measure", 0) != 0 && key.rfind("channel", 0) != 0) {
            out += key + ": " + value + "\n";
        }
    }
    if (carriesSerialAndBattery(r)) {
        out += formatText("serial: %d\n", r.serialNumber);
    }
    out += "software: " + std::string(textOf(r.swVersion)) + "\n";
    // The FPGA and the function list are printed only for generation 4.
    if (r.rs232Version == kRs232Generation4) {
        out += formatText("fpga: function %d, version %d\n", r.fpgaFunction, r.fpgaVersion);
        out += "functions: " + functionList(r, " ", [](const std::string& c) { return c; }) + "\n";
    }
    if (carriesSerialAndBattery(r)) {
        out += formatText("battery: %c, %.0f mAh, %.2f V, %.1f C\n",
                          r.batteryType ? r.batteryType : '-', r.batteryCapacity, r.batteryVoltage,
                          r.batteryTemperature);
        out += formatText("electronics temperature: %.1f C\n", r.electronicsTemperature);
    }
    return out;
}

std::string sensorJson(const SensorRecord& r, const SensorTypeConfig& config,
                       const std::string& port) {
    std::string out = "{\"schema\":1";
    out += ",\"port\":" + jsonString(port);
    out += formatText(",\"generation\":%d", generationNumber(r));
    out += ",\"measurements\":[";
    for (std::size_t i = 0; i < 2; ++i) {
        const Measurement& m = r.measurement[i];
        out += (i ? "," : "") + std::string("{\"type\":") + jsonString(code(m)) +
               ",\"name\":" + jsonString(name(m)) +
               ",\"channel\":" + jsonInteger(carriesChannel(r, i), m.channel) + "}";
    }
    // The option byte is decimal in JSON, while the text form prints it as two hex digits.
    out += formatText("],\"option_byte\":%d", r.optionByte);
    out += ",\"settings\":{";
    bool first = true;
    for (const auto& [key, value] : settingsOf(r, config)) {
        // first puts a comma only between entries, so an empty settings list gives {}.
        out += (first ? "" : ",") + jsonSetting(key, value);
        first = false;
    }
    out += "},\"serial\":" + jsonInteger(carriesSerialAndBattery(r), r.serialNumber);
    out += ",\"software\":" + jsonString(std::string(textOf(r.swVersion)));
    if (r.rs232Version == kRs232Generation4) {
        out +=
            formatText(",\"fpga\":{\"function\":%d,\"version\":%d}", r.fpgaFunction, r.fpgaVersion);
        out += ",\"functions\":[" +
               functionList(r, ",", [](const std::string& c) { return jsonString(c); }) + "]";
    } else {
        // Explicit nulls keep the fpga and functions keys present for generations other than 4.
        out += ",\"fpga\":null,\"functions\":null";
    }
    out += ",\"battery\":" + jsonBattery(r);
    out += ",\"electronics_temperature_c\":" +
           jsonNumber(carriesSerialAndBattery(r), "%.1f", r.electronicsTemperature) + "}";
    // The trailing newline ends the one-line object.
    return out + "\n";
}
