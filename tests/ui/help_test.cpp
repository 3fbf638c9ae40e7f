// Help: choosing the help file by profile and language, the warnings for
// controls without a page, a missing help file, and right clicks opening the
// pages of the compiled help files that the build lays in languages/.
#include "i18n/strings.h"
#include "i18n/translations.h"
#include "testenv.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Title of the popups for controls that have no page. The missing help file instead reaches its
// popup through errorShow, titled "WARNING".
constexpr const char* kWarning = "Advarsel";

// Language 1 gives Norwegian, 2 gives Spanish, and any other value, 0 or out of range, gives
// English.
const LanguageSource& sourceOf(int language) {
    return language == 1 ? norwegianSource() : language == 2 ? spanishSource() : englishSource();
}

// A resource folder of its own with the help files a test asks for.
class HelpFileTest : public ::testing::Test {
protected:
    // Each test gets its own empty resource folder, so languages/ does not exist until addHelpFile
    // creates it. errorReset clears the error record that the missing-file test reads.
    void SetUp() override {
        SetResourceDirOverride(resources.path());
        StringTable* strings = nullptr;
        initStrings(strings);
        errorReset();
    }
    // An empty path undoes the resource folder override for later tests.
    void TearDown() override { SetResourceDirOverride({}); }

    fs::path languages() const { return resources.path() / "languages"; }
    // Only the file's existence matters; its contents are a placeholder.
    void addHelpFile(const std::string& name) {
        fs::create_directories(languages());
        writeFile(languages() / name, "not opened by these tests");
    }
    // Returns the help file path that setHelpFilename chose last.
    static std::string helpFile() {
        std::string path;
        getHelpFilename(path);
        return path;
    }

    TempDir resources;
    // Collects the popups the code under test raises, so tests check their count, title and text
    // instead of showing them.
    PopupRecorder popups;
};

// One choice: profile, language, the help files laid out in languages/, and the name that must be
// chosen.
struct FileChoice {
    int profile;
    int language;
    std::vector<std::string> present;
    std::string chosen;
};

// Profile 0 takes the user family, profiles 1 and 2 the distributor family. The language file is
// chosen only when it is present; otherwise the family's English file is chosen, even if it is
// absent as well. A file of the other family never counts: profile 2 with only user_no.chm present
// still gets distributor_en.chm. Languages 5 and -1 fall back to English.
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
        // Clears the files of the previous case so that each case sees only its own.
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
    // No help file exists, so language 1 falls back to the user English path, which is missing
    // too.
    setHelpFilename(0, 1);
    const std::string path = helpFile();
    GuiItemTable items{};
    initHelp(&items);

    // The missing file is reported before any control lookup: the table is empty, yet the call
    // returns 1 with no popup, where a present file would have given the no-control warning.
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

    // The error is only recorded by showHelp; the popup appears when errorShow is called, with the
    // path between "\n\r" line breaks.
    EXPECT_EQ(errorShow(), 0);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].title, "WARNING");
    EXPECT_EQ(popups.popups()[0].text,
              "Did not find help file\n\r\n\rFile name:\n\r" + path + "\n\r");
}

// The file is checked at each right click, not only when it is chosen: the first click finds it
// and returns 0, the second, after deletion, returns 1 and records the deleted path.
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

// Each case starts from a cleared recorder and its own initHelp. It must return 0 and raise
// exactly one popup with the warning title and the fixed text. The cases are a null table, a known
// ring or menu line with no page, and panels or controls no record holds.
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

