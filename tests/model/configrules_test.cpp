/*
 * Tests getSensorTypeConfig and its detectors by building SensorRecords from two-character
 * measurement codes, running the call against a description pre-filled with leftover values, and
 * reading back each GUI item's ring of codes and values, its visible and dimmed flags and its
 * range. The ConfigRules fixture loads strings, sensor types and defaults once per suite. Before
 * each test it resets the debug log, the error record and the popup recorder, so a test sees only
 * its own log lines, error and boxes. Table-driven suites cover measure rings, two-channel pairs,
 * generation-4 function lists and failures. Single tests cover the merging of two screens, the
 * symmetry-prototype rewrite, the detectors' log output and version parsing under a comma locale.
 */
#include "model/configrules.h"

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "model/defaults.h"
#include "model/sensortypes.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "reporting/popups.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Codes = std::vector<std::string>;
using Values = std::vector<int>;

// The first character becomes the type and the second, read as a digit, the variant, so "D2" gives
// type 'D' and variant 2; the code must have at least two characters, and channel and option keep
// Measurement's defaults.
Measurement measurementOf(std::string_view code) {
    Measurement m;
    m.type = code[0];
    m.variant = static_cast<std::uint8_t>(code[1] - '0');
    return m;
}

// rs232Version 1, 2 and 3 are what the test names and comments call generations 2, 3 and 4. Fields
// not set here keep SensorRecord's defaults.
SensorRecord sensor(int rs232Version, std::string_view m1, std::string_view m2,
                    std::string_view swVersion, const Codes& functions = {}) {
    SensorRecord record;
    record.rs232Version = rs232Version;
    setText(record.swVersion, swVersion);
    record.measurement[0] = measurementOf(m1);
    record.measurement[1] = measurementOf(m2);
    // With {"S1", "D1"} the count is 2, functionType gets 'S' and 'D' and functionVariant gets the
    // characters '1' and '1'. The list must fit functionType, since the loop indexes it directly.
    record.functionCount = static_cast<std::uint8_t>(functions.size());
    for (std::size_t i = 0; i < functions.size(); ++i) {
        record.functionType[i] = functions[i][0];
        record.functionVariant[i] = functions[i][1];
    }
    return record;
}

// Items are stored by GUI item number, so the enum value is the array index.
const ConfigItem& item(const SensorTypeConfig& config, GuiItemNumber number) {
    return config.items[static_cast<std::size_t>(number)];
}

// Only the first count entries are read, so the leftover count 3 that run writes would show up
// here unless the call under test reset it.
Codes codes(const ConfigItem& ring) {
    Codes out;
    for (int i = 0; i < ring.count; ++i) {
        out.emplace_back(textOf(ring.entries[static_cast<std::size_t>(i)].code));
    }
    return out;
}

// Same bound as codes, reading the numeric value of each entry.
Values values(const ConfigItem& ring) {
    Values out;
    for (int i = 0; i < ring.count; ++i) {
        out.push_back(ring.entries[static_cast<std::size_t>(i)].value);
    }
    return out;
}

// Compares the four measurement fields that the tests set or expect to be rewritten.
bool sameMeasurement(const Measurement& a, const Measurement& b) {
    return a.type == b.type && a.variant == b.variant && a.channel == b.channel &&
           a.option == b.option;
}

// Serial number and function list are left out, so a test that checks the serial number does so on
// its own.
bool sameSettings(const SensorRecord& a, const SensorRecord& b) {
    return sameMeasurement(a.measurement[0], b.measurement[0]) &&
           sameMeasurement(a.measurement[1], b.measurement[1]) && a.optionByte == b.optionByte &&
           textOf(a.swVersion) == textOf(b.swVersion) && a.rs232Version == b.rs232Version;
}

// Reverse of measurementOf: type 'X' with variant 1 gives "X1"; only variants 0 to 9 round-trip.
std::string codeOf(const Measurement& m) {
    return {m.type, static_cast<char>('0' + m.variant)};
}

// Strings, sensor types and the defaults table (created in a temporary data
// folder) are built once; every test starts with an empty debug log, a known
// error record and a popup recorder.
class ConfigRules : public ::testing::Test {
protected:
    // Each init must return 0. TempDataFolder and the recorder live only inside this function, so
    // the defaults file is made in a throwaway folder and the boxes shown while making it never
    // reach a test's recorder.
    static void SetUpTestSuite() {
        StringTable* strings = nullptr;
        ASSERT_EQ(initStrings(strings), 0);
        SensorTypeTable* types = nullptr;
        ASSERT_EQ(initSensorTypes(types), 0);
        TempDataFolder folder;
        PopupRecorder creatingFile; // one box per row of a new defaults file
        // initDefaults gets its Notices through showingNotices, the same route that run uses for
        // getSensorTypeConfig.
        ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    }

    // The error record is filled with group 1, type 9 and "stale" texts, so expectError passes
    // only if the call under test wrote every field again.
    void SetUp() override {
        debugClearLog();
        errorReset();
        errorSetType(1, 9, 0, 0);
        errorSetFunction("stale()");
        errorSetDescription("stale");
        errorSetAction("stale");
        popups.clear();
    }

