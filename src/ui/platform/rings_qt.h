// Private to the platform layer: rings (list controls) as the other control
// jobs and the application use them.
#pragma once

#include "ui/platform/qtbridge.h"

#include <QObject>

class QComboBox;
class QEvent;
class QVariant;

namespace uiplatform {

// Marks the entry of a ring that holds such a value.
constexpr int kOutsideRole = Qt::UserRole + 1;

// A ring is marked while its selected entry is one the screen does not offer.
void markRingSelection(Control& c);
// Selects the entry holding `value`, raising no event.
int selectRingValue(QComboBox* r, const QVariant& value);

// An indicator ring must not drop down: swallow the presses that would open it.
class IndicatorRingFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace uiplatform