// Builds a resource folder path of at least 600 characters from 60-character segments; the chosen
// help path must come back whole, longer than 511 characters.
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
    // Uses the help files the build lays in languages/; when either English file is absent, the
    // test is skipped in SetUp. The body then does not run, and mainPanel stays 0, so TearDown
    // skips DiscardPanel.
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
    // Acts as a right click on an item: looks up the item's control in the real table and asks for
    // help on it on the main panel.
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
    // Control 14 is the Read Sensor button; the page name is searched rather than compared, so
    // extra text around the file name still passes.
    EXPECT_EQ(showHelp(mainPanel, 14), 0);
    EXPECT_EQ(HelpWindowTitle(), "Read Sensor");
    EXPECT_NE(HelpWindowPage().find("qbc_ref_read_sensor_data.html"), std::string::npos)
        << HelpWindowPage();
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(BuiltHelpTest, EveryControlWithATopicOpensAPageOfItsOwnInBothFamilies) {
    // Measure 1 and 2 share one page and title, as do the two channels.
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
    // Each page is opened in the user, distributor and user families in turn. Title and page must
    // match, the text must begin with the title and a line break, and it must hold the family's
    // footer.
    for (const Page& p : pages) {
        for (const auto& [profile, footer] : families) {
            SCOPED_TRACE(testing::Message() << "profile " << profile << ", item " << p.item);
            setHelpFilename(profile, 0);
            initHelp(table);
            EXPECT_EQ(rightClick(p.item), 0);
            EXPECT_EQ(HelpWindowTitle(), p.title);
            EXPECT_EQ(HelpWindowPage(), p.file);
            const std::string text = HelpWindowText();
            // rfind from position 0 matches only at the start, so this checks that the text begins
            // with the title line.
            EXPECT_EQ(text.rfind(std::string(p.title) + "\n", 0), 0u) << text;
            EXPECT_NE(text.find(footer), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(BuiltHelpTest, VimboRingHasNoPage) {
    setHelpFilename(0, 0);
    initHelp(table);
    // The Vimbo ring has no topic even in the built files: the right click returns 0 and raises
    // the same no-page warning as with an empty table.
    EXPECT_EQ(rightClick(GUI_VIMBO), 0);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].text, "Ingen html fil tilgjengelig");
}

// Profile 1 with each language must choose the distributor file of that language. Its table of
// contents opens as the page "contents", with a title and headings in that language, and lists
// Read Sensor under the label the window gives it in that language.
TEST_F(BuiltHelpTest, TableOfContentsListsThePagesUnderHeadingsInTheFilesLanguage) {
    struct Case {
        int language;
        const char* file;
        const char* title;
        std::vector<std::string> headings;
    };
    const std::vector<Case> cases = {
        {0, "distributor_en.chm", "Contents", {"Working with the sensor", "Battery"}},
        {1, "distributor_no.chm", "Innhold", {"Arbeid med sensoren", "M\u00e5linger"}},
        {2, "distributor_es.chm", "Contenido", {"Trabajar con el sensor", "Bater\u00eda"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        setHelpFilename(1, c.language);
        std::string file;
        getHelpFilename(file);
        ASSERT_EQ(fs::path(file).filename(), c.file);
        EXPECT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOC, ""), 0);
        EXPECT_EQ(HelpWindowPage(), "contents");
        EXPECT_EQ(HelpWindowTitle(), c.title);
        const std::string text = HelpWindowText();
        for (const std::string& heading : c.headings) {
            EXPECT_NE(text.find(heading), std::string::npos) << heading << "\n" << text;
        }
        const std::string_view readSensor = sourceOf(c.language).labels[GUI_READ];
        EXPECT_NE(text.find(readSensor), std::string::npos) << text;
    }
}

// Shows a topic, the contents and a second topic, then walks the history. Forward at the newest
// page returns a negative value. Back goes to contents, then the first topic, and Forward returns
// the same way. The Contents button adds the contents as a new newest page, so Back from it
// returns to the second topic.
TEST_F(BuiltHelpTest, BackAndForwardWalkThePagesShownAndContentsIsOneOfThem) {
    setHelpFilename(0, 0);
    std::string file;
    getHelpFilename(file);
    ASSERT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOPIC, "qbc_ref_read_sensor_data.html"), 0);
    const std::string first = HelpWindowPage();
    ASSERT_NE(first.find("qbc_ref_read_sensor_data.html"), std::string::npos) << first;
    ASSERT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOC, ""), 0);
    EXPECT_EQ(HelpWindowPage(), "contents");
    ASSERT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOPIC, "qbc_ref_quit.html"), 0);
    const std::string third = HelpWindowPage();
    ASSERT_NE(third.find("qbc_ref_quit.html"), std::string::npos) << third;
    // At the newest page there is nothing to go forward to.
    EXPECT_LT(PressHelpWindowButton(HelpButton::Forward), 0);

    ASSERT_EQ(PressHelpWindowButton(HelpButton::Back), 0);
    EXPECT_EQ(HelpWindowPage(), "contents");
    EXPECT_EQ(HelpWindowTitle(), "Contents");
    ASSERT_EQ(PressHelpWindowButton(HelpButton::Back), 0);
    EXPECT_EQ(HelpWindowPage(), first);
    EXPECT_EQ(HelpWindowTitle(), "Read Sensor");
    ASSERT_EQ(PressHelpWindowButton(HelpButton::Forward), 0);
    EXPECT_EQ(HelpWindowPage(), "contents");
    ASSERT_EQ(PressHelpWindowButton(HelpButton::Forward), 0);
    EXPECT_EQ(HelpWindowPage(), third);
    ASSERT_EQ(PressHelpWindowButton(HelpButton::Contents), 0);
    EXPECT_EQ(HelpWindowPage(), "contents");
    const std::string text = HelpWindowText();
    EXPECT_NE(text.find("Working with the sensor"), std::string::npos) << text;
    ASSERT_EQ(PressHelpWindowButton(HelpButton::Back), 0);
    EXPECT_EQ(HelpWindowPage(), third);
    EXPECT_TRUE(popups.popups().empty());
}

