#include "cli/changes.h"

#include "i18n/languages.h"
#include "items/guiitem.h"
#include "model/configrules.h"
#include "model/optionrings.h"
#include "model/profiles.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

enum class Kind { Measure, Channel, Ring };

struct Key {
    std::string_view name;
    int item;
    Kind kind;
    std::uint8_t OptionRings::*ring = nullptr;
};

constexpr std::array<Key, 12> kKeys{{
    {"measure1", GUI_MEASURE_1, Kind::Measure},
    {"measure2", GUI_MEASURE_2, Kind::Measure},
    {"channel1", GUI_CHANNEL_1, Kind::Channel},
    {"channel2", GUI_CHANNEL_2, Kind::Channel},
    {"update", GUI_UPDATE_RATE, Kind::Ring, &OptionRings::updateRate},
    {"show-channel", GUI_SHOW_CHANNEL, Kind::Ring, &OptionRings::showChannel},
    {"led", GUI_LED_CONTROL, Kind::Ring, &OptionRings::ledControl},
    {"ping", GUI_PING_CONTROL, Kind::Ring, &OptionRings::pingControl},
    {"remote", GUI_REMOTE, Kind::Ring, &OptionRings::remote},
    {"vimbo", GUI_VIMBO, Kind::Ring, &OptionRings::vimbo},
    {"number", GUI_NUMBER, Kind::Ring, &OptionRings::number},
    {"listening", GUI_LISTENING_MODE, Kind::Ring, &OptionRings::listeningMode},
}};

