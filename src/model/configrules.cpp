/*
 * Builds the editing screen for a sensor record. It copies the screen of each measurement's type
 * code from the type table into two work screens, applies the hardware-generation rules in a fixed
 * order, merges the two screens into `result`, and then fills the Sensor ring and, on generation
 * 4, the Measure rings. The record's configuration version indexes both the type table's `config`
 * array and the error texts. Every rule reads the record; only the symmetry prototype rule writes
 * to it, and `getSensorTypeConfig` reports that write by returning -1, so the caller can store the
 * rewritten record.
 */
#include "model/configrules.h"

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "model/defaults.h"
#include "model/generations.h"
#include "model/screenedit.h"
#include "model/softwareversion.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"

#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Every error record this file writes names this function, including those from the helpers.
constexpr std::string_view kFunctionText = "getSensorTypeConfig()";
// Software version text that marks the symmetry prototype; it is compared whole, so any other text
// is not a match.
constexpr std::string_view kSymmetryVersion = "SYM_1";

// Version bounds of the hardware generations told apart by software version.
constexpr double RV_SENSOR_V204 = 2.04;
// The bounds below are exclusive. For example, a Height/Depth version of exactly 0.07 or 0.0 is
// not MK1.
constexpr double HEIGHT_DEPTH_MK1_LOW = 0.0;
constexpr double HEIGHT_DEPTH_300M_MK1_HIGH = 0.04;
constexpr double HEIGHT_DEPTH_MK1_HIGH = 0.07;
constexpr double TWIN_SPREAD_MK1_LOW = 0.6;
constexpr double TWIN_SPREAD_MK1_HIGH = 0.8;

// A measurement #2 channel of 255 marks a Height/Depth sensor of a later make.
constexpr std::uint8_t NO_SECOND_CHANNEL = 255;

// Index of configuration version CV3; setSensorTypeConfigError's name table puts "CV3" at this
// same index.
constexpr int CV3 = 1;

// ---------------------------------------------------------------------------
// Type codes of the record

bool isCode(const Measurement& m, char type, int variant) {
    return m.type == type && m.variant == variant;
}

// Only the type is compared, so a NONE code matches whatever its variant is.
bool isNone(const Measurement& m) {
    return m.type == NONE;
}

const Measurement& measurement1(const SensorRecord& record) {
    return record.measurement[0];
}

const Measurement& measurement2(const SensorRecord& record) {
    return record.measurement[1];
}

// The result indexes the screen table's `config` array, so every screen lookup in this file
// depends on it.
int configVersionOf(const SensorRecord& record) {
    return getConfigVersion(record.rs232Version);
}

// ---------------------------------------------------------------------------
// Editing screens

// Dimming and choices of a ring whose visibility stays as it is.
void setChoices(ConfigItem& ring, bool dimmed, std::initializer_list<std::uint8_t> values) {
    ring.dimmed = dimmed ? 1 : 0;
    setValues(ring, values);
}

// Unlike setChoices, this also sets visibility, so it can show or hide a ring.
void setRing(ConfigItem& ring, bool visible, bool dimmed,
             std::initializer_list<std::uint8_t> values) {
    ring.visible = visible ? 1 : 0;
    setChoices(ring, dimmed, values);
}

void setDimmed(ConfigItem& ring, bool dimmed) {
    ring.dimmed = dimmed ? 1 : 0;
}

// Copies the screen of a type code for this configuration version into
// `screen`; 1 when the code is not in the table, 2 (error recorded) when the
// type has no screen in this version.
int copyScreen(char type, int variant, int configVersion, SensorTypeConfig& screen) {
    // The list index is written only when the code is found; -1 is never used as an index, because
    // a failed lookup returns first.
    int index = -1;
    if (getSensorTypeListIndex(type, variant, index) != 0) {
        return 1;
    }
    // The screen is chosen first by type code and then by configuration version.
    const SensorTypeConfig& found = sensorTypeTable()[static_cast<std::size_t>(index)]
                                        .config[static_cast<std::size_t>(configVersion)];
    // A type may be listed in the table and still have no screen for this version; that is status
    // 2, not 1.
    if (found.notDefined != 0) {
        return setSensorTypeConfigError(kFunctionText, type, variant, configVersion);
    }
    // The whole screen is copied, so the caller's work screen holds nothing from before.
    screen = found;
    return 0;
}