    // The result of a call, starting from a description full of leftovers.
    int run(SensorRecord& record) {
        // Every item gets visible and dimmed 7, count 3 and a "Z9"/0xEE first entry, and
        // notDefined gets 1. A test that expects 0 or an empty ring therefore proves that the call
        // wrote that field.
        result->notDefined = 1;
        for (ConfigItem& entry : result->items) {
            entry.visible = 7;
            entry.dimmed = 7;
            entry.count = 3;
            setText(entry.entries[0].code, "Z9");
            entry.entries[0].value = 0xEE;
        }
        // The call's return value is passed through unchanged, and any boxes it shows reach the
        // fixture's recorder.
        return showingNotices([&](Notices& n) { return getSensorTypeConfig(record, *result, n); });
    }

    // The status must be 1 and the function name must be getSensorTypeConfig(), which replaces the
    // "stale()" set in SetUp.
    static void expectError(int group, int type, std::string_view description,
                            std::string_view action) {
        int g = 0, t = 0, status = 0;
        errorGetType(g, t, status);
        EXPECT_EQ(g, group);
        EXPECT_EQ(t, type);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), "getSensorTypeConfig()");
        EXPECT_EQ(errorGetDescription(), description);
        EXPECT_EQ(errorGetAction(), action);
    }

    // Reads an item from the description written by the last run.
    const ConfigItem& out(GuiItemNumber number) const { return item(*result, number); }

    // Item 3: "Single" 1 or "Dual" 2, or 0 when not written.
    int sensorRing() const {
        const ConfigItem& ring = out(GUI_SENSOR);
        // Any count other than 1 counts as not written, including the leftover count 3 from run.
        if (ring.count != 1) {
            return 0;
        }
        const std::string_view label = textOf(ring.entries[0].label);
        // A value of 1 must carry the label "Single"; any other value must carry "Dual".
        EXPECT_EQ(label, ring.entries[0].value == 1 ? "Single" : "Dual");
        EXPECT_EQ(ring.dimmed, 0);
        return ring.entries[0].value;
    }

    // Each test gets a new description, which run fills with leftovers before every call.
    std::unique_ptr<SensorTypeConfig> result = std::make_unique<SensorTypeConfig>();
    // Catches the boxes shown during the test itself; SetUp empties it.
    PopupRecorder popups;
};

// --- Measure rings and item 3 ----------------------------------------------

struct RingCase {
    const char* name;
    int rs232Version;
    const char* m1;
    const char* m2;
    const char* swVersion;
    // Written into measurement #2's channel before the call; the case with 255 makes the
    // Height/Depth software 0.03 fall back to the plain H1 and depth rings.
    int channel2;
    Codes measure1;
    int dimmed1;
    Codes measure2;
    int dimmed2;
    // Expected sensorRing result: 1, 2, or 0 when item 3 is not written.
    int sensor;
};

const Codes kRvDepthTypes{"D1", "D2", "T1", "C1", "B1", "W1"};
const Codes kQbDepthTypes{"D1", "D2", "D3", "T1", "C1", "B1", "W1"};
// Height/Depth software 0.03 gives these two rings; 0.04 and 0.05 give the longer pair below.
const Codes kJ1First{"H1", "D1"};
const Codes kJ1Second{"D1", "N1"};
const Codes kK1First{"H1", "D1", "D2", "D3"};
const Codes kK1Second{"D1", "D2", "D3", "N1"};
// Both rings of a Twin Spread MK1 at software 0.7 offer these three codes.
const Codes kU1Types{"S1", "R1", "N1"};

// Version text is read as a number: " +0.05xyz" counts as 0.05, with the leading space, the sign
// and the trailing text accepted, and gives the 0.04/0.05 rings. "1e-400" and "abc" fall back to
// H1 plus depth types, and generation value 0 leaves item 3 unwritten.
const std::vector<RingCase> kRingCases = {
    // Generation-2 sensor with software 2.04 may become any generation-2 type.
    {"V204", 1, "D1", "N1", "2.04", 0, kQbDepthTypes, 0, {"N1"}, 1, 1},
    {"V203", 1, "D1", "N1", "2.03", 0, kRvDepthTypes, 0, {"N1"}, 1, 1},
    // Only generation 2: a spread sensor of generation 3 keeps its own ring.
    {"V204OnlyGeneration2", 2, "S1", "N1", "2.04", 0, {"S1"}, 0, {"N1"}, 1, 1},
    {"UnknownGenerationV204", 0, "D1", "N1", "2.04", 0, kQbDepthTypes, 0, {"N1"}, 1, 0},
    // Height/Depth MK1 by software version and measurement #2's channel.
    {"HeightDepth003", 2, "H1", "D1", "0.03", 0, kJ1First, 0, kJ1Second, 0, 2},
    {"HeightDepth004", 2, "H1", "D1", "0.04", 0, kK1First, 0, kK1Second, 0, 2},
    {"HeightDepth005", 2, "H1", "D1", "0.05", 0, kK1First, 0, kK1Second, 0, 2},
    {"HeightDepth007", 2, "H1", "D1", "0.07", 0, {"H1"}, 0, kQbDepthTypes, 0, 2},
    {"HeightDepth000", 2, "H1", "D1", "0.00", 0, {"H1"}, 0, kQbDepthTypes, 0, 2},
    {"HeightDepthChannel255", 2, "H1", "D1", "0.03", 255, {"H1"}, 0, kQbDepthTypes, 0, 2},
    {"HeightDepthDepthFirst", 2, "D2", "N1", "0.03", 0, kJ1First, 0, kJ1Second, 0, 1},
    {"VersionLikeStrtod", 2, "H1", "D1", " +0.05xyz", 0, kK1First, 0, kK1Second, 0, 2},
    {"VersionUnderflow", 2, "H1", "D1", "1e-400", 0, {"H1"}, 0, kQbDepthTypes, 0, 2},
    {"VersionNoDigits", 2, "H1", "D1", "abc", 0, {"H1"}, 0, kQbDepthTypes, 0, 2},
    // Twin Spread MK1.
    {"TwinSpread07", 2, "S1", "S1", "0.7", 0, kU1Types, 0, kU1Types, 0, 2},
    {"TwinSpread06", 2, "S1", "S1", "0.6", 0, {"S1"}, 0, {"S1"}, 0, 2},
    {"TwinSpread08", 2, "S1", "S1", "0.8", 0, {"S1"}, 0, {"S1"}, 0, 2},
    {"TwinSpreadSingle", 2, "S1", "N1", "0.7", 0, kU1Types, 0, kU1Types, 0, 1},
    // Two measurements without special hardware: each ring its own types.
    {"SpreadDepth", 2, "S1", "D1", "1.00", 0, {"S1"}, 0, kQbDepthTypes, 0, 2},
};

