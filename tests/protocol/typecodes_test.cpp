/*
 * Checks the conversions between sensor-type letters and the two-slot SensorRecord for generation
 * 2 and generation 3 sensors, both when reading a letter and when programming one. Each test
 * starts from a fixture that plants a marker entry in the global error record, so a test can tell
 * whether a conversion left the record alone or wrote its own group, type, function, description
 * and action. Generation 2 letters carry one measurement plus speed bits in the option byte, while
 * generation 3 letters carry up to two measurements and keep the option byte as it is. Round-trip
 * tests read each letter and program it back to check that the two directions agree. Recorded
 * popups check that no conversion under test shows a box itself.
 */
#include "protocol/typecodes.h"

#include "reporting/errorrecord.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Fields go in the order type, variant, channel, option; channel and option default to zero, so
// most cases name only the type and variant.
Measurement meas(char type, std::uint8_t variant, std::uint8_t channel = 0,
                 std::uint8_t option = 0) {
    return {type, variant, channel, option};
}

// Throughout this file rs232Version 1 is used for generation-2 tests and 2 for generation-3 tests;
// other values appear only to check that generation-2 programming skips them.
SensorRecord sensor(int rs232Version, Measurement first, Measurement second,
                    std::uint8_t optionByte = 0) {
    SensorRecord record;
    record.rs232Version = rs232Version;
    record.measurement = {first, second};
    record.optionByte = optionByte;
    return record;
}

// Compares all six fields of the current global error snapshot, so a conversion that records the
// wrong group, type, function name, text or action fails the test.
void expectError(const ErrorSnapshot& expected) {
    const ErrorSnapshot actual = errorSnapshot();
    EXPECT_EQ(actual.group, expected.group);
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.status, expected.status);
    EXPECT_EQ(actual.function, expected.function);
    EXPECT_EQ(actual.description, expected.description);
    EXPECT_EQ(actual.action, expected.action);
}

// Channel and option are left out here and are checked separately where a test depends on them.
void expectMeasurement(const Measurement& actual, char type, int variant) {
    EXPECT_EQ(actual.type, type);
    EXPECT_EQ(actual.variant, variant);
}

// Leaves a known entry in the error record so that "untouched" can be seen.
void markErrorRecord() {
    // Reset first so fields left by an earlier test cannot mix with the marker; group 1, type 9
    // and the function name are the pattern that expectErrorRecordUntouched looks for.
    errorReset();
    errorSetType(1, 9, 0, 0);
    errorSetFunction("marker()");
}

// Only group, type and function name are compared with the marker.
void expectErrorRecordUntouched() {
    int group = 0, type = 0, status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(type, 9);
    EXPECT_EQ(errorGetFunction(), "marker()");
}

// SetUp runs before every test, so each one starts with the marker in place; the PopupRecorder
// captures message boxes shown during the test.
class TypeCodes : public ::testing::Test {
protected:
    void SetUp() override { markErrorRecord(); }
    PopupRecorder popups;
};

// --- Generation 2, reading ---------------------------------------------------

struct FromVer2Case {
    char code;
    char type;
    int variant;
    std::uint8_t speed;
};

