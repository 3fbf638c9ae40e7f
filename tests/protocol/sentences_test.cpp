/*
 * Checks the decoders and the programming sentence builders for the three RV52 sentence
 * generations, and the information account that showSensorInformation writes to the debug log
 * after a decode. The string and sensor type tables are built once for the suite. Each test then
 * starts with an empty error record and an empty debug log, and a PopupRecorder catches any
 * message box. Decode cases begin from staleRecord() and compare the result field by field with a
 * staleRecord() that the case's expect function has changed. Any field a decoder does not set must
 * therefore still hold its stale value. Builder cases compare whole sentences, and a failing
 * builder must leave its output empty.
 */
#include "protocol/sentences.h"

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "model/profiles.h"
#include "model/sensorinfo.h"
#include "model/sensortypes.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Channel and option default to 0, so meas(NONE, 1) is the unused second measurement the builders
// are given.
Measurement meas(char type, std::uint8_t variant, std::uint8_t channel = 0,
                 std::uint8_t option = 0) {
    return {type, variant, channel, option};
}

void expectMeasurement(const Measurement& actual, const Measurement& expected, int index) {
    SCOPED_TRACE("measurement " + std::to_string(index));
    EXPECT_EQ(actual.type, expected.type);
    EXPECT_EQ(actual.variant, expected.variant);
    EXPECT_EQ(actual.channel, expected.channel);
    EXPECT_EQ(actual.option, expected.option);
}

// Text fields are compared through textOf and the measured values with EXPECT_DOUBLE_EQ.
void expectRecord(const SensorRecord& actual, const SensorRecord& expected) {
    EXPECT_EQ(actual.serialNumber, expected.serialNumber);
    EXPECT_EQ(textOf(actual.swVersion), textOf(expected.swVersion));
    EXPECT_EQ(actual.rs232Version, expected.rs232Version);
    EXPECT_EQ(actual.optionByte, expected.optionByte);
    EXPECT_EQ(textOf(actual.reserve1), textOf(expected.reserve1));
    EXPECT_EQ(textOf(actual.reserve2), textOf(expected.reserve2));
    EXPECT_DOUBLE_EQ(actual.electronicsTemperature, expected.electronicsTemperature);
    EXPECT_EQ(actual.functionCount, expected.functionCount);
    EXPECT_EQ(actual.functionType, expected.functionType);
    EXPECT_EQ(actual.functionVariant, expected.functionVariant);
    expectMeasurement(actual.measurement[0], expected.measurement[0], 1);
    expectMeasurement(actual.measurement[1], expected.measurement[1], 2);
    EXPECT_EQ(actual.batteryType, expected.batteryType);
    EXPECT_DOUBLE_EQ(actual.batteryCapacity, expected.batteryCapacity);
    EXPECT_DOUBLE_EQ(actual.batteryVoltage, expected.batteryVoltage);
    EXPECT_DOUBLE_EQ(actual.batteryTemperature, expected.batteryTemperature);
    EXPECT_EQ(actual.fpgaFunction, expected.fpgaFunction);
    EXPECT_EQ(actual.fpgaVersion, expected.fpgaVersion);
}

// What a record holds before a decode: values that no answer carries, so
// that fields a generation leaves alone show up as untouched.
SensorRecord staleRecord() {
    SensorRecord r;
    r.serialNumber = 777;
    setText(r.swVersion, "old");
    r.optionByte = 0xEE;
    setText(r.reserve1, "r1");
    setText(r.reserve2, "r2");
    r.electronicsTemperature = -5.0;
    r.functionCount = 3;
    r.functionType = {'D', 'T', 'S'};
    r.functionVariant = {'1', '1', '2'};
    // The second measurement's channel 98 survives generation-2 decodes and single-measurement
    // generation-3 decodes, which leave that channel alone.
    r.measurement = {meas(UNDEFINED, 9, 99, 0xEE), meas(UNDEFINED, 9, 98, 0xEE)};
    r.batteryType = 'Z';
    r.batteryCapacity = -1.0;
    r.batteryVoltage = -1.0;
    r.batteryTemperature = -1.0;
    r.fpgaFunction = 9;
    r.fpgaVersion = 9;
    return r;
}

struct DecodeCase {
    const char* name;
    std::string answer;
    std::function<void(SensorRecord&)> expect; // applied to staleRecord()
    // The expected result is that of the decoder or, when the decoder gives 0, that of
    // showSensorInformation.
    int result = 0;
};

