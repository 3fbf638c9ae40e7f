// The serial platform layer over real pseudo-terminals.
#include "link/rs232.h"

#include "ptycable.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

using ptycable::PtyCable;

namespace {

constexpr int kPort = 1;

int openLinkPort(int port) {
    return OpenComConfig(port, "COM", 4800, 0, 8, 1, 512, 512);
}

double threadCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

class Rs232Pty : public ::testing::Test {
protected:
    void TearDown() override {
        for (int port = 1; port <= kRs232MaxPort; ++port) {
            CloseCom(port);
        }
    }

    // Waits (boundedly) until the pseudo-terminal has handed `count` bytes
    // to the program's side.
    static bool waitForInput(int port, int count) {
        for (int i = 0; i < 200; ++i) {
            if (GetInQLen(port) >= count) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    TempDataFolder data;
    PtyCable cable{data.dataFolder(), kPort};
};

TEST_F(Rs232Pty, OpensRaw8N1AtTheGivenSpeedWithoutFlowControl) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    EXPECT_EQ(ReturnRS232Err(), 0);

    termios t{};
    ASSERT_EQ(tcgetattr(cable.slave(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    EXPECT_EQ(CloseCom(kPort), 0);
    EXPECT_EQ(CloseCom(kPort), kRs232PortNotOpen);
}

struct LineCase {
    long baud;
    int parity;
    int stopBits;
    speed_t speed;
    tcflag_t flags; // among PARODD, CMSPAR, CSTOPB
};

// A pseudo-terminal always reports 8 data bits without parity enable, so
// only the speed, the kind of parity and the stop bits can be seen here.
TEST_F(Rs232Pty, LineSettingsFollowTheParameters) {
    const LineCase cases[] = {
        {9600, 1, 1, B9600, PARODD},
        {19200, 2, 2, B19200, CSTOPB},
        {1200, 3, 1, B1200, PARODD | CMSPAR},
        {2400, 4, 2, B2400, CMSPAR | CSTOPB},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.baud);
        ASSERT_EQ(OpenComConfig(kPort, "COM1", c.baud, c.parity, 7, c.stopBits, 512, 512), 0);
        termios t{};
        ASSERT_EQ(tcgetattr(cable.slave(), &t), 0);
        EXPECT_EQ(cfgetospeed(&t), c.speed);
        EXPECT_EQ(cfgetispeed(&t), c.speed);
        EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR | CSTOPB), c.flags);
        EXPECT_EQ(t.c_iflag & INPCK, static_cast<tcflag_t>(INPCK)); // parity errors are checked
        CloseCom(kPort);
    }
}

TEST_F(Rs232Pty, RefusesInvalidParametersAndPortNumbers) {
    EXPECT_EQ(OpenComConfig(kPort, "COM1", 1234, 0, 8, 1, 512, 512), kRs232InvalidParameter);
    EXPECT_EQ(OpenComConfig(kPort, "COM1", 4800, 5, 8, 1, 512, 512), kRs232InvalidParameter);
    EXPECT_EQ(OpenComConfig(kPort, "COM1", 4800, 0, 9, 1, 512, 512), kRs232InvalidParameter);
    EXPECT_EQ(OpenComConfig(kPort, "COM1", 4800, 0, 8, 3, 512, 512), kRs232InvalidParameter);
    EXPECT_EQ(ReturnRS232Err(), kRs232InvalidParameter);
    for (int port : {0, -1, kRs232MaxPort + 1}) {
        EXPECT_EQ(openLinkPort(port), kRs232InvalidPort) << port;
        EXPECT_EQ(CloseCom(port), kRs232InvalidPort) << port;
        EXPECT_EQ(ComRdByte(port), kRs232InvalidPort) << port;
    }
    // Nothing was left open by the refused calls.
    EXPECT_TRUE(ptycable::isFree(cable.slaveName()));
}

TEST_F(Rs232Pty, OperationsOnAPortThatIsNotOpenFail) {
    EXPECT_EQ(ComRdByte(kPort), kRs232PortNotOpen);
    EXPECT_EQ(ReturnRS232Err(), kRs232PortNotOpen);
    EXPECT_EQ(ComWrtByte(kPort, '#'), kRs232PortNotOpen);
    EXPECT_EQ(SetComTime(kPort, 1.0), kRs232PortNotOpen);
    EXPECT_EQ(GetOutQLen(kPort), kRs232PortNotOpen);
    EXPECT_EQ(FlushInQ(kPort), kRs232PortNotOpen);
}

TEST_F(Rs232Pty, WritesAndReadsBytes) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);

    EXPECT_EQ(ComWrt(kPort, "$RV52,*", 7), 7);
    EXPECT_EQ(ReturnRS232Err(), 0);
    EXPECT_EQ(ComWrtByte(kPort, '#'), 1);
    EXPECT_EQ(cable.receive(8), "$RV52,*#");

