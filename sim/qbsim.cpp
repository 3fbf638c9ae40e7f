#include "qbsim.h"

#include "simsentence.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace qbsim {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint8_t kWakeByte = 0x0F;
constexpr std::uint8_t kKeepAliveByte = '#';
constexpr std::size_t kMaxLine = 512;
constexpr int kHangUp = -1;
constexpr char kNoise[] = "~@%&";
constexpr char kStrayByte = '~';

std::runtime_error systemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

// Everything only the device thread touches: the parser, the burst counter and the queue
// of bytes waiting to go out on the wire.
struct Simulator::Device {
    struct Out {
        int value;           // a byte, or kHangUp
        Clock::duration gap; // quiet time on the line before this byte
        Clock::time_point notBefore;
    };
    std::deque<Out> queue;
    Clock::time_point lineFree{}; // when the last byte sent had left the wire
    bool blocked = false;         // the slave's input queue is full
    std::string line;
    bool inSentence = false;
    int burst = 0;
    std::vector<std::string> traces; // written under the lock, sent out after it

    Clock::duration byteTime;

    Clock::time_point readyTime(const Out& out) const {
        return std::max(out.notBefore, lineFree + out.gap) + byteTime;
    }
};

Simulator::Simulator(Config config) : config_(std::move(config)) {}

Simulator::~Simulator() {
    stop();
}

bool Simulator::running() const {
    return thread_.joinable();
}

void Simulator::start() {
    if (running()) {
        return;
    }
    openTerminal();
    try {
        makeLink();
    } catch (...) {
        closeTerminal();
        throw;
    }
    device_ = std::make_unique<Device>();
    device_->byteTime =
        config_.timing.wire ? Clock::duration(config_.timing.byteTime) : Clock::duration::zero();
    {
        std::lock_guard lock(mutex_);
        awake_ = config_.timing.startAwake;
        hungUp_ = false;
        stopping_ = false;
        lastReceived_ = Clock::now();
    }
    thread_ = std::thread(&Simulator::run, this);
}

void Simulator::stop() {
    if (running()) {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        nudge();
        thread_.join();
    }
    closeTerminal();
    removeLink();
}

void Simulator::openTerminal() {
    termios raw{};
    cfmakeraw(&raw);
    cfsetispeed(&raw, B4800);
    cfsetospeed(&raw, B4800);
    if (::openpty(&master_, &slave_, nullptr, &raw, nullptr) != 0) {
        throw systemError("openpty");
    }
    // The slave stays open here as well, so that the master never sees a hang-up while the
    // program has the port closed, and the line settings survive between its opens.
    std::array<char, 128> name{};
    if (::ptsname_r(master_, name.data(), name.size()) != 0) {
        closeTerminal();
        throw systemError("ptsname");
    }
    slavePath_ = name.data();
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::pipe2(wakePipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        closeTerminal();
        throw systemError("pipe");
    }
}

void Simulator::closeTerminal() {
    closeFd(master_);
    closeFd(slave_);
    closeFd(wakePipe_[0]);
    closeFd(wakePipe_[1]);
}

void Simulator::makeLink() {
    if (config_.linkPath.empty()) {
        return;
    }
    const fs::path link(config_.linkPath);
    std::error_code ec;
    if (link.has_parent_path()) {
        fs::create_directories(link.parent_path(), ec);
        if (ec) {
            throw std::runtime_error("cannot create " + link.parent_path().string() + ": " +
                                     ec.message());
        }
    }
    const auto status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            throw std::runtime_error(link.string() + " exists and is not a symbolic link");
        }
        fs::remove(link, ec); // a stale link of an earlier run
    }
    fs::create_symlink(slavePath_, link, ec);
    if (ec) {
        throw std::runtime_error("cannot link " + link.string() + ": " + ec.message());
    }
    linkMade_ = true;
}

void Simulator::removeLink() {
    if (!linkMade_) {
        return;
    }
    linkMade_ = false;
    const fs::path link(config_.linkPath);
    std::error_code ec;
    // Only our own link: another simulator may have taken the name meanwhile.
    if (fs::is_symlink(fs::symlink_status(link, ec)) && fs::read_symlink(link, ec) == slavePath_) {
        fs::remove(link, ec);
    }
}

void Simulator::nudge() {
    if (wakePipe_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const auto n = ::write(wakePipe_[1], &c, 1);
    }
}

