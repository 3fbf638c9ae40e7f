// The sensor data form on the real main window (offscreen): a record shown on
// the controls and read back, configuration screens applied to the controls,
// and the sensor information written to the debug log.
#include "ui/gui.h"

#include "core/appstate.h"
#include "i18n/languages.h"
#include "i18n/strings.h"
#include "model/sensortypes.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The three rs232Version values the tests use. Each goes into the record and, through
// getConfigVersion in screenOf, picks which column of a sensor type table row becomes the screen.
constexpr int kGeneration2 = 1;
constexpr int kGeneration3 = 2;
constexpr int kGeneration4 = 3;

// Casts an int index to std::size_t for the std containers without a range check. screenOf calls
// it on a row only after rejecting a negative one.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// A screen of the sensor type table, as the configuration rules start from.
SensorTypeConfig screenOf(char type, int variant, int rs232Version) {
    // Starts at -1 so a lookup that leaves row untouched is caught by the check below rather than
    // indexing the table.
    int row = -1;
    // EXPECT rather than ASSERT: a failed lookup is recorded with the type and variant, but the
    // test goes on, using the empty screen returned below.
    EXPECT_EQ(getSensorTypeListIndex(type, variant, row), 0) << type << variant;
    if (row < 0) {
        return {};
    }
    // Takes a reference into the table and returns a copy, so each test can adjust its screen
    // without touching the shared table.
    const SensorTypeConfig& screen =
        sensorTypeTable()[at(row)].config[at(getConfigVersion(rs232Version))];
    // A screen flagged notDefined is reported but still returned, so the later expectations show
    // what such a screen does to the form.
    EXPECT_EQ(screen.notDefined, 0) << type << variant << " generation " << rs232Version;
    return screen;
}

// Replaces the entries a ring offers with the given type codes, in order. count is reset first, so
// earlier entries beyond the new count remain in the array but are not offered. For example,
// {"D1", "Z9"} leaves count 2.
void offerCodes(SensorTypeConfig& config, int item, std::initializer_list<const char*> codes) {
    ConfigItem& c = config.items[at(item)];
    c.count = 0;
    for (const char* code : codes) {
        RingEntry& e = c.entries[at(c.count++)];
        setText(e.code, code);
    }
}

// Like offerCodes, but each entry carries a byte value, truncated to std::uint8_t.
void offerValues(SensorTypeConfig& config, int item, std::initializer_list<int> values) {
    ConfigItem& c = config.items[at(item)];
    c.count = 0;
    for (int value : values) {
        c.entries[at(c.count++)].value = static_cast<std::uint8_t>(value);
    }
}

// The Sensor ring as the configuration rules fill it.
void offerSensorRing(SensorTypeConfig& config, bool dual) {
    // One entry: 2 for a pair of measurements, 1 for a single one. The Sensor ring then shows
    // "Dual" or "Single".
    offerValues(config, GUI_SENSOR, {dual ? 2 : 1});
}

// Two measurements of one kind: both Measure rings offer the pair's codes and
// the second channel is usable, as the merged screen of the pair is.
void offerPair(SensorTypeConfig& config, std::initializer_list<const char*> codes) {
    offerCodes(config, GUI_MEASURE_1, codes);
    offerCodes(config, GUI_MEASURE_2, codes);
    // The second Measure ring is undimmed, and channel 2 takes a copy of channel 1's item, range
    // and dimming included, so both channels accept the same values.
    config.items[GUI_MEASURE_2].dimmed = 0;
    config.items[GUI_CHANNEL_2] = config.items[GUI_CHANNEL_1];
    offerSensorRing(config, true);
}

// A spread pair whose Remote ring is visible and offers 0x01 and 0x41, which the round trips show
// as "1 and 3" and "2 and 4".
void spreadPair(SensorTypeConfig& config) {
    offerPair(config, {"S1", "S2", "N1"});
    ConfigItem& remote = config.items[GUI_REMOTE];
    remote.visible = 1;
    remote.dimmed = 0;
    offerValues(config, GUI_REMOTE, {0x01, 0x41});
}

// A geometry pair: the Vimbo ring takes over the two values and the Remote ring is hidden and
// emptied.
void geometryRemote(SensorTypeConfig& config) {
    offerPair(config, {"X1", "X2", "N1"});
    config.items[GUI_REMOTE].visible = 0;
    config.items[GUI_REMOTE].count = 0;
    ConfigItem& vimbo = config.items[GUI_VIMBO];
    vimbo.visible = 1;
    vimbo.dimmed = 0;
    offerValues(config, GUI_VIMBO, {0x01, 0x41});
}

// A geometry sensor alone: the Vimbo ring as for a pair, one channel.
void geometryAlone(SensorTypeConfig& config) {
    // Saved before geometryRemote, because offerPair copies channel 1 over channel 2. Restoring it
    // afterwards leaves the second channel as the table's screen had it.
    const ConfigItem secondChannel = config.items[GUI_CHANNEL_2];
    geometryRemote(config);
    config.items[GUI_CHANNEL_2] = secondChannel;
    offerSensorRing(config, false);
}

// The table's screen as it stands, apart from a one-entry "Single" Sensor ring.
void single(SensorTypeConfig& config) {
    offerSensorRing(config, false);
}

