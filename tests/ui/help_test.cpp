// Help: choosing the help file by profile and language, the warnings for
// controls without a page, a missing help file, and right clicks opening the
// pages of the compiled help files that the build lays in languages/.
#include "i18n/strings.h"
#include "testenv.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kWarning = "Advarsel";

// A resource folder of its own with the help files a test asks for.
class HelpFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceDirOverride(resources.path());
        StringTable* strings = nullptr;
        initStrings(strings);
        errorReset();
    }
    void TearDown() override { SetResourceDirOverride({}); }

    fs::path languages() const { return resources.path() / "languages"; }
    void addHelpFile(const std::string& name) {
        fs::create_directories(languages());
        writeFile(languages() / name, "not opened by these tests");
    }
    static std::string helpFile() {
        std::string path;
        getHelpFilename(path);
        return path;
    }

    TempDir resources;
    PopupRecorder popups;
};

struct FileChoice {
    int profile;
    int language;
    std::vector<std::string> present;
    std::string chosen;
};

TEST_F(HelpFileTest, FileFollowsProfileGroupAndLanguageWithEnglishFallback) {
    const std::vector<FileChoice> cases = {
        {0, 0, {}, "user_en.chm"},
        {0, 1, {"user_no.chm"}, "user_no.chm"},
        {0, 2, {"user_es.chm"}, "user_es.chm"},
        {0, 1, {}, "user_en.chm"},
        {0, 2, {"distributor_es.chm"}, "user_en.chm"},
        {1, 0, {}, "distributor_en.chm"},
        {1, 2, {"distributor_es.chm"}, "distributor_es.chm"},
        {2, 1, {"distributor_no.chm"}, "distributor_no.chm"},
        {2, 1, {"user_no.chm"}, "distributor_en.chm"},
        {2, 2, {}, "distributor_en.chm"},
        {0, 5, {"user_en.chm"}, "user_en.chm"},
        {1, -1, {}, "distributor_en.chm"},
    };
    for (const FileChoice& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << ", language " << c.language);
        fs::remove_all(languages());
        for (const std::string& name : c.present) {
            addHelpFile(name);
        }
        EXPECT_EQ(setHelpFilename(c.profile, c.language), 0);
        EXPECT_EQ(helpFile(), (resources.path() / "languages" / c.chosen).string());
    }
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(HelpFileTest, MissingHelpFileFillsTheErrorRecordAndReportsItsPath) {
    setHelpFilename(0, 1);
    const std::string path = helpFile();
    GuiItemTable items{};
    initHelp(&items);

    EXPECT_EQ(showHelp(1, 14), 1);
    int group = 0, type = 0, status = -1, userType = 0;
    errorGetType(group, type, status);
    errorGetUserType(userType);
    EXPECT_EQ(group, ERROR_GROUP_HELP);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(userType, 1);
    EXPECT_EQ(errorGetFunction(), "ShowHelp()");
    EXPECT_EQ(errorGetAction(), path);
    EXPECT_TRUE(popups.popups().empty());

    EXPECT_EQ(errorShow(), 0);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].title, "WARNING");
    EXPECT_EQ(popups.popups()[0].text,
              "Did not find help file\n\r\n\rFile name:\n\r" + path + "\n\r");
}

TEST_F(HelpFileTest, HelpFileDeletedAfterStartIsReportedAtTheNextRightClick) {
    addHelpFile("distributor_en.chm");
    setHelpFilename(2, 0);
    GuiItemTable items{};
    items[GUI_VIMBO].kind = GuiItemKind::Ring;
    items[GUI_VIMBO].panel = 1;
    items[GUI_VIMBO].control = 24;
    initHelp(&items);
    EXPECT_EQ(showHelp(1, 24), 0);

    fs::remove(languages() / "distributor_en.chm");
    EXPECT_EQ(showHelp(1, 24), 1);
    EXPECT_EQ(errorGetAction(), (languages() / "distributor_en.chm").string());
}

