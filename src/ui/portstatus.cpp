/*
 * Keeps what the status line shows in one file-level record and renders that record into text
 * whenever asked. Each statusShow function updates the record and then calls statusRefresh, which
 * writes the rendered line only once panelHandle is positive. Texts are fetched through
 * getWindowText at each render, so a language change needs nothing more than another refresh. Port
 * labels, the missing-port label and failure hints share the "{name}" template filling and the
 * "COM<n>" plus device-path formatting.
 */
#include "ui/portstatus.h"

#include "i18n/languages.h"
#include "link/rs232.h"
#include "model/generations.h"
#include "ui/panels.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"

#include <filesystem>
#include <string_view>

namespace {

struct ConnectionShown {
    int port = 0; // 0: not connected
    int serialNumber = 0;
    int generation = 0; // 0: not read yet
};
ConnectionShown shown;

// The template with each "{name}" replaced by its value.
std::string fill(std::string_view text,
                 std::initializer_list<std::pair<std::string_view, std::string>> values) {
    std::string out(text);
    for (const auto& [name, value] : values) {
        const std::string key = "{" + std::string(name) + "}";
        // The search resumes after the inserted value, so a value that contains its own key is not
        // replaced again. Names are filled in list order, so a key appearing inside an earlier
        // name's value is filled too.
        for (auto at = out.find(key); at != std::string::npos;
             at = out.find(key, at + value.size())) {
            out.replace(at, key.size(), value);
        }
    }
    return out;
}

std::filesystem::path deviceBehind(int port) {
    const std::filesystem::path device = comPortDevicePath(port);
    std::error_code ec;
    // Symbolic links are resolved to the real device. On any error, such as a missing device, the
    // unresolved path is returned instead.
    const std::filesystem::path target = std::filesystem::canonical(device, ec);
    return ec ? device : target;
}

std::string render() {
    // The first matching case wins: no port, then no generation yet, then generation 2 (which has
    // no serial), then the full line with serial and generation.
    if (shown.port == 0) {
        return std::string(getWindowText(WINDOW_NOT_CONNECTED));
    }
    if (shown.generation == 0) {
        return fill(getWindowText(WINDOW_CONNECTED), {{"port", portDescription(shown.port)}});
    }
    if (shown.generation == 2) {
        // A generation-2 answer carries no serial number.
        return fill(getWindowText(WINDOW_CONNECTED_GENERATION),
                    {{"port", portDescription(shown.port)}, {"generation", "2"}});
    }
    return fill(getWindowText(WINDOW_CONNECTED_SENSOR),
                {{"port", portDescription(shown.port)},
                 {"serial", std::to_string(shown.serialNumber)},
                 {"generation", std::to_string(shown.generation)}});
}

} // namespace

std::string portDescription(int port) {
    const std::filesystem::path device = deviceBehind(port);
    std::string text = "COM" + std::to_string(port);
    // An empty device path leaves just "COM3".
    if (!device.empty()) {
        text += " (" + device.string() + ")";
    }
    return text;
}

void statusShowNotConnected() {
    shown = {};
    statusRefresh();
}

void statusShowConnected(int port) {
    // A new port resets the serial number and generation, so a previous sensor's data is not
    // shown.
    shown = {port, 0, 0};
    statusRefresh();
}

void statusShowSensor(const SensorRecord& sensor) {
    // The port is kept. If no port is set, render still reports "not connected" despite the sensor
    // data.
    shown.serialNumber = sensor.serialNumber;
    // The record counts sentence generations 2, 3 and 4 as versions 1 to 3.
    shown.generation = generationNumber(sensor);
    statusRefresh();
}

void statusRefresh() {
    // Before the main panel exists, nothing is written, but statusText still renders the line.
    if (panelHandle > 0) {
        SetPanelStatusLine(panelHandle, render());
    }
}

std::string statusText() {
    return render();
}

void refreshPortWindowTexts() {
    SetCtrlAttribute(panelComport, COMPORT_REFRESH, CtrlAttr::LabelText,
                     getWindowText(WINDOW_PORT_REFRESH));
    SetCtrlAttribute(panelDebug, DEBUG_CLEAR, CtrlAttr::LabelText,
                     getWindowText(WINDOW_DEBUG_CLEAR));
    SetHelpWindowTexts(getWindowText(WINDOW_HELP_BACK), getWindowText(WINDOW_HELP_FORWARD),
                       getWindowText(WINDOW_HELP_CONTENTS));
    statusRefresh();
}

std::string portEntryLabel(const PortInfo& port) {
    std::string label = "COM" + std::to_string(port.number) + "  (" + port.target.string() + ")";
    if (const std::string name = byIdLabel(port); !name.empty()) {
        label += "  " + name;
    }
    if (port.state == PortState::InUse) {
        label += ", " + std::string(getWindowText(WINDOW_PORT_IN_USE));
    } else if (port.state == PortState::NoPermission) {
        label += ", " + std::string(getWindowText(WINDOW_PORT_NO_PERMISSION));
    }
    return label;
}

std::string missingPortLabel(int port) {
    const std::filesystem::path device = comPortDevicePath(port);
    std::string label = "COM" + std::to_string(port);
    if (!device.empty()) {
        label += "  (" + device.string() + ")";
    }
    return label + "  \u2014 " + std::string(getWindowText(WINDOW_PORT_MISSING));
}

std::string portFailureHint(int status, int port) {
    // Only these four statuses have a hint. Any other status returns an empty string before any
    // template is read.
    int id = -1;
    switch (status) {
    case kRs232Timeout:
        id = WINDOW_HINT_NO_ANSWER;
        break;
    case kRs232DeviceGone:
        id = WINDOW_HINT_DEVICE_GONE;
        break;
    case kRs232CannotOpenPort:
        id = WINDOW_HINT_NO_SUCH_PORT;
        break;
    case kRs232PermissionDenied:
        id = WINDOW_HINT_PERMISSION;
        break;
    default:
        return {};
    }
    return fill(getWindowText(id), {{"port", portDescription(port)}});
}