// Reading ORs the expected speed bits into both optionByte and slot 0's option. For example, 'C'
// with option 0x05 gives 0x25 and 'F' gives 0x35.
TEST_F(TypeCodes, Ver2CodesGiveTypeVariantAndSpeedBits) {
    const std::vector<FromVer2Case> cases = {
        {'D', DEPTH, 1, 0x30},          {'E', DEPTH, 2, 0x30},
        {'X', DEPTH, 3, 0x30},          {'T', TEMPERATURE, 1, 0x30},
        {'F', CATCH, 1, 0x30},          {'C', CATCH, 1, 0x20},
        {'P', CATCH, 1, 0x10},          {'L', BOTTOM_CONTACT, 1, 0x30},
        {'B', BOTTOM_CONTACT, 1, 0x20}, {'K', BOTTOM_CONTACT, 1, 0x10},
        {'W', CATCH_KD318, 1, 0x20},
    };
    for (const FromVer2Case& c : cases) {
        SCOPED_TRACE(std::string("code ") + c.code);
        // As the decoder leaves it: the sensor's option byte in both measurements.
        SensorRecord record =
            sensor(1, meas(UNDEFINED, 7, 3, 0x05), meas(SPREAD, 2, 4, 0x05), 0x05);
        ASSERT_EQ(convertFromVer2SensorType(c.code, record), 0);
        expectMeasurement(record.measurement[0], c.type, c.variant);
        // Slot 1 is reset to NONE variant 1, and its option stays 0x05.
        expectMeasurement(record.measurement[1], NONE, 1);
        EXPECT_EQ(record.optionByte, 0x05 | c.speed);
        EXPECT_EQ(record.measurement[0].option, 0x05 | c.speed);
        EXPECT_EQ(record.measurement[1].option, 0x05) << "speed bits go to measurement 1 only";
        // Slot 0's channel 3 survives, so reading rewrites type, variant and option but not the
        // channel.
        EXPECT_EQ(record.measurement[0].channel, 3);
    }
    expectErrorRecordUntouched();
}

// 'S' is valid only in generation 3, and lowercase 'd' shows that the letters are matched by case.
// Each code fails with 1, clears both slots and leaves the option byte alone.
TEST_F(TypeCodes, UnknownVer2CodeClearsBothMeasurementsAndRecordsTheCode) {
    for (char code : {'S', 'Z', 'd'}) {
        SCOPED_TRACE(std::string("code ") + code);
        SensorRecord record = sensor(1, meas(DEPTH, 1), meas(DEPTH, 2), 0x05);
        EXPECT_EQ(convertFromVer2SensorType(code, record), 1);
        expectMeasurement(record.measurement[0], NONE, 1);
        expectMeasurement(record.measurement[1], NONE, 1);
        EXPECT_EQ(record.optionByte, 0x05);
        // The recorded function name is not the name of the function called, so this string has to
        // follow the recorded text and not the API.
        expectError({848, 1, 0, "decodeVer2SensorType()", "Could not decode sensor type V2",
                     std::string("Type: ") + code});
    }
}

// --- Generation 2, programming -----------------------------------------------

struct ToVer2Case {
    const char* name;
    Measurement first;
    std::uint8_t optionByte;
    char code;
    std::uint8_t optionAfter;
};

// For catch and bottom contact, the 0x30 bits of the option byte choose the letter: 0x30 gives
// fast, 0x20 normal and 0x10 slow, and no speed bits gives the normal letter. Then the whole upper
// nibble is cleared. For example, 0xA5 & 0x30 = 0x20 gives 'C' and leaves 0xA5 & 0x0F = 0x05; 0xFF
// for temperature leaves 0x0F.
TEST_F(TypeCodes, Ver2ProgrammingTurnsTypeAndSpeedIntoTheCode) {
    const std::vector<ToVer2Case> cases = {
        {"depth 300 m", meas(DEPTH, 1), 0x35, 'D', 0x05},
        {"depth 600 m", meas(DEPTH, 2), 0x35, 'E', 0x05},
        {"depth 1000 m", meas(DEPTH, 3), 0x35, 'X', 0x05},
        {"temperature", meas(TEMPERATURE, 1), 0xFF, 'T', 0x0F},
        {"catch fast", meas(CATCH, 1), 0x3F, 'F', 0x0F},
        {"catch normal, upper bits dropped", meas(CATCH, 1), 0xA5, 'C', 0x05},
        {"catch slow", meas(CATCH, 1), 0x11, 'P', 0x01},
        {"catch without speed", meas(CATCH, 1), 0x03, 'C', 0x03},
        {"bottom contact fast", meas(BOTTOM_CONTACT, 1), 0x30, 'L', 0x00},
        {"bottom contact normal", meas(BOTTOM_CONTACT, 1), 0x28, 'B', 0x08},
        {"bottom contact slow", meas(BOTTOM_CONTACT, 1), 0x14, 'K', 0x04},
        {"bottom contact without speed", meas(BOTTOM_CONTACT, 1), 0xC0, 'B', 0x00},
        {"KD318", meas(CATCH_KD318, 1), 0x61, 'W', 0x01},
    };
    for (const ToVer2Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Slot 1 starts as NONE variant 4 and must come out as variant 1, so programming
        // normalises an empty second slot.
        SensorRecord record = sensor(1, c.first, meas(NONE, 4));
        record.measurement[0].channel = 3;
        record.optionByte = c.optionByte;
        ASSERT_EQ(convertToVer2SensorType(record), 0);
        EXPECT_EQ(record.measurement[0].type, c.code);
        EXPECT_EQ(record.measurement[0].channel, 3);
        EXPECT_EQ(record.optionByte, c.optionAfter);
        expectMeasurement(record.measurement[1], NONE, 1);
    }
    EXPECT_TRUE(popups.popups().empty());
    expectErrorRecordUntouched();
}

