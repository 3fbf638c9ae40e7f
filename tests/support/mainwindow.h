// What the test programs that drive the main window share: the main panel's
// controls, the request lines as the sensor receives them, the window read
// back, and the program started on a temporary data folder with the
// simulated sensor behind COM1 on a pseudo-terminal. Linked into the window
// test programs only (diztestwindow).
#pragma once

#include "items/guiitem.h"
#include "ui/panels.h"

#include "qbsim.h"
#include "testenv.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Control identifiers of the main panel.
inline constexpr int kQuit = 3;
inline constexpr int kEstablish = 6;
inline constexpr int kSerialNumber = 9;
inline constexpr int kChannel2 = 10;
inline constexpr int kChannel1 = 11;
inline constexpr int kTerminate = 12;
inline constexpr int kProgram = 13;
inline constexpr int kRead = 14;
inline constexpr int kMeasure2 = 16;
inline constexpr int kDefaults = 17;
inline constexpr int kSensorRing = 20;
inline constexpr int kMeasure1 = 21;
inline constexpr int kPing = 22;
inline constexpr int kNumber = 23;
inline constexpr int kVimbo = 24;
inline constexpr int kRemote = 25;
inline constexpr int kListening = 26;
inline constexpr int kUpdateRate = 27;
inline constexpr int kShowChannel = 28;
inline constexpr int kLedControl = 29;
inline constexpr int kSoftwareVersion = 34;
inline constexpr int kProfileRing = MAIN_PROFILE;
inline constexpr int kLanguageRing = MAIN_LANGUAGE;
inline constexpr int kLed = MAIN_LED;

// The status and function requests as the sensor receives them.
inline constexpr std::string_view kStatusRequestLine = "$RV52,*2F\r\n";
inline constexpr std::string_view kFunctionRequestLine = "$RV52,REQ,2*77\r\n";

// "$...*" with its checksum and line end, as it travels on the wire.
std::string onWire(std::string_view sentence);

// The GUI item `number` and its text.
const GuiItem& item(int number);
std::string itemText(int number);

// A control of the main panel as the window shows it.
int widgetDimmed(int control);
int widgetByte(int control);
std::string widgetText(int control);

// The program started on a temporary data folder whose setup file names COM1,
// where the simulated sensor waits on a pseudo-terminal; mixed into a test
// fixture, whose TearDown calls stopProgram().
class ProgramWithSensor {
protected:
    struct Start {
        std::string setup = "UKB\nCOM1\nUSER\n";
        qbsim::SensorState sensor = qbsim::defaultState(4);
        bool wireTiming = false;
        // Clears the debug log and the error record before the start.
        bool clearRecords = true;
        // Clears the popups the start showed.
        bool clearPopups = true;
    };

    // Writes the setup file, starts the sensor and then the program.
    void startProgramWith(const Start& start);
    // Establish Communication: the port opened, the sensor woken and read,
    // and no popup shown.
    void establish();
    // Ends the program as quitting it does: the communication ended if it is
    // on, the window gone, and the port its start-up opened given back, which
    // the program holds until its process ends; this process goes on.
    void quitProgram();
    // Quits the program and stops the sensor.
    void stopProgram();

    // The setup file in the data folder.
    std::filesystem::path setupFile() const { return data_.dataFolder() / "rv52_cfg.ini"; }

    TempDataFolder data_;
    PopupRecorder popups_;
    std::unique_ptr<qbsim::Simulator> sim_;
    bool started_ = false;
    // The setup's port at start-up, which its probe opened.
    int probedPort_ = 0;
};