// Every field has a distinct, recognisable value. readBack starts from a record without them, so
// each of these values found after a round trip must have come from the window.
SensorRecord baseRecord(int rs232Version) {
    SensorRecord r;
    r.serialNumber = 12345;
    setText(r.swVersion, "0.21");
    r.rs232Version = rs232Version;
    setText(r.reserve1, "No value");
    setText(r.reserve2, "R2");
    r.electronicsTemperature = 21.5;
    r.functionCount = 2;
    r.functionType = {'S', 'R'};
    r.functionVariant = {'1', '2'};
    r.batteryType = 'B';
    r.batteryCapacity = 1200.0;
    r.batteryVoltage = 3.65;
    r.batteryTemperature = 18.5;
    r.fpgaFunction = 3;
    r.fpgaVersion = 7;
    return r;
}

// Puts the same option byte in the record and in both measurements, which is the form that
// RecordToWindowAndBack expects back on all three.
void setOption(SensorRecord& r, std::uint8_t option) {
    r.optionByte = option;
    r.measurement[0].option = option;
    r.measurement[1].option = option;
}

class FormTest : public ::testing::Test {
protected:
    // Panels are loaded once for the whole suite, with the resource directory overridden to the
    // build directory. The three dialogs are children of the main panel.
    static void SetUpTestSuite() {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        mainPanel = LoadPanel(0, "DI Zavuverovera.ui", 1);
        panelComport = LoadPanel(mainPanel, "Comport Selection.ui", 1);
        panelLanguage = LoadPanel(mainPanel, "Language Selection.ui", 1);
        panelAbout = LoadPanel(mainPanel, "About.ui", 1);
    }
    static void TearDownTestSuite() {
        // Discards the children before the main panel and zeroes each handle. A handle of 0 or
        // less means the load failed and there is nothing to discard.
        for (int* p : {&panelAbout, &panelLanguage, &panelComport, &mainPanel}) {
            if (*p > 0) {
                DiscardPanel(*p);
            }
            *p = 0;
        }
    }

    void SetUp() override {
        // LoadPanel gives a handle above 0 on success. A suite whose panels failed to load stops
        // each test here instead of failing on every control read.
        ASSERT_GT(mainPanel, 0);
        ASSERT_GT(panelComport, 0);
        ASSERT_GT(panelLanguage, 0);
        ASSERT_GT(panelAbout, 0);
        StringTable* strings = nullptr;
        SensorTypeTable* types = nullptr;
        // The string and type tables are rebuilt for each test, then the GUI item table for the
        // main panel. initLanguages needs all three, so this order is required.
        ASSERT_EQ(initStrings(strings), 0);
        ASSERT_EQ(initSensorTypes(types), 0);
        ASSERT_EQ(initGuiItems(mainPanel, 0, table), 0);
        ASSERT_EQ(initLanguages(LANGUAGE_ENGLISH, table, strings, types), 0);
        // Every test starts in English with an empty error state and an empty debug log. Tests
        // that switch language rely on this reset.
        setLanguage(LANGUAGE_ENGLISH);
        initGui(table);
        refreshGui();
        errorReset();
        debugClearLog();
    }

    // Looks up by item number in the table from SetUp. The item gives the panel's control id used
    // by all the readers below.
    GuiItem& item(int number) { return (*table)[at(number)]; }
    int control(int number) { return item(number).control; }

    // Reads the control's current value as a byte. A failing GetCtrlVal is reported with the item
    // number, and 0 is returned.
    int shownByte(int number) {
        unsigned char value = 0;
        EXPECT_EQ(GetCtrlVal(mainPanel, control(number), value), 0) << "item " << number;
        return value;
    }
    std::string shownText(int number) {
        std::string value;
        EXPECT_EQ(GetCtrlVal(mainPanel, control(number), value), 0) << "item " << number;
        return value;
    }
    // The label of the selected ring entry: first the selected index, then that index's label.
    std::string selectedLabel(int number) {
        int index = -1;
        std::string label;
        EXPECT_EQ(GetCtrlIndex(mainPanel, control(number), index), 0);
        EXPECT_EQ(GetLabelFromIndex(mainPanel, control(number), index, label), 0)
            << "item " << number;
        return label;
    }
    // Every label the ring currently offers, in order. It is empty when the ring has no entries.
    std::vector<std::string> ringLabels(int number) {
        int count = 0;
        GetNumListItems(mainPanel, control(number), count);
        std::vector<std::string> labels(at(count));
        for (int i = 0; i < count; ++i) {
            GetLabelFromIndex(mainPanel, control(number), i, labels[at(i)]);
        }
        return labels;
    }
    // Returns -1 if the attribute cannot be read, so a failed read cannot pass for 0 or 1.
    int attribute(int number, CtrlAttr attr) {
        int value = -1;
        EXPECT_EQ(GetCtrlAttribute(mainPanel, control(number), attr, value), 0);
        return value;
    }