const Key* findKey(std::string_view name) {
    for (const Key& key : kKeys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

std::string keyList() {
    std::string list;
    for (const Key& key : kKeys) {
        list += (list.empty() ? "" : ", ") + std::string(key.name);
    }
    return list;
}

// "Startup only" -> "startup-only".
std::string nameOfLabel(std::string_view label) {
    std::string name;
    for (char c : label) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    return name;
}

std::string hexValue(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

bool shown(const Key& key, const ConfigItem& item) {
    const bool hideable = key.item == GUI_REMOTE || key.item == GUI_VIMBO ||
                          key.item == GUI_NUMBER || key.item == GUI_LISTENING_MODE;
    return item.dimmed == 0 && (!hideable || item.visible != 0);
}

std::string allowedList(const Key& key, const ConfigItem& item) {
    if (key.kind == Kind::Channel) {
        return std::to_string(item.minimum) + " to " + std::to_string(item.maximum);
    }
    std::string list;
    for (int i = 0; i < item.count && i < kRingEntries; ++i) {
        const RingEntry& entry = item.entries[static_cast<std::size_t>(i)];
        list += list.empty() ? "" : ", ";
        list += key.kind == Kind::Measure ? std::string(textOf(entry.code))
                                          : valueName(key.item, entry.value);
    }
    return list;
}

Failure refused(const Key& key, const std::string& value, const std::string& why) {
    return {EXIT_REFUSED, std::string(key.name) + "=" + value + " refused: " + why};
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

struct Form {
    SensorRecord record;
    OptionRings rings;
    std::unique_ptr<SensorTypeConfig> config = std::make_unique<SensorTypeConfig>();
};

Failure refreshScreen(Form& form) {
    SensorRecord probe = form.record;
    const int r = getSensorTypeConfig(probe, *form.config);
    if (r != 0) {
        return {EXIT_REFUSED, "the measurements " +
                                  std::string(1, form.record.measurement[0].type) +
                                  std::to_string(form.record.measurement[0].variant) + " and " +
                                  std::string(1, form.record.measurement[1].type) +
                                  std::to_string(form.record.measurement[1].variant) +
                                  " have no configuration on this sensor"};
    }
    return {};
}

// The value the form holds now, by name.
std::string currentValue(const Form& form, const Key& key) {
    switch (key.kind) {
    case Kind::Measure: {
        const Measurement& m = form.record.measurement[key.item == GUI_MEASURE_1 ? 0 : 1];
        return std::string(1, m.type) + std::to_string(m.variant);
    }
    case Kind::Channel:
        return std::to_string(form.record.measurement[key.item == GUI_CHANNEL_1 ? 0 : 1].channel);
    case Kind::Ring:
        return valueName(key.item, form.rings.*key.ring);
    }
    return {};
}

Failure applyOne(Form& form, const Key& key, const std::string& value, int profile) {
    const ConfigItem& item = form.config->items[static_cast<std::size_t>(key.item)];
    // Asking for what the sensor holds already changes nothing, whatever the
    // profile allows (a settings file names every setting).
    if (sameName(currentValue(form, key), value) &&
        (key.kind == Kind::Measure || shown(key, item))) {
        return {};
    }
    if (profileItemMode(profile, key.item) == 0) {
        return refused(key, value, "not changeable in this profile (--profile)");
    }
    if (!shown(key, item)) {
        return refused(key, value, "this sensor type has no such setting");
    }
    if (key.kind == Kind::Measure) {
        for (int i = 0; i < item.count && i < kRingEntries; ++i) {
            const std::string_view code = textOf(item.entries[static_cast<std::size_t>(i)].code);
            if (sameName(code, value) && code.size() >= 2) {
                Measurement& m = form.record.measurement[key.item == GUI_MEASURE_1 ? 0 : 1];
                m.type = code[0];
                m.variant = static_cast<std::uint8_t>(code[1] - '0');
                return refreshScreen(form);
            }
        }
    } else if (key.kind == Kind::Channel) {
        const bool digits = !value.empty() && value.size() < 4 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int channel = digits ? std::stoi(value) : -1;
        if (channel >= item.minimum && channel <= item.maximum) {
            form.record.measurement[key.item == GUI_CHANNEL_1 ? 0 : 1].channel =
                static_cast<std::uint8_t>(channel);
            return {};
        }
    } else {
        for (int i = 0; i < item.count && i < kRingEntries; ++i) {
            const std::uint8_t v = item.entries[static_cast<std::size_t>(i)].value;
            if (sameName(valueName(key.item, v), value) || sameName(hexValue(v), value)) {
                form.rings.*key.ring = v;
                return {};
            }
        }
    }
    return refused(key, value, "allowed values are " + allowedList(key, item));
}

} // namespace

Failure parseSetting(const std::string& text, Setting& setting) {
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        return {EXIT_USAGE, "--set " + text + ": expected key=value"};
    }
    setting = {text.substr(0, eq), text.substr(eq + 1)};
    if (findKey(setting.first) == nullptr) {
        return {EXIT_USAGE, "--set " + text + ": unknown setting; known are " + keyList()};
    }
    return {};
}

Failure applySettings(SensorRecord& record, const std::vector<Setting>& settings, int profile) {
    Form form;
    form.record = record;
    form.rings = optionRingsOf(record);
    if (Failure f = refreshScreen(form)) {
        return f;
    }
    for (const bool measures : {true, false}) {
        for (const Setting& setting : settings) {
            const Key* key = findKey(setting.first);
            if (key == nullptr) {
                return {EXIT_USAGE, setting.first + ": unknown setting; known are " + keyList()};
            }
            if ((key->kind == Kind::Measure) != measures) {
                continue;
            }
            if (Failure f = applyOne(form, *key, setting.second, profile)) {
                return f;
            }
        }
    }
    applyOptionRings(form.rings, form.record);
    record = form.record;
    return {};
}

std::vector<Setting> settingsOf(const SensorRecord& record, const SensorTypeConfig& config) {
    std::vector<Setting> out;
    const OptionRings rings = optionRingsOf(record);
    for (const Key& key : kKeys) {
        const ConfigItem& item = config.items[static_cast<std::size_t>(key.item)];
        const bool measure = key.kind == Kind::Measure;
        if (!measure && !shown(key, item)) {
            continue;
        }
        switch (key.kind) {
        case Kind::Measure: {
            const Measurement& m = record.measurement[key.item == GUI_MEASURE_1 ? 0 : 1];
            out.emplace_back(key.name, std::string(1, m.type) + std::to_string(m.variant));
            break;
        }
        case Kind::Channel:
            out.emplace_back(
                key.name,
                std::to_string(record.measurement[key.item == GUI_CHANNEL_1 ? 0 : 1].channel));
            break;
        case Kind::Ring:
            out.emplace_back(key.name, valueName(key.item, rings.*key.ring));
            break;
        }
    }
    return out;
}

std::string valueName(int item, std::uint8_t value) {
    std::string label;
    const ItemTranslation& english =
        languageTranslation(LANGUAGE_ENGLISH).items[static_cast<std::size_t>(item)];
    for (int i = 0; i < english.count && i < kRingEntries; ++i) {
        const RingEntry& entry = english.entries[static_cast<std::size_t>(i)];
        if (textOf(entry.code).empty() && entry.value == value) {
            label = nameOfLabel(textOf(entry.label));
            break;
        }
    }
    return label.empty() ? hexValue(value) : label;
}
