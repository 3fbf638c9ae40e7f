// The window's wake-up: the burst sent with the progress box shown on the main
// panel, against the simulated sensor over a pseudo-terminal.
#include "core/communication.h"

#include "link/comlink.h"
#include "protocol/sentences.h"
#include "reporting/errorrecord.h"
#include "ui/platform/userint.h"

#include "qbsim.h"
#include "sensorlink.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WakeupWithSensor : public SensorOnLink {};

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
