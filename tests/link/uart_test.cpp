// Serial port access with the link's settings over real pseudo-terminals.
#include "link/uart.h"

#include "link/checksum.h"
#include "link/rs232.h"
#include "reporting/errorrecord.h"

#include "ptycable.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using ptycable::EchoingSensor;
using ptycable::PtyCable;

namespace {

constexpr int kPort = 1;

void expectLibraryError(std::string_view function, int status) {
    const ErrorSnapshot r = errorSnapshot();
    EXPECT_EQ(r.group, ERROR_GROUP_SERIAL);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.function, function);
    EXPECT_EQ(r.description, "RS232 library error");
    EXPECT_EQ(r.action, "");
}

// A framed sentence whose body has `bodyLength` characters.
std::string sentenceWithBody(std::size_t bodyLength) {
    std::string s = "$" + std::string(bodyLength, 'A') + "*";
    checksumAdd(s);
    return s;
}

class UartPty : public ::testing::Test {
protected:
    void SetUp() override { errorReset(); }
    void TearDown() override {
        for (int port = 1; port <= kRs232MaxPort; ++port) {
            CloseCom(port);
        }
    }

    TempDataFolder data;
    PtyCable cable{data.dataFolder(), kPort};
};

TEST_F(UartPty, OpenSetsTheLinkSettingsAndDropsStaleInput) {
    ASSERT_EQ(OpenComConfig(kPort, "COM1", 9600, 2, 7, 2, 512, 512), 0);
    cable.send("stale bytes");
    for (int i = 0; i < 200 && GetInQLen(kPort) < 11; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    termios t{};
    ASSERT_EQ(tcgetattr(cable.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(GetInQLen(kPort), 0);

    cable.send("$abc*60\r\n");
    std::string answer;
    EXPECT_EQ(uartReceive(kPort, answer), 0);
    EXPECT_EQ(answer, "$abc*60\r\n");
}

TEST_F(UartPty, OpenFailuresFillTheErrorRecord) {
    ptycable::linkPort(data.dataFolder(), 4, data.dataFolder() / "unplugged");
    EXPECT_EQ(uartOpen(4, kLinkBaudRate), 1);
    expectLibraryError("OpenComConfig()", kRs232CannotOpenPort);

    EXPECT_EQ(uartOpen(0, kLinkBaudRate), 1);
    expectLibraryError("OpenComConfig()", kRs232InvalidPort);

    {
        ptycable::PortHolder other(cable.slaveName());
        EXPECT_EQ(uartOpen(kPort, kLinkBaudRate), 1);
        expectLibraryError("OpenComConfig()", kRs232PortInUse);
    }
    EXPECT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    // Opening again closes the port first.
    EXPECT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    EXPECT_EQ(uartClose(kPort), 0);
    EXPECT_EQ(uartClose(kPort), 0);
    EXPECT_TRUE(ptycable::isFree(cable.slaveName()));
}

TEST_F(UartPty, SendDropsStaleInputAndConsumesTheEchoBeforeTheAnswer) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    // A stray byte that came in after the port was opened.
    cable.send("~");
    for (int i = 0; i < 200 && GetInQLen(kPort) < 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(GetInQLen(kPort), 1);
    std::string request = "$RV52,*";
    ASSERT_EQ(checksumAdd(request), 0);
    const std::string sent = request;
    EchoingSensor sensor(cable, sent.size(), "$abc*60\r\n");

    EXPECT_EQ(uartSend(kPort, request, static_cast<int>(request.size())), 0);
    EXPECT_EQ(request, sent); // the buffer now holds the echo
    EXPECT_EQ(sensor.heard(), "$RV52,*2F\r\n");

    std::string answer;
    EXPECT_EQ(uartReceive(kPort, answer), 0);
    EXPECT_EQ(answer, "$abc*60\r\n");
}

TEST_F(UartPty, SendWithoutEchoFailsInTheRead) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    std::string burst(500, '\x0F');
    EXPECT_EQ(uartSend(kPort, burst, 500), 1);
    expectLibraryError("ComRd()", kRs232Timeout);
    EXPECT_EQ(cable.receive(500), std::string(500, '\x0F'));
}

TEST_F(UartPty, SendNeverReadsBeyondTheBuffer) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    std::string shortBuffer = "$a*";
    EXPECT_EQ(uartSend(kPort, shortBuffer, 10), 1);
    expectLibraryError("ComWrt()", kRs232InvalidParameter);
    EXPECT_EQ(cable.receive(10, 100), "");

    EXPECT_EQ(uartSend(2, shortBuffer, 3), 1);
    expectLibraryError("FlushInQ()", kRs232PortNotOpen);
}

TEST_F(UartPty, SilentSensorTimesOut) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    std::string answer = "untouched";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(uartReceive(kPort, answer), 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    expectLibraryError("ComRdByte()", kRs232Timeout);
    EXPECT_EQ(answer, "untouched");
}

TEST_F(UartPty, HangUpInTheMiddleOfAnAnswerFails) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    cable.send("$RV52,1");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cable.hangUp();
    std::string answer = "untouched";
    EXPECT_EQ(uartReceive(kPort, answer), 1);
    expectLibraryError("ComRdByte()", kRs232DeviceGone);
    EXPECT_EQ(answer, "untouched");
}

