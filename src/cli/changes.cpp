/*
 * Turns named settings such as measure1=D2 into changes to a SensorRecord by replaying them on a
 * Form that mirrors the configuration window. showOnScreen builds the type's SensorTypeConfig from
 * a record. applyOne checks each name and value against that screen's items and the profile, and
 * formRecord turns the edited FormValues back into a record. A measurement change rebuilds the
 * screen through changeScreen, so applySettings handles measurements in a first pass and
 * everything else in a second. Value names come from each ring entry's English label, with
 * hexadecimal as the fallback, and comparisons ignore case.
 */
#include "cli/changes.h"

#include "i18n/languages.h"
#include "items/guiitem.h"
#include "model/configrules.h"
#include "model/formvalues.h"
#include "model/profiles.h"
#include "reporting/popups.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

// How a value is accepted for each kind: Measure matches a type code, Channel takes a number
// within the item's range, and Ring takes an entry's name or hex value.
enum class Kind { Measure, Channel, Ring };

struct Key {
    std::string_view name;
    int item;
    Kind kind;
};

// Each name maps to a GUI item index into the config's items. This order is the form's order, and
// both settingsOf and keyList follow it.
constexpr std::array<Key, 12> kKeys{{
    {"measure1", GUI_MEASURE_1, Kind::Measure},
    {"measure2", GUI_MEASURE_2, Kind::Measure},
    {"channel1", GUI_CHANNEL_1, Kind::Channel},
    {"channel2", GUI_CHANNEL_2, Kind::Channel},
    {"update", GUI_UPDATE_RATE, Kind::Ring},
    {"show-channel", GUI_SHOW_CHANNEL, Kind::Ring},
    {"led", GUI_LED_CONTROL, Kind::Ring},
    {"ping", GUI_PING_CONTROL, Kind::Ring},
    {"remote", GUI_REMOTE, Kind::Ring},
    {"vimbo", GUI_VIMBO, Kind::Ring},
    {"number", GUI_NUMBER, Kind::Ring},
    {"listening", GUI_LISTENING_MODE, Kind::Ring},
}};

// A linear search; an unknown name gives nullptr.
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