class Sentences : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        StringTable* strings = nullptr;
        // The information blocks look up their headings in the string table and type names in the
        // type table, so both must exist before any test runs.
        initStrings(strings);
        SensorTypeTable* types = nullptr;
        initSensorTypes(types);
    }

    void SetUp() override {
        // Tests read both the error record and the log text, so nothing may carry over from an
        // earlier test.
        errorReset();
        debugClearLog();
    }

    void runDecodeCases(int (*decode)(std::string_view, SensorRecord&, DecodeNotes*),
                        const std::vector<DecodeCase>& cases) {
        for (const DecodeCase& c : cases) {
            SCOPED_TRACE(c.name);
            // Popups are cleared for each case, so a check after the loop sees only the last
            // case's popups.
            popups.clear();
            SensorRecord actual = staleRecord();
            // As the link reads: the decoder, then the information blocks.
            int result = decode(c.answer, actual, nullptr);
            if (result == 0) {
                // The flag is true for generations 3 and 4 and false for generation 2, whose
                // account has no FPGA block.
                result = showSensorInformation(actual, decode != &decodeVer2Sentence);
            }
            EXPECT_EQ(result, c.result);
            SensorRecord expected = staleRecord();
            c.expect(expected);
            expectRecord(actual, expected);
        }
    }

    PopupRecorder popups;
};

// ---------------------------------------------------------------------------
// Generation 2: channel, software version, code, option; fixed values for
// everything the sentence does not carry.

void gen2Fixed(SensorRecord& r) {
    // The generation-2 decoder sets these values itself. Each differs from staleRecord(), so a
    // decoder that skipped one would fail the comparison.
    r.serialNumber = 1;
    r.batteryType = 'A';
    r.batteryCapacity = 500.0;
    r.batteryVoltage = 0.0;
    r.batteryTemperature = 0.0;
    r.electronicsTemperature = 0.0;
    setText(r.reserve1, "");
    setText(r.reserve2, "");
}

TEST_F(Sentences, DecodesGeneration2Answers) {
    runDecodeCases(
        decodeVer2Sentence,
        {
            {"catch at normal speed", "$RV52,03,2.10,C,01*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "2.10");
                 // Code C is a catch with 0x20 ORed into measurement #1's option and the option
                 // byte: 0x01 | 0x20 = 0x21. Measurement #2 keeps the raw 0x01.
                 r.measurement = {meas(CATCH, 1, 3, 0x21), meas(NONE, 1, 98, 0x01)};
                 r.optionByte = 0x21;
             }},
            {"fast catch ORs 0x30 into measurement #1 only", "$RV52,07,2.10,F,05*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "2.10");
                 // F is a fast catch, 0x05 | 0x30 = 0x35.
                 r.measurement = {meas(CATCH, 1, 7, 0x35), meas(NONE, 1, 98, 0x05)};
                 r.optionByte = 0x35;
             }},
            {"slow bottom contact", "$RV52,01,V2,K,0C*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "V2");
                 // K is a slow bottom contact, 0x0C | 0x10 = 0x1C.
                 r.measurement = {meas(BOTTOM_CONTACT, 1, 1, 0x1C), meas(NONE, 1, 98, 0x0C)};
                 r.optionByte = 0x1C;
             }},
            {"1000 m depth", "$RV52,12,2.0,X,A0*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "2.0");
                 // X is 1000 m depth (variant 3), 0xA0 | 0x10 = 0xB0.
                 r.measurement = {meas(DEPTH, 3, 12, 0xB0), meas(NONE, 1, 98, 0xA0)};
                 r.optionByte = 0xB0;
             }},
            {"unknown code leaves NONE/1 twice", "$RV52,03,2.10,Z,01*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "2.10");
                 // An unknown code ORs nothing in and leaves both types NONE/1, yet the decode
                 // still succeeds.
                 r.measurement = {meas(NONE, 1, 3, 0x01), meas(NONE, 1, 98, 0x01)};
                 r.optionByte = 0x01;
             }},
            {"software version over 19 characters is cut, later fields stay in place",
             "$RV52,03,ABCDEFGHIJKLMNOPQRSTUVWXYZ,C,01*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 // The version keeps its first 19 characters, and the code and option after it are
                 // still read from their own fields.
                 setText(r.swVersion, "ABCDEFGHIJKLMNOPQRS");
                 r.measurement = {meas(CATCH, 1, 3, 0x21), meas(NONE, 1, 98, 0x01)};
                 r.optionByte = 0x21;
             }},
            {"channel keeps its low 8 bits", "$RV52,258,2.10,T,00*",
             [](SensorRecord& r) {
                 gen2Fixed(r);
                 setText(r.swVersion, "2.10");
                 // Channel 258 keeps 258 & 0xFF = 2. T is a temperature, 0x00 | 0x30 = 0x30.
                 r.measurement = {meas(TEMPERATURE, 1, 2, 0x30), meas(NONE, 1, 98, 0x00)};
                 r.optionByte = 0x30;
             }},
        });
}