TEST_F(HelpFileTest, ControlsWithoutAPageGetTheFixedWarnings) {
    addHelpFile("user_en.chm");
    setHelpFilename(0, 0);
    GuiItemTable items{};
    items[GUI_VIMBO].kind = GuiItemKind::Ring;
    items[GUI_VIMBO].panel = 1;
    items[GUI_VIMBO].control = 24;
    items[GUI_MENU_HELP_HELP_ITEM].kind = GuiItemKind::MenuLine;
    items[GUI_MENU_HELP_HELP_ITEM].panel = 2;
    items[GUI_MENU_HELP_HELP_ITEM].control = 7;

    struct Case {
        GuiItemTable* table;
        int panel;
        int control;
        const char* text;
    };
    const std::vector<Case> cases = {
        {nullptr, 1, 24, "Null peker for liste med GUI objekter"},
        {&items, 1, 24, "Ingen html fil tilgjengelig"},
        {&items, 2, 7, "Ingen html fil tilgjengelig"},
        {&items, -1, -1, "Fant ingen control Id som passet"},
        {&items, 1, 25, "Fant ingen control Id som passet"},
        // Unused records (kind None, panel 0, control 0) describe no control.
        {&items, 0, 0, "Fant ingen control Id som passet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        popups.clear();
        initHelp(c.table);
        EXPECT_EQ(showHelp(c.panel, c.control), 0);
        ASSERT_EQ(popups.popups().size(), 1u);
        EXPECT_EQ(popups.popups()[0].title, kWarning);
        EXPECT_EQ(popups.popups()[0].text, c.text);
    }
}

TEST_F(HelpFileTest, ResourceFolderPathLongerThanTheOldBufferIsKeptWhole) {
    fs::path deep = resources.path();
    while (deep.string().size() < 600) {
        deep /= std::string(60, 'd');
    }
    fs::create_directories(deep / "languages");
    writeFile(deep / "languages" / "user_no.chm", "x");
    SetResourceDirOverride(deep);

    setHelpFilename(0, 1);
    EXPECT_EQ(helpFile(), (deep / "languages" / "user_no.chm").string());
    EXPECT_GT(helpFile().size(), 511u);

    GuiItemTable items{};
    items[GUI_VIMBO].kind = GuiItemKind::Ring;
    items[GUI_VIMBO].panel = 1;
    items[GUI_VIMBO].control = 24;
    initHelp(&items);
    // The file is found under its long name: the right click gets as far as
    // the topic lookup instead of reporting a missing file.
    EXPECT_EQ(showHelp(1, 24), 0);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].text, "Ingen html fil tilgjengelig");
}

// The compiled help files of the build and the real main panel.
class BuiltHelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path languages = fs::path(DIZ_BINARY_DIR) / "languages";
        if (!fs::exists(languages / "user_en.chm") ||
            !fs::exists(languages / "distributor_en.chm")) {
            GTEST_SKIP() << "the help files were not built (chmcmd missing)";
        }
        SetResourceDirOverride(DIZ_BINARY_DIR);
        mainPanel = LoadPanel(0, "DI Zavuverovera.ui", 1);
        ASSERT_GT(mainPanel, 0);
        ASSERT_EQ(initGuiItems(mainPanel, 0, table), 0);
        errorReset();
    }
    void TearDown() override {
        if (mainPanel > 0) {
            DiscardPanel(mainPanel);
        }
        SetResourceDirOverride({});
    }
    int rightClick(int item) {
        return showHelp(mainPanel, (*table)[static_cast<std::size_t>(item)].control);
    }

    int mainPanel = 0;
    GuiItemTable* table = nullptr;
    PopupRecorder popups;
};