// The screen of a measurement of the record. An unknown type code is
// recorded too, since the callers show the error record on any failure.
int copyMeasurementScreen(const Measurement& m, int configVersion, SensorTypeConfig& screen) {
    const int status = copyScreen(m.type, m.variant, configVersion, screen);
    // Status 2 has already been recorded by copyScreen, so only the not-found case is recorded
    // here.
    if (status == 1) {
        std::array<char, 32> action{};
        std::snprintf(action.data(), action.size(), "Type: %c%d", m.type, m.variant);
        errorFill({ERROR_GROUP_SENSOR_TYPES, 1, 1, 0, kFunctionText, "Did not find sensor type",
                   action.data()});
    }
    return status;
}

// The screen of a hardware generation (J1, K1, U1, X1) that replaces
// configuration #1; any failure is reported as a missing configuration.
int copyHardwareScreen(char type, int configVersion, SensorTypeConfig& screen) {
    // Hardware screens are always looked up with variant 1.
    if (copyScreen(type, 1, configVersion, screen) != 0) {
        return setSensorTypeConfigError(kFunctionText, type, 1, configVersion);
    }
    return 0;
}

// Called right after a hardware screen replaces work.first. Putting the Measure rings into
// `result` early, and setting measureRingsSet, keeps mergeDual from overwriting their lists later;
// mergeDual still sets their dimming.
void copyMeasureRings(const SensorTypeConfig& from, SensorTypeConfig& to) {
    item(to, GUI_MEASURE_1) = item(from, GUI_MEASURE_1);
    item(to, GUI_MEASURE_2) = item(from, GUI_MEASURE_2);
}

// Holds the screens of measurement #1 and #2. Each hardware adjustment overwrites `first`, so when
// several of them match, the last one's screen is the one that is kept.
struct WorkScreens {
    SensorTypeConfig first;  // configuration #1
    SensorTypeConfig second; // configuration #2
};

// ---------------------------------------------------------------------------
// Hardware adjustments, in the order they are applied

// A generation-2 sensor with software 2.04 may be turned into any
// generation-2 type, the 1000 m depth included.
void adjustRvSensorV204(SensorTypeConfig& config1) {
    // Only configuration #1's Measure 1 ring changes. In a dual merge without hardware rings, that
    // ring becomes the result's Measure 1 list.
    ConfigItem& measure = item(config1, GUI_MEASURE_1);
    measure.dimmed = 0;
    setCodes(measure, {"D1", "D2", "D3", "T1", "C1", "B1", "W1"});
}

int adjustHeightDepthMk1(int model, const SensorRecord& record, int cv, WorkScreens& work,
                         SensorTypeConfig& result) {
    // checkIfHeightDepthMk1 returns 1 for the 300 m make and 2 otherwise, so any value other than
    // 1 selects the 600 m screen.
    const char type = model == 1 ? HEIGHT_DEPTH_300M_MK1 : HEIGHT_DEPTH_600M_MK1;
    if (const int status = copyHardwareScreen(type, cv, work.first); status != 0) {
        return status;
    }
    // The screen of measurement #1's own type is discarded at this point; the hardware screen
    // takes its place.
    copyMeasureRings(work.first, result);
    // A channel with no measurement behind it stays visible but dimmed.
    if (isNone(measurement1(record))) {
        setDimmed(item(work.first, GUI_CHANNEL_1), true);
    }
    if (isNone(measurement2(record))) {
        setDimmed(item(work.first, GUI_CHANNEL_2), true);
    }
    // A single Height measurement offers only LED choices 0 and 3 and ping choice 0.
    if (cv == CV3 && isCode(measurement1(record), HEIGHT, 1) && isNone(measurement2(record))) {
        setChoices(item(work.first, GUI_LED_CONTROL), false, {0, 3});
        setChoices(item(work.first, GUI_PING_CONTROL), false, {0});
    }
    return 0;
}

