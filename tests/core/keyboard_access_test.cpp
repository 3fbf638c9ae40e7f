// The window from the keyboard and through the accessibility interfaces, as a
// technician without a mouse or a screen-reader user meets it: the program
// started in a temporary data folder with a simulated sensor behind COM1, real
// key presses (QTest) on the offscreen window, and Qt's accessible interfaces
// of the controls, as the accessibility bus hands them to assistive technology.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/menus.h"
#include "ui/panels.h"
#include "ui/platform/userint.h"

#include "qbsim.h"
#include "testenv.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Control identifiers of the main panel.
constexpr int kEstablish = 6;
constexpr int kRead = 14;
constexpr int kProgram = 13;
constexpr int kTerminate = 12;
constexpr int kDefaults = 17;
constexpr int kQuit = 3;
constexpr int kSensorRing = 20;
constexpr int kMeasure1 = 21;
constexpr int kMeasure2 = 16;
constexpr int kChannel1 = 11;
constexpr int kChannel2 = 10;
constexpr int kUpdateRate = 27;
constexpr int kShowChannel = 28;
constexpr int kLedControl = 29;
constexpr int kPing = 22;
constexpr int kRemote = 25;
constexpr int kListening = 26;
constexpr int kSerialNumber = 9;
constexpr int kSoftwareVersion = 34;
constexpr int kProfileRing = 40;
constexpr int kLanguageRing = 41;

// The window of a panel, found among the application's windows by its title.
QWidget* windowTitled(const QString& title) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowTitle() == title && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

QWidget* mainWindow() {
    return windowTitled("DI Zavuverovera");
}

// The control widget of `id` in a window.
QWidget* control(QWidget* window, int id) {
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->property("ctrlId").isValid() && w->property("ctrlId").toInt() == id) {
            return w;
        }
    }
    return nullptr;
}

// The control that holds the keyboard focus (0 when none does).
int focusedControl() {
    for (QWidget* w = QApplication::focusWidget(); w != nullptr; w = w->parentWidget()) {
        if (w->property("ctrlId").isValid()) {
            return w->property("ctrlId").toInt();
        }
    }
    return 0;
}

// A key pressed as the user presses it: to the widget with the focus.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) {
        target = QApplication::activeWindow();
    }
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
}

void activate(QWidget* window) {
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window) || !window->isActiveWindow()) {
        // The offscreen platform leaves the activation with a window that
        // was hidden (a progress box); a desktop hands it back.
        QApplication::setActiveWindow(window);
    }
    ASSERT_TRUE(window->isActiveWindow());
}

// Runs `keys` once the dialog titled `title` is shown, while the caller waits
// in it; a dialog that the keys do not close is closed after a while, and
// forced() then tells so. The timers end with the object.
class WhenShown {
public:
    WhenShown(QString title, std::function<void(QWidget*)> keys)
        : title_(std::move(title)), keys_(std::move(keys)) {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this]() {
            if (QWidget* dialog = windowTitled(title_)) {
                poll_.stop();
                activate(dialog);
                keys_(dialog);
            }
        });
        guard_.setSingleShot(true);
        QObject::connect(&guard_, &QTimer::timeout, [this]() {
            if (QWidget* dialog = windowTitled(title_)) {
                forced_ = true;
                dialog->close();
            }
        });
        poll_.start();
        guard_.start(10000);
    }
    bool forced() const { return forced_; }

private:
    QString title_;
    std::function<void(QWidget*)> keys_;
    QTimer poll_;
    QTimer guard_;
    bool forced_ = false;
};

class KeyboardAndAccess : public ::testing::Test {
protected:
    void start(const std::string& setup = "UKB\nCOM1\nUSER\n") {
        writeFile(setupFile(), setup);
        qbsim::Config config;
        config.state = qbsim::defaultState(4);
        config.linkPath = (data_.dataFolder() / "ports" / "COM1").string();
        sim_ = std::make_unique<qbsim::Simulator>(config);
        sim_->start();
        SetResourceDirOverride(DIZ_BINARY_DIR);
        debugClearLog();
        errorReset();
        int exitStatus = 0;
        ASSERT_EQ(startProgram(0, nullptr, exitStatus), 0);
        started_ = true;
        popups_.clear();
        window_ = mainWindow();
        ASSERT_NE(window_, nullptr);
        activate(window_);
    }

    // Establish Communication: the port opened, the sensor woken and read.
    void establish() {
        CommitControl(panelHandle, kEstablish);
        ASSERT_EQ(state.load(), 1) << errorGetFunction() << " " << errorGetDescription();
        activate(window_); // back from the progress boxes
    }

    void TearDown() override {
        if (started_) {
            if (state == 1) {
                terminateCommunication(0);
            }
            pumpEvents(0.02);
            shutdownProgram();
        }
        if (sim_) {
            sim_->stop();
        }
    }

