// The sentence qb-sensor sends for a change equals the one the window sends
// for the same change on the same sensor: the window's form driven through
// its widgets, the command-line program through its command function, both
// against the simulated sensor on a pseudo-terminal; the bytes the sensor
// received are compared, and pinned.
#include "cli/changes.h"
#include "cli/commands.h"
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "model/profiles.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/platform/inputprobes.h"
#include "ui/platform/userint.h"

#include "mainwindow.h"
#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The setting names of qb-sensor, their GUI items and controls.
struct Field {
    std::string_view key;
    int item;
    int control;
};
constexpr Field kFields[] = {
    {"measure1", GUI_MEASURE_1, kMeasure1},   {"measure2", GUI_MEASURE_2, kMeasure2},
    {"channel1", GUI_CHANNEL_1, kChannel1},   {"channel2", GUI_CHANNEL_2, kChannel2},
    {"update", GUI_UPDATE_RATE, kUpdateRate}, {"show-channel", GUI_SHOW_CHANNEL, kShowChannel},
    {"led", GUI_LED_CONTROL, kLedControl},    {"ping", GUI_PING_CONTROL, kPing},
    {"remote", GUI_REMOTE, kRemote},          {"vimbo", GUI_VIMBO, kVimbo},
    {"number", GUI_NUMBER, kNumber},          {"listening", GUI_LISTENING_MODE, kListening},
};

const Field* fieldOf(std::string_view key) {
    for (const Field& field : kFields) {
        if (field.key == key) {
            return &field;
        }
    }
    return nullptr;
}

// What the sensor received apart from the status and function requests.
std::vector<std::string> programmed(const std::vector<std::string>& sent) {
    std::vector<std::string> out;
    for (const std::string& line : sent) {
        if (line != kStatusRequestLine && line != kFunctionRequestLine) {
            out.push_back(line);
        }
    }
    return out;
}

qbsim::SensorState sensorOf(int generation, auto change) {
    qbsim::SensorState s = qbsim::defaultState(generation);
    change(s);
    return s;
}

struct Change {
    const char* name;
    qbsim::SensorState sensor;
    int profile;
    std::vector<Setting> settings;
    int serial = -1;      // factory: the serial number given
    const char* sentence; // what the sensor is sent, without checksum
};

