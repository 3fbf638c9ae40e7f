// Programming the sensor with the window's settings and verifying its answer.
#pragma once

#include "model/sensorrecord.h"

int cmdProgram(int panel, int control, int event, void* data, int eventData1, int eventData2);
// 0 when the two records agree; 1 (report in the error record) otherwise.
int compareSensors(const SensorRecord& sent, const SensorRecord& received);