// gtest prints a parameter through this, so failures name the case instead of dumping its bytes.
void PrintTo(const RingCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRulesRings : public ConfigRules, public ::testing::WithParamInterface<RingCase> {};

// Beyond the rings, every case must clear notDefined, leave the record's settings as they were and
// show no box.
TEST_P(ConfigRulesRings, MeasureRingsAndSensorRing) {
    const RingCase& c = GetParam();
    SensorRecord record = sensor(c.rs232Version, c.m1, c.m2, c.swVersion);
    record.measurement[1].channel = static_cast<std::uint8_t>(c.channel2);
    // A copy taken before the call, for comparison with sameSettings afterwards.
    const SensorRecord before = record;
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), c.measure1);
    EXPECT_EQ(out(GUI_MEASURE_1).dimmed, c.dimmed1);
    EXPECT_EQ(codes(out(GUI_MEASURE_2)), c.measure2);
    EXPECT_EQ(out(GUI_MEASURE_2).dimmed, c.dimmed2);
    EXPECT_EQ(sensorRing(), c.sensor);
    EXPECT_EQ(result->notDefined, 0);
    EXPECT_TRUE(sameSettings(record, before)) << "record must not change";
    EXPECT_TRUE(popups.popups().empty());
}

// Case names become test names, so each name must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Detection, ConfigRulesRings, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Option rings of the special hardware ----------------------------------

TEST_F(ConfigRules, HeightDepthSingleRestrictsLedAndPing) {
    // A Height/Depth sensor with only one measurement.
    SensorRecord record = sensor(2, "H1", "N1", "0.03");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), kJ1First);
    // LED control is cut down to values 0 and 3 and ping control to 0, and both stay usable.
    EXPECT_EQ(values(out(GUI_LED_CONTROL)), (Values{0, 3}));
    EXPECT_EQ(out(GUI_LED_CONTROL).dimmed, 0);
    EXPECT_EQ(values(out(GUI_PING_CONTROL)), (Values{0}));
    EXPECT_EQ(out(GUI_PING_CONTROL).dimmed, 0);
    EXPECT_EQ(out(GUI_CHANNEL_1).dimmed, 0);
    EXPECT_EQ(out(GUI_CHANNEL_2).dimmed, 1) << "no measurement #2";
}

TEST_F(ConfigRules, TwinSpreadWithoutRemoteDimsNumber) {
    // Twin Spread at 0.7 without a second R1 measurement: the remote ring is offered, while
    // number, channel 2 and the FPGA items are dimmed.
    SensorRecord record = sensor(2, "S1", "N1", "0.7");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(out(GUI_REMOTE).visible, 1);
    EXPECT_EQ(out(GUI_REMOTE).dimmed, 0);
    EXPECT_EQ(values(out(GUI_REMOTE)), (Values{0x00, 0x40}));
    EXPECT_EQ(out(GUI_NUMBER).visible, 1);
    EXPECT_EQ(out(GUI_NUMBER).dimmed, 1);
    EXPECT_EQ(out(GUI_CHANNEL_2).dimmed, 1);
    EXPECT_EQ(out(GUI_FPGA_FUNCTION).dimmed, 1);
    EXPECT_EQ(out(GUI_FPGA_VERSION).dimmed, 1);
}