std::vector<Change> changes() {
    const qbsim::SensorState gen2 = qbsim::defaultState(2);
    const qbsim::SensorState gen3 = qbsim::defaultState(3);
    const qbsim::SensorState gen4 = qbsim::defaultState(4);
    const qbsim::SensorState depth2 = sensorOf(2, [](auto& s) {
        s.code = 'D';
        s.m[0] = {'D', 1, 5, 0x03};
    });
    const qbsim::SensorState depth3 = sensorOf(3, [](auto& s) {
        s.code = 'D';
        s.m[0] = {'D', 1, 5, 0x41};
        s.m[1] = {'N', 1, 0, 0x41};
    });
    const qbsim::SensorState remote4 = sensorOf(4, [](auto& s) {
        s.m[0] = {'R', 1, 5, 0x28};
        s.m[1] = {'D', 1, 16, 0x28};
    });
    const qbsim::SensorState kd318 = sensorOf(4, [](auto& s) {
        s.m[0] = {'W', 1, 3, 0xC0};
        s.m[1] = {'N', 1, 0, 0xC0};
    });
    // A KD318 on channel 3, and on channel 7, which is none of its numbers.
    const qbsim::SensorState kd318On3 = sensorOf(4, [](auto& s) {
        s.m[0] = {'W', 1, 3, 0x20};
        s.m[1] = {'N', 1, 0, 0x20};
        s.functions = {"W1", "C1", "D1"};
    });
    const qbsim::SensorState kd318On7 = sensorOf(4, [](auto& s) {
        s.m[0] = {'W', 1, 7, 0x20};
        s.m[1] = {'N', 1, 0, 0x20};
        s.functions = {"W1", "C1", "D1"};
    });
    const qbsim::SensorState heightDepth3 = sensorOf(3, [](auto& s) {
        s.code = 'J';
        s.m[0] = {'J', 1, 2, 0x21};
        s.m[1] = {'J', 1, 3, 0x21};
    });
    // A spread sensor's Remote ring and a remote's Number ring show the same bits.
    const qbsim::SensorState spreadRemote = sensorOf(4, [](auto& s) {
        s.m[0] = {'S', 1, 5, 0xA8};
        s.m[1] = {'R', 1, 0, 0xA8};
        s.functions = {"S1", "R1", "D1"};
    });
    const qbsim::SensorState spreadBottom = sensorOf(4, [](auto& s) {
        s.m[0] = {'S', 2, 22, 0x3E};
        s.m[1] = {'B', 1, 31, 0x3E};
        s.functions = {"S2", "B1", "R2"};
    });
    const qbsim::SensorState geometry = sensorOf(4, [](auto& s) {
        s.m[0] = {'X', 1, 4, 0xC0};
        s.m[1] = {'N', 1, 0, 0xC0};
    });
    return {
        // Generation 2: the code carries the update rate.
        {"gen2 channel", gen2, PROFILE_USER, {{"channel1", "14"}}, -1, "$RV52,14,C,01*"},
        {"gen2 update", gen2, PROFILE_USER, {{"update", "slow"}}, -1, "$RV52,03,P,01*"},
        {"gen2 depth channel", depth2, PROFILE_USER, {{"channel1", "12"}}, -1, "$RV52,12,D,03*"},
        {"gen2 led", depth2, PROFILE_DISTRIBUTOR, {{"led", "startup-only"}}, -1, "$RV52,05,D,00*"},
        {"gen2 measure", depth2, PROFILE_DISTRIBUTOR, {{"measure1", "T1"}}, -1, "$RV52,05,T,03*"},
        // Generation 3: a twin spread pair, and single measurements.
        {"gen3 channels",
         gen3,
         PROFILE_USER,
         {{"channel1", "7"}, {"channel2", "9"}},
         -1,
         "$RV52,07,U,81,09*"},
        {"gen3 remote", gen3, PROFILE_USER, {{"remote", "2-and-4"}}, -1, "$RV52,02,U,C1,03*"},
        {"gen3 update", gen3, PROFILE_USER, {{"update", "normal"}}, -1, "$RV52,02,U,A1,03*"},
        {"gen3 depth", depth3, PROFILE_DISTRIBUTOR, {{"ping", "depth-2m"}}, -1, "$RV52,05,D,45*"},
        {"gen3 depth measure",
         depth3,
         PROFILE_DISTRIBUTOR,
         {{"measure1", "T1"}},
         -1,
         "$RV52,05,T,41*"},
        {"gen3 serial", gen3, PROFILE_FACTORY, {}, 3101, "$RV52,02,U,81,03,03101*"},
        {"gen3 height-depth channel 2",
         heightDepth3,
         PROFILE_USER,
         {{"channel2", "9"}},
         -1,
         "$RV52,02,J,21,09*"},
        {"gen3 serial and channel",
         depth3,
         PROFILE_FACTORY,
         {{"channel1", "21"}},
         42,
         "$RV52,21,D,41,00042*"},
        // Generation 4: two measurements, each of its own type.
        {"gen4 channel",
         gen4,
         PROFILE_USER,
         {{"channel1", "14"}},
         -1,
         "$RV52,S1,14,28,D1,16,28,00*"},
        {"gen4 update",
         gen4,
         PROFILE_USER,
         {{"update", "slow"}},
         -1,
         "$RV52,S1,02,18,D1,16,18,00*"},
        {"gen4 show",
         gen4,
         PROFILE_DISTRIBUTOR,
         {{"show-channel", "disable"}},
         -1,
         "$RV52,S1,02,20,D1,16,20,00*"},
        {"gen4 measure2",
         gen4,
         PROFILE_DISTRIBUTOR,
         {{"measure2", "T1"}},
         -1,
         "$RV52,S1,02,28,T1,16,28,00*"},
        {"gen4 measure1",
         gen4,
         PROFILE_DISTRIBUTOR,
         {{"measure1", "D2"}},
         -1,
         "$RV52,D2,02,28,D1,16,28,00*"},
        {"gen4 measure none",
         gen4,
         PROFILE_FACTORY,
         {{"measure2", "N1"}},
         -1,
         "$RV52,S1,02,28,N1,00,28,00,04711*"},
        {"gen4 remote number",
         remote4,
         PROFILE_USER,
         {{"number", "2"}},
         -1,
         "$RV52,R1,05,68,D1,16,68,00*"},
        {"gen4 kd318 number",
         kd318,
         PROFILE_DISTRIBUTOR,
         {{"number", "2"}},
         -1,
         "$RV52,W1,02,C0,N1,00,C0,00*"},
        // Away from a KD318: its channel never goes into the option byte.
        {"gen4 kd318 to catch",
         kd318On3,
         PROFILE_DISTRIBUTOR,
         {{"measure1", "C1"}},
         -1,
         "$RV52,C1,01,20,N1,00,20,00*"},
        {"gen4 kd318 channel 7 to catch",
         kd318On7,
         PROFILE_DISTRIBUTOR,
         {{"measure1", "C1"}},
         -1,
         "$RV52,C1,07,20,N1,00,20,00*"},
        // The ring changed decides the bits both rings show.
        {"gen4 remote beside a number",
         spreadRemote,
         PROFILE_DISTRIBUTOR,
         {{"remote", "2"}},
         -1,
         "$RV52,S1,05,68,R1,00,68,00*"},
        // A Vimbo moved to the second place stays a Vimbo; the bottom
        // contact's channel 31 follows its screen to 30.
        {"gen4 vimbo goes second",
         spreadBottom,
         PROFILE_DISTRIBUTOR,
         {{"measure1", "R2"}},
         -1,
         "$RV52,B1,30,3E,R2,00,3E,00*"},
        {"gen4 geometry vimbo",
         geometry,
         PROFILE_USER,
         {{"vimbo", "1-and-3"}},
         -1,
         "$RV52,X1,04,00,N1,00,00,00*"},
        {"gen4 serial",
         gen4,
         PROFILE_FACTORY,
         {{"led", "depth-2m"}},
         65536,
         "$RV52,S1,02,2A,D1,16,2A,00,65536*"},
    };
}

