// The port list: pseudo-terminals linked as ports of a temporary data folder,
// with a by-id folder of the test's own making standing in for /dev/serial/by-id.
#include "link/portlist.h"

#include "link/rs232.h"
#include "link/uart.h"

#include "ptycable.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const PortInfo* find(const std::vector<PortInfo>& ports, int number) {
    const auto it = std::find_if(ports.begin(), ports.end(),
                                 [number](const PortInfo& p) { return p.number == number; });
    return it == ports.end() ? nullptr : &*it;
}

class PortListTest : public ::testing::Test {
protected:
    TempDataFolder data;
    TempDir byId;
};

TEST_F(PortListTest, ListsEachLinkedPortWithItsDeviceAndByIdName) {
    ptycable::PtyCable adapter(data.dataFolder(), 7);
    ptycable::PtyCable plain(data.dataFolder(), 12);
    const fs::path name = byId.path() / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    fs::create_symlink(adapter.slaveName(), name);
    fs::create_symlink("/dev/null", byId.path() / "usb-Other_Maker-if00");

    const std::vector<PortInfo> ports = listSerialPorts(byId.path());
    const PortInfo* seven = find(ports, 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->device, ptycable::portLink(data.dataFolder(), 7));
    EXPECT_EQ(seven->target, fs::path(adapter.slaveName()));
    EXPECT_EQ(seven->byIdNames, std::vector<fs::path>{name});
    EXPECT_EQ(byIdLabel(*seven), "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    EXPECT_EQ(seven->state, PortState::Free);

    const PortInfo* twelve = find(ports, 12);
    ASSERT_NE(twelve, nullptr);
    EXPECT_EQ(twelve->target, fs::path(plain.slaveName()));
    EXPECT_TRUE(twelve->byIdNames.empty());
    EXPECT_EQ(byIdLabel(*twelve), "");
    EXPECT_TRUE(
        std::is_sorted(ports.begin(), ports.end(),
                       [](const PortInfo& a, const PortInfo& b) { return a.number < b.number; }));
}

TEST_F(PortListTest, PortThisProgramHoldsIsHeldAndALinkToNothingIsLeftOut) {
    ptycable::PtyCable cable(data.dataFolder(), 3);
    ptycable::linkPort(data.dataFolder(), 4, data.dataFolder() / "no-such-device");
    ASSERT_EQ(uartOpen(3, kLinkBaudRate), 0);
    const std::vector<PortInfo> ports = listSerialPorts(byId.path());
    // The port this program holds stays open through the probe.
    std::string echo = "x";
    EXPECT_EQ(ComWrt(3, echo.data(), 1), 1);
    uartClose(3);
    const PortInfo* three = find(ports, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->state, PortState::Held);
    EXPECT_EQ(find(ports, 4), nullptr);
    // Probing hands every free port back: it can be opened at once.
    EXPECT_EQ(uartOpen(3, kLinkBaudRate), 0);
    uartClose(3);
}

TEST_F(PortListTest, PortAnotherProgramHoldsIsInUse) {
    ptycable::PtyCable cable(data.dataFolder(), 5);
    const ptycable::PortHolder other(cable.slaveName());
    const std::vector<PortInfo> ports = listSerialPorts(byId.path());
    const PortInfo* five = find(ports, 5);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->state, PortState::InUse);
}

TEST_F(PortListTest, MissingByIdFolderGivesNoNames) {
    ptycable::PtyCable cable(data.dataFolder(), 2);
    const std::vector<PortInfo> ports = listSerialPorts(byId.path() / "absent");
    const PortInfo* two = find(ports, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_TRUE(two->byIdNames.empty());
}

} // namespace
