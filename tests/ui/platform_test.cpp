// The user-interface platform layer on real Qt widgets (offscreen).
#include "testenv.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <utility>

#include <atomic>
#include <thread>

namespace {

// The main window's panel file; most tests load it with no parent, and the dialog files are loaded
// as its children.
constexpr const char* kMainPanel = "DI Zavuverovera.ui";

// Points resource lookup at the build directory so panel files are found, and discards in TearDown
// every panel that went through load(), so those tests leave no panels behind.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override { SetResourceDirOverride(DIZ_BINARY_DIR); }
    void TearDown() override {
        for (int p : loaded) {
            DiscardPanel(p);
        }
    }
    // Loads resource 1 of the file. Only positive handles are recorded for discarding, because a
    // refused load returns a negative code. The result is returned unchanged so that tests can
    // assert on it.
    int load(const char* file, int parent = 0) {
        const int p = LoadPanel(parent, file, 1);
        if (p > 0) {
            loaded.push_back(p);
        }
        return p;
    }
    // Panel handles in the order they were loaded; TearDown discards them in that same order.
    std::vector<int> loaded;
};

// Each dialog file is loaded as a child of the main panel. A failure only counts once all the
// files are tried.
TEST_F(PlatformTest, LoadsEveryPanelFile) {
    const int main = load(kMainPanel);
    ASSERT_GT(main, 0);
    for (const char* file : {"Zovazuvadido Debug.ui", "Comport Selection.ui",
                             "Language Selection.ui", "About.ui", "MessageBox.ui"}) {
        // Puts the file name into any failure message, so the one file that fails to load can be
        // told from the rest.
        SCOPED_TRACE(file);
        EXPECT_GT(load(file, main), 0);
    }
}

TEST_F(PlatformTest, WindowsCarryTheProgramsIcon) {
    const int main = load(kMainPanel);
    ASSERT_GT(main, 0);
    int edge = 0;
    // The icon size is read as a single edge length, and the main window is expected to carry a
    // 128 one.
    ASSERT_EQ(GetPanelAttribute(main, PanelAttr::IconSize, edge), 0);
    EXPECT_EQ(edge, 128);
}

// There are three kinds of refusal: a file that does not exist, resource 2 of the main file, and
// parent handle 9999. The middle case checks only that the code is negative, while the other two
// check the exact code.
TEST_F(PlatformTest, MissingFileBadResourceAndBadParentAreRefused) {
    EXPECT_EQ(LoadPanel(0, "No Such Panel.ui", 1), UIE_FILE_NOT_FOUND);
    EXPECT_LT(LoadPanel(0, kMainPanel, 2), 0);
    EXPECT_EQ(LoadPanel(9999, kMainPanel, 1), UIE_BAD_PANEL_HANDLE);
}

// Controls 9, 8, 11 and 34 report the data types that ValuesRoundTripByDataType then uses as C++
// types for the same controls.
TEST_F(PlatformTest, MainPanelControlsCarryTheirDataTypes) {
    const int p = load(kMainPanel);
    struct Case {
        int control;
        int type;
    };
    for (Case c : {Case{9, VAL_INTEGER}, Case{8, VAL_DOUBLE}, Case{11, VAL_UNSIGNED_CHAR},
                   Case{21, VAL_STRING}, Case{27, VAL_UNSIGNED_CHAR}, Case{34, VAL_STRING}}) {
        int type = -1;
        // The control number goes into the message, so a failing case names its control.
        ASSERT_EQ(GetCtrlAttribute(p, c.control, CtrlAttr::DataType, type), 0) << c.control;
        EXPECT_EQ(type, c.type) << c.control;
    }
}

