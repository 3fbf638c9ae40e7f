#include "link/uart.h"

#include "link/checksum.h"
#include "link/rs232.h"
#include "reporting/errorrecord.h"

#include <chrono>
#include <string_view>

namespace {

constexpr int kParityNone = 0;
constexpr int kDataBits = 8;
constexpr int kStopBits = 1;
constexpr int kQueueSize = 512;
constexpr int kTypeTooLong = 2;
constexpr int kTypeBadByte = 5;
// A line with its line feed may fill the line buffer but for the NUL after it.
constexpr int kMaxLineLength = kLineBufferSize - 1;

std::string comName(int port) {
    return "COM" + std::to_string(port);
}

int openWithLinkSettings(int port, long baudRate) {
    return OpenComConfig(port, comName(port), baudRate, kParityNone, kDataBits, kStopBits,
                         kQueueSize, kQueueSize);
}

int libraryFailure(std::string_view function, int status) {
    return errorReport(
        1, {ERROR_GROUP_SERIAL, kErrorTypeLibrary, status, 0, function, "RS232 library error", ""});
}

} // namespace

int uartOpen(int port, int baudRate) {
    CloseCom(port);
    if (const int r = openWithLinkSettings(port, baudRate); r != 0) {
        return libraryFailure("OpenComConfig()", r);
    }
    int r = SetComTime(port, kLinkTimeoutSeconds);
    std::string_view function = "SetComTime()";
    if (r == 0) {
        r = SetCTSMode(port, 0);
        function = "SetCTSMode()";
    }
    if (r == 0) {
        r = FlushInQ(port);
        function = "FlushInQ()";
    }
    if (r != 0) {
        CloseCom(port); // a port that could not be set up is not left held
        return libraryFailure(function, r);
    }
    return 0;
}

int uartClose(int port) {
    CloseCom(port);
    return 0;
}

int uartSend(int port, std::string& buffer, int count) {
    if (count < 0 || static_cast<std::size_t>(count) > buffer.size()) {
        return libraryFailure("ComWrt()", kRs232InvalidParameter);
    }
    // The echo is read back by count: a byte already waiting (line noise, an
    // answer that came after its time-out) would be taken for part of it, and
    // every later answer would be read that many bytes behind.
    if (FlushInQ(port) != 0) {
        return libraryFailure("FlushInQ()", ReturnRS232Err());
    }
    ComWrt(port, buffer.data(), count);
    if (const int err = ReturnRS232Err(); err != 0) {
        return libraryFailure("ComWrt()", err);
    }
    // The cable echoes every byte: read it back so it does not precede the answer.
    ComRd(port, buffer.data(), count);
    if (const int err = ReturnRS232Err(); err != 0) {
        return libraryFailure("ComRd()", err);
    }
    return 0;
}

int uartReceive(int port, std::string& destination) {
    std::string line;
    line.reserve(kLineBufferSize);
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (std::chrono::steady_clock::now() - start >
            std::chrono::duration<double>(kAnswerTimeLimitSeconds)) {
            return errorReport(1, {ERROR_GROUP_SERIAL, kErrorTypeAnswerTooSlow, kRs232Timeout, 0,
                                   "uartReceive()", "Answer too slow",
                                   "No line feed within " +
                                       std::to_string(static_cast<int>(kAnswerTimeLimitSeconds)) +
                                       " s; " + std::to_string(line.size()) + " bytes came"});
        }
        const int byte = ComRdByte(port);
        if (const int err = ReturnRS232Err(); err != 0) {
            return libraryFailure("ComRdByte()", err);
        }
        if (byte == 0 || byte >= 0x80) {
            destination = "Error";
            return errorReport(5, {ERROR_GROUP_SERIAL, kTypeBadByte, -1, 0, "ComRdByte()",
                                   "Unknown system error", ""});
        }
        line += static_cast<char>(byte);
        if (byte == '\n') {
            break;
        }
        if (line.size() >= static_cast<std::size_t>(kMaxLineLength)) {
            // No room for a line feed: the rest of the answer is left unread.
            // A line of kMaxLineLength bytes whose last byte is the line feed
            // is still taken, so that is the limit the report names.
            return errorReport(
                1, {ERROR_GROUP_SERIAL, kTypeTooLong, 1, 0, "uartReceive()", "Answer too long",
                    "No line feed within " + std::to_string(kMaxLineLength) + " bytes"});
        }
    }
    std::uint8_t received = 0;
    std::uint8_t calculated = 0;
    if (const int r = checksumControl(line, received, calculated); r != CHECKSUM_OK) {
        return r;
    }
    destination = line;
    return 0;
}

int checkSetupComPort(int port) {
    return openWithLinkSettings(port, kLinkBaudRate);
}

SerialPortTable getComPorts() {
    SerialPortTable serialPorts{};
    for (int n = 1; n <= kComPortCount; ++n) {
        SerialPortEntry& entry = serialPorts[static_cast<std::size_t>(n - 1)];
        entry.number = n;
        setText(entry.name, comName(n));
        entry.openResult = openWithLinkSettings(n, kLinkBaudRate);
        // The probe only asks whether the port could be opened: hand it
        // back at once so it stays free for other programs.
        if (entry.openResult == 0) {
            CloseCom(n);
        }
    }
    return serialPorts;
}