// Reading from option 0x00 sets the speed bits that programming then uses to pick the letter and
// clears again. For example, 'K' sets 0x10, which selects slow bottom contact, so 'K' is produced
// and 0x10 & 0x0F returns to 0x00.
TEST_F(TypeCodes, Ver2ReadingAndProgrammingGiveTheSameCode) {
    for (char code : std::string("DEXTFCPLBKW")) {
        SCOPED_TRACE(std::string("code ") + code);
        SensorRecord record = sensor(1, meas(NONE, 1), meas(NONE, 1), 0x00);
        ASSERT_EQ(convertFromVer2SensorType(code, record), 0);
        ASSERT_EQ(convertToVer2SensorType(record), 0);
        EXPECT_EQ(record.measurement[0].type, code);
        EXPECT_EQ(record.optionByte, 0x00);
    }
}

// Records of version 0, 2 or 3 with a single measurement return 0, and the type stays the enum
// value. Option 0xA5 keeps its upper bits, which a version-1 record would lose.
TEST_F(TypeCodes, Ver2ProgrammingLeavesOtherGenerationsAlone) {
    for (int version : {0, 2, 3}) {
        SensorRecord record = sensor(version, meas(CATCH, 1), meas(NONE, 1), 0xA5);
        // Only optionByte is compared against this copy.
        const SensorRecord before = record;
        EXPECT_EQ(convertToVer2SensorType(record), 0);
        EXPECT_EQ(record.measurement[0].type, CATCH);
        EXPECT_EQ(record.optionByte, before.optionByte);
    }
    EXPECT_TRUE(popups.popups().empty());
}

struct IllegalVer2Case {
    const char* name;
    int rs232Version;
    Measurement first;
    Measurement second;
    std::string action;
};

