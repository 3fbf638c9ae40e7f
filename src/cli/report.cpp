#include "cli/report.h"

#include "cli/changes.h"

#include <cstdio>

namespace {

std::string code(const Measurement& m) {
    return std::string(1, m.type) + std::to_string(m.variant);
}

std::string name(const Measurement& m) {
    std::string text;
    if (getSensorName(m.type, m.variant, text) != 0) {
        text = "unknown";
    }
    return text;
}

template <class... Args> std::string format(const char* fmt, Args... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, args...);
    return buffer;
}

int generation(const SensorRecord& r) {
    return r.rs232Version >= 1 && r.rs232Version <= 3 ? r.rs232Version + 1 : 0;
}

std::string functionCode(const SensorRecord& r, std::size_t i) {
    std::string text;
    for (char c : {r.functionType[i], r.functionVariant[i]}) {
        if (c != '\0') {
            text += c;
        }
    }
    return text;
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
            out += format("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string sensorText(const SensorRecord& r, const SensorTypeConfig& config,
                       const std::string& port) {
    std::string out = "port: " + port + "\n";
    out += format("generation: %d\n", generation(r));
    for (std::size_t i = 0; i < 2; ++i) {
        const Measurement& m = r.measurement[i];
        out += format("measure%zu: %s (%s), channel %d\n", i + 1, code(m).c_str(), name(m).c_str(),
                      m.channel);
    }
    out += format("option byte: 0x%02X\n", r.optionByte);
    for (const auto& [key, value] : settingsOf(r, config)) {
        if (key.rfind("measure", 0) != 0 && key.rfind("channel", 0) != 0) {
            out += key + ": " + value + "\n";
        }
    }
    out += format("serial: %d\n", r.serialNumber);
    out += "software: " + std::string(textOf(r.swVersion)) + "\n";
    if (r.rs232Version == 3) {
        out += format("fpga: function %d, version %d\n", r.fpgaFunction, r.fpgaVersion);
        std::string list;
        for (std::size_t i = 0; i < r.functionCount && i < MAX_FUNCTIONS; ++i) {
            list += (list.empty() ? "" : " ") + functionCode(r, i);
        }
        out += "functions: " + list + "\n";
    }
    out += format("battery: %c, %.0f mAh, %.2f V, %.1f C\n", r.batteryType ? r.batteryType : '-',
                  r.batteryCapacity, r.batteryVoltage, r.batteryTemperature);
    out += format("electronics temperature: %.1f C\n", r.electronicsTemperature);
    return out;
}

std::string sensorJson(const SensorRecord& r, const SensorTypeConfig& config,
                       const std::string& port) {
    std::string out = "{";
    out += "\"port\":" + jsonString(port);
    out += format(",\"generation\":%d", generation(r));
    out += ",\"measurements\":[";
    for (std::size_t i = 0; i < 2; ++i) {
        const Measurement& m = r.measurement[i];
        out += (i ? "," : "") + std::string("{\"type\":") + jsonString(code(m)) +
               ",\"name\":" + jsonString(name(m)) + format(",\"channel\":%d}", m.channel);
    }
    out += format("],\"option_byte\":%d", r.optionByte);
    out += ",\"settings\":{";
    bool first = true;
    for (const auto& [key, value] : settingsOf(r, config)) {
        out += (first ? "" : ",") + jsonString(key) + ":" + jsonString(value);
        first = false;
    }
    out += format("},\"serial\":%d", r.serialNumber);
    out += ",\"software\":" + jsonString(std::string(textOf(r.swVersion)));
    if (r.rs232Version == 3) {
        out += format(",\"fpga\":{\"function\":%d,\"version\":%d}", r.fpgaFunction, r.fpgaVersion);
    } else {
        out += ",\"fpga\":null";
    }
    out += ",\"functions\":[";
    for (std::size_t i = 0; i < r.functionCount && i < MAX_FUNCTIONS; ++i) {
        out += (i ? "," : "") + jsonString(functionCode(r, i));
    }
    out += "],\"battery\":{\"type\":" +
           jsonString(r.batteryType ? std::string(1, r.batteryType) : std::string()) +
           format(",\"capacity_mah\":%.0f,\"voltage_v\":%.2f,\"temperature_c\":%.1f}",
                  r.batteryCapacity, r.batteryVoltage, r.batteryTemperature);
    out += format(",\"electronics_temperature_c\":%.1f}", r.electronicsTemperature);
    return out + "\n";
}
