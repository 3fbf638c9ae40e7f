// The software version of a sensor as a number: the configuration rules tell
// hardware generations apart by it.
#pragma once

#include "model/sensorrecord.h"

// The number at the start of the record's software version, read as strtod
// reads it in the "C" locale whatever the process locale (0 when the text
// holds none), and logged.
double readVersion(const SensorRecord& record);