// Each refused record comes back unchanged with option 0x35, returns 1, and records an action that
// lists the type letters of both slots. The version-2 pair is refused even though version 2 is
// skipped in the previous test, so the combination check does not depend on rs232Version.
TEST_F(TypeCodes, Ver2ProgrammingRefusesWhatGeneration2CannotCarry) {
    const std::vector<IllegalVer2Case> cases = {
        {"no first measurement", 1, meas(NONE, 1), meas(NONE, 1), "Type1: N, Type2: N"},
        {"two measurements", 1, meas(HEIGHT, 1), meas(DEPTH, 1), "Type1: H, Type2: D"},
        {"two measurements, other generation", 2, meas(DEPTH, 1), meas(DEPTH, 2),
         "Type1: D, Type2: D"},
        // 'X' would reach the sensor as the code of a 1000 m depth sensor.
        {"geometry", 1, meas(GEOMETRY, 1), meas(NONE, 1), "Type1: X, Type2: N"},
        {"spread", 1, meas(SPREAD, 1), meas(NONE, 1), "Type1: S, Type2: N"},
        {"depth variant without code", 1, meas(DEPTH, 4), meas(NONE, 1), "Type1: D, Type2: N"},
    };
    for (const IllegalVer2Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so that a box from one case cannot hide behind another.
        popups.clear();
        SensorRecord record = sensor(c.rs232Version, c.first, c.second, 0x35);
        EXPECT_EQ(convertToVer2SensorType(record), 1);
        // The caller shows the box; the conversion shows nothing.
        EXPECT_TRUE(popups.popups().empty());
        expectMeasurement(record.measurement[0], c.first.type, c.first.variant);
        expectMeasurement(record.measurement[1], c.second.type, c.second.variant);
        EXPECT_EQ(record.optionByte, 0x35);
        expectError(
            {848, 2, 0, "convertToVer2SensorType()", "Illegal sensor combination", c.action});
    }
}

// --- Generation 3, reading ---------------------------------------------------

struct FromVer3Case {
    char code;
    Measurement first;
    Measurement second;
};

// Shared table of the fifteen generation-3 letters and the measurement pair each one reads to,
// used by both the reading test and the round-trip test.
const std::vector<FromVer3Case>& ver3Codes() {
    static const std::vector<FromVer3Case> cases = {
        {'B', meas(BOTTOM_CONTACT, 1), meas(NONE, 1)}, {'C', meas(CATCH, 1), meas(NONE, 1)},
        {'D', meas(DEPTH, 1), meas(NONE, 1)},          {'E', meas(DEPTH, 2), meas(NONE, 1)},
        {'X', meas(DEPTH, 3), meas(NONE, 1)},          {'T', meas(TEMPERATURE, 1), meas(NONE, 1)},
        {'W', meas(CATCH_KD318, 1), meas(NONE, 1)},    {'S', meas(SPREAD, 1), meas(NONE, 1)},
        {'R', meas(REMOTE, 1), meas(NONE, 1)},         {'H', meas(HEIGHT, 1), meas(NONE, 1)},
        {'U', meas(SPREAD, 1), meas(SPREAD, 1)},       {'M', meas(SPREAD, 2), meas(DEPTH, 2)},
        {'J', meas(HEIGHT, 1), meas(DEPTH, 1)},        {'K', meas(HEIGHT, 1), meas(DEPTH, 2)},
        {'L', meas(HEIGHT, 1), meas(DEPTH, 3)},
    };
    return cases;
}

// Both slots start UNDEFINED with channels 7 and 8 and option 0x21. Reading sets type and variant
// only, and unlike generation 2 it adds no speed bits, so 0x21 comes back unchanged.
TEST_F(TypeCodes, Ver3CodesGiveBothMeasurements) {
    for (const FromVer3Case& c : ver3Codes()) {
        SCOPED_TRACE(std::string("code ") + c.code);
        SensorRecord record =
            sensor(2, meas(UNDEFINED, 5, 7, 0x21), meas(UNDEFINED, 5, 8, 0x21), 0x21);
        ASSERT_EQ(convertFromVer3SensorType(c.code, record), 0);
        expectMeasurement(record.measurement[0], c.first.type, c.first.variant);
        expectMeasurement(record.measurement[1], c.second.type, c.second.variant);
        EXPECT_EQ(record.optionByte, 0x21);
        EXPECT_EQ(record.measurement[0].option, 0x21);
        EXPECT_EQ(record.measurement[1].channel, 8);
    }
    expectErrorRecordUntouched();
}

