/*
 * Walks the port numbers from 1 to kComPortCount, skipping any whose device path is empty or does
 * not exist. Each remaining port is probed, and those that answer get their device, its canonical
 * target and the sorted by-id links resolving to that target.
 */
#include "link/portlist.h"

#include "link/rs232.h"
#include "link/uart.h"

#include <algorithm>
#include <optional>

namespace fs = std::filesystem;

namespace {

// Opens the port with the link's settings and hands it back at once. A port
// this program holds open already is left as it is.
std::optional<PortState> probe(int port) {
    // A non-negative queue length means the port is already open in this program's table, so it is
    // reported Held without reopening it.
    if (GetInQLen(port) >= 0) {
        return PortState::Held;
    }
    switch (checkSetupComPort(port)) {
    case 0:
        // Closed again at once so that listing leaves no port taken.
        CloseCom(port);
        return PortState::Free;
    case kRs232PortInUse:
        return PortState::InUse;
    case kRs232PermissionDenied:
        return PortState::NoPermission;
    default:
        return std::nullopt; // a device node without hardware behind it
    }
}

std::vector<fs::path> namesLeadingTo(const fs::path& target, const fs::path& byIdFolder) {
    std::vector<fs::path> names;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(byIdFolder, ec)) {
        std::error_code ec2;
        // Comparing canonical paths lets any link chain to the same device match; an entry whose
        // resolution fails sets ec2 and is skipped. A missing folder gives no entries.
        if (fs::canonical(entry.path(), ec2) == target && !ec2) {
            names.push_back(entry.path());
        }
    }
    // Sorted so that byIdLabel's first name is the same on every listing.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<PortInfo> listSerialPorts(const fs::path& byIdFolder) {
    std::vector<PortInfo> ports;
    for (int port = 1; port <= kComPortCount; ++port) {
        const fs::path device = comPortDevicePath(port);
        std::error_code ec;
        if (device.empty() || !fs::exists(device, ec)) {
            continue;
        }
        const std::optional<PortState> state = probe(port);
        if (!state) {
            continue;
        }
        PortInfo info;
        info.number = port;
        info.device = device;
        info.state = *state;
        const fs::path target = fs::canonical(device, ec);
        // When canonical fails, the device path itself serves as the target.
        info.target = ec ? device : target;
        info.byIdNames = namesLeadingTo(info.target, byIdFolder);
        ports.push_back(std::move(info));
    }
    return ports;
}

std::string byIdLabel(const PortInfo& port) {
    return port.byIdNames.empty() ? std::string() : port.byIdNames.front().filename().string();
}
