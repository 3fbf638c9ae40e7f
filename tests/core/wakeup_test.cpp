// The window's wake-up: the burst sent with the progress box shown on the main
// panel, against the simulated sensor over a pseudo-terminal.
#include "core/communication.h"

#include "i18n/strings.h"
#include "link/comlink.h"
#include "link/uart.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "settings/setup.h"
#include "ui/platform/userint.h"

#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 1;

class WakeupWithSensor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StringTable* strings = nullptr;
        initStrings(strings);
        SensorTypeTable* types = nullptr;
        initSensorTypes(types);
    }

    void SetUp() override {
        initProfiles(PROFILE_USER, &guiItems);
        setupSetPort(kPort);
        errorReset();
        debugClearLog();
    }

    void TearDown() override {
        uartClose(kPort);
        if (sim) {
            sim->stop();
        }
        initProfiles(PROFILE_USER, &guiItems);
    }

    void start(const qbsim::SensorState& state, bool awake = true,
               const qbsim::Misbehaviour& misbehaviour = {}) {
        qbsim::Config config;
        config.state = state;
        config.timing.startAwake = awake;
        config.misbehaviour = misbehaviour;
        config.linkPath = (data.dataFolder() / "ports" / "COM1").string();
        sim = std::make_unique<qbsim::Simulator>(config);
        sim->start();
        ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    }

    // The read command's exchange: request, answer, split, decode.
    int read(SensorRecord& record) {
        std::string request(kStatusRequest);
        if (const int r = comSend(kPort, request); r != 0) {
            return r;
        }
        std::string answer;
        if (const int r = comReceive(kPort, answer); r != 0) {
            return r;
        }
        std::vector<std::string> fields;
        int count = 0;
        if (const int r = comDecode(answer, fields, count); r != 0) {
            return r;
        }
        return comDecodeSensorMessage(record, answer);
    }

    TempDataFolder data;
    PopupRecorder popups;
    GuiItemTable guiItems{};
    std::unique_ptr<qbsim::Simulator> sim;
};

TEST_F(WakeupWithSensor, WakeUpBurstWakesTheSensorAndItsEchoIsConsumed) {
    start(qbsim::defaultState(3), false);
    SetResourceDirOverride(DIZ_BINARY_DIR);
    const int panel = LoadPanel(0, "DI Zavuverovera.ui", 1);
    ASSERT_GE(panel, 1);

    EXPECT_EQ(comWakeupWithMessage(kPort, panel), 0);
    EXPECT_TRUE(sim->awake());
    EXPECT_EQ(sim->counters().wakeUps, 1);
    EXPECT_EQ(sim->counters().bytesReceived, 500u);

    // Nothing of the burst is left in front of the answer.
    SensorRecord r;
    EXPECT_EQ(read(r), 0);
    EXPECT_EQ(r.rs232Version, 2);
    DiscardPanel(panel);
}

TEST_F(WakeupWithSensor, WakeUpWithoutEchoFails) {
    qbsim::Misbehaviour m;
    m.noEcho = true;
    start(qbsim::defaultState(3), false, m);
    SetResourceDirOverride(DIZ_BINARY_DIR);
    const int panel = LoadPanel(0, "DI Zavuverovera.ui", 1);
    ASSERT_GE(panel, 1);
    EXPECT_EQ(comWakeupWithMessage(kPort, panel), 1);
    EXPECT_EQ(errorGetFunction(), "ComRd()");
    DiscardPanel(panel);
}

} // namespace
