/*
 * Checks that initSensorTypes builds, for each sensor-type row and each of three configuration
 * versions, either the expected settings screen or a screen marked not defined. Each expected
 * screen is a Screen value that records which of the 22 items are dimmed, which of items 12 to 15
 * are visible, the codes of the two measurement rings, the two channel ranges and the value lists
 * of eight option rings. kRows ties each row code to its three screens, and expectScreen compares
 * one built SensorTypeConfig with one Screen field by field. A second test calls two screen
 * builders directly with versions for which they define nothing.
 */
#include "model/configscreens.h"

#include "model/sensortypes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using Codes = std::vector<std::string>;
using Values = std::vector<int>;

// What the window takes from a screen. `dimmed` lists items 0 to 21 in
// order ('x' for item 3, which no screen fills; blanks are for reading only);
// `visible` lists items 12 to 15.
struct Screen {
    // Each character is '0' or '1' and is compared as that digit with items[i].dimmed; once the
    // blanks are gone, exactly 22 characters must remain.
    std::string dimmed;
    std::string visible;
    // Codes of the entries of item 4's ring, in entry order; measure2 holds those of item 5, where
    // most screens expect only "N1".
    Codes measure1;
    Codes measure2 = {"N1"};
    // Minimum and maximum of item 6; channel2 gives those of item 7, where {0, 0} is the default.
    std::array<int, 2> channel1 = {1, 30};
    std::array<int, 2> channel2 = {0, 0};
    // Value lists of the rings in items 8 to 15, in that order; an empty list means the ring has
    // no entries. The defaults are what most screens carry, so each screen below sets only what
    // differs.
    Values rate = {0x30, 0x20, 0x10};
    Values show = {0x08, 0x00};
    Values led = {0, 1, 2, 3};
    Values ping = {0x00, 0x04};
    Values remote = {};
    Values vimbo = {};
    Values number = {};
    Values listening = {};
};

// The RV measures lack "D3", which the QB depth screens offer.
const Codes kAllDepth = {"D1", "D2", "D3", "T1", "C1", "B1", "W1"};
const Codes kRvMeasures = {"D1", "D2", "T1", "C1", "B1", "W1"};
// Lists shared by several screens; kRemote also serves as the vimbo ring of the geometry screens.
const Values kLed = {0, 3};
const Values kPing = {0x00};
const Values kRemote = {0x00, 0x40};
const Values kNumber = {0x00, 0x40, 0x80, 0xC0};

// Groups of `dimmed`: items 0-3, 4-5, 6-7, 8-11, 12-15, 16-19, 20-21.
const Screen kRvDepth{.dimmed = "101x 01 01 0000 1111 0110 11",
                      .visible = "1011",
                      .measure1 = kRvMeasures,
                      .rate = {0x30}};
// Differs from kRvDepth only in its led and ping rings; kRvCatch has those too but keeps the
// default rate list.
const Screen kRvTemperature{.dimmed = "101x 01 01 0000 1111 0110 11",
                            .visible = "1011",
                            .measure1 = kRvMeasures,
                            .rate = {0x30},
                            .led = kLed,
                            .ping = kPing};
const Screen kRvCatch{.dimmed = "101x 01 01 0000 1111 0110 11",
                      .visible = "1011",
                      .measure1 = kRvMeasures,
                      .led = kLed,
                      .ping = kPing};
// Items 6-7 read "11", so item 7 is dimmed too, and items 12-15 read "1101", leaving item 14
// undimmed for its number ring; channel 1 narrows to 1 to 4.
const Screen kRvKd318{.dimmed = "101x 01 11 0000 1101 0110 11",
                      .visible = "1011",
                      .measure1 = kRvMeasures,
                      .channel1 = {1, 4},
                      .rate = {0x20},
                      .led = kLed,
                      .ping = kPing,
                      .number = kNumber};
// QB screens leave items 0 to 2 and 16 to 19 undimmed, where the RV screens dim items 0, 2, 17 and
// 18.
const Screen kQbDepth{
    .dimmed = "000x 01 01 0000 1111 0000 11", .visible = "1011", .measure1 = kAllDepth};
const Screen kQbTemperature1{.dimmed = "000x 01 01 0000 1111 0000 11",
                             .visible = "1011",
                             .measure1 = kAllDepth,
                             .led = kLed,
                             .ping = kPing};
