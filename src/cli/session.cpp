#include "cli/session.h"

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "link/checksum.h"
#include "link/comlink.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/configrules.h"
#include "model/defaults.h"
#include "model/profiles.h"
#include "model/verify.h"
#include "protocol/sentences.h"
#include "reporting/errorrecord.h"
#include "settings/setup.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kHighestPort = 50;

std::string errorLine() {
    std::string text = errorGetDescription();
    const std::string function = errorGetFunction();
    if (!function.empty()) {
        text += " in " + function;
    }
    return text;
}

fs::path canonicalOf(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::canonical(path, ec);
    return ec ? fs::path{} : result;
}

// Whether the link's last failure was an answer, the status or the function
// list, whose checksum did not match: it came, but not as it was sent.
bool answerGarbled() {
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    return group == ERROR_GROUP_SERIAL && status == CHECKSUM_MISMATCH;
}

bool answerTooSlow() {
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    return group == ERROR_GROUP_SERIAL && type == kErrorTypeAnswerTooSlow;
}

// The comparison as the error record keeps it, with plain line ends.
std::string comparisonText() {
    std::string report = errorGetAction();
    std::string out;
    for (std::size_t i = 0; i < report.size(); ++i) {
        if (report[i] == '\n' && i + 1 < report.size() && report[i + 1] == '\r') {
            out += '\n';
            ++i;
        } else {
            out += report[i];
        }
    }
    return out;
}

} // namespace

Failure initSensorTables(int profile) {
    StringTable* strings = nullptr;
    if (initStrings(strings) != 0) {
        return {EXIT_STARTUP, "the string table cannot be built"};
    }
    SetupRecord setup;
    if (setupReadFile(kSetupFileName, setup) != 0) {
        return {EXIT_STARTUP, "the setup file in " + setupDataFolder().string() +
                                  " cannot be read: " + errorLine()};
    }
    SensorTypeTable* types = nullptr;
    initSensorTypes(types);
    if (initDefaults() != 0) {
        return {EXIT_STARTUP, "the defaults file in " + setupDataFolder().string() +
                                  " cannot be read or written: " + errorLine()};
    }
    // The English ring labels name the values of the settings.
    if (makeLanguageItemList(nullptr) != 0) {
        return {EXIT_STARTUP, "the language tables cannot be built"};
    }
    initProfiles(profile < 0 ? setup.profile : profile, nullptr);
    return {};
}

Failure resolvePort(const std::string& text, int& port) {
    std::string number = text;
    if (number.size() > 3 && (number.rfind("COM", 0) == 0 || number.rfind("com", 0) == 0)) {
        number = number.substr(3);
    }
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
        port = number.size() > 3 ? 0 : std::stoi(number);
        if (port < 1 || port > kHighestPort) {
            return {EXIT_USAGE, "port " + text + ": port numbers run from 1 to 50"};
        }
        return {};
    }
    const fs::path wanted = canonicalOf(text);
    if (wanted.empty()) {
        return {EXIT_PORT, "port " + text +
                               ": no such device; check the cable's adapter is "
                               "plugged in (qb-sensor ports lists the ports)"};
    }
    for (int n = 1; n <= kHighestPort; ++n) {
        if (canonicalOf(comPortDevicePath(n)) == wanted) {
            port = n;
            return {};
        }
    }
    return {EXIT_PORT, "port " + text + ": no port number leads to this device; link it as " +
                           (setupDataFolder() / "ports" / "COM<n>").string()};
}

std::string portName(int port) {
    return "COM" + std::to_string(port) + " (" + comPortDevicePath(port).string() + ")";
}

Session::Session(int port) : port_(port), name_(portName(port)) {}

Session::~Session() {
    close();
}

void Session::close() {
    if (open_) {
        uartClose(port_);
        open_ = false;
    }
}

Failure Session::linkFailure(int code, const std::string& what, const std::string& check) const {
    if (errorGetStatus() == kRs232DeviceGone) {
        return {EXIT_PORT, name_ + ": the device has gone (unplugged, or its driver closed it); "
                                   "check the cable's adapter and its plug"};
    }
    return {code, name_ + ": " + what + " (" + errorLine() + "); " + check};
}

