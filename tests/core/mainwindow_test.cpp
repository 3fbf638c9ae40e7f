// The main window's commands end to end: the program started in a temporary
// data folder with a simulated sensor behind COM1, the window driven through
// its callbacks as the user drives it, and the window, the message boxes and
// the bytes the sensor received checked afterwards.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/menus.h"
#include "ui/panels.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"

#include "mainwindow.h"
#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Changes a control as the user does: the value, then its commit.
void choose(int control, int value) {
    // The value is narrowed to one byte before it is set, so every ring value used here (0x30,
    // 0x08, 3, 0x41 and the like) arrives unchanged, while anything above 255 would wrap.
    ASSERT_EQ(SetCtrlVal(panelHandle, control, static_cast<unsigned char>(value)), 0)
        << "control " << control << " value " << value;
    // The commit follows the set so that the control's callback runs with the new value already in
    // place, as it would after a user edit.
    CommitControl(panelHandle, control);
}

// Overload for rings chosen by their code text, such as "R1" or "N1" on the measurement rings.
void choose(int control, const char* code) {
    ASSERT_EQ(SetCtrlVal(panelHandle, control, code), 0) << "control " << control << " " << code;
    CommitControl(panelHandle, control);
}

// One flag per command button: zero expects the button dimmed, any other value expects it
// pressable.
struct Buttons {
    int establish, read, program, terminate, defaults;
};

// Which of the five command buttons can be pressed, in the item table and on
// the window itself.
void expectButtons(const Buttons& enabled) {
    // Each pair holds the number of the button's entry in the GUI item table and the id of the
    // control on the window. Both are checked, because the table and the window can disagree.
    const std::pair<int, int> buttons[] = {{GUI_ESTABLISH, kEstablish},
                                           {GUI_READ, kRead},
                                           {GUI_PROGRAM, kProgram},
                                           {GUI_TERMINATE, kTerminate},
                                           {GUI_DEFAULTS, kDefaults}};
    // Kept in the same order as the pairs above, so index i joins a button to its flag.
    const int expected[] = {enabled.establish, enabled.read, enabled.program, enabled.terminate,
                            enabled.defaults};
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const auto [number, control] = buttons[i];
        // The flag is inverted here: a flag of 0 expects dimmed to be 1, and any other flag
        // expects 0.
        EXPECT_EQ(item(number).dimmed, expected[i] == 0 ? 1 : 0) << "item " << number;
        EXPECT_EQ(widgetDimmed(control), expected[i] == 0 ? 1 : 0) << "control " << control;
    }
    // Quit is expected to stay pressable in every state this helper is used for.
    EXPECT_EQ(widgetDimmed(kQuit), 0);
}

// The look without communication: Establish Communication and Quit only.
void expectIdleLook() {
    // The shared state is read with load(), since it is an atomic that the program's own code also
    // changes. A value of 0 means no communication.
    EXPECT_EQ(state.load(), 0);
    expectButtons({1, 0, 0, 0, 0});
    // Every item numbered from GUI_SERIAL_NUMBER through GUI_FPGA_VERSION inclusive must be
    // dimmed, so the check depends on these sensor read-outs having consecutive numbers.
    for (int number = GUI_SERIAL_NUMBER; number <= GUI_FPGA_VERSION; ++number) {
        EXPECT_EQ(item(number).dimmed, 1) << "item " << number;
    }
    for (int control : {kSensorRing, kMeasure1, kMeasure2, kChannel1, kChannel2}) {
        EXPECT_EQ(widgetDimmed(control), 1) << "control " << control;
    }
}

// The port is closed when this process can open it anew.
void expectPortClosed() {
    // A result of 0 means this process could open COM1 itself. The port is closed again straight
    // away so that the check leaves no handle behind for later steps.
    EXPECT_EQ(checkSetupComPort(1), 0);
    CloseCom(1);
}

// A plain substring search, so an empty part always matches.
bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Shared fixture for these tests. ProgramWithSensor supplies the simulator (sim_), the recorded
// message boxes (popups_), the temporary data folder (data_) and establish(), which the tests call
// to open communication.
class MainWindow : public ::testing::Test, protected ProgramWithSensor {
protected:
    // The setup text has three lines: the language, the port and the profile. The dialog tests
    // show this, since they rewrite the first line to NOR and the second to COM7. wireTiming is
    // only turned on by the test that mixes commands with keep-alive ticks.
    void start(const qbsim::SensorState& sensor, const std::string& setup = "UKB\nCOM1\nUSER\n",
               bool wireTiming = false) {
        // The designated initializers fill the program's start options in the order they are
        // declared.
        startProgramWith({.setup = setup, .sensor = sensor, .wireTiming = wireTiming});
    }

    // Runs after every test, including one that stopped on a failed assertion, so no program or
    // port outlives its test.
    void TearDown() override { stopProgram(); }

    // Titles come out in the order the boxes were shown, so a comparison also checks the sequence.
    std::vector<std::string> popupTitles() const {
        std::vector<std::string> titles;
        for (const auto& p : popups_.popups()) {
            titles.push_back(p.title);
        }
        return titles;
    }
};

// ---------------------------------------------------------------------------
// Reading and programming each generation.

struct GenerationCase {
    const char* name;
    qbsim::SensorState sensor;
    // What the read shows.
    int sensorRing = 0;
    const char* measure1 = "";
    const char* measure2 = "";
    // Also expected as the dimming of the second channel control, and it decides whether channel2
    // is checked at all.
    int measure2Dimmed = 0;
    int channel1 = 0;
    int channel2 = 0; // shown only when measure2 is usable
    // Compared with the intValue of the serial number item, not with a control on the window.
    int serialNumber = 0;
    const char* fpgaFunction = "";
    // The codes held in the first measurement ring's item entry, in ring order.
    std::vector<std::string> measure1Codes{};
    // Exactly the sentences the sensor receives while communication is established, in order.
    std::vector<std::string> readSentences{};
    // What the user changes: channels, then rings (control, value).
    int newChannel1 = 0;
    int newChannel2 = 0; // 0: not changed
    // Applied in order through the byte overload of choose, after the channels.
    std::vector<std::pair<int, int>> newRings{};
    // What the sensor receives (generation 4 is asked for its function list
    // again after its answer), and holds afterwards.
    std::vector<std::string> programSentences{};
    // The whole sensor state expected after programming, compared with operator== of SensorState.
    qbsim::SensorState programmed{};
};

// The state is taken by value, so the default state passed in stays untouched and a changed copy
// is returned.
qbsim::SensorState withCode(qbsim::SensorState s, char code, std::string sw) {
    s.code = code;
    s.swVersion = std::move(sw);
    return s;
}