// Twin Spread MK1 with a Spread measurement: the Remote ring is offered. The Number and Listening
// Mode rings are either offered (when either measurement is Remote 1) or shown dimmed on both
// screens.
void twinSpreadWithSpread(const SensorRecord& record, WorkScreens& work) {
    SensorTypeConfig& config1 = work.first;
    if (isNone(measurement1(record))) {
        setDimmed(item(config1, GUI_CHANNEL_1), true);
    }
    if (isNone(measurement2(record))) {
        setDimmed(item(config1, GUI_CHANNEL_2), true);
    }
    // Shown and undimmed with two choices on configuration #1 only; in a dual merge, longerRing
    // picks this ring over a shorter one on configuration #2.
    setRing(item(config1, GUI_REMOTE), true, false, {0x00, 0x40});
    if (isCode(measurement1(record), REMOTE, 1) || isCode(measurement2(record), REMOTE, 1)) {
        setRing(item(config1, GUI_NUMBER), true, false, {0x00, 0x40, 0x80, 0xC0});
        setRing(item(config1, GUI_LISTENING_MODE), true, false, {0x00, 0x30});
        // Only visibility and dimming change on configuration #2, and its choices stay as copied.
        // The merge then keeps whichever Listening Mode ring has more entries.
        item(work.second, GUI_LISTENING_MODE).visible = 1;
        setDimmed(item(work.second, GUI_LISTENING_MODE), false);
    } else {
        // The Number ring keeps the choices it already has; it is only shown dimmed.
        for (SensorTypeConfig* config : {&work.first, &work.second}) {
            item(*config, GUI_NUMBER).visible = 1;
            setDimmed(item(*config, GUI_NUMBER), true);
        }
    }
}

// Remote-only Twin Spread: the measurement settings are dimmed and the remote-addressing rings are
// offered instead.
void twinSpreadRemoteOnly(SensorTypeConfig& config1) {
    setDimmed(item(config1, GUI_CHANNEL_1), true);
    setDimmed(item(config1, GUI_CHANNEL_2), true);
    ConfigItem& rate = item(config1, GUI_UPDATE_RATE);
    rate.dimmed = 1;
    // An empty update-rate ring leaves nothing to pick, on top of being dimmed.
    rate.count = 0;
    setChoices(item(config1, GUI_LED_CONTROL), true, {0, 3});
    setChoices(item(config1, GUI_PING_CONTROL), true, {0});
    // Shown but dimmed with no choices, so the remote code cannot be changed.
    setRing(item(config1, GUI_REMOTE), true, true, {});
    setRing(item(config1, GUI_NUMBER), true, false, {0x00, 0x40, 0x80, 0xC0});
    setRing(item(config1, GUI_LISTENING_MODE), true, false, {0x00, 0x30});
}

int adjustTwinSpreadMk1(const SensorRecord& record, int cv, WorkScreens& work,
                        SensorTypeConfig& result) {
    if (const int status = copyHardwareScreen(TWIN_SPREAD_MK1, cv, work.first); status != 0) {
        return status;
    }
    copyMeasureRings(work.first, result);
    // mergeDual leaves an information item undimmed unless both screens dim it, so both are dimmed
    // here.
    for (SensorTypeConfig* config : {&work.first, &work.second}) {
        setDimmed(item(*config, GUI_FPGA_FUNCTION), true);
        setDimmed(item(*config, GUI_FPGA_VERSION), true);
    }
    // The checker already requires CV3, so the branch depends on the measurement codes: Spread on
    // either measurement wins over Remote on measurement #1.
    if (cv == CV3 &&
        (isCode(measurement1(record), SPREAD, 1) || isCode(measurement2(record), SPREAD, 1))) {
        twinSpreadWithSpread(record, work);
    } else if (cv == CV3 && isCode(measurement1(record), REMOTE, 1)) {
        twinSpreadRemoteOnly(work.first);
    }
    return 0;
}

