// The GUI item table pushed to real offscreen widgets and read back.
#include "core/appstate.h"
#include "testenv.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include "ui/menus.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

namespace {

class GuiItemsTest : public ::testing::Test {
protected:
    // Points the resource folder at the build folder so the .ui files load, then loads the main
    // panel and the three dialogs with the main panel as their parent. A failed ASSERT_GT here
    // stops SetUp, and the test body does not run. The dialogs are loaded before initGuiItems
    // because the table test expects items 38 to 43 to carry exactly these dialog handles.
    void SetUp() override {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        main = LoadPanel(0, "DI Zavuverovera.ui", 1);
        ASSERT_GT(main, 0);
        panelComport = LoadPanel(main, "Comport Selection.ui", 1);
        panelLanguage = LoadPanel(main, "Language Selection.ui", 1);
        panelAbout = LoadPanel(main, "About.ui", 1);
        // Menu bar 0 here; only the table test passes a real menu bar handle. item() dereferences
        // items, so every test relies on this call having set it.
        initGuiItems(main, 0, items);
    }
    // Discards only the main panel and zeroes the dialog handles, so a later SetUp starts from
    // fresh handles.
    void TearDown() override {
        DiscardPanel(main);
        panelComport = panelLanguage = panelAbout = 0;
    }
    // Unchecked index into the table: n must lie in 0 to kGuiItemCount - 1.
    GuiItem& item(int n) { return (*items)[static_cast<std::size_t>(n)]; }

