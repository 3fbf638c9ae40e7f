/*
 * Moves sensor data between the program and the GUI item table of guiitems.cpp, whose refresh
 * pushes it to the controls. setGuiSensorData splits a record into editable form values and
 * read-only information items. getGuiSensorData reads the controls into the items, rebuilds the
 * record and then reports its information. setGuiConfiguration applies a sensor type's ring
 * entries, limits, dimming and visibility, and formShown keeps what the form was last given.
 */
#include "ui/gui.h"

#include "model/generations.h"
#include "ui/panels.h"
#include "ui/profile.h"

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "model/formvalues.h"
#include "model/profiles.h"
#include "model/sensorinfo.h"
#include "reporting/textformat.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace {

GuiItemTable* guiItemList = nullptr;

constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kLanguageError = "Language error";
constexpr std::array<std::string_view, 6> kFpgaFunctions = {
    "Height", "Spread/Rem.", "Remote", "Geometry", "Vimbo", "Height S.E."};

// number must be a valid item number. When initGui has not set the table, the first call fetches
// it through getGuiItems.
GuiItem& item(int number) {
    if (guiItemList == nullptr) {
        getGuiItems(guiItemList);
    }
    return (*guiItemList)[static_cast<std::size_t>(number)];
}

// The two known battery names map to 'A' and 'B'. Any other text gives its own first character,
// and an empty text gives '\0'.
char batteryTypeFromText(std::string_view text) {
    if (text == kNiCd) {
        return 'A';
    }
    if (text == kLiFePO4) {
        return 'B';
    }
    return text.empty() ? '\0' : text.front();
}

// Only records whose rs232Version is kRs232Generation4 show a function name. An index past the six
// names, or any other version, shows "N/A", which fpgaFunctionFromText reads back as 0.
std::string fpgaFunctionText(const SensorRecord& r) {
    if (r.rs232Version == kRs232Generation4 && r.fpgaFunction < kFpgaFunctions.size()) {
        return std::string(kFpgaFunctions[r.fpgaFunction]);
    }
    return std::string(kNotAvailable);
}

std::uint8_t fpgaFunctionFromText(std::string_view text) {
    for (std::size_t i = 0; i < kFpgaFunctions.size(); ++i) {
        if (text == kFpgaFunctions[i]) {
            return static_cast<std::uint8_t>(i);
        }
    }
    return 0;
}

std::string fpgaVersionText(const SensorRecord& r) {
    if (r.rs232Version == kRs232Generation4) {
        return formatText("%d", r.fpgaVersion);
    }
    return std::string(kNotAvailable);
}

// The whole leading decimal number, so that versions of two or three digits
// come back as they were shown ("N/A" and other texts give 0).
std::uint8_t fpgaVersionFromText(std::string_view text) {
    // Example: "12" gives 1, then 12; "300" gives 30, then min(300, 255) = 255; "N/A" stops at
    // once with 0. Since value never passes 255 before the multiply, a long run of digits cannot
    // overflow.
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min(value * 10 + (c - '0'), 255);
    }
    return static_cast<std::uint8_t>(value);
}

// The byte items of the form's editable values.
constexpr std::array<int, 11> kFormByteItems = {
    GUI_SENSOR,       GUI_CHANNEL_1,   GUI_CHANNEL_2,     GUI_UPDATE_RATE,
    GUI_SHOW_CHANNEL, GUI_LED_CONTROL, GUI_PING_CONTROL,  GUI_REMOTE,
    GUI_VIMBO,        GUI_NUMBER,      GUI_LISTENING_MODE};

// What the rings show now: the configuration is applied before the record.
ScreenOffers offersShown() {
    // Slot n of the offers is read from item n, so the slots follow the item numbering. A ring
    // with at least one entry counts as offering a choice.
    ScreenOffers offers;
    for (std::size_t n = 0; n < offers.choices.size(); ++n) {
        offers.choices[n] = item(static_cast<int>(n)).ringCount > 0;
        offers.visible[n] = item(static_cast<int>(n)).visible != 0;
    }
    return offers;
}