// One case per generation, 2, 3 and 4, each run through the same read, program and verify
// sequence.
std::vector<GenerationCase> generationCases() {
    std::vector<GenerationCase> cases;
    {
        // Catch sensor 'C' (normal speed) on channel 3, option digits 01.
        GenerationCase c{"Generation2Catch", qbsim::defaultState(2)};
        c.sensorRing = 1;
        c.measure1 = "C1";
        c.measure2 = "N1";
        c.measure2Dimmed = 1;
        c.channel1 = 3;
        c.channel2 = 0;
        c.serialNumber = 1;
        c.fpgaFunction = "N/A";
        c.measure1Codes = {"D1", "D2", "T1", "C1", "B1", "W1"};
        c.readSentences = {std::string(kStatusRequestLine)};
        // Fast, show channel at start, LED always: option 0x3B, sent as code
        // 'F' with the speed bits taken out.
        c.newChannel1 = 7;
        c.newChannel2 = 0;
        c.newRings = {{kUpdateRate, 0x30}, {kShowChannel, 0x08}, {kLedControl, 3}};
        // 0x30 + 0x08 + 3 gives option 0x3B. With the 0x30 speed bits cleared it becomes 0x0B, and
        // the fast speed travels as the code letter F instead. Channel 07 comes first in this
        // generation's sentence.
        c.programSentences = {onWire("$RV52,07,F,0B*")};
        // Copying the original state first means only the channel, the code and the options
        // differ. The expected option 0x0B is held in both measurements.
        c.programmed = c.sensor;
        c.programmed.code = 'F';
        c.programmed.m[0].channel = 7;
        c.programmed.m[0].option = c.programmed.m[1].option = 0x0B;
        cases.push_back(c);
    }
    {
        // Twin spread 'U', channels 2 and 3.
        GenerationCase c{"Generation3TwinSpread", qbsim::defaultState(3)};
        c.sensorRing = 2;
        c.measure1 = "S1";
        c.measure2 = "S1";
        c.measure2Dimmed = 0;
        c.channel1 = 2;
        c.channel2 = 3;
        c.serialNumber = 3021;
        c.fpgaFunction = "N/A";
        c.measure1Codes = {"S1"};
        c.readSentences = {std::string(kStatusRequestLine)};
        // Slow, LED always, remote "2 and 4" (0x40, and 0x80 for a twin
        // spread of this generation): option 0xD3.
        c.newChannel1 = 4;
        c.newChannel2 = 6;
        c.newRings = {{kUpdateRate, 0x10}, {kLedControl, 3}, {kRemote, 0x41}};
        // The sentence carries the first channel, the code letter, the option in hex and the
        // second channel, matching the fields set in the expected state below.
        c.programSentences = {onWire("$RV52,04,U,D3,06*")};
        c.programmed = c.sensor;
        c.programmed.m[0].channel = 4;
        c.programmed.m[1].channel = 6;
        c.programmed.m[0].option = c.programmed.m[1].option = 0xD3;
        cases.push_back(c);
    }
    {
        // Spread S1 on channel 2 with depth D1 on 16, option 0x28, and a
        // function list of seven entries.
        GenerationCase c{"Generation4SpreadDepth", qbsim::defaultState(4)};
        c.sensorRing = 2;
        c.measure1 = "S1";
        c.measure2 = "D1";
        c.measure2Dimmed = 0;
        c.channel1 = 2;
        c.channel2 = 16;
        c.serialNumber = 4711;
        c.fpgaFunction = "Spread/Rem.";
        c.measure1Codes = {"S1", "S2", "D1", "D2", "D3", "T1", "R1", "N1"};
        c.readSentences = {std::string(kStatusRequestLine), std::string(kFunctionRequestLine)};
        // Fast, no channel at start, LED below 2 m, ping below 2 m, remote 2:
        // option 0x76 for both measurements.
        c.newChannel1 = 5;
        c.newChannel2 = 9;
        // 0x30 + 0x00 + 2 + 0x04 + 0x40 gives option 0x76, the value sent for each measurement.
        c.newRings = {{kUpdateRate, 0x30},
                      {kShowChannel, 0x00},
                      {kLedControl, 2},
                      {kPing, 0x04},
                      {kRemote, 0x40}};
        // Each measurement goes out as code, decimal channel and hex option: S1 on 05 and D1 on
        // 09, both with 76. The function-list request follows the program sentence, as the comment
        // above the fields says.
        c.programSentences = {onWire("$RV52,S1,05,76,D1,09,76,00*"),
                              std::string(kFunctionRequestLine)};
        c.programmed = c.sensor;
        c.programmed.m[0].channel = 5;
        c.programmed.m[1].channel = 9;
        c.programmed.m[0].option = c.programmed.m[1].option = 0x76;
        cases.push_back(c);
    }
    return cases;
}

// The generation cases run on the main window fixture, each with its own GenerationCase as the
// parameter.
class EachGeneration : public MainWindow, public ::testing::WithParamInterface<GenerationCase> {};

TEST_P(EachGeneration, IsReadProgrammedAndVerified) {
    const GenerationCase& c = GetParam();
    start(c.sensor);
    establish();

    // The debug log must record that the port was opened before anything was read.
    EXPECT_TRUE(contains(debugLogText(), "Open com port #1\n"));
    EXPECT_EQ(sim_->sentences(), c.readSentences);
    // After a read, only Establish is dimmed.
    expectButtons({0, 1, 1, 1, 1});
    EXPECT_EQ(widgetDimmed(kSensorRing), 0);
    EXPECT_EQ(widgetByte(kSensorRing), c.sensorRing);
    EXPECT_EQ(widgetText(kMeasure1), c.measure1);
    EXPECT_EQ(widgetText(kMeasure2), c.measure2);
    EXPECT_EQ(widgetDimmed(kMeasure2), c.measure2Dimmed);
    EXPECT_EQ(widgetDimmed(kChannel2), c.measure2Dimmed);
    EXPECT_EQ(widgetByte(kChannel1), c.channel1);
    // Where the second measurement is dimmed, its channel value is not part of the case and goes
    // unchecked.
    if (c.measure2Dimmed == 0) {
        EXPECT_EQ(widgetByte(kChannel2), c.channel2);
    }
    EXPECT_EQ(item(GUI_SERIAL_NUMBER).intValue, c.serialNumber);
    EXPECT_EQ(itemText(GUI_FPGA_FUNCTION), c.fpgaFunction);
    std::vector<std::string> codes;
    // The first measurement ring is read from the item table, entry by entry up to its ringCount.
    for (int i = 0; i < item(GUI_MEASURE_1).ringCount; ++i) {
        codes.emplace_back(textOf(item(GUI_MEASURE_1).ring[static_cast<std::size_t>(i)].code));
    }
    EXPECT_EQ(codes, c.measure1Codes);

    // The read's sentences are dropped, so the comparison below covers only what programming
    // sends.
    sim_->clearLog();
    choose(kChannel1, c.newChannel1);
    if (c.newChannel2 != 0) {
        choose(kChannel2, c.newChannel2);
    }
    for (const auto& [control, value] : c.newRings) {
        choose(control, value);
    }
    // The streamed message is only evaluated when the assertion fails, that is when the list is
    // not empty, so front() has an element. The same holds for every check below that prints
    // front().
    ASSERT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // Program is pressed directly, with no value change first.
    CommitControl(panelHandle, kProgram);

    // The error action is printed too, so a failed program shows what the window would have
    // advised.
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().title << "\n"
                                          << popups_.popups().front().text << "\n"
                                          << errorGetAction();
    EXPECT_EQ(sim_->sentences(), c.programSentences);
    // The simulator's whole state must match, and communication must still be on.
    EXPECT_EQ(sim_->state(), c.programmed);
    EXPECT_EQ(state.load(), 1);
    // The window shows the verified read-back.
    expectButtons({0, 1, 1, 1, 1});
    EXPECT_EQ(widgetText(kMeasure1), c.measure1);
    EXPECT_EQ(widgetByte(kChannel1), c.newChannel1);
    if (c.newChannel2 != 0) {
        EXPECT_EQ(widgetByte(kChannel2), c.newChannel2);
    }
    // After verification every ring shows the value chosen for it, which means the read-back
    // matched.
    for (const auto& [control, value] : c.newRings) {
        EXPECT_EQ(widgetByte(control), value) << "control " << control;
    }
}