    // Applies the screen, shows the record, refreshes the window.
    void show(const SensorTypeConfig& config, const SensorRecord& record) {
        // The screen is applied before the record, so the record's values are looked up in rings
        // that already hold the screen's entries. The refresh then brings the controls up to date.
        setGuiConfiguration(config);
        setGuiSensorData(record);
        refreshGui();
    }
    // Reads the window back into a record that holds only what the form does
    // not show, so that every shown field must come from the window.
    SensorRecord readBack(int rs232Version, int expectedResult = 0) {
        // Fields the form does not show get sentinel values. The checks below show that
        // getGuiSensorData leaves them alone.
        SensorRecord back;
        back.rs232Version = rs232Version;
        setText(back.reserve1, "keep 1");
        setText(back.reserve2, "keep 2");
        back.functionCount = 1;
        back.functionType = {'X'};
        back.functionVariant = {'1'};
        // expectedResult lets a test expect the read to fail, with 1, while still checking that
        // the hidden fields survive.
        EXPECT_EQ(getGuiSensorData(back), expectedResult);
        EXPECT_EQ(back.rs232Version, rs232Version);
        EXPECT_EQ(textOf(back.reserve1), "keep 1");
        EXPECT_EQ(textOf(back.reserve2), "keep 2");
        EXPECT_EQ(back.functionCount, 1);
        EXPECT_EQ(back.functionType[0], 'X');
        return back;
    }

    static int mainPanel;
    GuiItemTable* table = nullptr;
};

int FormTest::mainPanel = 0;

// --- Round trips over the mapping rules -----------------------------------

struct Shown {
    // Item number of the control to check.
    int item;
    // The byte the control holds after show().
    int value;
    const char* label; // selected ring label; nullptr for a numeric
};

// One record-to-window-to-record case. The screen comes from screenType, screenVariant and
// rs232Version, then adjust changes it. shown lists the expected controls, and backOption and
// backChannel1 give what must come back. The second channel must always come back unchanged.
struct RoundTrip {
    const char* name;
    int rs232Version;
    Measurement first;
    Measurement second;
    std::uint8_t option;
    char screenType;
    int screenVariant;
    void (*adjust)(SensorTypeConfig&);
    std::vector<Shown> shown;
    std::uint8_t backOption;
    std::uint8_t backChannel1;
};