// Same as kQbTemperature1 except that items 20 and 21 are undimmed.
const Screen kQbTemperature2{.dimmed = "000x 01 01 0000 1111 0000 00",
                             .visible = "1011",
                             .measure1 = kAllDepth,
                             .led = kLed,
                             .ping = kPing};
const Screen kQbCatch{.dimmed = "000x 01 01 0000 1111 0000 11",
                      .visible = "1011",
                      .measure1 = kAllDepth,
                      .led = kLed,
                      .ping = kPing};
const Screen kQbKd318{.dimmed = "000x 01 11 0000 1101 0000 11",
                      .visible = "1011",
                      .measure1 = kAllDepth,
                      .channel1 = {1, 4},
                      .rate = {0x20},
                      .led = kLed,
                      .ping = kPing,
                      .number = kNumber};
const Screen kQbSpread1{.dimmed = "000x 01 01 0000 0111 0000 11",
                        .visible = "1010",
                        .measure1 = {"S1"},
                        .led = kLed,
                        .ping = kPing,
                        .remote = kRemote};
const Screen kQbSpread2{.dimmed = "000x 01 01 0000 0111 0000 00",
                        .visible = "1010",
                        .measure1 = {"S1", "S2"},
                        .led = kLed,
                        .ping = kPing,
                        .remote = kRemote};
// The remote screen has no channel range and no rate entries; items 8 to 11 read "1011", and only
// this CV3 form fills the listening ring of item 15, which kQbRemote2 dims and leaves empty.
const Screen kQbRemote1{.dimmed = "000x 01 11 1011 1100 0000 11",
                        .visible = "1011",
                        .measure1 = {"R1"},
                        .channel1 = {0, 0},
                        .rate = {},
                        .led = kLed,
                        .ping = kPing,
                        .number = kNumber,
                        .listening = {0x00, 0x30}};
const Screen kQbRemote2{.dimmed = "000x 01 11 1011 1101 0000 00",
                        .visible = "1011",
                        .measure1 = {"R1"},
                        .channel1 = {0, 0},
                        .rate = {},
                        .led = kLed,
                        .ping = kPing,
                        .number = kNumber};
const Screen kQbHeight1{.dimmed = "000x 01 01 0000 1111 0000 11",
                        .visible = "1010",
                        .measure1 = {"H1"},
                        .led = kLed,
                        .ping = kPing};
const Screen kQbHeight2{.dimmed = "000x 01 01 0000 1111 0000 00",
                        .visible = "1010",
                        .measure1 = {"H1"},
                        .led = kLed,
                        .ping = kPing};
// Items 4 and 5 read "00", so both measurement rings stay active and carry the same codes;
// kQbGeometryDiff dims item 5 again and keeps the default second ring.
const Screen kQbGeometry1{.dimmed = "000x 00 01 0000 1011 0000 11",
                          .visible = "0110",
                          .measure1 = {"X1"},
                          .measure2 = {"X1"},
                          .led = kLed,
                          .ping = kPing,
                          .vimbo = kRemote};
const Screen kQbGeometry2{.dimmed = "000x 00 01 0000 1011 0000 00",
                          .visible = "0110",
                          .measure1 = {"X1", "X2"},
                          .measure2 = {"X1", "X2"},
                          .led = kLed,
                          .ping = kPing,
                          .vimbo = kRemote};
const Screen kQbGeometryDiff{.dimmed = "000x 01 01 0000 1011 0000 00",
                             .visible = "0110",
                             .measure1 = {"X3"},
                             .led = kLed,
                             .ping = kPing,
                             .vimbo = kRemote};
const Screen kQbHeightSE{.dimmed = "000x 01 01 0000 0111 0000 00",
                         .visible = "1010",
                         .measure1 = {"E1"},
                         .led = kLed,
                         .ping = kPing,
                         .remote = kRemote};
// Items 4 to 15 are all dimmed and every option ring is empty; only item 12 is visible.
const Screen kNone{.dimmed = "000x 11 11 1111 1111 0000 00",
                   .visible = "1000",
                   .measure1 = {"N1"},
                   .channel1 = {0, 0},
                   .rate = {},
                   .show = {},
                   .led = {},
                   .ping = {}};
// The Mk1 combinations undim items 4 to 7, so both measurement rings and the second channel,
// ranging 1 to 30, are in use.
const Screen kSpreadDepthMk1{.dimmed = "000x 00 00 0000 0111 0000 11",
                             .visible = "1011",
                             .measure1 = {"S1", "D2"},
                             .measure2 = {"D2", "N1"},
                             .channel2 = {1, 30},
                             .remote = kRemote};