SensorState Simulator::state() const {
    std::lock_guard lock(mutex_);
    return config_.state;
}

void Simulator::setState(const SensorState& state) {
    std::lock_guard lock(mutex_);
    config_.state = state;
}

Misbehaviour Simulator::misbehaviour() const {
    std::lock_guard lock(mutex_);
    return config_.misbehaviour;
}

void Simulator::setMisbehaviour(const Misbehaviour& misbehaviour) {
    std::lock_guard lock(mutex_);
    config_.misbehaviour = misbehaviour;
}

void Simulator::setKeepAliveAnswer(std::array<std::uint8_t, 2> answer) {
    std::lock_guard lock(mutex_);
    config_.keepAliveAnswer = answer;
}

bool Simulator::awake() const {
    std::lock_guard lock(mutex_);
    return awake_;
}

void Simulator::setAwake(bool awake) {
    {
        std::lock_guard lock(mutex_);
        awake_ = awake;
        lastReceived_ = Clock::now();
    }
    nudge(); // the device thread recomputes when to fall asleep
}

bool Simulator::hungUp() const {
    std::lock_guard lock(mutex_);
    return hungUp_;
}

std::vector<Received> Simulator::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<std::string> Simulator::sentences() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(log_.size());
    for (const Received& r : log_) {
        result.push_back(r.bytes);
    }
    return result;
}

void Simulator::clearLog() {
    std::lock_guard lock(mutex_);
    log_.clear();
}

Counters Simulator::counters() const {
    std::lock_guard lock(mutex_);
    return counters_;
}

bool Simulator::waitForSentences(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return logChanged_.wait_for(lock, timeout, [&] { return log_.size() >= count; });
}

// ---------------------------------------------------------------------------------------
// Device thread

void Simulator::trace(std::string text) {
    if (config_.trace) {
        device_->traces.push_back(std::move(text));
    }
}

void Simulator::queueAnswer(const std::string& bytes, bool misbehave, Clock::duration firstGap,
                            Clock::time_point now) {
    const Misbehaviour& mis = config_.misbehaviour;
    const bool hangUp = misbehave && mis.hangUp;
    const std::size_t count = hangUp ? std::max<std::size_t>(1, bytes.size() / 2) : bytes.size();
    const Clock::duration trickle = misbehave ? Clock::duration(mis.trickle) : Clock::duration{};
    for (std::size_t i = 0; i < count; ++i) {
        const Clock::duration gap = (i == 0 ? firstGap : Clock::duration{}) + trickle;
        device_->queue.push_back({static_cast<std::uint8_t>(bytes[i]), gap, now});
    }
    if (hangUp) {
        device_->queue.push_back({kHangUp, Clock::duration{}, now});
    }
}

Clock::duration Simulator::answerDelay() const {
    return config_.timing.wire ? Clock::duration(config_.timing.answerDelay) : Clock::duration{};
}

void Simulator::answerKeepAlive(Clock::time_point now) {
    const Misbehaviour& mis = config_.misbehaviour;
    const bool misbehave = (mis.applyTo & KeepAliveAnswer) != 0;
    if (misbehave && mis.silent) {
        trace("keep-alive: silent");
        return;
    }
    std::string answer(config_.keepAliveAnswer.begin(), config_.keepAliveAnswer.end());
    if (misbehave && mis.keepAliveZero) {
        answer[0] = '\0';
    }
    const Clock::duration delay =
        answerDelay() + (misbehave ? Clock::duration(mis.keepAliveDelay) : Clock::duration{});
    queueAnswer(answer, misbehave, delay, now);
    ++counters_.keepAlivesAnswered;
}

