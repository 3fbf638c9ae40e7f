// Editing a configuration screen: its item records by GUI item number and the
// entries of its rings. Ring entries carry only their codes or values; the
// labels come from the language when the screen is applied to the window.
#pragma once

#include "items/sensortype.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

ConfigItem& item(SensorTypeConfig& screen, GuiItemNumber number);
const ConfigItem& item(const SensorTypeConfig& screen, GuiItemNumber number);
// Clears the ring and gives it one entry per value (or per code), in order.
void setValues(ConfigItem& ring, std::initializer_list<std::uint8_t> values);
void setCodes(ConfigItem& ring, std::initializer_list<std::string_view> codes);
