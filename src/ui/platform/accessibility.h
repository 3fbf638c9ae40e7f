// What assistive technology (a screen reader, over AT-SPI) learns of the
// controls of the panels: their names, their read-only and dimmed states, and
// that a display-only control refuses a value by every route.
#pragma once

#include "ui/platform/qtbridge.h"

#include <QString>

namespace uiplatform {

// Installs the accessible interfaces of the panels' rings, numerics and
// strings. Once, after the application exists.
void installAccessibility();

// The name a control is given: its own name when one is set, else its label.
QString accessibleNameFor(const Control& c, const QString& label);
// Sets (or, with an empty name, clears) the control's own name.
void setOwnAccessibleName(Control& c, const QString& name, const QString& label);

} // namespace uiplatform
