/*
 * Builds and answers lookups on one process-wide table of sensor types. initSensorTypes resets
 * every row of the static table to the undefined type, then copies the planned rows of kRows into
 * its leading rows in order. For each row it runs the builder of every configuration version that
 * has one, and finally hands the caller a pointer to the table. The lookups search only the first
 * sensorTypeCount rows, so they find nothing until initSensorTypes has run. A failed lookup is
 * recorded through errorReport, and its result is returned to the caller.
 */
#include "model/sensortypes.h"

#include "model/configscreens.h"
#include "model/generations.h"
#include "model/sensorrecord.h"
#include "reporting/errorrecord.h"

#include <cstdio>
#include <string_view>

namespace {

using Builder = void (*)(SensorTypeConfig&);

// One planned row: the type letter and variant the lookups match on, the shown name, and one
// builder per configuration version; a null builder leaves that version's config as resetRow left
// it, marked not defined.
struct RowPlan {
    char type;
    std::uint8_t variant;
    std::string_view name;
    std::array<Builder, kConfigVersions> builders; // CV2, CV3, CV4; nullptr = not defined
};

// Builders that take the configuration version, bound to it.
constexpr Builder qbTemperature1 = [](SensorTypeConfig& s) { configQbSensorTemperature(s, 1); };
constexpr Builder qbTemperature2 = [](SensorTypeConfig& s) { configQbSensorTemperature(s, 2); };
constexpr Builder qbSpread1 = [](SensorTypeConfig& s) { configQbSpread(s, 1); };
constexpr Builder qbSpread2 = [](SensorTypeConfig& s) { configQbSpread(s, 2); };
constexpr Builder qbRemote1 = [](SensorTypeConfig& s) { configQbRemote(s, 1); };
constexpr Builder qbRemote2 = [](SensorTypeConfig& s) { configQbRemote(s, 2); };
constexpr Builder qbHeight1 = [](SensorTypeConfig& s) { configQbHeight(s, 1); };
constexpr Builder qbHeight2 = [](SensorTypeConfig& s) { configQbHeight(s, 2); };
constexpr Builder qbGeometry1 = [](SensorTypeConfig& s) { configQbGeometry(s, 1); };
constexpr Builder qbGeometry2 = [](SensorTypeConfig& s) { configQbGeometry(s, 2); };
constexpr Builder qbGeometryDiff2 = [](SensorTypeConfig& s) { configQbGeometryDiff(s, 2); };
constexpr Builder qbHeightSE2 = [](SensorTypeConfig& s) { configQbHeightSE(s, 2); };

// Row order fixes the indices used by the ...ByIndex functions, so inserting a row shifts every
// later index; a repeated type/variant pair is never found by type, since the search returns the
// first match; the array must not hold more rows than SensorTypeTable, which initSensorTypes fills
// by sensorTypeCount.
constexpr std::array<RowPlan, 23> kRows{{
    {DEPTH, 1, "Depth 300m", {configRvSensorDepth, configQbSensorDepth, configQbSensorDepth}},
    {DEPTH, 2, "Depth 600m", {configRvSensorDepth, configQbSensorDepth, configQbSensorDepth}},
    {DEPTH, 3, "Depth 1000m", {configRvSensorDepth, configQbSensorDepth, configQbSensorDepth}},
    {TEMPERATURE, 1, "Temperature", {configRvSensorTemperature, qbTemperature1, qbTemperature2}},
    {CATCH,
     1,
     "Catch",
     {configRvSensorCatch_BottomContact, configQbSensorCatch_BottomContact,
      configQbSensorCatch_BottomContact}},
    {BOTTOM_CONTACT,
     1,
     "Bottom Contact",
     {configRvSensorCatch_BottomContact, configQbSensorCatch_BottomContact,
      configQbSensorCatch_BottomContact}},
    {CATCH_KD318,
     1,
     "Catch KD318",
     {configRvSensorKD318, configQbSensorKD318, configQbSensorKD318}},
    {SPREAD, 1, "Spread", {nullptr, qbSpread1, qbSpread2}},
    {SPREAD, 2, "Spread XT", {nullptr, nullptr, qbSpread2}},
    {REMOTE, 1, "Remote", {nullptr, qbRemote1, qbRemote2}},
    {HEIGHT, 1, "Height", {nullptr, qbHeight1, qbHeight2}},
    {VELOCITY, 1, "Current Speed", {nullptr, nullptr, nullptr}},
    {ANGLE, 1, "Current Angle", {nullptr, nullptr, nullptr}},
    {NONE, 1, "None", {configNone, configNone, configNone}},
    {SPREAD_DEPTH_MK1, 1, "Spread/Depth", {nullptr, configQbSpreadDepthMk1, nullptr}},
    {HEIGHT_DEPTH_300M_MK1, 1, "Height/Depth 300m", {nullptr, configQbHeightDepth300mMk1, nullptr}},
    {HEIGHT_DEPTH_600M_MK1, 1, "Height/Depth 600m", {nullptr, configQbHeightDepthMk1, nullptr}},
    {TWIN_SPREAD_MK1, 1, "Twin Spread", {nullptr, configQbTwinSpreadMk1, nullptr}},
    {GEOMETRY, 1, "Geometry", {nullptr, qbGeometry1, qbGeometry2}},
    {GEOMETRY, 2, "Geometry XT", {nullptr, nullptr, qbGeometry2}},
    {REMOTE, 2, "Vimbo", {nullptr, nullptr, qbRemote2}},
    {GEOMETRY, 3, "Geometry DF", {nullptr, nullptr, qbGeometryDiff2}},
    {HEIGHT_SE, 1, "Height S.E.", {nullptr, nullptr, qbHeightSE2}},
}};

// Shared state of every function below: the rows, and how many leading rows are in use; rows at
// and beyond the count keep the undefined reset.
SensorTypeTable sensorTypes;
int sensorTypeCount = 0;

// Returns a row to its unused form: type UNDEFINED (tied to kUnusedTypeRow by the static_assert
// below), variant 1, name "Undefined", every configuration version marked not defined.
void resetRow(SensorType& row) {
    row.type = UNDEFINED;
    row.variant = 1;
    setText(row.name, "Undefined");
    for (SensorTypeConfig& config : row.config) {
        config.notDefined = 1;
        // Cleared too, so that building the table again gives the same table.
        for (ConfigItem& item : config.items) {
            item = ConfigItem{};
        }
    }
}

// Valid indices are 0 to sensorTypeCount - 1; with 23 rows, 22 passes while 23 and -1 fail.
bool inUse(int index) {
    return index >= 0 && index < sensorTypeCount;
}

static_assert(UNDEFINED == kUnusedTypeRow, "unused rows carry the undefined type code");

std::string codeText(const SensorType& row) {
    return typeRowCode(row);
}

// Action text of a failed lookup, e.g. type 'D' with variant 4 gives "Type: D4"; snprintf cuts
// anything beyond the 32-byte buffer.
std::string typeAction(char type, int variant) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "Type: %c%d", type, variant);
    return text.data();
}

