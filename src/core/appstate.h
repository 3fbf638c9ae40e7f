// State the main module shares with the commands: the communication state
// and the sensor record last read (the panel handles: ui/panels.h).
#pragma once

#include "model/sensorrecord.h"
#include "ui/panels.h"

#include <atomic>

// 0 = no communication, 1 = established.
extern std::atomic<int> state;
// What was last read from the sensor; written only by a read.
extern SensorRecord QBSENSOR;