// Each value is written and read back through a variable of the type DataType gave for that
// control: int for 9, double for 8, unsigned char for 11 and string for 34.
TEST_F(PlatformTest, ValuesRoundTripByDataType) {
    const int p = load(kMainPanel);
    int i = 0;
    ASSERT_EQ(SetCtrlVal(p, 9, 12345), 0);
    ASSERT_EQ(GetCtrlVal(p, 9, i), 0);
    EXPECT_EQ(i, 12345);

    double d = 0;
    ASSERT_EQ(SetCtrlVal(p, 8, 21.5), 0);
    ASSERT_EQ(GetCtrlVal(p, 8, d), 0);
    EXPECT_DOUBLE_EQ(d, 21.5);

    unsigned char b = 0;
    // The cast makes the call pass an unsigned char rather than the int a bare literal would be,
    // which matches control 11's VAL_UNSIGNED_CHAR.
    ASSERT_EQ(SetCtrlVal(p, 11, static_cast<unsigned char>(17)), 0);
    ASSERT_EQ(GetCtrlVal(p, 11, b), 0);
    EXPECT_EQ(b, 17);

    std::string s;
    ASSERT_EQ(SetCtrlVal(p, 34, "1.02"), 0);
    ASSERT_EQ(GetCtrlVal(p, 34, s), 0);
    EXPECT_EQ(s, "1.02");
}

// A value the program sets outside the range is shown as it is and marked;
// what the user enters stays within the range.
TEST_F(PlatformTest, NumericKeepsAValueOutsideItsRangeButTheUserChoosesWithinIt) {
    const int p = load(kMainPanel);
    // With the range at 1..4, commits counts only EVENT_COMMIT callbacks. That lets the test prove
    // that values and ranges set by the program raise none.
    SetCtrlAttribute(p, 11, CtrlAttr::MinValue, 1);
    SetCtrlAttribute(p, 11, CtrlAttr::MaxValue, 4);
    int commits = 0;
    InstallCtrlCallback(p, 11, [&commits](int, int, int event, void*, int, int) {
        commits += event == EVENT_COMMIT ? 1 : 0;
        return 0;
    });
    // Returns the value together with its OutsideRange flag. For example, value 9 against range
    // 1..4 gives (9, 1).
    auto shown = [p]() {
        int value = -1;
        int outside = -1;
        EXPECT_EQ(GetCtrlVal(p, 11, value), 0);
        EXPECT_EQ(GetCtrlAttribute(p, 11, CtrlAttr::OutsideRange, outside), 0);
        return std::pair{value, outside};
    };
    auto range = [p]() {
        int lo = 0;
        int hi = 0;
        GetCtrlAttribute(p, 11, CtrlAttr::MinValue, lo);
        GetCtrlAttribute(p, 11, CtrlAttr::MaxValue, hi);
        return std::pair{lo, hi};
    };
    // 9 is above the maximum of 4, yet it is kept and shown with the flag set, and the range is
    // not stretched to fit it.
    SetCtrlVal(p, 11, 9);
    EXPECT_EQ(shown(), std::pair(9, 1));
    EXPECT_EQ(range(), std::pair(1, 4));
    SetCtrlVal(p, 11, 0);
    EXPECT_EQ(shown(), std::pair(0, 1));
    SetCtrlVal(p, 11, 3);
    EXPECT_EQ(shown(), std::pair(3, 0));
    // A new range keeps the value shown, marked once it falls outside.
    SetCtrlAttribute(p, 11, CtrlAttr::MaxValue, 2);
    EXPECT_EQ(shown(), std::pair(3, 1));
    SetCtrlAttribute(p, 11, CtrlAttr::MaxValue, 4);
    EXPECT_EQ(shown(), std::pair(3, 0));
    EXPECT_EQ(commits, 0);

    // Starting from 9, outside the range, the user's 8 is clamped to 4, the top of the range, and
    // that entry is the first to raise a commit.
    SetCtrlVal(p, 11, 9);
    ASSERT_EQ(EnterCtrlVal(p, 11, 8), 0);
    EXPECT_EQ(shown(), std::pair(4, 0));
    EXPECT_EQ(commits, 1);
    SetCtrlVal(p, 11, 0);
    ASSERT_EQ(EnterCtrlVal(p, 11, 7), 0); // beyond the value shown: the range's end
    EXPECT_EQ(shown(), std::pair(4, 0));
    // Entering 9 while 4 is shown also stays at 4, and after all three entries the range is still
    // 1..4.
    ASSERT_EQ(EnterCtrlVal(p, 11, 9), 0);
    EXPECT_EQ(shown(), std::pair(4, 0));
    EXPECT_EQ(range(), std::pair(1, 4));
}