    cable.send("ok\r\n\xC3");
    char buffer[4] = {};
    EXPECT_EQ(ComRd(kPort, buffer, 4), 4);
    EXPECT_EQ(ReturnRS232Err(), 0);
    EXPECT_EQ(std::string(buffer, 4), "ok\r\n");
    EXPECT_EQ(ComRdByte(kPort), 0xC3); // every byte value passes at this level
    EXPECT_EQ(ReturnRS232Err(), 0);
}

TEST_F(Rs232Pty, ReadTimesOutPerByteWaitingInTheKernel) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);

    const double cpuBefore = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ComRdByte(kPort), kRs232Timeout);
    const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
    const double cpu = threadCpuSeconds() - cpuBefore;
    EXPECT_EQ(ReturnRS232Err(), kRs232Timeout);
    EXPECT_GE(waited.count(), 1.5);
    EXPECT_LT(cpu, 0.5);
    EXPECT_EQ(GetRS232ErrorString(kRs232Timeout), "Timeout error");
}

TEST_F(Rs232Pty, PartialReadReportsWhatArrivedAndTheTimeout) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 0.2), 0);
    cable.send("ab");
    char buffer[5] = {};
    EXPECT_EQ(ComRd(kPort, buffer, 5), 2);
    EXPECT_EQ(ReturnRS232Err(), kRs232Timeout);
    EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST_F(Rs232Pty, OutputQueueIsEmptyOnceTheFarEndHasEverything) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    const std::string burst(300, '\x0F');
    ASSERT_EQ(ComWrt(kPort, burst.data(), static_cast<int>(burst.size())), 300);
    EXPECT_EQ(cable.receive(burst.size()), burst);
    EXPECT_EQ(GetOutQLen(kPort), 0);
    EXPECT_EQ(ReturnRS232Err(), 0);
}

TEST_F(Rs232Pty, FlushInQDiscardsStaleInput) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);
    cable.send("stale");
    ASSERT_TRUE(waitForInput(kPort, 5));
    EXPECT_EQ(GetInQLen(kPort), 5);

    EXPECT_EQ(FlushInQ(kPort), 0);
    EXPECT_EQ(GetInQLen(kPort), 0);
    cable.send("X");
    EXPECT_EQ(ComRdByte(kPort), 'X');
}

TEST_F(Rs232Pty, MissingDeviceIsNoSuchPort) {
    ptycable::linkPort(data.dataFolder(), 4, data.dataFolder() / "unplugged");
    EXPECT_EQ(openLinkPort(4), kRs232CannotOpenPort);
    EXPECT_EQ(ReturnRS232Err(), kRs232CannotOpenPort);
    // Above 50 only a link names a device.
    EXPECT_EQ(openLinkPort(60), kRs232CannotOpenPort);
    // A file that is not a terminal is no serial port either.
    writeFile(data.dataFolder() / "plain.txt", "x");
    ptycable::linkPort(data.dataFolder(), 5, data.dataFolder() / "plain.txt");
    EXPECT_EQ(openLinkPort(5), kRs232CannotOpenPort);
}

TEST_F(Rs232Pty, PortHeldByAnotherProgramIsInUse) {
    {
        ptycable::PortHolder other(cable.slaveName());
        EXPECT_EQ(openLinkPort(kPort), kRs232PortInUse);
        EXPECT_EQ(ReturnRS232Err(), kRs232PortInUse);
    }
    EXPECT_EQ(openLinkPort(kPort), 0);
    // Now this program holds it against everybody else.
    EXPECT_FALSE(ptycable::isFree(cable.slaveName()));
    CloseCom(kPort);
    EXPECT_TRUE(ptycable::isFree(cable.slaveName()));
}

