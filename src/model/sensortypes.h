// The sensor type table (its layout in items/sensortype.h): every known type
// code with its name and, per configuration version, the screen that says
// what the window shows for it.
#pragma once

#include "items/sensortype.h"

#include <string>

int initSensorTypes(SensorTypeTable*& table);
int getSensorTypeListSize();
int getSensorTypeListIndex(char type, int variant, int& index);
int getSensorName(char type, int variant, std::string& name);
int getSensorNameByIndex(int index, std::string& name);
int getSensorType(char type, int variant, std::string& codeText);
int getSensorTypeByIndex(int index, std::string& codeText);
int getConfigVersion(int rs232Version);
// The row table itself (read-only use by the configuration rules).
const SensorTypeTable& sensorTypeTable();