TEST_F(Sentences, Generation2UnknownCodeIsRecordedButNotReturned) {
    SensorRecord r = staleRecord();
    // The result is 0, so a caller learns of the unknown code only through the error record.
    EXPECT_EQ(decodeVer2Sentence("$RV52,03,2.10,Z,01*", r), 0);
    const ErrorSnapshot e = errorSnapshot();
    EXPECT_EQ(e.group, 848);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.function, "decodeVer2SensorType()");
    EXPECT_EQ(e.description, "Could not decode sensor type V2");
    EXPECT_EQ(e.action, "Type: Z");
}

// ---------------------------------------------------------------------------
// Generation 3: code, serial number, version, channel, option, battery,
// temperatures, two reserve texts, one uninterpreted field.

std::string gen3(std::string_view code, std::string_view sw, std::string_view reserve1,
                 std::string_view reserve2 = "", std::string_view option = "01") {
    // The serial 03021 reads as 3021 and the first channel is always 02. For pair codes, reserve 1
    // also gives the second measurement's channel.
    return "$RV52," + std::string(code) + ",03021," + std::string(sw) + ",02," +
           std::string(option) + ",B,1800,3.28,19.5,21.25," + std::string(reserve1) + "," +
           std::string(reserve2) + ",0*";
}

void gen3Common(SensorRecord& r, std::string_view sw, std::uint8_t option = 0x01) {
    r.serialNumber = 3021;
    setText(r.swVersion, sw);
    r.optionByte = option;
    r.batteryType = 'B';
    r.batteryCapacity = 1800.0;
    r.batteryVoltage = 3.28;
    r.batteryTemperature = 19.5;
    r.electronicsTemperature = 21.25;
}