// Produces two uppercase hex digits after 0x, so 10 gives 0x0A. The buffer holds the four
// characters and the terminator.
std::string hexValue(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// An item is offered when it is not dimmed. Rings listed in kHideableRings must also be visible.
bool shown(const Key& key, const ConfigItem& item) {
    const bool hideable =
        std::find(kHideableRings.begin(), kHideableRings.end(), key.item) != kHideableRings.end();
    return item.dimmed == 0 && (!hideable || item.visible != 0);
}

// Channels are listed as a range, so minimum 1 and maximum 16 give "1 to 16". Measurements are
// listed by code and other rings by valueName.
std::string allowedList(const Key& key, const ConfigItem& item) {
    if (key.kind == Kind::Channel) {
        return std::to_string(item.minimum) + " to " + std::to_string(item.maximum);
    }
    std::string list;
    // The loop is bounded by kRingEntries as well, so a larger count never reads past the entries.
    for (int i = 0; i < item.count && i < kRingEntries; ++i) {
        const RingEntry& entry = item.entries[static_cast<std::size_t>(i)];
        list += list.empty() ? "" : ", ";
        list += key.kind == Kind::Measure ? std::string(textOf(entry.code))
                                          : valueName(key.item, entry.value);
    }
    return list;
}

// The text starts with the key, for example "led=on refused: ...". applyFile relies on measurement
// refusals starting with "measure".
Failure refused(const Key& key, const std::string& value, const std::string& why) {
    return {EXIT_REFUSED, std::string(key.name) + "=" + value + " refused: " + why};
}

// The window's form, in values: the sensor as read, the screen its
// measurements choose and what the form's fields hold.
struct Form {
    // The record as read, kept so that formRecord and readBack lay the form over the sensor's own
    // bytes.
    SensorRecord read;
    FormValues values;
    FormValues shown; // as the screen was shown, before the changes

    std::unique_ptr<SensorTypeConfig> config = std::make_unique<SensorTypeConfig>();
};

// The record the form's values program now.
SensorRecord formRecord(const Form& form) {
    // The edited values and the shown snapshot both go to withSharedBitsSettled, and its result is
    // laid over the read record by recordToProgram.
    return recordToProgram(form.read, withSharedBitsSettled(form.values, form.shown));
}

// Builds the screen of the form's measurements and shows `record` on it, as
// the window does when the sensor is read and when another type is chosen.
Failure showOnScreen(Form& form, SensorRecord record) {
    // A nonzero result means this measurement pair has no configuration screen, and the refusal
    // names the pair.
    if (showingNotices([&](Notices& n) { return getSensorTypeConfig(record, *form.config, n); }) !=
        0) {
        return {EXIT_REFUSED, "the measurements " + measurementCode(record.measurement[0]) +
                                  " and " + measurementCode(record.measurement[1]) +
                                  " have no configuration on this sensor"};
    }
    form.values = formValuesOf(record, offersOf(*form.config));
    // shown is reset as well, so later settings compare against this screen and not the previous
    // one.
    form.shown = form.values;
    return {};
}

// Another type chosen: the form's record is put in order and shown on its
// new screen; its channels follow that screen, as a channel the sensor
// reported for the old type says nothing about the new.
Failure changeScreen(Form& form) {
    // The edited record is put in order before its screen is built, as the window does when a type
    // is chosen.
    SensorRecord record = formRecord(form);
    putMeasurementsInOrder(record);
    if (Failure f = showOnScreen(form, record)) {
        return f;
    }
    // Clamps each channel to the new screen's range: channel 20 on a screen of 1 to 16 becomes 16.
    for (int number : {GUI_CHANNEL_1, GUI_CHANNEL_2}) {
        const ConfigItem& channel = form.config->items[static_cast<std::size_t>(number)];
        std::uint8_t& value = *byteItem(form.values, number);
        value = static_cast<std::uint8_t>(std::clamp<int>(value, channel.minimum, channel.maximum));
    }
    return {};
}

// The value the form holds now, by name.
std::string currentValue(const FormValues& values, const Key& key) {
    switch (key.kind) {
    case Kind::Measure:
        // Chooses the measure field by item: GUI_MEASURE_1 reads measure1, and every other Measure
        // key reads measure2.
        return key.item == GUI_MEASURE_1 ? values.measure1 : values.measure2;
    case Kind::Channel:
        return std::to_string(*byteItem(values, key.item));
    case Kind::Ring:
        // A KD318 channel that is none of its numbers is named as the window names it.
        if (key.item == GUI_NUMBER && values.number == kKd318OtherChannel &&
            !values.numberText.empty()) {
            return values.numberText;
        }
        return valueName(key.item, *byteItem(values, key.item));
    }
    return {};
}

// Whether the form programs what the item holds: two values apart in every
// bit give two different records.
bool readBack(const Form& form, int item) {
    // Tries two pairs: the item at zero against 0xC0, then at zero against 0x3F. Together the
    // masks cover all eight bits. If either pair programs differently, the item reaches the
    // sensor; if neither does, the form ignores it for this type pair.
    for (const std::uint8_t apart : {0xC0, 0x3F}) {
        FormValues low = form.values;
        FormValues high = form.values;
        *byteItem(low, item) = 0;
        *byteItem(high, item) = apart;
        if (!programsAlike(recordToProgram(form.read, low), recordToProgram(form.read, high))) {
            return true;
        }
    }
    return false;
}

// A ring or channel set to `byte`; refused when the form would not program
// it, as a ring the screen shows for a type pair whose sentence takes its
// bits from another ring.
Failure setByte(Form& form, const Key& key, const std::string& value, std::uint8_t byte) {
    // Only a change is checked. Setting the byte the item already holds passes even when the form
    // would not program it.
    if (byte != *byteItem(form.values, key.item) && !readBack(form, key.item)) {
        return refused(key, value,
                       "a sensor measuring " + form.values.measure1 + "+" + form.values.measure2 +
                           " is not programmed with this setting");
    }
    *byteItem(form.values, key.item) = byte;
    return {};
}

Failure applyOne(Form& form, const Key& key, const std::string& value, int profile) {
    const ConfigItem& item = form.config->items[static_cast<std::size_t>(key.item)];
    // Asking for what the sensor holds already changes nothing, whatever the
    // profile allows (a settings file names every setting).
    if (sameSettingValue(currentValue(form.values, key), value) &&
        (key.kind == Kind::Measure || shown(key, item))) {
        return {};
    }
    // A profile mode of 0 refuses outright. This is checked before visibility, so a profile
    // refusal takes precedence.
    if (profileItemMode(profile, key.item) == 0) {
        return refused(key, value, "not changeable in this profile (--profile)");
    }
    if (!shown(key, item)) {
        return refused(key, value, "this sensor type has no such setting");
    }
    if (key.kind == Kind::Measure) {
        for (int i = 0; i < item.count && i < kRingEntries; ++i) {
            const std::string_view code = textOf(item.entries[static_cast<std::size_t>(i)].code);
            // Requiring at least two characters keeps an entry with an empty or one-character code
            // from matching.
            if (sameSettingValue(code, value) && code.size() >= 2) {
                (key.item == GUI_MEASURE_1 ? form.values.measure1 : form.values.measure2) = code;
                // A new measurement rebuilds the screen at once, so the other measurement and
                // every ring are checked against the new screen.
                return changeScreen(form);
            }
        }
    } else if (key.kind == Kind::Channel) {
        // Only one to three decimal digits are parsed, so stoi never sees signs, spaces or
        // overflow. Anything else becomes -1, which fails the range check.
        const bool digits = !value.empty() && value.size() < 4 &&
                            value.find_first_not_of("0123456789") == std::string::npos;
        const int channel = digits ? std::stoi(value) : -1;
        if (channel >= item.minimum && channel <= item.maximum) {
            return setByte(form, key, value, static_cast<std::uint8_t>(channel));
        }
    } else {
        for (int i = 0; i < item.count && i < kRingEntries; ++i) {
            const std::uint8_t v = item.entries[static_cast<std::size_t>(i)].value;
            // A ring value can be given by its label name or by its hex form, such as 0x02.
            if (sameSettingValue(valueName(key.item, v), value) ||
                sameSettingValue(hexValue(v), value)) {
                return setByte(form, key, value, v);
            }
        }
    }
    // Reached for every value that matched nothing on this item.
    return refused(key, value, "allowed values are " + allowedList(key, item));
}

} // namespace

