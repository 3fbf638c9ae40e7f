// The GUI item table pushed to real offscreen widgets and read back.
#include "core/appstate.h"
#include "testenv.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

namespace {

class GuiItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        main = LoadPanel(0, "DI Zavuverovera.ui", 1);
        ASSERT_GT(main, 0);
        panelComport = LoadPanel(main, "Comport Selection.ui", 1);
        panelLanguage = LoadPanel(main, "Language Selection.ui", 1);
        panelAbout = LoadPanel(main, "About.ui", 1);
        initGuiItems(main, 0, items);
    }
    void TearDown() override {
        DiscardPanel(main);
        panelComport = panelLanguage = panelAbout = 0;
    }
    GuiItem& item(int n) { return (*items)[static_cast<std::size_t>(n)]; }

    int main = 0;
    GuiItemTable* items = nullptr;
};

TEST_F(GuiItemsTest, BuiltInTableMatchesTheWindowsControls) {
    EXPECT_EQ(item(GUI_SERIAL_NUMBER).control, 9);
    EXPECT_EQ(item(GUI_CHANNEL_1).maximum, 30);
    EXPECT_EQ(item(GUI_VIMBO).visible, 0);
    EXPECT_EQ(item(GUI_READ).dimmed, 1);
    EXPECT_EQ(item(GUI_ESTABLISH).dimmed, 0);
    EXPECT_EQ(item(GUI_COMPORT_RING).panel, panelComport);
    EXPECT_EQ(item(GUI_LANGUAGE_CANCEL).control, 5);
    for (int n : {32, 33, 44, 49}) {
        EXPECT_EQ(item(n).kind, GuiItemKind::None) << n;
    }
    refreshGuiItems();
    std::string label;
    GetCtrlAttribute(main, 9, CtrlAttr::LabelText, label);
    EXPECT_EQ(label, "Serial Number");
    int left = 0;
    GetCtrlAttribute(main, 11, CtrlAttr::LabelLeft, left);
    EXPECT_EQ(left, 380);
}

TEST_F(GuiItemsTest, VimboHiddenBesideTheRemoteRingAtTheSamePlace) {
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
        item(GUI_UPDATE_RATE).byteValue = 0;
        getGuiItemsData();
        EXPECT_EQ(item(GUI_UPDATE_RATE).byteValue, 0x20);
    }
}

TEST_F(GuiItemsTest, ValuesRoundTripThroughTheirDataTypeField) {
    item(GUI_SERIAL_NUMBER).intValue = 4711;
    item(GUI_CHANNEL_1).byteValue = 17;
    item(GUI_SENSOR_TEMPERATURE).realValue = 12.5;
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
    GuiItemsAllSetDim(1);
    int dimmed = -1;
    GetCtrlAttribute(main, 6, CtrlAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 0);
    refreshGuiItems();
    GetCtrlAttribute(main, 6, CtrlAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 1);
}

TEST_F(GuiItemsTest, ItemNumbersOutsideTheTableAreRefused) {
    const GuiItem before = item(0);
    EXPECT_EQ(GuiItemsSetDim(50, 1), 1);
    EXPECT_EQ(GuiItemsSetDim(-1, 1), 1);
    RingEntry entries[1];
    RingSetPair(entries, 0, "x", "X1", 0);
    EXPECT_EQ(RingSetList(-1, 1, entries), 1);
    EXPECT_EQ(RingSetList(50, 1, entries), 1);
    int panel = 0;
    EXPECT_EQ(getGuiItemHandleEnum(50, panel), 1);
    EXPECT_EQ(item(0).dimmed, before.dimmed);
    EXPECT_EQ(RingSetList(GUI_REMOTE, 1, entries), 0);
    EXPECT_EQ(item(GUI_REMOTE).ringCount, 1);
    EXPECT_EQ(getGuiItemHandle(9, panel), 0);
    EXPECT_EQ(panel, main);
    EXPECT_EQ(getGuiItemHandle(12345, panel), -1);
}

} // namespace
