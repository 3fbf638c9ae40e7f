// The serial platform layer over POSIX termios.
//
// Each open port is an O_NONBLOCK descriptor in raw mode; every wait for a
// byte (or for room in the output buffer) is a poll() with the port's time-out,
// so a read waits in the kernel and never longer than the time-out per byte.
// A port is held exclusively: TIOCEXCL keeps other openers out (except root)
// and an advisory flock() tells any other program using the same convention,
// and this process itself, that the port is taken.
#include "link/rs232.h"

#include "link/rs232ports.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr double kDefaultTimeoutSeconds = 10.0;

} // namespace

struct Rs232Port {
    explicit Rs232Port(int descriptor) : fd(descriptor) {}
    ~Rs232Port() {
        if (owner) {
            ioctl(fd, TIOCNXCL);
            // Whatever is still queued is discarded so that closing never
            // waits for a transmitter that cannot drain.
            tcflush(fd, TCIOFLUSH);
        }
        ::close(fd);
    }
    Rs232Port(const Rs232Port&) = delete;
    Rs232Port& operator=(const Rs232Port&) = delete;

    int fd;
    // Set once this descriptor holds the port's lock; until then closing it
    // must not touch the device's flags or queues, which may belong to
    // another holder.
    bool owner = false;
    dev_t device = 0;
    std::atomic<double> timeoutSeconds{kDefaultTimeoutSeconds};
};