void Simulator::answerSentence(const std::string& body, unsigned kind, Clock::time_point now) {
    const Misbehaviour& mis = config_.misbehaviour;
    const bool misbehave = (mis.applyTo & kind) != 0;
    if (misbehave && mis.silent) {
        trace("answer withheld (silent)");
        return;
    }
    std::string text = body;
    if (misbehave && mis.wrongCommaCount) {
        text += ",X";
    }
    std::string line = frameSentence(text);
    if (misbehave && mis.badChecksum) {
        const std::uint8_t wrong = static_cast<std::uint8_t>(xorChecksum(text) + 1);
        static constexpr char kHex[] = "0123456789ABCDEF";
        line[line.size() - 4] = kHex[wrong >> 4];
        line[line.size() - 3] = kHex[wrong & 0x0F];
    }
    if (misbehave && mis.noLineFeed) {
        line.pop_back();
    }
    const std::size_t middle = 1 + text.size() / 2;
    if (misbehave && mis.zeroByte) {
        line[middle] = '\0';
    } else if (misbehave && mis.highBitByte) {
        line[middle] = static_cast<char>(0xB0);
    }
    if (misbehave && mis.noiseBytes > 0) {
        std::string noise;
        for (int i = 0; i < mis.noiseBytes; ++i) {
            noise += kNoise[static_cast<std::size_t>(i) % (sizeof(kNoise) - 1)];
        }
        line = noise + line;
    }
    trace("sent: " + line.substr(0, line.find('\r')));
    queueAnswer(line, misbehave, answerDelay(), now);
    ++counters_.sentencesAnswered;
    if (misbehave && mis.strayByteAfter == counters_.sentencesAnswered) {
        trace("sent: a stray byte");
        queueAnswer(std::string(1, kStrayByte), false, Clock::duration{}, now);
    }
}

Outcome Simulator::handleSentence(const std::string& line, Clock::time_point now) {
    if (!awake_) {
        return Outcome::Asleep;
    }
    std::string body;
    switch (checkFrame(line, &body)) {
    case FrameCheck::BadFrame:
        return Outcome::BadFrame;
    case FrameCheck::BadChecksum:
        return Outcome::BadChecksum;
    case FrameCheck::Ok:
        break;
    }
    SensorState& state = config_.state;
    const Misbehaviour& mis = config_.misbehaviour;
    switch (classifyRequest(body, state.generation)) {
    case Request::Status:
        answerSentence(statusBody(state), StatusAnswer, now);
        return Outcome::Answered;
    case Request::FunctionList: {
        const int entries = (mis.applyTo & FunctionAnswer) != 0 ? mis.oversizedFunctions : 0;
        answerSentence(functionListBody(state, entries), FunctionAnswer, now);
        return Outcome::Answered;
    }
    case Request::Program: {
        const ProgramField ignore =
            (mis.applyTo & ProgramAnswer) != 0 ? mis.ignoreField : ProgramField::None;
        if (!applyProgramming(state, body, ignore)) {
            return Outcome::NotUnderstood;
        }
        ++counters_.programmed;
        answerSentence(statusBody(state), ProgramAnswer, now);
        return Outcome::Answered;
    }
    case Request::Unknown:
        break;
    }
    return Outcome::NotUnderstood;
}

void Simulator::logSentence(std::string line, Clock::time_point now) {
    trace("received: " + line.substr(0, line.find('\r')));
    const Outcome outcome = handleSentence(line, now);
    static constexpr std::array<const char*, 5> kIgnored{"", "asleep", "bad frame", "bad checksum",
                                                         "not understood"};
    if (outcome != Outcome::Answered) {
        trace(std::string("ignored: ") + kIgnored[static_cast<std::size_t>(outcome)]);
    }
    log_.push_back({std::move(line), outcome});
    logChanged_.notify_all();
}

void Simulator::receiveByte(std::uint8_t c, Clock::time_point now) {
    Device& d = *device_;
    ++counters_.bytesReceived;
    lastReceived_ = now;
    if (!config_.misbehaviour.noEcho) {
        d.queue.push_back({c, Clock::duration{}, now});
    }

    if (c == kWakeByte) {
        if (++d.burst >= config_.timing.wakeBurst && !awake_) {
            awake_ = true;
            ++counters_.wakeUps;
            trace("woke up");
        }
    } else {
        d.burst = 0;
    }

    if (c == '$') {
        if (d.inSentence) {
            logSentence(std::move(d.line), now); // an unfinished sentence
        }
        d.line = "$";
        d.inSentence = true;
    } else if (d.inSentence) {
        d.line += static_cast<char>(c);
        if (c == '\n' || d.line.size() >= kMaxLine) {
            d.inSentence = false;
            logSentence(std::move(d.line), now);
            d.line.clear();
        }
    } else if (c == kKeepAliveByte && awake_) {
        answerKeepAlive(now);
    }
}

