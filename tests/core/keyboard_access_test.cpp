// The window from the keyboard and through the accessibility interfaces, as a
// technician without a mouse or a screen-reader user meets it: the program
// started in a temporary data folder with a simulated sensor behind COM1, real
// key presses on the offscreen window, and the accessible interfaces of the
// controls, as the accessibility bus hands them to assistive technology.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/menus.h"
#include "ui/panels.h"
#include "ui/platform/inputprobes.h"
#include "ui/platform/userint.h"

#include "mainwindow.h"
#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The control that holds the keyboard focus (0 when none does).
int focusedControl() {
    int panel = 0;
    int control = 0;
    EXPECT_EQ(GetActiveCtrl(panel, control), 0);
    return control;
}

// A key pressed as the user presses it: to the widget with the focus.
void press(int key, int modifiers = 0) {
    ASSERT_EQ(PressKey(key, modifiers), 0) << key;
}

void activate(int panel) {
    ASSERT_EQ(ActivatePanelWindow(panel), 0);
}

bool offers(const AccessibleInfo& info, AccessibleAction action) {
    return std::count(info.actions.begin(), info.actions.end(), AccessibleActionName(action)) > 0;
}

// Runs `keys` once the dialog titled `title` is shown (made the active
// window), while the caller waits in it; a dialog that the keys do not close
// is closed after a while, and forced() then tells so. The watch ends with
// the object.
class WhenShown {
public:
    WhenShown(std::string_view title, std::function<void(const ShownWindow&)> keys)
        : watch_(WatchForWindow(
              title,
              [keys = std::move(keys)](const ShownWindow& w) {
                  EXPECT_TRUE(w.active) << w.title;
                  keys(w);
              },
              10.0)) {
        EXPECT_GT(watch_, 0);
    }
    ~WhenShown() { EndWindowWatch(watch_); }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;
    bool forced() const { return WindowWatchForced(watch_) != 0; }

private:
    int watch_;
};

class KeyboardAndAccess : public ::testing::Test, protected ProgramWithSensor {
protected:
    void start(const std::string& setup = "UKB\nCOM1\nUSER\n") {
        startProgramWith({.setup = setup});
        if (!started_) {
            return;
        }
        ASSERT_TRUE(WindowShown("DI Zavuverovera"));
        activate(panelHandle);
    }

    // Establish Communication: the port opened, the sensor woken and read.
    void establish() {
        CommitControl(panelHandle, kEstablish);
        ASSERT_EQ(state.load(), 1) << errorGetFunction() << " " << errorGetDescription();
        activate(panelHandle); // back from the progress boxes
    }

    void TearDown() override { stopProgram(); }

    // The controls Tab visits from `first`, once round.
    std::vector<int> tabRound(int first) {
        std::vector<int> order;
        EXPECT_EQ(SetActiveCtrl(panelHandle, first), 0);
        order.push_back(focusedControl());
        for (int i = 0; i < 60; ++i) {
            press(KEY_TAB);
            if (focusedControl() == order.front()) {
                break;
            }
            order.push_back(focusedControl());
        }
        return order;
    }
};

// ---------------------------------------------------------------------------
// Tab

TEST_F(KeyboardAndAccess, TabBeforeCommunicationVisitsWhatCanBeUsed) {
    start();
    EXPECT_EQ(tabRound(kEstablish),
              (std::vector<int>{kEstablish, kProfileRing, kLanguageRing, kQuit}));
}

TEST_F(KeyboardAndAccess, EnterPressesTheFocusedButton) {
    start();
    ASSERT_EQ(SetActiveCtrl(panelHandle, kEstablish), 0);
    press(KEY_RETURN);
    EXPECT_EQ(state.load(), 1) << errorGetFunction() << " " << errorGetDescription();
}

