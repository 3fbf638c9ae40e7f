/*
 * Builds the per-type configuration screens. writeReference clears every item and writes the depth
 * screen, and each public builder then applies small edits to it: restricting the LED and ping
 * rings, enabling code or number rings, hiding rings, and changing measure lists and channel
 * ranges. The reference must be written first because it overwrites every item. Later helpers
 * overwrite earlier values of the same item, so the order of calls inside a builder decides the
 * result. A version of 2 enables the FPGA fields and, for some types, longer measure lists;
 * configGeometryDiff and configHeightSE accept only that version.
 */
#include "model/configscreens.h"

#include "items/guiitem.h"
#include "model/screenedit.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>

// Every screen is the depth screen of the current generation with a few
// changes. Ring entries carry only their codes or values; the labels come
// from the language when the screen is applied to the window.

namespace {

// These update-rate codes are the same bits that the defaults option words FAST, NORMAL and SLOW
// produce.
constexpr std::uint8_t RATE_FAST = 0x30;
constexpr std::uint8_t RATE_NORMAL = 0x20;
constexpr std::uint8_t RATE_SLOW = 0x10;
constexpr std::uint8_t LED_STARTUP_ONLY = 0;
constexpr std::uint8_t LED_ALWAYS = 3;
constexpr std::uint8_t PING_ALWAYS = 0x00;

// Only touches the dimmed flag (true gives 0, false gives 1) and leaves visibility as it was.
void setUsable(ConfigItem& ring, bool usable) {
    ring.dimmed = usable ? 0 : 1;
}

// Overwrites both bounds together. For example, kd318Channel narrows channel #1 from the reference
// 1 to 30 down to 1 to 4.
void setRange(ConfigItem& numeric, std::int32_t minimum, std::int32_t maximum) {
    numeric.minimum = minimum;
    numeric.maximum = maximum;
}

// Writes the depth screen, the most complete one, over a cleared screen.
void writeReference(SensorTypeConfig& screen) {
    // Clearing the flag makes a screen that an earlier call marked not defined defined again once
    // it is rewritten.
    screen.notDefined = 0;
    // Resetting every item to its default value removes anything an earlier type left behind, so
    // the builders only have to state their differences from the reference.
    for (ConfigItem& entry : screen.items) {
        entry = ConfigItem{};
    }
    setCodes(item(screen, GUI_MEASURE_1), {"D1", "D2", "D3", "T1", "C1", "B1", "W1"});
    // Measure #2 starts dimmed with only "N1"; bothMeasures undims it for the two-measurement
    // types.
    item(screen, GUI_MEASURE_2).dimmed = 1;
    setCodes(item(screen, GUI_MEASURE_2), {"N1"});
    setRange(item(screen, GUI_CHANNEL_1), 1, 30);
    // Channel #2 gets no range here; secondChannelUsable gives it 1 to 30 when a second
    // measurement exists.
    item(screen, GUI_CHANNEL_2).dimmed = 1;
    setValues(item(screen, GUI_UPDATE_RATE), {RATE_FAST, RATE_NORMAL, RATE_SLOW});
    setValues(item(screen, GUI_SHOW_CHANNEL), {0x08, 0x00});
    setValues(item(screen, GUI_LED_CONTROL), {LED_STARTUP_ONLY, 1, 2, LED_ALWAYS});
    setValues(item(screen, GUI_PING_CONTROL), {PING_ALWAYS, 0x04});
    // All four rings start dimmed and all except Vimbo are visible. twoRemoteCodes and
    // fourRemoteCodes undim them, and the geometry builders also make Vimbo visible.
    for (GuiItemNumber ring : {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER, GUI_LISTENING_MODE}) {
        item(screen, ring).visible = ring == GUI_VIMBO ? 0 : 1;
        item(screen, ring).dimmed = 1;
    }
    item(screen, GUI_FPGA_FUNCTION).dimmed = 1;
    item(screen, GUI_FPGA_VERSION).dimmed = 1;
}

// Leaves the LED ring with startup-only and always, and the ping ring with always only. Builders
// that call this after writeReference lose the intermediate LED codes 1 and 2 and ping code 0x04.
void restrictLedPing(SensorTypeConfig& screen) {
    setValues(item(screen, GUI_LED_CONTROL), {LED_STARTUP_ONLY, LED_ALWAYS});
    setValues(item(screen, GUI_PING_CONTROL), {PING_ALWAYS});
}

void setFpgaUsable(SensorTypeConfig& screen, bool usable) {
    setUsable(item(screen, GUI_FPGA_FUNCTION), usable);
    setUsable(item(screen, GUI_FPGA_VERSION), usable);
}

// The FPGA fields exist only in generation-4 answers.
void fpgaByVersion(SensorTypeConfig& screen, int version) {
    setFpgaUsable(screen, version == 2);
}

// The two values match the defaults code words "1" and "2".
void twoRemoteCodes(ConfigItem& ring) {
    setUsable(ring, true);
    setValues(ring, {0x00, 0x40});
}

// The four values match the defaults number words "1" to "4".
void fourRemoteCodes(ConfigItem& ring) {
    setUsable(ring, true);
    setValues(ring, {0x00, 0x40, 0x80, 0xC0});
}

void hide(SensorTypeConfig& screen, GuiItemNumber number) {
    item(screen, number).visible = 0;
}

// Channel #1 of a KD318 is its number (1 to 4), edited through the Number ring.
void kd318Channel(SensorTypeConfig& screen) {
    // Channel #1 is dimmed because it is set through the Number ring, and its range is kept to the
    // four numbers that ring offers.
    item(screen, GUI_CHANNEL_1).dimmed = 1;
    setRange(item(screen, GUI_CHANNEL_1), 1, 4);
    setValues(item(screen, GUI_UPDATE_RATE), {RATE_NORMAL});
    fourRemoteCodes(item(screen, GUI_NUMBER));
}

void secondChannelUsable(SensorTypeConfig& screen) {
    item(screen, GUI_CHANNEL_2).dimmed = 0;
    setRange(item(screen, GUI_CHANNEL_2), 1, 30);
}

// Both lists are replaced independently. For example, spread-depth gets {"S1", "D2"} for measure
// #1 and {"D2", "N1"} for measure #2.
void bothMeasures(SensorTypeConfig& screen, std::initializer_list<std::string_view> first,
                  std::initializer_list<std::string_view> second) {
    setCodes(item(screen, GUI_MEASURE_1), first);
    setCodes(item(screen, GUI_MEASURE_2), second);
    item(screen, GUI_MEASURE_2).dimmed = 0;
}

// The depth screen of a generation-2 sensor: its answers carry no serial
// number, sensor temperature, battery voltage or battery temperature.
void writeRvReference(SensorTypeConfig& screen) {
    writeReference(screen);
    for (GuiItemNumber number : {GUI_SERIAL_NUMBER, GUI_SENSOR_TEMPERATURE, GUI_BATTERY_VOLTAGE,
                                 GUI_BATTERY_TEMPERATURE}) {
        item(screen, number).dimmed = 1;
    }
    // The generation-2 list is the reference list without "D3".
    setCodes(item(screen, GUI_MEASURE_1), {"D1", "D2", "T1", "C1", "B1", "W1"});
    // Only the fast rate is offered, where the reference offers three rates.
    setValues(item(screen, GUI_UPDATE_RATE), {RATE_FAST});
}

} // namespace

