// The simulated sensor driven over its pseudo-terminal with plain termios calls.
#include "qbsim.h"
#include "simsentence.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A guard against a hanging test, never a measure of speed.
constexpr int kPatienceMs = 5000;
// A byte that means nothing to the sensor: once its echo is back, every answer to what was
// sent before it would have been, since the device sends in the order it received.
constexpr char kMarker = 'x';

class Port {
public:
    explicit Port(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ >= 0) {
            termios t{};
            ::tcgetattr(fd_, &t);
            ::cfmakeraw(&t);
            ::cfsetspeed(&t, B4800);
            ::tcsetattr(fd_, TCSANOW, &t);
        }
    }
    ~Port() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Port(const Port&) = delete;
    Port& operator=(const Port&) = delete;
    bool isOpen() const { return fd_ >= 0; }

    void write(const std::string& bytes) {
        ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until `stop` has been read (included) or the line goes dead.
    std::string readThrough(const std::string& stop) {
        std::string got;
        while (!got.ends_with(stop)) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kPatienceMs) <= 0) {
                break;
            }
            char c = 0;
            if (::read(fd_, &c, 1) != 1) {
                break;
            }
            got += c;
        }
        return got;
    }

    std::string readCount(std::size_t count) {
        std::string got;
        while (got.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kPatienceMs) <= 0) {
                break;
            }
            char c = 0;
            if (::read(fd_, &c, 1) != 1) {
                break;
            }
            got += c;
        }
        return got;
    }

    // Sends `bytes` and a marker; returns what came back after the echo of `bytes`, up to
    // (not including) the marker's echo.
    std::string exchange(const std::string& bytes) {
        write(bytes + kMarker);
        std::string got = readThrough(std::string(1, kMarker));
        EXPECT_TRUE(got.starts_with(bytes)) << "no echo first";
        EXPECT_TRUE(got.ends_with(kMarker)) << "marker lost";
        if (got.ends_with(kMarker)) {
            got.pop_back();
        }
        return got.substr(std::min(bytes.size(), got.size()));
    }

    // Sends a framed sentence; returns the answer line that follows its echo.
    std::string request(const std::string& body) { return exchange(qbsim::frameSentence(body)); }

    // Wakes the device with the burst.
    void wake() { EXPECT_EQ(exchange(std::string(100, '\x0F')), ""); }

private:
    int fd_;
};

int commas(const std::string& text) {
    return static_cast<int>(std::ranges::count(text, ','));
}

