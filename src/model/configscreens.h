// Builders of the per-type configuration screens. Each sets notDefined to 0
// and writes the fields its type uses; `version` is 1 for CV3, 2 for CV4.
#pragma once

#include "model/sensortypes.h"

void configRvSensorDepth(SensorTypeConfig& screen);
void configRvSensorTemperature(SensorTypeConfig& screen);
void configRvSensorCatch_BottomContact(SensorTypeConfig& screen);
void configRvSensorKD318(SensorTypeConfig& screen);
void configQbSensorDepth(SensorTypeConfig& screen);
void configQbSensorTemperature(SensorTypeConfig& screen, int version);
void configQbSensorCatch_BottomContact(SensorTypeConfig& screen);
void configQbSensorKD318(SensorTypeConfig& screen);
void configQbSpread(SensorTypeConfig& screen, int version);
void configQbRemote(SensorTypeConfig& screen, int version);
void configQbHeight(SensorTypeConfig& screen, int version);
void configQbGeometry(SensorTypeConfig& screen, int version);
void configQbGeometryDiff(SensorTypeConfig& screen, int version);
void configQbHeightSE(SensorTypeConfig& screen, int version);
void configNone(SensorTypeConfig& screen);
void configQbSpreadDepthMk1(SensorTypeConfig& screen);
void configQbHeightDepth300mMk1(SensorTypeConfig& screen);
void configQbHeightDepthMk1(SensorTypeConfig& screen);
void configQbTwinSpreadMk1(SensorTypeConfig& screen);
