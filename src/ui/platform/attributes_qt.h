// Private to the platform layer: the looks of controls that loading and
// values change as well.
#pragma once

#include "ui/platform/qtbridge.h"

namespace uiplatform {

// Places a progress indicator's label centred above it.
void placeProgressLabel(Control& c);
// Lights or darkens an LED in the control's colour.
void applyLed(Control& c, bool on);
// Marks a control whose value lies outside what its screen offers.
void setOutside(Control& c, bool outside);

} // namespace uiplatform
