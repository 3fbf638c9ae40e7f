#include "ui/gui.h"

#include "ui/panels.h"

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "model/sensorinfo.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace {

GuiItemTable* guiItemList = nullptr;

constexpr std::string_view kNotAvailable = "N/A";
constexpr std::string_view kLanguageError = "Language error";
constexpr std::array<std::string_view, 6> kFpgaFunctions = {
    "Height", "Spread/Rem.", "Remote", "Geometry", "Vimbo", "Height S.E."};

// Sentence generations 2, 3 and 4 as rs232Version numbers them.
constexpr int kGeneration2 = 1;
constexpr int kGeneration3 = 2;
constexpr int kGeneration4 = 3;

// Values of the two-position remote rings for a two-channel pair.
constexpr std::uint8_t kRemotePair13 = 0x01; // "1 and 3"
constexpr std::uint8_t kRemotePair24 = 0x41; // "2 and 4"
// Remote bits that a generation-3 two-channel sensor always carries.
constexpr std::uint8_t kGeneration3PairBit = 0x80;
// The Number ring of a KD318 catch sensor whose channel is none of its four
// numbers: the channel stays as Channel #1 shows it until a number is chosen.
constexpr std::uint8_t kKd318OtherChannel = 0xFF;

bool isKd318Number(std::uint8_t channel) {
    return channel >= 1 && channel <= 4;
}

// printf-style text; a NUL character ends it, as it would in C.
template <typename... Args> std::string format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

GuiItem& item(int number) {
    if (guiItemList == nullptr) {
        getGuiItems(guiItemList);
    }
    return (*guiItemList)[static_cast<std::size_t>(number)];
}

bool isTwoChannelPair(char first, char second) {
    return (first == SPREAD && second == SPREAD) || (first == GEOMETRY && second == GEOMETRY);
}

bool usesVimboRing(char first, char second) {
    return first == GEOMETRY && (second == GEOMETRY || second == NONE);
}

// A two-channel pair shows its remote code as a pair of channels; a
// generation-3 pair also reports the high bit, which the pair rings do not show.
std::uint8_t pairRemoteValue(std::uint8_t bits, bool generation3) {
    if (generation3) {
        bits &= static_cast<std::uint8_t>(~kGeneration3PairBit);
    }
    switch (bits) {
    case 0x00:
        return kRemotePair13;
    case 0x40:
        return kRemotePair24;
    default:
        return bits;
    }
}

std::string measureCode(const Measurement& m) {
    std::string code;
    if (getSensorType(m.type, m.variant, code) != 0) {
        // Not a known type: keep its code all the same, so the item still
        // holds what the sensor reported; the ring cannot select it.
        code = format("%c%d", m.type, m.variant);
    }
    return code;
}

// A type code read back from a Measure ring; an empty ring (or a code without
// a variant digit) leaves the measurement as it was.
void readMeasureCode(std::string_view code, Measurement& m) {
    if (code.size() < 2 || code[1] < '0' || code[1] > '9') {
        return;
    }
    m.type = code[0];
    m.variant = static_cast<std::uint8_t>(code[1] - '0');
}

char batteryTypeFromText(std::string_view text) {
    if (text == kNiCd) {
        return 'A';
    }
    if (text == kLiFePO4) {
        return 'B';
    }
    return text.empty() ? '\0' : text.front();
}

std::string fpgaFunctionText(const SensorRecord& r) {
    if (r.rs232Version == kGeneration4 && r.fpgaFunction < kFpgaFunctions.size()) {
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
    if (r.rs232Version == kGeneration4) {
        return format("%d", r.fpgaVersion);
    }
    return std::string(kNotAvailable);
}

// The whole leading decimal number, so that versions of two or three digits
// come back as they were shown ("N/A" and other texts give 0).
std::uint8_t fpgaVersionFromText(std::string_view text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min(value * 10 + (c - '0'), 255);
    }
    return static_cast<std::uint8_t>(value);
}

void setRecordToMeasures(const SensorRecord& r) {
    setText(item(GUI_MEASURE_1).text, measureCode(r.measurement[0]));
    setText(item(GUI_MEASURE_2).text, measureCode(r.measurement[1]));
    const bool single = r.measurement[0].type == NONE || r.measurement[1].type == NONE;
    item(GUI_SENSOR).byteValue = single ? 1 : 2;
}

