/*
 * Checks the sensor type table built by initSensorTypes and the lookups that read it by code, by
 * name and by index. Before each test the fixture rebuilds the table, resets the error record and
 * then plants a marker error whose function is "marker()". A test can therefore tell a lookup that
 * recorded nothing from one that wrote its own error. The table holds 23 counted rows plus a spare
 * "Q1 Undefined" row beyond the count, which no lookup finds. The last test maps the sentence
 * generation to a config version.
 */
#include "model/sensortypes.h"

#include "reporting/errorrecord.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class SensorTypes : public ::testing::Test {
protected:
    void SetUp() override {
        // The table's address comes back through the out parameter; the first test checks it is
        // the same table sensorTypeTable() gives.
        ASSERT_EQ(initSensorTypes(table), 0);
        errorReset();
        // The marker is set after the reset, so errorGetFunction() still reads "marker()" only if
        // no lookup since then wrote to the error record.
        errorSetType(1, 9, 0, 0);
        errorSetFunction("marker()");
    }

    // Every recorded lookup failure carries group 256, type 1, status 1 and the same description;
    // only the function name and the action differ between lookups.
    static void expectLookupError(const std::string& function, const std::string& action) {
        int group = 0, type = 0, status = 0;
        errorGetType(group, type, status);
        EXPECT_EQ(group, 256);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), function);
        EXPECT_EQ(errorGetDescription(), "Did not find sensor type");
        EXPECT_EQ(errorGetAction(), action);
    }

    SensorTypeTable* table = nullptr;
};

struct Row {
    std::string code;
    std::string name;
};

// Each row's position here is its expected index, which getSensorTypeListIndex is checked against.
const std::vector<Row> kExpectedRows = {
    {"D1", "Depth 300m"},
    {"D2", "Depth 600m"},
    {"D3", "Depth 1000m"},
    {"T1", "Temperature"},
    {"C1", "Catch"},
    {"B1", "Bottom Contact"},
    {"W1", "Catch KD318"},
    {"S1", "Spread"},
    {"S2", "Spread XT"},
    {"R1", "Remote"},
    {"H1", "Height"},
    {"V1", "Current Speed"},
    {"P1", "Current Angle"},
    {"N1", "None"},
    {"M1", "Spread/Depth"},
    {"J1", "Height/Depth 300m"},
    {"K1", "Height/Depth 600m"},
    {"U1", "Twin Spread"},
    {"X1", "Geometry"},
    {"X2", "Geometry XT"},
    {"R2", "Vimbo"},
    {"X3", "Geometry DF"},
    {"E1", "Height S.E."},
};

TEST_F(SensorTypes, TableHoldsTheRowsInOrderAndTheSpareRowBeyondTheCount) {
    ASSERT_EQ(table, &sensorTypeTable());
    ASSERT_EQ(getSensorTypeListSize(), 23);
    for (int i = 0; i < 23; ++i) {
        const Row& expected = kExpectedRows[static_cast<std::size_t>(i)];
        SCOPED_TRACE(expected.code);
        std::string code, name;
        ASSERT_EQ(getSensorTypeByIndex(i, code), 0);
        ASSERT_EQ(getSensorNameByIndex(i, name), 0);
        EXPECT_EQ(code, expected.code);
        EXPECT_EQ(name, expected.name);
        int index = -2;
        // The code's second character minus '0' gives the variant, so "D2" looks up type 'D' with
        // variant 2. This works because every code here has a one-digit variant.
        EXPECT_EQ(getSensorTypeListIndex(expected.code[0], expected.code[1] - '0', index), 0);
        EXPECT_EQ(index, i);
        ASSERT_EQ(getSensorName(expected.code[0], expected.code[1] - '0', name), 0);
        EXPECT_EQ(name, expected.name);
    }
    // Index 23 is one past getSensorTypeListSize(): the table stores this row, but the count and
    // therefore the lookups leave it out.
    const SensorType& spare = (*table)[23];
    EXPECT_EQ(spare.type, 'Q');
    EXPECT_EQ(spare.variant, 1);
    EXPECT_EQ(textOf(spare.name), "Undefined");
    for (const SensorTypeConfig& config : spare.config) {
        EXPECT_EQ(config.notDefined, 1);
    }
}