namespace {

using Port = Rs232Port;
using namespace rs232;

bool speedFor(long baudRate, speed_t& speed) {
    struct Rate {
        long baud;
        speed_t code;
    };
    static constexpr std::array<Rate, 20> rates{
        {{50, B50},         {75, B75},         {110, B110},       {134, B134},
         {150, B150},       {200, B200},       {300, B300},       {600, B600},
         {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
         {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
         {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600}}};
    for (const Rate& r : rates) {
        if (r.baud == baudRate) {
            speed = r.code;
            return true;
        }
    }
    return false;
}

struct LineSettings {
    speed_t speed = B4800;
    tcflag_t parityFlags = 0;
    tcflag_t sizeFlag = CS8;
    tcflag_t stopFlag = 0;
};

// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space; 5 to 8 data bits; 1 or 2 stop bits.
bool lineSettingsFor(long baudRate, int parity, int dataBits, int stopBits, LineSettings& out) {
    static constexpr std::array<tcflag_t, 5> parities{0, PARENB | PARODD, PARENB,
                                                      PARENB | PARODD | CMSPAR, PARENB | CMSPAR};
    static constexpr std::array<tcflag_t, 4> sizes{CS5, CS6, CS7, CS8};
    if (!speedFor(baudRate, out.speed) || parity < 0 || parity > 4 || dataBits < 5 ||
        dataBits > 8 || (stopBits != 1 && stopBits != 2)) {
        return false;
    }
    out.parityFlags = parities[static_cast<std::size_t>(parity)];
    out.sizeFlag = sizes[static_cast<std::size_t>(dataBits - 5)];
    out.stopFlag = stopBits == 2 ? CSTOPB : 0;
    return true;
}

bool applyLineSettings(int fd, const LineSettings& s) {
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return false;
    }
    cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    if (s.parityFlags != 0) {
        t.c_iflag |= INPCK;
    }
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= s.sizeFlag | s.parityFlags | s.stopFlag | CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (cfsetispeed(&t, s.speed) != 0 || cfsetospeed(&t, s.speed) != 0) {
        return false;
    }
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

std::string groupName(gid_t gid) {
    std::array<char, 4096> buffer{};
    group g{};
    group* found = nullptr;
    if (getgrgid_r(gid, &g, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return {};
}

std::string permissionAdvice(const fs::path& device) {
    std::error_code ec;
    fs::path real = fs::canonical(device, ec);
    if (ec) {
        real = device;
    }
    std::string group;
    struct stat st {};
    if (::stat(real.c_str(), &st) == 0) {
        group = groupName(st.st_gid);
    }
    if (group.empty()) {
        group = kUsualSerialGroup;
    }
    return "Permission denied: no access to the serial device " + real.string() +
           ". Ask the administrator to add your user to the group \"" + group +
           "\" that owns the device (for example: sudo usermod -a -G " + group +
           " $USER), then log out and log in again.";
}

int openFailureCode(int err, const fs::path& device) {
    switch (err) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case ENOTDIR:
    case EISDIR:
    case ELOOP:
    case EIO:
        return fail(kRs232CannotOpenPort);
    case EACCES:
    case EPERM:
        setPermissionAdvice(permissionAdvice(device));
        return fail(kRs232PermissionDenied);
    case EBUSY:
        return fail(kRs232PortInUse);
    default:
        return fail(kRs232UnknownSystemError, err);
    }
}

// A /dev/ttyS node exists for every possible on-board UART; the kernel marks
// the ones without hardware as PORT_UNKNOWN.
bool isAbsentUart(int fd, const fs::path& device) {
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    if (ec || real.filename().string().rfind("ttyS", 0) != 0) {
        return false;
    }
    serial_struct info{};
    return ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type == PORT_UNKNOWN;
}

bool deviceGoneError(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

int timeoutMilliseconds(const Port& p) {
    const double ms = std::ceil(p.timeoutSeconds.load() * 1000.0);
    return ms >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(ms);
}

// The outcome of a transfer: bytes moved, the failure that stopped it (0 if
// none) and the system's errno behind that failure (0 if none).
struct Transfer {
    int count = 0;
    int error = kRs232NoError;
    int systemError = 0;
};

// Waits until the port is ready for `events` or its time-out passes.
// 0 when ready, else the failure with its errno in `t`.
int waitFor(const Port& p, short events, Transfer& t) {
    using Clock = std::chrono::steady_clock;
    const int total = timeoutMilliseconds(p);
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    int remaining = total;
    for (;;) {
        pollfd pfd{p.fd, events, 0};
        const int n = ::poll(&pfd, 1, remaining);
        if (n > 0) {
            if ((pfd.revents & events) != 0) {
                return 0;
            }
            t.error = (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0
                          ? kRs232DeviceGone
                          : kRs232UnknownSystemError;
            return t.error;
        }
        if (n == 0) {
            t.error = kRs232Timeout;
            return t.error;
        }
        if (errno != EINTR) {
            t.systemError = errno;
            t.error = kRs232UnknownSystemError;
            return t.error;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        remaining = left > 0 ? static_cast<int>(left) : 0;
    }
}

void ioFailure(Transfer& t, int err, int otherwise) {
    t.systemError = err;
    t.error = deviceGoneError(err) ? kRs232DeviceGone : otherwise;
}

// Reads up to count bytes, waiting at most the time-out for each arrival.
Transfer readBytes(const Port& p, char* buffer, int count) {
    Transfer t;
    while (t.count < count) {
        if (waitFor(p, POLLIN, t) != 0) {
            break;
        }
        const ssize_t n = ::read(p.fd, buffer + t.count, static_cast<std::size_t>(count - t.count));
        if (n > 0) {
            t.count += static_cast<int>(n);
        } else if (n == 0) {
            t.error = kRs232DeviceGone; // end of file on a tty: hang-up
            break;
        } else if (errno != EAGAIN && errno != EINTR) {
            ioFailure(t, errno, kRs232ReadFailed);
            break;
        }
    }
    return t;
}

// Writes count bytes, waiting at most the time-out whenever the output
// buffer is full.
Transfer writeBytes(const Port& p, const char* buffer, int count) {
    Transfer t;
    while (t.count < count) {
        const ssize_t n =
            ::write(p.fd, buffer + t.count, static_cast<std::size_t>(count - t.count));
        if (n > 0) {
            t.count += static_cast<int>(n);
        } else if (n < 0 && errno == EAGAIN) {
            if (waitFor(p, POLLOUT, t) != 0) {
                break;
            }
        } else if (n < 0 && errno != EINTR) {
            ioFailure(t, errno, kRs232WriteFailed);
            break;
        }
    }
    return t;
}

int queueLength(int port, unsigned long request) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    int length = 0;
    if (ioctl(p->fd, request, &length) != 0) {
        return fail(deviceGoneError(errno) ? kRs232DeviceGone : kRs232UnknownSystemError, errno);
    }
    return succeed(length);
}

int flushQueue(int port, int which) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    if (tcflush(p->fd, which) != 0) {
        return fail(deviceGoneError(errno) ? kRs232DeviceGone : kRs232UnknownSystemError, errno);
    }
    return succeed();
}

} // namespace

// The device name is not used: the port number alone decides the device.
// The queue sizes are not used either: the kernel keeps its own buffers.
int OpenComConfig(int port, std::string_view /*deviceName*/, long baudRate, int parity,
                  int dataBits, int stopBits, int inputQueueSize, int outputQueueSize) {
    if (!validPortNumber(port)) {
        return fail(kRs232InvalidPort);
    }
    LineSettings settings;
    if (!lineSettingsFor(baudRate, parity, dataBits, stopBits, settings) || inputQueueSize < 0 ||
        outputQueueSize < 0) {
        return fail(kRs232InvalidParameter);
    }
    if (findPort(port)) {
        return fail(kRs232PortInUse); // open already: leave it exactly as it is
    }
    const fs::path device = comPortDevicePath(port);
    if (device.empty()) {
        return fail(kRs232CannotOpenPort);
    }
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return openFailureCode(errno, device);
    }
    // Owned from here on: every early return below closes the descriptor.
    auto p = std::make_shared<Port>(fd);
    struct stat st {};
    if (!isatty(fd) || fstat(fd, &st) != 0 || isAbsentUart(fd, device)) {
        return fail(kRs232CannotOpenPort);
    }
    p->device = st.st_rdev;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return errno == EWOULDBLOCK ? fail(kRs232PortInUse) : fail(kRs232UnknownSystemError, errno);
    }
    // The same device may be open here under another port number.
    if (anyOpenPort([&p](const Port& other) { return other.device == p->device; })) {
        return fail(kRs232PortInUse);
    }
    p->owner = true;
    if (ioctl(fd, TIOCEXCL) != 0 || !applyLineSettings(fd, settings)) {
        return fail(kRs232UnknownSystemError, errno);
    }
    tcflush(fd, TCIOFLUSH);

    if (!enterPort(port, std::move(p))) {
        return fail(kRs232PortInUse); // another thread opened this number meanwhile
    }
    return succeed();
}

int CloseCom(int port) {
    if (!validPortNumber(port)) {
        return fail(kRs232InvalidPort);
    }
    const std::shared_ptr<Port> p = removePort(port);
    if (!p) {
        return fail(kRs232PortNotOpen);
    }
    return succeed();
}

int SetComTime(int port, double timeoutSeconds) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    if (!(timeoutSeconds >= 0.0)) { // also refuses NaN
        return fail(kRs232InvalidParameter);
    }
    p->timeoutSeconds = timeoutSeconds;
    return succeed();
}

// Mode 0 switches hardware handshake off, 1 switches RTS/CTS handshake on.
int SetCTSMode(int port, int mode) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    if (mode != 0 && mode != 1) {
        return fail(kRs232InvalidParameter);
    }
    termios t{};
    if (tcgetattr(p->fd, &t) != 0) {
        return fail(deviceGoneError(errno) ? kRs232DeviceGone : kRs232UnknownSystemError, errno);
    }
    if (mode == 1) {
        t.c_cflag |= CRTSCTS;
    } else {
        t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    }
    if (tcsetattr(p->fd, TCSANOW, &t) != 0) {
        return fail(kRs232UnknownSystemError, errno);
    }
    return succeed();
}