// In these cases the option byte splits into fields. For 0x3E: 0x30 is the update rate ("Fast"),
// 0x08 shows the channel, 0x02 is LED, 0x04 is ping, and 0x30|0x08|0x04|0x02 = 0x3E. For 0xB3 the
// rings show 0x80 for the number, 0x30 for listening and 3 for LED. The Remote and Vimbo rings
// follow bit 0x40: 0xE3, 0x70 and 0x73 show 0x41 "2 and 4", while 0xB0, 0x20 and 0x10 show 0x01 "1
// and 3". For CATCH_KD318 the channel control holds 1 and the channel travels through the Number
// ring: 3 shows 0x80 and 4 shows 0xC0. GeometryAloneGeneration3Vimbo is the one case whose option
// comes back different, 0x10 in and 0x90 out.
const RoundTrip kRoundTrips[] = {
    {"PlainRingsFastShowLedPing",
     kGeneration3,
     {DEPTH, 1, 7, 0},
     {NONE, 1, 0, 0},
     0x3E,
     'D',
     1,
     single,
     {{GUI_UPDATE_RATE, 0x30, "Fast"},
      {GUI_SHOW_CHANNEL, 0x08, "Enable"},
      {GUI_LED_CONTROL, 0x02, "Depth < 2m"},
      {GUI_PING_CONTROL, 0x04, "Depth > 2m"},
      {GUI_CHANNEL_1, 7, nullptr},
      {GUI_SENSOR, 1, "Single"}},
     0x3E,
     7},
    {"PlainRingsSlow",
     kGeneration4,
     {CATCH, 1, 12, 0},
     {NONE, 1, 0, 0},
     0x13,
     'C',
     1,
     single,
     {{GUI_UPDATE_RATE, 0x10, "Slow"},
      {GUI_SHOW_CHANNEL, 0x00, "Disable"},
      {GUI_LED_CONTROL, 0x03, "Always"},
      {GUI_PING_CONTROL, 0x00, "Always"}},
     0x13,
     12},
    {"PlainRingsNormal",
     kGeneration3,
     {DEPTH, 2, 30, 0},
     {NONE, 1, 0, 0},
     0x21,
     'D',
     2,
     single,
     {{GUI_UPDATE_RATE, 0x20, "Normal"}, {GUI_LED_CONTROL, 0x01, "Only When Pinging"}},
     0x21,
     30},
    {"RemoteNumberAndListeningMode",
     kGeneration3,
     {REMOTE, 1, 0, 0},
     {NONE, 1, 0, 0},
     0xB3,
     'R',
     1,
     single,
     {{GUI_NUMBER, 0x80, "3"}, {GUI_LISTENING_MODE, 0x30, "Dual"}, {GUI_LED_CONTROL, 3, "Always"}},
     0xB3,
     0},
    {"SpreadAloneRemote",
     kGeneration3,
     {SPREAD, 1, 6, 0},
     {NONE, 1, 0, 0},
     0x70,
     'S',
     1,
     single,
     {{GUI_REMOTE, 0x40, "2"}, {GUI_SENSOR, 1, "Single"}},
     0x70,
     6},
    {"SpreadPairGeneration3Remote24",
     kGeneration3,
     {SPREAD, 1, 3, 0},
     {SPREAD, 1, 4, 0},
     0xE3,
     'S',
     1,
     spreadPair,
     {{GUI_REMOTE, 0x41, "2 and 4"}, {GUI_CHANNEL_2, 4, nullptr}, {GUI_SENSOR, 2, "Dual"}},
     0xE3,
     3},
    {"SpreadPairGeneration3Remote13",
     kGeneration3,
     {SPREAD, 1, 3, 0},
     {SPREAD, 1, 4, 0},
     0xB0,
     'S',
     1,
     spreadPair,
     {{GUI_REMOTE, 0x01, "1 and 3"}},
     0xB0,
     3},
    {"SpreadPairGeneration4Remote24",
     kGeneration4,
     {SPREAD, 1, 3, 0},
     {SPREAD, 2, 4, 0},
     0x70,
     'S',
     1,
     spreadPair,
     {{GUI_REMOTE, 0x41, "2 and 4"}},
     0x70,
     3},
    {"SpreadPairGeneration4Remote13",
     kGeneration4,
     {SPREAD, 2, 5, 0},
     {SPREAD, 1, 6, 0},
     0x20,
     'S',
     2,
     spreadPair,
     {{GUI_REMOTE, 0x01, "1 and 3"}},
     0x20,
     5},
    {"GeometryAloneGeneration4Vimbo",
     kGeneration4,
     {GEOMETRY, 1, 2, 0},
     {NONE, 1, 0, 0},
     0x73,
     'X',
     1,
     geometryAlone,
     {{GUI_VIMBO, 0x41, "2 and 4"}, {GUI_SENSOR, 1, "Single"}},
     0x73,
     2},
    {"GeometryPairGeneration3Vimbo",
     kGeneration3,
     {GEOMETRY, 1, 2, 0},
     {GEOMETRY, 1, 9, 0},
     0xE0,
     'X',
     1,
     geometryRemote,
     {{GUI_VIMBO, 0x41, "2 and 4"}, {GUI_CHANNEL_2, 9, nullptr}},
     0xE0,
     2},
    {"GeometryAloneGeneration3Vimbo",
     kGeneration3,
     {GEOMETRY, 1, 2, 0},
     {NONE, 1, 0, 0},
     0x10,
     'X',
     1,
     geometryAlone,
     {{GUI_VIMBO, 0x01, "1 and 3"}},
     0x90,
     2},
    {"Kd318Channel3",
     kGeneration3,
     {CATCH_KD318, 1, 3, 0},
     {NONE, 1, 0, 0},
     0x20,
     'W',
     1,
     single,
     {{GUI_CHANNEL_1, 1, nullptr}, {GUI_NUMBER, 0x80, "3"}, {GUI_UPDATE_RATE, 0x20, "Normal"}},
     0x20,
     3},
    {"Kd318Channel4",
     kGeneration4,
     {CATCH_KD318, 1, 4, 0},
     {NONE, 1, 0, 0},
     0x23,
     'W',
     1,
     single,
     {{GUI_CHANNEL_1, 1, nullptr}, {GUI_NUMBER, 0xC0, "4"}},
     0x23,
     4},
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class FormRoundTrip : public FormTest, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(FormRoundTrip, RecordToWindowAndBack) {
    const RoundTrip& c = GetParam();
    SensorRecord record = baseRecord(c.rs232Version);
    // The first and second measurements come from the case, and the option is set after them, so
    // it overwrites whatever option the case's measurements carried.
    record.measurement = {c.first, c.second};
    setOption(record, c.option);
    SensorTypeConfig config = screenOf(c.screenType, c.screenVariant, c.rs232Version);
    c.adjust(config);

    show(config, record);
    for (const Shown& s : c.shown) {
        SCOPED_TRACE("item " + std::to_string(s.item));
        // The byte is checked for every listed control. The label is checked only for rings, since
        // numeric controls have a nullptr label.
        EXPECT_EQ(shownByte(s.item), s.value);
        if (s.label != nullptr) {
            EXPECT_EQ(selectedLabel(s.item), s.label);
        }
    }

    const SensorRecord back = readBack(c.rs232Version);
    EXPECT_EQ(back.optionByte, c.backOption);
    EXPECT_EQ(back.measurement[0].option, c.backOption);
    EXPECT_EQ(back.measurement[1].option, c.backOption);
    for (int m = 0; m < 2; ++m) {
        // Type and variant must survive for both measurements, including the NONE second one.
        EXPECT_EQ(back.measurement[at(m)].type, record.measurement[at(m)].type) << m;
        EXPECT_EQ(back.measurement[at(m)].variant, record.measurement[at(m)].variant) << m;
    }
    EXPECT_EQ(back.measurement[0].channel, c.backChannel1);
    // The second channel must return as written, whether channel 2 was copied from channel 1
    // (pairs) or restored (geometryAlone).
    EXPECT_EQ(back.measurement[1].channel, record.measurement[1].channel);
    EXPECT_EQ(back.serialNumber, 12345);
    EXPECT_EQ(textOf(back.swVersion), "0.21");
    EXPECT_DOUBLE_EQ(back.electronicsTemperature, 21.5);
    EXPECT_DOUBLE_EQ(back.batteryCapacity, 1200.0);
    EXPECT_DOUBLE_EQ(back.batteryVoltage, 3.65);
    EXPECT_DOUBLE_EQ(back.batteryTemperature, 18.5);
    EXPECT_EQ(back.batteryType, 'B');
}

// The case names become the test name suffixes, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Rules, FormRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Battery type and FPGA texts -----------------------------------------

TEST_F(FormTest, BatteryTypeTextsInFormBlockAndBack) {
    struct Case {
        char type;
        const char* text;
    };
    // 'A' and 'B' have names, and a type without one ('C') is shown as its own letter. The same
    // text appears on the form and after the capacity in the battery block, and the letter comes
    // back from the form.
    for (Case c : {Case{'A', "NiCd"}, Case{'B', "LiFePO4"}, Case{'C', "C"}}) {
        SCOPED_TRACE(c.text);
        SensorRecord record = baseRecord(kGeneration4);
        record.measurement[0] = {DEPTH, 1, 1, 0};
        record.batteryType = c.type;
        show(screenOf('D', 1, kGeneration4), record);
        EXPECT_EQ(shownText(GUI_BATTERY_TYPE), c.text);

        debugClearLog();
        ASSERT_EQ(showSensorBatteryInfo(record), 0);
        // baseRecord's capacity of 1200.0 is printed as "1200 mAh", followed by the type text and
        // a CRLF.
        EXPECT_NE(debugLogText().find(std::string("1200 mAh ") + c.text + "\r\n"),
                  std::string::npos);

        EXPECT_EQ(readBack(kGeneration4).batteryType, c.type);
    }
}

TEST_F(FormTest, FpgaTextsByGeneration) {
    struct Case {
        int rs232Version;
        std::uint8_t function;
        std::uint8_t version;
        const char* functionText;
        const char* versionText;
        std::uint8_t backFunction;
        std::uint8_t backVersion;
    };
    // Before generation 4 both fields show "N/A" and read back as 0, whatever the record held. In
    // generation 4 the version is shown as its number, and an unnamed function (6) shows "N/A" and
    // reads back 0 while its version 12 survives.
    for (Case c : {
             Case{kGeneration3, 3, 7, "N/A", "N/A", 0, 0},
             Case{kGeneration2, 1, 2, "N/A", "N/A", 0, 0},
             Case{kGeneration4, 3, 7, "Geometry", "7", 3, 7},
             Case{kGeneration4, 0, 0, "Height", "0", 0, 0},
             Case{kGeneration4, 1, 1, "Spread/Rem.", "1", 1, 1},
             Case{kGeneration4, 5, 9, "Height S.E.", "9", 5, 9},
             Case{kGeneration4, 6, 12, "N/A", "12", 0, 12},
             Case{kGeneration4, 4, 255, "Vimbo", "255", 4, 255},
         }) {
        SCOPED_TRACE(std::string(c.functionText) + " " + c.versionText);
        SensorRecord record = baseRecord(c.rs232Version);
        record.measurement[0] = {DEPTH, 1, 1, 0};
        record.fpgaFunction = c.function;
        record.fpgaVersion = c.version;
        show(screenOf('D', 1, c.rs232Version), record);
        EXPECT_EQ(shownText(GUI_FPGA_FUNCTION), c.functionText);
        EXPECT_EQ(shownText(GUI_FPGA_VERSION), c.versionText);
        const SensorRecord back = readBack(c.rs232Version);
        EXPECT_EQ(back.fpgaFunction, c.backFunction);
        EXPECT_EQ(back.fpgaVersion, c.backVersion);
    }
}

// setGuiSensorData alone, with no screen or refresh, sets the Sensor item's byte. It is 2 only
// when both measurements are not NONE: SPREAD with NONE gives 1, SPREAD with SPREAD gives 2, and
// NONE with SPREAD gives 1 again.
TEST_F(FormTest, SensorRingSingleOrDual) {
    SensorRecord record = baseRecord(kGeneration4);
    record.measurement = {Measurement{SPREAD, 1, 1, 0}, Measurement{NONE, 1, 0, 0}};
    setGuiSensorData(record);
    EXPECT_EQ(item(GUI_SENSOR).byteValue, 1);
    record.measurement[1] = {SPREAD, 2, 2, 0};
    setGuiSensorData(record);
    EXPECT_EQ(item(GUI_SENSOR).byteValue, 2);
    record.measurement[0] = {NONE, 1, 0, 0};
    setGuiSensorData(record);
    EXPECT_EQ(item(GUI_SENSOR).byteValue, 1);
}

// --- Type codes outside the table -----------------------------------------

TEST_F(FormTest, UnknownTypeCodeKeepsItsCodeInTheItem) {
    SensorRecord record = baseRecord(kGeneration3);
    // This type code is not in the 'D' screen's Measure ring, so the code "L1" is kept in the
    // item's text and the missing type is recorded as an error.
    record.measurement[0] = {HEIGHT_DEPTH_1000M_MK1, 1, 5, 0};
    show(screenOf('D', 1, kGeneration3), record);
    EXPECT_EQ(textOf(item(GUI_MEASURE_1).text), "L1");
    EXPECT_EQ(errorGetDescription(), "Did not find sensor type");
    EXPECT_EQ(errorGetAction(), "Type: L1");
    // The ring does not offer the code: it shows it as an entry of its own
    // rather than pass off its first choice as the sensor's type.
    EXPECT_EQ(shownText(GUI_MEASURE_1), "L1");
    EXPECT_EQ(selectedLabel(GUI_MEASURE_1), "L1");
}

TEST_F(FormTest, EmptyMeasureRingLeavesTheMeasurementAsItWas) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement = {Measurement{DEPTH, 1, 5, 0}, Measurement{NONE, 1, 0, 0}};
    SensorTypeConfig config = screenOf('D', 1, kGeneration3);
    // With an empty Measure 2 ring, getGuiSensorData must leave measurement[1] exactly as the
    // caller passed it. TEMPERATURE is set only in the record being read, so it can only be there
    // if nothing overwrote it.
    config.items[GUI_MEASURE_2].count = 0;
    show(config, record);

    SensorRecord back = record;
    back.measurement[1] = {TEMPERATURE, 1, 0, 0};
    ASSERT_EQ(getGuiSensorData(back), 0);
    EXPECT_EQ(back.measurement[0].type, DEPTH);
    EXPECT_EQ(back.measurement[1].type, TEMPERATURE);
    EXPECT_EQ(back.measurement[1].variant, 1);
}