const Screen kHeightDepth300mMk1{.dimmed = "000x 00 00 0000 1111 0000 11",
                                 .visible = "1011",
                                 .measure1 = {"H1", "D1"},
                                 .measure2 = {"D1", "N1"},
                                 .channel2 = {1, 30}};
const Screen kHeightDepthMk1{.dimmed = "000x 00 00 0000 1111 0000 11",
                             .visible = "1011",
                             .measure1 = {"H1", "D1", "D2", "D3"},
                             .measure2 = {"D1", "D2", "D3", "N1"},
                             .channel2 = {1, 30}};
const Screen kTwinSpreadMk1{.dimmed = "000x 00 00 0000 0101 0000 11",
                            .visible = "1011",
                            .measure1 = {"S1", "R1", "N1"},
                            .measure2 = {"S1", "R1", "N1"},
                            .channel2 = {1, 30},
                            .led = kLed,
                            .ping = kPing,
                            .remote = kRemote};

// One row of the sensor-type table with its expected screen per configuration version.
struct RowScreens {
    std::string code;
    std::array<const Screen*, 3> screens; // CV2, CV3, CV4; nullptr = not defined
};

// Must list the rows in table order: the test matches entry n against (*table)[n] by position, 24
// rows in all.
const std::vector<RowScreens> kRows = {
    {"D1", {&kRvDepth, &kQbDepth, &kQbDepth}},
    {"D2", {&kRvDepth, &kQbDepth, &kQbDepth}},
    {"D3", {&kRvDepth, &kQbDepth, &kQbDepth}},
    {"T1", {&kRvTemperature, &kQbTemperature1, &kQbTemperature2}},
    {"C1", {&kRvCatch, &kQbCatch, &kQbCatch}},
    {"B1", {&kRvCatch, &kQbCatch, &kQbCatch}},
    {"W1", {&kRvKd318, &kQbKd318, &kQbKd318}},
    {"S1", {nullptr, &kQbSpread1, &kQbSpread2}},
    {"S2", {nullptr, nullptr, &kQbSpread2}},
    {"R1", {nullptr, &kQbRemote1, &kQbRemote2}},
    {"H1", {nullptr, &kQbHeight1, &kQbHeight2}},
    {"V1", {nullptr, nullptr, nullptr}},
    {"P1", {nullptr, nullptr, nullptr}},
    {"N1", {&kNone, &kNone, &kNone}},
    {"M1", {nullptr, &kSpreadDepthMk1, nullptr}},
    {"J1", {nullptr, &kHeightDepth300mMk1, nullptr}},
    {"K1", {nullptr, &kHeightDepthMk1, nullptr}},
    {"U1", {nullptr, &kTwinSpreadMk1, nullptr}},
    {"X1", {nullptr, &kQbGeometry1, &kQbGeometry2}},
    {"X2", {nullptr, nullptr, &kQbGeometry2}},
    {"R2", {nullptr, nullptr, &kQbRemote2}},
    {"X3", {nullptr, nullptr, &kQbGeometryDiff}},
    {"E1", {nullptr, nullptr, &kQbHeightSE}},
    {"Q1", {nullptr, nullptr, nullptr}}, // the spare row
};

// std::erase drops every blank, so "101x 01" becomes "101x01".
std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}

// Reads only the first `count` entries of the ring, turning each code into a string; the label
// check runs once per entry read.
Codes codesOf(const ConfigItem& ring) {
    Codes codes;
    for (int i = 0; i < ring.count; ++i) {
        const RingEntry& entry = ring.entries[static_cast<std::size_t>(i)];
        codes.emplace_back(textOf(entry.code));
        EXPECT_EQ(textOf(entry.label), "") << "labels come from the language";
    }
    return codes;
}

// Same walk as codesOf, collecting the numeric values instead of the codes.
Values valuesOf(const ConfigItem& ring) {
    Values values;
    for (int i = 0; i < ring.count; ++i) {
        const RingEntry& entry = ring.entries[static_cast<std::size_t>(i)];
        values.push_back(entry.value);
        EXPECT_EQ(textOf(entry.label), "") << "labels come from the language";
    }
    return values;
}