TEST_F(ConfigRules, TwinSpreadWithRemoteOffersNumberAndListeningMode) {
    // 0.75 still counts as Twin Spread MK1, although 0.6 and 0.8 in the ring table do not; R1 as
    // the second measurement enables the number ring with four values and shows the listening
    // mode.
    SensorRecord record = sensor(2, "S1", "R1", "0.75");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), kU1Types);
    EXPECT_EQ(values(out(GUI_REMOTE)), (Values{0x00, 0x40}));
    EXPECT_EQ(out(GUI_NUMBER).dimmed, 0);
    EXPECT_EQ(values(out(GUI_NUMBER)), (Values{0x00, 0x40, 0x80, 0xC0}));
    EXPECT_EQ(out(GUI_LISTENING_MODE).visible, 1);
    EXPECT_EQ(out(GUI_LISTENING_MODE).dimmed, 0);
    EXPECT_EQ(values(out(GUI_LISTENING_MODE)), (Values{0x00, 0x30}));
    EXPECT_EQ(values(out(GUI_UPDATE_RATE)), (Values{0x30, 0x20, 0x10}));
    EXPECT_EQ(sensorRing(), 2);
}

TEST_F(ConfigRules, TwinSpreadRemoteAloneIsFixed) {
    // R1 as the only measurement: the channels, update rate, LED, ping and remote items are
    // dimmed. Update rate and remote stay visible or present with empty rings, while number and
    // listening mode still get their values.
    SensorRecord record = sensor(2, "R1", "N1", "0.7");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), kU1Types);
    EXPECT_EQ(out(GUI_CHANNEL_1).dimmed, 1);
    EXPECT_EQ(out(GUI_CHANNEL_2).dimmed, 1);
    EXPECT_EQ(out(GUI_UPDATE_RATE).dimmed, 1);
    EXPECT_EQ(out(GUI_UPDATE_RATE).count, 0);
    EXPECT_EQ(out(GUI_LED_CONTROL).dimmed, 1);
    EXPECT_EQ(values(out(GUI_LED_CONTROL)), (Values{0, 3}));
    EXPECT_EQ(out(GUI_PING_CONTROL).dimmed, 1);
    EXPECT_EQ(values(out(GUI_PING_CONTROL)), (Values{0}));
    EXPECT_EQ(out(GUI_REMOTE).visible, 1);
    EXPECT_EQ(out(GUI_REMOTE).dimmed, 1);
    EXPECT_EQ(out(GUI_REMOTE).count, 0);
    EXPECT_EQ(values(out(GUI_NUMBER)), (Values{0x00, 0x40, 0x80, 0xC0}));
    EXPECT_EQ(values(out(GUI_LISTENING_MODE)), (Values{0x00, 0x30}));
}

// --- Merging two screens ----------------------------------------------------

// Spread screen first: update rate counts tie (3 = 3) and the listening mode
// rings tie at 0 entries, so both come from configuration #1 (hidden there,
// shown in the depth screen); LED and ping control have more entries in the
// depth screen and come from configuration #2.
TEST_F(ConfigRules, MergeTieTakesConfigurationOne) {
    SensorRecord record = sensor(2, "S1", "D1", "1.00");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(out(GUI_LISTENING_MODE).visible, 0);
    EXPECT_EQ(values(out(GUI_REMOTE)), (Values{0x00, 0x40}));
    // LED and ping rings come from the depth screen because they are strictly longer there.
    EXPECT_EQ(values(out(GUI_LED_CONTROL)), (Values{0, 1, 2, 3}));
    EXPECT_EQ(values(out(GUI_PING_CONTROL)), (Values{0x00, 0x04}));
    EXPECT_EQ(values(out(GUI_UPDATE_RATE)), (Values{0x30, 0x20, 0x10}));
    EXPECT_EQ(values(out(GUI_SHOW_CHANNEL)), (Values{0x08, 0x00}));
    EXPECT_EQ(out(GUI_CHANNEL_1).dimmed, 0);
    // Channel ranges are expected to be 1 to 30 in the merged result.
    EXPECT_EQ(out(GUI_CHANNEL_1).maximum, 30);
    EXPECT_EQ(out(GUI_CHANNEL_2).dimmed, 0);
    EXPECT_EQ(out(GUI_CHANNEL_2).minimum, 1);
    EXPECT_EQ(out(GUI_CHANNEL_2).maximum, 30);
    EXPECT_EQ(out(GUI_FPGA_FUNCTION).dimmed, 1) << "dimmed in both screens";
    EXPECT_EQ(out(GUI_SERIAL_NUMBER).dimmed, 0);
}

TEST_F(ConfigRules, MergeStrictlyLongerRingOfConfigurationTwoWins) {
    // Reversed order: the depth screen is now configuration #1, so the remote ring of the spread
    // screen wins only by being strictly longer.
    SensorRecord record = sensor(2, "D1", "S1", "1.00");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(out(GUI_LISTENING_MODE).visible, 1) << "tie: depth screen is #1 now";
    EXPECT_EQ(out(GUI_REMOTE).dimmed, 0);
    EXPECT_EQ(values(out(GUI_REMOTE)), (Values{0x00, 0x40})) << "2 entries beat 0";
    EXPECT_EQ(values(out(GUI_LED_CONTROL)), (Values{0, 1, 2, 3}));
}

