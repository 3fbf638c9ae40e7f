// The sensor data form: a sensor record shown on the main window's GUI items
// and read back from them, configuration screens applied to the items, and
// the sensor information blocks written to the debug window.
#pragma once

#include "model/sensorrecord.h"
#include "model/sensortypes.h"
#include "ui/guiitems.h"

enum class RingValueKind { Byte, Text };

void initGui(GuiItemTable* table);
void refreshGui();
void setGuiSensorData(const SensorRecord& record);
int getGuiSensorData(SensorRecord& record);
void setGuiConfiguration(const SensorTypeConfig& config);
void setRingTypes(int number, RingValueKind valueKind, int count, RingEntry* entries);
int showSensorGeneralInfo(const SensorRecord& record);
int showSensorFpgaInfo(const SensorRecord& record);
int showSensorTypeInfo(const SensorRecord& record, int index);
int showSensorBatteryInfo(const SensorRecord& record);