// Records the failure in group ERROR_GROUP_SENSOR_TYPES and returns what errorReport returns,
// which the getters pass on unchanged.
int lookupFailed(std::string_view function, std::string_view action) {
    return errorReport(
        1, {ERROR_GROUP_SENSOR_TYPES, 1, 1, 0, function, "Did not find sensor type", action});
}

} // namespace

// Safe to call again: the count is zeroed and every row reset before building, so rows never stack
// up. Always returns 0.
int initSensorTypes(SensorTypeTable*& table) {
    sensorTypeCount = 0;
    for (SensorType& row : sensorTypes) {
        resetRow(row);
    }
    for (const RowPlan& plan : kRows) {
        SensorType& row = sensorTypes[static_cast<std::size_t>(sensorTypeCount)];
        row.type = plan.type;
        row.variant = plan.variant;
        setText(row.name, plan.name);
        // Version index 0, 1, 2 stands for CV2, CV3, CV4, and each builder writes only its own
        // row.config[version].
        for (std::size_t version = 0; version < plan.builders.size(); ++version) {
            if (plan.builders[version] != nullptr) {
                plan.builders[version](row.config[version]);
            }
        }
        ++sensorTypeCount;
    }
    table = &sensorTypes;
    return 0;
}

int getSensorTypeListSize() {
    return sensorTypeCount;
}

// Linear search of the used rows, first match wins; a miss sets index to -1 and returns 1 without
// any error record, which only the getters below add.
int getSensorTypeListIndex(char type, int variant, int& index) {
    for (int i = 0; i < sensorTypeCount; ++i) {
        const SensorType& row = sensorTypes[static_cast<std::size_t>(i)];
        if (row.type == type && row.variant == variant) {
            index = i;
            return 0;
        }
    }
    index = -1;
    return 1;
}

int getSensorName(char type, int variant, std::string& name) {
    int index = -1;
    if (getSensorTypeListIndex(type, variant, index) != 0) {
        return lookupFailed("getSensorName()", typeAction(type, variant));
    }
    name = textOf(sensorTypes[static_cast<std::size_t>(index)].name);
    return 0;
}

int getSensorNameByIndex(int index, std::string& name) {
    if (!inUse(index)) {
        return lookupFailed("getSensorNameByIndex()", "");
    }
    name = textOf(sensorTypes[static_cast<std::size_t>(index)].name);
    return 0;
}

int getSensorType(char type, int variant, std::string& code) {
    int index = -1;
    if (getSensorTypeListIndex(type, variant, index) != 0) {
        return lookupFailed("getSensorType()", typeAction(type, variant));
    }
    code = codeText(sensorTypes[static_cast<std::size_t>(index)]);
    return 0;
}

int getSensorTypeByIndex(int index, std::string& code) {
    if (!inUse(index)) {
        return lookupFailed("getSensorType()", "");
    }
    code = codeText(sensorTypes[static_cast<std::size_t>(index)]);
    return 0;
}

// A generation unknown to generationByVersion yields configuration version 0.
int getConfigVersion(int rs232Version) {
    const auto generation = generationByVersion(rs232Version);
    return generation ? generation->configVersion : 0;
}

const SensorTypeTable& sensorTypeTable() {
    return sensorTypes;
}