// Tells the user, rewrites the record to the geometry pair and gives it the
// default settings of that pair, so that the next programming stores them.
int reconfigureSymmetryPrototype(SensorRecord& record, Notices& notices) {
    // Both texts are fetched before anything is changed, so a failed lookup leaves the record
    // untouched.
    std::string title;
    std::string text;
    if (const int status = getStringItemText(STR_INFORMATION, title); status != 0) {
        return status;
    }
    if (const int status = getStringItemText(STR_GEOMETRY_PROTOTYPE, text); status != 0) {
        return status;
    }
    // The notice is queued before the defaults lookup, so it stays queued even when that lookup
    // fails.
    notices.push_back({title, text});
    // Only the types change; the variants stay as they were. On a defaults failure the record
    // keeps these new types but gets no defaults.
    record.measurement[0].type = GEOMETRY;
    record.measurement[1].type = GEOMETRY;
    // The defaults are built into a separate record and copied over only on success.
    SensorRecord withDefaults;
    if (const int status = setDefaultsItems(record, withDefaults, notices); status != 0) {
        // The defaults table only shows its own box; the caller shows the
        // error record next, which must not be a stale one.
        std::array<char, 64> action{};
        std::snprintf(action.data(), action.size(), "Type#1: %c%d\nType#2: %c%d",
                      record.measurement[0].type, record.measurement[0].variant,
                      record.measurement[1].type, record.measurement[1].variant);
        return errorReport(status, {ERROR_GROUP_SENSOR_TYPES, 3, status, 0, kFunctionText,
                                    "Did not find default settings", action.data()});
    }
    record = withDefaults;
    return 0;
}

// Symmetry prototype: a record that is neither a Spread pair nor a Geometry pair is rewritten and
// marked changed. Either way, both measurements become Geometry and share the Geometry hardware
// screen.
int adjustSymmetry(SensorRecord& record, int cv, bool& changed, WorkScreens& work,
                   SensorTypeConfig& result, Notices& notices) {
    const bool spreadPair =
        isCode(measurement1(record), SPREAD, 1) && isCode(measurement2(record), SPREAD, 1);
    const bool geometryPair =
        isCode(measurement1(record), GEOMETRY, 1) && isCode(measurement2(record), GEOMETRY, 1);
    // Example: Spread 1 with Remote 1 is neither pair, so the record is rewritten and `changed`
    // becomes true. Spread 1 with Spread 1 only has its types forced to Geometry below, and
    // `changed` stays false.
    if (cv == CV3 && !spreadPair && !geometryPair) {
        if (const int status = reconfigureSymmetryPrototype(record, notices); status != 0) {
            return status;
        }
        changed = true;
    }
    // This runs even for a Spread pair, so adjustTwoChannelPairs then sees two Geometry types and
    // applies the Vimbo rule.
    record.measurement[0].type = GEOMETRY;
    record.measurement[1].type = GEOMETRY;
    if (const int status = copyHardwareScreen(GEOMETRY, cv, work.first); status != 0) {
        return status;
    }
    // Both screens are identical, so the dual merge gives the same rings whichever one it picks.
    work.second = work.first;
    copyMeasureRings(work.first, result);
    return 0;
}

// Two channels of one kind share the remote code: "1 and 3" or "2 and 4".
void adjustTwoChannelPairs(const SensorRecord& record, WorkScreens& work) {
    // The record's types are read after any symmetry rewrite, because adjustSymmetry changes them
    // in place.
    const char type1 = measurement1(record).type;
    const char type2 = measurement2(record).type;
    if (type1 == SPREAD && type2 == SPREAD) {
        for (SensorTypeConfig* config : {&work.first, &work.second}) {
            setRing(item(*config, GUI_REMOTE), true, false, {0x01, 0x41});
        }
    }
    // Geometry with Geometry or with no second measurement offers the Vimbo ring in place of the
    // Remote ring, which is hidden and emptied on both screens.
    if (type1 == GEOMETRY && (type2 == GEOMETRY || type2 == NONE)) {
        for (SensorTypeConfig* config : {&work.first, &work.second}) {
            setRing(item(*config, GUI_VIMBO), true, false, {0x01, 0x41});
            setRing(item(*config, GUI_REMOTE), false, false, {});
        }
    }
}

// ---------------------------------------------------------------------------
// Merging the two screens

const ConfigItem& longerRing(const WorkScreens& work, GuiItemNumber number) {
    const ConfigItem& one = item(work.first, number);
    const ConfigItem& two = item(work.second, number);
    // A tie goes to configuration #1.
    return two.count > one.count ? two : one;
}

// Visibility and choices are not copied, only the limits and the dimming.
void copyChannel(const ConfigItem& from, ConfigItem& to) {
    to.dimmed = from.dimmed;
    to.minimum = from.minimum;
    to.maximum = from.maximum;
}