TEST_F(Sentences, DecodesGeneration3Answers) {
    runDecodeCases(
        decodeVer3Sentence,
        {
            {"twin spread: channel 2 from reserve 1", gen3("U", "1.10", "03", "x"),
             [](SensorRecord& r) {
                 gen3Common(r, "1.10");
                 // U is a twin spread. Reserve 1's "03" gives the second channel 3, and both
                 // reserve texts are also kept as text.
                 r.measurement = {meas(SPREAD, 1, 2, 0x01), meas(SPREAD, 1, 3, 0x01)};
                 setText(r.reserve1, "03");
                 setText(r.reserve2, "x");
             }},
            {"SYM_1 turns twin spread into geometry", gen3("U", "SYM_1", "05"),
             [](SensorRecord& r) {
                 gen3Common(r, "SYM_1");
                 // A version of exactly SYM_1 turns a U pair into GEOMETRY. A reserve field left
                 // empty reads as the text "No value".
                 r.measurement = {meas(GEOMETRY, 1, 2, 0x01), meas(GEOMETRY, 1, 5, 0x01)};
                 setText(r.reserve1, "05");
                 setText(r.reserve2, "No value");
             }},
            {"only the exact text SYM_1 counts", gen3("U", "SYM_10", "05"),
             [](SensorRecord& r) {
                 gen3Common(r, "SYM_10");
                 r.measurement = {meas(SPREAD, 1, 2, 0x01), meas(SPREAD, 1, 5, 0x01)};
                 setText(r.reserve1, "05");
                 setText(r.reserve2, "No value");
             }},
            {"SYM_1 on a single spread sensor changes nothing", gen3("S", "SYM_1", "05"),
             [](SensorRecord& r) {
                 gen3Common(r, "SYM_1");
                 r.measurement = {meas(SPREAD, 1, 2, 0x01), meas(NONE, 1, 98, 0x01)};
                 setText(r.reserve1, "05");
                 setText(r.reserve2, "No value");
             }},
            {"height + depth with empty reserve: No value, channel 0", gen3("K", "1.10", ""),
             [](SensorRecord& r) {
                 gen3Common(r, "1.10");
                 // K is height with 600 m depth (DEPTH variant 2). The empty reserve gives the
                 // second channel 0, while its text becomes "No value".
                 r.measurement = {meas(HEIGHT, 1, 2, 0x01), meas(DEPTH, 2, 0, 0x01)};
                 setText(r.reserve1, "No value");
                 setText(r.reserve2, "No value");
             }},
            {"single measurement: reserve 1 is only text", gen3("D", "1.10", "07", "", "3F"),
             [](SensorRecord& r) {
                 gen3Common(r, "1.10", 0x3F);
                 // D has one measurement, so "07" stays text only. The option 0x3F gets nothing
                 // ORed in, unlike generation 2.
                 r.measurement = {meas(DEPTH, 1, 2, 0x3F), meas(NONE, 1, 98, 0x3F)};
                 setText(r.reserve1, "07");
                 setText(r.reserve2, "No value");
             }},
            {"reserve texts over 9 characters are cut",
             gen3("H", "1.10", "ABCDEFGHIJKLMN", "0123456789"),
             [](SensorRecord& r) {
                 gen3Common(r, "1.10");
                 r.measurement = {meas(HEIGHT, 1, 2, 0x01), meas(NONE, 1, 98, 0x01)};
                 // Each reserve text keeps its first 9 characters.
                 setText(r.reserve1, "ABCDEFGHI");
                 setText(r.reserve2, "012345678");
             }},
            {"unknown code: NONE/1 twice, decoding goes on", gen3("Z", "1.10", "07"),
             [](SensorRecord& r) {
                 gen3Common(r, "1.10");
                 // Unlike generation 2, the rest of the answer is still read after an unknown
                 // code: serial, battery and temperatures.
                 r.measurement = {meas(NONE, 1, 2, 0x01), meas(NONE, 1, 98, 0x01)};
                 setText(r.reserve1, "07");
                 setText(r.reserve2, "No value");
             }},
            {"measured values convert from their leading part",
             "$RV52,T,  42,1.0,-3,0A,A,1.5e3x,abc,+2.5,-0.5V,,,0*",
             [](SensorRecord& r) {
                 // Numbers convert from their leading part: "  42" gives 42, "1.5e3x" gives 1500,
                 // "abc" gives 0 and "-0.5V" gives -0.5. The channel "-3" gives 253, which is -3
                 // in 8 bits.
                 r.serialNumber = 42;
                 setText(r.swVersion, "1.0");
                 r.optionByte = 0x0A;
                 r.batteryType = 'A';
                 r.batteryCapacity = 1500.0;
                 r.batteryVoltage = 0.0;
                 r.batteryTemperature = 2.5;
                 r.electronicsTemperature = -0.5;
                 r.measurement = {meas(TEMPERATURE, 1, 253, 0x0A), meas(NONE, 1, 98, 0x0A)};
                 setText(r.reserve1, "No value");
                 setText(r.reserve2, "No value");
             }},
        });
}

TEST_F(Sentences, Generation3UnknownCodeIsRecorded) {
    SensorRecord r = staleRecord();
    EXPECT_EQ(decodeVer3Sentence(gen3("Z", "1.10", "07"), r), 0);
    const ErrorSnapshot e = errorSnapshot();
    EXPECT_EQ(e.group, 848);
    // Generation 3 records error type 2 under its own function name, where generation 2 records
    // type 1.
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.function, "decodeFromVer3SensorType()");
    EXPECT_EQ(e.action, "Type: Z");
}

// ---------------------------------------------------------------------------
// Generation 4: the record's own letters, one option byte per measurement.

std::string gen4(std::string_view count, std::string_view option1, std::string_view option2,
                 std::string_view reserve1 = "", std::string_view reserve2 = "",
                 std::string_view type2 = "D1") {
    // The fields are the function count, then each measurement as code, channel and option (S1 on
    // 02, type2 on 16), serial 04711, version 1.02, FPGA function 1 and version 2, battery,
    // temperatures, and the two reserves.
    return "$RV52," + std::string(count) + ",S1,02," + std::string(option1) + "," +
           std::string(type2) + ",16," + std::string(option2) + ",04711,1.02,1,2,B,2600,3.31,20," +
           "21.5," + std::string(reserve1) + "," + std::string(reserve2) + ",0*";
}

