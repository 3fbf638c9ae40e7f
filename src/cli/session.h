// One serial port and the sensor at its end, driven the way the window
// drives it: the same wake-up, the same status request, the same
// programming sentence and the same verification.
#pragma once

#include "link/linksession.h"
#include "model/sensorrecord.h"
#include "model/sensortypes.h"

#include <filesystem>
#include <functional>
#include <string>

// Exit codes of the program (documented in the README).
enum ExitCode : int {
    EXIT_OK = 0,
    EXIT_USAGE = 1,     // wrong arguments
    EXIT_PORT = 2,      // the port cannot be opened
    EXIT_NO_SENSOR = 3, // the sensor does not answer or answers wrongly
    EXIT_REFUSED = 4,   // a setting, file or profile refused before anything was sent
    EXIT_VERIFY = 5,    // programmed, but the read-back differs
    EXIT_FILE = 6,      // a settings or log file cannot be read or written
    EXIT_STARTUP = 7,   // the data folder or its files cannot be used
};

// A failure: the exit code and the one line that explains it.
struct Failure {
    int code = EXIT_OK;
    std::string text;
    explicit operator bool() const { return code != EXIT_OK; }
};

// Reads the setup file and builds the tables the window builds at start-up
// (strings, sensor types, defaults). `profile` -1 becomes the setup file's;
// the profile decides what the programming sentence carries.
Failure initSensorTables(int& profile);
// The port number of "3", "COM3" or a device path (also a /dev/serial/by-id
// name or a link under the data folder's ports/ folder).
Failure resolvePort(const std::string& text, int& port);
// "COM3 (/dev/ttyUSB0)"
std::string portName(int port);

class Session {
public:
    // `profile` decides what the programming sentence carries.
    Session(int port, int profile);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // A port whose device has gone fails every exchange with EXIT_PORT.
    Failure open();
    void close();
    // Opens again the device that was opened, once it is back.
    Failure reopen();
    // The wake-up burst and its quiet; `progress` is told the percentage.
    Failure wake(const std::function<void(int)>& progress = {});
    // Status request and answer, decoded; `config` is the screen of its type.
    Failure read(SensorRecord& record, SensorTypeConfig& config);
    // Channel rule, programming sentence, exchange and comparison. On a
    // differing read-back the failure's text holds the comparison.
    Failure program(const SensorRecord& toProgram, SensorRecord& readBack,
                    std::string* sentSentence = nullptr);
    int port() const { return link_.port(); }
    int profile() const { return link_.profile(); }
    // "COM3 (/dev/ttyUSB0)": the device as it was opened.
    const std::string& name() const { return name_; }

private:
    Failure linkFailure(int code, const std::string& what, const std::string& check) const;
    // The link's exchange; what its decoder noted is printed.
    int exchange(std::string& sentence, SensorRecord& record);
    LinkSession link_;
    std::string name_;
    std::filesystem::path device_; // as opened
    // What the model records while this session checks and compares.
    ErrorRecord error_{};
};
