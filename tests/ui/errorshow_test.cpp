// The error report: the title and text errorShow builds from the error record
// for each kind of failure, shown through the popup seam.
#include "ui/errortypes.h"

#include "i18n/strings.h"
#include "link/rs232.h"
#include "settings/setup.h"
#include "testenv.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace {

class ErrorShowTest : public ::testing::Test {
protected:
    // The string table must be loaded before errorShow looks up titles and headings; the error
    // record is global, so it is reset on both sides of each test.
    void SetUp() override {
        StringTable* table = nullptr;
        ASSERT_EQ(initStrings(table), 0);
        errorReset();
    }
    void TearDown() override { errorReset(); }

    // Shows the record and hands back the one popup it made.
    PopupRecorder::Popup show(int* result = nullptr) {
        // Clearing first keeps popups from earlier calls out of the count; with none shown an
        // empty Popup is returned, so the text checks fail rather than the indexing.
        recorder.clear();
        const int r = errorShow();
        if (result != nullptr) {
            *result = r;
        }
        const auto popups = recorder.popups();
        EXPECT_EQ(popups.size(), 1u);
        return popups.empty() ? PopupRecorder::Popup{} : popups.front();
    }

    PopupRecorder recorder;
};

// Fills the whole record; errorSetType takes group, type, status and state in that order.
void fill(int group, int type, int status, int state, const std::string& function,
          const std::string& description, const std::string& action) {
    errorSetType(group, type, status, state);
    errorSetFunction(function);
    errorSetDescription(description);
    errorSetAction(action);
}

struct UserTypeCase {
    const char* name;
    int group;
    int userType;
    const char* title;
    const char* text;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const UserTypeCase& c) {
    return out << c.name;
}

// Combines the fixture's setup and teardown with the case parameter.
class UserTypeReport : public ErrorShowTest, public ::testing::WithParamInterface<UserTypeCase> {};

// With a user type set, the report shows that type's user description and action in place of the
// technical texts; the title is "COMMUNICATION ERROR" for the serial and type-code groups and
// "ERROR" for the other groups used here.
TEST_P(UserTypeReport, ShowsTheUserTextsUnderTheGroupsTitle) {
    const UserTypeCase& c = GetParam();
    fill(c.group, 1, -7, 0, "OpenComConfig()", "RS232 library error", "technical detail");
    errorSetUserType(c.userType);
    const auto popup = show();
    EXPECT_EQ(popup.title, c.title);
    EXPECT_EQ(popup.text, c.text);
}