int FlushInQ(int port) {
    return flushQueue(port, TCIFLUSH);
}

int FlushOutQ(int port) {
    return flushQueue(port, TCOFLUSH);
}

int ComWrt(int port, const char* buffer, int count) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    if (count < 0 || (count > 0 && buffer == nullptr)) {
        return fail(kRs232InvalidParameter);
    }
    const Transfer t = writeBytes(*p, buffer, count);
    if (t.error != kRs232NoError) {
        return fail(t.error, t.systemError);
    }
    return succeed(t.count);
}

int ComRd(int port, char* buffer, int count) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    if (count < 0 || (count > 0 && buffer == nullptr)) {
        return fail(kRs232InvalidParameter);
    }
    const Transfer t = readBytes(*p, buffer, count);
    fail(t.error, t.systemError); // 0 when every byte arrived
    return t.count;
}

int ComWrtByte(int port, int byte) {
    const char c = static_cast<char>(byte & 0xFF);
    return ComWrt(port, &c, 1);
}

int ComRdByte(int port) {
    auto p = openPort(port);
    if (!p) {
        return lastError();
    }
    char c = 0;
    const Transfer t = readBytes(*p, &c, 1);
    if (t.count != 1) {
        return fail(t.error, t.systemError);
    }
    return succeed(static_cast<unsigned char>(c));
}

int GetOutQLen(int port) {
    return queueLength(port, TIOCOUTQ);
}

int GetInQLen(int port) {
    return queueLength(port, FIONREAD);
}