    // The controls Tab visits from `first`, once round.
    std::vector<int> tabRound(int first) {
        std::vector<int> order;
        control(window_, first)->setFocus(Qt::OtherFocusReason);
        order.push_back(focusedControl());
        for (int i = 0; i < 60; ++i) {
            press(Qt::Key_Tab);
            if (focusedControl() == order.front()) {
                break;
            }
            order.push_back(focusedControl());
        }
        return order;
    }

    QAccessibleInterface* accessible(int id) {
        QWidget* w = control(window_, id);
        return w != nullptr ? QAccessible::queryAccessibleInterface(w) : nullptr;
    }

    fs::path setupFile() const { return data_.dataFolder() / "rv52_cfg.ini"; }

    TempDataFolder data_;
    PopupRecorder popups_;
    std::unique_ptr<qbsim::Simulator> sim_;
    bool started_ = false;
    QWidget* window_ = nullptr;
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
    control(window_, kEstablish)->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Return);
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
    control(window_, kUpdateRate)->setFocus(Qt::OtherFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedControl(), kDefaults); // the Sensor ring is display-only
    press(Qt::Key_Tab);
    ASSERT_EQ(focusedControl(), kUpdateRate);
    auto* ring = qobject_cast<QComboBox*>(control(window_, kUpdateRate));
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_F4}) {
        press(key);
        EXPECT_TRUE(ring->view()->isVisible()) << key;
        ring->hidePopup();
    }
    press(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(ring->view()->isVisible());
    ring->hidePopup();
}

// ---------------------------------------------------------------------------
// Menus, F1, Ctrl+Q

TEST_F(KeyboardAndAccess, AltAndTheMnemonicOpenTheMenusInEachLanguage) {
    struct Case {
        const char* setup;
        Qt::Key file;
        Qt::Key help;
        const char* fileName;
        const char* helpName;
    };
    const std::vector<Case> cases = {
        {"UKB\nCOM1\nUSER\n", Qt::Key_F, Qt::Key_H, "File", "Help"},
        {"NOR\nCOM1\nUSER\n", Qt::Key_F, Qt::Key_H, "Fil", "Hjelp"},
        {"ESP\nCOM1\nUSER\n", Qt::Key_A, Qt::Key_U, "Archivo", "Ayuda"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(c.setup);
        for (auto [key, name] : {std::pair{c.file, c.fileName}, std::pair{c.help, c.helpName}}) {
            press(key, Qt::AltModifier);
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr) << name;
            EXPECT_EQ(menu->title().remove('&').toStdString(), name);
            menu->close();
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
        QMenuBar* bar = window_->findChild<QMenuBar*>();
        ASSERT_NE(bar, nullptr);
        std::vector<QList<QAction*>> groups{bar->actions()};
        for (QAction* a : bar->actions()) {
            groups.push_back(a->menu()->actions());
        }
        for (const QList<QAction*>& group : groups) {
            std::vector<QKeySequence> seen;
            for (QAction* a : group) {
                if (a->isSeparator()) {
                    continue;
                }
                const QKeySequence m = QKeySequence::mnemonic(a->text());
                EXPECT_FALSE(m.isEmpty()) << a->text().toStdString();
                EXPECT_EQ(std::count(seen.begin(), seen.end(), m), 0) << a->text().toStdString();
                seen.push_back(m);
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
        activate(window_);
        control(window_, id)->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_F1);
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
    QTimer::singleShot(0, qApp, []() { press(Qt::Key_Q, Qt::ControlModifier); });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, []() { QuitUserInterface(1); });
    guard.start(10000);
    EXPECT_EQ(RunUserInterface(), 0) << "Ctrl+Q did not end the event loop";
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
        Qt::Key key;
        const char* file;
    };
    // Qt::Key_unknown: the window closed by its title bar.
    for (Case c :
         {Case{Qt::Key_Escape, "UKB\nCOM1\nUSER\n"}, Case{Qt::Key_unknown, "UKB\nCOM1\nUSER\n"},
          Case{Qt::Key_Return, "UKB\nCOM7\nUSER\n"}}) {
        SCOPED_TRACE(c.key);
        WhenShown keys("Com.port setup", [c](QWidget* dialog) {
            auto* ring = qobject_cast<QComboBox*>(control(dialog, COMPORT_PORT_RING));
            ring->setFocus(Qt::OtherFocusReason);
            ring->setCurrentIndex(ring->findData(7));
            if (c.key == Qt::Key_unknown) {
                dialog->close();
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
        WhenShown keys("Select language", [](QWidget*) { press(Qt::Key_Escape); });
        CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().language);
        EXPECT_FALSE(keys.forced());
    }
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM1\nUSER\n");

    std::vector<int> order;
    WhenShown keys("Select language", [&order](QWidget* dialog) {
        control(dialog, LANGDLG_SPANISH)->setFocus(Qt::OtherFocusReason);
        for (int i = 0; i < 4; ++i) {
            order.push_back(focusedControl());
            press(Qt::Key_Tab);
        }
        control(dialog, LANGDLG_NORWEGIAN)->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Return);
    });
    CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().language);
    EXPECT_FALSE(keys.forced());
    EXPECT_EQ(order, (std::vector<int>{LANGDLG_SPANISH, LANGDLG_ENGLISH, LANGDLG_NORWEGIAN,
                                       LANGDLG_CANCEL}));
    EXPECT_EQ(readFile(setupFile()), "NOR\nCOM1\nUSER\n");
}

TEST_F(KeyboardAndAccess, AboutClosesOnEnterAndOnEscape) {
    start();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        WhenShown keys("About", [key](QWidget*) { press(key); });
        CommitMenuItem(GetPanelMenuBar(panelHandle), menuIdentifiers().about);
        EXPECT_FALSE(keys.forced());
        EXPECT_EQ(windowTitled("About"), nullptr);
    }
}

