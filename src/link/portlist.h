// The serial ports COM1 to COM50 that lead to a device: for each, the device
// it names, the device behind it, the /dev/serial/by-id names of that device
// (USB adapters: maker, model and serial number) and whether it can be taken.
// The window's port dialog and the command-line companion list the same ports.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Held: open in this program already (the window's own connection).
enum class PortState { Free, Held, InUse, NoPermission };

struct PortInfo {
    int number = 0;
    std::filesystem::path device; // the port's own name (a ports/COM<n> link or /dev/tty…)
    std::filesystem::path target; // the device behind it; equal to device when not a link
    std::vector<std::filesystem::path> byIdNames; // entries of the by-id folder leading to target
    PortState state = PortState::Free;
};

inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// Probes every port (each free one is opened and closed again at once) and
// lists those with a device behind them, in port order. Device nodes without
// hardware behind them are left out.
std::vector<PortInfo> listSerialPorts(const std::filesystem::path& byIdFolder = kSerialByIdFolder);

// "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0": the first by-id name's file
// name, empty when there is none.
std::string byIdLabel(const PortInfo& port);
