// The serial link to the simulated sensor on a pseudo-terminal, without the
// window: a fixture for the test programs that exchange sentences through the
// link layer. COM1 is the sensor's port in a temporary data folder; the
// tables are those of the User profile.
#pragma once

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "link/comlink.h"
#include "link/uart.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "settings/setup.h"

#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class SensorOnLink : public ::testing::Test {
protected:
    static constexpr int kPort = 1;

    static void SetUpTestSuite() {
        StringTable* strings = nullptr;
        initStrings(strings);
        SensorTypeTable* types = nullptr;
        initSensorTypes(types);
    }

    void SetUp() override {
        setupSetPort(kPort);
        errorReset();
        debugClearLog();
    }

    void TearDown() override {
        uartClose(kPort);
        if (sim) {
            sim->stop();
        }
    }

    // The sensor started behind COM1, and the port opened.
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

    // The read command's exchange: request, answer, split, decode; the answer
    // as received in `answerOut` when given.
    int read(SensorRecord& record, std::string* answerOut = nullptr) {
        std::string request(kStatusRequest);
        if (const int r = comSend(kPort, request); r != 0) {
            return r;
        }
        std::string answer;
        const int received = comReceive(kPort, answer);
        if (answerOut != nullptr) {
            *answerOut = answer;
        }
        if (received != 0) {
            return received;
        }
        std::vector<std::string> fields;
        int count = 0;
        if (const int r = comDecode(answer, fields, count); r != 0) {
            return r;
        }
        return comDecodeSensorMessage(kPort, record, answer);
    }

    TempDataFolder data;
    PopupRecorder popups;
    // The profile the tests program in.
    int profile = PROFILE_USER;
    std::unique_ptr<qbsim::Simulator> sim;
};
