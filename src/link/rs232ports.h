// What every serial backend shares (rs232_posix.cpp is the one on Linux): the
// calling thread's last-error status and the texts of the error codes, the
// mapping of port numbers to devices, and the table of open ports. The
// backend defines Rs232Port, its own record of an open device.
#pragma once

#include <functional>
#include <memory>
#include <string>

struct Rs232Port;

namespace rs232 {

// The group that owns serial devices on Debian, named when the real owner
// of a device cannot be found.
inline constexpr const char* kUsualSerialGroup = "dialout";

// Sets the calling thread's last error (with the system's message for
// `systemError`, when not 0) and returns `code`.
int fail(int code, int systemError = 0);
// Clears the calling thread's last error and returns `value`.
int succeed(int value = 0);
int lastError();
// The advice shown for the next permission failure on this thread.
void setPermissionAdvice(std::string advice);

bool validPortNumber(int port);

// The open port behind a number, or none.
std::shared_ptr<Rs232Port> findPort(int port);
// The same, setting the last error when the number is invalid or not open.
std::shared_ptr<Rs232Port> openPort(int port);
// True when an open port matches.
bool anyOpenPort(const std::function<bool(const Rs232Port& port)>& match);
// Enters an opened port under its number; false when the number was taken
// meanwhile (the port is then not entered).
bool enterPort(int port, std::shared_ptr<Rs232Port> opened);
// Takes a port out of the table; the device closes when the last user of
// the record lets go of it.
std::shared_ptr<Rs232Port> removePort(int port);

} // namespace rs232
