// qbsim: a simulated QB sensor at the end of the serial cable.
//
// Interface summary
// - SensorState: what the device holds and reports (generation 2, 3 or 4, type codes,
//   channels, option bytes, serial number, software version, battery, FPGA, reserve
//   texts, function list). defaultState(generation) gives a sensible sensor per generation.
// - Timing: wire emulation (4800 bit/s 8N1 pacing plus an answer delay), the length of the
//   wake-up burst and the quiet period after which the device falls asleep.
// - Misbehaviour: faults on request (silence, no echo, bad checksum, noise before '$',
//   zero or high-bit byte, keep-alive answer starting with zero, no line feed, wrong comma
//   count, oversized function list, hang-up mid-answer, a programming field ignored, slow
//   trickle, late keep-alive answer, a stray byte after an answer), limited to the answer
//   kinds in `applyTo`.
// - Config: the three records above plus the keep-alive answer, an optional link path to
//   the pseudo-terminal slave and an optional trace and hang-up callback.
// - Simulator: start() opens the pseudo-terminal, makes the link and runs the device on a
//   thread of its own; stop() (or the destructor) ends it and removes the link. While it
//   runs, state(), setState(), misbehaviour(), setMisbehaviour(), awake(), setAwake(),
//   log(), sentences(), counters() and waitForSentences() may be called from any thread.
//
// The device echoes every byte it receives (the cable does), sleeps until at least
// `wakeBurst` consecutive 0x0F bytes arrive, then answers the keep-alive byte '#' with two
// bytes, the status request "$RV52,*" with its status sentence, the function-list request
// "$RV52,REQ,2*" (generation 4) with its function list, and a programming sentence of its
// generation by applying it and answering with its new status sentence. A sentence whose
// framing or checksum is wrong is logged and ignored. After `quietPeriod` without any
// received byte it falls asleep again.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qbsim {

// One measurement as generation 4 reports it. Generations 2 and 3 use only the channels
// (and the option byte of measurement 1); their type travels as one code letter.
struct Measure {
    char type = 'N';
    int variant = 1;
    int channel = 0;
    std::uint8_t option = 0;

    bool operator==(const Measure&) const = default;
};

struct SensorState {
    int generation = 4;         // sentence generation: 2, 3 or 4
    char code = 'C';            // generations 2 and 3: the wire type code letter
    std::array<Measure, 2> m{}; // generation 3 two-channel codes: m[1].channel in reserve 1
    int serialNumber = 1;       // not reported by generation 2
    std::string swVersion = "1.00";
    char batteryType = 'A';
    double batteryCapacity = 500.0;
    double batteryVoltage = 3.6;
    double batteryTemperature = 20.0;
    double electronicsTemperature = 21.0;
    int fpgaFunction = 1; // generation 4 only
    int fpgaVersion = 1;  // generation 4 only
    std::string reserve1;
    std::string reserve2;
    std::string spare = "0";            // the last, uninterpreted field (generations 3 and 4)
    std::vector<std::string> functions; // generation 4: entries such as "D1"

    bool operator==(const SensorState&) const = default;
};

// A sensible sensor of each generation: 2 a catch sensor ('C'), 3 a twin spread sensor
// ('U', channels 2 and 3), 4 a spread sensor with a depth measurement and a function list.
SensorState defaultState(int generation);

// Generation 2 and 3 code tables.
bool isGen2Code(char code);
bool isGen3Code(char code);
bool isTwoChannelCode(char code); // generation 3: 'U', 'M', 'J', 'K', 'L'

struct Timing {
    bool wire = false; // pace every byte sent at 4800 bit/s 8N1 and delay answers
    std::chrono::microseconds byteTime{2083}; // 10 bits at 4800 bit/s
    std::chrono::milliseconds answerDelay{5}; // with `wire` only
    std::chrono::milliseconds quietPeriod{10000};
    int wakeBurst = 100; // consecutive 0x0F bytes that wake the device
    bool startAwake = false;
};

// The answer kinds a misbehaviour can be limited to (bits of Misbehaviour::applyTo).
enum AnswerKind : unsigned {
    KeepAliveAnswer = 1,
    StatusAnswer = 2,   // the answer to "$RV52,*"
    ProgramAnswer = 4,  // the status sent back after programming
    FunctionAnswer = 8, // the function list
    AllAnswers = 15,
};

// A field that programming leaves unchanged when asked to misbehave.
enum class ProgramField { None, Type, Channel1, Option, Channel2, SerialNumber };

