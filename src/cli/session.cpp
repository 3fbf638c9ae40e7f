/*
 * Sets up the command line's access to a sensor and wraps one serial session with it.
 * initSensorTables must run first: it builds the string table, reads the setup file, loads the
 * sensor types, the defaults and the language lists, and picks the profile. resolvePort turns the
 * user's port text into a number from 1 to 50. Session then drives the link for that port through
 * open, wake and either read or program. Each step returns a Failure that carries an exit code and
 * one line naming the port, built from the link's outcome and error record.
 */
#include "cli/session.h"

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "link/checksum.h"
#include "link/comlink.h"
#include "link/linksession.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/configrules.h"
#include "model/defaults.h"
#include "model/generations.h"
#include "model/profiles.h"
#include "model/verify.h"
#include "protocol/fields.h"
#include "protocol/sentences.h"
#include "protocol/typecodes.h"
#include "reporting/errorrecord.h"
#include "reporting/popups.h"
#include "settings/setup.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kHighestPort = 50;

// The description, followed by " in <function>" only when the record names a function.
std::string errorLine(const ErrorRecord& error) {
    std::string text(textOf(error.description));
    if (const std::string_view function = textOf(error.function); !function.empty()) {
        text += " in " + std::string(function);
    }
    return text;
}

std::string errorLine() {
    return errorLine(recordOf(errorSnapshot()));
}

// Any error gives an empty path, which callers treat as no such device.
fs::path canonicalOf(const fs::path& path) {
    std::error_code ec;
    fs::path result = fs::canonical(path, ec);
    return ec ? fs::path{} : result;
}

// The comparison as the error record keeps it, with plain line ends.
std::string comparisonText(const ErrorRecord& error) {
    const std::string_view report = textOf(error.action);
    std::string out;
    for (std::size_t i = 0; i < report.size(); ++i) {
        // Each "\n\r" pair becomes "\n", e.g. "a\n\rb" gives "a\nb"; a lone '\r' or a "\r\n" pair
        // is copied unchanged.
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

// Every step that fails ends at once with EXIT_STARTUP, and the later tables are left unbuilt.
Failure initSensorTables(int& profile) {
    StringTable* strings = nullptr;
    if (initStrings(strings) != 0) {
        return {EXIT_STARTUP, "the string table cannot be built"};
    }
    SetupRecord setup;
    if (showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, setup, n); }) != 0) {
        return {EXIT_STARTUP, "the setup file in " + setupDataFolder().string() +
                                  " cannot be read: " + errorLine()};
    }
    SensorTypeTable* types = nullptr;
    initSensorTypes(types);
    if (showingNotices([](Notices& n) { return initDefaults(n); }) != 0) {
        return {EXIT_STARTUP, "the defaults file in " + setupDataFolder().string() +
                                  " cannot be read or written: " + errorLine()};
    }
    // The English ring labels name the values of the settings.
    if (makeLanguageItemList(nullptr) != 0) {
        return {EXIT_STARTUP, "the language tables cannot be built"};
    }
    // A negative profile means none was given: the setup file's profile is used when it is a valid
    // one, otherwise PROFILE_USER.
    if (profile < 0) {
        profile = isProfile(setup.profile) ? setup.profile : PROFILE_USER;
    }
    return {};
}

Failure resolvePort(const std::string& text, int& port) {
    std::string number = text;
    // The prefix is stripped only when something follows it and only in all upper or all lower
    // case, so "COM" alone or "Com7" goes on to the device-path branch.
    if (number.size() > 3 && (number.rfind("COM", 0) == 0 || number.rfind("com", 0) == 0)) {
        number = number.substr(3);
    }
    if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos) {
        // More than three digits give 0, which the range check refuses and which keeps stoi from
        // overflowing: "COM7" gives 7, "051" gives 51 and is refused, "0007" gives 0 and is
        // refused.
        port = number.size() > 3 ? 0 : std::stoi(number);
        if (port < 1 || port > kHighestPort) {
            return {EXIT_USAGE, "port " + text + ": port numbers run from 1 to 50"};
        }
        return {};
    }
    // Text that is not a port number is taken as a device path and resolved through any links.
    const fs::path wanted = canonicalOf(text);
    if (wanted.empty()) {
        return {EXIT_PORT, "port " + text +
                               ": no such device; check the cable's adapter is "
                               "plugged in (qb-sensor ports lists the ports)"};
    }
    for (int n = 1; n <= kHighestPort; ++n) {
        // wanted is non-empty here, so a port whose device path does not resolve (empty) can never
        // match it.
        if (canonicalOf(comPortDevicePath(n)) == wanted) {
            port = n;
            return {};
        }
    }
    return {EXIT_PORT, "port " + text + ": no port number leads to this device; link it as " +
                           (setupDataFolder() / "ports" / "COM<n>").string()};
}

std::string portName(int port) {
    // E.g. port 3 gives "COM3 (" plus that port's device path and ")".
    return "COM" + std::to_string(port) + " (" + comPortDevicePath(port).string() + ")";
}

Session::Session(int port, int profile) : link_(port, profile), name_(portName(port)) {}

Session::~Session() {
    close();
}

void Session::close() {
    link_.close();
}

// A device that has gone overrides the given code and wording with EXIT_PORT and the unplugged
// message.
Failure Session::linkFailure(int code, const std::string& what, const std::string& check) const {
    if (link_.outcome() == LinkOutcome::DeviceGone) {
        return {EXIT_PORT, name_ + ": the device has gone (unplugged, or its driver closed it); "
                                   "check the cable's adapter and its plug"};
    }
    return {code, name_ + ": " + what + " (" + errorLine(link_.error()) + "); " + check};
}