// Generation-3 failures return 2 rather than 1 and record type 2 under a different function name
// than the generation-2 reader.
TEST_F(TypeCodes, UnknownVer3CodeClearsBothMeasurementsAndRecordsTheCode) {
    // 'F' and 'P' are generation-2 codes only.
    for (char code : {'Z', 'F', 'P', 'A', 'N'}) {
        SCOPED_TRACE(std::string("code ") + code);
        SensorRecord record = sensor(2, meas(DEPTH, 1), meas(DEPTH, 2), 0x35);
        EXPECT_EQ(convertFromVer3SensorType(code, record), 2);
        expectMeasurement(record.measurement[0], NONE, 1);
        expectMeasurement(record.measurement[1], NONE, 1);
        EXPECT_EQ(record.optionByte, 0x35);
        expectError({848, 2, 0, "decodeFromVer3SensorType()", "Could not decode sensor type V3",
                     std::string("Type: ") + code});
    }
}

// 'K' reads as slow bottom contact with option 0x10 in generation 2, but as height plus 600 m
// depth with no option change in generation 3, so the caller has to choose the converter by
// generation.
TEST_F(TypeCodes, TheSameLetterMeansDifferentSensorsInGenerations2And3) {
    SensorRecord v2 = sensor(1, meas(NONE, 1), meas(NONE, 1));
    ASSERT_EQ(convertFromVer2SensorType('K', v2), 0);
    expectMeasurement(v2.measurement[0], BOTTOM_CONTACT, 1);
    EXPECT_EQ(v2.optionByte, 0x10);

    SensorRecord v3 = sensor(2, meas(NONE, 1), meas(NONE, 1));
    ASSERT_EQ(convertFromVer3SensorType('K', v3), 0);
    expectMeasurement(v3.measurement[0], HEIGHT, 1);
    expectMeasurement(v3.measurement[1], DEPTH, 2);
    EXPECT_EQ(v3.optionByte, 0x00);
}

// --- Generation 3, programming -----------------------------------------------

struct ToVer3Case {
    const char* name;
    Measurement first;
    Measurement second;
    char code; // 0: the conversion fails
    Measurement secondAfter;
    std::string action; // of the failure
};