// Each instance takes its name from the case's name field.
INSTANTIATE_TEST_SUITE_P(MainWindow, EachGeneration, ::testing::ValuesIn(generationCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, SensorThatDoesNotAnswerTheRequestEndsTheCommunication) {
    start(qbsim::defaultState(4));
    qbsim::Misbehaviour mute;
    mute.silent = true;
    // Only the answer to the status request is withheld, so the port opens but the first read gets
    // nothing back.
    mute.applyTo = qbsim::StatusAnswer;
    sim_->setMisbehaviour(mute);
    CommitControl(panelHandle, kEstablish);
    // Events are pumped for 0.05 s so that the error box and the return to the idle look can
    // happen.
    pumpEvents(0.05);

    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "COMMUNICATION ERROR");
    // The box separates its lines with "\n\r". Its last line names COM1 together with the
    // simulator device that stands behind it.
    EXPECT_EQ(popups_.popups()[0].text,
              "Description:\n\rError reading sensor status\n\r\n\rAction:\n\rCheck special "
              "cable\n\rCheck low voltage battery\n\rCheck if water switch is active\n\r\n\rNo "
              "answer on COM1 (" +
                  sim_->slavePath() + "): check the cable and that the sensor is awake.\n\r");
    // After the failure the window is back to its idle look, and the port has been released.
    expectIdleLook();
    expectPortClosed();
}

// What follows the answer that comes after the last "Received:" of the log.
std::string afterLastAnswer(const std::string& log, std::string& answer) {
    // Only the last answer that begins with $RV52 counts. If there is none, an empty string is
    // returned and answer is left as it was.
    const std::size_t received = log.rfind("Received:\n$RV52,");
    if (received == std::string::npos) {
        return {};
    }
    // The answer starts right after "Received:\n", which is 10 characters, and ends before the
    // "\r\n\n" that closes it. What follows those 3 characters is returned. For
    // "Received:\n$RV52,U*\r\n\nRV52\nU\n", answer becomes "$RV52,U*" and "RV52\nU\n" is returned.
    const std::size_t start = received + std::string_view("Received:\n").size();
    const std::size_t end = log.find("\r\n\n", start);
    answer = log.substr(start, end - start);
    return log.substr(end + 3);
}

TEST_F(MainWindow, OnlyProgrammingListsTheAnswersFieldsInTheDebugWindow) {
    start(qbsim::defaultState(3));
    establish();
    std::string answer;
    const std::string afterRead = afterLastAnswer(debugLogText(), answer);
    // Here rfind(prefix, 0) == 0 is a starts-with test, and the same idiom is used throughout this
    // file.
    ASSERT_EQ(answer.rfind("$RV52,U,03021,1.10,02,", 0), 0u) << debugLogText();
    // A field listing would begin with "RV52\n", so its absence after the read's answer shows that
    // a read lists nothing.
    EXPECT_EQ(afterRead.find("RV52\n"), std::string::npos) << "a read lists no fields:\n"
                                                           << afterRead;

    // The log is cleared so that the last answer found below belongs to programming.
    debugClearLog();
    choose(kChannel1, 7);
    CommitControl(panelHandle, kProgram);
    ASSERT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    const std::string afterProgram = afterLastAnswer(debugLogText(), answer);
    // The new channel 07 appears in the answer's fifth field.
    ASSERT_EQ(answer.rfind("$RV52,U,03021,1.10,07,81,B,1800,3.28,20.0,21.0,03,,0*", 0), 0u)
        << answer;
    // Each field on a line of its own; the empty field between two commas
    // is split as the sentence splitter does: the comma opens the next one.
    EXPECT_EQ(
        afterProgram.rfind("RV52\nU\n03021\n1.10\n07\n81\nB\n1800\n3.28\n20.0\n21.0\n03\n,0\n", 0),
        0u)
        << afterProgram;
}

// ---------------------------------------------------------------------------
// Programming refused or not verified.

TEST_F(MainWindow, EqualChannelsAreRefusedUnlessOneMeasurementIsRemote) {
    start(qbsim::defaultState(4));
    establish();
    // Snapshot taken so the refusal can be shown to leave the sensor unchanged.
    const qbsim::SensorState before = sim_->state();

    // This sets the depth measurement to the spread measurement's channel 2.
    choose(kChannel2, 2); // the spread measurement's channel
    // Choosing an equal channel already shows a warning box, which is dropped so that only the
    // refusal is counted.
    popups_.clear();
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);
    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "PROGRAMMING ERROR");
    EXPECT_EQ(popups_.popups()[0].text, "Channels can not be programmed with same numbers");
    // Nothing programmed; the window read again shows the sensor's channel.
    EXPECT_EQ(sim_->sentences(), (std::vector<std::string>{std::string(kStatusRequestLine),
                                                           std::string(kFunctionRequestLine)}));
    EXPECT_EQ(sim_->state(), before);
    // Channel 16 is the depth measurement's channel held by the sensor.
    EXPECT_EQ(widgetByte(kChannel2), 16);
    EXPECT_EQ(state.load(), 1);

    // A remote measurement has no channel of its own to collide with: the
    // window pins it to 0, and the pair is programmed.
    choose(kMeasure2, "R1");
    EXPECT_EQ(widgetByte(kChannel2), 0);
    EXPECT_EQ(widgetDimmed(kChannel2), 1);
    popups_.clear();
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // Option 0x28 goes out for both measurements, and the remote measurement's channel is sent as
    // 00.
    EXPECT_EQ(sim_->sentences(), (std::vector<std::string>{onWire("$RV52,S1,02,28,R1,00,28,00*"),
                                                           std::string(kFunctionRequestLine)}));
    // The fields are in the order code, number, channel and option, matching R1, 00 and 28 in the
    // sentence.
    EXPECT_EQ(sim_->state().m[1], (qbsim::Measure{'R', 1, 0, 0x28}));
}

TEST_F(MainWindow, CombinationWithoutAGeneration3CodeIsRefused) {
    // A twin spread MK1 offers Remote as a second measurement, but no code of
    // this generation carries spread with remote.
    start(withCode(qbsim::defaultState(3), 'S', "0.7"));
    establish();
    choose(kMeasure2, "R1");
    // If the ring refused R1, the refusal below would not be tested at all.
    ASSERT_EQ(widgetText(kMeasure2), "R1");
    popups_.clear();
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);

    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "PROGRAMMING ERROR");
    EXPECT_EQ(popups_.popups()[0].text, "Invalid combination of sensor measurements");
    // Nothing programmed; the window shows the sensor again.
    EXPECT_EQ(sim_->sentences(), std::vector<std::string>{std::string(kStatusRequestLine)});
    // The simulator counts no accepted program.
    EXPECT_EQ(sim_->counters().programmed, 0);
    // The window shows the sensor's own second measurement again.
    EXPECT_EQ(widgetText(kMeasure2), "N1");
    EXPECT_EQ(state.load(), 1);
    expectButtons({0, 1, 1, 1, 1});
}

TEST_F(MainWindow, ReadBackThatDiffersIsReportedWithTheComparison) {
    // A 300 m depth sensor at normal rate that does not take a new option byte.
    qbsim::SensorState depth = withCode(qbsim::defaultState(3), 'D', "1.10");
    // Option 0x20 is normal rate with every other bit clear.
    depth.m[0].option = depth.m[1].option = 0x20;
    start(depth);
    establish();
    ASSERT_EQ(widgetText(kMeasure2), "N1");
    qbsim::Misbehaviour stubborn;
    // The sensor takes the sentence but keeps its old option, so the read-back differs from what
    // was sent.
    stubborn.ignoreField = qbsim::ProgramField::Option;
    sim_->setMisbehaviour(stubborn);

    // The rate goes from 0x20 to 0x30, so the option sent is 0x30.
    choose(kUpdateRate, 0x30);
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);

    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "PROGRAMMING ERROR");
    // The box carries the same short text as a refused combination. The comparison itself is found
    // in the error action.
    EXPECT_EQ(popups_.popups()[0].text, "Invalid combination of sensor measurements");
    const std::vector<std::string> sent = sim_->sentences();
    // Exactly two sentences: the program sentence, then the status request that reads the window
    // again.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], kStatusRequestLine); // the window is read again
    int group = 0;
    int type = 0;
    int status = 0;
    // The error record gives group, type and status through its out-parameters.
    errorGetType(group, type, status);
    EXPECT_EQ(group, ERROR_GROUP_TYPE_CODES);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(errorGetFunction(), "compareSensors()");
    const std::string report = errorGetAction();
    EXPECT_EQ(report.rfind("              Sent   Received\n\r\n\r", 0), 0u) << report;
    // The option row lists 30 as sent against the 20 the sensor still holds.
    EXPECT_TRUE(contains(report, "Option(hex):            30          20\n\r")) << report;
    // The second measurement is N1 here, so the report has no section for it.
    EXPECT_FALSE(contains(report, "Measure #2")) << report;
    // After the re-read the window shows the sensor's option 0x20, not the 0x30 that was chosen.
    EXPECT_EQ(widgetByte(kUpdateRate), 0x20); // what the sensor holds
    EXPECT_EQ(state.load(), 1);
}