// ASSERT_EQ in this void helper returns from the helper only, so an unexpected notDefined or a
// malformed dimmed string skips the rest of this screen while the caller's loop goes on to the
// next.
void expectScreen(const SensorTypeConfig& actual, const Screen& expected) {
    ASSERT_EQ(actual.notDefined, 0);
    const auto& items = actual.items;
    const std::string dimmed = withoutBlanks(expected.dimmed);
    ASSERT_EQ(dimmed.size(), 22u);
    // For kRvDepth, "101x01..." expects items 0 and 2 dimmed, item 1 not, and skips item 3.
    for (std::size_t i = 0; i < 22; ++i) {
        if (dimmed[i] != 'x') {
            EXPECT_EQ(items[i].dimmed, dimmed[i] - '0') << "dimmed of item " << i;
        }
    }
    // visible[0] belongs to item 12; "1011" expects items 12, 14 and 15 visible and item 13
    // hidden.
    for (std::size_t i = 12; i <= 15; ++i) {
        EXPECT_EQ(items[i].visible, expected.visible[i - 12] - '0') << "visible of item " << i;
    }
    EXPECT_EQ(codesOf(items[4]), expected.measure1);
    EXPECT_EQ(codesOf(items[5]), expected.measure2);
    EXPECT_EQ(items[6].minimum, expected.channel1[0]);
    EXPECT_EQ(items[6].maximum, expected.channel1[1]);
    EXPECT_EQ(items[7].minimum, expected.channel2[0]);
    EXPECT_EQ(items[7].maximum, expected.channel2[1]);
    EXPECT_EQ(valuesOf(items[8]), expected.rate);
    EXPECT_EQ(valuesOf(items[9]), expected.show);
    EXPECT_EQ(valuesOf(items[10]), expected.led);
    EXPECT_EQ(valuesOf(items[11]), expected.ping);
    EXPECT_EQ(valuesOf(items[12]), expected.remote);
    EXPECT_EQ(valuesOf(items[13]), expected.vimbo);
    EXPECT_EQ(valuesOf(items[14]), expected.number);
    EXPECT_EQ(valuesOf(items[15]), expected.listening);
}

TEST(ConfigScreens, EveryRowAndConfigurationVersionGetsItsScreen) {
    SensorTypeTable* table = nullptr;
    ASSERT_EQ(initSensorTypes(table), 0);
    // The table must hold exactly as many rows as kRows lists, or the positional matching below
    // would be off.
    ASSERT_EQ(kRows.size(), table->size());
    const std::array<const char*, 3> versionNames = {"CV2", "CV3", "CV4"};
    for (std::size_t row = 0; row < kRows.size(); ++row) {
        const SensorType& actual = (*table)[row];
        // The row code is the type letter followed by the variant as one digit, e.g. 'D' with
        // variant 1 gives "D1"; a mismatch means the rows no longer line up, so the test stops.
        ASSERT_EQ(std::string({actual.type, static_cast<char>('0' + actual.variant)}),
                  kRows[row].code);
        for (std::size_t version = 0; version < 3; ++version) {
            // Names the row and version, e.g. "T1 CV4", in any failure inside the loop.
            SCOPED_TRACE(kRows[row].code + " " + versionNames[version]);
            // A null screen pointer means the version defines no screen, so only the notDefined
            // flag is checked.
            if (const Screen* expected = kRows[row].screens[version]) {
                expectScreen(actual.config[version], *expected);
            } else {
                EXPECT_EQ(actual.config[version].notDefined, 1);
            }
        }
    }
}

// kRows defines these two screens only for CV4, index 2; indices 0 and 1 and the out-of-range 3
// must leave them undefined.
TEST(ConfigScreens, GenerationFourScreensStayUndefinedForOtherVersions) {
    for (int version : {0, 1, 3}) {
        SCOPED_TRACE(version);
        SensorTypeConfig diff{};
        // Cleared first so that the expected 1 can only come from the builder.
        diff.notDefined = 0;
        configQbGeometryDiff(diff, version);
        EXPECT_EQ(diff.notDefined, 1);
        // No measurement entries may be filled for an undefined screen.
        EXPECT_EQ(diff.items[4].count, 0);
        SensorTypeConfig heightSE{};
        heightSE.notDefined = 0;
        configQbHeightSE(heightSE, version);
        EXPECT_EQ(heightSE.notDefined, 1);
        EXPECT_EQ(heightSE.items[4].count, 0);
    }
}

} // namespace
