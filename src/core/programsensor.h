// Programming the sensor with the window's settings and verifying its answer.
#pragma once

#include "model/sensorrecord.h"
#include "model/verify.h"

int cmdProgram(int panel, int control, int event, void* data, int eventData1, int eventData2);
