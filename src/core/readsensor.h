// Reading the connected sensor: status request, decoding into QBSENSOR,
// the configuration its type allows, shown on the window.
#pragma once

// The Program Sensor button: a read called with it as control is silent
// (no progress box), since programming shows its own.
inline constexpr int kProgramButtonControl = 13;

int cmdRead(int panel, int control, int event, void* data, int eventData1, int eventData2);

// After a command's last exchange: clears the busy mark and runs one
// keep-alive tick at once if ticks fell due meanwhile.
void finishSensorCommand(const char* commandName, int panel, int control, int eventData1,
                         int eventData2);