void gen4Common(SensorRecord& r, std::uint8_t option1, std::uint8_t option2) {
    r.measurement = {meas(SPREAD, 1, 2, option1), meas(DEPTH, 1, 16, option2)};
    // The option byte takes measurement #1's option.
    r.optionByte = option1;
    r.serialNumber = 4711;
    setText(r.swVersion, "1.02");
    r.fpgaFunction = 1;
    r.fpgaVersion = 2;
    r.batteryType = 'B';
    r.batteryCapacity = 2600.0;
    r.batteryVoltage = 3.31;
    r.batteryTemperature = 20.0;
    r.electronicsTemperature = 21.5;
    setText(r.reserve1, "No value");
    setText(r.reserve2, "No value");
}

TEST_F(Sentences, DecodesGeneration4Answers) {
    runDecodeCases(
        decodeVer4Sentence,
        {
            {"spread and depth", gen4("7", "28", "28"),
             [](SensorRecord& r) {
                 gen4Common(r, 0x28, 0x28);
                 r.functionCount = 7;
             }},
            {"option 1F, own option per measurement", gen4("2", "1F", "3"),
             [](SensorRecord& r) {
                 // The one-digit option "3" reads as 0x03.
                 gen4Common(r, 0x1F, 0x03);
                 r.functionCount = 2;
             }},
            {"option 01F0 keeps its low 8 bits", gen4("2", "01F0", "FFFF"),
             [](SensorRecord& r) {
                 // Option fields keep their low 8 bits: 01F0 gives 0xF0 and FFFF gives 0xFF.
                 gen4Common(r, 0xF0, 0xFF);
                 r.functionCount = 2;
             }},
            {"reserve texts, cut at 9", gen4("0", "00", "00", "R1", "LONGRESERVE"),
             [](SensorRecord& r) {
                 gen4Common(r, 0x00, 0x00);
                 r.functionCount = 0;
                 setText(r.reserve1, "R1");
                 setText(r.reserve2, "LONGRESER");
             }},
            {"function count above 10 is limited", gen4("25", "00", "00"),
             [](SensorRecord& r) {
                 gen4Common(r, 0x00, 0x00);
                 // A count of 25 is held to 10.
                 r.functionCount = 10;
             }},
            {"type not in the table fails the type block", gen4("1", "00", "00", "", "", "Z9"),
             [](SensorRecord& r) {
                 gen4Common(r, 0x00, 0x00);
                 r.functionCount = 1;
                 // Z9 is decoded as given without failing. Only the type lookup in the information
                 // blocks fails, which makes this case's result 1.
                 r.measurement[1].type = 'Z';
                 r.measurement[1].variant = 9;
             },
             1},
        });
    // Popups are cleared per case, so this checks that the failing Z9 type block, the last case,
    // showed no box.
    EXPECT_TRUE(popups.popups().empty());
}

// The decoder shows nothing itself: it notes the field, and the caller (the
// window, qb-sensor) shows the box.
TEST_F(Sentences, Generation4OptionOfFiveDigitsIsNotedAndGivesZero) {
    SensorRecord r = staleRecord();
    DecodeNotes notes;
    EXPECT_EQ(decodeVer4Sentence(gen4("1", "12345", "1F"), r, &notes), 0);
    // Five digits set the note and give 0 only to measurement #1 and the option byte; the second
    // field's 1F still decodes.
    EXPECT_TRUE(notes.optionNotHex);
    EXPECT_EQ(r.measurement[0].option, 0);
    EXPECT_EQ(r.optionByte, 0);
    EXPECT_EQ(r.measurement[1].option, 0x1F);
    EXPECT_TRUE(popups.popups().empty());

    // A fresh DecodeNotes shows that four digits do not set the flag.
    DecodeNotes clean;
    ASSERT_EQ(decodeVer4Sentence(gen4("1", "1234", "1F"), r, &clean), 0);
    EXPECT_FALSE(clean.optionNotHex);
}

TEST_F(Sentences, DecodersOnlyFillTheRecord) {
    SensorRecord r = staleRecord();
    ASSERT_EQ(decodeVer4Sentence(gen4("7", "28", "28"), r), 0);
    ASSERT_EQ(decodeVer3Sentence("$RV52,E,12345,V2.01,03,00,B,1200,3.61,12.5,11.0,,*", r), 0);
    ASSERT_EQ(decodeVer2Sentence("$RV52,03,2.10,C,01*", r), 0);
    // Nothing is written to the log by any of the three decoders; the account comes from
    // showSensorInformation alone.
    EXPECT_EQ(debugLogText(), "");
}