// A ring's entry marked as outside what the screen offers marks the ring
// while it is selected.
TEST_F(PlatformTest, RingMarksTheSelectedEntryTheScreenDoesNotOffer) {
    // The ring is refilled with two byte entries before the flag is set.
    const int p = load(kMainPanel);
    ClearListCtrl(p, 27);
    InsertListItem(p, 27, -1, "Fast", static_cast<unsigned char>(0x30));
    InsertListItem(p, 27, -1, "0x20", static_cast<unsigned char>(0x20));
    ASSERT_EQ(SetCtrlAttribute(p, 27, CtrlAttr::OutsideRange, 1), 0);
    int outside = -1;
    // With 0x20 selected the flag reads 1, and after 0x30 is selected it reads 0, so the mark
    // follows which entry is selected.
    SetCtrlVal(p, 27, static_cast<unsigned char>(0x20));
    GetCtrlAttribute(p, 27, CtrlAttr::OutsideRange, outside);
    EXPECT_EQ(outside, 1);
    SetCtrlVal(p, 27, static_cast<unsigned char>(0x30));
    GetCtrlAttribute(p, 27, CtrlAttr::OutsideRange, outside);
    EXPECT_EQ(outside, 0);
}

// Ten attributes are set on ring 27 and read back. The label comes back as a string, and the rest
// come back as ints, including the colours, which must equal the integers passed in.
TEST_F(PlatformTest, AttributesRoundTrip) {
    const int p = load(kMainPanel);
    SetCtrlAttribute(p, 27, CtrlAttr::LabelText, "Update");
    SetCtrlAttribute(p, 27, CtrlAttr::Left, 400);
    SetCtrlAttribute(p, 27, CtrlAttr::Top, 210);
    SetCtrlAttribute(p, 27, CtrlAttr::Width, 111);
    SetCtrlAttribute(p, 27, CtrlAttr::LabelLeft, 300);
    SetCtrlAttribute(p, 27, CtrlAttr::LabelWidth, 90);
    SetCtrlAttribute(p, 27, CtrlAttr::Dimmed, 1);
    SetCtrlAttribute(p, 27, CtrlAttr::CtrlMode, VAL_INDICATOR);
    SetCtrlAttribute(p, 27, CtrlAttr::FrameColor, 0xC0C0C0);
    SetCtrlAttribute(p, 27, CtrlAttr::LabelBgColor, 0xF4AD06);
    std::string label;
    GetCtrlAttribute(p, 27, CtrlAttr::LabelText, label);
    EXPECT_EQ(label, "Update");
    struct Case {
        CtrlAttr attr;
        int expected;
    };
    for (Case c : {Case{CtrlAttr::Left, 400}, Case{CtrlAttr::Top, 210}, Case{CtrlAttr::Width, 111},
                   Case{CtrlAttr::LabelLeft, 300}, Case{CtrlAttr::LabelWidth, 90},
                   Case{CtrlAttr::Dimmed, 1}, Case{CtrlAttr::CtrlMode, VAL_INDICATOR},
                   Case{CtrlAttr::FrameColor, 0xC0C0C0}, Case{CtrlAttr::LabelBgColor, 0xF4AD06}}) {
        int v = -1;
        ASSERT_EQ(GetCtrlAttribute(p, 27, c.attr, v), 0);
        // The attribute's enum value goes into the message, so a failing case can be identified.
        EXPECT_EQ(v, c.expected) << static_cast<int>(c.attr);
    }
}

