// Two sensor sessions at once in one process: each on a thread of its own,
// each with its own pseudo-terminal and simulated sensor of another
// generation, each in its own profile. What each sensor receives must be
// exactly its own sentences, and a failure on one must not show on the
// other nor in the program's error record.
#include "link/linksession.h"

#include "i18n/strings.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"
#include "reporting/errorrecord.h"

#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRounds = 5;

// The sentences as the sensor must receive them, checksum and line end included.
constexpr std::string_view kStatusRequestLine = "$RV52,*2F\r\n";
constexpr std::string_view kFunctionListRequestLine = "$RV52,REQ,2*77\r\n";
// Generation 3, twin spread on channels 2 and 3, first channel moved to 5;
// the User profile sends no serial number.
constexpr std::string_view kGeneration3Programming = "$RV52,05,U,01,03*51\r\n";
// Generation 4, S1 on channel 2 and D1 on 16, the S1 moved to channel 7; the
// Factory profile sends the serial number.
constexpr std::string_view kGeneration4Programming = "$RV52,S1,07,28,D1,16,28,00,04711*27\r\n";

struct Fixture {
    int port;
    int generation;
    int profile;
    std::unique_ptr<qbsim::Simulator> sim;
};

// One session's work: open, wake, then each round reads the status and
// programs the first channel; the first failure is kept.
struct Work {
    int rs232Generation = 0;
    int serialNumber = -1;
    int result = 0;
    LinkOutcome outcome = LinkOutcome::Ok;
    std::string failedFunction;
};

Work runSession(int port, int profile, int newChannel, int rounds) {
    Work work;
    LinkSession session(port, profile);
    const auto fail = [&](int r) {
        work.result = r;
        work.outcome = session.outcome();
        work.failedFunction = std::string(textOf(session.error().function));
        return work;
    };
    if (const int r = session.open(); r != 0) {
        return fail(r);
    }
    const auto pause = [](double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds / 10));
    };
    if (const int r = session.wakeup([](int) {}, pause); r != 0) {
        return fail(r);
    }
    for (int i = 0; i < rounds; ++i) {
        SensorRecord record;
        std::string request(kStatusRequest);
        if (const int r = session.exchange(request, record); r != 0) {
            return fail(r);
        }
        work.serialNumber = record.serialNumber;
        record.measurement[0].channel = static_cast<std::uint8_t>(newChannel);
        std::string sentence;
        if (const int r = session.buildProgramSentence(record, sentence); r != 0) {
            return fail(r);
        }
        SensorRecord readBack;
        if (const int r = session.exchange(sentence, readBack); r != 0) {
            return fail(r);
        }
        // The sensor starts each round from its first state again.
        record.measurement[0].channel = readBack.measurement[0].channel;
    }
    work.rs232Generation = session.generation();
    return work;
}

class TwoSessions : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StringTable* strings = nullptr;
        initStrings(strings);
        SensorTypeTable* types = nullptr;
        initSensorTypes(types);
    }

    void SetUp() override { errorReset(); }

    std::unique_ptr<qbsim::Simulator> startSensor(int port, int generation) {
        qbsim::Config config;
        config.state = qbsim::defaultState(generation);
        config.timing.startAwake = true;
        config.linkPath = (data.dataFolder() / "ports" / ("COM" + std::to_string(port))).string();
        auto sim = std::make_unique<qbsim::Simulator>(config);
        sim->start();
        return sim;
    }

    static std::vector<std::string> repeated(std::initializer_list<std::string_view> round,
                                             int rounds) {
        std::vector<std::string> all;
        for (int i = 0; i < rounds; ++i) {
            for (std::string_view line : round) {
                all.emplace_back(line);
            }
        }
        return all;
    }

    TempDataFolder data;
};

TEST_F(TwoSessions, EachSensorReceivesExactlyItsOwnSentences) {
    auto generation3 = startSensor(1, 3);
    auto generation4 = startSensor(2, 4);

    Work work3;
    Work work4;
    std::thread first([&] { work3 = runSession(1, PROFILE_USER, 5, kRounds); });
    std::thread second([&] { work4 = runSession(2, PROFILE_FACTORY, 7, kRounds); });
    first.join();
    second.join();

    ASSERT_EQ(work3.result, 0) << work3.failedFunction;
    ASSERT_EQ(work4.result, 0) << work4.failedFunction;
    EXPECT_EQ(work3.rs232Generation, 3);
    EXPECT_EQ(work4.rs232Generation, 4);
    EXPECT_EQ(work3.serialNumber, 3021);
    EXPECT_EQ(work4.serialNumber, 4711);

    // Generation 4 asks for its function list after every status answer.
    EXPECT_EQ(generation3->sentences(),
              repeated({kStatusRequestLine, kGeneration3Programming}, kRounds));
    EXPECT_EQ(generation4->sentences(),
              repeated({kStatusRequestLine, kFunctionListRequestLine, kGeneration4Programming,
                        kFunctionListRequestLine},
                       kRounds));
    EXPECT_EQ(generation3->counters().programmed, kRounds);
    EXPECT_EQ(generation4->counters().programmed, kRounds);

    // Nothing either session did reached the program's error record.
    EXPECT_EQ(errorGetStatus(), 0);
    EXPECT_EQ(errorGetFunction(), "");
}

TEST_F(TwoSessions, AFailureStaysWithItsOwnSession) {
    auto silent = startSensor(1, 3);
    silent->setMisbehaviour({.silent = true});
    auto answering = startSensor(2, 4);

    Work failing;
    Work working;
    std::thread first([&] { failing = runSession(1, PROFILE_USER, 5, 1); });
    std::thread second([&] { working = runSession(2, PROFILE_FACTORY, 7, 3); });
    first.join();
    second.join();

    EXPECT_NE(failing.result, 0);
    EXPECT_EQ(failing.outcome, LinkOutcome::NoAnswer);
    EXPECT_EQ(failing.failedFunction, "ComRdByte()");
    EXPECT_EQ(working.result, 0) << working.failedFunction;
    EXPECT_EQ(working.outcome, LinkOutcome::Ok);
    EXPECT_EQ(answering->counters().programmed, 3);

    EXPECT_EQ(errorGetStatus(), 0);
    EXPECT_EQ(errorGetFunction(), "");
}

TEST_F(TwoSessions, APortHeldByOneSessionIsRefusedToAnother) {
    auto sim = startSensor(1, 4);
    LinkSession holder(1, PROFILE_USER);
    ASSERT_EQ(holder.open(), 0);
    LinkSession second(1, PROFILE_USER);
    EXPECT_NE(second.open(), 0);
    EXPECT_EQ(second.outcome(), LinkOutcome::PortInUse);
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(errorGetStatus(), 0);
}

} // namespace