TEST_F(SensorTypes, BuildingAgainGivesTheSameTable) {
    // A rename of row 0 and a changed count in the spare row must both be undone by building
    // again, and the rebuild must hand back the same table.
    setText((*table)[0].name, "Dybde 300m"); // as a language change would
    (*table)[23].config[0].items[4].count = 5;
    SensorTypeTable* again = nullptr;
    ASSERT_EQ(initSensorTypes(again), 0);
    EXPECT_EQ(again, table);
    EXPECT_EQ(getSensorTypeListSize(), 23);
    EXPECT_EQ(textOf((*table)[0].name), "Depth 300m");
    EXPECT_EQ((*table)[23].config[0].items[4].count, 0);
}

TEST_F(SensorTypes, RenamedRowsAreWhatTheLookupsReturn) {
    // Row 13 is N1 "None". Lookups read names from the table itself, so a rename shows up in
    // getSensorName.
    setText((*table)[13].name, "Ingen");
    std::string name;
    ASSERT_EQ(getSensorName('N', 1, name), 0);
    EXPECT_EQ(name, "Ingen");
}

TEST_F(SensorTypes, IndexLookupFailsQuietly) {
    int index = 0;
    // X3 is at position 21 in kExpectedRows.
    EXPECT_EQ(getSensorTypeListIndex('X', 3, index), 0);
    EXPECT_EQ(index, 21);
    // The cases are an unknown letter, the spare Q1 row, one variant past D's three, and a
    // lower-case letter. 257 and -255 both become 1 when cut to 8 bits, so they also check that D1
    // is not reached by wrapping the variant.
    for (auto [type, variant] : std::vector<std::pair<char, int>>{
             {'L', 1}, {'Q', 1}, {'D', 4}, {'D', 257}, {'D', -255}, {'d', 1}}) {
        SCOPED_TRACE(std::string(1, type) + std::to_string(variant));
        index = 0;
        EXPECT_EQ(getSensorTypeListIndex(type, variant, index), 1);
        EXPECT_EQ(index, -1);
    }
    // The index lookup reports failure only through its result of 1 and the index -1.
    EXPECT_EQ(errorGetFunction(), "marker()") << "the index lookup records nothing";
}

TEST_F(SensorTypes, FailedLookupsRecordTheirError) {
    std::string out = "unchanged";
    // Q1 fails even though the spare row holds it, because that row lies past the count.
    EXPECT_EQ(getSensorName('Q', 1, out), 1);
    expectLookupError("getSensorName()", "Type: Q1");
    EXPECT_EQ(getSensorType('Q', 1, out), 1);
    expectLookupError("getSensorType()", "Type: Q1");
    EXPECT_EQ(getSensorType('L', 1, out), 1);
    expectLookupError("getSensorType()", "Type: L1");
    EXPECT_EQ(getSensorName('D', 12, out), 1);
    expectLookupError("getSensorName()", "Type: D12");
    // 23 is the spare row, 24 is past every row, and -1 and 1000 are far outside. The action is
    // set to "stale" first, to show that each index lookup writes an empty action.
    for (int index : {23, 24, -1, 1000}) {
        SCOPED_TRACE(index);
        errorSetAction("stale");
        EXPECT_EQ(getSensorNameByIndex(index, out), 1);
        expectLookupError("getSensorNameByIndex()", "");
        errorSetAction("stale");
        EXPECT_EQ(getSensorTypeByIndex(index, out), 1);
        // A failed getSensorTypeByIndex records its error under the function name getSensorType().
        expectLookupError("getSensorType()", "");
    }
    // No failed lookup writes to its output string.
    EXPECT_EQ(out, "unchanged");
}

TEST_F(SensorTypes, SuccessfulLookupsLeaveTheErrorRecordAlone) {
    std::string out;
    ASSERT_EQ(getSensorType('D', 2, out), 0);
    EXPECT_EQ(out, "D2");
    ASSERT_EQ(getSensorName('E', 1, out), 0);
    EXPECT_EQ(out, "Height S.E.");
    EXPECT_EQ(errorGetFunction(), "marker()");
}

TEST_F(SensorTypes, ConfigVersionFollowsTheSentenceGeneration) {
    // Only generations 2 and 3 (rs232Version 2 and 3) map to config versions 1 and 2; every other
    // value, negative ones included, gives 0.
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 0}, {2, 1}, {3, 2},
                                                    {4, 0}, {7, 0}, {-1, 0}};
    for (auto [rs232Version, configVersion] : cases) {
        EXPECT_EQ(getConfigVersion(rs232Version), configVersion) << rs232Version;
    }
}

} // namespace