// ---------------------------------------------------------------------------
// The symmetry prototype.

TEST_F(MainWindow, SymmetryPrototypeIsShownAsGeometryAndProgrammedSo) {
    qbsim::SensorState prototype = withCode(qbsim::defaultState(3), 'S', "SYM_1");
    // The aggregate order is code, number, channel and option, so this is S1 on channel 2 with
    // option 0x01, and N1 below it.
    prototype.m[0] = {'S', 1, 2, 0x01};
    prototype.m[1] = {'N', 1, 0, 0x01};
    start(prototype);
    // Establish is pressed directly, and the information box it raises is checked next.
    CommitControl(panelHandle, kEstablish);

    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "INFORMATION");
    EXPECT_TRUE(contains(popups_.popups()[0].text, "GEOMETRY PROTOTYPE SENSOR DETECTED"));
    EXPECT_EQ(state.load(), 1);
    // The window shows both measurements as X1, with channels 1 and 3, rather than the S1 on
    // channel 2 that the sensor reported.
    EXPECT_EQ(widgetText(kMeasure1), "X1");
    EXPECT_EQ(widgetText(kMeasure2), "X1");
    EXPECT_EQ(widgetByte(kChannel1), 1);
    EXPECT_EQ(widgetByte(kChannel2), 3);
    // Option byte 0x28: normal rate, channel shown at start, the rest 0.
    EXPECT_EQ(widgetByte(kUpdateRate), 0x20);
    EXPECT_EQ(widgetByte(kShowChannel), 0x08);
    EXPECT_EQ(widgetByte(kLedControl), 0);
    EXPECT_EQ(widgetByte(kPing), 0);
    // The prototype makes the GUI_VIMBO item visible.
    EXPECT_EQ(item(GUI_VIMBO).visible, 1);
    EXPECT_EQ(widgetByte(kVimbo), 0x01); // "1 and 3"
    // After detection only Program and Defaults can be pressed.
    expectButtons({0, 0, 1, 0, 1});

    popups_.clear();
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // A geometry pair goes out as the two-channel code with remote bits 0x80.
    EXPECT_EQ(sim_->sentences(), std::vector<std::string>{onWire("$RV52,01,U,A8,03*")});
    EXPECT_EQ(sim_->state().code, 'U');
    // Once the sensor has been programmed, every button except Establish is pressable.
    expectButtons({0, 1, 1, 1, 1});
}

// ---------------------------------------------------------------------------
// Keep-alive.

TEST_F(MainWindow, KeepAliveHoldsTheSensorAwake) {
    start(qbsim::defaultState(4));
    establish();
    // The moments the sensor answered a keep-alive, watched for ten seconds.
    std::set<int> ledValues;
    std::vector<std::chrono::steady_clock::time_point> answered;
    // Counting starts from the answers already given during establish.
    int seen = sim_->counters().keepAlivesAnswered;
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < end) {
        // In 5 ms steps, two keep-alives between samples would mean a far shorter period than the
        // expected second.
        pumpEvents(0.005);
        // The if-initializer reads the counter once, so the comparison and the assignment below
        // use the same value.
        if (const int now = sim_->counters().keepAlivesAnswered; now != seen) {
            EXPECT_EQ(now, seen + 1) << "two keep-alives within 5 ms";
            answered.push_back(std::chrono::steady_clock::now());
            seen = now;
            int led = -1;
            GetCtrlVal(panelHandle, kLed, led);
            ledValues.insert(led);
        }
    }
    EXPECT_EQ(ledValues, (std::set<int>{0, 1}));
    // One keep-alive a second: 1.0 s between them on average, none missed.
    ASSERT_GE(answered.size(), 9u);
    EXPECT_LE(answered.size(), 11u);
    // The span from first to last answer is divided by the number of gaps. For example, 10 answers
    // spread over 9.0 s give 1.0 s.
    const double period =
        std::chrono::duration<double>(answered.back() - answered.front()).count() /
        static_cast<double>(answered.size() - 1);
    EXPECT_NEAR(period, 1.0, 0.05);
    // The program's keep-alive count must return to 0 within 3 s.
    EXPECT_TRUE(waitFor([] { return getKeepAliveCount() == 0; }, 3.0));
    EXPECT_EQ(state.load(), 1);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;

    // The link is still clean for a command after all those keep-alives.
    sim_->clearLog();
    CommitControl(panelHandle, kRead);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    EXPECT_EQ(state.load(), 1);
    EXPECT_EQ(sim_->sentences().front(), kStatusRequestLine);
}

TEST_F(MainWindow, SilentSensorEndsCommunicationAtTheNextTickWithoutAMessage) {
    start(qbsim::defaultState(4));
    establish();
    qbsim::Misbehaviour silent;
    // With no applyTo set the sensor goes silent for every sentence, keep-alives included.
    silent.silent = true;
    sim_->setMisbehaviour(silent);

    // The next failed tick has to end communication within 8 s, and it must do so without a box.
    EXPECT_TRUE(waitFor([] { return state.load() == 0; }, 8.0));
    pumpEvents(0.1);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    expectIdleLook();
    // The failed read is still recorded in the debug log.
    EXPECT_TRUE(contains(debugLogText(), "ComRdByte(#):"));
}

TEST_F(MainWindow, ZeroKeepAliveAnswerIsReportedAsLibraryError) {
    start(qbsim::defaultState(4));
    establish();
    qbsim::Misbehaviour zero;
    // The sensor answers keep-alives with zero.
    zero.keepAliveZero = true;
    sim_->setMisbehaviour(zero);

    EXPECT_TRUE(waitFor([] { return state.load() == 0; }, 5.0));
    // The box can arrive after the state changes, so it is waited for separately.
    EXPECT_TRUE(waitFor([this] { return !popups_.popups().empty(); }, 2.0));
    pumpEvents(0.1);
    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "Error");
    // The box text starts with the ComWrt() library error.
    EXPECT_EQ(popups_.popups()[0].text.rfind("ComWrt():\n\rRS232 library error\n\r", 0), 0u)
        << popups_.popups()[0].text;
    expectIdleLook();
}

// ---------------------------------------------------------------------------
// Terminate and Quit.

TEST_F(MainWindow, TerminateClosesThePortAndReturnsToTheIdleLook) {
    start(qbsim::defaultState(4));
    establish();
    CommitControl(panelHandle, kTerminate);
    // The close is logged at once, before any events are pumped.
    EXPECT_TRUE(contains(debugLogText(), "Close com port #1\n"));
    EXPECT_TRUE(popups_.popups().empty());
    pumpEvents(0.05);
    expectIdleLook();
    // No more keep-alives reach the sensor.
    const int answered = sim_->counters().keepAlivesAnswered;
    pumpEvents(1.5);
    EXPECT_EQ(sim_->counters().keepAlivesAnswered, answered);

    expectPortClosed();
}

