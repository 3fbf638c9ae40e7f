// Serial port access with the link's fixed line settings (4800 bit/s, 8N1,
// no handshake, 2.0 s per-byte time-out): open, close, send with the cable's
// echo consumed, receive one checked line, probe and list the ports.
#pragma once

#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kLinkBaudRate = 4800;
inline constexpr double kLinkTimeoutSeconds = 2.0;
inline constexpr int kLineBufferSize = 500;
// A whole answer, however its bytes trickle in, may take this long: a line
// of kLineBufferSize bytes needs 1.04 s on the wire.
inline constexpr double kAnswerTimeLimitSeconds = 5.0;
// The error record's types (group serial): a failure of the serial port
// library, and an answer that took longer.
inline constexpr int kErrorTypeLibrary = 1;
inline constexpr int kErrorTypeAnswerTooSlow = 6;
inline constexpr int kComPortCount = 50;

struct SerialPortEntry {
    std::int32_t number = 0;
    FixedText<12> name{};
    std::int32_t openResult = 0;
};
using SerialPortTable = std::array<SerialPortEntry, kComPortCount>;

int uartOpen(int port, int baudRate);
int uartClose(int port);
// Discards what waits in the input queue, writes buffer, then reads the same
// number of bytes back (the cable's echo) into it. 0 or 1.
int uartSend(int port, std::string& buffer, int count);
// Reads one line up to its line feed, within kAnswerTimeLimitSeconds of the
// first read and kLinkTimeoutSeconds of each byte, and checks it: 0, 1 (serial error),
// 2 (checksum), 3 (no '$'), 4 (no '*'), 5 (zero or high-bit byte).
int uartReceive(int port, std::string& destination);
int checkSetupComPort(int port);
SerialPortTable getComPorts();
