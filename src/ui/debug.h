// The debug window: a log of the traffic with the sensor and of the decoded
// sensor information, kept whether the window is shown or not.
#pragma once

#include "protocol/sentences.h"
#include "reporting/debuglog.h"

#include <string>
#include <string_view>

// Binds the debug panel (its text box is control 2): every line logged from
// then on is shown there. 0 unbinds.
void debugSetPanel(int panel);
// Callback of the debug window's close button.
int cmdCloseDebugWindow(int panel, int control, int event, void* data, int eventData1,
                        int eventData2);
// Writes every line logged since the start (or the last clear) to a file,
// each stamped with the time it was logged ("YYYY-MM-DD hh:mm:ss.mmm  text").
// 0, or 1 when the file cannot be written.
int debugSaveLog(const std::string& path);

// Shows the box for what a decoder noted in the sensor's answer (an option
// field of more than four digits, read as 0).
void showDecodeNotes(const DecodeNotes& notes);
// Value of a hexadecimal text of up to four digits; a longer one shows the
// box and gives 0.
int String2Hex(std::string_view text);
