// The main window's commands that change what the window shows without
// talking to the sensor: measurement types, single/dual, defaults, the
// channel warning, profile and language; and the help-only callbacks.
#pragma once

#include "ui/platform/userint.h"

#include <string_view>
#include <utility>
#include <vector>

int cmdSensortype(int panel, int control, int event, void* data, int eventData1, int eventData2);
int cmdMeasurements(int panel, int control, int event, void* data, int eventData1, int eventData2);
int btnSetDefaults(int panel, int control, int event, void* data, int eventData1, int eventData2);
int chansel(int panel, int control, int event, void* data, int eventData1, int eventData2);
int cmdSetProfile(int panel, int control, int event, void* data, int eventData1, int eventData2);
int cmdSetLanguage(int panel, int control, int event, void* data, int eventData1, int eventData2);
int mainPanel(int panel, int control, int event, void* data, int eventData1, int eventData2);
// Saves the debug window's log, each line with the time it was logged.
int cmdSaveDebugLog(int panel, int control, int event, void* data, int eventData1, int eventData2);

// The form controls whose callbacks only open their help topic on a right
// click, by the names the panel file gives them.
std::vector<std::pair<std::string_view, CtrlCallback>> formHelpCallbacks();