TEST_F(ConfigRules, MergeDimsInformationOnlyWhenDimmedInBoth) {
    // Generation 4: the spread screen shows the FPGA items, the depth screen dims them.
    SensorRecord record = sensor(3, "S1", "D1", "1.00", {"S1", "D1"});
    ASSERT_EQ(run(record), 0);
    // Shown in one screen is enough to leave an information item undimmed.
    EXPECT_EQ(out(GUI_FPGA_FUNCTION).dimmed, 0);
    EXPECT_EQ(out(GUI_FPGA_VERSION).dimmed, 0);
}

TEST_F(ConfigRules, BothNoneLeavesEverythingEmptyButSensorRing) {
    // With both measurements N1, every item except item 3 must lose all leftovers: count, dimmed
    // and visible end at 0.
    SensorRecord record = sensor(2, "N1", "N1", "1.00");
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(result->notDefined, 0);
    for (int i = 0; i < kGuiItemCount; ++i) {
        // Item 3 is the one item written here, and sensorRing checks it.
        if (i == GUI_SENSOR) {
            continue;
        }
        const ConfigItem& entry = result->items[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry.count, 0) << "item " << i;
        EXPECT_EQ(entry.dimmed, 0) << "item " << i;
        EXPECT_EQ(entry.visible, 0) << "item " << i;
    }
    EXPECT_EQ(sensorRing(), 1);
}

// --- Two-channel pairs ------------------------------------------------------

struct PairCase {
    const char* name;
    int rs232Version;
    const char* m1;
    const char* m2;
    Codes functions;
    // True when the shared codes are expected in the GUI_VIMBO item instead of GUI_REMOTE.
    bool geometry;
};