// The values the form was last shown with: what the user has changed since
// decides bits that several rings show, and whether the Number ring holds a
// KD318 channel (its byte alone cannot say so once another type is chosen).
FormValues formShown;

void setFormValues(const FormValues& values) {
    // Stored before the items are written, so formValuesShown later compares against exactly these
    // values.
    formShown = values;
    setText(item(GUI_MEASURE_1).text, values.measure1);
    setText(item(GUI_MEASURE_2).text, values.measure2);
    for (int number : kFormByteItems) {
        item(number).byteValue = *byteItem(values, number);
    }
    setText(item(GUI_NUMBER).text, values.numberText);
}

FormValues formValuesShown() {
    FormValues values;
    values.measure1 = std::string(textOf(item(GUI_MEASURE_1).text));
    values.measure2 = std::string(textOf(item(GUI_MEASURE_2).text));
    for (int number : kFormByteItems) {
        *byteItem(values, number) = item(number).byteValue;
    }
    values.numberText = std::string(textOf(item(GUI_NUMBER).text));
    values.numberIsKd318Channel = formShown.numberIsKd318Channel;
    return withSharedBitsSettled(values, formShown);
}

void setRecordToInformation(const SensorRecord& r) {
    item(GUI_SERIAL_NUMBER).intValue = r.serialNumber;
    setText(item(GUI_SOFTWARE_VERSION).text, textOf(r.swVersion));
    item(GUI_SENSOR_TEMPERATURE).realValue = r.electronicsTemperature;
    item(GUI_BATTERY_CAPACITY).realValue = r.batteryCapacity;
    item(GUI_BATTERY_VOLTAGE).realValue = r.batteryVoltage;
    item(GUI_BATTERY_TEMPERATURE).realValue = r.batteryTemperature;
    setText(item(GUI_BATTERY_TYPE).text, batteryTypeText(r.batteryType));
    setText(item(GUI_FPGA_FUNCTION).text, fpgaFunctionText(r));
    setText(item(GUI_FPGA_VERSION).text, fpgaVersionText(r));
}

void readFormIntoRecord(SensorRecord& r) {
    // The editable values go through recordToProgram first. The information fields are then copied
    // from the items, with the texts parsed back by the FromText helpers, so the shown values
    // replace whatever recordToProgram left in them.
    r = recordToProgram(r, formValuesShown());
    r.serialNumber = item(GUI_SERIAL_NUMBER).intValue;
    setText(r.swVersion, textOf(item(GUI_SOFTWARE_VERSION).text));
    r.electronicsTemperature = item(GUI_SENSOR_TEMPERATURE).realValue;
    r.fpgaFunction = fpgaFunctionFromText(textOf(item(GUI_FPGA_FUNCTION).text));
    r.fpgaVersion = fpgaVersionFromText(textOf(item(GUI_FPGA_VERSION).text));
    r.batteryCapacity = item(GUI_BATTERY_CAPACITY).realValue;
    r.batteryVoltage = item(GUI_BATTERY_VOLTAGE).realValue;
    r.batteryTemperature = item(GUI_BATTERY_TEMPERATURE).realValue;
    r.batteryType = batteryTypeFromText(textOf(item(GUI_BATTERY_TYPE).text));
}

void applyRing(int number, RingValueKind kind, const ConfigItem& config) {
    item(number).dimmed = config.dimmed;
    // A copy is needed because setRingTypes rewrites labels and codes in the array it is given,
    // and config is const.
    std::array<RingEntry, kRingEntries> entries = config.entries;
    setRingTypes(number, kind, config.count, entries.data());
}

void applyChannel(int number, const ConfigItem& config) {
    GuiItem& channel = item(number);
    channel.dimmed = config.dimmed;
    channel.minimum = config.minimum;
    channel.maximum = config.maximum;
}