bool waitUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < kPatienceMs / 10; ++i) {
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

qbsim::Config configFor(int generation) {
    qbsim::Config config;
    config.state = qbsim::defaultState(generation);
    return config;
}

class SimulatorTest : public ::testing::Test {
protected:
    void startWith(qbsim::Config config) {
        sim_ = std::make_unique<qbsim::Simulator>(std::move(config));
        sim_->start();
        port_ = std::make_unique<Port>(sim_->slavePath());
        ASSERT_TRUE(port_->isOpen());
    }
    void startAwake(int generation) {
        qbsim::Config config = configFor(generation);
        config.timing.startAwake = true;
        startWith(config);
    }

    std::unique_ptr<qbsim::Simulator> sim_;
    std::unique_ptr<Port> port_;
};

TEST_F(SimulatorTest, AsleepItEchoesButDoesNotAnswer) {
    startWith(configFor(4));
    const std::string request = qbsim::frameSentence("RV52,");
    EXPECT_EQ(port_->exchange("#" + request), "");
    ASSERT_EQ(sim_->log().size(), 1u);
    EXPECT_EQ(sim_->log()[0].bytes, request);
    EXPECT_EQ(sim_->log()[0].outcome, qbsim::Outcome::Asleep);
}

TEST_F(SimulatorTest, BurstWakesAndKeepAliveIsAnswered) {
    startWith(configFor(4));
    EXPECT_EQ(port_->exchange(std::string(99, '\x0F') + "#"), "");
    EXPECT_FALSE(sim_->awake());
    EXPECT_EQ(port_->exchange(std::string(100, '\x0F') + "#"), "OK");
    EXPECT_TRUE(sim_->awake());

    sim_->setKeepAliveAnswer({'A', 0});
    EXPECT_EQ(port_->exchange("#"), std::string("A\0", 2));
    EXPECT_EQ(sim_->counters().keepAlivesAnswered, 2);
    EXPECT_EQ(sim_->counters().wakeUps, 1);
}

TEST_F(SimulatorTest, InterruptedBurstDoesNotWake) {
    startWith(configFor(4));
    EXPECT_EQ(port_->exchange(std::string(60, '\x0F') + "#" + std::string(60, '\x0F') + "#"), "");
    EXPECT_FALSE(sim_->awake());
}

TEST_F(SimulatorTest, FallsAsleepAfterQuietPeriod) {
    qbsim::Config config = configFor(4);
    config.timing.quietPeriod = 100ms;
    startWith(config);
    port_->wake();
    ASSERT_TRUE(waitUntil([&] { return !sim_->awake(); }));
    EXPECT_EQ(port_->request("RV52,"), "");
    EXPECT_EQ(sim_->counters().fallAsleeps, 1);
}

struct StatusCase {
    int generation;
    int commas;
    std::string body;
};

class StatusTest : public SimulatorTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, AnswersStatusInItsGenerationsForm) {
    const StatusCase& c = GetParam();
    startWith(configFor(c.generation));
    port_->wake();
    const std::string answer = port_->request("RV52,");
    std::string body;
    ASSERT_EQ(qbsim::checkFrame(answer, &body), qbsim::FrameCheck::Ok) << answer;
    EXPECT_EQ(commas(answer), c.commas);
    EXPECT_EQ(body, c.body);
}

INSTANTIATE_TEST_SUITE_P(
    Generations, StatusTest,
    ::testing::Values(
        StatusCase{2, 4, "RV52,03,2.10,C,01"},
        StatusCase{3, 13, "RV52,U,03021,1.10,02,01,B,1800,3.28,20.0,21.0,03,,0"},
        StatusCase{4, 19, "RV52,7,S1,02,28,D1,16,28,04711,1.02,1,2,B,2600,3.31,20.0,21.0,,,0"}));

TEST_F(SimulatorTest, FunctionListOnlyInGenerationFour) {
    startAwake(4);
    const std::string answer = port_->request("RV52,REQ,2");
    EXPECT_EQ(answer, qbsim::frameSentence("RV52,ANS,2,7,S1,S2,D1,D2,D3,T1,R1"));

    sim_->stop();
    startAwake(3);
    EXPECT_EQ(port_->request("RV52,REQ,2"), "");
}

struct ProgramCase {
    int generation;
    std::string body;
    std::function<void(qbsim::SensorState&)> expect; // what the sentence changes
};

class ProgramTest : public SimulatorTest, public ::testing::WithParamInterface<ProgramCase> {};

TEST_P(ProgramTest, AppliesProgrammingAndAnswersNewStatus) {
    const ProgramCase& c = GetParam();
    startAwake(c.generation);
    qbsim::SensorState expected = sim_->state();
    c.expect(expected);

    const std::string answer = port_->request(c.body);
    EXPECT_EQ(sim_->state(), expected);
    EXPECT_EQ(answer, qbsim::frameSentence(qbsim::statusBody(expected)));
    EXPECT_EQ(sim_->counters().programmed, 1);
}

INSTANTIATE_TEST_SUITE_P(Generations, ProgramTest,
                         ::testing::Values(ProgramCase{2, "RV52,05,F,03",
                                                       [](qbsim::SensorState& s) {
                                                           s.m[0].channel = 5;
                                                           s.code = 'F';
                                                           s.m[0].option = s.m[1].option = 0x03;
                                                       }},
                                           ProgramCase{3, "RV52,05,K,40,06,00123",
                                                       [](qbsim::SensorState& s) {
                                                           s.m[0].channel = 5;
                                                           s.code = 'K';
                                                           s.m[0].option = s.m[1].option = 0x40;
                                                           s.m[1].channel = 6;
                                                           s.serialNumber = 123;
                                                       }},
                                           ProgramCase{3, "RV52,07,D,31",
                                                       [](qbsim::SensorState& s) {
                                                           s.m[0].channel = 7;
                                                           s.code = 'D';
                                                           s.m[0].option = s.m[1].option = 0x31;
                                                       }},
                                           ProgramCase{4, "RV52,H1,05,31,D2,06,31,00",
                                                       [](qbsim::SensorState& s) {
                                                           s.m[0] = {'H', 1, 5, 0x31};
                                                           s.m[1] = {'D', 2, 6, 0x31};
                                                       }}));