// Runs the event loop with `action` posted into it; the loop's exit code, or
// -1 when nothing ended it within ten seconds.
int runLoopWith(std::function<void()> action) {
    // The watchdog gives the loop 1000 steps of 10 ms, 10 s in all, and then ends it with -1. The
    // flag is set once the loop has returned, so the watchdog stops within 10 ms and is joined
    // before the flag goes out of scope.
    std::atomic<bool> ended{false};
    std::thread watchdog([&ended]() {
        for (int i = 0; i < 1000 && !ended; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        if (!ended) {
            QuitUserInterface(-1);
        }
    });
    // The action is posted before the loop starts, so it runs from inside the loop as a user's
    // click would.
    PostDeferredCall(std::move(action));
    const int code = RunUserInterface();
    ended = true;
    watchdog.join();
    return code;
}

TEST_F(MainWindow, QuitWithoutCommunicationEndsTheLoopAtOnce) {
    start(qbsim::defaultState(4));
    // Quit ends the loop with code 0. Since no port was ever opened, nothing is logged as closed.
    EXPECT_EQ(runLoopWith([] { CommitControl(panelHandle, kQuit); }), 0);
    EXPECT_TRUE(popups_.popups().empty());
    EXPECT_FALSE(contains(debugLogText(), "Close com port"));
}

TEST_F(MainWindow, QuitWithCommunicationTerminatesFirst) {
    start(qbsim::defaultState(4));
    establish();
    // Quit ends the loop with code 0 only after it has terminated communication, and that closes
    // the port and stops the keep-alives.
    EXPECT_EQ(runLoopWith([] { CommitControl(panelHandle, kQuit); }), 0);
    EXPECT_EQ(state.load(), 0);
    EXPECT_TRUE(contains(debugLogText(), "Close com port #1\n"));
    const int answered = sim_->counters().keepAlivesAnswered;
    pumpEvents(1.5);
    EXPECT_EQ(sim_->counters().keepAlivesAnswered, answered);
    expectPortClosed();
}

// ---------------------------------------------------------------------------
// Menus.

TEST_F(MainWindow, PortDialogListsPortsAndWritesTheChoice) {
    start(qbsim::defaultState(4));
    // A link named COM7 in the data folder's ports directory, pointing at the simulator device,
    // makes COM7 appear as a port.
    fs::create_symlink(sim_->slavePath(), data_.dataFolder() / "ports" / "COM7");
    // Posted before menuSetup, so the choice and OK run while the dialog that menuSetup opens
    // waits for input.
    PostDeferredCall([]() {
        SetCtrlVal(panelComport, COMPORT_PORT_RING, 7);
        CommitControl(panelComport, COMPORT_CLOSE);
    });
    menuSetup(GetPanelMenuBar(panelHandle), menuIdentifiers().setup, nullptr, panelHandle);

    std::vector<std::string> labels;
    int count = 0;
    GetNumListItems(panelComport, COMPORT_PORT_RING, count);
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(panelComport, COMPORT_PORT_RING, i, label);
        // Only the text before the first space is kept, so "COM1  (device)" becomes "COM1".
        labels.push_back(label.substr(0, label.find(' ')));
    }
    EXPECT_NE(std::find(labels.begin(), labels.end(), "COM1"), labels.end());
    EXPECT_NE(std::find(labels.begin(), labels.end(), "COM7"), labels.end());
    // Only the port line changes. The language and the profile stay as they were.
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM7\nUSER\n");
    int dimmed = -1;
    // The main window is not left dimmed once the dialog has closed.
    GetPanelAttribute(panelHandle, PanelAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 0);
    EXPECT_TRUE(popups_.popups().empty());
}

TEST_F(MainWindow, LanguageDialogCancelKeepsTheFileAndNorwegianIsWritten) {
    start(qbsim::defaultState(4));
    const std::string english(textOf(item(GUI_ESTABLISH).label));
    // The file's time is set an hour back, so any rewrite, even with the same content, would
    // change it.
    const auto old = fs::file_time_type::clock::now() - 1h;
    fs::last_write_time(setupFile(), old);

    // The answer is queued before the menu opens the language dialog, which then takes it as the
    // user's click.
    PushUserEvent(panelLanguage, LANGDLG_CANCEL);
    menuSetLanguage(GetPanelMenuBar(panelHandle), menuIdentifiers().language, nullptr, panelHandle);
    // An unchanged time shows that Cancel did not rewrite the file.
    EXPECT_EQ(fs::last_write_time(setupFile()), old);
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM1\nUSER\n");
    EXPECT_EQ(std::string(textOf(item(GUI_ESTABLISH).label)), english);

    PushUserEvent(panelLanguage, LANGDLG_NORWEGIAN);
    menuSetLanguage(GetPanelMenuBar(panelHandle), menuIdentifiers().language, nullptr, panelHandle);
    // Norwegian is saved as NOR on the first line.
    EXPECT_EQ(readFile(setupFile()), "NOR\nCOM1\nUSER\n");
    EXPECT_NE(std::string(textOf(item(GUI_ESTABLISH).label)), english);
    std::string caption;
    // The button's caption on the window follows the relabelled item.
    GetCtrlAttribute(panelHandle, kEstablish, CtrlAttr::LabelText, caption);
    EXPECT_EQ(caption, std::string(textOf(item(GUI_ESTABLISH).label)));
    EXPECT_TRUE(popups_.popups().empty());
}

TEST_F(MainWindow, ProfileSwitchRebuildsTheMenuWithTheDebugItemEnabled) {
    // Norwegian, so that a rebuilt bar that lost its translated names shows.
    start(qbsim::defaultState(4), "NOR\nCOM1\nUSER\n");
    int dimmed = -1;
    // The debug menu is dimmed under the USER profile.
    GetMenuBarAttribute(GetPanelMenuBar(panelHandle), menuIdentifiers().debug, MenuAttr::Dimmed,
                        dimmed);
    EXPECT_EQ(dimmed, 1);

    // Profile index 1 enables the debug menu.
    ASSERT_EQ(SetCtrlVal(panelHandle, kProfileRing, 1), 0);
    CommitControl(panelHandle, kProfileRing);
    const int bar = GetPanelMenuBar(panelHandle);
    GetMenuBarAttribute(bar, menuIdentifiers().debug, MenuAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 0);
    std::string name;
    GetMenuBarAttribute(bar, menuIdentifiers().debug, MenuAttr::ItemName, name);
    // The rebuilt bar must keep the Norwegian names from the item table, not fall back to other
    // ones.
    EXPECT_EQ(name, std::string(textOf(item(GUI_MENU_DEBUG_ITEM).label)));
    GetMenuBarAttribute(bar, menuIdentifiers().file, MenuAttr::ItemName, name);
    EXPECT_EQ(name, std::string(textOf(item(GUI_MENU_FILE_ITEM).label)));
    // The setup file keeps the profile it had.
    EXPECT_EQ(readFile(setupFile()), "NOR\nCOM1\nUSER\n");
}