// The main window is placed at (20, 10) and the help window is anchored to it before it opens. The
// expected (60, 50) is 40 right and 40 down of the main window's corner.
TEST_F(BuiltHelpTest, HelpWindowOpensBesideTheMainWindowNotOverIt) {
    SetPanelAttribute(mainPanel, PanelAttr::Left, 20);
    SetPanelAttribute(mainPanel, PanelAttr::Top, 10);
    SetHelpWindowPlacement(mainPanel);
    setHelpFilename(0, 0);
    std::string file;
    getHelpFilename(file);
    ASSERT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOC, ""), 0);
    // The anchor is cleared right after the window opens; the position read afterwards is still
    // the one it opened at.
    SetHelpWindowPlacement(0);
    int left = 0;
    int top = 0;
    ASSERT_EQ(GetHelpWindowPosition(left, top), 0);
    // The offscreen screen (800 x 600) has room on neither side of the main
    // window: the help window opens just below its top-left corner.
    EXPECT_EQ(left, 60);
    EXPECT_EQ(top, 50);
}

// The pages of every topic, the window's label of the control as their title.
struct TopicPage {
    int item;
    const char* file;
};
// One entry for each page: the second measure and second channel items are left out because they
// share the pages of the first, and the Vimbo ring has no page.
const std::vector<TopicPage> kTopicPages = {
    {GUI_SERIAL_NUMBER, "qbc_ref_serial_number.html"},
    {GUI_SOFTWARE_VERSION, "qbc_ref_software_version.html"},
    {GUI_SENSOR_TEMPERATURE, "qbc_ref_sensor_temperature.html"},
    {GUI_SENSOR, "qbc_ref_sensor.html"},
    {GUI_MEASURE_1, "qbc_ref_measure.html"},
    {GUI_CHANNEL_1, "qbc_ref_com_channel.html"},
    {GUI_UPDATE_RATE, "qbc_ref_update_rate.html"},
    {GUI_SHOW_CHANNEL, "qbc_ref_show_channel.html"},
    {GUI_LED_CONTROL, "qbc_ref_led_control.html"},
    {GUI_PING_CONTROL, "qbc_ref_ping_control.html"},
    {GUI_REMOTE, "qbc_ref_remote.html"},
    {GUI_NUMBER, "qbc_ref_number.html"},
    {GUI_LISTENING_MODE, "qbc_ref_listening_mode.html"},
    {GUI_BATTERY_CAPACITY, "qbc_ref_battery_capacity.html"},
    {GUI_BATTERY_VOLTAGE, "qbc_ref_battery_voltage.html"},
    {GUI_BATTERY_TEMPERATURE, "qbc_ref_battery_temperature.html"},
    {GUI_BATTERY_TYPE, "qbc_ref_battery_type.html"},
    {GUI_FPGA_FUNCTION, "qbc_ref_fpga_function.html"},
    {GUI_FPGA_VERSION, "qbc_ref_fpga_version.html"},
    {GUI_ESTABLISH, "qbc_ref_establish_com.html"},
    {GUI_READ, "qbc_ref_read_sensor_data.html"},
    {GUI_PROGRAM, "qbc_ref_configure_sensor.html"},
    {GUI_TERMINATE, "qbc_ref_terminate_com.html"},
    {GUI_DEFAULTS, "qbc_ref_factory_default.html"},
    {GUI_QUIT, "qbc_ref_quit.html"},
};

// File name codes indexed by language 0 to 2, in the same order as sourceOf.
const char* const kLanguageCodes[] = {"en", "no", "es"};

