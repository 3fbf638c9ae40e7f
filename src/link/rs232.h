// The serial platform layer: the RS-232 operations the link needs, over the
// operating system's serial devices: rs232ports.cpp holds what every backend
// shares, rs232_posix.cpp the work on file descriptors (Linux).
//
// Ports are addressed by number. Port n is the device behind the link
// "<data folder>/ports/COM<n>" when it exists, otherwise /dev/ttyS<n-1> for
// 1..32, /dev/ttyUSB<n-33> for 33..40 and /dev/ttyACM<n-41> for 41..50.
// An open port is held exclusively. Every operation sets the calling thread's
// last-error status (ReturnRS232Err), 0 on success.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Error codes.
inline constexpr int kRs232NoError = 0;
inline constexpr int kRs232UnknownSystemError = -1;
inline constexpr int kRs232InvalidPort = -2;
inline constexpr int kRs232PortNotOpen = -3;
inline constexpr int kRs232CannotOpenPort = -6; // no such port
inline constexpr int kRs232PortInUse = -7;
inline constexpr int kRs232PermissionDenied = -8;
inline constexpr int kRs232InvalidParameter = -10;
inline constexpr int kRs232WriteFailed = -11;
inline constexpr int kRs232ReadFailed = -12;
inline constexpr int kRs232DeviceGone = -13;
inline constexpr int kRs232Timeout = -99;

inline constexpr int kRs232MaxPort = 255;

int OpenComConfig(int port, std::string_view deviceName, long baudRate, int parity, int dataBits,
                  int stopBits, int inputQueueSize, int outputQueueSize);
int CloseCom(int port);
int SetComTime(int port, double timeoutSeconds);
int SetCTSMode(int port, int mode);
int FlushInQ(int port);
int FlushOutQ(int port);
// Writes count bytes; returns the number written (negative on failure).
int ComWrt(int port, const char* buffer, int count);
// Reads count bytes or stops at the time-out (per byte); returns the number read.
int ComRd(int port, char* buffer, int count);
int ComWrtByte(int port, int byte);
int ComRdByte(int port); // 0..255, or a negative error code
int GetOutQLen(int port);
int GetInQLen(int port);
int ReturnRS232Err();
std::string GetRS232ErrorString(int code);

// The device path that port number `port` stands for (empty if none).
std::filesystem::path comPortDevicePath(int port);