TEST_F(SimulatorTest, GenerationThreeCarriesSecondChannelInReserveOne) {
    startAwake(3);
    const std::string answer = port_->request("RV52,05,K,40,06");
    EXPECT_NE(answer.find(",06,,0*"), std::string::npos) << answer;
}

TEST_F(SimulatorTest, IgnoresBadChecksumAndForeignSentences) {
    startAwake(4);
    std::string wrong = qbsim::frameSentence("RV52,");
    wrong[wrong.size() - 4] ^= 1;
    EXPECT_EQ(port_->exchange(wrong), "");
    EXPECT_EQ(port_->request("RV52,05,K,40,06"), "");  // a generation-3 sentence
    std::string lower = qbsim::frameSentence("RV52,"); // "$RV52,*2F\r\n"
    lower[lower.size() - 3] = 'f';
    EXPECT_EQ(port_->exchange(lower), "");

    const auto log = sim_->log();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].bytes, wrong);
    EXPECT_EQ(log[0].outcome, qbsim::Outcome::BadChecksum);
    EXPECT_EQ(log[1].outcome, qbsim::Outcome::NotUnderstood);
    EXPECT_NE(log[2].outcome, qbsim::Outcome::Answered);
    EXPECT_EQ(sim_->state(), qbsim::defaultState(4));
}

struct MisbehaviourCase {
    const char* name;
    qbsim::Misbehaviour misbehaviour;
    std::string answer; // to the status request of the default generation-2 sensor
};

class MisbehaviourTest : public SimulatorTest,
                         public ::testing::WithParamInterface<MisbehaviourCase> {};

TEST_P(MisbehaviourTest, StatusAnswerIsSpoiltAsAsked) {
    startAwake(2);
    sim_->setMisbehaviour(GetParam().misbehaviour);
    EXPECT_EQ(port_->request("RV52,"), GetParam().answer);
}

qbsim::Misbehaviour with(void (*set)(qbsim::Misbehaviour&)) {
    qbsim::Misbehaviour m;
    set(m);
    return m;
}