// Each result Measure ring takes its dimming, and its list unless hardware rings were set, from
// the Measure 1 ring of its own work screen. Result Channel 2 takes its values from configuration
// #2's Channel 1.
void mergeDual(const WorkScreens& work, bool measureRingsSet, SensorTypeConfig& result) {
    const ConfigItem& types1 = item(work.first, GUI_MEASURE_1);
    const ConfigItem& types2 = item(work.second, GUI_MEASURE_1);
    if (!measureRingsSet) {
        // Each Measure ring offers the type list of its own measurement.
        item(result, GUI_MEASURE_1) = types1;
        item(result, GUI_MEASURE_2) = types2;
    }
    item(result, GUI_MEASURE_1).dimmed = types1.dimmed;
    copyChannel(item(work.first, GUI_CHANNEL_1), item(result, GUI_CHANNEL_1));
    item(result, GUI_MEASURE_2).dimmed = types2.dimmed;
    copyChannel(item(work.second, GUI_CHANNEL_1), item(result, GUI_CHANNEL_2));
    // These rings are copied whole from whichever screen offers more entries.
    for (GuiItemNumber ring : {GUI_UPDATE_RATE, GUI_LED_CONTROL, GUI_PING_CONTROL, GUI_SHOW_CHANNEL,
                               GUI_REMOTE, GUI_VIMBO, GUI_NUMBER, GUI_LISTENING_MODE}) {
        item(result, ring) = longerRing(work, ring);
    }
    for (GuiItemNumber info : {GUI_SERIAL_NUMBER, GUI_SOFTWARE_VERSION, GUI_SENSOR_TEMPERATURE,
                               GUI_FPGA_FUNCTION, GUI_FPGA_VERSION, GUI_BATTERY_CAPACITY,
                               GUI_BATTERY_VOLTAGE, GUI_BATTERY_TEMPERATURE, GUI_BATTERY_TYPE}) {
        // Only the dimming is set for these items; their other fields keep what `result` already
        // held.
        const bool dimmedInBoth =
            item(work.first, info).dimmed != 0 && item(work.second, info).dimmed != 0;
        item(result, info).dimmed = dimmedInBoth ? 1 : 0;
    }
}

// Only present measurements count. With none present, `result` keeps the reset screen plus any
// Measure rings that a hardware adjustment copied in.
void merge(const SensorRecord& record, const WorkScreens& work, bool measureRingsSet,
           SensorTypeConfig& result) {
    const bool none1 = isNone(measurement1(record));
    const bool none2 = isNone(measurement2(record));
    if (!none1 && !none2) {
        mergeDual(work, measureRingsSet, result);
    } else if (!none1) {
        result = work.first;
    } else if (!none2) {
        // A screen copied whole also replaces any Measure rings that a hardware adjustment put
        // into `result`.
        result = work.second;
    }
}

void setSensorRing(const SensorRecord& record, SensorTypeConfig& result) {
    ConfigItem& sensor = item(result, GUI_SENSOR);
    bool dual = false;
    // Generations 3 and 4 are Dual when both measurements are present. Generation 2 is always
    // Single. Any other generation leaves the Sensor ring as it is.
    if (record.rs232Version == kRs232Generation3 || record.rs232Version == kRs232Generation4) {
        dual = !isNone(measurement1(record)) && !isNone(measurement2(record));
    } else if (record.rs232Version != kRs232Generation2) {
        return;
    }
    // The ring is cut down to one entry, so the user cannot pick the other mode.
    sensor.dimmed = 0;
    sensor.count = 1;
    RingEntry& entry = sensor.entries[0];
    setText(entry.label, dual ? "Dual" : "Single");
    entry.value = dual ? 2 : 1;
}

FunctionList functionListOf(const SensorRecord& record) {
    FunctionList list;
    list.functionCount = record.functionCount;
    list.functionType = record.functionType;
    list.functionVariant = record.functionVariant;
    return list;
}

// Writes a two-character code, type then variant digit. A NUL digit gives a one-character code
// holding just the type.
void setMeasureCode(ConfigItem& ring, int index, char type, char variantDigit) {
    const std::array<char, 2> code{type, variantDigit};
    setText(ring.entries[static_cast<std::size_t>(index)].code,
            std::string_view(code.data(), variantDigit == '\0' ? 1 : 2));
}

} // namespace