struct ReceiveCase {
    const char* name;
    std::string wire;
    int result;
    std::string destination; // after the call; "untouched" = left as it was
};

class UartReceiveLine : public UartPty, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(UartReceiveLine, ChecksTheLine) {
    const ReceiveCase& c = GetParam();
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    cable.send(c.wire);
    std::string destination = "untouched";

    EXPECT_EQ(uartReceive(kPort, destination), c.result);
    EXPECT_EQ(destination, c.destination);
    const ErrorSnapshot r = errorSnapshot();
    switch (c.result) {
    case 5:
        EXPECT_EQ(r.group, ERROR_GROUP_SERIAL);
        EXPECT_EQ(r.type, 5);
        EXPECT_EQ(r.status, -1);
        EXPECT_EQ(r.function, "ComRdByte()");
        EXPECT_EQ(r.description, "Unknown system error");
        EXPECT_EQ(r.action, "");
        break;
    case 1:
        EXPECT_EQ(r.group, ERROR_GROUP_SERIAL);
        EXPECT_EQ(r.function, "uartReceive()");
        EXPECT_EQ(r.description, "Answer too long");
        // The longest line taken is 499 bytes with its line feed.
        EXPECT_EQ(r.action, "No line feed within 499 bytes");
        break;
    default: // framing and checksum results leave the record alone
        EXPECT_EQ(r.function, "");
        EXPECT_EQ(r.group, 0);
    }
}

const std::string kLongest = sentenceWithBody(493); // 499 bytes with its line feed
const std::string kTooLong = sentenceWithBody(494); // 500 bytes with its line feed

INSTANTIATE_TEST_SUITE_P(
    Cases, UartReceiveLine,
    ::testing::Values(ReceiveCase{"Good", "$abc*60\r\n", 0, "$abc*60\r\n"},
                      ReceiveCase{"StatusAnswer", "$RV52,*2F\r\n", 0, "$RV52,*2F\r\n"},
                      ReceiveCase{"OneStrayByte", "x$abc*60\r\n", 0, "x$abc*60\r\n"},
                      ReceiveCase{"TwoStrayBytes", "xy$abc*60\r\n", 2, "untouched"},
                      ReceiveCase{"WrongChecksum", "$abc*61\r\n", 2, "untouched"},
                      ReceiveCase{"LowerCaseDigits", "$k*6b\r\n", 2, "untouched"},
                      ReceiveCase{"NoStar", "$abc60\r\n", 4, "untouched"},
                      ReceiveCase{"NoDollar", "abc*60\r\n", 3, "untouched"},
                      ReceiveCase{"HighBitByte", "$a\xC3*60\r\n", 5, "Error"},
                      ReceiveCase{"ZeroByte", std::string("$a\0b*60\r\n", 9), 5, "Error"},
                      ReceiveCase{"LongestLine", kLongest, 0, kLongest},
                      ReceiveCase{"OneByteTooLong", kTooLong, 1, "untouched"},
                      ReceiveCase{"NoLineEnd", std::string(2000, 'A'), 1, "untouched"}),
    [](const ::testing::TestParamInfo<ReceiveCase>& info) { return info.param.name; });

TEST_F(UartPty, SetupProbeLeavesAWorkingPortOpen) {
    EXPECT_EQ(checkSetupComPort(kPort), 0);
    EXPECT_FALSE(ptycable::isFree(cable.slaveName()));
    EXPECT_EQ(checkSetupComPort(kPort), kRs232PortInUse);
    ptycable::linkPort(data.dataFolder(), 4, data.dataFolder() / "unplugged");
    EXPECT_EQ(checkSetupComPort(4), kRs232CannotOpenPort);
}

TEST_F(UartPty, PortListReportsEachPortAndFreesWhatItOpened) {
    PtyCable com3(data.dataFolder(), 3);
    ptycable::linkPort(data.dataFolder(), 5, data.dataFolder() / "unplugged");
    ptycable::PortHolder other(com3.slaveName());

    const SerialPortTable& ports = getComPorts();
    for (int n = 1; n <= kComPortCount; ++n) {
        EXPECT_EQ(ports[n - 1].number, n);
        EXPECT_EQ(textOf(ports[n - 1].name), "COM" + std::to_string(n));
    }
    EXPECT_EQ(ports[0].openResult, 0);
    EXPECT_EQ(ports[2].openResult, kRs232PortInUse);
    EXPECT_EQ(ports[4].openResult, kRs232CannotOpenPort);
    // The scan does not keep COM1 from other programs.
    EXPECT_TRUE(ptycable::isFree(cable.slaveName()));
}

TEST_F(UartPty, PortListLeavesTheOpenLinkAlone) {
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    EXPECT_EQ(getComPorts()[0].openResult, kRs232PortInUse);

    EchoingSensor sensor(cable, 1, "$abc*60\r\n");
    std::string keepAlive = "#";
    EXPECT_EQ(uartSend(kPort, keepAlive, 1), 0);
    std::string answer;
    EXPECT_EQ(uartReceive(kPort, answer), 0);
    EXPECT_EQ(answer, "$abc*60\r\n");
}

} // namespace