TEST_F(FormTest, ReadBackOfATypeOutsideTheTableFailsAfterTheGeneralBlock) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement[0] = {HEIGHT_DEPTH_1000M_MK1, 1, 5, 0};
    SensorTypeConfig config = screenOf('D', 1, kGeneration3);
    // This time the ring does offer "L1", but with no translation its label is "Language error".
    offerCodes(config, GUI_MEASURE_1, {"L1"});
    show(config, record);
    EXPECT_EQ(selectedLabel(GUI_MEASURE_1), "Language error");

    debugClearLog();
    // The read fails with 1, but measurement[0] has already been filled with 'L'. The failure
    // comes from getSensorName(), so the log holds the general block but no "Type #1" block.
    const SensorRecord back = readBack(kGeneration3, 1);
    EXPECT_EQ(back.measurement[0].type, 'L');
    EXPECT_EQ(errorGetFunction(), "getSensorName()");
    EXPECT_EQ(errorGetAction(), "Type: L1");
    const std::string log = debugLogText();
    EXPECT_EQ(log.rfind("Sensor information:", 0), 0u);
    EXPECT_EQ(log.find("Type #1"), std::string::npos);
}

// --- Configuration screens on the window ---------------------------------

TEST_F(FormTest, ScreensShowAndHideTheRemoteRings) {
    struct Case {
        const char* name;
        char type;
        int variant;
        int rs232Version;
        int remote, vimbo, number, listening; // visible
    };
    // The order matters: "none" hides the number and listening rings, and "depth again" checks
    // that the next screen shows them again rather than inheriting the previous state.
    for (Case c : {
             Case{"depth", 'D', 1, kGeneration3, 1, 0, 1, 1},
             Case{"geometry", 'X', 1, kGeneration4, 0, 1, 1, 0},
             Case{"spread", 'S', 1, kGeneration3, 1, 0, 1, 0},
             Case{"none", 'N', 1, kGeneration4, 1, 0, 0, 0},
             Case{"depth again", 'D', 1, kGeneration4, 1, 0, 1, 1},
         }) {
        SCOPED_TRACE(c.name);
        SensorRecord record = baseRecord(c.rs232Version);
        record.measurement[0] = {c.type, static_cast<std::uint8_t>(c.variant), 1, 0};
        show(screenOf(c.type, c.variant, c.rs232Version), record);
        EXPECT_EQ(attribute(GUI_REMOTE, CtrlAttr::Visible), c.remote);
        EXPECT_EQ(attribute(GUI_VIMBO, CtrlAttr::Visible), c.vimbo);
        EXPECT_EQ(attribute(GUI_NUMBER, CtrlAttr::Visible), c.number);
        EXPECT_EQ(attribute(GUI_LISTENING_MODE, CtrlAttr::Visible), c.listening);
        // The screens do not decide the visibility of the other controls.
        for (int n : {GUI_SENSOR, GUI_MEASURE_1, GUI_MEASURE_2, GUI_CHANNEL_1, GUI_CHANNEL_2,
                      GUI_UPDATE_RATE, GUI_SHOW_CHANNEL, GUI_LED_CONTROL, GUI_PING_CONTROL,
                      GUI_SERIAL_NUMBER, GUI_FPGA_VERSION, GUI_BATTERY_TYPE}) {
            EXPECT_EQ(attribute(n, CtrlAttr::Visible), 1) << "item " << n;
        }
    }
}

