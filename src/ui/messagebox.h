// Progress boxes shown while the program talks to the sensor.
#pragma once

#include <string_view>

inline constexpr int kProgressControl = 2;

// Shows a progress box on parentPanel; its handle (>= 1), or -1 when the box
// could not be loaded (the error record says why). Later calls ignore -1.
int showMessage(int parentPanel, std::string_view text);
void updateMessage(int handle, int value);
void removeMessage(int handle);
// Shows text with a bar that fills over `seconds`; 0, or 1 when the box failed.
int showDelay(int parentPanel, std::string_view text, double seconds);
void centerHorizontalInWindow(int panel, int control);
void centerVerticalInWindow(int panel, int control);