Failure parseSetting(const std::string& text, Setting& setting) {
    const std::size_t eq = text.find('=');
    // Rejects text without '=', an empty key such as "=x" and an empty value such as "key=".
    if (eq == std::string::npos || eq == 0 || eq + 1 == text.size()) {
        return {EXIT_USAGE, "--set " + text + ": expected key=value"};
    }
    // Splits at the first '=', so the value itself may contain further '=' signs.
    setting = {text.substr(0, eq), text.substr(eq + 1)};
    // Unknown keys are caught here, before any work with the sensor.
    if (findKey(setting.first) == nullptr) {
        return {EXIT_USAGE, "--set " + text + ": unknown setting; known are " + keyList()};
    }
    return {};
}

Failure applySettings(SensorRecord& record, const std::vector<Setting>& settings, int profile) {
    // The screen is first built from the record as read, as the window shows it after a read.
    Form form;
    form.read = record;
    if (Failure f = showOnScreen(form, record)) {
        return f;
    }
    // Measurements go in the first pass, since changeScreen rebuilds the screen and resets shown.
    // Rings and channels go in the second, checked against the final screen. Within a pass the
    // given order holds, so a repeated key ends with its last value.
    for (const bool measures : {true, false}) {
        for (const Setting& setting : settings) {
            const Key* key = findKey(setting.first);
            if (key == nullptr) {
                // Settings that did not come through parseSetting, such as those from a file, are
                // checked here too.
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
    // The caller's record is written only after every setting succeeded; on any failure it is left
    // untouched.
    record = formRecord(form);
    return {};
}

// Measurements are always listed, using the record's own codes. Other items are listed only when
// the screen shows them.
std::vector<Setting> settingsOf(const SensorRecord& record, const SensorTypeConfig& config) {
    std::vector<Setting> out;
    const FormValues values = formValuesOf(record, offersOf(config));
    for (const Key& key : kKeys) {
        const ConfigItem& item = config.items[static_cast<std::size_t>(key.item)];
        if (key.kind == Kind::Measure) {
            out.emplace_back(
                key.name, measurementCode(record.measurement[key.item == GUI_MEASURE_1 ? 0 : 1]));
        } else if (shown(key, item)) {
            out.emplace_back(key.name, currentValue(values, key));
        }
    }
    return out;
}

// Searches the item's English translation for an entry without a code that has this value; entries
// with a code are skipped. If there is no match, or the label reduces to nothing, the hex form is
// returned.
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

std::string measurementCode(const Measurement& m) {
    // The type character followed by the variant number in decimal.
    return std::string(1, m.type) + std::to_string(m.variant);
}

bool sameSettingValue(std::string_view a, std::string_view b) {
    // Different lengths never match; otherwise the strings are compared character by character
    // after tolower.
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