// The good answer: "$RV52,03,2.10,C,01*5F\r\n".
INSTANTIATE_TEST_SUITE_P(
    Faults, MisbehaviourTest,
    ::testing::Values(MisbehaviourCase{"Silent", with([](auto& m) { m.silent = true; }), ""},
                      MisbehaviourCase{"BadChecksum", with([](auto& m) { m.badChecksum = true; }),
                                       "$RV52,03,2.10,C,01*60\r\n"},
                      MisbehaviourCase{"NoiseWithoutLineFeed", with([](auto& m) {
                                           m.noiseBytes = 2;
                                           m.noLineFeed = true;
                                       }),
                                       "~@$RV52,03,2.10,C,01*5F\r"},
                      MisbehaviourCase{"WrongCommaCount",
                                       with([](auto& m) { m.wrongCommaCount = true; }),
                                       qbsim::frameSentence("RV52,03,2.10,C,01,X")},
                      MisbehaviourCase{"HighBitByte", with([](auto& m) { m.highBitByte = true; }),
                                       "$RV52,03,\xB0.10,C,01*5F\r\n"},
                      MisbehaviourCase{"OnlyKeepAlive", with([](auto& m) {
                                           m.silent = true;
                                           m.applyTo = qbsim::KeepAliveAnswer;
                                       }),
                                       "$RV52,03,2.10,C,01*5F\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimulatorTest, KeepAliveAnswerCanStartWithZero) {
    startAwake(4);
    qbsim::Misbehaviour m;
    m.keepAliveZero = true;
    sim_->setMisbehaviour(m);
    EXPECT_EQ(port_->exchange("#"), std::string("\0K", 2));
}

TEST_F(SimulatorTest, OversizedFunctionList) {
    startAwake(4);
    qbsim::Misbehaviour m;
    m.oversizedFunctions = 45;
    sim_->setMisbehaviour(m);
    const std::string answer = port_->request("RV52,REQ,2");
    EXPECT_TRUE(answer.starts_with("$RV52,ANS,2,45,S1,S2,D1,D2,D3,T1,R1,S1,")) << answer;
    EXPECT_GT(answer.size(), 127u);
    EXPECT_EQ(qbsim::checkFrame(answer, nullptr), qbsim::FrameCheck::Ok);
}

TEST_F(SimulatorTest, IgnoredFieldMakesReadBackDiffer) {
    startAwake(4);
    qbsim::Misbehaviour m;
    m.ignoreField = qbsim::ProgramField::Option;
    sim_->setMisbehaviour(m);
    const std::string answer = port_->request("RV52,S1,05,01,D1,06,01,00");
    EXPECT_TRUE(answer.starts_with("$RV52,7,S1,05,28,D1,06,28,")) << answer;
}

TEST_F(SimulatorTest, HangUpClosesMidAnswerAndRemovesLink) {
    TempDir dir;
    qbsim::Config config = configFor(2);
    config.timing.startAwake = true;
    config.misbehaviour.hangUp = true;
    config.linkPath = (dir.path() / "ports" / "COM1").string();
    startWith(config);
    const std::string request = qbsim::frameSentence("RV52,");
    port_->write(request);
    const std::string got = port_->readCount(request.size() + 100);
    EXPECT_EQ(got, request + "$RV52,03,2."); // 11 of the answer's 23 bytes
    EXPECT_TRUE(waitUntil([&] { return sim_->hungUp(); }));
    EXPECT_FALSE(fs::exists(fs::symlink_status(config.linkPath)));
}

TEST_F(SimulatorTest, WireTimingKeepsEchoBeforeAnswer) {
    qbsim::Config config = configFor(4);
    config.timing.wire = true;
    startWith(config);
    port_->wake();
    EXPECT_EQ(port_->request("RV52,"), qbsim::frameSentence(qbsim::statusBody(sim_->state())));
}

TEST(SimulatorLink, MadeInNewFolderReplacesStaleLinkAndIsRemoved) {
    TempDir dir;
    const fs::path link = dir.path() / "ports" / "COM1";
    fs::create_directories(link.parent_path());
    fs::create_symlink("/dev/pts/does-not-exist", link);

    qbsim::Config config;
    config.linkPath = link.string();
    {
        qbsim::Simulator sim(config);
        sim.start();
        EXPECT_EQ(fs::read_symlink(link).string(), sim.slavePath());
        Port port(link.string());
        EXPECT_TRUE(port.isOpen());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST(SimulatorLink, RefusesToReplaceARegularFile) {
    TempDir dir;
    const fs::path file = dir.path() / "COM1";
    writeFile(file, "keep me");
    qbsim::Config config;
    config.linkPath = file.string();
    qbsim::Simulator sim(config);
    EXPECT_THROW(sim.start(), std::runtime_error);
    EXPECT_EQ(readFile(file), "keep me");
}

TEST(SimulatorLog, WaitsForSentencesFromAnotherThread) {
    qbsim::Config config;
    config.timing.startAwake = true;
    qbsim::Simulator sim(config);
    sim.start();
    Port port(sim.slavePath());
    port.write(qbsim::frameSentence("RV52,") + qbsim::frameSentence("RV52,REQ,2"));
    ASSERT_TRUE(sim.waitForSentences(2, std::chrono::milliseconds(kPatienceMs)));
    EXPECT_EQ(sim.sentences()[1], qbsim::frameSentence("RV52,REQ,2"));
    EXPECT_EQ(sim.counters().sentencesAnswered, 2);
}

} // namespace