void configRvSensorDepth(SensorTypeConfig& screen) {
    writeRvReference(screen);
}

void configRvSensorTemperature(SensorTypeConfig& screen) {
    writeRvReference(screen);
    restrictLedPing(screen);
}

// Starts from the temperature screen for its restricted LED and ping rings, then puts back all
// three update rates that writeRvReference had cut to fast.
void configRvSensorCatch_BottomContact(SensorTypeConfig& screen) {
    configRvSensorTemperature(screen);
    setValues(item(screen, GUI_UPDATE_RATE), {RATE_FAST, RATE_NORMAL, RATE_SLOW});
}

void configRvSensorKD318(SensorTypeConfig& screen) {
    // kd318Channel runs last, so its normal-only rate replaces the fast-only rate from the
    // generation-2 reference.
    configRvSensorTemperature(screen);
    kd318Channel(screen);
}

void configQbSensorDepth(SensorTypeConfig& screen) {
    writeReference(screen);
}

void configQbSensorTemperature(SensorTypeConfig& screen, int version) {
    writeReference(screen);
    restrictLedPing(screen);
    fpgaByVersion(screen, version);
}

// Unlike the temperature screen, the FPGA fields are not touched and stay dimmed as the reference
// left them.
void configQbSensorCatch_BottomContact(SensorTypeConfig& screen) {
    writeReference(screen);
    restrictLedPing(screen);
}

void configQbSensorKD318(SensorTypeConfig& screen) {
    writeReference(screen);
    restrictLedPing(screen);
    kd318Channel(screen);
}

void configQbSpread(SensorTypeConfig& screen, int version) {
    writeReference(screen);
    // Version 2 offers a second spread code; any other version offers "S1" only.
    if (version == 2) {
        setCodes(item(screen, GUI_MEASURE_1), {"S1", "S2"});
    } else {
        setCodes(item(screen, GUI_MEASURE_1), {"S1"});
    }
    restrictLedPing(screen);
    twoRemoteCodes(item(screen, GUI_REMOTE));
    hide(screen, GUI_LISTENING_MODE);
    fpgaByVersion(screen, version);
}