// The texts that no GUI item carries follow the language, and rebuilding the
// profile ring to relabel it keeps the profile chosen.
TEST_F(MainWindow, WindowTextsWithoutAnItemFollowTheLanguage) {
    struct Texts {
        int language;
        std::vector<std::string> profiles;
        const char* profileTip;
        const char* ok;
        const char* debugTitle;
        const char* save;
        const char* close;
    };
    // Norwegian comes first because the program starts in NOR, so language 1 needs no change.
    // After that come Spanish (2) and English (0).
    const std::vector<Texts> cases = {
        {1,
         {"Bruker", "Forhandler", "Fabrikk"},
         "Profil",
         "OK",
         "Feils\u00f8kingsvindu",
         "Lagre...",
         "Lukk"},
        {2,
         {"Usuario", "Distribuidor", "F\u00e1brica"},
         "Perfil",
         "Aceptar",
         "Ventana de depuraci\u00f3n",
         "Guardar...",
         "Cerrar"},
        {0,
         {"User", "Distributor", "Factory"},
         "Profile",
         "OK",
         "Debug window",
         "Save...",
         "Close"},
    };
    start(qbsim::defaultState(4), "NOR\nCOM1\nUSER\n");
    // Profile 2 is chosen first, so that rebuilding the ring for each language can be checked to
    // keep it.
    ASSERT_EQ(SetCtrlVal(panelHandle, kProfileRing, 2), 0);
    CommitControl(panelHandle, kProfileRing);
    for (const Texts& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language);
        if (c.language != 1) {
            ASSERT_EQ(SetCtrlVal(panelHandle, MAIN_LANGUAGE, c.language), 0);
            CommitControl(panelHandle, MAIN_LANGUAGE);
        }
        int count = 0;
        GetNumListItems(panelHandle, kProfileRing, count);
        ASSERT_EQ(count, 3);
        for (int i = 0; i < count; ++i) {
            std::string label;
            GetLabelFromIndex(panelHandle, kProfileRing, i, label);
            EXPECT_EQ(label, c.profiles[static_cast<std::size_t>(i)]);
        }
        int profile = -1;
        GetCtrlVal(panelHandle, kProfileRing, profile);
        EXPECT_EQ(profile, 2);
        std::string text;
        GetCtrlAttribute(panelHandle, kProfileRing, CtrlAttr::ToolTipText, text);
        EXPECT_EQ(text, c.profileTip);
        // The OK buttons of the port and about dialogs and the texts of the debug window are
        // checked as well.
        GetCtrlAttribute(panelComport, COMPORT_CLOSE, CtrlAttr::LabelText, text);
        EXPECT_EQ(text, c.ok);
        GetCtrlAttribute(panelAbout, ABOUT_CLOSE, CtrlAttr::LabelText, text);
        EXPECT_EQ(text, c.ok);
        GetPanelAttribute(panelDebug, PanelAttr::Title, text);
        EXPECT_EQ(text, c.debugTitle);
        GetCtrlAttribute(panelDebug, DEBUG_SAVE, CtrlAttr::LabelText, text);
        EXPECT_EQ(text, c.save);
        GetCtrlAttribute(panelDebug, DEBUG_CLOSE, CtrlAttr::LabelText, text);
        EXPECT_EQ(text, c.close);
    }
    EXPECT_TRUE(popups_.popups().empty());
}

// ---------------------------------------------------------------------------
// Measurement types, defaults and the channel warning.

TEST_F(MainWindow, NoneForTheFirstMeasurementMovesTheSecondFirst) {
    start(qbsim::defaultState(4));
    establish();
    // Removing the first measurement moves D1 and its channel 16 into first place, leaving N1
    // second and one measurement in use.
    choose(kMeasure1, "N1");

    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "WARNING");
    EXPECT_EQ(popups_.popups()[0].text.rfind("SENSOR TYPE\n\n", 0), 0u);
    EXPECT_EQ(widgetText(kMeasure1), "D1");
    EXPECT_EQ(widgetByte(kChannel1), 16);
    EXPECT_EQ(widgetText(kMeasure2), "N1");
    EXPECT_EQ(widgetByte(kSensorRing), 1);
    EXPECT_EQ(state.load(), 1);
}

TEST_F(MainWindow, RemoteFirstIsPutBehindTheOtherMeasurement) {
    start(qbsim::defaultState(4));
    establish();
    // Remote is swapped behind D1, and the second channel is held at 0 in the item table.
    choose(kMeasure1, "R1");

    EXPECT_EQ(widgetText(kMeasure1), "D1");
    EXPECT_EQ(widgetByte(kChannel1), 16);
    EXPECT_EQ(widgetText(kMeasure2), "R1");
    EXPECT_EQ(item(GUI_CHANNEL_2).byteValue, 0);
    EXPECT_EQ(state.load(), 1);
}

TEST_F(MainWindow, NoMeasurementAtAllIsReportedAndTheSensorReadAgain) {
    start(qbsim::defaultState(4));
    establish();
    // With the second measurement cleared first, clearing the first leaves no measurement at all.
    // The earlier boxes and sentences are then dropped.
    choose(kMeasure2, "N1");
    popups_.clear();
    sim_->clearLog();
    choose(kMeasure1, "N1");

    const auto shown = popups_.popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "WARNING");
    EXPECT_EQ(shown[1].title, "Error");
    // The error names both types as N, and the sensor is read again, which brings back S1 and D1.
    EXPECT_EQ(shown[1].text, "cmdSensortype():\n\rDid not find configuration\n\r\n\rStatus: "
                             "0\n\r\n\rType1: N, Type2: N\n\r");
    EXPECT_EQ(sim_->sentences(), (std::vector<std::string>{std::string(kStatusRequestLine),
                                                           std::string(kFunctionRequestLine)}));
    EXPECT_EQ(widgetText(kMeasure1), "S1");
    EXPECT_EQ(widgetText(kMeasure2), "D1");
    EXPECT_EQ(state.load(), 1);
}

struct WarningCase {
    const char* name;
    const char* setup;
    int generation;
    const char* newType;
    std::vector<std::string> titles;
    // Whether a second box is expected, different from the first and mentioning KD318.
    bool kd318Text;
};

class TypeWarnings : public MainWindow, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(TypeWarnings, DependOnProfileAndType) {
    const WarningCase& c = GetParam();
    start(qbsim::defaultState(c.generation), c.setup);
    establish();
    choose(kMeasure1, c.newType);
    EXPECT_EQ(popupTitles(), c.titles);
    const auto shown = popups_.popups();
    // When any box appears, the first one starts with the sensor type heading.
    if (!shown.empty()) {
        EXPECT_EQ(shown[0].text.rfind("SENSOR TYPE\n\n", 0), 0u) << shown[0].text;
    }
    if (c.kd318Text) {
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_NE(shown[1].text, shown[0].text);
        EXPECT_TRUE(contains(shown[1].text, "KD318")) << shown[1].text;
    }
    // The chosen type stays in place after the warnings.
    EXPECT_EQ(widgetText(kMeasure1), c.newType);
}