void applyShownRing(int number, const ConfigItem& config) {
    item(number).visible = config.visible;
    applyRing(number, RingValueKind::Byte, config);
}

// The panel and language the window texts were last written for.
struct WindowTextsShown {
    int panel = 0;
    int language = -1;
};
// Starts at panel 0 and language -1, so the first refreshWindowTexts writes the texts unless the
// main panel handle is 0 and the language is -1.
WindowTextsShown windowTextsShown;

// The texts of the windows that no GUI item carries, in the current language:
// written again only when the language or the main panel has changed, as the
// profile ring is rebuilt to relabel it.
void refreshWindowTexts() {
    const int language = getCurrentLanguage();
    if (windowTextsShown.panel == panelHandle && windowTextsShown.language == language) {
        return;
    }
    windowTextsShown = {panelHandle, language};
    int profile = 0;
    // The selected profile is read before the list is cleared and set back after the three entries
    // are inserted, so relabeling keeps the choice. Entry p carries value p and the text
    // WINDOW_PROFILE_USER + p.
    GetCtrlVal(panelHandle, MAIN_PROFILE, profile);
    ClearListCtrl(panelHandle, MAIN_PROFILE);
    for (int p = 0; p < 3; ++p) {
        InsertListItem(panelHandle, MAIN_PROFILE, -1, getWindowText(WINDOW_PROFILE_USER + p), p);
    }
    SetCtrlVal(panelHandle, MAIN_PROFILE, profile);
    SetCtrlAttribute(panelHandle, MAIN_PROFILE, CtrlAttr::ToolTipText,
                     getWindowText(WINDOW_PROFILE_TIP));
    SetCtrlAttribute(panelHandle, MAIN_LANGUAGE, CtrlAttr::ToolTipText,
                     getWindowText(WINDOW_LANGUAGE_TIP));
    SetCtrlAttribute(panelHandle, MAIN_LED, CtrlAttr::ToolTipText,
                     getWindowText(WINDOW_KEEP_ALIVE_TIP));
    // The three have no label of their own: their tips name them.
    SetCtrlAttribute(panelHandle, MAIN_PROFILE, CtrlAttr::AccessibleName,
                     getWindowText(WINDOW_PROFILE_TIP));
    SetCtrlAttribute(panelHandle, MAIN_LANGUAGE, CtrlAttr::AccessibleName,
                     getWindowText(WINDOW_LANGUAGE_TIP));
    SetCtrlAttribute(panelHandle, MAIN_LED, CtrlAttr::AccessibleName,
                     getWindowText(WINDOW_KEEP_ALIVE_TIP));
    SetCtrlAttribute(panelComport, COMPORT_CLOSE, CtrlAttr::LabelText, getWindowText(WINDOW_OK));
    SetCtrlAttribute(panelAbout, ABOUT_CLOSE, CtrlAttr::LabelText, getWindowText(WINDOW_OK));
    SetPanelAttribute(panelDebug, PanelAttr::Title, getWindowText(WINDOW_DEBUG_TITLE));
    SetCtrlAttribute(panelDebug, DEBUG_SAVE, CtrlAttr::LabelText, getWindowText(WINDOW_DEBUG_SAVE));
    SetCtrlAttribute(panelDebug, DEBUG_CLOSE, CtrlAttr::LabelText,
                     getWindowText(WINDOW_DEBUG_CLOSE));
    // The port window's texts are refreshed under the same check, so they follow a language change
    // too.
    refreshPortWindowTexts();
}

} // namespace

void initGui(GuiItemTable* table) {
    // Sets the table that item() uses. Without this call, item() fetches the table itself on first
    // use.
    guiItemList = table;
}