int setSensorTypeConfigError(std::string_view functionText, char type, int variant,
                             int configVersion) {
    // Index 0 is CV2, so the text for index 1 is "CV3", matching the CV3 constant above.
    static constexpr std::array<std::string_view, kConfigVersions> kNames{"CV2", "CV3", "CV4"};
    // A version outside the table is named "CV?" rather than read out of bounds.
    const std::string_view name = configVersion >= 0 && configVersion < kConfigVersions
                                      ? kNames[static_cast<std::size_t>(configVersion)]
                                      : std::string_view("CV?");
    std::array<char, 64> action{};
    std::snprintf(action.data(), action.size(), "Sensor type: %c%d\nConfig version: %.*s", type,
                  variant, static_cast<int>(name.size()), name.data());
    return errorReport(2, {ERROR_GROUP_SENSOR_TYPES, 2, 1, 0, functionText,
                           "Did not find configuration", action.data()});
}

// 1 only for configuration version index 0 with software version exactly 2.04; any other record
// gives 0.
int checkIfRvSensorV204(const SensorRecord& record) {
    if (configVersionOf(record) != 0) {
        return 0;
    }
    // The whole value is compared: 2.04 matches, and 2.041 does not.
    if (readVersion(record) == RV_SENSOR_V204) {
        printDebug("RvSensorV204 detected !");
        return 1;
    }
    return 0;
}

// 0 when the record is not MK1. Otherwise 1 for the 300 m make and 2 for the later depth. Requires
// CV3, a Height 1 or Depth 1-3 first measurement, and a second channel other than 255.
int checkIfHeightDepthMk1(const SensorRecord& record) {
    const Measurement& m1 = measurement1(record);
    const bool heightOrDepth = isCode(m1, HEIGHT, 1) || isCode(m1, DEPTH, 1) ||
                               isCode(m1, DEPTH, 2) || isCode(m1, DEPTH, 3);
    if (configVersionOf(record) != CV3 || !heightOrDepth) {
        return 0;
    }
    const double version = readVersion(record);
    if (version > HEIGHT_DEPTH_MK1_LOW && version < HEIGHT_DEPTH_MK1_HIGH &&
        measurement2(record).channel != NO_SECOND_CHANNEL) {
        // Example: 0.03 gives 1 and 0.05 gives 2. Both 0.04 and 0.069 give 2.
        if (version < HEIGHT_DEPTH_300M_MK1_HIGH) {
            printDebug("Height/Depth 300M MK1 detected !");
            return 1;
        }
        printDebug("Height/Depth MK1 detected !");
        return 2;
    }
    return 0;
}

// Returns 2 or 0; the caller only tests for nonzero.
int checkIfTwinSpreadMk1(const SensorRecord& record) {
    const Measurement& m1 = measurement1(record);
    if (configVersionOf(record) != CV3 || !(isCode(m1, SPREAD, 1) || isCode(m1, REMOTE, 1))) {
        return 0;
    }
    const double version = readVersion(record);
    // Example: 0.7 matches; 0.6 and 0.8 do not.
    if (version > TWIN_SPREAD_MK1_LOW && version < TWIN_SPREAD_MK1_HIGH) {
        printDebug("Twin Spread MK1 detected !");
        return 2;
    }
    return 0;
}

// Returns 3 or 0. A Geometry first measurement counts only when the second is Geometry 1 as well.
int checkIfSymmetry(const SensorRecord& record) {
    const Measurement& m1 = measurement1(record);
    const bool candidate = isCode(m1, SPREAD, 1) || isCode(m1, REMOTE, 1) ||
                           (isCode(m1, GEOMETRY, 1) && isCode(measurement2(record), GEOMETRY, 1));
    if (configVersionOf(record) != CV3 || !candidate) {
        return 0;
    }
    if (textOf(record.swVersion) == kSymmetryVersion) {
        printDebug("Symmetry prototype detected !");
        return 3;
    }
    return 0;
}