// Under the factory profile, D2 on generation 4 raises no box. Under the user profile, W1 on
// generation 2 raises two warnings.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, TypeWarnings,
    ::testing::Values(WarningCase{"FactoryNone", "UKB\nCOM1\nFACTORY\n", 4, "D2", {}, false},
                      WarningCase{
                          "UserKd318", "UKB\nCOM1\nUSER\n", 2, "W1", {"WARNING", "WARNING"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindow, EqualChannelsAreWarnedAboutAtOnce) {
    start(qbsim::defaultState(4));
    establish();
    // The warning comes as soon as the channel is chosen, before any Program, and the chosen value
    // is kept.
    choose(kChannel2, 2);
    ASSERT_EQ(popups_.popups().size(), 1u);
    EXPECT_EQ(popups_.popups()[0].title, "WARNING");
    EXPECT_EQ(popups_.popups()[0].text, "Channels are set to same number");
    EXPECT_EQ(widgetByte(kChannel2), 2);
}

TEST_F(MainWindow, DefaultSensorSettingShowsTheDefaultsUntilProgrammed) {
    qbsim::SensorState sensor = qbsim::defaultState(4);
    // Channels 5 and 9 with option 0x01, so that every default shown differs from what the sensor
    // holds.
    sensor.m[0] = {'S', 1, 5, 0x01};
    sensor.m[1] = {'D', 1, 9, 0x01};
    start(sensor);
    establish();
    sim_->clearLog();
    CommitControl(panelHandle, kDefaults);

    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // Defaults sends nothing and leaves the sensor as it was; only the window changes.
    EXPECT_TRUE(sim_->sentences().empty());
    EXPECT_EQ(sim_->state(), sensor);
    EXPECT_EQ(widgetByte(kChannel1), 2);
    EXPECT_EQ(widgetByte(kChannel2), 16);
    // Normal rate, channel at start, LED at start-up only, ping below 2 m.
    EXPECT_EQ(widgetByte(kUpdateRate), 0x20);
    EXPECT_EQ(widgetByte(kShowChannel), 0x08);
    EXPECT_EQ(widgetByte(kLedControl), 0);
    EXPECT_EQ(widgetByte(kPing), 0x04);
    expectButtons({0, 1, 1, 1, 1});

    CommitControl(panelHandle, kProgram);
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // 0x20 + 0x08 + 0 + 0x04 gives the option 2C sent for both measurements, with the default
    // channels 02 and 16.
    EXPECT_EQ(sim_->sentences(), (std::vector<std::string>{onWire("$RV52,S1,02,2C,D1,16,2C,00*"),
                                                           std::string(kFunctionRequestLine)}));
}

// ---------------------------------------------------------------------------
// Commands and keep-alive ticks sharing the port.

TEST_F(MainWindow, CommandsAndKeepAliveTicksNeverShareTheLine) {
    // The last argument turns on wire timing for this run.
    start(qbsim::defaultState(4), "UKB\nCOM1\nUSER\n", true);
    establish();
    sim_->clearLog();
    // Odd commands switch channel 1 between 5 and 6, so these are the only two program sentences
    // expected.
    const std::string programA = onWire("$RV52,S1,05,28,D1,16,28,00*");
    const std::string programB = onWire("$RV52,S1,06,28,D1,16,28,00*");
    const int keepAlivesBefore = sim_->counters().keepAlivesAnswered;
    for (int i = 0; i < 20; ++i) {
        if (i % 2 == 0) {
            CommitControl(panelHandle, kRead);
        } else {
            // i % 4 == 1 gives channel 5 for i = 1, 5, 9 and so on, and channel 6 for i = 3, 7, 11
            // and so on.
            choose(kChannel1, i % 4 == 1 ? 5 : 6);
            CommitControl(panelHandle, kProgram);
        }
        ASSERT_EQ(state.load(), 1)
            << "after command " << i << ": " << errorGetFunction() << " " << errorGetDescription();
        // The pause cycles through 0, 10, 20, 30 and 40 ms, so the commands land at different
        // points of the keep-alive period.
        pumpEvents(0.01 * (i % 5));
    }
    EXPECT_TRUE(popups_.popups().empty()) << popups_.popups().front().text;
    // At least one keep-alive was answered while the commands ran.
    EXPECT_GT(sim_->counters().keepAlivesAnswered, keepAlivesBefore);
    const std::set<std::string> expected{std::string(kStatusRequestLine),
                                         std::string(kFunctionRequestLine), programA, programB};
    int programs = 0;
    // Every sentence logged by the simulator was answered and is one of the four expected.
    for (const qbsim::Received& r : sim_->log()) {
        EXPECT_EQ(r.outcome, qbsim::Outcome::Answered) << r.bytes;
        EXPECT_TRUE(expected.contains(r.bytes)) << r.bytes;
        programs += r.bytes == programA || r.bytes == programB ? 1 : 0;
    }
    // One program for each of the ten odd values of i.
    EXPECT_EQ(programs, 10);
}

// ---------------------------------------------------------------------------
// What the window says about the connection, and where its windows open.

std::vector<std::string> ringLabels(int panel, int control) {
    // Full labels, in index order.
    std::vector<std::string> labels;
    int count = 0;
    GetNumListItems(panel, control, count);
    for (int i = 0; i < count; ++i) {
        std::string label;
        GetLabelFromIndex(panel, control, i, label);
        labels.push_back(label);
    }
    return labels;
}

TEST_F(MainWindow, StatusLineSaysWhetherAndWhereTheSensorIsConnected) {
    qbsim::SensorState sensor = qbsim::defaultState(4);
    sensor.serialNumber = 40123;
    start(sensor);
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Not connected");
    establish();
    EXPECT_EQ(GetPanelStatusLine(panelHandle),
              "Connected on COM1 (" + sim_->slavePath() + "): sensor 40123, generation 4");
    CommitControl(panelHandle, kTerminate);
    pumpEvents(0.05);
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Not connected");
}

TEST_F(MainWindow, StatusLineIsInTheWindowsLanguageAndEndsWithAFailedTick) {
    qbsim::SensorState sensor = qbsim::defaultState(3);
    sensor.serialNumber = 512;
    start(sensor, "ESP\nCOM1\nUSER\n");
    // Before any connection the line is already in the setup file's language, Spanish here.
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Sin conexión");
    establish();
    EXPECT_EQ(GetPanelStatusLine(panelHandle),
              "Conectado en COM1 (" + sim_->slavePath() + "): sensor 512, generación 3");
    qbsim::Misbehaviour silent;
    silent.silent = true;
    sim_->setMisbehaviour(silent);
    // A silent sensor ends communication at the next tick, and the line goes back to its
    // not-connected text.
    EXPECT_TRUE(waitFor([] { return state.load() == 0; }, 8.0));
    pumpEvents(0.1);
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Sin conexión");
}

TEST_F(MainWindow, NoAnswerBoxNamesThePortAndWhatToCheck) {
    start(qbsim::defaultState(4));
    qbsim::Misbehaviour mute;
    mute.silent = true;
    mute.applyTo = qbsim::StatusAnswer;
    sim_->setMisbehaviour(mute);
    CommitControl(panelHandle, kEstablish);
    pumpEvents(0.05);
    ASSERT_EQ(popups_.popups().size(), 1u);
    const std::string text = popups_.popups()[0].text;
    // The hint must be the very end of the box text.
    const std::string hint = "\n\rNo answer on COM1 (" + sim_->slavePath() +
                             "): check the cable and that the sensor is awake.\n\r";
    ASSERT_GE(text.size(), hint.size());
    EXPECT_EQ(text.substr(text.size() - hint.size()), hint) << text;
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Not connected");
}

TEST_F(MainWindow, UnpluggedCableBoxSaysToCheckTheAdapter) {
    start(qbsim::defaultState(4));
    qbsim::Misbehaviour unplug;
    // The simulator hangs up instead of answering the status request.
    unplug.hangUp = true;
    unplug.applyTo = qbsim::StatusAnswer;
    sim_->setMisbehaviour(unplug);
    CommitControl(panelHandle, kEstablish);
    pumpEvents(0.05);
    ASSERT_EQ(popups_.popups().size(), 1u);
    const std::string text = popups_.popups()[0].text;
    // The device may be gone with the cable: the line names the port and
    // whatever is left of its device.
    const std::string lastLine = text.substr(text.rfind("\n\rCOM1 (") + 2);
    EXPECT_TRUE(lastLine.ends_with(") was disconnected: check that the adapter is plugged in.\n\r"))
        << text;
    EXPECT_EQ(GetPanelStatusLine(panelHandle), "Not connected");
}

TEST_F(MainWindow, PortDialogMarksAMissingSavedPortAndRefreshFindsANewOne) {
    start(qbsim::defaultState(4), "UKB\nCOM9\nUSER\n");
    // COM9 is saved in the setup, but no device exists for it, so its entry is marked as not
    // found.
    const std::string missing = "COM9  (" + comPortDevicePath(9).string() + ")  \u2014 not found";
    std::vector<std::string> before;
    std::vector<std::string> after;
    int chosenBefore = 0;
    int chosenAfter = 0;
    // Runs inside the port dialog opened by menuSetup. The COM7 link is created between the two
    // readings, so only Refresh can add it.
    PostDeferredCall([&]() {
        before = ringLabels(panelComport, COMPORT_PORT_RING);
        GetCtrlVal(panelComport, COMPORT_PORT_RING, chosenBefore);
        fs::create_symlink(sim_->slavePath(), data_.dataFolder() / "ports" / "COM7");
        CommitControl(panelComport, COMPORT_REFRESH);
        after = ringLabels(panelComport, COMPORT_PORT_RING);
        GetCtrlVal(panelComport, COMPORT_PORT_RING, chosenAfter);
        // OK is pressed after the dialog has taken the Refresh.
        PostDeferredCall([]() { CommitControl(panelComport, COMPORT_CLOSE); });
    });
    menuSetup(GetPanelMenuBar(panelHandle), menuIdentifiers().setup, nullptr, panelHandle);

    const std::string com1 = "COM1  (" + sim_->slavePath() + ")";
    const std::string com7 = "COM7  (" + sim_->slavePath() + ")";
    auto has = [](const std::vector<std::string>& v, const std::string& s) {
        return std::find(v.begin(), v.end(), s) != v.end();
    };
    EXPECT_TRUE(has(before, com1)) << ::testing::PrintToString(before);
    EXPECT_TRUE(has(before, missing)) << ::testing::PrintToString(before);
    EXPECT_FALSE(has(before, com7)) << ::testing::PrintToString(before);
    // The saved port stays chosen even though it is missing, before and after Refresh.
    EXPECT_EQ(chosenBefore, 9);
    EXPECT_TRUE(has(after, com1)) << ::testing::PrintToString(after);
    EXPECT_TRUE(has(after, com7)) << ::testing::PrintToString(after);
    EXPECT_TRUE(has(after, missing)) << ::testing::PrintToString(after);
    EXPECT_EQ(chosenAfter, 9);
    // The entries stay in port order, the missing port among them.
    const auto at = [&](const std::string& s) { return std::find(after.begin(), after.end(), s); };
    // Comparing the iterators checks the order of the entries: COM1, then COM7, then the missing
    // COM9.
    EXPECT_LT(at(com1), at(com7));
    EXPECT_LT(at(com7), at(missing));
    // Closing the dialog with COM9 still chosen leaves the setup file as it was.
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM9\nUSER\n");
    std::string refresh;
    GetCtrlAttribute(panelComport, COMPORT_REFRESH, CtrlAttr::LabelText, refresh);
    EXPECT_EQ(refresh, "Refresh");
}

TEST_F(MainWindow, DebugWindowClearEmptiesTheWindowButTheSavedLogKeepsTheRun) {
    TempDir home;
    // HOME is pointed at a temporary folder for the save dialog and set back at the end.
    const char* oldHome = std::getenv("HOME");
    const std::string previousHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", home.path().c_str(), 1);
    start(qbsim::defaultState(4));
    establish();
    std::string shown;
    GetCtrlVal(panelDebug, DEBUG_TEXTBOX, shown);
    ASSERT_TRUE(contains(shown, "Received:")) << shown;
    // Clear empties the text box only. The next Read adds new lines, but the earlier open is not
    // shown again.
    CommitControl(panelDebug, DEBUG_CLEAR);
    pumpEvents(0.02);
    GetCtrlVal(panelDebug, DEBUG_TEXTBOX, shown);
    EXPECT_EQ(shown, "");
    CommitControl(panelHandle, kRead);
    pumpEvents(0.02);
    GetCtrlVal(panelDebug, DEBUG_TEXTBOX, shown);
    EXPECT_TRUE(contains(shown, "Received:")) << shown;
    EXPECT_FALSE(contains(shown, "Open com port")) << shown;

    const fs::path saved = home.path() / "run.txt";
    // The file dialog's answer is set in advance, so the save needs no input.
    SetFileSelectAnswer(saved.string());
    popups_.clear();
    CommitControl(panelDebug, DEBUG_SAVE);
    const auto popups = popups_.popups();
    // The save dialog is recorded as the first box, with its proposed path, and the confirmation
    // as the second.
    ASSERT_EQ(popups.size(), 2u);
    // The dialog starts in the home folder (no documents folder there).
    EXPECT_EQ(popups[0].title, "Save debug log");
    EXPECT_EQ(popups[0].text, home.path().string() + "/debug-log.txt");
    EXPECT_EQ(popups[1].text, "Saved the debug log to " + saved.string());
    const std::string log = readFile(saved);
    // The saved file still holds the port opening that the window cleared, so the saved log covers
    // the whole run.
    EXPECT_TRUE(contains(log, "Open com port #1")) << log;
    setenv("HOME", previousHome.c_str(), 1);
}

TEST_F(MainWindow, DebugWindowOpensBesideTheMainWindowAndThenStaysWhereItWasPut) {
    start(qbsim::defaultState(4));
    SetPanelAttribute(panelHandle, PanelAttr::Left, 20);
    SetPanelAttribute(panelHandle, PanelAttr::Top, 10);
    // Events are pumped so that the main window's move takes effect first.
    pumpEvents(0.02);
    menuShowDebugWindow(GetPanelMenuBar(panelHandle), menuIdentifiers().debug, nullptr,
                        panelHandle);
    int left = 0;
    int top = 0;
    GetPanelAttribute(panelDebug, PanelAttr::Left, left);
    GetPanelAttribute(panelDebug, PanelAttr::Top, top);
    // The offscreen screen (800 x 600) has room on neither side of the main
    // window: the debug window opens just below its top-left corner.
    EXPECT_EQ(left, 60);
    EXPECT_EQ(top, 50);
    // Hiding the window and moving it while hidden checks that the next show keeps the position it
    // was given.
    HidePanel(panelDebug);
    SetPanelAttribute(panelDebug, PanelAttr::Left, 300);
    SetPanelAttribute(panelDebug, PanelAttr::Top, 200);
    menuShowDebugWindow(GetPanelMenuBar(panelHandle), menuIdentifiers().debug, nullptr,
                        panelHandle);
    GetPanelAttribute(panelDebug, PanelAttr::Left, left);
    GetPanelAttribute(panelDebug, PanelAttr::Top, top);
    EXPECT_EQ(left, 300);
    EXPECT_EQ(top, 200);
}

TEST_F(MainWindow, MainWindowPositionIsKeptBetweenRuns) {
    const fs::path place = data_.dataFolder() / "window.ini";
    // The folder is created here because the program has not yet started to make it.
    fs::create_directories(data_.dataFolder());
    writeFile(place, "[main window]\nleft=37\ntop=29\n");
    start(qbsim::defaultState(4));
    int left = 0;
    int top = 0;
    GetPanelPlace(panelHandle, left, top);
    EXPECT_EQ(left, 37);
    EXPECT_EQ(top, 29);
    SetPanelPlace(panelHandle, 51, 43);
    // Quitting writes the new place back in the same layout.
    quitProgram();
    EXPECT_EQ(readFile(place), "[main window]\nleft=51\ntop=43\n");
}

TEST_F(MainWindow, PositionOffEveryScreenOrAGarbledFileLeavesTheDefaultPlace) {
    // A left edge far off every screen and a file with no readable layout must both leave the
    // window at 0, 0.
    for (const char* text : {"[main window]\nleft=-6000\ntop=29\n", "rubbish\x01\n"}) {
        SCOPED_TRACE(text);
        // Rewritten before each start, so each pass reads only its own text.
        writeFile(data_.dataFolder() / "window.ini", text);
        start(qbsim::defaultState(4));
        int left = -1;
        int top = -1;
        GetPanelAttribute(panelHandle, PanelAttr::Left, left);
        GetPanelAttribute(panelHandle, PanelAttr::Top, top);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        EXPECT_TRUE(popups_.popups().empty());
        // The program is stopped and the simulator released inside the loop, so the next pass
        // starts fresh.
        stopProgram();
        sim_.reset();
    }
}

} // namespace
