// What the window says about the port: the status line's texts, the port
// dialog's entries and the line an error box adds, in the three languages;
// and where a window opens beside another.
#include "ui/portstatus.h"

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "link/rs232.h"
#include "settings/setup.h"
#include "testenv.h"
#include "ui/errortypes.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// SetUp loads the string table, clears the error state, links COM3 to /dev/null in the ports
// folder and selects port 3, which is why every expected text reads "COM3 (/dev/null)". TearDown
// brings back English and the not-connected line.
class PortStatusTest : public ::testing::Test {
protected:
    void SetUp() override {
        StringTable* table = nullptr;
        ASSERT_EQ(initStrings(table), 0);
        errorReset();
        // COM3 leads to /dev/null, so that the device behind it is known.
        fs::create_directories(data.dataFolder() / "ports");
        // Since the link exists only for COM3, the other port numbers used below have no link in
        // this folder.
        fs::create_symlink("/dev/null", data.dataFolder() / "ports" / "COM3");
        setupSetPort(3);
    }
    void TearDown() override {
        setLanguage(LANGUAGE_ENGLISH);
        statusShowNotConnected();
        errorReset();
    }
    // A temporary data folder. As a member it is created before SetUp makes its ports link and
    // removed after TearDown.
    TempDataFolder data;
};

// Sets only the serial number and the RS-232 version. The line shows the version plus one as the
// generation: 3 gives generation 4, 2 gives 3, and 1 gives 2.
SensorRecord sensor(int serial, int rs232Version) {
    SensorRecord r;
    r.serialNumber = serial;
    r.rs232Version = rs232Version;
    return r;
}

// Each language's texts follow the four calls the loop makes, in the same order.
struct StatusCase {
    int language;
    std::vector<std::string> texts; // not connected, connected, read, terminated
};

TEST_F(PortStatusTest, StatusLineFollowsTheConnectionInEachLanguage) {
    const std::vector<StatusCase> cases = {
        {LANGUAGE_ENGLISH,
         {"Not connected", "Connected on COM3 (/dev/null)",
          "Connected on COM3 (/dev/null): sensor 40123, generation 4", "Not connected"}},
        {LANGUAGE_NORWEGIAN,
         {"Ikke tilkoblet", "Tilkoblet på COM3 (/dev/null)",
          "Tilkoblet på COM3 (/dev/null): sensor 40123, generasjon 4", "Ikke tilkoblet"}},
        {LANGUAGE_SPANISH,
         {"Sin conexión", "Conectado en COM3 (/dev/null)",
          "Conectado en COM3 (/dev/null): sensor 40123, generación 4", "Sin conexión"}},
    };
    // For each language the line goes through not connected, connected on port 3, sensor read, and
    // back to not connected.
    for (const StatusCase& c : cases) {
        setLanguage(c.language);
        statusShowNotConnected();
        EXPECT_EQ(statusText(), c.texts[0]);
        statusShowConnected(3);
        EXPECT_EQ(statusText(), c.texts[1]);
        statusShowSensor(sensor(40123, 3));
        EXPECT_EQ(statusText(), c.texts[2]);
        statusShowNotConnected();
        EXPECT_EQ(statusText(), c.texts[3]);
    }
    // A change of language rewrites the line as it stands.
    setLanguage(LANGUAGE_ENGLISH);
    statusShowConnected(3);
    statusShowSensor(sensor(7, 2));
    EXPECT_EQ(statusText(), "Connected on COM3 (/dev/null): sensor 7, generation 3");
    // A language change on its own rewrites the line that is standing, with the same sensor and
    // port.
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(statusText(), "Tilkoblet på COM3 (/dev/null): sensor 7, generasjon 3");
    // A generation-2 sensor reports no serial number: none is shown.
    statusShowSensor(sensor(0, 1));
    // With serial 0, the "sensor N" part is left out and only the generation is shown.
    EXPECT_EQ(statusText(), "Tilkoblet på COM3 (/dev/null): generasjon 2");
    setLanguage(LANGUAGE_SPANISH);
    EXPECT_EQ(statusText(), "Conectado en COM3 (/dev/null): generación 2");
    setLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(statusText(), "Connected on COM3 (/dev/null): generation 2");
}

struct HintCase {
    int status;
    int language;
    const char* hint;
};