// Expected page title in a language: the item's label, except on the shared measure page, where
// the two measure labels are joined by the word for "and" of that language. both[] is indexed by
// language, so only 0 to 2 may be passed.
std::string titleOf(int language, int item) {
    const LanguageSource& source = sourceOf(language);
    if (item == GUI_MEASURE_1) {
        const char* const both[] = {" and ", " og ", " y "};
        return std::string(source.labels[GUI_MEASURE_1]) + both[language] +
               std::string(source.labels[GUI_MEASURE_2]);
    }
    return std::string(source.labels[static_cast<std::size_t>(item)]);
}

// Two families times three languages gives six files. Every topic is opened directly by file and
// page name, not by right click, and its title must be the label in the file's language. A missing
// file fails with ASSERT and ends the test.
TEST_F(BuiltHelpTest, EveryTopicIsInAllSixFilesTitledWithTheLabelOfItsLanguage) {
    for (const char* family : {"user", "distributor"}) {
        for (int language = 0; language < 3; ++language) {
            const std::string name = std::string(family) + "_" + kLanguageCodes[language] + ".chm";
            const std::string file = (fs::path(DIZ_BINARY_DIR) / "languages" / name).string();
            ASSERT_TRUE(fs::exists(file)) << file;
            for (const TopicPage& p : kTopicPages) {
                SCOPED_TRACE(testing::Message() << name << " " << p.file);
                EXPECT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOPIC, p.file), 0);
                EXPECT_EQ(HelpWindowPage(), p.file);
                EXPECT_EQ(HelpWindowTitle(), titleOf(language, p.item));
            }
        }
    }
}