// On success, slot 0's type becomes the letter while channel 5 and option 0x40 stay, and a valid
// pair keeps its second measurement in slot 1. On failure the action shows the slot letters at the
// moment of refusal. Some refusals clear both slots to N first, while variant 4 and a lone second
// measurement keep the input letters.
TEST_F(TypeCodes, Ver3ProgrammingGivesTheCodeOrRecordsTheFailure) {
    const Measurement none = meas(NONE, 1);
    const std::vector<ToVer3Case> cases = {
        {"depth 300 m", meas(DEPTH, 1), none, 'D', none, ""},
        {"depth 600 m", meas(DEPTH, 2), none, 'E', none, ""},
        {"depth 1000 m", meas(DEPTH, 3), none, 'X', none, ""},
        {"temperature", meas(TEMPERATURE, 1), none, 'T', none, ""},
        {"catch", meas(CATCH, 1), none, 'C', none, ""},
        {"bottom contact", meas(BOTTOM_CONTACT, 1), none, 'B', none, ""},
        {"KD318", meas(CATCH_KD318, 1), none, 'W', none, ""},
        {"spread", meas(SPREAD, 1), none, 'S', none, ""},
        {"remote", meas(REMOTE, 1), none, 'R', none, ""},
        {"height", meas(HEIGHT, 1), none, 'H', none, ""},
        {"height + depth 300 m", meas(HEIGHT, 1), meas(DEPTH, 1, 6), 'J', meas(DEPTH, 1, 6), ""},
        {"height + depth 600 m", meas(HEIGHT, 1), meas(DEPTH, 2, 6), 'K', meas(DEPTH, 2, 6), ""},
        {"height + depth 1000 m", meas(HEIGHT, 1), meas(DEPTH, 3, 6), 'L', meas(DEPTH, 3, 6), ""},
        {"twin spread", meas(SPREAD, 1), meas(SPREAD, 1, 6), 'U', meas(SPREAD, 1, 6), ""},
        {"symmetry geometry", meas(GEOMETRY, 1), meas(GEOMETRY, 1, 6), 'U', meas(GEOMETRY, 1, 6),
         ""},
        // A lone measurement in the second place has no channel of its own
        // in a generation-3 sentence: sending the code would program the
        // empty first place's channel, so it is refused as it stands.
        {"spread second", none, meas(SPREAD, 1), 0, meas(SPREAD, 1), "Type1: N, Type2: S"},
        {"temperature second", none, meas(TEMPERATURE, 1), 0, meas(TEMPERATURE, 1),
         "Type1: N, Type2: T"},
        {"depth second", none, meas(DEPTH, 2), 0, meas(DEPTH, 2), "Type1: N, Type2: D"},
        // Failures: the letters as they stand when the failure is found.
        {"spread XT alone", meas(SPREAD, 2), none, 0, none, "Type1: S, Type2: N"},
        {"geometry alone", meas(GEOMETRY, 1), none, 0, none, "Type1: N, Type2: N"},
        {"current speed", meas(VELOCITY, 1), none, 0, none, "Type1: N, Type2: N"},
        {"nothing", none, none, 0, none, "Type1: N, Type2: N"},
        {"depth + height", meas(DEPTH, 1), meas(HEIGHT, 1), 0, none, "Type1: N, Type2: N"},
        {"spread XT + depth 600 m", meas(SPREAD, 2), meas(DEPTH, 2), 0, none, "Type1: N, Type2: N"},
        // Variants without a code are refused rather than sent as another sensor's code.
        {"depth variant 4", meas(DEPTH, 4), none, 0, none, "Type1: D, Type2: N"},
        {"height + depth variant 4", meas(HEIGHT, 1), meas(DEPTH, 4), 0, meas(DEPTH, 4),
         "Type1: H, Type2: D"},
    };
    for (const ToVer3Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Marked again for each case because every failing case overwrites the marker.
        markErrorRecord();
        SensorRecord record = sensor(2, c.first, c.second, 0x40);
        record.measurement[0].channel = 5;
        if (c.code != 0) {
            ASSERT_EQ(convertToVer3SensorType(record), 0);
            EXPECT_EQ(record.measurement[0].type, c.code);
            EXPECT_EQ(record.measurement[0].channel, 5);
            expectErrorRecordUntouched();
        } else {
            ASSERT_EQ(convertToVer3SensorType(record), 2);
            expectError({848, 2, 0, "decodeToVer3SensorType()", "Could not decode sensor type V3",
                         c.action});
        }
        // secondAfter is the expected slot-1 result. It is kept for valid pairs, lone-second
        // refusals and the height-plus-variant-4 refusal, and becomes NONE variant 1 where the
        // refusal cleared the slots.
        EXPECT_EQ(record.measurement[1].type, c.secondAfter.type);
        EXPECT_EQ(record.measurement[1].variant, c.secondAfter.variant);
        EXPECT_EQ(record.measurement[1].channel, c.secondAfter.channel);
        EXPECT_EQ(record.optionByte, 0x40);
    }
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(TypeCodes, Ver3ReadingAndProgrammingGiveTheSameCode) {
    for (const FromVer3Case& c : ver3Codes()) {
        if (c.code == 'M') {
            continue; // read, but never produced: that pair has no screen in generation 3
        }
        SCOPED_TRACE(std::string("code ") + c.code);
        SensorRecord record = sensor(2, meas(NONE, 1), meas(NONE, 1));
        ASSERT_EQ(convertFromVer3SensorType(c.code, record), 0);
        ASSERT_EQ(convertToVer3SensorType(record), 0);
        // Only the letter is compared, since the channel and option of these records are zero from
        // the start.
        EXPECT_EQ(record.measurement[0].type, c.code);
    }
}

} // namespace