// A KD318 channel that is one of its numbers lives in the Number ring; any
// other channel is kept in Channel #1, where it shows as outside the range.
void setRecordToChannels(const SensorRecord& r) {
    const std::uint8_t channel = r.measurement[0].channel;
    const bool kd318 = r.measurement[0].type == CATCH_KD318 && isKd318Number(channel);
    item(GUI_CHANNEL_1).byteValue = kd318 ? 1 : channel;
    item(GUI_CHANNEL_2).byteValue = r.measurement[1].channel;
}

void setRecordToOptionRings(const SensorRecord& r) {
    const std::uint8_t option = r.optionByte;
    item(GUI_UPDATE_RATE).byteValue = option & OPTION_SPEED_MASK;
    item(GUI_SHOW_CHANNEL).byteValue = option & OPTION_SHOW_MASK;
    item(GUI_LED_CONTROL).byteValue = option & OPTION_LED_MASK;
    item(GUI_PING_CONTROL).byteValue = option & OPTION_PING_MASK;
    item(GUI_LISTENING_MODE).byteValue = option & OPTION_SPEED_MASK;

    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kGeneration3;
    const std::uint8_t remote = option & OPTION_REMOTE_MASK;
    item(GUI_REMOTE).byteValue =
        isTwoChannelPair(first, second) ? pairRemoteValue(remote, generation3) : remote;
    item(GUI_VIMBO).byteValue = isTwoChannelPair(first, second) || usesVimboRing(first, second)
                                    ? pairRemoteValue(remote, generation3)
                                    : remote;

    std::uint8_t number = remote;
    std::string numberName;
    const std::uint8_t channel = r.measurement[0].channel;
    if (first == CATCH_KD318) {
        // A KD318 catch sensor keeps its channel in the number bits.
        if (isKd318Number(channel)) {
            number = static_cast<std::uint8_t>((channel - 1) << 6);
        } else {
            number = kKd318OtherChannel;
            numberName = format("%d", channel);
        }
    }
    item(GUI_NUMBER).byteValue = number;
    setText(item(GUI_NUMBER).text, numberName);
}

bool offersChoices(int number) {
    return item(number).ringCount > 0;
}

// Of rings that show the same option bits, those the screen leaves empty
// show nothing when another ring of the group offers choices (the group's
// bits are read back from the rings ORed together). When none does, the
// first visible one keeps the bits the sensor holds, shown as a value the
// screen does not offer, so that they are programmed back unchanged.
void keepBitsOfGroup(std::initializer_list<int> rings) {
    const bool offered = std::any_of(rings.begin(), rings.end(), offersChoices);
    int keeper = -1;
    if (!offered) {
        const auto visible =
            std::find_if(rings.begin(), rings.end(), [](int n) { return item(n).visible != 0; });
        keeper = visible != rings.end() ? *visible : *rings.begin();
    }
    for (int number : rings) {
        if (!offersChoices(number) && number != keeper) {
            item(number).byteValue = 0;
        }
    }
}