TEST_F(PlatformTest, HiddenRingBesideVisibleRing) {
    const int p = load(kMainPanel);
    // The panel is displayed first, so each ring's Visible flag is read on a window that is shown.
    DisplayPanel(p);
    SetCtrlAttribute(p, 24, CtrlAttr::Visible, 0);
    SetCtrlAttribute(p, 25, CtrlAttr::Visible, 1);
    int vimbo = -1;
    int remote = -1;
    GetCtrlAttribute(p, 24, CtrlAttr::Visible, vimbo);
    GetCtrlAttribute(p, 25, CtrlAttr::Visible, remote);
    EXPECT_EQ(vimbo, 0);
    EXPECT_EQ(remote, 1);
}

TEST_F(PlatformTest, ByteRingFillSelectAndReadBack) {
    const int p = load(kMainPanel);
    ASSERT_EQ(ClearListCtrl(p, 27), 0);
    int n = -1;
    GetNumListItems(p, 27, n);
    EXPECT_EQ(n, 0);
    unsigned char v = 0;
    // On an empty ring, GetCtrlVal gives UIE_NO_LIST_ITEMS instead of a value.
    EXPECT_EQ(GetCtrlVal(p, 27, v), UIE_NO_LIST_ITEMS);

    InsertListItem(p, 27, -1, "Fast", static_cast<unsigned char>(0x30));
    InsertListItem(p, 27, -1, "Normal", static_cast<unsigned char>(0x20));
    InsertListItem(p, 27, -1, "Slow", static_cast<unsigned char>(0x10));
    GetNumListItems(p, 27, n);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(SetCtrlVal(p, 27, static_cast<unsigned char>(0x20)), 0);
    ASSERT_EQ(GetCtrlVal(p, 27, v), 0);
    EXPECT_EQ(v, 0x20);
    // 0x40 is the value of no entry, so selecting it is refused with UIE_OUT_OF_RANGE.
    EXPECT_EQ(SetCtrlVal(p, 27, static_cast<unsigned char>(0x40)), UIE_OUT_OF_RANGE);
    std::string label;
    // Index 2 is "Slow", the third item appended with -1, so indices count from zero in insertion
    // order.
    GetLabelFromIndex(p, 27, 2, label);
    EXPECT_EQ(label, "Slow");
}

TEST_F(PlatformTest, TextRingTakesOnlyTextValues) {
    const int p = load(kMainPanel);
    ClearListCtrl(p, 21);
    EXPECT_EQ(InsertListItem(p, 21, -1, "Depth 300m", std::string_view("D1")), 0);
    EXPECT_EQ(InsertListItem(p, 21, -1, "Spread", std::string_view("S1")), 0);
    // A ring that holds text values refuses an int value with a negative code.
    EXPECT_LT(InsertListItem(p, 21, -1, "wrong", 3), 0);
    ASSERT_EQ(SetCtrlVal(p, 21, "S1"), 0);
    std::string code;
    GetCtrlVal(p, 21, code);
    EXPECT_EQ(code, "S1");
}

TEST_F(PlatformTest, TextBoxAppends) {
    const int main = load(kMainPanel);
    const int debug = load("Zovazuvadido Debug.ui", main);
    // Control 2 on the debug panel appends each write instead of replacing it, so two writes read
    // back as "one\ntwo\n".
    SetCtrlVal(debug, 2, "one\n");
    SetCtrlVal(debug, 2, "two\n");
    std::string text;
    GetCtrlVal(debug, 2, text);
    EXPECT_EQ(text, "one\ntwo\n");
}