TEST_F(Sentences, TheInformationBlocksFollowInOrder) {
    SensorRecord r = staleRecord();
    ASSERT_EQ(decodeVer4Sentence(gen4("7", "28", "28"), r), 0);
    ASSERT_EQ(showSensorInformation(r, true), 0);
    const std::string log = debugLogText();
    const auto general = log.find("Sensor information:");
    const auto fpga = log.find("FPGA information:");
    const auto type1 = log.find("Type #1:");
    const auto type2 = log.find("Type #2:");
    const auto battery = log.find("Battery information:");
    // A missing heading gives npos, which compares greater than any position. A missing battery
    // block would still pass the LT chain, so it is asserted to be found.
    ASSERT_NE(battery, std::string::npos);
    EXPECT_LT(general, fpga);
    EXPECT_LT(fpga, type1);
    EXPECT_LT(type1, type2);
    EXPECT_LT(type2, battery);

    debugClearLog();
    // A generation-2 decode into the same record, shown with false, writes no FPGA block but still
    // writes the battery block.
    ASSERT_EQ(decodeVer2Sentence("$RV52,03,2.10,C,01*", r), 0);
    ASSERT_EQ(showSensorInformation(r, false), 0);
    EXPECT_EQ(debugLogText().find("FPGA information:"), std::string::npos);
    EXPECT_NE(debugLogText().find("Battery information:"), std::string::npos);
}

TEST_F(Sentences, AFailingBlockKeepsItsErrorAndTheAccountGoesOn) {
    SensorRecord r = staleRecord();
    ASSERT_EQ(decodeVer4Sentence(gen4("1", "00", "00", "", "", "Z9"), r), 0);
    // Only the Type #2 block fails on Z9. The account still writes Type #1 and the battery block,
    // and the type lookup's error stays in the record.
    EXPECT_EQ(showSensorInformation(r, true), 1);
    const std::string log = debugLogText();
    EXPECT_NE(log.find("Type #1:"), std::string::npos);
    EXPECT_EQ(log.find("Type #2:"), std::string::npos);
    EXPECT_NE(log.find("Battery information:"), std::string::npos);
    EXPECT_EQ(errorGetDescription(), "Did not find sensor type");
}

// With the heading of the general block missing from the string table, that
// block fails; the later blocks are still written, and the first failure is
// the one returned and reported.
TEST_F(Sentences, AFailingGeneralBlockStillShowsTheBatteryBlock) {
    StringTable* strings = nullptr;
    initStrings(strings);
    StringItem* heading = nullptr;
    for (int i = 0; i < strings->count; ++i) {
        if (strings->items[static_cast<std::size_t>(i)].id == STR_SENSOR_SW_VERSION) {
            heading = &strings->items[static_cast<std::size_t>(i)];
        }
    }
    ASSERT_NE(heading, nullptr);
    // An id of -1 makes this heading's lookup fail. The snapshot is taken and the id restored
    // before any expectation can stop the test, because later tests use the same string table.
    heading->id = -1;
    SensorRecord r = staleRecord();
    ASSERT_EQ(decodeVer4Sentence(gen4("1", "00", "00", "", "", "Z9"), r), 0);
    const int result = showSensorInformation(r, true);
    const ErrorSnapshot e = errorSnapshot();
    heading->id = STR_SENSOR_SW_VERSION;

    EXPECT_EQ(result, 2) << "the general block's result, not the type block's 1";
    const std::string log = debugLogText();
    EXPECT_EQ(log.find("Sensor information:"), std::string::npos);
    EXPECT_NE(log.find("FPGA information:"), std::string::npos);
    EXPECT_NE(log.find("Type #1:"), std::string::npos);
    EXPECT_NE(log.find("Battery information:"), std::string::npos);
    EXPECT_EQ(e.description, "Missing string item");
    // The action names the missing id and ends with a newline.
    EXPECT_EQ(e.action, "Check item number: " + std::to_string(STR_SENSOR_SW_VERSION) + "\n");
}

TEST_F(Sentences, TruncatedAnswersReadMissingFieldsAsEmpty) {
    SensorRecord r = staleRecord();
    // Fields past the end read as empty: channel 0, an empty version, and a reserve of "No value".
    // Even an empty generation-3 answer sets reserve 2 to "No value".
    decodeVer4Sentence("$RV52,3,D1*", r);
    EXPECT_EQ(r.functionCount, 3);
    EXPECT_EQ(r.measurement[0].type, DEPTH);
    EXPECT_EQ(r.measurement[0].channel, 0);
    EXPECT_EQ(textOf(r.swVersion), "");
    EXPECT_EQ(textOf(r.reserve1), "No value");
    r = staleRecord();
    decodeVer3Sentence("", r);
    EXPECT_EQ(textOf(r.reserve2), "No value");
}