// Needs the rings' entries: the configuration is applied before the record.
void keepBitsOfEmptyRings(const SensorRecord& r) {
    keepBitsOfGroup({GUI_UPDATE_RATE, GUI_LISTENING_MODE});
    keepBitsOfGroup({GUI_SHOW_CHANNEL});
    keepBitsOfGroup({GUI_LED_CONTROL});
    keepBitsOfGroup({GUI_PING_CONTROL});
    const char first = r.measurement[0].type;
    const int remoteRing = usesVimboRing(first, r.measurement[1].type) ? GUI_VIMBO : GUI_REMOTE;
    if (r.rs232Version == kGeneration2) {
        // A generation-2 sentence has no room for bits 6-7: none are kept.
        for (int number : {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER}) {
            if (!offersChoices(number)) {
                item(number).byteValue = 0;
            }
        }
    } else if (first == CATCH_KD318) {
        keepBitsOfGroup({remoteRing});
    } else {
        keepBitsOfGroup({remoteRing, GUI_NUMBER});
    }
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

void readOptionBits(SensorRecord& r) {
    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kGeneration3;

    std::uint8_t remote = 0;
    if (usesVimboRing(first, second)) {
        remote = item(GUI_VIMBO).byteValue & OPTION_REMOTE_MASK;
        if (generation3) {
            remote |= kGeneration3PairBit;
        }
    } else {
        remote = item(GUI_REMOTE).byteValue & OPTION_REMOTE_MASK;
        if (first == SPREAD && second == SPREAD && generation3) {
            remote |= kGeneration3PairBit;
        }
    }

    const std::uint8_t numberValue = item(GUI_NUMBER).byteValue;
    std::uint8_t number = numberValue & OPTION_REMOTE_MASK;
    if (first == CATCH_KD318) {
        r.measurement[0].channel = numberValue == kKd318OtherChannel
                                       ? item(GUI_CHANNEL_1).byteValue
                                       : static_cast<std::uint8_t>((number >> 6) + 1);
        number = 0;
    }

    const std::uint8_t option = (item(GUI_UPDATE_RATE).byteValue & OPTION_SPEED_MASK) |
                                (item(GUI_LED_CONTROL).byteValue & OPTION_LED_MASK) |
                                (item(GUI_PING_CONTROL).byteValue & OPTION_PING_MASK) |
                                (item(GUI_SHOW_CHANNEL).byteValue & OPTION_SHOW_MASK) | remote |
                                number | (item(GUI_LISTENING_MODE).byteValue & OPTION_SPEED_MASK);
    r.optionByte = option;
    r.measurement[0].option = option;
    r.measurement[1].option = option;
}

void readFormIntoRecord(SensorRecord& r) {
    readMeasureCode(textOf(item(GUI_MEASURE_1).text), r.measurement[0]);
    readMeasureCode(textOf(item(GUI_MEASURE_2).text), r.measurement[1]);
    if (r.measurement[0].type != CATCH_KD318) {
        r.measurement[0].channel = item(GUI_CHANNEL_1).byteValue;
    }
    r.measurement[1].channel = item(GUI_CHANNEL_2).byteValue;
    readOptionBits(r);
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
    SetCtrlAttribute(panelComport, COMPORT_CLOSE, CtrlAttr::LabelText, getWindowText(WINDOW_OK));
    SetCtrlAttribute(panelAbout, ABOUT_CLOSE, CtrlAttr::LabelText, getWindowText(WINDOW_OK));
    SetPanelAttribute(panelDebug, PanelAttr::Title, getWindowText(WINDOW_DEBUG_TITLE));
    SetCtrlAttribute(panelDebug, DEBUG_SAVE, CtrlAttr::LabelText, getWindowText(WINDOW_DEBUG_SAVE));
    SetCtrlAttribute(panelDebug, DEBUG_CLOSE, CtrlAttr::LabelText,
                     getWindowText(WINDOW_DEBUG_CLOSE));
    refreshPortWindowTexts();
}

} // namespace

void initGui(GuiItemTable* table) {
    guiItemList = table;
}

void refreshGui() {
    refreshGuiItems();
    refreshWindowTexts();
}

void setGuiSensorData(const SensorRecord& record) {
    setRecordToMeasures(record);
    setRecordToChannels(record);
    setRecordToOptionRings(record);
    keepBitsOfEmptyRings(record);
    setRecordToInformation(record);
}

int getGuiSensorData(SensorRecord& record) {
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
    const auto& items = config.items;
    applyRing(GUI_SENSOR, RingValueKind::Byte, items[GUI_SENSOR]);
    applyRing(GUI_MEASURE_1, RingValueKind::Text, items[GUI_MEASURE_1]);
    applyRing(GUI_MEASURE_2, RingValueKind::Text, items[GUI_MEASURE_2]);
    applyChannel(GUI_CHANNEL_1, items[GUI_CHANNEL_1]);
    applyChannel(GUI_CHANNEL_2, items[GUI_CHANNEL_2]);
    for (int number : {GUI_UPDATE_RATE, GUI_LED_CONTROL, GUI_PING_CONTROL, GUI_SHOW_CHANNEL}) {
        applyRing(number, RingValueKind::Byte, items[static_cast<std::size_t>(number)]);
    }
    for (int number : {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER, GUI_LISTENING_MODE}) {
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
    const int n = std::clamp(count, 0, kRingEntries);
    for (int i = 0; i < n; ++i) {
        RingEntry& entry = entries[i];
        const std::string code =
            valueKind == RingValueKind::Text ? std::string(textOf(entry.code)) : std::string();
        const std::uint8_t value = valueKind == RingValueKind::Text ? 0 : entry.value;
        std::string label;
        if (getLanguageLabelPair(number, code, value, label) != 0) {
            label = kLanguageError;
        }
        RingSetPair(entries, i, label, code, value);
    }
    RingSetList(number, n, entries);
}
