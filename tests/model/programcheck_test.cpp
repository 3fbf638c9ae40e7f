// The last look before a sentence is built: a serial number the sentence
// cannot carry or the profile may not give, a channel outside the screen's
// range.
#include "model/profiles.h"
#include "model/programcheck.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// The rs232Version held for each generation is one less than the generation: 1 for generation 2
// and 3 for generation 4, the same numbering the builders' tests use.
constexpr int kGeneration2 = 1;
constexpr int kGeneration4 = 3;

// The serial 4711 and channels 2 and 16 all lie inside what the checks allow, so the "nothing
// changed" case passes and each other case fails on the one value it changes.
SensorRecord spreadAndDepth(int generation) {
    SensorRecord r;
    r.rs232Version = generation;
    r.serialNumber = 4711;
    r.measurement = {Measurement{SPREAD, 1, 2, 0x28}, Measurement{DEPTH, 1, 16, 0x28}};
    r.optionByte = 0x28;
    return r;
}

// Channels 1 to 30.
SensorTypeConfig screen() {
    // Only the two channel items get limits, so the channel cases below are measured against 1 to
    // 30 and nothing else on this screen.
    SensorTypeConfig s;
    s.notDefined = 0;
    for (int channel : {GUI_CHANNEL_1, GUI_CHANNEL_2}) {
        s.items[static_cast<std::size_t>(channel)].minimum = 1;
        s.items[static_cast<std::size_t>(channel)].maximum = 30;
    }
    return s;
}

struct Case {
    const char* name;
    int generation;
    int profile;
    // A change may touch both records. Setting the same value in both (serial 123456, channel 40)
    // shows that a value the user left as read passes even outside the limits.
    std::function<void(SensorRecord& read, SensorRecord& toProgram)> change;
    const char* refusal; // nullptr: may be programmed
};

TEST(ProgramCheck, RefusesWhatNoControlLetsAUserChoose) {
    // The serial limit is 99999, the most five digits hold, matching the zero-padded five-digit
    // serial the factory sentences print (123 goes out as 00123). A refused channel is named by
    // its measurement's type letter, S for spread and D for depth.
    const Case cases[] = {
        {"nothing changed", kGeneration4, PROFILE_USER, [](auto&, auto&) {}, nullptr},
        {"serial 99999", kGeneration4, PROFILE_FACTORY,
         [](auto&, auto& p) { p.serialNumber = 99999; }, nullptr},
        {"serial 100000", kGeneration4, PROFILE_FACTORY,
         [](auto&, auto& p) { p.serialNumber = 100000; },
         "serial number 100000 is outside 0 to 99999"},
        {"serial as read, six digits", kGeneration4, PROFILE_USER,
         [](auto& r, auto& p) { r.serialNumber = p.serialNumber = 123456; }, nullptr},
        {"serial outside the factory", kGeneration4, PROFILE_DISTRIBUTOR,
         [](auto&, auto& p) { p.serialNumber = 5; },
         "the serial number is changed in the factory profile only"},
        {"serial of generation 2", kGeneration2, PROFILE_FACTORY,
         [](auto&, auto& p) { p.serialNumber = 5; }, "a generation-2 sensor has no serial number"},
        {"channel 30", kGeneration4, PROFILE_USER,
         [](auto&, auto& p) { p.measurement[0].channel = 30; }, nullptr},
        {"channel 31", kGeneration4, PROFILE_USER,
         [](auto&, auto& p) { p.measurement[0].channel = 31; },
         "channel 31 of S is outside 1 to 30"},
        {"channel 0", kGeneration4, PROFILE_USER,
         [](auto&, auto& p) { p.measurement[1].channel = 0; }, "channel 0 of D is outside 1 to 30"},
        {"channel as read outside the range", kGeneration4, PROFILE_USER,
         [](auto& r, auto& p) { r.measurement[0].channel = p.measurement[0].channel = 40; },
         nullptr},
    };
    // Every case starts from the same freshly built read record and copies it as the record to
    // program before applying its change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SensorRecord read = spreadAndDepth(c.generation);
        SensorRecord toProgram = read;
        c.change(read, toProgram);
        const auto refusal = refusalToProgram(read, toProgram, screen(), c.profile);
        if (c.refusal == nullptr) {
            // gtest evaluates the streamed reason only when the expectation fails, that is only
            // when a refusal exists, so the optional is never read empty here.
            EXPECT_FALSE(refusal.has_value()) << refusal->reason;
        } else {
            // This is an ASSERT rather than an EXPECT so that refusal-> on the next line is never
            // reached on an empty optional.
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(refusal->reason, c.refusal);
        }
    }
}

} // namespace