TEST_F(Rs232Pty, SecondOpenOfAnOpenPortLeavesItUntouched) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);
    cable.send("ab");
    ASSERT_TRUE(waitForInput(kPort, 2));

    EXPECT_EQ(OpenComConfig(kPort, "COM1", 9600, 2, 7, 2, 512, 512), kRs232PortInUse);

    // Neither the pending input nor the line settings were touched.
    termios t{};
    ASSERT_EQ(tcgetattr(cable.slave(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    char buffer[2] = {};
    EXPECT_EQ(ComRd(kPort, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST_F(Rs232Pty, SameDeviceUnderTwoNumbersIsInUse) {
    ptycable::linkPort(data.dataFolder(), 2, cable.slaveName());
    ASSERT_EQ(openLinkPort(kPort), 0);
    EXPECT_EQ(openLinkPort(2), kRs232PortInUse);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);
    EXPECT_EQ(ComWrtByte(kPort, '#'), 1);
    EXPECT_EQ(cable.receive(1), "#");
}

TEST_F(Rs232Pty, PortNumbersMapToLinksThenDevices) {
    EXPECT_EQ(comPortDevicePath(kPort), data.dataFolder() / "ports" / "COM1");
    EXPECT_EQ(comPortDevicePath(2), "/dev/ttyS1");
    EXPECT_EQ(comPortDevicePath(32), "/dev/ttyS31");
    EXPECT_EQ(comPortDevicePath(33), "/dev/ttyUSB0");
    EXPECT_EQ(comPortDevicePath(40), "/dev/ttyUSB7");
    EXPECT_EQ(comPortDevicePath(41), "/dev/ttyACM0");
    EXPECT_EQ(comPortDevicePath(50), "/dev/ttyACM9");
    EXPECT_TRUE(comPortDevicePath(51).empty());
    EXPECT_TRUE(comPortDevicePath(0).empty());
    ptycable::linkPort(data.dataFolder(), 200, cable.slaveName());
    EXPECT_EQ(comPortDevicePath(200), data.dataFolder() / "ports" / "COM200");
    EXPECT_EQ(openLinkPort(200), 0);
}

TEST_F(Rs232Pty, HangUpIsReportedNotWaitedOut) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 30.0), 0);
    cable.hangUp();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ComRdByte(kPort), kRs232DeviceGone);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(ComWrtByte(kPort, '#'), kRs232DeviceGone);
    EXPECT_EQ(ReturnRS232Err(), kRs232DeviceGone);
    EXPECT_NE(GetRS232ErrorString(kRs232DeviceGone).find("disconnected"), std::string::npos);
    EXPECT_EQ(CloseCom(kPort), 0);
}

TEST_F(Rs232Pty, LastErrorBelongsToTheCallingThread) {
    ASSERT_EQ(openLinkPort(kPort), 0);
    std::thread([] { EXPECT_EQ(ComRdByte(kPort + 1), kRs232PortNotOpen); }).join();
    EXPECT_EQ(ReturnRS232Err(), 0);
}

TEST_F(Rs232Pty, TwoThreadsUseThePortTableTogether) {
    PtyCable second(data.dataFolder(), 2);
    ASSERT_EQ(openLinkPort(kPort), 0);
    ASSERT_EQ(SetComTime(kPort, 2.0), 0);
    std::thread keepAlive([] {
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(openLinkPort(2), 0);
            ASSERT_EQ(ComWrtByte(2, '#'), 1);
            ASSERT_EQ(CloseCom(2), 0);
        }
    });
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(ComWrtByte(kPort, 'a'), 1);
        ASSERT_EQ(cable.receive(1), "a");
    }
    keepAlive.join();
}

TEST(Rs232Errors, EveryCodeHasItsOwnText) {
    const int codes[] = {kRs232NoError,          kRs232UnknownSystemError, kRs232InvalidPort,
                         kRs232PortNotOpen,      kRs232CannotOpenPort,     kRs232PortInUse,
                         kRs232PermissionDenied, kRs232InvalidParameter,   kRs232WriteFailed,
                         kRs232ReadFailed,       kRs232DeviceGone,         kRs232Timeout};
    std::set<std::string> texts;
    for (int code : codes) {
        const std::string text = GetRS232ErrorString(code);
        EXPECT_FALSE(text.empty()) << code;
        texts.insert(text);
    }
    EXPECT_EQ(texts.size(), std::size(codes));
    EXPECT_NE(GetRS232ErrorString(-4711).find("-4711"), std::string::npos);
}

// As root the test drops to an unprivileged user in a child process, since
// root opens every device.
TEST_F(Rs232Pty, PermissionDeniedTellsWhichGroupToJoin) {
    if (geteuid() != 0) {
        ASSERT_EQ(chmod(cable.slaveName().c_str(), 0), 0);
        EXPECT_EQ(openLinkPort(kPort), kRs232PermissionDenied);
        const std::string text = GetRS232ErrorString(kRs232PermissionDenied);
        EXPECT_NE(text.find("log in again"), std::string::npos) << text;
        return;
    }
    ASSERT_EQ(chmod(cable.slaveName().c_str(), 0600), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string report = "setuid failed";
        if (setgid(65534) == 0 && setuid(65534) == 0) {
            const int result = openLinkPort(kPort);
            report = std::to_string(result) + "|" + GetRS232ErrorString(kRs232PermissionDenied);
        }
        [[maybe_unused]] auto n = ::write(pipeFds[1], report.data(), report.size());
        _exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    waitpid(child, nullptr, 0);

    struct stat st {};
    ASSERT_EQ(stat(cable.slaveName().c_str(), &st), 0);
    const std::string group = getgrgid(st.st_gid)->gr_name;
    EXPECT_EQ(report.substr(0, report.find('|')), std::to_string(kRs232PermissionDenied));
    EXPECT_NE(report.find("group \"" + group + "\""), std::string::npos) << report;
    EXPECT_NE(report.find(cable.slaveName()), std::string::npos) << report;
    EXPECT_NE(report.find("log in again"), std::string::npos) << report;
}

} // namespace
