// What `read` prints: the sensor's settings and information as text lines or
// as one JSON object (fields documented in the README).
#pragma once

#include "model/sensorrecord.h"
#include "model/sensortypes.h"

#include <string>

std::string sensorText(const SensorRecord& record, const SensorTypeConfig& config,
                       const std::string& port);
std::string sensorJson(const SensorRecord& record, const SensorTypeConfig& config,
                       const std::string& port);
// "D1+N1": the two type codes of a record.
std::string typeCodes(const SensorRecord& record);
// A JSON string literal.
std::string jsonString(const std::string& text);