// For these four failures in the serial group, the box adds a hint that names the port and its
// device and says what to check.
TEST_F(PortStatusTest, ErrorBoxAddsWhatToCheckForTheCommonestPortFailures) {
    const std::vector<HintCase> cases = {
        {kRs232Timeout, LANGUAGE_ENGLISH,
         "No answer on COM3 (/dev/null): check the cable and that the sensor is awake."},
        {kRs232DeviceGone, LANGUAGE_ENGLISH,
         "COM3 (/dev/null) was disconnected: check that the adapter is plugged in."},
        {kRs232CannotOpenPort, LANGUAGE_ENGLISH,
         "COM3 (/dev/null) does not exist: choose another port in File → Com. port setup."},
        {kRs232PermissionDenied, LANGUAGE_ENGLISH,
         "No permission to open COM3 (/dev/null): join the dialout group (sudo usermod -aG "
         "dialout $USER) and log in again."},
        {kRs232Timeout, LANGUAGE_NORWEGIAN,
         "Intet svar på COM3 (/dev/null): sjekk kabelen og at sensoren er våken."},
        {kRs232DeviceGone, LANGUAGE_NORWEGIAN,
         "COM3 (/dev/null) ble koblet fra: sjekk at adapteren sitter i."},
        {kRs232CannotOpenPort, LANGUAGE_NORWEGIAN,
         "COM3 (/dev/null) finnes ikke: velg en annen port under Fil → Oppsett av COM-port."},
        {kRs232PermissionDenied, LANGUAGE_NORWEGIAN,
         "Ingen tilgang til COM3 (/dev/null): meld deg inn i gruppen dialout (sudo usermod -aG "
         "dialout $USER) og logg inn på nytt."},
        {kRs232Timeout, LANGUAGE_SPANISH,
         "Sin respuesta en COM3 (/dev/null): revise el cable y que el sensor esté despierto."},
        {kRs232DeviceGone, LANGUAGE_SPANISH,
         "COM3 (/dev/null) se ha desconectado: compruebe que el adaptador esté enchufado."},
        {kRs232CannotOpenPort, LANGUAGE_SPANISH,
         "COM3 (/dev/null) no existe: elija otro puerto en Archivo → Configurar puerto COM."},
        {kRs232PermissionDenied, LANGUAGE_SPANISH,
         "Sin permiso para abrir COM3 (/dev/null): únase al grupo dialout (sudo usermod -aG "
         "dialout $USER) y vuelva a iniciar sesión."},
    };
    for (const HintCase& c : cases) {
        setLanguage(c.language);
        // A new recorder for each case, so each case sees exactly one popup.
        PopupRecorder recorder;
        errorSetType(ERROR_GROUP_SERIAL, 1, c.status, 0);
        errorSetFunction("ComRdByte()");
        errorSetDescription("RS232 library error");
        errorSetAction("");
        errorShow();
        ASSERT_EQ(recorder.popups().size(), 1u);
        // The fixed report first, unchanged; the hint as its last line.
        const std::string fixed =
            "ComRdByte():\n\rRS232 library error\n\r\n\r" + GetRS232ErrorString(c.status) +
            "\n\r\n\rGroup: 768\n\rType: 1\n\rStatus: " + std::to_string(c.status) +
            "\n\rState: 0\n\r";
        // The hint follows the fixed report after one blank "\n\r" and ends with its own "\n\r".
        EXPECT_EQ(recorder.popups()[0].text, fixed + "\n\r" + c.hint + "\n\r")
            << c.status << " in language " << c.language;
    }
}

TEST_F(PortStatusTest, OtherFailuresAndOtherGroupsAddNoLine) {
    // These statuses, and 1, get an empty hint even on port 3, so errorShow adds no hint line for
    // them.
    for (const int status : {kRs232PortInUse, kRs232InvalidPort, kRs232WriteFailed, 1}) {
        EXPECT_EQ(portFailureHint(status, 3), "") << status;
    }
    PopupRecorder recorder;
    // A timeout status in the setup group gets no hint, and its report carries no library string
    // and no group or type lines.
    errorSetType(ERROR_GROUP_SETUP, 1, kRs232Timeout, 0);
    errorSetFunction("setupWriteFile()");
    errorSetDescription("Can not write");
    errorSetAction("");
    errorShow();
    ASSERT_EQ(recorder.popups().size(), 1u);
    EXPECT_EQ(recorder.popups()[0].text,
              "setupWriteFile():\n\rCan not write\n\r\n\rStatus: -99\n\r");
}