// What each Norwegian and Spanish page names: GUI items and string items. The
// page must show them exactly as the window does in its language, and none of
// the English labels of several words that its language words otherwise (a
// one-word label such as "Number" or "Remote" may stand on a page as a key of
// the defaults file or a function the sensor reports).
struct NamedTexts {
    // Page name inside the help file.
    const char* file;
    // GUI item numbers whose labels, in the page's language, must appear on the page in both
    // families.
    std::vector<int> items;
    // String table ids whose messages must appear on the page.
    std::vector<int> strings;
    // Named only in the sections of the Distributor and Factory profiles.
    std::vector<int> distributorItems = {};
    std::vector<int> distributorStrings = {};
};
const std::vector<NamedTexts> kNamedTexts = {
    {"index.html",
     {GUI_ESTABLISH,      GUI_DEFAULTS,       GUI_PROGRAM,         GUI_TERMINATE,
      GUI_QUIT,           GUI_MENU_FILE_ITEM, GUI_MENU_SETUP_ITEM, GUI_MENU_LANGUAGE_ITEM,
      GUI_MENU_HELP_ITEM, GUI_CHANNEL_1,      GUI_UPDATE_RATE,     GUI_REMOTE,
      GUI_NUMBER,         GUI_MEASURE_1,      GUI_MEASURE_2,       GUI_SHOW_CHANNEL,
      GUI_LED_CONTROL,    GUI_PING_CONTROL,   GUI_LISTENING_MODE,  GUI_SERIAL_NUMBER},
     {}},
    {"qbc_ref_establish_com.html",
     {GUI_ESTABLISH, GUI_READ, GUI_PROGRAM, GUI_TERMINATE, GUI_DEFAULTS, GUI_QUIT,
      GUI_MENU_FILE_ITEM, GUI_MENU_SETUP_ITEM},
     {STR_OPEN_COM_PORT, STR_WAKING_UP_SENSOR, STR_ERROR_INVALID_PORT, STR_CHECK_PORT_AVAILABLE,
      STR_ERROR_OPEN_PORT, STR_CHECK_PORT_IN_USE, STR_COMMUNICATION_ERROR, STR_ERROR_READING_SENSOR,
      STR_CHECK_CABLE, STR_CHECK_BATTERY, STR_CHECK_WATER_SWITCH}},
    {"qbc_ref_read_sensor_data.html",
     {GUI_READ, GUI_ESTABLISH, GUI_PROGRAM, GUI_DEFAULTS},
     {STR_READING_SENSOR, STR_COMMUNICATION_ERROR, STR_ERROR_READING_SENSOR, STR_CHECK_CABLE,
      STR_CHECK_BATTERY, STR_CHECK_WATER_SWITCH}},
    {"qbc_ref_configure_sensor.html",
     {GUI_PROGRAM, GUI_CHANNEL_1, GUI_UPDATE_RATE, GUI_LED_CONTROL, GUI_PING_CONTROL,
      GUI_SHOW_CHANNEL, GUI_REMOTE, GUI_NUMBER, GUI_LISTENING_MODE, GUI_ESTABLISH},
     {STR_PROGRAMMING_SENSOR, STR_PROGRAMMING_ERROR, STR_SAME_CHANNELS_REFUSED,
      STR_INVALID_COMBINATION}},
    {"qbc_ref_factory_default.html", {GUI_DEFAULTS, GUI_PROGRAM, GUI_MEASURE_1, GUI_MEASURE_2}, {}},
    {"qbc_ref_terminate_com.html",
     {GUI_TERMINATE, GUI_ESTABLISH, GUI_QUIT, GUI_PROGRAM},
     {STR_CLOSE_COM_PORT}},
    {"qbc_ref_quit.html",
     {GUI_QUIT, GUI_TERMINATE, GUI_PROGRAM, GUI_MENU_FILE_ITEM, GUI_MENU_QUIT_ITEM},
     {STR_CLOSE_COM_PORT}},
    {"qbc_ref_sensor.html", {GUI_SENSOR, GUI_MEASURE_1, GUI_MEASURE_2}, {}},
    {"qbc_ref_measure.html",
     {GUI_MEASURE_1, GUI_MEASURE_2},
     {},
     {GUI_PROGRAM, GUI_NUMBER, GUI_DEFAULTS},
     {STR_WARNING, STR_PROGRAMMING_ERROR, STR_INVALID_COMBINATION}},
    {"qbc_ref_com_channel.html",
     {GUI_CHANNEL_1, GUI_MEASURE_1, GUI_MEASURE_2, GUI_NUMBER, GUI_PROGRAM, GUI_DEFAULTS},
     {STR_WARNING, STR_SAME_CHANNELS_WARNING, STR_PROGRAMMING_ERROR, STR_SAME_CHANNELS_REFUSED}},
    {"qbc_ref_update_rate.html", {GUI_UPDATE_RATE, GUI_PROGRAM}, {}},
    {"qbc_ref_show_channel.html", {GUI_SHOW_CHANNEL}, {}},
    {"qbc_ref_led_control.html", {GUI_LED_CONTROL}, {}},
    {"qbc_ref_ping_control.html", {GUI_PING_CONTROL}, {}},
    {"qbc_ref_remote.html", {GUI_REMOTE, GUI_VIMBO, GUI_PROGRAM, GUI_NUMBER}, {}},
    {"qbc_ref_number.html",
     {GUI_NUMBER, GUI_CHANNEL_1, GUI_PROGRAM, GUI_REMOTE, GUI_LISTENING_MODE},
     {}},
    {"qbc_ref_listening_mode.html", {GUI_LISTENING_MODE}, {}},
    {"qbc_ref_serial_number.html", {GUI_SERIAL_NUMBER}, {}},
    {"qbc_ref_software_version.html", {GUI_SOFTWARE_VERSION, GUI_MEASURE_1, GUI_PROGRAM}, {}},
    {"qbc_ref_sensor_temperature.html", {GUI_SENSOR_TEMPERATURE}, {}},
    {"qbc_ref_fpga_function.html", {GUI_FPGA_FUNCTION, GUI_MEASURE_1, GUI_FPGA_VERSION}, {}},
    {"qbc_ref_fpga_version.html", {GUI_FPGA_VERSION, GUI_SOFTWARE_VERSION, GUI_FPGA_FUNCTION}, {}},
    {"qbc_ref_battery_voltage.html",
     {GUI_BATTERY_VOLTAGE, GUI_BATTERY_CAPACITY, GUI_BATTERY_TEMPERATURE},
     {STR_COMMUNICATION_ERROR, STR_ERROR_READING_SENSOR, STR_CHECK_BATTERY}},
    {"qbc_ref_battery_capacity.html",
     {GUI_BATTERY_CAPACITY, GUI_BATTERY_VOLTAGE, GUI_BATTERY_TYPE},
     {}},
    {"qbc_ref_battery_temperature.html", {GUI_BATTERY_TEMPERATURE, GUI_BATTERY_VOLTAGE}, {}},
    {"qbc_ref_battery_type.html", {GUI_BATTERY_TYPE}, {}},
};