void Simulator::checkQuiet(Clock::time_point now) {
    if (awake_ && now - lastReceived_ >= config_.timing.quietPeriod) {
        awake_ = false;
        ++counters_.fallAsleeps;
        device_->inSentence = false;
        device_->line.clear();
        device_->burst = 0;
        trace("fell asleep");
    }
}

// Writes every byte whose time has come; true when the device hung up.
bool Simulator::sendDue(Clock::time_point now) {
    Device& d = *device_;
    std::string chunk;
    bool hangUp = false;
    while (!d.queue.empty() && !d.blocked) {
        const Device::Out& out = d.queue.front();
        const Clock::time_point ready = d.readyTime(out);
        if (ready > now) {
            break;
        }
        d.lineFree = ready;
        const int value = out.value;
        d.queue.pop_front();
        if (value == kHangUp) {
            hangUp = true;
            break;
        }
        chunk += static_cast<char>(value);
    }
    std::size_t written = 0;
    while (written < chunk.size()) {
        const ssize_t n = ::write(master_, chunk.data() + written, chunk.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The program is not reading: keep the rest for when there is room again.
            for (std::size_t i = chunk.size(); i > written; --i) {
                d.queue.push_front({static_cast<std::uint8_t>(chunk[i - 1]), Clock::duration{},
                                    Clock::time_point{}});
            }
            d.blocked = true;
            break;
        }
    }
    return hangUp;
}

void Simulator::hangUp() {
    // A hang-up throws away what the program has not read yet, so first let it read the
    // half answer: wait until the slave's input has stayed empty for a moment (bytes
    // written to the master reach it a little later: on a loaded machine the kernel's hand-over
    // can take tens of milliseconds), or until it evidently does not read.
    constexpr auto kSettle = std::chrono::milliseconds(250);
    constexpr auto kGiveUp = std::chrono::seconds(3);
    const Clock::time_point start = Clock::now();
    Clock::time_point emptySince = start;
    while (Clock::now() - emptySince < kSettle && Clock::now() - start < kGiveUp) {
        int unread = 0;
        if (::ioctl(slave_, TIOCINQ, &unread) != 0) {
            break;
        }
        if (unread > 0) {
            emptySince = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closeFd(master_);
    closeFd(slave_);
    removeLink();
    std::lock_guard lock(mutex_);
    hungUp_ = true;
}

void Simulator::run() {
    Device& d = *device_;
    std::array<std::uint8_t, 512> buffer{};
    for (;;) {
        std::function<void()> hangUpCallback;
        bool hungUp = false;
        std::vector<std::string> traces;
        std::optional<Clock::time_point> deadline;
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            const Clock::time_point now = Clock::now();
            checkQuiet(now);
            hungUp = sendDue(now);
            if (hungUp) {
                trace("hanging up");
                hangUpCallback = config_.onHangUp;
            }
            if (!d.queue.empty() && !d.blocked) {
                deadline = d.readyTime(d.queue.front());
            }
            if (awake_) {
                const Clock::time_point sleepAt = lastReceived_ + config_.timing.quietPeriod;
                deadline = deadline ? std::min(*deadline, sleepAt) : sleepAt;
            }
            traces.swap(d.traces);
        }
        for (const std::string& text : traces) {
            config_.trace(text);
        }
        if (hungUp) {
            hangUp();
            if (hangUpCallback) {
                hangUpCallback();
            }
            return;
        }

        std::array<pollfd, 2> fds{};
        fds[0] = {master_, static_cast<short>(POLLIN | (d.blocked ? POLLOUT : 0)), 0};
        fds[1] = {wakePipe_[0], POLLIN, 0};
        timespec wait{};
        timespec* timeout = nullptr;
        if (deadline) {
            const auto left = std::max(Clock::duration{}, *deadline - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait.tv_sec = static_cast<time_t>(ns / 1000000000);
            wait.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &wait;
        }
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents & POLLIN) {
            char drain[16];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
        }
        if (fds[0].revents & POLLOUT) {
            d.blocked = false;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer.data(), buffer.size());
            if (n > 0) {
                std::lock_guard lock(mutex_);
                const Clock::time_point now = Clock::now();
                checkQuiet(now); // a byte after the quiet period finds the device asleep
                for (ssize_t i = 0; i < n; ++i) {
                    receiveByte(buffer[static_cast<std::size_t>(i)], now);
                }
            }
        }
    }
}

} // namespace qbsim