TEST_F(PlatformTest, CommitRunsTheCallbackBoundByName) {
    const int p = load(kMainPanel);
    int events = 0;
    int lastEvent = 0;
    // The callback is bound by the name "cmdRead" and fires for control 14 on commit. The second
    // commit passes its own event, and that event is what the callback receives.
    RegisterCallback("cmdRead", [&](int panel, int control, int event, void*, int, int) {
        EXPECT_EQ(panel, p);
        EXPECT_EQ(control, 14);
        lastEvent = event;
        ++events;
        return 0;
    });
    CommitControl(p, 14);
    CommitControl(p, 14, EVENT_RIGHT_CLICK);
    EXPECT_EQ(events, 2);
    EXPECT_EQ(lastEvent, EVENT_RIGHT_CLICK);
    // The name is rebound to an empty function before the locals the lambda captured go out of
    // scope.
    RegisterCallback("cmdRead", {});
}

TEST_F(PlatformTest, MenuBarNamesAndDimming) {
    const int p = load(kMainPanel);
    const int bar = NewMenuBar(p);
    ASSERT_GT(bar, 0);
    EXPECT_EQ(GetPanelMenuBar(p), bar);
    const int file = NewMenu(bar, "File", -1);
    int fired = 0;
    // The callback keeps the item id it was given, which is compared with quit once the item
    // commits.
    const int quit = NewMenuItem(
        bar, file, "Quit", -1, 0, [&](int, int item, void*, int) { fired = item; }, nullptr);
    const int sep = InsertSeparator(bar, file, quit);
    EXPECT_GT(sep, 0);
    SetMenuBarAttribute(bar, quit, MenuAttr::ItemName, "Avslutt");
    std::string name;
    GetMenuBarAttribute(bar, quit, MenuAttr::ItemName, name);
    EXPECT_EQ(name, "Avslutt");
    SetMenuBarAttribute(bar, quit, MenuAttr::Dimmed, 1);
    int dimmed = 0;
    GetMenuBarAttribute(bar, quit, MenuAttr::Dimmed, dimmed);
    EXPECT_EQ(dimmed, 1);
    // While the item is dimmed, its commit is refused with a negative code and the callback does
    // not run, so fired stays 0.
    EXPECT_LT(CommitMenuItem(bar, quit), 0);
    SetMenuBarAttribute(bar, quit, MenuAttr::Dimmed, 0);
    EXPECT_EQ(CommitMenuItem(bar, quit), 0);
    EXPECT_EQ(fired, quit);
    // Discarding the bar leaves the panel with no menu bar, which reads back as 0, and any later
    // call on the old bar handle fails.
    EXPECT_EQ(DiscardMenuBar(bar), 0);
    EXPECT_EQ(GetPanelMenuBar(p), 0);
    EXPECT_LT(SetMenuBarAttribute(bar, quit, MenuAttr::Dimmed, 1), 0);
}

TEST_F(PlatformTest, PopupSeamRecordsTitleAndText) {
    // While the recorder exists, each MessagePopup call is recorded with its title and text, one
    // entry per call.
    PopupRecorder recorder;
    MessagePopup("WARNING", "Channels are set to same number");
    const auto popups = recorder.popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "WARNING");
    EXPECT_EQ(popups[0].text, "Channels are set to same number");
}

TEST_F(PlatformTest, ScriptedUserEventIsReturnedByGetUserEvent) {
    // Queues a commit for panel 7, control 5, which GetUserEvent returns as EVENT_COMMIT even
    // though no panel 7 was loaded.
    PushUserEvent(7, 5);
    int panel = 0;
    int control = 0;
    EXPECT_EQ(GetUserEvent(1, panel, control), EVENT_COMMIT);
    EXPECT_EQ(panel, 7);
    EXPECT_EQ(control, 5);
}

