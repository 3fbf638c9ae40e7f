// The string table. Records sit at the position equal to their identifier, but
// lookups still scan by identifier so that the table stays a plain list.
#include "i18n/strings.h"

#include "reporting/errorrecord.h"

#include <cstdio>

namespace {

constexpr int kBuiltInCount = 38;

// The built-in English texts, by identifier.
constexpr std::array<std::string_view, kBuiltInCount> kBuiltInTexts = {
    "Open com port",
    "Close com port",
    "Waking up sensor",
    "Reading sensor",
    "Programming sensor",
    "Description",
    "Action",
    "INFORMATION",
    "ERROR",
    "COMMUNICATION ERROR",
    "PROGRAMMING ERROR",
    "Error not defined",
    "Error reading sensor status",
    "Check special cable",
    "Check low voltage battery",
    "Check if water switch is active",
    "Error open serial port",
    "Check if port already is in use",
    "Error invalid port",
    "Check if port is available",
    "Channels can not be programmed with same numbers",
    "Invalid combination of sensor measurements",
    "WARNING",
    "Created new DI Zavuverovera ini file",
    "Channels are set to same number",
    "Did not find help file",
    "SENSOR TYPE\n\n"
    "Sensortype is configured from Tervik and must not be changed without detailed knowledge "
    "of what type of sensorlid mounted.\n"
    "Wrong settings might result in sensor malfunction or no function at all.\n\n"
    "Contact Tervik for information.",
    "KD318 FUNCTIONALITY\n\n"
    "RV52/QB Catch sensor might be preprogrammed from Tervik as KD318 Catch sensor according "
    "to the label attached on the catch lid.\n\n"
    "Warning: For all QB Sensors applies:\n"
    "- Only sensors with software version >= 0.17 can be configured from normal QB Catch to "
    "KD318 functionality or vice versa.\n"
    "- There exists a dependency between sensor hardware and the possibility to configure for "
    "KD318 functionality.\n"
    "- Wrong settings could result in malfunction of the sensor.\n",
    "GEOMETRY PROTOTYPE SENSOR DETECTED\n\n"
    "This sensor must be re-configured.\n"
    "Please press button PROGRAM SENSOR.\n\n",
    "Sensor SW version",
    "Sensor electronics temperature",
    "Option byte",
    "Battery",
    "Battery voltage",
    "Battery temperature",
    "Battery type",
    "Reserve",
    "File name",
};

constexpr bool allBuiltInTextsFit() {
    for (std::string_view text : kBuiltInTexts) {
        if (text.size() >= static_cast<std::size_t>(kStringTextSize)) {
            return false;
        }
    }
    return true;
}
static_assert(allBuiltInTextsFit());

StringTable strings;

void appendString(int id, std::string_view text) {
    StringItem& item = strings.items[static_cast<std::size_t>(strings.count)];
    item.id = id;
    setText(item.text, text);
    ++strings.count;
}

StringItem* findString(int id) {
    for (int i = 0; i < strings.count; ++i) {
        StringItem& item = strings.items[static_cast<std::size_t>(i)];
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

void recordMissingItem(int group, std::string_view function, int id) {
    char action[64];
    std::snprintf(action, sizeof action, "Check item number: %d\n", id);
    errorFill({group, 2, 1, 0, function, "Missing string item", action});
}

} // namespace

int initStrings(StringTable*& table) {
    for (StringItem& item : strings.items) {
        setText(item.text, "");
    }
    strings.count = 0;
    for (int id = 0; id < kBuiltInCount; ++id) {
        appendString(id, kBuiltInTexts[static_cast<std::size_t>(id)]);
    }
    table = &strings;
    return 0;
}

int getStringsListSize() {
    return strings.count;
}

int getStringItemText(int id, std::string& destination) {
    const StringItem* item = findString(id);
    if (item == nullptr) {
        recordMissingItem(ERROR_GROUP_STRINGS_DEFAULTS, "getStringItemText()", id);
        return 2;
    }
    destination.assign(textOf(item->text));
    return 0;
}

int setStringItemText(int id, std::string_view text) {
    if (!fitsText<kStringTextSize>(text)) {
        return errorReport(1, {ERROR_GROUP_STRING_ENTRIES, 1, 1, 0, "setStringItemText()",
                               "String item to large", ""});
    }
    StringItem* item = findString(id);
    if (item == nullptr) {
        recordMissingItem(ERROR_GROUP_STRING_ENTRIES, "setStringItemText()", id);
        return 2;
    }
    setText(item->text, text);
    return 0;
}