void PrintTo(const PairCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRulesPairs : public ConfigRules, public ::testing::WithParamInterface<PairCase> {};

TEST_P(ConfigRulesPairs, SharedRemoteCodes) {
    const PairCase& c = GetParam();
    SensorRecord record = sensor(c.rs232Version, c.m1, c.m2, "1.00", c.functions);
    ASSERT_EQ(run(record), 0);
    const GuiItemNumber shown = c.geometry ? GUI_VIMBO : GUI_REMOTE;
    EXPECT_EQ(out(shown).visible, 1);
    EXPECT_EQ(out(shown).dimmed, 0);
    // Both kinds of pair, in either generation, expect the same two values.
    EXPECT_EQ(values(out(shown)), (Values{0x01, 0x41}));
    // For a geometry pair the remote item must be fully cleared, not just hidden.
    if (c.geometry) {
        EXPECT_EQ(out(GUI_REMOTE).visible, 0);
        EXPECT_EQ(out(GUI_REMOTE).dimmed, 0);
        EXPECT_EQ(out(GUI_REMOTE).count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ConfigRulesPairs,
    ::testing::Values(PairCase{"SpreadSpreadGen3", 2, "S1", "S1", {}, false},
                      PairCase{"SpreadSpreadXtGen4", 3, "S1", "S2", {"S1", "S2"}, false},
                      PairCase{"GeometryPairGen3", 2, "X1", "X1", {}, true},
                      PairCase{"GeometrySingleGen4", 3, "X3", "N1", {"X3"}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Generation-4 function lists --------------------------------------------

struct FunctionCase {
    const char* name;
    const char* m1;
    const char* m2;
    Codes functions;
    Codes measure1;
    Codes measure2;
    int dimmed2;
    int sensor;
};

void PrintTo(const FunctionCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRulesFunctions : public ConfigRules,
                             public ::testing::WithParamInterface<FunctionCase> {};

TEST_P(ConfigRulesFunctions, MeasureRingsFromFunctionList) {
    const FunctionCase& c = GetParam();
    // rs232Version 3 is generation 4, where the rings follow the record's function list.
    SensorRecord record = sensor(3, c.m1, c.m2, "1.00", c.functions);
    ASSERT_EQ(run(record), 0);
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), c.measure1);
    EXPECT_EQ(codes(out(GUI_MEASURE_2)), c.measure2);
    EXPECT_EQ(out(GUI_MEASURE_1).dimmed, 0);
    EXPECT_EQ(out(GUI_MEASURE_2).dimmed, c.dimmed2);
    EXPECT_EQ(sensorRing(), c.sensor);
}

// SpreadVimbo: functions S1 and R2 give S1, R2 and a trailing N1 in both rings. DepthOnly gives D1
// in ring 1 and only N1, dimmed, in ring 2. GeometryOnly gives X1 in both rings and no N1.
INSTANTIATE_TEST_SUITE_P(
    Functions, ConfigRulesFunctions,
    ::testing::Values(
        FunctionCase{
            "SpreadVimbo", "S1", "R2", {"S1", "R2"}, {"S1", "R2", "N1"}, {"S1", "R2", "N1"}, 0, 2},
        FunctionCase{"GeometryOnly", "X1", "N1", {"X1"}, {"X1"}, {"X1"}, 0, 1},
        FunctionCase{"DepthOnly", "D1", "N1", {"D1"}, {"D1"}, {"N1"}, 1, 1},
        FunctionCase{"ThreeFunctions",
                     "H1",
                     "D2",
                     {"H1", "D2", "E1"},
                     {"H1", "D2", "E1", "N1"},
                     {"H1", "D2", "E1", "N1"},
                     0,
                     2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigRules, FunctionListIsNeverReadPastItsEnd) {
    FunctionList list;
    // A count of 200, which is more than the arrays hold, while every slot really holds D1.
    list.functionCount = 200;
    list.functionType.fill('D');
    list.functionVariant.fill('1');
    SensorTypeConfig& config = *result;
    // Called directly, without run, on the fixture's fresh description.
    setSensorTypes(list, config);
    // The ring stops at MAX_FUNCTIONS codes and then appends N1, so it has MAX_FUNCTIONS + 1
    // entries.
    EXPECT_EQ(item(config, GUI_MEASURE_1).count, MAX_FUNCTIONS + 1);
    EXPECT_EQ(textOf(item(config, GUI_MEASURE_1).entries[MAX_FUNCTIONS].code), "N1");
}

// --- Failures ---------------------------------------------------------------

struct FailureCase {
    const char* name;
    int rs232Version;
    const char* m1;
    const char* m2;
    const char* swVersion;
    // Expected return value, which is also the expected error type: 1 for an unknown sensor type
    // and 2 for a missing configuration.
    int result;
    const char* description;
    const char* action;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRulesFailures : public ConfigRules,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigRulesFailures, RecordsTheError) {
    const FailureCase& c = GetParam();
    SensorRecord record = sensor(c.rs232Version, c.m1, c.m2, c.swVersion);
    EXPECT_EQ(run(record), c.result);
    // Every failure is recorded in group 256.
    expectError(256, c.result, c.description, c.action);
    EXPECT_TRUE(popups.popups().empty());
}

// The action names the measurement that failed: D1 with V1 reports V1. A known letter with an
// unknown variant, D4, counts as an unknown sensor type.
INSTANTIATE_TEST_SUITE_P(
    Failures, ConfigRulesFailures,
    ::testing::Values(
        FailureCase{"VelocityGen4", 3, "V1", "N1", "1.00", 2, "Did not find configuration",
                    "Sensor type: V1\nConfig version: CV4"},
        FailureCase{"AngleGen3", 2, "P1", "N1", "1.00", 2, "Did not find configuration",
                    "Sensor type: P1\nConfig version: CV3"},
        FailureCase{"SpreadGen2", 1, "S1", "N1", "1.00", 2, "Did not find configuration",
                    "Sensor type: S1\nConfig version: CV2"},
        FailureCase{"SecondMeasurement", 2, "D1", "V1", "1.00", 2, "Did not find configuration",
                    "Sensor type: V1\nConfig version: CV3"},
        FailureCase{"MarkOneInGen4", 3, "J1", "N1", "1.00", 2, "Did not find configuration",
                    "Sensor type: J1\nConfig version: CV4"},
        FailureCase{"UnknownFirst", 2, "L1", "N1", "1.00", 1, "Did not find sensor type",
                    "Type: L1"},
        FailureCase{"UnknownSecond", 2, "D1", "Q1", "1.00", 1, "Did not find sensor type",
                    "Type: Q1"},
        FailureCase{"UnknownVariant", 3, "D4", "N1", "1.00", 1, "Did not find sensor type",
                    "Type: D4"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Symmetry prototype -----------------------------------------------------

TEST_F(ConfigRules, SymmetryPrototypeIsRewrittenToGeometry) {
    // Generation 3 with S1/N1 and software text "SYM_1"; the serial number, channel and option
    // byte are set so the test can see which fields the rewrite replaces.
    SensorRecord record = sensor(2, "S1", "N1", "SYM_1");
    record.serialNumber = 4711;
    record.measurement[0].channel = 9;
    record.optionByte = 0xC3;
    // The call returns -1 after it rewrites the record.
    ASSERT_EQ(run(record), -1);

    const auto shown = popups.popups();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].title, "INFORMATION");
    EXPECT_EQ(shown[0].text, "GEOMETRY PROTOTYPE SENSOR DETECTED\n\nThis sensor must be "
                             "re-configured.\nPlease press button PROGRAM SENSOR.\n\n");

    // Both measurements become X1 on channels 1 and 3. The option byte and both measurement
    // options become 0x28, while the serial number and version text stay.
    EXPECT_EQ(codeOf(record.measurement[0]), "X1");
    EXPECT_EQ(codeOf(record.measurement[1]), "X1");
    EXPECT_EQ(record.measurement[0].channel, 1);
    EXPECT_EQ(record.measurement[1].channel, 3);
    EXPECT_EQ(record.optionByte, 0x28);
    EXPECT_EQ(record.measurement[0].option, 0x28);
    EXPECT_EQ(record.measurement[1].option, 0x28);
    EXPECT_EQ(record.serialNumber, 4711);
    EXPECT_EQ(textOf(record.swVersion), "SYM_1");

    EXPECT_EQ(codes(out(GUI_MEASURE_1)), (Codes{"X1"}));
    EXPECT_EQ(codes(out(GUI_MEASURE_2)), (Codes{"X1"}));
    EXPECT_EQ(values(out(GUI_VIMBO)), (Values{0x01, 0x41}));
    EXPECT_EQ(out(GUI_REMOTE).visible, 0);
    EXPECT_EQ(sensorRing(), 2) << "the rewritten record has two measurements";
    EXPECT_NE(debugLogText().find("Symmetry prototype detected !\n"), std::string::npos);
}

// Where two descriptions differ, the name of the first differing item and field.
std::string firstDifference(const SensorTypeConfig& a, const SensorTypeConfig& b) {
    for (int n = 0; n < kGuiItemCount; ++n) {
        const ConfigItem& x = a.items[static_cast<std::size_t>(n)];
        const ConfigItem& y = b.items[static_cast<std::size_t>(n)];
        const std::string at = "item " + std::to_string(n) + ": ";
        // Visibility is checked first, then the range, then the entries, and the first item that
        // differs is reported.
        if (x.visible != y.visible || x.dimmed != y.dimmed) {
            return at + "visible/dimmed";
        }
        if (x.minimum != y.minimum || x.maximum != y.maximum) {
            return at + "range";
        }
        if (x.count != y.count || codes(x) != codes(y) || values(x) != values(y)) {
            return at + "entries";
        }
    }
    // An empty string means the two descriptions are the same.
    return a.notDefined == b.notDefined ? "" : "notDefined";
}

// Once rewritten, the prototype is judged as a geometry pair in both
// measurements: the second measurement's screen is the geometry screen too,
// not the screen of the type it was read with.
TEST_F(ConfigRules, SymmetryPrototypeJudgesBothMeasurementsAsGeometry) {
    // Whatever the second measurement was read as, the result must match a genuine X1/X1 record
    // with the same version.
    for (const char* second : {"N1", "D1", "R1"}) {
        SCOPED_TRACE(second);
        SensorRecord geometry = sensor(2, "X1", "X1", "SYM_1");
        ASSERT_EQ(run(geometry), 0);
        // Copied before the second run overwrites the fixture's description.
        const SensorTypeConfig expected = *result;

        SensorRecord prototype = sensor(2, "S1", second, "SYM_1");
        ASSERT_EQ(run(prototype), -1);
        EXPECT_EQ(firstDifference(*result, expected), "");
        EXPECT_EQ(out(GUI_MEASURE_2).dimmed, 0);
        EXPECT_EQ(out(GUI_CHANNEL_2).dimmed, 0);
        EXPECT_EQ(out(GUI_CHANNEL_2).minimum, out(GUI_CHANNEL_1).minimum);
        EXPECT_EQ(out(GUI_CHANNEL_2).maximum, out(GUI_CHANNEL_1).maximum);
        EXPECT_EQ(values(out(GUI_VIMBO)), (Values{0x01, 0x41}));
    }
}

TEST_F(ConfigRules, GeometryPairWithSymmetryVersionIsLeftAlone) {
    // Already a geometry pair: no rewrite and no box, and channels and option byte stay.
    SensorRecord record = sensor(2, "X1", "X1", "SYM_1");
    record.measurement[0].channel = 5;
    record.measurement[1].channel = 6;
    record.optionByte = 0x41;
    const SensorRecord before = record;
    ASSERT_EQ(run(record), 0);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_TRUE(sameSettings(record, before));
    EXPECT_EQ(codes(out(GUI_MEASURE_1)), (Codes{"X1"}));
    EXPECT_EQ(codes(out(GUI_MEASURE_2)), (Codes{"X1"}));
}

// A spread pair needs no new settings, but is judged as the geometry pair.
TEST_F(ConfigRules, SpreadPairWithSymmetryVersionBecomesGeometryWithoutBox) {
    // Only the codes change to X1; the channels 2 and 7 are kept and the call returns 0.
    SensorRecord record = sensor(2, "S1", "S1", "SYM_1");
    record.measurement[0].channel = 2;
    record.measurement[1].channel = 7;
    ASSERT_EQ(run(record), 0);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(codeOf(record.measurement[0]), "X1");
    EXPECT_EQ(codeOf(record.measurement[1]), "X1");
    EXPECT_EQ(record.measurement[0].channel, 2);
    EXPECT_EQ(record.measurement[1].channel, 7);
    EXPECT_EQ(values(out(GUI_VIMBO)), (Values{0x01, 0x41}));
}

TEST_F(ConfigRules, SymmetryPrototypeWithoutDefaultsReportsIt) {
    // With D2 as the second measurement, no default settings are found: the call returns 1, shows
    // the information box and then a message box, and records error type 3.
    SensorRecord record = sensor(2, "S1", "D2", "SYM_1");
    EXPECT_EQ(run(record), 1);
    const auto shown = popups.popups();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "INFORMATION");
    EXPECT_EQ(shown[1].title, "MESSAGE");
    expectError(256, 3, "Did not find default settings", "Type#1: X1\nType#2: X2");
}

TEST_F(ConfigRules, SymmetryOnlyInGeneration3) {
    // Generation 4 leaves the S1 record alone.
    SensorRecord record = sensor(3, "S1", "N1", "SYM_1", {"S1"});
    ASSERT_EQ(run(record), 0);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(codeOf(record.measurement[0]), "S1");
    // The version match is case-sensitive, so "sym_1" is not detected. R1/D1 gives 3, while an
    // existing X1 measurement gives 0.
    EXPECT_EQ(checkIfSymmetry(sensor(2, "S1", "N1", "sym_1")), 0);
    EXPECT_EQ(checkIfSymmetry(sensor(2, "R1", "D1", "SYM_1")), 3);
    EXPECT_EQ(checkIfSymmetry(sensor(2, "X1", "N1", "SYM_1")), 0);
}

// --- Detectors and their log ------------------------------------------------

TEST_F(ConfigRules, DetectorsLogVersionAndFinding) {
    // A detector that applies logs the parsed version with six decimals, then its finding.
    EXPECT_EQ(checkIfRvSensorV204(sensor(1, "D1", "N1", "2.04")), 1);
    EXPECT_EQ(debugLogText(), "Double : 2.040000\nRvSensorV204 detected !\n");

    debugClearLog();
    EXPECT_EQ(checkIfHeightDepthMk1(sensor(2, "H1", "D1", "0.03")), 1);
    // Height/Depth returns 1 for H1/D1 at 0.03 and 2 for D3/N1 at 0.069, each with its own log
    // line.
    EXPECT_EQ(checkIfHeightDepthMk1(sensor(2, "D3", "N1", "0.069")), 2);
    EXPECT_EQ(checkIfTwinSpreadMk1(sensor(2, "R1", "N1", "0.7")), 2);
    EXPECT_EQ(debugLogText(), "Double : 0.030000\nHeight/Depth 300M MK1 detected !\n"
                              "Double : 0.069000\nHeight/Depth MK1 detected !\n"
                              "Double : 0.700000\nTwin Spread MK1 detected !\n");

    debugClearLog();
    // A version that does not parse is logged as text, and the detector returns 0.
    EXPECT_EQ(checkIfHeightDepthMk1(sensor(2, "H1", "D1", "V0.03")), 0);
    EXPECT_EQ(checkIfTwinSpreadMk1(sensor(2, "S1", "N1", "1e999")), 0);
    EXPECT_EQ(debugLogText(), "SW version : V0.03\nSW version : 1e999\n");

    debugClearLog();
    // Wrong generation or wrong type: the detector returns 0 before reading the version.
    EXPECT_EQ(checkIfRvSensorV204(sensor(2, "D1", "N1", "2.04")), 0);
    EXPECT_EQ(checkIfHeightDepthMk1(sensor(2, "T1", "N1", "0.03")), 0);
    EXPECT_EQ(checkIfTwinSpreadMk1(sensor(2, "S2", "N1", "0.7")), 0);
    EXPECT_EQ(checkIfHeightDepthMk1(sensor(3, "H1", "D1", "0.03")), 0);
    EXPECT_EQ(checkIfTwinSpreadMk1(sensor(1, "S1", "S1", "0.7")), 0);
    EXPECT_EQ(debugLogText(), "") << "detectors that do not apply convert nothing";
}

// A locale whose decimal separator is a comma, made for this test with
// localedef (package locales) in a temporary folder that LOCPATH names, so
// that the test does not depend on the locales a machine has installed.
class CommaLocale {
public:
    // The locale is built into the temporary folder, and LOCPATH is pointed there, so setlocale
    // can find it by kName.
    CommaLocale() {
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + (dir_.path() / kName).string() + "' >/dev/null 2>&1";
        // made_ is true only when localedef exits with status 0; the test checks it before relying
        // on the locale.
        made_ = std::system(command.c_str()) == 0;
        // The old LOCPATH is kept so the destructor can put it back; without one, the destructor
        // removes the variable.
        if (const char* old = std::getenv("LOCPATH")) {
            previous_ = old;
            hadPrevious_ = true;
        }
        setenv("LOCPATH", dir_.path().c_str(), 1);
    }
    ~CommaLocale() {
        if (hadPrevious_) {
            setenv("LOCPATH", previous_.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }
    // Not copyable, so only one object restores LOCPATH, and only once.
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;
    bool made() const { return made_; }
    static constexpr const char* kName = "de_DE.UTF-8";

private:
    // Declared first, so the folder exists before the constructor body uses its path.
    TempDir dir_;
    bool made_ = false;
    std::string previous_;
    bool hadPrevious_ = false;
};

TEST_F(ConfigRules, VersionIgnoresTheDecimalCommaOfTheLocale) {
    const CommaLocale comma;
    ASSERT_TRUE(comma.made()) << "localedef could not build " << CommaLocale::kName
                              << " (scripts/install-deps installs the package locales)";
    // Copied into a string, since a later setlocale call may overwrite the text that the pointer
    // refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_NE(std::setlocale(LC_NUMERIC, CommaLocale::kName), nullptr);
    // Read while the comma locale is active, to prove that the locale really uses a comma.
    const std::string decimalPoint = std::localeconv()->decimal_point;
    const int model = checkIfHeightDepthMk1(sensor(2, "H1", "D1", "0.05"));
    const std::string log = debugLogText();
    // The old locale is restored before any assertion, so a failure cannot leave the comma locale
    // active for later tests.
    std::setlocale(LC_NUMERIC, previous.c_str());
    ASSERT_EQ(decimalPoint, ",") << "the locale must write numbers with a comma";
    EXPECT_EQ(model, 2);
    // Both the parse and the log must use a dot, so 0.05 still gives model 2.
    EXPECT_EQ(log, "Double : 0.050000\nHeight/Depth MK1 detected !\n");
}

} // namespace