TEST_F(PlatformTest, GetUserEventEndsOnACommitOfAPopupButton) {
    const int main = load(kMainPanel);
    const int dialog = load("Language Selection.ui", main);
    InstallPopup(dialog);
    // A tick from another thread commits the Cancel button while the GUI
    // thread waits in GetUserEvent.
    std::thread user([dialog]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CommitControl(dialog, 5);
    });
    int panel = 0;
    int control = 0;
    // Blocks the GUI thread until the other thread's commit of control 5 arrives. The popup is
    // only removed after the join.
    EXPECT_EQ(GetUserEvent(1, panel, control), EVENT_COMMIT);
    user.join();
    RemovePopup(0);
    EXPECT_EQ(panel, dialog);
    EXPECT_EQ(control, 5);
}

TEST_F(PlatformTest, TimerTicksOnItsOwnThreadWhileTheGuiRefreshes) {
    const int p = load(kMainPanel);
    std::atomic<int> ticks{0};
    std::atomic<bool> otherThread{true};
    const auto guiThread = std::this_thread::get_id();
    // Fires every 0.01 s and starts enabled; the third argument is the enabled state, as
    // DisabledOrSuspendedTimerDoesNotTick shows with 0.
    const int timer = NewAsyncTimer(
        0.01, -1, 1,
        [&](int, int, int event, void*, int, int) {
            // A tick that runs on the GUI thread, or that carries any event other than a timer
            // tick, fails the check made at the end.
            if (std::this_thread::get_id() == guiThread || event != EVENT_TIMER_TICK) {
                otherThread = false;
            }
            int led = 0;
            GetCtrlVal(p, 42, led);
            // Toggles LED control 42 from the timer thread while the GUI thread keeps rewriting
            // ring 27's label.
            SetCtrlVal(p, 42, led == 1 ? 0 : 1);
            ++ticks;
            return 0;
        },
        nullptr);
    ASSERT_GT(timer, 0);
    // Runs at most 100 rounds of 10 ms each, about one second in all, and stops as soon as 10
    // ticks have come in.
    for (int i = 0; i < 100 && ticks < 10; ++i) {
        SetCtrlAttribute(p, 27, CtrlAttr::LabelText, "Update " + std::to_string(i));
        pumpEvents(0.01);
    }
    SetAsyncTimerAttribute(timer, TimerAttr::Enabled, 0);
    EXPECT_EQ(DiscardAsyncTimer(timer), 0);
    EXPECT_GE(ticks.load(), 10);
    EXPECT_TRUE(otherThread.load());
}

TEST_F(PlatformTest, DisabledOrSuspendedTimerDoesNotTick) {
    std::atomic<int> ticks{0};
    auto count = [&](int, int, int, void*, int, int) {
        ++ticks;
        return 0;
    };
    // The timer is created disabled, so no tick arrives in the first 0.1 s.
    const int timer = NewAsyncTimer(0.01, -1, 0, count, nullptr);
    pumpEvents(0.1);
    EXPECT_EQ(ticks.load(), 0);
    // Enabling the timer while callbacks are suspended still gives no ticks; they only arrive
    // after ResumeTimerCallbacks.
    SuspendTimerCallbacks();
    SetAsyncTimerAttribute(timer, TimerAttr::Enabled, 1);
    pumpEvents(0.1);
    EXPECT_EQ(ticks.load(), 0);
    ResumeTimerCallbacks();
    pumpEvents(0.1);
    EXPECT_GT(ticks.load(), 0);
    DiscardAsyncTimer(timer);
}

TEST_F(PlatformTest, PanelTitleIsTheWindowTitle) {
    const int p = load(kMainPanel);
    SetPanelAttribute(p, PanelAttr::Title, "DI Zavuverovera");
    std::string title;
    GetPanelAttribute(p, PanelAttr::Title, title);
    EXPECT_EQ(title, "DI Zavuverovera");
}

TEST(PlatformFiles, DataFolderFollowsXdgConfigHome) {
    TempDataFolder data;
    // The expected folder is a fixed two-level path under the temporary config home that
    // TempDataFolder sets up.
    EXPECT_EQ(GetProgramDataFolder(), data.configHome() / "Tervik" / "DI Zavuverovera");
}

} // namespace
