// Private to the platform layer: the numbers shown by spin boxes.
#pragma once

#include "ui/platform/qtbridge.h"

class QSpinBox;

namespace uiplatform {

// Shows a value in a spin box, also one outside the control's range (marked).
void showNumber(Control& c, QSpinBox* s, int value);
// Brings a spin box the user changed back within its range.
void settleUserNumber(int panel, int control);

} // namespace uiplatform
