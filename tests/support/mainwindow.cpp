/*
 * Shared pieces of the window tests: wire sentences with their checksum, the GUI item table and
 * main panel read back, and ProgramWithSensor, which runs the program inside the test process
 * against a simulated sensor. startProgramWith writes the setup file and starts the simulator on
 * its pseudo-terminal at ports/COM1 before the program, whose start-up probes that port. establish
 * then commits the Establish control. quitProgram and stopProgram undo the start in reverse: they
 * close the probed port and then stop the simulator.
 */
#include "mainwindow.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "link/uart.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

// The checksum is the XOR of every character between the first and the last. For "$RV52," followed
// by "*", the bytes of "RV52," give 0x2F, which is the tail of kStatusRequestLine.
std::string onWire(std::string_view sentence) {
    std::uint8_t sum = 0;
    for (char c : sentence.substr(1, sentence.size() - 2)) {
        sum ^= static_cast<std::uint8_t>(c);
    }
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02X\r\n", sum);
    return std::string(sentence) + tail;
}

const GuiItem& item(int number) {
    GuiItemTable* items = nullptr;
    getGuiItems(items);
    return (*items)[static_cast<std::size_t>(number)];
}

std::string itemText(int number) {
    return std::string(textOf(item(number).text));
}

int widgetDimmed(int control) {
    int dimmed = -1;
    GetCtrlAttribute(panelHandle, control, CtrlAttr::Dimmed, dimmed);
    return dimmed;
}

int widgetByte(int control) {
    unsigned char value = 0;
    EXPECT_EQ(GetCtrlVal(panelHandle, control, value), 0) << "control " << control;
    return value;
}

std::string widgetText(int control) {
    std::string value;
    EXPECT_EQ(GetCtrlVal(panelHandle, control, value), 0) << "control " << control;
    return value;
}

void ProgramWithSensor::startProgramWith(const Start& start) {
    writeFile(setupFile(), start.setup);
    qbsim::Config config;
    config.state = start.sensor;
    config.timing.wire = start.wireTiming;
    config.linkPath = (data_.dataFolder() / "ports" / "COM1").string();
    sim_ = std::make_unique<qbsim::Simulator>(config);
    sim_->start();
    SetResourceDirOverride(DIZ_BINARY_DIR);
    if (start.clearRecords) {
        debugClearLog();
        errorReset();
    }
    int exitStatus = 0;
    // A failed ASSERT leaves this function early with started_ still false, so quitProgram then
    // does nothing.
    ASSERT_EQ(startProgram(0, nullptr, exitStatus), 0);
    started_ = true;
    setupGetPort(probedPort_);
    if (start.clearPopups) {
        popups_.clear();
    }
}

void ProgramWithSensor::establish() {
    CommitControl(panelHandle, kEstablish);
    ASSERT_EQ(state.load(), 1) << errorGetFunction() << " " << errorGetDescription();
    ASSERT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
}

void ProgramWithSensor::quitProgram() {
    if (!started_) {
        return;
    }
    if (state == 1) {
        terminateCommunication(0);
    }
    pumpEvents(0.02);
    shutdownProgram();
    uartClose(probedPort_);
    started_ = false;
}

void ProgramWithSensor::stopProgram() {
    quitProgram();
    if (sim_) {
        sim_->stop();
    }
}
