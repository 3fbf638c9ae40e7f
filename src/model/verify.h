// Checks around programming: the channel rule applied before anything is
// sent, and the field-by-field comparison of what was sent with what the
// sensor answered.
#pragma once

#include "model/sensorrecord.h"

// True when both measurements sit on one channel and neither is NONE nor
// REMOTE: such a record is not programmed.
bool channelsRefused(const SensorRecord& record);
// 0 when the two records agree; 1 (report in the error record) otherwise.
int compareSensors(const SensorRecord& sent, const SensorRecord& received);
