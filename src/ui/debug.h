// The debug window: a log of the traffic with the sensor and of the decoded
// sensor information, kept whether the window is shown or not.
#pragma once

#include <string>
#include <string_view>

// Binds the debug panel (its text box is control 2). 0 unbinds.
void debugSetPanel(int panel);
// Appends text and a line feed to the log. Safe from any thread.
void printDebug(std::string_view text);
// Callback of the debug window's close button.
int cmdCloseDebugWindow(int panel, int control, int event, void* data, int eventData1,
                        int eventData2);
// The log as the window shows it: its last 5,000 lines.
std::string debugLogText();
// Writes every line logged since the start (or the last clear) to a file,
// each stamped with the time it was logged ("YYYY-MM-DD hh:mm:ss.mmm  text").
// 0, or 1 when the file cannot be written.
int debugSaveLog(const std::string& path);
// Empties the log, in memory and for the next save.
void debugClearLog();
// Value of a hexadecimal text of up to four upper-case digits.
int String2Hex(std::string_view text);