// With the CATCH_KD318 screen the channel control is dimmed with range 1..4, and the Number ring
// offers "1" to "4" instead. The Measure 2 and FPGA function controls are dimmed.
TEST_F(FormTest, ScreenSetsDimmingRangesAndEntries) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement[0] = {CATCH_KD318, 1, 2, 0};
    setOption(record, 0x20);
    show(screenOf('W', 1, kGeneration3), record);
    EXPECT_EQ(attribute(GUI_CHANNEL_1, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(attribute(GUI_CHANNEL_1, CtrlAttr::MinValue), 1);
    EXPECT_EQ(attribute(GUI_CHANNEL_1, CtrlAttr::MaxValue), 4);
    EXPECT_EQ(attribute(GUI_NUMBER, CtrlAttr::Dimmed), 0);
    EXPECT_EQ(attribute(GUI_MEASURE_2, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(attribute(GUI_FPGA_FUNCTION, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(ringLabels(GUI_NUMBER), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(ringLabels(GUI_UPDATE_RATE), (std::vector<std::string>{"Normal"}));
    EXPECT_EQ(ringLabels(GUI_LED_CONTROL), (std::vector<std::string>{"Startup Only", "Always"}));
    EXPECT_EQ(ringLabels(GUI_MEASURE_1),
              (std::vector<std::string>{"Depth 300m", "Depth 600m", "Depth 1000m", "Temperature",
                                        "Catch", "Bottom Contact", "Catch KD318"}));

    // A remote sensor: the update rate ring is dimmed and empty, and reads back as 0.
    record.measurement[0] = {REMOTE, 1, 0, 0};
    setOption(record, 0x30);
    // Listening mode replaces the update rate for a remote. Option 0x30 survives the read through
    // the listening ring even though the update rate ring offers nothing.
    show(screenOf('R', 1, kGeneration3), record);
    EXPECT_EQ(attribute(GUI_UPDATE_RATE, CtrlAttr::Dimmed), 1);
    EXPECT_TRUE(ringLabels(GUI_UPDATE_RATE).empty());
    EXPECT_EQ(attribute(GUI_CHANNEL_1, CtrlAttr::MaxValue), 0);
    EXPECT_EQ(attribute(GUI_FPGA_FUNCTION, CtrlAttr::Dimmed), 1);
    EXPECT_EQ(readBack(kGeneration3).optionByte, 0x30); // from the listening mode ring
}

TEST_F(FormTest, RingLabelsFollowTheCurrentLanguage) {
    SensorRecord record = baseRecord(kGeneration4);
    record.measurement = {Measurement{SPREAD, 1, 1, 0x41}, Measurement{SPREAD, 2, 2, 0x41}};
    setOption(record, 0x60);
    SensorTypeConfig config = screenOf('S', 1, kGeneration4);
    spreadPair(config);
    offerValues(config, GUI_UPDATE_RATE, {0x30, 0x20, 0x10});

    // The language is set before show(), because labels are rebuilt from the current language when
    // the screen is applied. SetUp sets English again for the next test.
    setLanguage(LANGUAGE_NORWEGIAN);
    show(config, record);
    EXPECT_EQ(ringLabels(GUI_UPDATE_RATE),
              (std::vector<std::string>{"Hurtig", "Normal", "Langsom"}));
    EXPECT_EQ(ringLabels(GUI_REMOTE), (std::vector<std::string>{"1 og 3", "2 og 4"}));
    EXPECT_EQ(ringLabels(GUI_MEASURE_1),
              (std::vector<std::string>{"Spread", "Spread XT", "Ingen"}));
    EXPECT_EQ(ringLabels(GUI_SENSOR), (std::vector<std::string>{"Dobbel"}));

    setLanguage(LANGUAGE_SPANISH);
    show(config, record);
    EXPECT_EQ(ringLabels(GUI_UPDATE_RATE), (std::vector<std::string>{"Rápida", "Normal", "Lenta"}));
    // Only the selected labels are checked in Spanish. The selection (0x41 and SPREAD variant 2)
    // carries over from the record, not from the earlier Norwegian show.
    EXPECT_EQ(selectedLabel(GUI_REMOTE), "2 y 4");
    EXPECT_EQ(selectedLabel(GUI_MEASURE_2), "Puertas XT");
}

TEST_F(FormTest, EntryWithoutTranslationShowsLanguageError) {
    SensorTypeConfig config = screenOf('D', 1, kGeneration4);
    // 0x40 and "Z9" have no translation. Each still gets an entry, labelled "Language error", so
    // the ring keeps one entry per offered value.
    offerValues(config, GUI_UPDATE_RATE, {0x20, 0x40});
    offerCodes(config, GUI_MEASURE_1, {"D1", "Z9"});
    SensorRecord record = baseRecord(kGeneration4);
    record.measurement[0] = {DEPTH, 1, 1, 0};
    setOption(record, 0x20);
    show(config, record);
    EXPECT_EQ(ringLabels(GUI_UPDATE_RATE), (std::vector<std::string>{"Normal", "Language error"}));
    EXPECT_EQ(ringLabels(GUI_MEASURE_1),
              (std::vector<std::string>{"Depth 300m", "Language error"}));
}

TEST_F(FormTest, SetRingTypesRewritesTheCallersList) {
    std::array<RingEntry, kRingEntries> entries{};
    // The entries start with stale labels and codes. setRingTypes must rewrite the caller's array
    // as well as fill the item's own ring.
    RingSetPair(entries.data(), 0, "old", "stale", 0x08);
    RingSetPair(entries.data(), 1, "old", "", 0x00);
    // For a byte ring, labels come from the values 0x08 and 0x00, and the code is cleared.
    setRingTypes(GUI_SHOW_CHANNEL, RingValueKind::Byte, 2, entries.data());
    EXPECT_EQ(textOf(entries[0].label), "Enable");
    EXPECT_EQ(textOf(entries[0].code), "");
    EXPECT_EQ(textOf(entries[1].label), "Disable");
    EXPECT_EQ(item(GUI_SHOW_CHANNEL).ringCount, 2);
    EXPECT_EQ(item(GUI_SHOW_CHANNEL).ring[1].value, 0x00);

    RingSetPair(entries.data(), 0, "old", "X2", 0x55);
    // For a text ring, the label comes from the code "X2", the code is kept, and the value 0x55 is
    // zeroed.
    setRingTypes(GUI_MEASURE_2, RingValueKind::Text, 1, entries.data());
    EXPECT_EQ(textOf(entries[0].label), "Geometry XT");
    EXPECT_EQ(textOf(entries[0].code), "X2");
    EXPECT_EQ(entries[0].value, 0);
    EXPECT_EQ(item(GUI_MEASURE_2).ringCount, 1);
}

// --- Information blocks ----------------------------------------------------

TEST_F(FormTest, InformationBlocksExactText) {
    SensorRecord record = baseRecord(kGeneration4);
    record.measurement = {Measurement{DEPTH, 2, 7, 0x2E}, Measurement{NONE, 1, 0, 0x2E}};
    // functionCount is printed in hex, so 10 appears as "0xA" in the general block.
    record.functionCount = 10;

    ASSERT_EQ(showSensorGeneralInfo(record), 0);
    // Each line ends in CRLF and each block ends in an extra "\n". The FPGA and battery blocks
    // also add an empty CRLF line, and the battery one puts it after that "\n".
    EXPECT_EQ(debugLogText(), "Sensor information:\r\nS/N : 12345\r\nSensor SW version : "
                              "0.21\r\nFunctions : 0xA\r\nSensor electronics temperature : 21.5 "
                              "deg. C\r\n\n");
    debugClearLog();
    ASSERT_EQ(showSensorFpgaInfo(record), 0);
    EXPECT_EQ(debugLogText(), "FPGA information:\r\nFunction : 3\r\nVersion : 7\r\n\r\n\n");
    debugClearLog();
    ASSERT_EQ(showSensorTypeInfo(record, 0), 0);
    ASSERT_EQ(showSensorTypeInfo(record, 1), 0);
    // Both type blocks print the measurement's option in hex with the type's name from the table.
    // The second measurement is NONE, shown as "None".
    EXPECT_EQ(debugLogText(),
              "Type #1:\r\nDepth 600m\r\nVariant : 2\r\nChannel : 7\r\nOption : 0x2E\r\n\n"
              "Type #2:\r\nNone\r\nVariant : 1\r\nChannel : 0\r\nOption : 0x2E\r\n\n");
    debugClearLog();
    ASSERT_EQ(showSensorBatteryInfo(record), 0);
    EXPECT_EQ(debugLogText(), "Battery information:\r\nBattery type : 1200 mAh LiFePO4\r\nBattery "
                              "voltage : 3.65 V\r\nBattery temperature : 18.5 deg. C\r\n\n\r\n\n");
}

TEST_F(FormTest, InformationBlocksUseTheLanguageAndTypeNames) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement[0] = {CATCH, 1, 4, 0x10};
    // The language is switched without show(), because the information blocks take the current
    // language directly and the type names come from it too.
    setLanguage(LANGUAGE_NORWEGIAN);
    ASSERT_EQ(showSensorGeneralInfo(record), 0);
    ASSERT_EQ(showSensorTypeInfo(record, 0), 0);
    const std::string log = debugLogText();
    EXPECT_NE(log.find("Sensorens programvareversjon : 0.21\r\n"), std::string::npos);
    EXPECT_NE(log.find("Temperatur i sensorelektronikken : 21.5 deg. C\r\n"), std::string::npos);
    EXPECT_NE(log.find("Type #1:\r\nMengde\r\n"), std::string::npos);
}

TEST_F(FormTest, TypeBlockOfAnUnknownTypeWritesNothing) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement[1] = {VELOCITY, 4, 1, 0};
    // VELOCITY variant 4 is not in the table. Its block fails with 1, records "Type: V4", and
    // writes nothing to the log.
    EXPECT_EQ(showSensorTypeInfo(record, 1), 1);
    EXPECT_EQ(errorGetDescription(), "Did not find sensor type");
    EXPECT_EQ(errorGetAction(), "Type: V4");
    // Index 2 is past the two measurements and also returns 1 without writing anything.
    EXPECT_EQ(showSensorTypeInfo(record, 2), 1);
    EXPECT_EQ(debugLogText(), "");
}

TEST_F(FormTest, ReadBackWritesTheGeneralAndTypeBlocks) {
    SensorRecord record = baseRecord(kGeneration3);
    record.measurement = {Measurement{SPREAD, 1, 3, 0}, Measurement{SPREAD, 1, 4, 0}};
    setOption(record, 0xE3);
    SensorTypeConfig config = screenOf('S', 1, kGeneration3);
    spreadPair(config);
    show(config, record);
    // The log is cleared after show(), so only what readBack writes is left. It is cleared again
    // below before the reference blocks are built.
    debugClearLog();
    const SensorRecord back = readBack(kGeneration3);

    std::string expected;
    debugClearLog();
    ASSERT_EQ(showSensorGeneralInfo(back), 0);
    ASSERT_EQ(showSensorTypeInfo(back, 0), 0);
    ASSERT_EQ(showSensorTypeInfo(back, 1), 0);
    expected = debugLogText();
    EXPECT_NE(expected.find("Type #2:\r\nSpread\r\nVariant : 1\r\nChannel : 4\r\nOption : 0xE3"),
              std::string::npos);
    debugClearLog();
    // A second read writes the same general and two type blocks, in that order, as the explicit
    // calls on the record it returns.
    readBack(kGeneration3);
    EXPECT_EQ(debugLogText(), expected);
}

} // namespace