struct Misbehaviour {
    bool silent = false;          // no answer at all
    bool noEcho = false;          // received bytes are not echoed (applies always)
    bool badChecksum = false;     // checksum digits one off
    int noiseBytes = 0;           // printable garbage before the '$'
    bool zeroByte = false;        // a 0x00 in the middle of the answer
    bool highBitByte = false;     // a 0xB0 in the middle of the answer
    bool keepAliveZero = false;   // the keep-alive answer starts with 0x00
    bool noLineFeed = false;      // the answer ends with "\r" only
    bool wrongCommaCount = false; // one field too many (checksum still right)
    int oversizedFunctions = 0;   // > 0: the function list has that many entries
    bool hangUp = false;          // close the device after half an answer
    ProgramField ignoreField = ProgramField::None;
    std::chrono::milliseconds trickle{0};        // extra delay before every answer byte
    std::chrono::milliseconds keepAliveDelay{0}; // extra delay before the keep-alive answer
    // > 0: one stray byte right after the sentence answer of that number (counted from 1
    // since the start, keep-alive answers not counted)
    int strayByteAfter = 0;
    unsigned applyTo = AllAnswers;

    bool operator==(const Misbehaviour&) const = default;
};

struct Config {
    SensorState state = defaultState(4);
    Timing timing;
    Misbehaviour misbehaviour;
    std::array<std::uint8_t, 2> keepAliveAnswer{'O', 'K'};
    std::string linkPath; // empty: no link
    // Called on the device thread: one line per event (sentence received, answer, wake-up).
    std::function<void(const std::string&)> trace;
    // Called on the device thread after a hang-up closed the device.
    std::function<void()> onHangUp;
};

// What happened to a received sentence.
enum class Outcome {
    Answered,     // understood and answered (or would have been, if silent)
    Asleep,       // received while asleep: not looked at
    BadFrame,     // not "$...*hh\r\n" with two upper-case hex digits
    BadChecksum,  // framed right, checksum wrong
    NotUnderstood // no request or programming sentence of this generation
};

struct Received {
    std::string bytes; // from the '$' up to and including the line feed, exactly as received
    Outcome outcome = Outcome::Answered;
};

struct Counters {
    std::uint64_t bytesReceived = 0;
    int wakeUps = 0;
    int fallAsleeps = 0;
    int keepAlivesAnswered = 0;
    int sentencesAnswered = 0;
    int programmed = 0; // programming sentences applied
};

class Simulator {
public:
    explicit Simulator(Config config = {});
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Opens the pseudo-terminal, makes the link and starts the device thread.
    // Throws std::runtime_error when the pseudo-terminal or the link cannot be made.
    void start();
    // Stops the device thread, closes the pseudo-terminal and removes the link.
    void stop();
    bool running() const;

    const std::string& slavePath() const { return slavePath_; }
    const std::string& linkPath() const { return config_.linkPath; }

    SensorState state() const;
    void setState(const SensorState& state);
    Misbehaviour misbehaviour() const;
    void setMisbehaviour(const Misbehaviour& misbehaviour);
    void setKeepAliveAnswer(std::array<std::uint8_t, 2> answer);
    bool awake() const;
    void setAwake(bool awake);
    bool hungUp() const;

    std::vector<Received> log() const;
    std::vector<std::string> sentences() const; // the bytes of every logged sentence
    void clearLog();
    Counters counters() const;
    // Waits until at least `count` sentences are logged; false on time-out.
    bool waitForSentences(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    using Clock = std::chrono::steady_clock;
    struct Device;

    void openTerminal();
    void closeTerminal();
    void makeLink();
    void removeLink();
    void nudge();

    // Device thread; the functions below `run` are called with `mutex_` held.
    void run();
    void checkQuiet(Clock::time_point now);
    void receiveByte(std::uint8_t c, Clock::time_point now);
    void logSentence(std::string line, Clock::time_point now);
    Outcome handleSentence(const std::string& line, Clock::time_point now);
    void answerSentence(const std::string& body, unsigned kind, Clock::time_point now);
    void answerKeepAlive(Clock::time_point now);
    void queueAnswer(const std::string& bytes, bool misbehave, Clock::duration firstGap,
                     Clock::time_point now);
    Clock::duration answerDelay() const;
    bool sendDue(Clock::time_point now);
    void hangUp(); // without the lock
    void trace(std::string text);

    Config config_; // state, misbehaviour and keep-alive answer guarded by mutex_
    std::string slavePath_;
    int master_ = -1;
    int slave_ = -1;
    std::array<int, 2> wakePipe_{-1, -1};
    bool linkMade_ = false;
    std::thread thread_;
    std::unique_ptr<Device> device_;

    mutable std::mutex mutex_;
    mutable std::condition_variable logChanged_;
    std::vector<Received> log_;
    Counters counters_;
    bool awake_ = false;
    bool hungUp_ = false;
    bool stopping_ = false;
    Clock::time_point lastReceived_{};
};

} // namespace qbsim
