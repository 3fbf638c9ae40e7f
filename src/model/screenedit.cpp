/*
 * Reaches a configuration screen's items by GUI item number and refills a ring's entries from a
 * list of values or codes.
 */
#include "model/screenedit.h"

#include <cstddef>

ConfigItem& item(SensorTypeConfig& screen, GuiItemNumber number) {
    return screen.items[static_cast<std::size_t>(number)];
}

const ConfigItem& item(const SensorTypeConfig& screen, GuiItemNumber number) {
    return screen.items[static_cast<std::size_t>(number)];
}

void setValues(ConfigItem& ring, std::initializer_list<std::uint8_t> values) {
    // Every entry is reset first, so none past the new count keeps an old value; count is the
    // list's size, so {0, 16, 32} gives count 3.
    ring.entries.fill(RingEntry{});
    ring.count = static_cast<std::int32_t>(values.size());
    auto entry = ring.entries.begin();
    for (std::uint8_t value : values) {
        (entry++)->value = value;
    }
}

void setCodes(ConfigItem& ring, std::initializer_list<std::string_view> codes) {
    ring.entries.fill(RingEntry{});
    ring.count = static_cast<std::int32_t>(codes.size());
    auto entry = ring.entries.begin();
    for (std::string_view code : codes) {
        setText((entry++)->code, code);
    }
}