TEST_F(PortStatusTest, PortEntriesNameDeviceAdapterAndState) {
    PortInfo adapter;
    adapter.number = 33;
    adapter.device = "/dev/ttyUSB0";
    adapter.target = "/dev/ttyUSB0";
    adapter.byIdNames = {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"};
    // The label is "COMn", the target in brackets and the by-id name, joined by two spaces each.
    EXPECT_EQ(portEntryLabel(adapter),
              "COM33  (/dev/ttyUSB0)  usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    // The port this program holds itself is not marked.
    adapter.state = PortState::Held;
    EXPECT_EQ(portEntryLabel(adapter),
              "COM33  (/dev/ttyUSB0)  usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    adapter.state = PortState::InUse;
    setLanguage(LANGUAGE_SPANISH);
    EXPECT_EQ(portEntryLabel(adapter),
              "COM33  (/dev/ttyUSB0)  usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0, en uso");
    PortInfo plain;
    plain.number = 1;
    // The device is the link in the ports folder, but the label shows the target it leads to,
    // /dev/pts/4. With no by-id name there is no third part, and the state is added after a comma.
    plain.device = data.dataFolder() / "ports" / "COM1";
    plain.target = "/dev/pts/4";
    plain.state = PortState::NoPermission;
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(portEntryLabel(plain), "COM1  (/dev/pts/4), ingen tilgang");
    // The missing-port label names the path that was looked for: the link in the ports folder for
    // COM3, and a /dev path for COM36, which has no link there.
    EXPECT_EQ(missingPortLabel(3), "COM3  (" + (data.dataFolder() / "ports" / "COM3").string() +
                                       ")  \u2014 finnes ikke");
    setLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(missingPortLabel(36), "COM36  (/dev/ttyUSB3)  \u2014 not found");
}

struct BesideCase {
    const char* name;
    ScreenRect anchor;
    int width;
    int height;
    ScreenRect screen;
    ScreenRect expected;
};

// The gap to the anchor is 8. To the right, 100+640+8 gives 748. To the left, 700-8-400 gives 292.
// When neither side fits, the window is cascaded 40 from the anchor to 140,90. Vertically, 600+400
// passes 768, so the top becomes 768-400 = 368. On the second screen, 1400+400+8 gives 1808.
TEST(PlacementTest, WindowOpensBesideItsAnchorWithinTheScreen) {
    const std::vector<BesideCase> cases = {
        {"right of it", {100, 50, 640, 700}, 400, 500, {0, 0, 1280, 1024}, {748, 50, 400, 500}},
        {"left of it", {700, 50, 500, 700}, 400, 500, {0, 0, 1280, 1024}, {292, 50, 400, 500}},
        {"neither side: cascaded",
         {100, 50, 800, 700},
         640,
         500,
         {0, 0, 1024, 768},
         {140, 90, 640, 500}},
        {"kept on the screen vertically",
         {100, 600, 300, 300},
         300,
         400,
         {0, 0, 1280, 768},
         {408, 368, 300, 400}},
        {"second screen",
         {1400, 100, 400, 400},
         300,
         300,
         {1280, 0, 1280, 1024},
         {1808, 100, 300, 300}},
    };
    for (const BesideCase& c : cases) {
        // Only the rectangle is compared; the case name goes into each message.
        const ScreenRect r = besideRect(c.anchor, c.width, c.height, c.screen);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST(PlacementTest, PositionOffEveryScreenIsNotOnAScreen) {
    // The offscreen platform has one screen at the origin.
    EXPECT_TRUE(IsOnAnyScreen(10, 10, 640, 480));
    EXPECT_FALSE(IsOnAnyScreen(-5000, 10, 640, 480));
    EXPECT_FALSE(IsOnAnyScreen(10, 40000, 640, 480));
    EXPECT_FALSE(IsOnAnyScreen(-30, -30, 640, 480));
    // An overhang of 4 is still on the screen, while 30 past both edges, at -30,-30, is not.
    EXPECT_TRUE(IsOnAnyScreen(-4, 0, 640, 480)); // a frame just over the edge
}

} // namespace
