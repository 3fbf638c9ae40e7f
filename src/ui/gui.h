// The sensor data form: a sensor record shown on the main window's GUI items
// and read back from them, and configuration screens applied to the items.
// (The sensor information blocks: model/sensorinfo.h.)
#pragma once

#include "model/sensorinfo.h"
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