TEST_F(BuiltHelpTest, RightClickOnReadSensorOpensItsPage) {
    setHelpFilename(0, 0);
    initHelp(table);
    EXPECT_EQ(showHelp(mainPanel, 14), 0);
    EXPECT_EQ(HelpWindowTitle(), "Read Sensor");
    EXPECT_NE(HelpWindowPage().find("qbc_ref_read_sensor_data.html"), std::string::npos)
        << HelpWindowPage();
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(BuiltHelpTest, EveryControlWithATopicOpensAPageOfItsOwnInBothFamilies) {
    struct Page {
        int item;
        const char* file;
        const char* title;
    };
    const std::vector<Page> pages = {
        {GUI_SERIAL_NUMBER, "qbc_ref_serial_number.html", "Serial Number"},
        {GUI_SOFTWARE_VERSION, "qbc_ref_software_version.html", "Software Version"},
        {GUI_SENSOR_TEMPERATURE, "qbc_ref_sensor_temperature.html", "Sensor Temp.°C"},
        {GUI_SENSOR, "qbc_ref_sensor.html", "Sensor"},
        {GUI_MEASURE_1, "qbc_ref_measure.html", "Measure 1 and Measure 2"},
        {GUI_MEASURE_2, "qbc_ref_measure.html", "Measure 1 and Measure 2"},
        {GUI_CHANNEL_1, "qbc_ref_com_channel.html", "Channel"},
        {GUI_CHANNEL_2, "qbc_ref_com_channel.html", "Channel"},
        {GUI_UPDATE_RATE, "qbc_ref_update_rate.html", "Update"},
        {GUI_SHOW_CHANNEL, "qbc_ref_show_channel.html", "Show Channel"},
        {GUI_LED_CONTROL, "qbc_ref_led_control.html", "LED Control"},
        {GUI_PING_CONTROL, "qbc_ref_ping_control.html", "Ping Control"},
        {GUI_REMOTE, "qbc_ref_remote.html", "Remote"},
        {GUI_NUMBER, "qbc_ref_number.html", "Number"},
        {GUI_LISTENING_MODE, "qbc_ref_listening_mode.html", "Listening mode"},
        {GUI_BATTERY_CAPACITY, "qbc_ref_battery_capacity.html", "Battery Capacity"},
        {GUI_BATTERY_VOLTAGE, "qbc_ref_battery_voltage.html", "Battery Voltage"},
        {GUI_BATTERY_TEMPERATURE, "qbc_ref_battery_temperature.html", "Battery Temp.°C"},
        {GUI_BATTERY_TYPE, "qbc_ref_battery_type.html", "Battery Type"},
        {GUI_FPGA_FUNCTION, "qbc_ref_fpga_function.html", "FPGA Function"},
        {GUI_FPGA_VERSION, "qbc_ref_fpga_version.html", "FPGA Version"},
        {GUI_ESTABLISH, "qbc_ref_establish_com.html", "Establish Communication"},
        {GUI_READ, "qbc_ref_read_sensor_data.html", "Read Sensor"},
        {GUI_PROGRAM, "qbc_ref_configure_sensor.html", "Program Sensor"},
        {GUI_TERMINATE, "qbc_ref_terminate_com.html", "Terminate Communication"},
        {GUI_DEFAULTS, "qbc_ref_factory_default.html", "Default Sensor Setting"},
        {GUI_QUIT, "qbc_ref_quit.html", "Quit"},
    };
    // Each page is opened in one family right after the other, so that a
    // page left over from the other family's file shows in its footer.
    const std::pair<int, std::string> families[] = {
        {0, "DI Zavuverovera help for the User profile."},
        {1, "DI Zavuverovera help for the Distributor and Factory profiles."},
        {0, "DI Zavuverovera help for the User profile."},
    };
    for (const Page& p : pages) {
        for (const auto& [profile, footer] : families) {
            SCOPED_TRACE(testing::Message() << "profile " << profile << ", item " << p.item);
            setHelpFilename(profile, 0);
            initHelp(table);
            EXPECT_EQ(rightClick(p.item), 0);
            EXPECT_EQ(HelpWindowTitle(), p.title);
            EXPECT_EQ(HelpWindowPage(), p.file);
            const std::string text = HelpWindowText();
            EXPECT_EQ(text.rfind(std::string(p.title) + "\n", 0), 0u) << text;
            EXPECT_NE(text.find(footer), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(BuiltHelpTest, VimboRingHasNoPage) {
    setHelpFilename(0, 0);
    initHelp(table);
    EXPECT_EQ(rightClick(GUI_VIMBO), 0);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].text, "Ingen html fil tilgjengelig");
}

TEST_F(BuiltHelpTest, TableOfContentsListsThePages) {
    setHelpFilename(1, 2); // no Spanish pages yet: the English distributor file
    std::string file;
    getHelpFilename(file);
    ASSERT_EQ(fs::path(file).filename(), "distributor_en.chm");
    EXPECT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOC, ""), 0);
    EXPECT_EQ(HelpWindowPage(), "contents");
    EXPECT_EQ(HelpWindowTitle(), "Contents");
}

} // namespace
