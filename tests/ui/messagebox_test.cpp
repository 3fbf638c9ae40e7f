// Progress boxes on the real main window (offscreen): placement and label of
// the bar, progress, removal, a box whose panel file is missing, and the
// fixed-time box.
#include "ui/messagebox.h"

#include "testenv.h"
#include "ui/errortypes.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgressBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        errorReset();
        mainPanel = LoadPanel(0, "DI Zavuverovera.ui", 1);
        ASSERT_GE(mainPanel, 1);
        DisplayPanel(mainPanel);
    }
    void TearDown() override {
        if (mainPanel > 0) {
            DiscardPanel(mainPanel);
        }
        SetResourceDirOverride({});
        errorReset();
        pumpEvents(0);
    }

    static bool panelLoaded(int panel) {
        int visible = 0;
        return GetPanelAttribute(panel, PanelAttr::Visible, visible) == 0;
    }
    static int visibleOf(int panel) {
        int visible = -1;
        GetPanelAttribute(panel, PanelAttr::Visible, visible);
        return visible;
    }

    PopupRecorder recorder;
    int mainPanel = 0;
};

TEST_F(ProgressBoxTest, BarIsCentredLabelledAndThirtyHigh) {
    const int box = showMessage(mainPanel, "Reading sensor");
    ASSERT_GE(box, 1);
    EXPECT_NE(box, mainPanel);
    EXPECT_EQ(visibleOf(box), 1);

    std::string label;
    EXPECT_EQ(GetCtrlAttribute(box, kProgressControl, CtrlAttr::LabelText, label), 0);
    EXPECT_EQ(label, "Reading sensor");

    int panelWidth = 0;
    int panelHeight = 0;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    GetPanelAttribute(box, PanelAttr::Width, panelWidth);
    GetPanelAttribute(box, PanelAttr::Height, panelHeight);
    GetCtrlAttribute(box, kProgressControl, CtrlAttr::Width, width);
    GetCtrlAttribute(box, kProgressControl, CtrlAttr::Height, height);
    GetCtrlAttribute(box, kProgressControl, CtrlAttr::Left, left);
    GetCtrlAttribute(box, kProgressControl, CtrlAttr::Top, top);
    ASSERT_GT(panelWidth, 0);
    ASSERT_GT(panelHeight, 0);
    EXPECT_EQ(height, 30);
    EXPECT_EQ(left, panelWidth / 2 - width / 2);
    EXPECT_EQ(top, panelHeight / 2 - height / 2);

    int color = 0;
    EXPECT_EQ(GetCtrlAttribute(box, kProgressControl, CtrlAttr::CtrlColor, color), 0);
    EXPECT_EQ(color, 0x00FF00);

    removeMessage(box);
}

TEST_F(ProgressBoxTest, UpdateSetsTheValueAndRemoveDiscardsTheBox) {
    const int box = showMessage(mainPanel, "Programming sensor");
    ASSERT_GE(box, 1);
    for (int value : {25, 50, 75, 100}) {
        updateMessage(box, value);
        int shown = -1;
        EXPECT_EQ(GetCtrlVal(box, kProgressControl, shown), 0);
        EXPECT_EQ(shown, value);
    }
    removeMessage(box);
    EXPECT_FALSE(panelLoaded(box));
    EXPECT_TRUE(panelLoaded(mainPanel));
    EXPECT_EQ(visibleOf(mainPanel), 1);
    EXPECT_TRUE(recorder.popups().empty());
}

TEST_F(ProgressBoxTest, BoxThatCannotBeLoadedIsNeverTakenForAnotherPanel) {
    // Another popup is up while the box fails: neither it nor the main
    // window may be touched by the calls made with the failed handle.
    const int about = LoadPanel(mainPanel, "About.ui", 1);
    ASSERT_GE(about, 1);
    ASSERT_EQ(InstallPopup(about), 0);

    TempDir empty;
    SetResourceDirOverride(empty.path());
    const int expectedLoad = LoadPanel(mainPanel, "MessageBox.ui", 1);
    ASSERT_LT(expectedLoad, 0);

    const int box = showMessage(mainPanel, "Reading sensor");
    EXPECT_EQ(box, -1);
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 1280);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errorGetFunction(), "showMessage()");
    EXPECT_EQ(errorGetDescription(), GetUILErrorString(expectedLoad));
    EXPECT_FALSE(errorGetDescription().empty());
    EXPECT_EQ(errorGetAction(), "");

    updateMessage(box, 50);
    removeMessage(box);
    pumpEvents(0);
    EXPECT_TRUE(panelLoaded(mainPanel));
    EXPECT_EQ(visibleOf(mainPanel), 1);
    EXPECT_TRUE(panelLoaded(about));
    EXPECT_EQ(visibleOf(about), 1);

    // The popup that was up is still the one a plain removal takes away.
    EXPECT_EQ(RemovePopup(0), 0);
    EXPECT_EQ(visibleOf(about), 0);
    DiscardPanel(about);
}

TEST_F(ProgressBoxTest, FixedTimeBoxThatCannotBeLoadedReportsItself) {
    TempDir empty;
    SetResourceDirOverride(empty.path());
    EXPECT_EQ(showDelay(mainPanel, "Open com port", 0.2), 1);
    EXPECT_EQ(errorGetFunction(), "showDelay()");
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 1280);
    EXPECT_TRUE(panelLoaded(mainPanel));
}

TEST_F(ProgressBoxTest, FixedTimeBoxGoesAwayByItself) {
    EXPECT_EQ(showDelay(mainPanel, "Open com port", 0.2), 0);
    // No popup panel is left installed, and no message box was shown.
    EXPECT_NE(RemovePopup(0), 0);
    EXPECT_TRUE(recorder.popups().empty());
    EXPECT_TRUE(panelLoaded(mainPanel));
    EXPECT_EQ(visibleOf(mainPanel), 1);
}

} // namespace