Failure Session::open() {
    // The device is named as it was when opened: once it has gone, its link
    // in ports/ may have gone with it.
    const std::string opening = portName(port_);
    if (uartOpen(port_, kLinkBaudRate) != 0) {
        switch (errorGetStatus()) {
        case kRs232PortInUse:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that no other program (the window) uses it");
        case kRs232PermissionDenied:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that you are in the group owning the device (dialout)");
        default:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that the port exists (qb-sensor ports)");
        }
    }
    open_ = true;
    name_ = opening;
    device_ = comPortDevicePath(port_);
    return {};
}

Failure Session::reopen() {
    // Once a link in ports/ has gone, the port's number leads to the
    // built-in device name: that is another device, not this one come back.
    if (comPortDevicePath(port_) != device_) {
        return {EXIT_PORT, name_ + ": not back yet"};
    }
    return open();
}

Failure Session::wake(const std::function<void(int)>& progress) {
    const int r = comWakeup(
        port_,
        [&progress](int percent) {
            if (progress) {
                progress(percent);
            }
        },
        [](double seconds) {
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        });
    if (r != 0) {
        return linkFailure(EXIT_NO_SENSOR, "the wake-up could not be sent",
                           "check the cable and the port");
    }
    return {};
}

Failure Session::read(SensorRecord& record, SensorTypeConfig& config) {
    std::string request(kStatusRequest);
    ExchangeStage failedAt = ExchangeStage::Send;
    const int r = comExchange(port_, request, record,
                              [&failedAt](ExchangeStage stage, int) { failedAt = stage; });
    if (r != 0) {
        if (answerTooSlow()) {
            return linkFailure(EXIT_NO_SENSOR, "the sensor's answer came too slowly",
                               "check the cable and the battery; try again");
        }
        if (answerGarbled()) {
            return linkFailure(EXIT_NO_SENSOR, "the sensor's answer was garbled",
                               "check the cable and its plugs and keep it away from "
                               "interference (motors, radio transmitters); try again");
        }
        if (failedAt == ExchangeStage::Receive) {
            return linkFailure(EXIT_NO_SENSOR, "the sensor does not answer",
                               "check the special cable, the battery and the water switch");
        }
        return linkFailure(EXIT_NO_SENSOR, "the sensor's answer cannot be read",
                           "check the cable; try again");
    }
    const int c = getSensorTypeConfig(record, config);
    if (c == -1) {
        return {EXIT_REFUSED, name_ + ": a symmetry prototype that must be converted to a geometry "
                                      "sensor; use the window for it"};
    }
    if (c != 0) {
        return {EXIT_NO_SENSOR, name_ + ": the sensor's type is not known (" + errorLine() + ")"};
    }
    return {};
}

Failure Session::program(const SensorRecord& toProgram, SensorRecord& readBack,
                         std::string* sentSentence) {
    if (channelsRefused(toProgram)) {
        return {EXIT_REFUSED, name_ + ": channels can not be programmed with same numbers; choose "
                                      "another channel for one of the measurements"};
    }
    std::string sentence;
    if (comCreateProgramString(toProgram, sentence) != 0) {
        return {EXIT_REFUSED,
                name_ + ": invalid combination of sensor measurements (" + errorLine() + ")"};
    }
    if (sentSentence != nullptr) {
        *sentSentence = sentence;
    }
    readBack = toProgram;
    const int r = comExchange(port_, sentence, readBack, [](ExchangeStage, int) {});
    if (r != 0) {
        return linkFailure(EXIT_NO_SENSOR, "no valid answer to the programming sentence",
                           "check the cable and the battery, then read the sensor");
    }
    if (compareSensors(toProgram, readBack) != 0) {
        return {EXIT_VERIFY, name_ +
                                 ": the read-back differs from what was sent; the sensor may "
                                 "not accept this setting\n" +
                                 comparisonText()};
    }
    auto config = std::make_unique<SensorTypeConfig>();
    if (getSensorTypeConfig(readBack, *config) != 0) {
        return {EXIT_VERIFY, name_ + ": the read-back's type is not known (" + errorLine() + ")"};
    }
    return {};
}