// One test per sentence generation, each on a window started for it.
class SameSentence : public ::testing::TestWithParam<int>, protected ProgramWithSensor {
protected:
    void SetUp() override { startProgramWith({.clearRecords = false, .clearPopups = false}); }

    void TearDown() override { stopProgram(); }

    // The change made on the window's form; what the sensor was sent, or
    // what went wrong.
    std::vector<std::string> byWindow(const Change& c, std::string& trouble) {
        sim_->setState(c.sensor);
        SetCtrlVal(panelHandle, kProfileRing, c.profile);
        CommitControl(panelHandle, kProfileRing);
        CommitControl(panelHandle, kEstablish);
        if (state != 1) {
            trouble = "the window did not read: " + errorGetDescription();
            return {};
        }
        for (const Setting& setting : c.settings) {
            const Field* field = fieldOf(setting.first);
            if (!choose(*field, setting.second)) {
                trouble = "the window does not offer " + setting.first + "=" + setting.second;
                return {};
            }
        }
        if (c.serial >= 0 && TypeIntoCtrl(panelHandle, kSerialNumber, std::to_string(c.serial))) {
            trouble = "the serial number cannot be typed";
            return {};
        }
        sim_->clearLog();
        CommitControl(panelHandle, kProgram);
        const std::vector<std::string> sent = programmed(sim_->sentences());
        CommitControl(panelHandle, kTerminate);
        return sent;
    }

    // A value chosen as the user chooses it: the ring entry of that name.
    static bool choose(const Field& field, const std::string& value) {
        const GuiItem& shown = item(field.item);
        if (field.item == GUI_MEASURE_1 || field.item == GUI_MEASURE_2) {
            if (SetCtrlVal(panelHandle, field.control, value) != 0) {
                return false;
            }
        } else if (field.item == GUI_CHANNEL_1 || field.item == GUI_CHANNEL_2) {
            // Typed as the user types it: a number outside the range stays out.
            return TypeIntoCtrl(panelHandle, field.control, value) == 0;
        } else {
            int found = -1;
            for (int i = 0; i < shown.ringCount; ++i) {
                const std::uint8_t v = shown.ring[static_cast<std::size_t>(i)].value;
                if (valueName(field.item, v) == value) {
                    found = v;
                }
            }
            if (found < 0 ||
                SetCtrlVal(panelHandle, field.control, static_cast<unsigned char>(found)) != 0) {
                return false;
            }
        }
        CommitControl(panelHandle, field.control);
        return true;
    }

    // The same change by qb-sensor's program command.
    std::vector<std::string> byCommand(const Change& c, std::string& trouble) {
        sim_->setState(c.sensor);
        sim_->clearLog();
        Arguments args;
        args.command = "program";
        args.port = "1";
        args.profile = c.profile;
        args.settings = c.settings;
        if (c.serial >= 0) {
            args.serial = c.serial;
        }
        std::ostringstream out;
        std::ostringstream err;
        const int code = runCommand(args, out, err);
        if (code != 0) {
            trouble = "exit " + std::to_string(code) + ": " + err.str();
        }
        return programmed(sim_->sentences());
    }
};

TEST_P(SameSentence, CommandSendsWhatTheWindowSends) {
    int made = 0;
    for (const Change& c : changes()) {
        if (c.sensor.generation != GetParam()) {
            continue;
        }
        ++made;
        SCOPED_TRACE(c.name);
        std::string windowTrouble;
        const std::vector<std::string> window = byWindow(c, windowTrouble);
        ASSERT_EQ(windowTrouble, "");
        std::string commandTrouble;
        const std::vector<std::string> command = byCommand(c, commandTrouble);
        EXPECT_EQ(commandTrouble, "");
        EXPECT_EQ(command, window);
        EXPECT_EQ(window, std::vector<std::string>{onWire(c.sentence)});
    }
    EXPECT_GE(made, 5);
}

INSTANTIATE_TEST_SUITE_P(Generations, SameSentence, ::testing::Values(2, 3, 4),
                         [](const auto& info) {
                             return "Generation" + std::to_string(info.param);
                         });

} // namespace