void refreshGui() {
    // The items go first, and the two rings are set last, so they show the current values after
    // refreshWindowTexts may have rebuilt the profile list.
    refreshGuiItems();
    refreshWindowTexts();
    // The two rings show what is in use, however it was chosen (File ->
    // Language sets the language without them).
    SetCtrlVal(panelHandle, MAIN_PROFILE, getCurrentProfile());
    SetCtrlVal(panelHandle, MAIN_LANGUAGE, getCurrentLanguage());
}

void setGuiSensorData(const SensorRecord& record) {
    // The offers are taken from the rings as they stand, before any value is written. Nothing
    // reaches the controls until refreshGui runs.
    setFormValues(formValuesOf(record, offersShown()));
    setRecordToInformation(record);
}

int getGuiSensorData(SensorRecord& record) {
    // The controls are read into the items first, because readFormIntoRecord works from the items
    // only. The record holds the form's values even when a later step fails.
    getGuiItemsData();
    readFormIntoRecord(record);
    // The first failure stops the account, so that the error record
    // describes the result returned.
    if (const int result = showSensorGeneralInfo(record); result != 0) {
        return result;
    }
    if (const int result = showSensorTypeInfo(record, 0); result != 0) {
        return result;
    }
    return showSensorTypeInfo(record, 1);
}

void setGuiConfiguration(const SensorTypeConfig& config) {
    // The two measure rings carry text codes, and all other rings carry byte values. The channels
    // get limits only, and the nine information items get only their dimming.
    const auto& items = config.items;
    applyRing(GUI_SENSOR, RingValueKind::Byte, items[GUI_SENSOR]);
    applyRing(GUI_MEASURE_1, RingValueKind::Text, items[GUI_MEASURE_1]);
    applyRing(GUI_MEASURE_2, RingValueKind::Text, items[GUI_MEASURE_2]);
    applyChannel(GUI_CHANNEL_1, items[GUI_CHANNEL_1]);
    applyChannel(GUI_CHANNEL_2, items[GUI_CHANNEL_2]);
    for (int number : {GUI_UPDATE_RATE, GUI_LED_CONTROL, GUI_PING_CONTROL, GUI_SHOW_CHANNEL}) {
        applyRing(number, RingValueKind::Byte, items[static_cast<std::size_t>(number)]);
    }
    for (int number : kHideableRings) {
        applyShownRing(number, items[static_cast<std::size_t>(number)]);
    }
    for (int number : {GUI_SERIAL_NUMBER, GUI_SOFTWARE_VERSION, GUI_SENSOR_TEMPERATURE,
                       GUI_FPGA_FUNCTION, GUI_FPGA_VERSION, GUI_BATTERY_CAPACITY,
                       GUI_BATTERY_VOLTAGE, GUI_BATTERY_TEMPERATURE, GUI_BATTERY_TYPE}) {
        item(number).dimmed = items[static_cast<std::size_t>(number)].dimmed;
    }
}

void setRingTypes(int number, RingValueKind valueKind, int count, RingEntry* entries) {
    if (entries == nullptr) {
        return;
    }
    // The count is clamped to 0..kRingEntries, so a negative count empties the ring. A null list
    // returns early and leaves the item's ring as it was.
    const int n = std::clamp(count, 0, kRingEntries);
    for (int i = 0; i < n; ++i) {
        RingEntry& entry = entries[i];
        const std::string code =
            valueKind == RingValueKind::Text ? std::string(textOf(entry.code)) : std::string();
        // Text rings look up by code with value 0; byte rings look up by value with an empty code.
        // RingSetPair stores these back, so a byte entry loses its code and a text entry its
        // value.
        const std::uint8_t value = valueKind == RingValueKind::Text ? 0 : entry.value;
        std::string label;
        if (getLanguageLabelPair(number, code, value, label) != 0) {
            // A failed lookup still gives an entry, labeled "Language error", so the ring keeps
            // its count and values.
            label = kLanguageError;
        }
        RingSetPair(entries, i, label, code, value);
    }
    RingSetList(number, n, entries);
}