// For both families and languages 1 and 2, every listed label and message must appear on the page.
// In addition, no English label of several words may appear on it unless the language's own label
// contains that English text. One-word labels are skipped because they hold no space.
TEST_F(BuiltHelpTest, NorwegianAndSpanishPagesNameControlsAndMessagesAsTheirWindowDoes) {
    const LanguageSource& english = englishSource();
    for (const char* family : {"user", "distributor"}) {
        for (int language : {1, 2}) {
            const LanguageSource& source = sourceOf(language);
            const std::string name = std::string(family) + "_" + kLanguageCodes[language] + ".chm";
            const std::string file = (fs::path(DIZ_BINARY_DIR) / "languages" / name).string();
            for (const NamedTexts& page : kNamedTexts) {
                SCOPED_TRACE(testing::Message() << name << " " << page.file);
                ASSERT_EQ(ShowHtmlHelp(file, HH_DISPLAY_TOPIC, page.file), 0);
                const std::string text = HelpWindowText();
                // Decides whether the distributor-only names are checked on this page too.
                const bool distributor = std::string_view(family) == "distributor";
                std::vector<int> items = page.items;
                std::vector<int> strings = page.strings;
                if (distributor) {
                    items.insert(items.end(), page.distributorItems.begin(),
                                 page.distributorItems.end());
                    strings.insert(strings.end(), page.distributorStrings.begin(),
                                   page.distributorStrings.end());
                }
                for (int item : items) {
                    const std::string_view label = source.labels[static_cast<std::size_t>(item)];
                    EXPECT_NE(text.find(label), std::string::npos)
                        << "item " << item << ": " << label << "\n"
                        << text;
                }
                for (int id : strings) {
                    const std::string_view message = source.strings[static_cast<std::size_t>(id)];
                    EXPECT_NE(text.find(message), std::string::npos)
                        << "string " << id << ": " << message << "\n"
                        << text;
                }
                // Only items numbered up to GUI_QUIT take part. For example, an English label
                // "Read Sensor" holds a space; if the local label does not contain it, the page
                // must not hold "Read Sensor".
                for (int item = 0; item <= GUI_QUIT; ++item) {
                    const std::string_view mine = source.labels[static_cast<std::size_t>(item)];
                    const std::string_view theirs = english.labels[static_cast<std::size_t>(item)];
                    if (theirs.find(' ') != std::string_view::npos &&
                        mine.find(theirs) == std::string_view::npos) {
                        EXPECT_EQ(text.find(theirs), std::string::npos)
                            << "English label of item " << item << ": " << theirs;
                    }
                }
            }
        }
    }
}

// Nine cases: profiles 1 and 2 share the distributor files. A right click on the second measure
// ring opens the shared measure page, titled in the file's language; outside English that title
// must differ from the English one.
TEST_F(BuiltHelpTest, EachProfileAndLanguageGetsItsOwnFileInItsLanguage) {
    struct Case {
        int profile;
        int language;
        const char* file;
    };
    const std::vector<Case> cases = {
        {0, 0, "user_en.chm"},        {0, 1, "user_no.chm"},        {0, 2, "user_es.chm"},
        {1, 0, "distributor_en.chm"}, {1, 1, "distributor_no.chm"}, {1, 2, "distributor_es.chm"},
        {2, 0, "distributor_en.chm"}, {2, 1, "distributor_no.chm"}, {2, 2, "distributor_es.chm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "profile " << c.profile << ", language " << c.language);
        const LanguageSource& source = sourceOf(c.language);
        setHelpFilename(c.profile, c.language);
        std::string file;
        getHelpFilename(file);
        EXPECT_EQ(file, (fs::path(DIZ_BINARY_DIR) / "languages" / c.file).string());
        initHelp(table);
        EXPECT_EQ(rightClick(GUI_MEASURE_2), 0);
        EXPECT_EQ(HelpWindowPage(), "qbc_ref_measure.html");
        EXPECT_EQ(HelpWindowTitle(), titleOf(c.language, GUI_MEASURE_1));
        if (c.language != 0) {
            EXPECT_NE(HelpWindowTitle(), titleOf(0, GUI_MEASURE_1));
        }
        // Only the distributor family names the Factory profile on this page.
        const std::string text = HelpWindowText();
        const std::string_view factory = source.windowTexts[WINDOW_PROFILE_FACTORY];
        // The Factory profile's window text must be on the page exactly when the profile is not 0,
        // that is in the distributor files.
        EXPECT_EQ(text.find(factory) != std::string::npos, c.profile != 0) << text;
    }
    EXPECT_TRUE(popups.popups().empty());
}

} // namespace