// ---------------------------------------------------------------------------
// Builders.

SensorRecord programRecord(int rs232Version, Measurement first, Measurement second,
                           std::uint8_t optionByte, int serial = 123) {
    SensorRecord r;
    r.rs232Version = rs232Version;
    r.measurement = {first, second};
    r.optionByte = optionByte;
    // The serial defaults to 123, which the factory profile writes as 00123.
    r.serialNumber = serial;
    return r;
}

struct BuildCase {
    const char* name;
    int (*build)(SensorRecord, int, std::string&);
    SensorRecord record;
    int profile;
    std::string sentence;
};

TEST_F(Sentences, BuildsProgrammingSentences) {
    const Measurement none = meas(NONE, 1);
    // In generation 2, bits 4-5 of the option pick the code, and in these cases the low four bits
    // go out: 0xB5 has 0x30, giving code F and option 05. Generation 3 writes the first channel, a
    // pair code, the full option and the second channel only for pairs, and the serial only for
    // the factory profile. Generation 4 writes each measurement's code and channel but the
    // record's option byte for both (0x31, not 0x11 or 0x22), then 00, then the serial only for
    // the factory profile.
    const std::vector<BuildCase> cases{
        {"gen 2 catch, normal speed", programVer2Sentence,
         programRecord(1, meas(CATCH, 1, 3), none, 0x21), PROFILE_USER, "$RV52,03,C,01*"},
        {"gen 2 catch, fast", programVer2Sentence, programRecord(1, meas(CATCH, 1, 3), none, 0xB5),
         PROFILE_FACTORY, "$RV52,03,F,05*"},
        {"gen 2 600 m depth", programVer2Sentence, programRecord(1, meas(DEPTH, 2, 12), none, 0x3A),
         PROFILE_USER, "$RV52,12,E,0A*"},
        {"gen 2 slow bottom contact", programVer2Sentence,
         programRecord(1, meas(BOTTOM_CONTACT, 1, 1), none, 0x1F), PROFILE_USER, "$RV52,01,K,0F*"},
        {"gen 3 height + 600 m depth, User", programVer3Sentence,
         programRecord(2, meas(HEIGHT, 1, 5), meas(DEPTH, 2, 6), 0x40), PROFILE_USER,
         "$RV52,05,K,40,06*"},
        {"gen 3 height + 600 m depth, Distributor", programVer3Sentence,
         programRecord(2, meas(HEIGHT, 1, 5), meas(DEPTH, 2, 6), 0x40), PROFILE_DISTRIBUTOR,
         "$RV52,05,K,40,06*"},
        {"gen 3 height + 600 m depth, Factory", programVer3Sentence,
         programRecord(2, meas(HEIGHT, 1, 5), meas(DEPTH, 2, 6), 0x40), PROFILE_FACTORY,
         "$RV52,05,K,40,06,00123*"},
        {"gen 3 twin spread", programVer3Sentence,
         programRecord(2, meas(SPREAD, 1, 2), meas(SPREAD, 1, 3), 0xC1), PROFILE_USER,
         "$RV52,02,U,C1,03*"},
        {"gen 3 geometry pair goes out as twin spread", programVer3Sentence,
         programRecord(2, meas(GEOMETRY, 1, 2), meas(GEOMETRY, 1, 3), 0x81), PROFILE_FACTORY,
         "$RV52,02,U,81,03,00123*"},
        {"gen 3 height + 1000 m depth", programVer3Sentence,
         programRecord(2, meas(HEIGHT, 1, 10), meas(DEPTH, 3, 11), 0x00), PROFILE_USER,
         "$RV52,10,L,00,11*"},
        {"gen 3 single depth, User", programVer3Sentence,
         programRecord(2, meas(DEPTH, 1, 7), none, 0x0A), PROFILE_USER, "$RV52,07,D,0A*"},
        {"gen 3 single depth, Factory", programVer3Sentence,
         programRecord(2, meas(DEPTH, 1, 7), none, 0x0A, 99999), PROFILE_FACTORY,
         "$RV52,07,D,0A,99999*"},
        {"gen 3 single remote", programVer3Sentence,
         programRecord(2, meas(REMOTE, 1, 4), none, 0x40), PROFILE_USER, "$RV52,04,R,40*"},
        {"gen 4 height + depth, User", programVer4Sentence,
         programRecord(3, meas(HEIGHT, 1, 5, 0x11), meas(DEPTH, 2, 6, 0x22), 0x31), PROFILE_USER,
         "$RV52,H1,05,31,D2,06,31,00*"},
        {"gen 4 height + depth, Factory", programVer4Sentence,
         programRecord(3, meas(HEIGHT, 1, 5), meas(DEPTH, 2, 6), 0x31), PROFILE_FACTORY,
         "$RV52,H1,05,31,D2,06,31,00,00123*"},
        {"gen 4 single measurement", programVer4Sentence,
         programRecord(3, meas(SPREAD, 2, 1), none, 0xFF), PROFILE_DISTRIBUTOR,
         "$RV52,S2,01,FF,N1,00,FF,00*"},
    };
    for (const BuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting the output as "stale" shows that a builder replaces it rather than appending to
        // it.
        std::string out = "stale";
        EXPECT_EQ(c.build(c.record, c.profile, out), 0);
        EXPECT_EQ(out, c.sentence);
    }
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(Sentences, Generation3WithoutACodeBuildsNothing) {
    std::string out = "stale";
    // Spread variant 2 beside NONE has no generation-3 code, so the builder gives 2, empties the
    // output and records the error under the code lookup's name.
    EXPECT_EQ(programVer3Sentence(programRecord(2, meas(SPREAD, 2, 1), meas(NONE, 1), 0),
                                  PROFILE_USER, out),
              2);
    EXPECT_EQ(out, "");
    const ErrorSnapshot e = errorSnapshot();
    EXPECT_EQ(e.group, 848);
    EXPECT_EQ(e.type, 2);
    EXPECT_EQ(e.function, "decodeToVer3SensorType()");
    EXPECT_EQ(e.description, "Could not decode sensor type V3");
    EXPECT_EQ(e.action, "Type1: S, Type2: N");
}

TEST_F(Sentences, Generation4RefusesTypeCodesThatWouldBreakTheSentence) {
    struct Case {
        const char* name;
        Measurement first;
        Measurement second;
        const char* action;
    };
    // A comma or a missing letter would break the comma-separated sentence, and a two-digit
    // variant would not fit the code. The action prints letter and variant together, with a zero
    // letter shown as \x00 followed by variant 0.
    const std::vector<Case> cases{
        {"comma as type letter", meas(',', 1, 5), meas(DEPTH, 1, 6), "Type1: ,1, Type2: D1"},
        {"two-digit variant", meas(HEIGHT, 1, 5), meas(DEPTH, 12, 6), "Type1: H1, Type2: D12"},
        {"no type letter", meas('\0', 0, 5), meas(NONE, 1), "Type1: \\x000, Type2: N1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_EQ(programVer4Sentence(programRecord(3, c.first, c.second, 0x31), PROFILE_USER, out),
                  2);
        EXPECT_EQ(out, "");
        const ErrorSnapshot e = errorSnapshot();
        EXPECT_EQ(e.group, 848);
        EXPECT_EQ(e.type, 2);
        EXPECT_EQ(e.function, "programVer4Sentence()");
        EXPECT_EQ(e.description, "Could not encode sensor type V4");
        EXPECT_EQ(e.action, c.action);
    }
}

TEST_F(Sentences, Generation2IllegalCombinationBuildsNothing) {
    struct Case {
        const char* name;
        SensorRecord record;
        const char* action;
    };
    const std::vector<Case> cases{
        {"two measurements", programRecord(1, meas(SPREAD, 1, 2), meas(SPREAD, 1, 3), 0x21),
         "Type1: S, Type2: S"},
        {"no measurement", programRecord(1, meas(NONE, 1, 2), meas(NONE, 1, 3), 0x21),
         "Type1: N, Type2: N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popups.clear();
        // Both are cleared for each case because each case checks them.
        errorReset();
        std::string out = "stale";
        // Only a non-zero result is required here.
        EXPECT_NE(programVer2Sentence(c.record, PROFILE_USER, out), 0);
        EXPECT_EQ(out, "");
        const ErrorSnapshot e = errorSnapshot();
        EXPECT_EQ(e.group, 848);
        EXPECT_EQ(e.type, 2);
        // Status is 0 here, where the sensor type lookups record status 1.
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.function, "programVer2Sentence()");
        EXPECT_EQ(e.description, "Could not decode sensor type V2");
        EXPECT_EQ(e.action, c.action);
        // The caller shows the box (kIllegalVer2Message); the builder shows nothing.
        EXPECT_TRUE(popups.popups().empty());
    }
}

} // namespace