TEST(MessageBoxKeys, EnterAndEscapeCloseAMessageBox) {
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        SCOPED_TRACE(key);
        bool shown = false;
        WhenShown keys("WARNING", [key, &shown](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box) != nullptr;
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

void expectAccess(QAccessibleInterface* a, const Access& e) {
    ASSERT_NE(a, nullptr) << e.id;
    EXPECT_EQ(a->text(QAccessible::Name).toStdString(), e.name) << e.id;
    EXPECT_EQ(a->state().readOnly, e.readOnly) << e.id << " " << e.name;
    EXPECT_EQ(a->state().disabled, e.disabled) << e.id << " " << e.name;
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
            expectAccess(accessible(e.id), e);
        }
        // A ring's current entry is its value, not its name.
        EXPECT_EQ(
            accessible(kUpdateRate)->text(QAccessible::Value).toStdString(),
            qobject_cast<QComboBox*>(control(window_, kUpdateRate))->currentText().toStdString());
        TearDown();
        started_ = false;
        sim_.reset();
    }
}

TEST_F(KeyboardAndAccess, NamesFollowTheLanguage) {
    start("NOR\nCOM1\nUSER\n");
    expectAccess(accessible(kChannel1), {kChannel1, "Kanal 1", false, true});
    expectAccess(accessible(kChannel2), {kChannel2, "Kanal 2", false, true});
    expectAccess(accessible(kProfileRing), {kProfileRing, "Profil", false, false});
    expectAccess(accessible(kLanguageRing), {kLanguageRing, "Språk", false, false});
}

// A display-only control keeps its value whatever the accessibility bus
// asks; an operable one takes it.
TEST_F(KeyboardAndAccess, DisplayOnlyControlsRefuseValuesThroughTheAccessibilityInterfaces) {
    start();
    establish();
    int serial = 0;
    GetCtrlVal(panelHandle, kSerialNumber, serial);
    QAccessibleInterface* number = accessible(kSerialNumber);
    ASSERT_NE(number->valueInterface(), nullptr);
    number->valueInterface()->setCurrentValue(12345);
    ASSERT_NE(number->editableTextInterface(), nullptr);
    number->editableTextInterface()->replaceText(0, 5, "999");
    number->setText(QAccessible::Value, "777");
    int after = 0;
    GetCtrlVal(panelHandle, kSerialNumber, after);
    EXPECT_EQ(after, serial);
    EXPECT_NE(serial, 12345);

    std::string version;
    GetCtrlVal(panelHandle, kSoftwareVersion, version);
    QAccessibleInterface* text = accessible(kSoftwareVersion);
    ASSERT_NE(text->editableTextInterface(), nullptr);
    text->editableTextInterface()->insertText(0, "X");
    text->editableTextInterface()->deleteText(0, 2);
    text->setText(QAccessible::Value, "0.0");
    std::string versionAfter;
    GetCtrlVal(panelHandle, kSoftwareVersion, versionAfter);
    EXPECT_EQ(versionAfter, version);

    // The operable Channel 2 takes a value from the same interface.
    accessible(kChannel2)->valueInterface()->setCurrentValue(9);
    unsigned char channel = 0;
    GetCtrlVal(panelHandle, kChannel2, channel);
    EXPECT_EQ(channel, 9);
}

TEST_F(KeyboardAndAccess, ADisplayOnlyRingDoesNotOpenThroughItsActions) {
    start();
    establish();
    SetCtrlAttribute(panelHandle, kPing, CtrlAttr::CtrlMode, VAL_INDICATOR);
    QAccessibleInterface* ring = accessible(kPing);
    EXPECT_TRUE(ring->state().readOnly);
    ASSERT_NE(ring->actionInterface(), nullptr);
    EXPECT_FALSE(ring->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
    ring->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ring->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    auto* combo = qobject_cast<QComboBox*>(control(window_, kPing));
    EXPECT_FALSE(combo->view()->isVisible());
    const QString shown = combo->currentText();
    ASSERT_EQ(combo->count(), 2);
    ring->setText(QAccessible::Value, combo->itemText(1 - combo->currentIndex()));
    EXPECT_EQ(combo->currentText(), shown);
    SetCtrlAttribute(panelHandle, kPing, CtrlAttr::CtrlMode, VAL_HOT);
    EXPECT_TRUE(accessible(kPing)->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::showMenuAction()));
}

} // namespace