// Type 3, and type 1 outside the help group, fall back to "Error not defined" with an empty
// action; the last argument names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    ErrorShow, UserTypeReport,
    ::testing::Values(
        UserTypeCase{"ReadFailedOnTheLink", ERROR_GROUP_SERIAL, 6, "COMMUNICATION ERROR",
                     "Description:\n\rError reading sensor status\n\r\n\rAction:\n\rCheck special "
                     "cable\n\rCheck low voltage battery\n\rCheck if water switch is active\n\r"},
        UserTypeCase{"PortInUse", ERROR_GROUP_SERIAL, 7, "COMMUNICATION ERROR",
                     "Description:\n\rError open serial port\n\r\n\rAction:\n\rCheck if port "
                     "already is in use\n\r"},
        UserTypeCase{"InvalidPortOnTypeCodes", ERROR_GROUP_TYPE_CODES, 8, "COMMUNICATION ERROR",
                     "Description:\n\rError invalid port\n\r\n\rAction:\n\rCheck if port is "
                     "available\n\r"},
        UserTypeCase{"ReadFailedOutsideTheLink", ERROR_GROUP_SENSOR_TYPES, 6, "ERROR",
                     "Description:\n\rError reading sensor status\n\r\n\rAction:\n\rCheck special "
                     "cable\n\rCheck low voltage battery\n\rCheck if water switch is active\n\r"},
        UserTypeCase{"UnknownUserType", ERROR_GROUP_SETUP, 3, "ERROR",
                     "Description:\n\rError not defined\n\r\n\rAction:\n\r\n\r"},
        // User type 1 outside the help group is just another unknown user type.
        UserTypeCase{"HelpUserTypeOnTheLink", ERROR_GROUP_SERIAL, 1, "COMMUNICATION ERROR",
                     "Description:\n\rError not defined\n\r\n\rAction:\n\r\n\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// In the help group, user type 1 gives a "WARNING" whose action field is shown as the missing
// file's name.
TEST_F(ErrorShowTest, MissingHelpFileShowsTheWarningWithThePath) {
    fill(ERROR_GROUP_HELP, 1, 1, 0, "setHelpFilename()", "Help file missing",
         "/opt/diz/languages/user_en.chm");
    errorSetUserType(1);
    const auto popup = show();
    EXPECT_EQ(popup.title, "WARNING");
    EXPECT_EQ(popup.text,
              "Did not find help file\n\r\n\rFile name:\n\r/opt/diz/languages/user_en.chm\n\r");
}

// Showing the report writes the user type's texts back into the record's description and action.
TEST_F(ErrorShowTest, UserTypeReportKeepsTheShownTextsInTheRecord) {
    fill(ERROR_GROUP_SERIAL, 1, -99, 0, "ComRdByte()", "RS232 library error", "");
    errorSetUserType(7);
    show();
    EXPECT_EQ(errorGetDescription(), "Error open serial port");
    EXPECT_EQ(errorGetAction(), "Check if port already is in use");
}

// Without a user type, a serial failure with the time-out status gets the full report: the
// library's text for the status, the four numbers (the serial group printing as 768), and a hint
// naming the setup's port.
TEST_F(ErrorShowTest, SerialTimeOutShowsTheLibraryTextAndTheFourNumbers) {
    fill(ERROR_GROUP_SERIAL, 1, kRs232Timeout, 0, "ComRdByte()", "RS232 library error", "");
    const auto popup = show();
    EXPECT_EQ(popup.title, "Error");
    EXPECT_EQ(popup.text, "ComRdByte():\n\rRS232 library error\n\r\n\r" +
                              GetRS232ErrorString(kRs232Timeout) +
                              "\n\r\n\rGroup: 768\n\rType: 1\n\rStatus: -99\n\rState: 0\n\r" +
                              // What to check, on the port of the setup.
                              "\n\rNo answer on " + portDescription(setupGetPort()) +
                              ": check the cable and that the sensor is awake.\n\r");
}

// Any other serial status falls back to the plain report: function, description, status, then the
// action.
TEST_F(ErrorShowTest, OtherSerialFailureUsesThePlainReport) {
    fill(ERROR_GROUP_SERIAL, 2, 1, 0, "uartReceive()", "Answer too long",
         "No line feed within 78 bytes");
    const auto popup = show();
    EXPECT_EQ(popup.title, "Error");
    EXPECT_EQ(popup.text, "uartReceive():\n\rAnswer too long\n\r\n\rStatus: 1\n\r\n\rNo line feed "
                          "within 78 bytes\n\r");
}

// An empty action leaves the text ending after the status line.
TEST_F(ErrorShowTest, PlainReportWithoutActionHasNoActionLine) {
    fill(ERROR_GROUP_SETUP, 1, 1, 0, "setupWriteFile()",
         "Can not write to DI Zavuverovera ini file", "");
    const auto popup = show();
    EXPECT_EQ(popup.title, "Error");
    EXPECT_EQ(
        popup.text,
        "setupWriteFile():\n\rCan not write to DI Zavuverovera ini file\n\r\n\rStatus: 1\n\r");
}

// errorShow returns the status when the state is 1 and 0 otherwise, with or without a user type.
TEST_F(ErrorShowTest, StateOneHandsTheStatusBack) {
    int result = -1;
    fill(ERROR_GROUP_SENSOR_TYPES, 1, 42, 1, "getSensorTypeConfig()", "Unknown type", "");
    show(&result);
    EXPECT_EQ(result, 42);

    fill(ERROR_GROUP_SENSOR_TYPES, 1, 42, 0, "getSensorTypeConfig()", "Unknown type", "");
    show(&result);
    EXPECT_EQ(result, 0);

    fill(ERROR_GROUP_SERIAL, 1, -7, 1, "OpenComConfig()", "RS232 library error", "");
    errorSetUserType(7);
    show(&result);
    EXPECT_EQ(result, -7);
}

// The next fill leaves the user type at 0, so the following setup failure gets the plain "Error"
// report rather than the communication title.
TEST_F(ErrorShowTest, UserTypeDoesNotDressUpTheNextUnrelatedFailure) {
    fill(ERROR_GROUP_SERIAL, 1, kRs232Timeout, 0, "ComRdByte()", "RS232 library error", "");
    errorSetUserType(6);
    EXPECT_EQ(show().title, "COMMUNICATION ERROR");

    fill(ERROR_GROUP_SETUP, 1, 1, 0, "setupWriteFile()",
         "Can not write to DI Zavuverovera ini file", "");
    int userType = -1;
    errorGetUserType(userType);
    EXPECT_EQ(userType, 0);
    const auto popup = show();
    EXPECT_EQ(popup.title, "Error");
    EXPECT_EQ(
        popup.text,
        "setupWriteFile():\n\rCan not write to DI Zavuverovera ini file\n\r\n\rStatus: 1\n\r");
}

// A failure reported twice (a refused program, then the failed re-read shown
// by both the read and the program command) shows the same box both times.
TEST_F(ErrorShowTest, ReportShownTwiceShowsTheSameBoxTwice) {
    // The pairs cover each user-type branch, plus type 0 on two groups. Showing writes the user
    // texts back into the record, but that must not change what a second showing displays.
    const std::pair<int, int> failures[] = {{ERROR_GROUP_SERIAL, 6}, {ERROR_GROUP_SERIAL, 7},
                                            {ERROR_GROUP_SERIAL, 8}, {ERROR_GROUP_HELP, 1},
                                            {ERROR_GROUP_SERIAL, 0}, {ERROR_GROUP_SETUP, 0}};
    for (const auto& [group, userType] : failures) {
        fill(group, 1, kRs232Timeout, 0, "ComRdByte()", "RS232 library error", "detail");
        errorSetUserType(userType);
        const auto first = show();
        const auto second = show();
        EXPECT_EQ(second.title, first.title) << group << " user type " << userType;
        EXPECT_EQ(second.text, first.text) << group << " user type " << userType;
    }
}

// Texts changed after the record is filled still appear, so titles and headings are looked up when
// shown; the unchanged "Action" heading stays as it was.
TEST_F(ErrorShowTest, TitleAndHeadingsAreFetchedWhenShown) {
    ASSERT_EQ(setStringItemText(STR_COMMUNICATION_ERROR, "KOMMUNIKASJONSFEIL"), 0);
    ASSERT_EQ(setStringItemText(STR_DESCRIPTION, "Beskrivelse"), 0);
    fill(ERROR_GROUP_SERIAL, 1, -2, 0, "OpenComConfig()", "RS232 library error", "");
    errorSetUserType(8);
    const auto popup = show();
    EXPECT_EQ(popup.title, "KOMMUNIKASJONSFEIL");
    EXPECT_EQ(popup.text, "Beskrivelse:\n\rError invalid port\n\r\n\rAction:\n\rCheck if port is "
                          "available\n\r");
}

} // namespace