// After a read of a generation-4 spread and depth sensor, in reading order:
// the buttons row by row, the configuration rows left to right, then the
// bottom row. Display-only and dimmed controls are no stops: the User changes
// the update rate, channels and remote; the Distributor also the types and
// the option rings; the Factory also the serial number.
TEST_F(KeyboardAndAccess, TabOrderInEachProfileFollowsTheRows) {
    struct Case {
        const char* setup;
        std::vector<int> order;
    };
    const std::vector<Case> cases = {
        {"UKB\nCOM1\nUSER\n",
         {kTerminate, kRead, kProgram, kDefaults, kUpdateRate, kChannel1, kChannel2, kRemote,
          kProfileRing, kLanguageRing, kQuit}},
        {"UKB\nCOM1\nDISTRIBUTOR\n",
         {kTerminate, kRead, kProgram, kDefaults, kUpdateRate, kMeasure1, kChannel1, kMeasure2,
          kChannel2, kPing, kRemote, kLedControl, kShowChannel, kProfileRing, kLanguageRing,
          kQuit}},
        {"UKB\nCOM1\nFACTORY\n",
         {kTerminate, kRead, kProgram, kDefaults, kUpdateRate, kMeasure1, kChannel1, kMeasure2,
          kChannel2, kPing, kRemote, kLedControl, kShowChannel, kSerialNumber, kProfileRing,
          kLanguageRing, kQuit}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(c.setup);
        establish();
        const std::vector<int> order = tabRound(kTerminate);
        std::string shown;
        for (int id : order) {
            shown += std::to_string(id) + " ";
        }
        EXPECT_EQ(order, c.order) << shown;
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

TEST_F(KeyboardAndAccess, ShiftTabGoesBackAndRingsOpenFromTheKeyboard) {
    start();
    establish();
    ASSERT_EQ(SetActiveCtrl(panelHandle, kUpdateRate), 0);
    press(KEY_BACKTAB, KEY_MOD_SHIFT);
    EXPECT_EQ(focusedControl(), kDefaults); // the Sensor ring is display-only
    press(KEY_TAB);
    ASSERT_EQ(focusedControl(), kUpdateRate);
    for (int key : {KEY_SPACE, KEY_F4}) {
        press(key);
        EXPECT_TRUE(RingListShown(panelHandle, kUpdateRate)) << key;
        CloseRingList(panelHandle, kUpdateRate);
    }
    press(KEY_DOWN, KEY_MOD_ALT);
    EXPECT_TRUE(RingListShown(panelHandle, kUpdateRate));
    CloseRingList(panelHandle, kUpdateRate);
}

// ---------------------------------------------------------------------------
// Menus, F1, Ctrl+Q

TEST_F(KeyboardAndAccess, AltAndTheMnemonicOpenTheMenusInEachLanguage) {
    struct Case {
        const char* setup;
        int file;
        int help;
        const char* fileName;
        const char* helpName;
    };
    const std::vector<Case> cases = {
        {"UKB\nCOM1\nUSER\n", 'F', 'H', "File", "Help"},
        {"NOR\nCOM1\nUSER\n", 'F', 'H', "Fil", "Hjelp"},
        {"ESP\nCOM1\nUSER\n", 'A', 'U', "Archivo", "Ayuda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(c.setup);
        for (auto [key, name] : {std::pair{c.file, c.fileName}, std::pair{c.help, c.helpName}}) {
            press(key, KEY_MOD_ALT);
            std::string title;
            ASSERT_EQ(GetOpenMenu(title), 0) << name;
            EXPECT_EQ(title, name);
            CloseOpenMenu();
        }
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

TEST_F(KeyboardAndAccess, MnemonicsDoNotCollideWithinAMenuInAnyLanguage) {
    for (const char* setup :
         {"UKB\nCOM1\nFACTORY\n", "NOR\nCOM1\nFACTORY\n", "ESP\nCOM1\nFACTORY\n"}) {
        SCOPED_TRACE(setup);
        start(setup);
        const std::vector<std::vector<MenuLine>> groups = PanelMenuLines(panelHandle);
        ASSERT_FALSE(groups.empty());                        // the menu bar
        ASSERT_EQ(groups.size(), groups.front().size() + 1); // and each of its menus
        for (const std::vector<MenuLine>& group : groups) {
            std::vector<std::string> seen;
            for (const MenuLine& line : group) {
                EXPECT_FALSE(line.mnemonic.empty()) << line.text;
                EXPECT_EQ(std::count(seen.begin(), seen.end(), line.mnemonic), 0) << line.text;
                seen.push_back(line.mnemonic);
            }
        }
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

// F1 opens the page that a right click on the focused control opens.
TEST_F(KeyboardAndAccess, F1OpensTheHelpOfTheFocusedControl) {
    start();
    establish();
    for (int id : {kTerminate, kRead, kUpdateRate, kChannel2, kQuit}) {
        SCOPED_TRACE(id);
        CommitControl(panelHandle, id, EVENT_RIGHT_CLICK);
        const std::string byMouse = HelpWindowPage();
        ShowHtmlHelp("", HH_DISPLAY_TOC, ""); // another page meanwhile
        activate(panelHandle);
        ASSERT_EQ(SetActiveCtrl(panelHandle, id), 0);
        press(KEY_F1);
        EXPECT_EQ(HelpWindowPage(), byMouse);
        EXPECT_FALSE(byMouse.empty());
    }
    EXPECT_TRUE(popups_.popups().empty());
}

// Ctrl+Q ends the program by the menu's Quit: the event loop ends, and the
// keep-alive timer is stopped before anything is taken down.
TEST_F(KeyboardAndAccess, CtrlQQuitsAsFileQuitDoes) {
    start();
    establish();
    ASSERT_EQ(PostDeferredCall([]() { press('Q', KEY_MOD_CTRL); }), 0);
    const int guard = NewAsyncTimer(
        10.0, 1, 1,
        [](int, int, int, void*, int, int) {
            QuitUserInterface(1);
            return 0;
        },
        nullptr);
    ASSERT_GT(guard, 0);
    EXPECT_EQ(RunUserInterface(), 0) << "Ctrl+Q did not end the event loop";
    DiscardAsyncTimer(guard);
    double enabled = -1;
    EXPECT_LT(GetAsyncTimerAttribute(keepAliveTimerHandle(), TimerAttr::Enabled, enabled), 0)
        << "the keep-alive timer still runs";
}

// ---------------------------------------------------------------------------
// Dialogs: Enter accepts, Escape cancels

TEST_F(KeyboardAndAccess, ComPortDialogEscapeKeepsThePortEnterTakesTheChoice) {
    start();
    std::error_code ec;
    fs::create_symlink(fs::read_symlink(data_.dataFolder() / "ports" / "COM1"),
                       data_.dataFolder() / "ports" / "COM7", ec);
    ASSERT_FALSE(ec) << ec.message();
    struct Case {
        int key;
        const char* file;
    };
    // 0: the window closed by its title bar.
    for (Case c : {Case{KEY_ESCAPE, "UKB\nCOM1\nUSER\n"}, Case{0, "UKB\nCOM1\nUSER\n"},
                   Case{KEY_RETURN, "UKB\nCOM7\nUSER\n"}}) {
        SCOPED_TRACE(c.key);
        WhenShown keys("Com.port setup", [c](const ShownWindow& dialog) {
            ASSERT_GT(dialog.panel, 0);
            ASSERT_EQ(SetActiveCtrl(dialog.panel, COMPORT_PORT_RING), 0);
            ASSERT_EQ(SetCtrlVal(dialog.panel, COMPORT_PORT_RING, 7), 0);
            if (c.key == 0) {
                ClosePanelWindow(dialog.panel);
            } else {
                press(c.key);
            }
        });
        CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().setup);
        EXPECT_FALSE(keys.forced());
        EXPECT_EQ(readFile(setupFile()), c.file);
        int dimmed = -1;
        GetPanelAttribute(panelHandle, PanelAttr::Dimmed, dimmed);
        EXPECT_EQ(dimmed, 0);
    }
}

TEST_F(KeyboardAndAccess, LanguageDialogEscapeCancelsEnterPressesTheFocusedLanguage) {
    start();
    {
        WhenShown keys("Select language", [](const ShownWindow&) { press(KEY_ESCAPE); });
        CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().language);
        EXPECT_FALSE(keys.forced());
    }
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM1\nUSER\n");

    std::vector<int> order;
    WhenShown keys("Select language", [&order](const ShownWindow& dialog) {
        ASSERT_EQ(SetActiveCtrl(dialog.panel, LANGDLG_SPANISH), 0);
        for (int i = 0; i < 4; ++i) {
            order.push_back(focusedControl());
            press(KEY_TAB);
        }
        ASSERT_EQ(SetActiveCtrl(dialog.panel, LANGDLG_NORWEGIAN), 0);
        press(KEY_RETURN);
    });
    CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().language);
    EXPECT_FALSE(keys.forced());
    EXPECT_EQ(order, (std::vector<int>{LANGDLG_SPANISH, LANGDLG_ENGLISH, LANGDLG_NORWEGIAN,
                                       LANGDLG_CANCEL}));
    EXPECT_EQ(readFile(setupFile()), "NOR\nCOM1\nUSER\n");
}

TEST_F(KeyboardAndAccess, AboutClosesOnEnterAndOnEscape) {
    start();
    for (int key : {KEY_RETURN, KEY_ESCAPE}) {
        SCOPED_TRACE(key);
        WhenShown keys("About", [key](const ShownWindow&) { press(key); });
        CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().about);
        EXPECT_FALSE(keys.forced());
        EXPECT_FALSE(WindowShown("About"));
    }
}

TEST(MessageBoxKeys, EnterAndEscapeCloseAMessageBox) {
    for (int key : {KEY_RETURN, KEY_ESCAPE}) {
        SCOPED_TRACE(key);
        bool shown = false;
        WhenShown keys("WARNING", [key, &shown](const ShownWindow& box) {
            shown = box.messageBox;
            press(key);
        });
        MessagePopup("WARNING", "Channels are set to same number");
        EXPECT_TRUE(shown);
        EXPECT_FALSE(keys.forced());
    }
}

// ---------------------------------------------------------------------------
// Accessible names and states

struct Access {
    int id;
    const char* name;
    bool readOnly;
    bool disabled;
};

AccessibleInfo accessible(int id) {
    AccessibleInfo a;
    EXPECT_EQ(GetAccessibleInfo(panelHandle, id, a), 0) << id;
    return a;
}

void expectAccess(int id, const Access& e) {
    AccessibleInfo a;
    ASSERT_EQ(GetAccessibleInfo(panelHandle, id, a), 0) << e.id;
    EXPECT_EQ(a.name, e.name) << e.id;
    EXPECT_EQ(a.readOnly, e.readOnly) << e.id << " " << e.name;
    EXPECT_EQ(a.disabled, e.disabled) << e.id << " " << e.name;
}

// The entry a ring shows.
std::string ringText(int id) {
    int index = -1;
    std::string label;
    EXPECT_EQ(GetCtrlIndex(panelHandle, id, index), 0);
    EXPECT_EQ(GetLabelFromIndex(panelHandle, id, index, label), 0);
    return label;
}

// After a read of a generation-4 spread and depth sensor: the User sees the
// types and most option rings as display-only, the Distributor may change
// them; the Listening ring is dimmed for this sensor.
TEST_F(KeyboardAndAccess, ControlsAreNamedByTheirLabelsAndShowTheirStates) {
    struct Case {
        const char* setup;
        std::vector<Access> expected;
    };
    const std::vector<Case> cases = {
        {"UKB\nCOM1\nUSER\n",
         {
             {kSerialNumber, "Serial Number", true, false},
             {kSoftwareVersion, "Software Version", true, false},
             {kSensorRing, "Sensor", true, false},
             {kMeasure1, "Measure 1", true, false},
             {kMeasure2, "Measure 2", true, false},
             {kChannel1, "Channel 1", false, false},
             {kChannel2, "Channel 2", false, false},
             {kUpdateRate, "Update", false, false},
             {kShowChannel, "Show Channel", true, false},
             {kLedControl, "LED Control", true, false},
             {kPing, "Ping Control", true, false},
             {kRemote, "Remote", false, false},
             {kListening, "Listening mode", true, true},
             {kProfileRing, "Profile", false, false},
             {kLanguageRing, "Language", false, false},
             {kEstablish, "Establish Communication", false, true},
             {kTerminate, "Terminate Communication", false, false},
         }},
        {"UKB\nCOM1\nDISTRIBUTOR\n",
         {
             {kSerialNumber, "Serial Number", true, false},
             {kSensorRing, "Sensor", true, false},
             {kMeasure1, "Measure 1", false, false},
             {kMeasure2, "Measure 2", false, false},
             {kChannel1, "Channel 1", false, false},
             {kChannel2, "Channel 2", false, false},
             {kShowChannel, "Show Channel", false, false},
             {kLedControl, "LED Control", false, false},
             {kPing, "Ping Control", false, false},
             {kListening, "Listening mode", false, true},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(c.setup);
        establish();
        for (const Access& e : c.expected) {
            expectAccess(e.id, e);
        }
        // A ring's current entry is its value, not its name.
        EXPECT_EQ(accessible(kUpdateRate).value, ringText(kUpdateRate));
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

TEST_F(KeyboardAndAccess, NamesFollowTheLanguage) {
    start("NOR\nCOM1\nUSER\n");
    expectAccess(kChannel1, {kChannel1, "Kanal 1", false, true});
    expectAccess(kChannel2, {kChannel2, "Kanal 2", false, true});
    expectAccess(kProfileRing, {kProfileRing, "Profil", false, false});
    expectAccess(kLanguageRing, {kLanguageRing, "Språk", false, false});
}

// A display-only control keeps its value whatever the accessibility bus
// asks; an operable one takes it.
TEST_F(KeyboardAndAccess, DisplayOnlyControlsRefuseValuesThroughTheAccessibilityInterfaces) {
    start();
    establish();
    int serial = 0;
    GetCtrlVal(panelHandle, kSerialNumber, serial);
    const AccessibleInfo number = accessible(kSerialNumber);
    ASSERT_TRUE(number.hasValueInterface);
    ASSERT_EQ(AccessibleSetValue(panelHandle, kSerialNumber, 12345), 0);
    ASSERT_TRUE(number.hasEditableText);
    ASSERT_EQ(AccessibleEditText(panelHandle, kSerialNumber, AccessibleEdit::Replace, 0, 5, "999"),
              0);
    ASSERT_EQ(AccessibleSetText(panelHandle, kSerialNumber, "777"), 0);
    int after = 0;
    GetCtrlVal(panelHandle, kSerialNumber, after);
    EXPECT_EQ(after, serial);
    EXPECT_NE(serial, 12345);

    std::string version;
    GetCtrlVal(panelHandle, kSoftwareVersion, version);
    ASSERT_TRUE(accessible(kSoftwareVersion).hasEditableText);
    ASSERT_EQ(AccessibleEditText(panelHandle, kSoftwareVersion, AccessibleEdit::Insert, 0, 0, "X"),
              0);
    ASSERT_EQ(AccessibleEditText(panelHandle, kSoftwareVersion, AccessibleEdit::Delete, 0, 2, ""),
              0);
    ASSERT_EQ(AccessibleSetText(panelHandle, kSoftwareVersion, "0.0"), 0);
    std::string versionAfter;
    GetCtrlVal(panelHandle, kSoftwareVersion, versionAfter);
    EXPECT_EQ(versionAfter, version);

    // The operable Channel 2 takes a value from the same interface.
    ASSERT_EQ(AccessibleSetValue(panelHandle, kChannel2, 9), 0);
    unsigned char channel = 0;
    GetCtrlVal(panelHandle, kChannel2, channel);
    EXPECT_EQ(channel, 9);
}

TEST_F(KeyboardAndAccess, ADisplayOnlyRingDoesNotOpenThroughItsActions) {
    start();
    establish();
    SetCtrlAttribute(panelHandle, kPing, CtrlAttr::CtrlMode, VAL_INDICATOR);
    const AccessibleInfo ring = accessible(kPing);
    EXPECT_TRUE(ring.readOnly);
    ASSERT_TRUE(ring.hasActions);
    EXPECT_FALSE(offers(ring, AccessibleAction::ShowMenu));
    ASSERT_EQ(DoAccessibleAction(panelHandle, kPing, AccessibleAction::ShowMenu), 0);
    ASSERT_EQ(DoAccessibleAction(panelHandle, kPing, AccessibleAction::Press), 0);
    EXPECT_FALSE(RingListShown(panelHandle, kPing));
    const std::string shown = ringText(kPing);
    int count = 0;
    int index = -1;
    ASSERT_EQ(GetNumListItems(panelHandle, kPing, count), 0);
    ASSERT_EQ(count, 2);
    ASSERT_EQ(GetCtrlIndex(panelHandle, kPing, index), 0);
    std::string other;
    ASSERT_EQ(GetLabelFromIndex(panelHandle, kPing, 1 - index, other), 0);
    ASSERT_EQ(AccessibleSetText(panelHandle, kPing, other), 0);
    EXPECT_EQ(ringText(kPing), shown);
    SetCtrlAttribute(panelHandle, kPing, CtrlAttr::CtrlMode, VAL_HOT);
    const AccessibleInfo hot = accessible(kPing);
    ASSERT_TRUE(hot.hasActions);
    EXPECT_TRUE(offers(hot, AccessibleAction::ShowMenu));
}

} // namespace