// Fills the Measure rings from the sensor's own function list instead of the type table. The count
// is capped at MAX_FUNCTIONS.
void setSensorTypes(FunctionList functionList, SensorTypeConfig& result) {
    const int n =
        functionList.functionCount < MAX_FUNCTIONS ? functionList.functionCount : MAX_FUNCTIONS;
    ConfigItem& sensor = item(result, GUI_SENSOR);
    ConfigItem& measure1 = item(result, GUI_MEASURE_1);
    ConfigItem& measure2 = item(result, GUI_MEASURE_2);
    const auto listCode = [&](ConfigItem& ring, int i) {
        const auto at = static_cast<std::size_t>(i);
        setMeasureCode(ring, i, functionList.functionType[at], functionList.functionVariant[at]);
    };
    sensor.dimmed = 0;
    measure1.dimmed = 0;
    // Example: three functions give both rings four entries, with the NONE code at index 3, so
    // either measurement can be switched off.
    if (n > 1) {
        measure2.dimmed = 0;
        for (ConfigItem* ring : {&measure1, &measure2}) {
            ring->count = n + 1;
            for (int i = 0; i < n; ++i) {
                listCode(*ring, i);
            }
            setMeasureCode(*ring, n, NONE, '1');
        }
    } else if (functionList.functionType[0] == GEOMETRY) {
        measure2.dimmed = 0;
        for (ConfigItem* ring : {&measure1, &measure2}) {
            ring->count = n;
            for (int i = 0; i < n; ++i) {
                listCode(*ring, i);
            }
        }
    } else {
        // Any other single-function sensor: Measure 2 is dimmed, and only entry 0 of it is
        // written, with the NONE code.
        measure2.dimmed = 1;
        measure1.count = n;
        measure2.count = n;
        for (int i = 0; i < n; ++i) {
            listCode(measure1, i);
        }
        setMeasureCode(measure2, 0, NONE, '1');
    }
}

// Returns -1 when the record was rewritten (symmetry prototype), 0 on success, and the failing
// status otherwise. On failure, `result` may already hold Measure rings from an adjustment.
int getSensorTypeConfig(SensorRecord& record, SensorTypeConfig& result, Notices& notices) {
    bool changed = false;
    const int cv = configVersionOf(record);
    // Items that the rules below do not fill stay empty, never stale.
    result = SensorTypeConfig{};
    // Marks the result as a defined screen, the opposite of the marker that copyScreen rejects.
    result.notDefined = 0;

    // Both measurements are looked up even when one of them is NONE, and either lookup failing
    // stops the build.
    WorkScreens work;
    if (const int status = copyMeasurementScreen(measurement1(record), cv, work.first);
        status != 0) {
        return status;
    }
    if (const int status = copyMeasurementScreen(measurement2(record), cv, work.second);
        status != 0) {
        return status;
    }

    bool measureRingsSet = false;
    // The adjustments run in a fixed order. Each later hardware screen overwrites work.first, and
    // the symmetry rule may rewrite the record before the pair rule reads it.
    if (checkIfRvSensorV204(record) == 1) {
        adjustRvSensorV204(work.first);
    }
    if (const int model = checkIfHeightDepthMk1(record); model != 0) {
        if (const int status = adjustHeightDepthMk1(model, record, cv, work, result); status != 0) {
            return status;
        }
        measureRingsSet = true;
    }
    if (checkIfTwinSpreadMk1(record) != 0) {
        if (const int status = adjustTwinSpreadMk1(record, cv, work, result); status != 0) {
            return status;
        }
        measureRingsSet = true;
    }
    if (checkIfSymmetry(record) != 0) {
        if (const int status = adjustSymmetry(record, cv, changed, work, result, notices);
            status != 0) {
            return status;
        }
        measureRingsSet = true;
    }
    // Runs after every adjustment, on the final types of the record.
    adjustTwoChannelPairs(record, work);

    merge(record, work, measureRingsSet, result);
    // Only generation 4 replaces the Measure rings with the sensor's function list, after the
    // merge, so this list wins over the table's.
    if (record.rs232Version == kRs232Generation4) {
        setSensorTypes(functionListOf(record), result);
    }
    // Runs last, so the Sensor ring is set from the record after any symmetry rewrite.
    setSensorRing(record, result);
    return changed ? -1 : 0;
}