    int main = 0;
    GuiItemTable* items = nullptr;
};

// The built-in table, written out: kind, panel ('M' main, 'C' serial port
// dialog, 'L' language dialog, 'A' About, 'B' menu bar), control, geometry
// (left, top, width, height), label, label box (left, top, width, height).
struct Row {
    // Index of the record in the table; numbers missing from kRows (32 and 33) are records the
    // test expects to stay empty.
    int number;
    GuiItemKind kind;
    // One of the panel letters listed above, turned into a handle through the panels map in the
    // test; an unknown letter makes panels.at throw.
    char panel;
    int control;
    // Rings, numerics and strings are written with height 0; only buttons carry a height.
    std::array<int, 4> geometry;
    const char* label;
    std::array<int, 4> labelBox;
};

// Menu identifiers given to the menu globals for the test.
constexpr int kFile = 101, kSetup = 102, kLanguage = 103, kDebug = 104, kQuitLine = 105,
              kHelp = 106, kHelpLine = 107, kAbout = 108;
// A nonzero menu bar handle, so the menu records can be told apart from records that just kept
// panel 0.
constexpr int kMenuBar = 4321;

using K = GuiItemKind;
// Menu records (28 to 37) take their control from the menu identifiers the test sets, not from a
// panel. Items 12 and 13 sit at the same place with the same label box; the Vimbo test swaps which
// of the two is shown.
const Row kRows[] = {
    {0, K::Numeric, 'M', 9, {200, 450, 78, 0}, "Serial Number", {20, 452, 164, 18}},
    {1, K::String, 'M', 34, {200, 510, 78, 0}, "Software Version", {20, 512, 164, 18}},
    {2, K::Numeric, 'M', 8, {200, 480, 78, 0}, "Sensor Temperature", {20, 482, 164, 18}},
    {3, K::Ring, 'M', 20, {195, 200, 170, 0}, "Sensor", {20, 202, 160, 18}},
    {4, K::Ring, 'M', 21, {195, 230, 170, 0}, "Measure 1", {20, 232, 160, 18}},
    {5, K::Ring, 'M', 16, {195, 260, 170, 0}, "Measure 2", {20, 262, 160, 18}},
    {6, K::Numeric, 'M', 11, {585, 230, 60, 0}, "Channel", {390, 232, 189, 18}},
    {7, K::Numeric, 'M', 10, {585, 260, 60, 0}, "Channel", {390, 262, 189, 18}},
    {8, K::Ring, 'M', 27, {585, 200, 100, 0}, "Data Update Rate", {390, 202, 189, 18}},
    {9, K::Ring, 'M', 28, {195, 380, 185, 0}, "Show Channel At Startup", {20, 382, 160, 18}},
    {10, K::Ring, 'M', 29, {195, 350, 185, 0}, "LED Control", {20, 352, 160, 18}},
    {11, K::Ring, 'M', 22, {195, 320, 185, 0}, "Ping Control", {20, 322, 160, 18}},
    {12, K::Ring, 'M', 25, {585, 320, 100, 0}, "Remote", {390, 322, 189, 18}},
    {13, K::Ring, 'M', 24, {585, 320, 100, 0}, "Vimbo", {390, 322, 189, 18}},
    {14, K::Ring, 'M', 23, {585, 350, 100, 0}, "Remote", {390, 352, 189, 18}},
    {15, K::Ring, 'M', 26, {585, 380, 100, 0}, "Listening Mode", {390, 382, 189, 18}},
    {16, K::Numeric, 'M', 4, {585, 542, 78, 0}, "Battery Capacity", {390, 542, 189, 18}},
    {17, K::Numeric, 'M', 5, {585, 452, 78, 0}, "Battery Voltage", {390, 452, 189, 18}},
    {18, K::Numeric, 'M', 7, {585, 482, 78, 0}, "Battery Temperature", {390, 482, 189, 18}},
    {19, K::String, 'M', 35, {585, 512, 78, 0}, "Battery Type", {390, 512, 189, 18}},
    {20, K::String, 'M', 33, {200, 540, 100, 0}, "FPGA Function", {20, 542, 164, 18}},
    {21, K::String, 'M', 32, {200, 570, 78, 0}, "FPGA Version", {20, 572, 164, 18}},
    {22, K::Button, 'M', 6, {30, 30, 250, 26}, "Establish Communication", {}},
    {23, K::Button, 'M', 14, {30, 70, 250, 26}, "Read Sensor", {}},
    {24, K::Button, 'M', 13, {30, 110, 250, 26}, "Program Sensor", {}},
    {25, K::Button, 'M', 12, {420, 30, 250, 26}, "Terminate Communication", {}},
    {26, K::Button, 'M', 17, {420, 110, 250, 26}, "Default Sensor Setting", {}},
    {27, K::Button, 'M', 3, {590, 639, 80, 28}, "Quit", {}},
    {28, K::Menu, 'B', kFile, {}, "File", {}},
    {29, K::MenuLine, 'B', kSetup, {}, "Com.port setup", {}},
    {30, K::MenuLine, 'B', kLanguage, {}, "Language", {}},
    {31, K::MenuLine, 'B', kDebug, {}, "Debug window", {}},
    {34, K::MenuLine, 'B', kQuitLine, {}, "Quit", {}},
    {35, K::Menu, 'B', kHelp, {}, "Help", {}},
    {36, K::MenuLine, 'B', kHelpLine, {}, "Help", {}},
    {37, K::MenuLine, 'B', kAbout, {}, "About", {}},
    {38, K::PanelTitle, 'C', 1, {}, "Com.port setup", {}},
    {39, K::Label, 'C', 3, {}, "Bit Rate : 4800bps", {}},
    {40, K::Ring, 'C', 4, {150, 62, 440, 0}, "Port number:", {20, 65, 125, 18}},
    {41, K::PanelTitle, 'L', 1, {}, "Select language", {}},
    {42, K::Button, 'L', 5, {280, 160, 90, 23}, "Cancel", {}},
    {43, K::PanelTitle, 'A', 1, {}, "About", {}},
};

// Built-in ring entries: label, code, value.
struct Entry {
    // Text shown in the ring for this entry.
    const char* label;
    // Text code kept by text rings; only the two measure rings (items 4 and 5) use one, "N1".
    const char* code;
    // Value kept by byte rings; text rings leave it 0.
    int value;
};
// Ring entries keyed by item number and compared in order; any item not listed here must have
// ringCount 0.
const std::map<int, std::vector<Entry>> kRings = {
    {3, {{"Single", "", 1}}},
    {4, {{"None", "N1", 0}}},
    {5, {{"None", "N1", 0}}},
    {8, {{"Fast", "", 0x30}, {"Normal", "", 0x20}, {"Slow", "", 0x10}}},
    {9, {{"Enable", "", 0x08}, {"Disable", "", 0x00}}},
    {10,
     {{"Startup Only", "", 0},
      {"Only when Pinging", "", 1},
      {"Depth < 2m", "", 2},
      {"Always", "", 3}}},
    {11, {{"Always", "", 0x00}, {"Depth > 2m", "", 0x04}}},
    {12, {{"1", "", 0x00}, {"2", "", 0x40}}},
    {13, {{"1", "", 0x00}, {"2", "", 0x40}}},
    {14, {{"1", "", 0x00}, {"2", "", 0x40}, {"3", "", 0x80}, {"4", "", 0xC0}}},
    {15, {{"Single", "", 0x00}, {"DUAL", "", 0x30}}},
};

// Numeric ranges: minimum, maximum.
// The serial number takes every value of its five decimal digits on the wire
// (0 to 99999), not only 1 to 65536: a sensor read with serial 70000 or 0
// must be programmed back as it was.
const std::map<int, std::pair<int, int>> kRanges = {
    {0, {0, 99999}}, {6, {1, 30}}, {7, {1, 30}}, {40, {1, 128}}};

// Sets known values into the menu identifiers, builds the table with a real menu bar handle, and
// compares every record with kRows, kRings and kRanges.
TEST_F(GuiItemsTest, BuiltInTableIsTheWrittenTable) {
    const MenuIdentifiers saved = menuIdentifiers();
    MenuIdentifiers laidOut = saved;
    laidOut.file = kFile;
    laidOut.setup = kSetup;
    laidOut.language = kLanguage;
    laidOut.debug = kDebug;
    laidOut.quit = kQuitLine;
    laidOut.help = kHelp;
    laidOut.helpLine = kHelpLine;
    laidOut.about = kAbout;
    setMenuIdentifiers(laidOut);
    // The menu identifiers are read while the table is built, so they must be set before this
    // call. Restoring them right after leaves the globals as other tests expect, while the table
    // keeps the test values.
    initGuiItems(main, kMenuBar, items);
    setMenuIdentifiers(saved);
    const std::map<char, int> panels = {
        {'M', main}, {'C', panelComport}, {'L', panelLanguage}, {'A', panelAbout}, {'B', kMenuBar}};

    // Indexes the written rows by item number so gaps in the numbering can be found with find().
    std::map<int, const Row*> rows;
    for (const Row& row : kRows) {
        rows[row.number] = &row;
    }
    // Walks every record, not only the listed ones, so that a stray write into an unused number
    // also fails.
    for (int n = 0; n < kGuiItemCount; ++n) {
        SCOPED_TRACE(testing::Message() << "item " << n);
        const GuiItem& it = item(n);
        const auto found = rows.find(n);
        if (found == rows.end()) {
            // Unused numbers stay empty and are never touched.
            EXPECT_EQ(it.kind, GuiItemKind::None);
            EXPECT_EQ(it.panel, 0);
            EXPECT_EQ(it.control, 0);
            EXPECT_EQ(textOf(it.label), "");
            EXPECT_EQ(it.visible, 0);
            EXPECT_EQ(it.ringCount, 0);
            EXPECT_EQ(it.labelBackColor, 0u);
            continue;
        }
        const Row& row = *found->second;
        EXPECT_EQ(it.kind, row.kind);
        EXPECT_EQ(it.panel, panels.at(row.panel));
        EXPECT_EQ(it.control, row.control);
        EXPECT_EQ((std::array<int, 4>{it.left, it.top, it.width, it.height}), row.geometry);
        EXPECT_EQ(textOf(it.label), row.label);
        EXPECT_EQ((std::array<int, 4>{it.labelLeft, it.labelTop, it.labelWidth, it.labelHeight}),
                  row.labelBox);

        // Items 0 to 21 share one frame and label colour pair, item 40 (the port ring) has its
        // own, and every other item keeps 0.
        const std::uint32_t frame = n <= 21 ? 0xC0C0C0 : n == 40 ? 0xECE9D8 : 0;
        const std::uint32_t labelBack = n <= 21 ? 0xF4AD06 : n == 40 ? 0xECE9D8 : 0;
        EXPECT_EQ(it.frameColor, frame);
        EXPECT_EQ(it.labelBackColor, labelBack);

        // Only item 13 starts hidden; only items 23 to 26 (Read, Program, Terminate, Default)
        // start dimmed, so item 22 stays usable. Items 0 to 2 and 16 to 21 are the display-only
        // ones with mode 0.
        EXPECT_EQ(it.visible, n == 13 ? 0 : 1);
        EXPECT_EQ(it.dimmed, n >= 23 && n <= 26 ? 1 : 0);
        const bool displayOnly = n <= 2 || (n >= 16 && n <= 21);
        EXPECT_EQ(it.mode, displayOnly ? 0 : 1);

        // Items not in kRanges must have both limits at 0.
        const auto range = kRanges.find(n);
        EXPECT_EQ(it.minimum, range == kRanges.end() ? 0 : range->second.first);
        EXPECT_EQ(it.maximum, range == kRanges.end() ? 0 : range->second.second);
        // The starting value is checked only for the two items with a range that begins at 1 or
        // lower: the serial number and the port number both start at 1.
        if (n == 0 || n == 40) {
            EXPECT_EQ(it.intValue, 1);
        }

        const auto ring = kRings.find(n);
        const std::vector<Entry> entries =
            ring == kRings.end() ? std::vector<Entry>{} : ring->second;
        // ASSERT here ends the whole test on a count mismatch, so the loop below never reads
        // it.ring past the entries the item holds.
        ASSERT_EQ(it.ringCount, static_cast<int>(entries.size()));
        for (std::size_t e = 0; e < entries.size(); ++e) {
            EXPECT_EQ(textOf(it.ring[e].label), entries[e].label) << "entry " << e;
            EXPECT_EQ(textOf(it.ring[e].code), entries[e].code) << "entry " << e;
            EXPECT_EQ(it.ring[e].value, entries[e].value) << "entry " << e;
        }
    }
}

TEST_F(GuiItemsTest, BuiltInTableReachesTheWindowsControls) {
    // Pushes the table to the widgets; the label of control 9 (item 0) and the label left of
    // control 11 (item 6, 390 in kRows) must then be the table's values.
    refreshGuiItems();
    std::string label;
    GetCtrlAttribute(main, 9, CtrlAttr::LabelText, label);
    EXPECT_EQ(label, "Serial Number");
    int left = 0;
    GetCtrlAttribute(main, 11, CtrlAttr::LabelLeft, left);
    EXPECT_EQ(left, 390);
}

TEST_F(GuiItemsTest, VimboHiddenBesideTheRemoteRingAtTheSamePlace) {
    // Items 12 and 13 share one place: at start only item 12 (Remote) is shown. Flipping both
    // visible flags and refreshing again must flip the widgets, since a refresh writes visibility
    // for each item.
    DisplayPanel(main);
    refreshGuiItems();
    int vimbo = -1;
    int remote = -1;
    GetCtrlAttribute(main, item(GUI_VIMBO).control, CtrlAttr::Visible, vimbo);
    GetCtrlAttribute(main, item(GUI_REMOTE).control, CtrlAttr::Visible, remote);
    EXPECT_EQ(vimbo, 0);
    EXPECT_EQ(remote, 1);
    item(GUI_VIMBO).visible = 1;
    item(GUI_REMOTE).visible = 0;
    refreshGuiItems();
    GetCtrlAttribute(main, item(GUI_VIMBO).control, CtrlAttr::Visible, vimbo);
    GetCtrlAttribute(main, item(GUI_REMOTE).control, CtrlAttr::Visible, remote);
    EXPECT_EQ(vimbo, 1);
    EXPECT_EQ(remote, 0);
}

TEST_F(GuiItemsTest, EmptyRingsReadBackAsEmptyTextOrZero) {
    // A text ring emptied of entries reads back as empty text, even though "D1" was set before the
    // refresh. A byte ring with no entries and value 0 reads back 0.
    item(GUI_MEASURE_1).ringCount = 0;
    setText(item(GUI_MEASURE_1).text, "D1");
    item(GUI_UPDATE_RATE).ringCount = 0;
    item(GUI_UPDATE_RATE).byteValue = 0;
    refreshGuiItems();
    getGuiItemsData();
    EXPECT_EQ(textOf(item(GUI_MEASURE_1).text), "");
    EXPECT_EQ(item(GUI_UPDATE_RATE).byteValue, 0);
}

// Bits that an empty byte ring holds are shown, marked, and read back: a
// screen without choices for them must not wipe them out.
TEST_F(GuiItemsTest, EmptyByteRingKeepsBitsItHolds) {
    // Runs twice: with no item text the single entry is labelled with the byte in hex ("0x20"),
    // with text "7" it is labelled "7". In both runs the widget is marked out of range.
    const int p = item(GUI_UPDATE_RATE).panel;
    const int c = item(GUI_UPDATE_RATE).control;
    for (const char* name : {"", "7"}) {
        item(GUI_UPDATE_RATE).ringCount = 0;
        item(GUI_UPDATE_RATE).byteValue = 0x20;
        setText(item(GUI_UPDATE_RATE).text, name);
        refreshGuiItems();
        int count = 0;
        std::string label;
        int outside = 0;
        GetNumListItems(p, c, count);
        GetLabelFromIndex(p, c, 0, label);
        GetCtrlAttribute(p, c, CtrlAttr::OutsideRange, outside);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(label, *name != '\0' ? name : "0x20");
        EXPECT_EQ(outside, 1);
        // Cleared before the read, so the 0x20 that comes back must come from the widget.
        item(GUI_UPDATE_RATE).byteValue = 0;
        getGuiItemsData();
        EXPECT_EQ(item(GUI_UPDATE_RATE).byteValue, 0x20);
    }
}

TEST_F(GuiItemsTest, ValuesRoundTripThroughTheirDataTypeField) {
    // Each field set here is pushed to the widget, cleared, and must come back from the widget
    // through the read.
    item(GUI_SERIAL_NUMBER).intValue = 4711;
    item(GUI_CHANNEL_1).byteValue = 17;
    item(GUI_SENSOR_TEMPERATURE).realValue = 12.5;
    // intValue and byteValue of the temperature item are not cleared before the read, so they must
    // stay 99 and 7. The read of a double must not write them.
    item(GUI_SENSOR_TEMPERATURE).intValue = 99;
    item(GUI_SENSOR_TEMPERATURE).byteValue = 7;
    setText(item(GUI_SOFTWARE_VERSION).text, "1.02");
    item(GUI_UPDATE_RATE).byteValue = 0x10;
    refreshGuiItems();
    item(GUI_SERIAL_NUMBER).intValue = 0;
    item(GUI_CHANNEL_1).byteValue = 0;
    item(GUI_SENSOR_TEMPERATURE).realValue = 0;
    setText(item(GUI_SOFTWARE_VERSION).text, "");
    item(GUI_UPDATE_RATE).byteValue = 0;
    getGuiItemsData();
    EXPECT_EQ(item(GUI_SERIAL_NUMBER).intValue, 4711);
    EXPECT_EQ(item(GUI_CHANNEL_1).byteValue, 17);
    EXPECT_DOUBLE_EQ(item(GUI_SENSOR_TEMPERATURE).realValue, 12.5);
    // A numeric holding a double leaves the other value fields alone.
    EXPECT_EQ(item(GUI_SENSOR_TEMPERATURE).intValue, 99);
    EXPECT_EQ(item(GUI_SENSOR_TEMPERATURE).byteValue, 7);
    EXPECT_EQ(textOf(item(GUI_SOFTWARE_VERSION).text), "1.02");
    EXPECT_EQ(item(GUI_UPDATE_RATE).byteValue, 0x10);
}

// Bits the sensor holds that the ring has no choice for must survive a
// refresh and read-back, not turn into the ring's first choice.
TEST_F(GuiItemsTest, ValueNotOfferedByTheRingIsKept) {
    // With value 0x00 the update rate ring grows a fourth entry: the three built-in choices keep
    // indexes 0 to 2, and the added one at index 3 is labelled "0x00". The same read must give
    // back 0x00 and the text "L1".
    item(GUI_UPDATE_RATE).byteValue = 0x00;  // offers 0x30, 0x20, 0x10 only
    setText(item(GUI_MEASURE_1).text, "L1"); // offers N1 only
    refreshGuiItems();
    getGuiItemsData();
    EXPECT_EQ(item(GUI_UPDATE_RATE).byteValue, 0x00);
    EXPECT_EQ(textOf(item(GUI_MEASURE_1).text), "L1");
    int count = 0;
    GetNumListItems(main, item(GUI_UPDATE_RATE).control, count);
    EXPECT_EQ(count, 4);
    std::string label;
    GetLabelFromIndex(main, item(GUI_UPDATE_RATE).control, 3, label);
    EXPECT_EQ(label, "0x00");
}

TEST_F(GuiItemsTest, DimmingReachesTheWidgetsOnlyAtTheRefresh) {
    // Changes only the table: control 6 (item 22, not dimmed at start) must stay undimmed until
    // refreshGuiItems writes the flags.
    GuiItemsAllSetDim(1);
    int dimmed = -1;
    GetCtrlAttribute(main, 6, CtrlAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 0);
    refreshGuiItems();
    GetCtrlAttribute(main, 6, CtrlAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 1);
}

TEST_F(GuiItemsTest, ItemNumbersOutsideTheTableAreRefused) {
    // Snapshot of item 0, to show the refused calls wrote nothing into the table.
    const GuiItem before = item(0);
    // 50 and -1 both lie outside the table: the setters and the lookup by item number return 1 and
    // change nothing.
    EXPECT_EQ(GuiItemsSetDim(50, 1), 1);
    EXPECT_EQ(GuiItemsSetDim(-1, 1), 1);
    RingEntry entries[1];
    RingSetPair(entries, 0, "x", "X1", 0);
    EXPECT_EQ(RingSetList(-1, 1, entries), 1);
    EXPECT_EQ(RingSetList(50, 1, entries), 1);
    int panel = 0;
    EXPECT_EQ(getGuiItemHandleEnum(50, panel), 1);
    EXPECT_EQ(item(0).dimmed, before.dimmed);
    // A number inside the table is taken: 0 comes back and the ring now holds the one entry.
    EXPECT_EQ(RingSetList(GUI_REMOTE, 1, entries), 0);
    EXPECT_EQ(item(GUI_REMOTE).ringCount, 1);
    // The lookup by control finds control 9 (item 0) and returns its panel; a control no item
    // holds gives -1.
    EXPECT_EQ(getGuiItemHandle(9, panel), 0);
    EXPECT_EQ(panel, main);
    EXPECT_EQ(getGuiItemHandle(12345, panel), -1);
}

} // namespace