void configQbRemote(SensorTypeConfig& screen, int version) {
    writeReference(screen);
    setCodes(item(screen, GUI_MEASURE_1), {"R1"});
    // Channel #1 is dimmed and pinned to 0 to 0, and the update-rate ring is dimmed and given an
    // empty value list.
    item(screen, GUI_CHANNEL_1).dimmed = 1;
    setRange(item(screen, GUI_CHANNEL_1), 0, 0);
    item(screen, GUI_UPDATE_RATE).dimmed = 1;
    setValues(item(screen, GUI_UPDATE_RATE), {});
    restrictLedPing(screen);
    // The LED and ping rings are restricted first and then dimmed, so they hold the short lists
    // while not editable.
    item(screen, GUI_LED_CONTROL).dimmed = 1;
    item(screen, GUI_PING_CONTROL).dimmed = 1;
    fourRemoteCodes(item(screen, GUI_NUMBER));
    // Listening mode is undimmed only for version 1; for every other version it stays dimmed as
    // the reference left it.
    if (version == 1) {
        setUsable(item(screen, GUI_LISTENING_MODE), true);
        setValues(item(screen, GUI_LISTENING_MODE), {0x00, 0x30});
    }
    fpgaByVersion(screen, version);
}

void configQbHeight(SensorTypeConfig& screen, int version) {
    writeReference(screen);
    setCodes(item(screen, GUI_MEASURE_1), {"H1"});
    restrictLedPing(screen);
    hide(screen, GUI_LISTENING_MODE);
    fpgaByVersion(screen, version);
}

void configQbGeometry(SensorTypeConfig& screen, int version) {
    writeReference(screen);
    if (version == 2) {
        bothMeasures(screen, {"X1", "X2"}, {"X1", "X2"});
    } else {
        bothMeasures(screen, {"X1"}, {"X1"});
    }
    restrictLedPing(screen);
    hide(screen, GUI_REMOTE);
    // Vimbo is shown with two codes in place of the hidden Remote ring.
    item(screen, GUI_VIMBO).visible = 1;
    twoRemoteCodes(item(screen, GUI_VIMBO));
    hide(screen, GUI_LISTENING_MODE);
    fpgaByVersion(screen, version);
}

void configQbGeometryDiff(SensorTypeConfig& screen, int version) {
    // Returning early sets only the flag and leaves every item as the previous screen left it.
    if (version != 2) {
        screen.notDefined = 1;
        return;
    }
    writeReference(screen);
    setCodes(item(screen, GUI_MEASURE_1), {"X3"});
    restrictLedPing(screen);
    hide(screen, GUI_REMOTE);
    item(screen, GUI_VIMBO).visible = 1;
    twoRemoteCodes(item(screen, GUI_VIMBO));
    hide(screen, GUI_LISTENING_MODE);
    // The FPGA fields are enabled without a version test because only version 2 gets this far.
    setFpgaUsable(screen, true);
}

void configQbHeightSE(SensorTypeConfig& screen, int version) {
    if (version != 2) {
        screen.notDefined = 1;
        return;
    }
    writeReference(screen);
    setCodes(item(screen, GUI_MEASURE_1), {"E1"});
    restrictLedPing(screen);
    twoRemoteCodes(item(screen, GUI_REMOTE));
    hide(screen, GUI_LISTENING_MODE);
    setFpgaUsable(screen, true);
}

// Every ring the user could set is dimmed. The four option rings are given empty value lists,
// while the FPGA fields are left usable.
void configNone(SensorTypeConfig& screen) {
    writeReference(screen);
    item(screen, GUI_MEASURE_1).dimmed = 1;
    setCodes(item(screen, GUI_MEASURE_1), {"N1"});
    item(screen, GUI_CHANNEL_1).dimmed = 1;
    setRange(item(screen, GUI_CHANNEL_1), 0, 0);
    for (GuiItemNumber ring :
         {GUI_UPDATE_RATE, GUI_SHOW_CHANNEL, GUI_LED_CONTROL, GUI_PING_CONTROL}) {
        item(screen, ring).dimmed = 1;
        setValues(item(screen, ring), {});
    }
    hide(screen, GUI_NUMBER);
    hide(screen, GUI_LISTENING_MODE);
    setFpgaUsable(screen, true);
}

void configQbSpreadDepthMk1(SensorTypeConfig& screen) {
    writeReference(screen);
    // Measure #2 repeats the depth code of measure #1 and adds "N1".
    bothMeasures(screen, {"S1", "D2"}, {"D2", "N1"});
    secondChannelUsable(screen);
    twoRemoteCodes(item(screen, GUI_REMOTE));
}

void configQbHeightDepth300mMk1(SensorTypeConfig& screen) {
    writeReference(screen);
    bothMeasures(screen, {"H1", "D1"}, {"D1", "N1"});
    secondChannelUsable(screen);
}

void configQbHeightDepthMk1(SensorTypeConfig& screen) {
    writeReference(screen);
    bothMeasures(screen, {"H1", "D1", "D2", "D3"}, {"D1", "D2", "D3", "N1"});
    secondChannelUsable(screen);
}

void configQbTwinSpreadMk1(SensorTypeConfig& screen) {
    writeReference(screen);
    bothMeasures(screen, {"S1", "R1", "N1"}, {"S1", "R1", "N1"});
    secondChannelUsable(screen);
    restrictLedPing(screen);
    twoRemoteCodes(item(screen, GUI_REMOTE));
    // This only undims the Number ring and sets no values of its own.
    setUsable(item(screen, GUI_NUMBER), true);
}
