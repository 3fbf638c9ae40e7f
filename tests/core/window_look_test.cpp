// What the main window and its dialogs show a user, measured on the real
// widgets: the program started in a temporary data folder with a simulated
// sensor behind COM1, driven as the user drives it, and the window read back
// through the platform layer's probes.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "i18n/languages.h"
#include "model/profiles.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/menus.h"
#include "ui/messagebox.h"
#include "ui/platform/probes.h"
#include "ui/platform/userint.h"

#include "mainwindow.h"
#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The smallest font the window may shrink a text to, in points.
constexpr double kFontFloor = 8.0;

int led() {
    int value = -1;
    EXPECT_EQ(GetCtrlVal(panelHandle, kLed, value), 0);
    return value;
}

// The relative luminance of an sRGB colour and the contrast of two colours,
// as the accessibility guidelines define them.
double luminance(int rgb) {
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) +
           0.0722 * channel(rgb & 0xFF);
}

double contrast(int a, int b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class WindowLook : public ::testing::Test, protected ProgramWithSensor {
protected:
    void start(const std::string& setup,
               const qbsim::SensorState& sensor = qbsim::defaultState(4)) {
        startProgramWith({.setup = setup, .sensor = sensor});
    }

    // Waits for keep-alive ticks until one has left the LED in `value`.
    bool ledAfterATick(int value) {
        int seen = sim_->counters().keepAlivesAnswered;
        return waitFor(
            [&]() {
                const int now = sim_->counters().keepAlivesAnswered;
                if (now == seen) {
                    return false;
                }
                seen = now;
                pumpEvents(0.02);
                return led() == value;
            },
            6.0);
    }

    void TearDown() override {
        stopProgram();
        SetResourceDirOverride({});
    }
};

// ---------------------------------------------------------------------------
// The LED is dark whenever the communication has ended, however it ended.

struct EndCase {
    const char* name;
    // The LED's state just before the end, chosen so that an end that left
    // the LED alone would leave it lit: the failing tick toggles it first.
    int ledBefore;
    std::function<void(qbsim::Simulator&)> end;
};

std::vector<EndCase> endCases() {
    return {
        {"Terminate", 1, [](qbsim::Simulator&) { CommitControl(panelHandle, kTerminate); }},
        {"SilentSensorAtATick", 0,
         [](qbsim::Simulator& sim) {
             qbsim::Misbehaviour silent;
             silent.silent = true;
             sim.setMisbehaviour(silent);
             waitFor([] { return state.load() == 0; }, 8.0);
         }},
        {"ZeroKeepAliveAnswer", 0,
         [](qbsim::Simulator& sim) {
             qbsim::Misbehaviour zero;
             zero.keepAliveZero = true;
             sim.setMisbehaviour(zero);
             waitFor([] { return state.load() == 0; }, 8.0);
         }},
        {"FailedRead", 1,
         [](qbsim::Simulator& sim) {
             qbsim::Misbehaviour mute;
             mute.silent = true;
             mute.applyTo = qbsim::StatusAnswer;
             sim.setMisbehaviour(mute);
             CommitControl(panelHandle, kRead);
         }},
    };
}

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EachEnd : public WindowLook, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EachEnd, LeavesTheLedShowingNotConnected) {
    const EndCase& c = GetParam();
    start("UKB\nCOM1\nUSER\n");
    establish();
    ASSERT_TRUE(ledAfterATick(c.ledBefore));
    c.end(*sim_);
    ASSERT_EQ(state.load(), 0);
    pumpEvents(0.3);
    EXPECT_EQ(led(), 0);
    // No later tick lights it again.
    pumpEvents(1.5);
    EXPECT_EQ(led(), 0);
}

