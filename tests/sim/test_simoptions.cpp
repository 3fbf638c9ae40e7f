// Settings of the simulated sensor from the command line and from a key=value file.
#include "simoptions.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(SimOptions, GenerationGivenLastStillChoosesTheDefaultsFirst) {
    const qbsim::Options o =
        qbsim::parseOptions({"--ch1", "7", "--option", "0x21", "--generation", "2"});
    qbsim::SensorState expected = qbsim::defaultState(2);
    expected.m[0].channel = 7;
    expected.m[0].option = expected.m[1].option = 0x21;
    EXPECT_EQ(o.config.state, expected);
}

TEST(SimOptions, GenerationFourSensorFromTheCommandLine) {
    const qbsim::Options o = qbsim::parseOptions({"--generation",
                                                  "4",
                                                  "--m1",
                                                  "S1",
                                                  "--ch1",
                                                  "2",
                                                  "--m2",
                                                  "D1",
                                                  "--ch2=16",
                                                  "--option2",
                                                  "1F",
                                                  "--serial",
                                                  "123",
                                                  "--sw",
                                                  "1.02",
                                                  "--functions",
                                                  "S1,D1,R1",
                                                  "--wire-timing",
                                                  "--link",
                                                  "/tmp/x/ports/COM1",
                                                  "--misbehave-on",
                                                  "status,functions",
                                                  "--bad-checksum"});
    const qbsim::SensorState& s = o.config.state;
    EXPECT_EQ(s.m[0], (qbsim::Measure{'S', 1, 2, 0x28}));
    EXPECT_EQ(s.m[1], (qbsim::Measure{'D', 1, 16, 0x1F}));
    EXPECT_EQ(s.serialNumber, 123);
    EXPECT_EQ(s.functions, (std::vector<std::string>{"S1", "D1", "R1"}));
    EXPECT_TRUE(o.config.timing.wire);
    EXPECT_EQ(o.config.linkPath, "/tmp/x/ports/COM1");
    EXPECT_TRUE(o.config.misbehaviour.badChecksum);
    EXPECT_EQ(o.config.misbehaviour.applyTo, qbsim::StatusAnswer | qbsim::FunctionAnswer);
}

TEST(SimOptions, ConfigFileSettingsStandWhereTheFileIsNamed) {
    TempDir dir;
    const auto file = dir.path() / "sensor.cfg";
    writeFile(file, "# a generation-3 height/depth sensor\n"
                    "generation = 3\ncode=K\nch1=5\nch2=6\nsw=0.05\nno-echo\n");
    const qbsim::Options o = qbsim::parseOptions({"--config", file.string(), "--ch1", "9"});
    EXPECT_EQ(o.config.state.generation, 3);
    EXPECT_EQ(o.config.state.code, 'K');
    EXPECT_EQ(o.config.state.m[0].channel, 9);
    EXPECT_EQ(o.config.state.m[1].channel, 6);
    EXPECT_EQ(o.config.state.swVersion, "0.05");
    EXPECT_TRUE(o.config.misbehaviour.noEcho);
}

TEST(SimOptions, RejectsWhatTheSensorCouldNotHold) {
    const std::vector<Args> bad{
        {"--generation", "5"},
        {"--generation", "2", "--code", "S"},
        {"--option", "100"},
        {"--m1", "Z1"},
        {"--sw", "1,02"},
        {"--ch1"},
        {"--no-such-thing"},
        {"--ignore-field", "colour"},
        {"--config", "/nonexistent"},
        {"--functions", "S1,D"},
        {"stray"},
    };
    for (const Args& args : bad) {
        EXPECT_THROW(qbsim::parseOptions(args), std::invalid_argument) << args[0];
    }
}

} // namespace