Failure Session::open() {
    // The device is named as it was when opened: once it has gone, its link
    // in ports/ may have gone with it.
    const std::string opening = portName(port());
    if (link_.open() != 0) {
        switch (link_.outcome()) {
        case LinkOutcome::PortInUse:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that no other program (the window) uses it");
        case LinkOutcome::PermissionDenied:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that you are in the group owning the device (dialout)");
        default:
            return linkFailure(EXIT_PORT, "cannot open the port",
                               "check that the port exists (qb-sensor ports)");
        }
    }
    // name_ and device_ change only after a successful open; reopen later compares device_ with
    // the port's current path.
    name_ = opening;
    device_ = comPortDevicePath(port());
    return {};
}

Failure Session::reopen() {
    // Once a link in ports/ has gone, the port's number leads to the
    // built-in device name: that is another device, not this one come back.
    if (comPortDevicePath(port()) != device_) {
        return {EXIT_PORT, name_ + ": not back yet"};
    }
    return open();
}

Failure Session::wake(const std::function<void(int)>& progress) {
    // The progress wrapper lets callers pass an empty function; the sleep callback makes the
    // link's waits block this thread.
    const int r = link_.wakeup(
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

int Session::exchange(std::string& sentence, SensorRecord& record) {
    const int r = link_.exchange(sentence, record);
    // The notes are checked after every exchange, failed or not; the popup does not change the
    // result that is returned.
    if (link_.notes().optionNotHex) {
        reportPopup(kHexMessageTitle, kHexMessage);
    }
    return r;
}

Failure Session::read(SensorRecord& record, SensorTypeConfig& config) {
    const ErrorScope scope(error_);
    std::string request(kStatusRequest);
    if (exchange(request, record) != 0) {
        switch (link_.outcome()) {
        case LinkOutcome::TooSlow:
            return linkFailure(EXIT_NO_SENSOR, "the sensor's answer came too slowly",
                               "check the cable and the battery; try again");
        case LinkOutcome::Garbled:
            return linkFailure(EXIT_NO_SENSOR, "the sensor's answer was garbled",
                               "check the cable and its plugs and keep it away from "
                               "interference (motors, radio transmitters); try again");
        case LinkOutcome::NoAnswer:
            return linkFailure(EXIT_NO_SENSOR, "the sensor does not answer",
                               "check the special cable, the battery and the water switch");
        default:
            return linkFailure(EXIT_NO_SENSOR, "the sensor's answer cannot be read",
                               "check the cable; try again");
        }
    }
    // getSensorTypeConfig's -1 is told apart from other failures: -1 refuses a symmetry prototype,
    // and any other nonzero value means an unknown type.
    const int c =
        showingNotices([&](Notices& n) { return getSensorTypeConfig(record, config, n); });
    if (c == -1) {
        return {EXIT_REFUSED, name_ + ": a symmetry prototype that must be converted to a geometry "
                                      "sensor; use the window for it"};
    }
    if (c != 0) {
        return {EXIT_NO_SENSOR,
                name_ + ": the sensor's type is not known (" + errorLine(error_) + ")"};
    }
    return {};
}

Failure Session::program(const SensorRecord& toProgram, SensorRecord& readBack,
                         std::string* sentSentence) {
    const ErrorScope scope(error_);
    // Channel clashes are refused before any sentence is built or sent.
    if (channelsRefused(toProgram)) {
        return {EXIT_REFUSED, name_ + ": channels can not be programmed with same numbers; choose "
                                      "another channel for one of the measurements"};
    }
    std::string sentence;
    if (link_.buildProgramSentence(toProgram, sentence) != 0) {
        // Generation 2 fails to build only for a combination it cannot carry.
        if (toProgram.rs232Version == kRs232Generation2) {
            reportPopup(kIllegalVer2Title, kIllegalVer2Message);
        }
        return {EXIT_REFUSED, name_ + ": invalid combination of sensor measurements (" +
                                  errorLine(link_.error()) + ")"};
    }
    // The sentence is handed back before it is sent, so the caller has it even when the exchange
    // fails.
    if (sentSentence != nullptr) {
        *sentSentence = sentence;
    }
    // readBack starts as a copy of what is to be programmed, and then the exchange writes the
    // sensor's answer into it.
    readBack = toProgram;
    if (exchange(sentence, readBack) != 0) {
        return linkFailure(EXIT_NO_SENSOR, "no valid answer to the programming sentence",
                           "check the cable and the battery, then read the sensor");
    }
    if (compareSensors(toProgram, readBack) != 0) {
        // The comparison report from error_ follows the message on its own lines, with its "\n\r"
        // pairs made plain.
        return {EXIT_VERIFY, name_ +
                                 ": the read-back differs from what was sent; the sensor may "
                                 "not accept this setting\n" +
                                 comparisonText(error_)};
    }
    // The config only checks that the read-back's type is known; it is not passed back to the
    // caller.
    auto config = std::make_unique<SensorTypeConfig>();
    if (showingNotices([&](Notices& n) { return getSensorTypeConfig(readBack, *config, n); }) !=
        0) {
        return {EXIT_VERIFY,
                name_ + ": the read-back's type is not known (" + errorLine(error_) + ")"};
    }
    return {};
}
