// Progress boxes on the real main window (offscreen): placement and label of
// the bar, progress, removal, a box whose panel file is missing, and the
// fixed-time box.
#include "ui/messagebox.h"

#include "testenv.h"
#include "ui/errortypes.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>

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

// Watched from another thread while it runs, the fixed-time box stands on the
// window with its text, fills up to 100 over its time, and then goes away.
TEST_F(ProgressBoxTest, FixedTimeBoxStaysForItsTimeAndGoesAwayByItself) {
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> done{false};
    std::atomic<bool> finished{false};
    std::set<int> progress;
    Clock::time_point firstSeen{};
    Clock::time_point lastSeen{};
    std::thread watcher([&]() {
        // Every look is a round trip to the window's thread: once the box is
        // found, only it is looked at, so that the looks stay close together
        // on a loaded machine too.
        int found = 0;
        while (!done) {
            const int from = found != 0 ? found : mainPanel + 1;
            const int to = found != 0 ? found : mainPanel + 20;
            for (int box = from; box <= to; ++box) {
                std::string label;
                int value = -1;
                if (GetCtrlAttribute(box, kProgressControl, CtrlAttr::LabelText, label) == 0 &&
                    label == "Open com port" && visibleOf(box) == 1 &&
                    GetCtrlVal(box, kProgressControl, value) == 0) {
                    progress.insert(value);
                    found = box;
                    lastSeen = Clock::now();
                    if (firstSeen == Clock::time_point{}) {
                        firstSeen = lastSeen;
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        finished = true;
    });
    const Clock::time_point begin = Clock::now();
    const int result = showDelay(mainPanel, "Open com port", 0.5);
    const double took = std::chrono::duration<double>(Clock::now() - begin).count();
    done = true;
    // The watcher's last look may still wait for this thread's answer.
    while (!finished) {
        pumpEvents(0.005);
    }
    watcher.join();

    EXPECT_EQ(result, 0);
    // 0.5 s of filling and 0.1 s at 100 before it is removed.
    EXPECT_GE(took, 0.59);
    ASSERT_FALSE(progress.empty()) << "the box was never seen";
    EXPECT_GE(std::chrono::duration<double>(lastSeen - firstSeen).count(), 0.4);
    EXPECT_GE(progress.size(), 10u) << "the bar must fill step by step";
    EXPECT_EQ(*progress.rbegin(), 100);
    EXPECT_LT(*progress.begin(), 50);

    // No popup panel is left installed, and no message box was shown.
    EXPECT_NE(RemovePopup(0), 0);
    EXPECT_TRUE(recorder.popups().empty());
    EXPECT_TRUE(panelLoaded(mainPanel));
    EXPECT_EQ(visibleOf(mainPanel), 1);
}

} // namespace
