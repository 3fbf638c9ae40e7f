// A pseudo-terminal standing in for the sensor cable. The test plays the
// sensor on the master side; the program opens the slave side as port n
// through the link "<data folder>/ports/COM<n>".
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <termios.h>
#include <unistd.h>

namespace ptycable {

inline std::filesystem::path portLink(const std::filesystem::path& dataFolder, int port) {
    return dataFolder / "ports" / ("COM" + std::to_string(port));
}

// Points "<data folder>/ports/COM<port>" at target.
inline void linkPort(const std::filesystem::path& dataFolder, int port,
                     const std::filesystem::path& target) {
    const auto link = portLink(dataFolder, port);
    std::filesystem::create_directories(link.parent_path());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(target, link);
}

class PtyCable {
public:
    PtyCable() {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
            throw std::runtime_error("openpty failed");
        }
        slaveName_ = ttyname(slave_);
    }
    // Also links the slave as port `port` of the data folder.
    PtyCable(const std::filesystem::path& dataFolder, int port) : PtyCable() {
        linkPort(dataFolder, port, slaveName_);
    }
    ~PtyCable() {
        hangUp();
        ::close(slave_);
    }
    PtyCable(const PtyCable&) = delete;
    PtyCable& operator=(const PtyCable&) = delete;

    const std::string& slaveName() const { return slaveName_; }
    int master() const { return master_; }
    // The test's own descriptor of the slave, to look at its line settings.
    int slave() const { return slave_; }

    // The sensor sends.
    void send(std::string_view bytes) const {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n <= 0) {
                throw std::runtime_error("write to the pseudo-terminal failed");
            }
            done += static_cast<std::size_t>(n);
        }
    }

    // What the program sent: up to `count` bytes, waiting at most `timeoutMs`
    // for each arrival.
    std::string receive(std::size_t count, int timeoutMs = 3000) const {
        std::string out;
        while (out.size() < count) {
            pollfd pfd{master_, POLLIN, 0};
            if (::poll(&pfd, 1, timeoutMs) <= 0) {
                break;
            }
            std::array<char, 256> buffer{};
            const std::size_t want = std::min(buffer.size(), count - out.size());
            const ssize_t n = ::read(master_, buffer.data(), want);
            if (n <= 0) {
                break;
            }
            out.append(buffer.data(), static_cast<std::size_t>(n));
        }
        return out;
    }

    // The cable is pulled: the program's side sees a hang-up.
    void hangUp() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
};

// Another program holding the port: its own descriptor of the device with the
// advisory lock taken.
class PortHolder {
public:
    explicit PortHolder(const std::string& device) {
        fd_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0 || flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            throw std::runtime_error("cannot hold " + device);
        }
    }
    ~PortHolder() { ::close(fd_); }
    PortHolder(const PortHolder&) = delete;
    PortHolder& operator=(const PortHolder&) = delete;

private:
    int fd_ = -1;
};

// Whether the device can be locked right now (nobody holds it).
inline bool isFree(const std::string& device) {
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

// The cable's echo: sends back every byte the program writes, then, once
// `echoCount` bytes have been echoed, the scripted answer. Gives up after a
// few seconds if the program writes less.
class EchoingSensor {
public:
    EchoingSensor(const PtyCable& cable, std::size_t echoCount, std::string answer = {})
        : cable_(cable), echoCount_(echoCount), answer_(std::move(answer)),
          thread_([this] { run(); }) {}
    ~EchoingSensor() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    EchoingSensor(const EchoingSensor&) = delete;
    EchoingSensor& operator=(const EchoingSensor&) = delete;

    // Waits until the sensor is done; everything the program wrote.
    std::string heard() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return heard_;
    }

private:
    void run() {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!stop_ && heard_.size() < echoCount_ && std::chrono::steady_clock::now() < giveUp) {
            std::string chunk = cable_.receive(echoCount_ - heard_.size(), 50);
            if (!chunk.empty()) {
                heard_ += chunk;
                cable_.send(chunk);
            }
        }
        if (!stop_ && heard_.size() == echoCount_ && !answer_.empty()) {
            cable_.send(answer_);
        }
    }

    const PtyCable& cable_;
    std::size_t echoCount_;
    std::string answer_;
    std::string heard_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace ptycable
