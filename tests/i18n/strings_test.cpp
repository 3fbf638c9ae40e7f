#include "i18n/strings.h"

#include "ui/errortypes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StringsTest : public ::testing::Test {
protected:
    void SetUp() override {
        errorReset();
        ASSERT_EQ(initStrings(table), 0);
    }

    static std::string text(int id) {
        std::string out;
        EXPECT_EQ(getStringItemText(id, out), 0) << "id " << id;
        return out;
    }

    StringTable* table = nullptr;
};

TEST_F(StringsTest, InitialisationHoldsThirtyEightItemsAtTheirOwnPositions) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(getStringsListSize(), 38);
    EXPECT_EQ(table->count, 38);
    for (int id = 0; id < 38; ++id) {
        EXPECT_EQ(table->items[static_cast<std::size_t>(id)].id, id);
    }
    EXPECT_EQ(textOf(table->items[38].text), "");
    EXPECT_EQ(textOf(table->items[39].text), "");

    EXPECT_EQ(text(STR_OPEN_COM_PORT), "Open com port");
    EXPECT_EQ(text(STR_COMMUNICATION_ERROR), "COMMUNICATION ERROR");
    EXPECT_EQ(text(STR_SAME_CHANNELS_REFUSED), "Channels can not be programmed with same numbers");
    EXPECT_EQ(text(STR_FILE_NAME), "File name");
}

TEST_F(StringsTest, LongTextsAreWhole) {
    EXPECT_EQ(text(STR_SENSOR_TYPE_WARNING),
              "SENSOR TYPE\n\nSensortype is configured from Tervik and must not be changed "
              "without detailed knowledge of what type of sensorlid mounted.\nWrong settings "
              "might result in sensor malfunction or no function at all.\n\nContact Tervik for "
              "information.");
    const std::string kd318 = text(STR_KD318_WARNING);
    EXPECT_EQ(kd318.rfind("KD318 FUNCTIONALITY\n\nRV52/QB Catch sensor", 0), 0u);
    EXPECT_NE(kd318.find("\n- Only sensors with software version >= 0.17 can be configured"),
              std::string::npos);
    EXPECT_TRUE(kd318.ends_with("\n- Wrong settings could result in malfunction of the sensor.\n"));
    EXPECT_EQ(text(STR_GEOMETRY_PROTOTYPE), "GEOMETRY PROTOTYPE SENSOR DETECTED\n\nThis sensor "
                                            "must be re-configured.\nPlease press button PROGRAM "
                                            "SENSOR.\n\n");
}

TEST_F(StringsTest, UnknownIdentifierFailsAndLeavesDestination) {
    for (int id : {38, 39, -1}) {
        errorReset();
        std::string destination = "previous";
        EXPECT_EQ(getStringItemText(id, destination), 2);
        EXPECT_EQ(destination, "previous");
        int group = 0, type = 0, status = 0;
        errorGetType(group, type, status);
        EXPECT_EQ(group, 512);
        EXPECT_EQ(type, 2);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), "getStringItemText()");
        EXPECT_EQ(errorGetDescription(), "Missing string item");
        EXPECT_EQ(errorGetAction(), "Check item number: " + std::to_string(id) + "\n");
    }
}

TEST_F(StringsTest, SetAcceptsTheLongestTextThatFitsInBytes) {
    const std::string ascii(599, 'x');
    EXPECT_EQ(setStringItemText(STR_DESCRIPTION, ascii), 0);
    EXPECT_EQ(text(STR_DESCRIPTION), ascii);

    // 299 two-byte letters and one more byte: 599 bytes.
    std::string accented;
    for (int i = 0; i < 299; ++i) {
        accented += "ø";
    }
    accented += "a";
    EXPECT_EQ(setStringItemText(STR_ACTION, accented), 0);
    EXPECT_EQ(text(STR_ACTION), accented);
}

TEST_F(StringsTest, SetRefusesTooLongTextAndKeepsTheOld) {
    std::string accented;
    for (int i = 0; i < 300; ++i) {
        accented += "ø"; // 300 characters, 600 bytes
    }
    for (const std::string& tooLong : {std::string(600, 'x'), accented}) {
        errorSetAction("stale");
        EXPECT_EQ(setStringItemText(STR_DESCRIPTION, tooLong), 1);
        EXPECT_EQ(text(STR_DESCRIPTION), "Description");
        int group = 0, type = 0, status = 0;
        errorGetType(group, type, status);
        EXPECT_EQ(group, 1024);
        EXPECT_EQ(type, 1);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), "setStringItemText()");
        EXPECT_EQ(errorGetDescription(), "String item to large");
        EXPECT_EQ(errorGetAction(), "");
    }
}

TEST_F(StringsTest, SetWithUnknownIdentifierFails) {
    EXPECT_EQ(setStringItemText(40, "text"), 2);
    int group = 0, type = 0, status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 1024);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(errorGetFunction(), "setStringItemText()");
    EXPECT_EQ(errorGetDescription(), "Missing string item");
    EXPECT_EQ(errorGetAction(), "Check item number: 40\n");
    EXPECT_EQ(getStringsListSize(), 38);
}

TEST_F(StringsTest, InitialisationRestoresTheBuiltInTexts) {
    ASSERT_EQ(setStringItemText(STR_WARNING, "changed"), 0);
    ASSERT_EQ(initStrings(table), 0);
    EXPECT_EQ(text(STR_WARNING), "WARNING");
    EXPECT_EQ(getStringsListSize(), 38);
}

} // namespace
