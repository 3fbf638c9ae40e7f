// What every serial backend shares: the last-error status of each thread and
// the texts of the error codes, the mapping of port numbers to devices and
// the table of open ports.
#include "link/rs232ports.h"

#include "link/rs232.h"
#include "settings/datafolder.h"

#include <array>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The table of open ports, indexed by port number. A caller takes its own
// reference to the entry, so a port closed by one thread while another is in
// the middle of an operation keeps its device until that operation ends.
std::mutex tableMutex;
std::array<std::shared_ptr<Rs232Port>, kRs232MaxPort + 1> openPorts;

thread_local int lastErrorCode = kRs232NoError;
// Detail for the text of the last failure on this thread (system message, or
// the advice for a permission problem).
thread_local std::string lastSystemMessage;
thread_local std::string lastPermissionAdvice;

} // namespace

namespace rs232 {

int fail(int code, int systemError) {
    lastErrorCode = code;
    lastSystemMessage = systemError != 0 ? std::system_category().message(systemError) : "";
    return code;
}

int succeed(int value) {
    lastErrorCode = kRs232NoError;
    return value;
}

int lastError() {
    return lastErrorCode;
}

void setPermissionAdvice(std::string advice) {
    lastPermissionAdvice = std::move(advice);
}

bool validPortNumber(int port) {
    return port >= 1 && port <= kRs232MaxPort;
}

std::shared_ptr<Rs232Port> findPort(int port) {
    std::lock_guard lock(tableMutex);
    return openPorts[static_cast<std::size_t>(port)];
}

std::shared_ptr<Rs232Port> openPort(int port) {
    if (!validPortNumber(port)) {
        fail(kRs232InvalidPort);
        return nullptr;
    }
    auto p = findPort(port);
    if (!p) {
        fail(kRs232PortNotOpen);
    }
    return p;
}

bool anyOpenPort(const std::function<bool(const Rs232Port& port)>& match) {
    std::lock_guard lock(tableMutex);
    for (const auto& port : openPorts) {
        if (port && match(*port)) {
            return true;
        }
    }
    return false;
}

bool enterPort(int port, std::shared_ptr<Rs232Port> opened) {
    std::lock_guard lock(tableMutex);
    auto& slot = openPorts[static_cast<std::size_t>(port)];
    if (slot) {
        return false;
    }
    slot = std::move(opened);
    return true;
}

std::shared_ptr<Rs232Port> removePort(int port) {
    std::lock_guard lock(tableMutex);
    return std::move(openPorts[static_cast<std::size_t>(port)]);
}

} // namespace rs232

using namespace rs232;

fs::path comPortDevicePath(int port) {
    if (!validPortNumber(port)) {
        return {};
    }
    const fs::path link = GetProgramDataFolder() / "ports" / ("COM" + std::to_string(port));
    std::error_code ec;
    const fs::file_type type = fs::symlink_status(link, ec).type();
    if (type != fs::file_type::not_found && type != fs::file_type::none) {
        return link;
    }
    if (port <= 32) {
        return "/dev/ttyS" + std::to_string(port - 1);
    }
    if (port <= 40) {
        return "/dev/ttyUSB" + std::to_string(port - 33);
    }
    if (port <= 50) {
        return "/dev/ttyACM" + std::to_string(port - 41);
    }
    return {};
}

int ReturnRS232Err() {
    return lastErrorCode;
}

std::string GetRS232ErrorString(int code) {
    switch (code) {
    case kRs232NoError:
        return "No error";
    case kRs232UnknownSystemError:
        return lastSystemMessage.empty() ? "Unknown system error"
                                         : "Unknown system error: " + lastSystemMessage;
    case kRs232InvalidPort:
        return "Invalid port number (valid ports are 1 to 255)";
    case kRs232PortNotOpen:
        return "Port is not open";
    case kRs232CannotOpenPort:
        return "Cannot open port: there is no such serial port";
    case kRs232PortInUse:
        return "Cannot open port: it is already open or in use by another program";
    case kRs232PermissionDenied:
        if (!lastPermissionAdvice.empty()) {
            return lastPermissionAdvice;
        }
        return std::string("Permission denied: ask the administrator to add your user to the "
                           "group that owns the serial device (\"") +
               kUsualSerialGroup + "\" on Debian), then log out and log in again.";
    case kRs232InvalidParameter:
        return "Invalid parameter";
    case kRs232WriteFailed:
        return lastSystemMessage.empty() ? "Writing to the port failed"
                                         : "Writing to the port failed: " + lastSystemMessage;
    case kRs232ReadFailed:
        return lastSystemMessage.empty() ? "Reading from the port failed"
                                         : "Reading from the port failed: " + lastSystemMessage;
    case kRs232DeviceGone:
        return "The serial device hung up or was disconnected";
    case kRs232Timeout:
        return "Timeout error";
    default:
        return "Unknown RS-232 error (code " + std::to_string(code) + ")";
    }
}