INSTANTIATE_TEST_SUITE_P(WindowLook, EachEnd, ::testing::ValuesIn(endCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The profile and language rings show what is in use.

TEST_F(WindowLook, LanguageRingFollowsTheLanguageMenu) {
    start("ESP\nCOM1\nDISTRIBUTOR\n");
    const struct {
        int button;
        int language;
        const char* shown;
        const char* profile;
    } cases[] = {
        {LANGDLG_NORWEGIAN, LANGUAGE_NORWEGIAN, "Norsk", "Forhandler"},
        {LANGDLG_ENGLISH, LANGUAGE_ENGLISH, "English", "Distributor"},
        {LANGDLG_SPANISH, LANGUAGE_SPANISH, "Espa\u00f1ol", "Distribuidor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        PushUserEvent(panelLanguage, c.button);
        menuSetLanguage(GetPanelMenuBar(panelHandle), menuIdentifiers().language, nullptr,
                        panelHandle);
        ASSERT_EQ(getCurrentLanguage(), c.language);
        int value = -1;
        int index = -1;
        std::string label;
        GetCtrlVal(panelHandle, MAIN_LANGUAGE, value);
        GetCtrlIndex(panelHandle, MAIN_LANGUAGE, index);
        GetLabelFromIndex(panelHandle, MAIN_LANGUAGE, index, label);
        EXPECT_EQ(value, c.language);
        EXPECT_EQ(label, c.shown);
        GetCtrlVal(panelHandle, MAIN_PROFILE, value);
        GetCtrlIndex(panelHandle, MAIN_PROFILE, index);
        GetLabelFromIndex(panelHandle, MAIN_PROFILE, index, label);
        EXPECT_EQ(value, PROFILE_DISTRIBUTOR);
        EXPECT_EQ(label, c.profile);
    }
    EXPECT_TRUE(popups_.popups().empty());
}

// ---------------------------------------------------------------------------
// Help.

class WindowHelp : public WindowLook {
protected:
    void SetUp() override {
        const fs::path languages = fs::path(DIZ_BINARY_DIR) / "languages";
        if (!fs::exists(languages / "user_en.chm") ||
            !fs::exists(languages / "distributor_en.chm")) {
            GTEST_SKIP() << "the help files were not built (chmcmd missing)";
        }
    }
};

constexpr const char* kUserFooter = "DI Zavuverovera help for the User profile.";
constexpr const char* kDistributorFooter =
    "DI Zavuverovera help for the Distributor and Factory profiles.";

// Serial Number's help in Distributor, the profile switched to User, and
// Serial Number's help again: the User page, not the one still shown.
TEST_F(WindowHelp, PageOfTheSameNameIsLoadedFromTheNewProfilesFile) {
    start("UKB\nCOM1\nDISTRIBUTOR\n");
    establish();
    ASSERT_EQ(ClickControl(panelHandle, kSerialNumber, false, true), 0);
    EXPECT_EQ(HelpWindowPage(), "qbc_ref_serial_number.html");
    EXPECT_NE(HelpWindowText().find(kDistributorFooter), std::string::npos) << HelpWindowText();

    ASSERT_EQ(SetCtrlVal(panelHandle, MAIN_PROFILE, PROFILE_USER), 0);
    CommitControl(panelHandle, MAIN_PROFILE);
    ASSERT_EQ(ClickControl(panelHandle, kSerialNumber, false, true), 0);
    EXPECT_EQ(HelpWindowPage(), "qbc_ref_serial_number.html");
    const std::string text = HelpWindowText();
    EXPECT_NE(text.find(kUserFooter), std::string::npos) << text;
    EXPECT_EQ(text.find(kDistributorFooter), std::string::npos) << text;
    EXPECT_TRUE(popups_.popups().empty());
}

// A right click on a control's label opens the control's topic, in the
// window's language.
TEST_F(WindowHelp, RightClickOnALabelOpensItsControlsTopic) {
    start("NOR\nCOM1\nUSER\n");
    establish();
    const struct {
        int item;
        const char* page;
    } cases[] = {
        {GUI_SERIAL_NUMBER, "qbc_ref_serial_number.html"},
        {GUI_UPDATE_RATE, "qbc_ref_update_rate.html"},
        {GUI_FPGA_FUNCTION, "qbc_ref_fpga_function.html"},
        {GUI_BATTERY_VOLTAGE, "qbc_ref_battery_voltage.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(ClickControl(panelHandle, item(c.item).control, true, true), 0);
        EXPECT_EQ(HelpWindowPage(), c.page);
        EXPECT_EQ(HelpWindowTitle(), std::string(textOf(item(c.item).label)));
    }
    EXPECT_TRUE(popups_.popups().empty());
}

// ---------------------------------------------------------------------------
// Drawing.

// Every ring, open, draws its highlighted entry in a colour that stands out
// from the row's background (at least the guidelines' 3:1 that the style's
// own selection colours give).
TEST_F(WindowLook, OpenRingsDrawTheHighlightedEntryReadably) {
    start("UKB\nCOM1\nFACTORY\n");
    establish();
    std::vector<std::pair<int, int>> rings;
    for (int number = 0; number < kGuiItemCount; ++number) {
        const GuiItem& i = item(number);
        if (i.kind == GuiItemKind::Ring && i.visible != 0 && i.ringCount > 0) {
            rings.emplace_back(i.panel, i.control);
        }
    }
    rings.emplace_back(panelHandle, MAIN_PROFILE);
    rings.emplace_back(panelHandle, MAIN_LANGUAGE);
    PushUserEvent(panelComport, COMPORT_CLOSE);
    menuSetup(GetPanelMenuBar(panelHandle), menuIdentifiers().setup, nullptr, panelHandle);
    int tested = 0;
    for (const auto& [panel, control] : rings) {
        SCOPED_TRACE(testing::Message() << "panel " << panel << ", control " << control);
        int mode = VAL_HOT;
        GetCtrlAttribute(panel, control, CtrlAttr::CtrlMode, mode);
        if (mode == VAL_INDICATOR) {
            continue; // a ring that only shows its value does not open
        }
        ++tested;
        int text = -1;
        int background = -1;
        ASSERT_EQ(RingHighlightColors(panel, control, text, background), 0);
        EXPECT_NE(text, background);
        EXPECT_GE(contrast(text, background), 3.0)
            << std::hex << "text " << text << " on " << background;
    }
    // The form's option rings, the port ring and the profile and language rings.
    EXPECT_GE(tested, 7);
}

// The progress box of the wake-up is on the screen, text and bar drawn, as
// soon as the wake-up has shown it and set 25 %: the long write that follows
// holds the GUI thread. (Offscreen, windows are exposed at once; under a
// window manager the box is exposed a moment after it is shown, which the
// box now waits for.)
TEST_F(WindowLook, ProgressBoxIsOnTheScreenBeforeTheWakeUpWrite) {
    start("UKB\nCOM1\nUSER\n");
    const int box = showMessage(panelHandle, "Waking up sensor");
    ASSERT_GT(box, 0);
    updateMessage(box, 25);
    int bar = 0;
    int text = 0;
    ASSERT_EQ(CountShownPixels(box, kProgressControl, false, 0x00FF00, 40, bar), 0);
    ASSERT_EQ(CountShownPixels(box, kProgressControl, true, 0x000000, 90, text), 0);
    removeMessage(box);
    // A quarter of the bar's inside (240 x 30 pixels less the frame), and
    // the text above it.
    EXPECT_GT(bar, 240 * 26 / 4 / 2);
    EXPECT_GT(text, 30);
}

// Controls that only show a value are grey and take no focus; controls the
// user changes are white and do; dimmed ones are not white either.
TEST_F(WindowLook, ReadOnlyControlsLookReadOnlyInEveryProfile) {
    for (const char* profile : {"USER\n", "DISTRIBUTOR\n", "FACTORY\n"}) {
        SCOPED_TRACE(profile);
        start(std::string("UKB\nCOM1\n") + profile);
        establish();
        int indicators = 0;
        int operable = 0;
        for (int number = GUI_SERIAL_NUMBER; number <= GUI_FPGA_VERSION; ++number) {
            const GuiItem& i = item(number);
            if (i.visible == 0) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << "item " << number);
            int background = -1;
            bool focus = false;
            ASSERT_EQ(ControlLook(i.panel, i.control, background, focus), 0);
            int dimmed = 0;
            GetCtrlAttribute(i.panel, i.control, CtrlAttr::Dimmed, dimmed);
            int outside = 0;
            GetCtrlAttribute(i.panel, i.control, CtrlAttr::OutsideRange, outside);
            if (dimmed != 0 || outside != 0) {
                EXPECT_NE(background, 0xFFFFFF) << std::hex << background;
                continue;
            }
            if (i.mode == VAL_INDICATOR) {
                ++indicators;
                EXPECT_NE(background, 0xFFFFFF) << std::hex << background;
                EXPECT_FALSE(focus);
            } else {
                ++operable;
                EXPECT_EQ(background, 0xFFFFFF) << std::hex << background;
                EXPECT_TRUE(focus);
            }
        }
        EXPECT_GT(indicators, 0);
        EXPECT_GT(operable, 0);
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

// ---------------------------------------------------------------------------
// Every text fits its widget, in each language and profile, and no font is
// shrunk below the floor.

void expectTextsFit(int panel, const char* name) {
    const std::vector<ShownText> texts = PanelShownTexts(panel);
    ASSERT_FALSE(texts.empty()) << name;
    for (const ShownText& t : texts) {
        SCOPED_TRACE(testing::Message() << name << ", control " << t.control << " " << t.part
                                        << " \"" << t.text << "\"");
        EXPECT_LE(t.needWidth, t.haveWidth);
        EXPECT_LE(t.needHeight, t.haveHeight);
        EXPECT_GE(t.pointSize, kFontFloor);
    }
}

TEST_F(WindowLook, EveryTextFitsInEachLanguageAndProfile) {
    for (const char* language : {"UKB\n", "NOR\n", "ESP\n"}) {
        for (const char* profile : {"USER\n", "DISTRIBUTOR\n", "FACTORY\n"}) {
            SCOPED_TRACE(testing::Message() << language << profile);
            start(std::string(language) + "COM1\n" + profile);
            establish();
            PushUserEvent(panelComport, COMPORT_CLOSE);
            menuSetup(GetPanelMenuBar(panelHandle), menuIdentifiers().setup, nullptr, panelHandle);
            // Beside the simulated sensor's port, one as a USB adapter names it.
            InsertListItem(panelComport, COMPORT_PORT_RING, -1, "COM40  (/dev/ttyUSB7)", 40);
            PushUserEvent(panelAbout, ABOUT_CLOSE);
            menuAbout(GetPanelMenuBar(panelHandle), menuIdentifiers().about, nullptr, panelHandle);
            expectTextsFit(panelHandle, "main window");
            expectTextsFit(panelComport, "port dialog");
            expectTextsFit(panelLanguage, "language dialog");
            expectTextsFit(panelAbout, "about box");
            expectTextsFit(panelDebug, "debug window");
            TearDown();
            started_ = false;
            sim_.reset();
        }
    }
}

} // namespace
