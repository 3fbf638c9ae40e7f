// What the window says about the port: the status line under the main panel
// (not connected / connected on COM<n> (device), with the sensor's serial
// number and generation once read), the entries of the port dialog's list,
// and the line an error box adds for the commonest port failures. Every text
// is taken in the current language when it is shown.
#pragma once

#include "link/portlist.h"
#include "model/sensorrecord.h"

#include <string>

// "COM3 (/dev/ttyUSB0)": the port and the device behind it.
std::string portDescription(int port);

// The status line; each call writes it on the main panel at once.
void statusShowNotConnected();
void statusShowConnected(int port);
void statusShowSensor(const SensorRecord& sensor); // on the connected port
// Writes the line again (after a change of language).
void statusRefresh();
// The line as it stands (tests).
std::string statusText();

// The texts of the port dialog's Refresh button, the debug window's Clear
// button and the help window's buttons, and the status line, in the current
// language.
void refreshPortWindowTexts();

// "COM7  (/dev/ttyUSB0)  usb-FTDI_…" with ", in use" or ", no permission".
std::string portEntryLabel(const PortInfo& port);
// The entry of a saved port that leads to no device: "COM5  (/dev/ttyS4)  — not found".
std::string missingPortLabel(int port);

// The one line an error box adds for a failure of the serial library with
// this status on this port (no answer, device gone, no such port, permission
// denied), empty for any other.
std::string portFailureHint(int status, int port);
