// Start-up and shutdown of the whole program in this process, on a temporary
// data folder and the real panels (offscreen): the files it creates, the
// boxes it shows, the window's first look, the probe of the configured port,
// the refused second instance and the end of the event loop.
#include "core/startup.h"
#include "reporting/popups.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "link/rs232.h"
#include "model/defaults.h"
#include "settings/setup.h"
#include "testenv.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Declared here so that RunningProgram can copy this process's environment for the program it
// spawns.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// The background colour that each of the five panels must report through PanelAttr::BackColor.
constexpr int kPanelColor = 0xECE9D8;
// The control on the main panel that is committed to press Quit.
constexpr int kQuitButton = 3;

// A pseudo-terminal standing in for a serial device; the master side stays
// open for the lifetime of the object so the device can be opened.
class PseudoTerminal {
public:
    // The slave device name is taken only when openpty succeeds, so on failure ok() is false and
    // both descriptors stay -1.
    PseudoTerminal() {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            device_ = name;
        }
    }
    // The descriptors are skipped while still -1, which happens when openpty failed.
    ~PseudoTerminal() {
        for (int fd : {slave_, master_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // A copy would close the same two descriptors a second time.
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool ok() const { return !device_.empty(); }
    const std::string& device() const { return device_; }
    // Holds the device as another program would: with an exclusive lock.
    bool holdLocked() { return ::flock(slave_, LOCK_EX | LOCK_NB) == 0; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

// An empty text matches any text, so a call such as countPopups(popups, "WARNING") counts every
// box with that title.
std::size_t countPopups(const std::vector<PopupRecorder::Popup>& popups, const std::string& title,
                        const std::string& text = {}) {
    return static_cast<std::size_t>(
        std::count_if(popups.begin(), popups.end(), [&](const PopupRecorder::Popup& p) {
            return p.title == title && (text.empty() || p.text == text);
        }));
}

// The fixed report, then the line saying what to check where there is one.
std::string portText(const char* head, int port, int status, const std::string& hint = "") {
    // For head H, port 1 and status -7 the text is "H by the menu File->Com.port
    // setup\r\n\r\nComport: 1\r\nStatus: -7\r\nError: <text for -7>\r\n". A non-empty hint adds
    // "\r\n", the hint and a final "\r\n".
    return std::string(head) +
           " by the menu File->Com.port setup\r\n\r\nComport: " + std::to_string(port) +
           "\r\nStatus: " + std::to_string(status) + "\r\nError: " + GetRS232ErrorString(status) +
           "\r\n" + (hint.empty() ? "" : "\r\n" + hint + "\r\n");
}

// Each test gets a fresh data folder, popup recorder and pseudo-terminal. TearDown shuts the
// program down even after tests that already did so themselves.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Panel files are looked up in the build folder. The error state and the debug log are
        // cleared so nothing from an earlier test is counted.
        SetResourceDirOverride(DIZ_BINARY_DIR);
        errorReset();
        debugClearLog();
    }

    void TearDown() override {
        shutdownProgram();
        // The probe leaves the configured port open, as the program does
        // until it ends; this process goes on, so it is handed back here.
        for (int port : {1, 49}) {
            CloseCom(port);
        }
        // Pending events run before the resource folder override is taken away.
        pumpEvents(0);
        SetResourceDirOverride({});
        errorReset();
        debugClearLog();
    }

    // argc is 1 with a null-terminated argv. Tests expect 0 when the window opens and 1 when
    // start-up stops; exitStatus is checked on its own.
    int start(int& exitStatus) {
        char name[] = "di-zavuverovera";
        char* argv[] = {name, nullptr};
        return startProgram(1, argv, exitStatus);
    }

    fs::path dataFolder() const { return data.dataFolder(); }

    // Lets port `port` stand for the test's pseudo-terminal.
    void linkPort(int port) {
        ASSERT_TRUE(pty.ok());
        const fs::path link = dataFolder() / "ports" / ("COM" + std::to_string(port));
        // create_symlink needs the parent folder and throws if the link already exists, so a test
        // links each port only once.
        fs::create_directories(link.parent_path());
        fs::create_symlink(pty.device(), link);
    }

    // A data folder as a previous run leaves it: setup and defaults files.
    void seedDataFolder(const std::string& setupText) {
        // The boxes shown while the defaults file is written are cleared afterwards, so a test
        // counts only what start() shows.
        writeFile(dataFolder() / "rv52_cfg.ini", setupText);
        ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
        ASSERT_TRUE(fs::exists(dataFolder() / "defaults.ini"));
        recorder.clear();
    }

    // Members are destroyed in reverse order, so the pseudo-terminal closes before the temporary
    // data folder that holds the link to it is removed.
    TempDataFolder data;
    PopupRecorder recorder;
    PseudoTerminal pty;
};

// The first start finds no setup file. The second start, on the files the first one wrote, must
// show no box and leave the setup file unchanged.
TEST_F(StartupTest, FirstStartCreatesTheFilesAndTheNextStartShowsNothing) {
    linkPort(1);
    int exitStatus = -1;
    ASSERT_EQ(start(exitStatus), 0);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_EQ(readFile(dataFolder() / "rv52_cfg.ini"), "UKB\nCOM1\nUSER\n");
    EXPECT_TRUE(fs::exists(dataFolder() / "defaults.ini"));

    const auto popups = recorder.popups();
    ASSERT_FALSE(popups.empty());
    EXPECT_EQ(popups.front().title, "WARNING");
    EXPECT_EQ(popups.front().text, "Created new DI Zavuverovera ini file");
    EXPECT_EQ(countPopups(popups, "WARNING"), 1u);
    // Added to the single WARNING box, the 33 debug boxes give the total of 34 checked below. The
    // same count of 33 is what the next test finds in the debug log.
    EXPECT_EQ(countPopups(popups, "Debug, writeDefaultsFile()"), 33u);
    EXPECT_EQ(popups.size(), 34u);

    // Port 1, English and User reach the window.
    int profile = -1;
    int language = -1;
    GetCtrlVal(panelHandle, MAIN_PROFILE, profile);
    GetCtrlVal(panelHandle, MAIN_LANGUAGE, language);
    EXPECT_EQ(profile, 0);
    EXPECT_EQ(language, 0);
    int port = 0;
    setupGetPort(port);
    EXPECT_EQ(port, 1);

    // The port is closed between the two starts so that the second start's probe can open port 1
    // again. The recorder is cleared so only the second start's boxes count.
    shutdownProgram();
    CloseCom(1);
    recorder.clear();

    ASSERT_EQ(start(exitStatus), 0);
    EXPECT_EQ(exitStatus, 0);
    EXPECT_TRUE(recorder.popups().empty());
    EXPECT_EQ(readFile(dataFolder() / "rv52_cfg.ini"), "UKB\nCOM1\nUSER\n");
}

TEST_F(StartupTest, WindowAndPanelsAreSetUpAndTheCountsLogged) {
    linkPort(1);
    seedDataFolder("UKB\nCOM1\nUSER\n");
    int exitStatus = -1;
    ASSERT_EQ(start(exitStatus), 0);
    EXPECT_TRUE(recorder.popups().empty());

    // A handle below 1 means the panel was not loaded.
    for (int panel : {panelHandle, panelDebug, panelComport, panelLanguage, panelAbout}) {
        ASSERT_GE(panel, 1);
        int color = 0;
        EXPECT_EQ(GetPanelAttribute(panel, PanelAttr::BackColor, color), 0);
        EXPECT_EQ(color, kPanelColor) << "panel " << panel;
    }
    std::string title;
    GetPanelAttribute(panelHandle, PanelAttr::Title, title);
    EXPECT_EQ(title, "DI Zavuverovera");
    int visible = 0;
    GetPanelAttribute(panelHandle, PanelAttr::Visible, visible);
    EXPECT_EQ(visible, 1);
    GetPanelAttribute(panelDebug, PanelAttr::Visible, visible);
    EXPECT_EQ(visible, 0);

    // These are the expected top, left, width and height of the picture control on the main panel.
    const std::pair<CtrlAttr, int> picture[] = {
        {CtrlAttr::Top, 10}, {CtrlAttr::Left, 0}, {CtrlAttr::Width, 700}, {CtrlAttr::Height, 670}};
    for (const auto& [attr, expected] : picture) {
        int value = -1;
        GetCtrlAttribute(panelHandle, MAIN_PICTURE, attr, value);
        EXPECT_EQ(value, expected);
    }

    // The counts go to the debug window, which is loaded but not shown.
    std::string log;
    // The text box is read directly, because the debug panel is loaded but stays hidden.
    GetCtrlVal(panelDebug, DEBUG_TEXTBOX, log);
    EXPECT_NE(log.find("Antall default typer definert: 33\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Antall sensortyper/varianter definert: "), std::string::npos) << log;
}

// After start-up, state is 0. Every item in the GUI table except four must be dimmed, both in the
// table and, for real controls, on the panel itself.
TEST_F(StartupTest, OnlyEstablishAndQuitCanBePressedAfterStartUp) {
    linkPort(1);
    seedDataFolder("UKB\nCOM1\nUSER\n");
    int exitStatus = -1;
    ASSERT_EQ(start(exitStatus), 0);
    EXPECT_EQ(state.load(), 0);

    GuiItemTable* items = nullptr;
    getGuiItems(items);
    ASSERT_NE(items, nullptr);
    int widgets = 0;
    // Slots of kind None are empty and are skipped.
    for (int number = 0; number < kGuiItemCount; ++number) {
        const GuiItem& item = (*items)[static_cast<std::size_t>(number)];
        if (item.kind == GuiItemKind::None) {
            continue;
        }
        const bool usable = number == GUI_ESTABLISH || number == GUI_QUIT ||
                            number == GUI_COMPORT_RING || number == GUI_LANGUAGE_CANCEL;
        EXPECT_EQ(item.dimmed, usable ? 0 : 1) << "item " << number;
        // Only these four kinds are checked against their panel control; the other kinds are
        // checked only through the table's dimmed flag.
        const bool widget = item.kind == GuiItemKind::Button || item.kind == GuiItemKind::Numeric ||
                            item.kind == GuiItemKind::String || item.kind == GuiItemKind::Ring;
        if (!widget) {
            continue;
        }
        ++widgets;
        int dimmed = -1;
        EXPECT_EQ(GetCtrlAttribute(item.panel, item.control, CtrlAttr::Dimmed, dimmed), 0)
            << "item " << number;
        EXPECT_EQ(dimmed, usable ? 0 : 1) << "item " << number;
    }
    // This guards against a loop that passes because it found almost nothing to check.
    EXPECT_GT(widgets, 20);
    EXPECT_EQ((*items)[GUI_ESTABLISH].panel, panelHandle);
    EXPECT_EQ((*items)[GUI_QUIT].panel, panelHandle);

    // The keep-alive timer exists and waits, disabled, for a communication.
    ASSERT_GT(keepAliveTimerHandle(), 0);
    // The value starts at -1, so a call that writes nothing cannot pass as disabled.
    double enabled = -1;
    EXPECT_EQ(GetAsyncTimerAttribute(keepAliveTimerHandle(), TimerAttr::Enabled, enabled), 0);
    EXPECT_EQ(enabled, 0.0);
}

// Start-up shows exactly one "ERROR" box about the configured port and still
// opens the window.
#define expectPortReportAndStartUpGoesOn(prefix, port, status, ...)                                \
    do {                                                                                           \
        int exitStatus = -1;                                                                       \
        ASSERT_EQ(start(exitStatus), 0);                                                           \
        EXPECT_EQ(exitStatus, 0);                                                                  \
        const auto popups = recorder.popups();                                                     \
        ASSERT_EQ(popups.size(), 1u);                                                              \
        EXPECT_EQ(popups[0].title, "ERROR");                                                       \
        EXPECT_EQ(popups[0].text, portText(prefix, port, status __VA_OPT__(, ) __VA_ARGS__));      \
        int visible = 0;                                                                           \
        GetPanelAttribute(panelHandle, PanelAttr::Visible, visible);                               \
        EXPECT_EQ(visible, 1);                                                                     \
    } while (false)

// The exclusive lock on the slave side makes the start-up probe of port 1 fail with status -7. The
// window must still open.
TEST_F(StartupTest, PortHeldByAnotherProgramIsReportedAndStartUpGoesOn) {
    linkPort(1);
    ASSERT_TRUE(pty.holdLocked());
    seedDataFolder("UKB\nCOM1\nUSER\n");
    expectPortReportAndStartUpGoesOn("Please close comport or choose another one", 1, -7);
}

TEST_F(StartupTest, MissingPortIsReportedAndStartUpGoesOn) {
    // No link is made here, so the test depends on COM49's device path being absent from this
    // machine. The expected hint names /dev/ttyACM8 as that path.
    ASSERT_FALSE(fs::exists(comPortDevicePath(49))) << comPortDevicePath(49);
    seedDataFolder("UKB\nCOM49\nUSER\n");
    expectPortReportAndStartUpGoesOn(
        "Comport not available, choose another one", 49, -6,
        "COM49 (/dev/ttyACM8) does not exist: choose another port in File → Com. port setup.");
}

// The Commit is posted as a deferred call, so it runs inside the event loop that RunUserInterface
// starts.
TEST_F(StartupTest, QuitButtonEndsTheEventLoop) {
    linkPort(1);
    seedDataFolder("UKB\nCOM1\nUSER\n");
    int exitStatus = -1;
    ASSERT_EQ(start(exitStatus), 0);

    // Should the Quit button fail to end the loop, the watchdog ends it with
    // a code of its own instead of letting the test hang.
    constexpr int kWatchdogCode = 99;
    std::mutex mutex;
    std::condition_variable returned;
    bool done = false;
    std::thread watchdog([&]() {
        std::unique_lock lock(mutex);
        // The predicate covers a notify that arrives before the wait starts. The wait fails only
        // if 10 s pass while done is still false, and then RunUserInterface returns 99.
        if (!returned.wait_for(lock, std::chrono::seconds(10), [&]() { return done; })) {
            QuitUserInterface(kWatchdogCode);
        }
    });
    PostDeferredCall([]() { CommitControl(panelHandle, kQuitButton); });
    const int code = RunUserInterface();
    {
        // done is set under the mutex and the lock is released before notify_all, so the watchdog
        // sees the new value when it wakes.
        const std::lock_guard lock(mutex);
        done = true;
    }
    returned.notify_all();
    // The thread captures local variables by reference, so it must be joined before they go out of
    // scope.
    watchdog.join();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(state.load(), 0);
}

// Start-up must stop with result 1 after two "Error" boxes, one for reading the setup file and one
// for writing it. After shutdown no main panel handle remains.
TEST_F(StartupTest, UnwritableDataFolderEndsStartUpWithTheReport) {
    // A regular file where the data folder belongs: it cannot be created,
    // whoever runs the test.
    writeFile(dataFolder(), "not a folder");
    int exitStatus = -1;
    EXPECT_EQ(start(exitStatus), 1);
    EXPECT_EQ(exitStatus, 0);
    const auto popups = recorder.popups();
    ASSERT_EQ(popups.size(), 2u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text, "Error in function setupReadFile()");
    EXPECT_EQ(popups[1].title, "Error");
    EXPECT_EQ(
        popups[1].text,
        "setupWriteFile():\n\rCan not write to DI Zavuverovera ini file\n\r\n\rStatus: 1\n\r");
    shutdownProgram();
    EXPECT_EQ(panelHandle, 0);
}

TEST_F(StartupTest, MissingPanelFileEndsStartUpSilently) {
    // No panel file can be found here. The test expects start-up to stop before any box is shown
    // or any setup file is written.
    TempDir empty;
    SetResourceDirOverride(empty.path());
    int exitStatus = 0;
    EXPECT_EQ(start(exitStatus), 1);
    EXPECT_EQ(exitStatus, -1);
    EXPECT_TRUE(recorder.popups().empty());
    EXPECT_FALSE(fs::exists(dataFolder() / "rv52_cfg.ini"));
}

// The real program, started as a second process on the same data folder.
class RunningProgram {
public:
    // The spawned program gets this process's environment, with the three variables below
    // replaced. This makes it use the same data folder and lock folder and run offscreen.
    RunningProgram(const fs::path& configHome, const fs::path& runtimeDir) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry(*e);
            // rfind with position 0 is a starts-with test.
            if (entry.rfind("XDG_CONFIG_HOME=", 0) != 0 &&
                entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 &&
                entry.rfind("QT_QPA_PLATFORM=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back("XDG_CONFIG_HOME=" + configHome.string());
        env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.string());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (auto& entry : env) {
            envp.push_back(entry.data());
        }
        envp.push_back(nullptr);

        // If posix_spawn fails, pid_ stays at -1, so started() and running() return false and the
        // destructor does nothing.
        std::string program = std::string(DIZ_BINARY_DIR) + "/di-zavuverovera";
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The program's output goes to /dev/null so it does not mix with the test output.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    // SIGKILL is followed by waitpid, which reaps the child so it does not remain as a zombie.
    ~RunningProgram() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // With WNOHANG, waitpid returns 0 only while the child is alive. Once the child has exited,
    // the call reaps it and every later call returns false.
    bool running() const {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

// Points XDG_RUNTIME_DIR (where the instance lock lives) at a private folder.
class TempRuntimeDir {
public:
    // The folder is given mode 0700, as the XDG base directory rules require of a runtime folder.
    // The previous value of the variable is saved so the destructor can restore it or unset it.
    TempRuntimeDir() {
        fs::permissions(dir_.path(), fs::perms::owner_all, fs::perm_options::replace);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
            previous_ = old;
            hadPrevious_ = true;
        }
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    }
    ~TempRuntimeDir() {
        if (hadPrevious_) {
            setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }
    const fs::path& path() const { return dir_.path(); }

    // Any file with the .lock extension counts. The error_code overload turns a missing folder
    // into "no lock" instead of an exception.
    bool holdsLock() const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir_.path(), ec)) {
            if (entry.path().extension() == ".lock") {
                return true;
            }
        }
        return false;
    }

private:
    TempDir dir_;
    std::string previous_;
    bool hadPrevious_ = false;
};

// The runtime folder applies both to the spawned program and, through setenv, to the in-process
// start. runtime is declared before first, so the program is killed before the folder is removed.
TEST_F(StartupTest, SecondInstanceIsRefusedWithoutLoadingAPanel) {
    const fs::path program = fs::path(DIZ_BINARY_DIR) / "di-zavuverovera";
    ASSERT_TRUE(fs::exists(program)) << "build the program first: " << program;
    linkPort(1);
    seedDataFolder("UKB\nCOM1\nUSER\n");
    TempRuntimeDir runtime;

    RunningProgram first(data.configHome(), runtime.path());
    ASSERT_TRUE(first.started());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The loop polls every 0.02 s for at most 5 s and stops early if the first program exits.
    while (!runtime.holdsLock() && first.running() && std::chrono::steady_clock::now() < deadline) {
        pumpEvents(0.02);
    }
    ASSERT_TRUE(runtime.holdsLock()) << "the first program did not start";
    ASSERT_TRUE(first.running());

    int exitStatus = -1;
    // The refused start must return 1 with one "Warning" box, load neither the main panel nor the
    // debug panel, and leave the first program running.
    EXPECT_EQ(start(exitStatus), 1);
    EXPECT_EQ(exitStatus, 0);
    const auto popups = recorder.popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Warning");
    EXPECT_EQ(popups[0].text, "DI Zavuverovera is already started");
    EXPECT_EQ(panelHandle, 0);
    EXPECT_EQ(panelDebug, 0);
    EXPECT_TRUE(first.running());
}

} // namespace
