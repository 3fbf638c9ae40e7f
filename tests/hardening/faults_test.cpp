// Faults from end to end: the whole program, started as it starts for the
// user, against a simulated sensor that misbehaves or a data folder that
// fails. Every fault must end in a clear message (or none, where the program
// is meant to stay quiet), the idle look or a safe default, within the link's
// time-outs, and without damaging a file.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/startup.h"
#include "link/rs232.h"
#include "ui/errortypes.h"
#include "ui/guiitems.h"
#include "ui/menus.h"
#include "ui/platform/userint.h"

#include "clirun.h"
#include "qbsim.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <linux/capability.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kSetup = "UKB\nCOM1\nUSER\n";

int controlOf(int item) {
    GuiItemTable* table = nullptr;
    getGuiItems(table);
    return (*table)[static_cast<std::size_t>(item)].control;
}

int dimmed(int item) {
    int value = -1;
    GetCtrlAttribute(panelHandle, controlOf(item), CtrlAttr::Dimmed, value);
    return value;
}

// No communication; only Establish Communication and Quit can be pressed.
bool idleLook() {
    return state == 0 && dimmed(GUI_ESTABLISH) == 0 && dimmed(GUI_QUIT) == 0 &&
           dimmed(GUI_READ) == 1 && dimmed(GUI_PROGRAM) == 1 && dimmed(GUI_TERMINATE) == 1 &&
           dimmed(GUI_DEFAULTS) == 1 && dimmed(GUI_SENSOR) == 1;
}

// Every file below a folder with its bytes (folders as "<dir>").
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            files[name] = "<link>";
        } else if (entry.is_directory()) {
            files[name] = "<dir>";
        } else {
            files[name] = readFile(entry.path());
        }
    }
    return files;
}

std::string allPopups(const std::vector<PopupRecorder::Popup>& popups) {
    std::string text;
    for (const auto& p : popups) {
        text += "[" + p.title + "] " + p.text + "\n";
    }
    return text;
}

class Faults : public ::testing::Test {
protected:
    void SetUp() override {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        writeFile(data_.dataFolder() / "rv52_cfg.ini", kSetup);
    }

    void TearDown() override {
        if (started_) {
            if (state == 1) {
                terminateCommunication(0);
            }
            shutdownProgram();
            // The start-up's probe leaves the port open until the program
            // ends; this process goes on to the next test.
            CloseCom(1);
        }
        if (sim_) {
            sim_->stop();
        }
        errorReset();
    }

    // A generation-4 sensor linked as COM1 in the data folder.
    void startSensor() {
        qbsim::Config config;
        config.state = qbsim::defaultState(4);
        config.linkPath = (data_.dataFolder() / "ports" / "COM1").string();
        sim_ = std::make_unique<qbsim::Simulator>(config);
        sim_->start();
    }

    // Start-up as the program does it; false when it ended early.
    bool start() {
        char name[] = "test_hardening";
        char* argv[] = {name, nullptr};
        int exitStatus = 0;
        started_ = true;
        return startProgram(1, argv, exitStatus) == 0;
    }

    // The program up and talking to a healthy sensor, no popup left.
    void startEstablished() {
        startSensor();
        ASSERT_TRUE(start()) << allPopups(popups_.popups());
        popups_.clear();
        press(GUI_ESTABLISH);
        ASSERT_EQ(state, 1) << allPopups(popups_.popups());
        ASSERT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
        errorReset();
    }

    static void press(int item) {
        CommitControl(panelHandle, controlOf(item));
        pumpEvents(0.05);
    }

    void misbehave(qbsim::Misbehaviour m) { sim_->setMisbehaviour(m); }

    // After a failing command: exactly one report, which names `text`, and
    // the idle look.
    void expectOneReportAndIdle(const std::string& text) {
        EXPECT_TRUE(waitFor(idleLook, 5.0));
        const auto popups = popups_.popups();
        ASSERT_EQ(popups.size(), 1u) << allPopups(popups);
        EXPECT_NE(popups[0].text.find(text), std::string::npos) << allPopups(popups);
    }

    TempDataFolder data_;
    PopupRecorder popups_;
    std::unique_ptr<qbsim::Simulator> sim_;
    bool started_ = false;
};

// --- The sensor -----------------------------------------------------------

TEST_F(Faults, DeviceVanishingWhileEstablishedEndsTheCommunicationAtTheNextTick) {
    ASSERT_NO_FATAL_FAILURE(startEstablished());
    sim_->stop(); // the cable is pulled: the device behind the port is gone
    EXPECT_TRUE(waitFor([] { return state == 0; }, 6.0));
    EXPECT_TRUE(waitFor(idleLook, 2.0));
    // The failing keep-alive write is the library error of the tick.
    const auto popups = popups_.popups();
    ASSERT_EQ(popups.size(), 1u) << allPopups(popups);
    EXPECT_NE(popups[0].text.find("ComWrt()"), std::string::npos) << popups[0].text;
    EXPECT_NE(popups[0].text.find("RS232 library error"), std::string::npos) << popups[0].text;
    // The window still works: a new attempt reports the missing port.
    popups_.clear();
    press(GUI_ESTABLISH);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(popups_.popups().size(), 1u) << allPopups(popups_.popups());
}

TEST_F(Faults, HangUpInTheMiddleOfAnAnswerIsAReadError) {
    ASSERT_NO_FATAL_FAILURE(startEstablished());
    misbehave({.hangUp = true, .applyTo = qbsim::StatusAnswer});
    press(GUI_READ);
    EXPECT_TRUE(waitFor([&] { return sim_->hungUp(); }, 3.0));
    expectOneReportAndIdle("Error reading sensor status");
    EXPECT_EQ(errorGetFunction(), "ComRdByte()");
}

TEST_F(Faults, LongLineWithoutLineFeedIsCutOffByTheSerialLayer) {
    ASSERT_NO_FATAL_FAILURE(startEstablished());
    // 10 000 bytes of noise and then an answer whose line feed is missing.
    misbehave({.noiseBytes = 10000, .noLineFeed = true, .applyTo = qbsim::StatusAnswer});
    press(GUI_READ);
    expectOneReportAndIdle("Error reading sensor status");
    // The decision is the serial layer's "Answer too long" (the report shows
    // it in the user's words).
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, ERROR_GROUP_SERIAL);
    EXPECT_EQ(type, 2);
    EXPECT_EQ(errorGetFunction(), "uartReceive()");
}

TEST_F(Faults, NoiseBeforeAnAnswerFailsThatExchangeAndANewStartIsClean) {
    struct Case {
        const char* name;
        unsigned kind;
        int button;
    };
    const Case cases[] = {
        {"status answer", qbsim::StatusAnswer, GUI_READ},
        {"function list", qbsim::FunctionAnswer, GUI_READ},
        {"programming answer", qbsim::ProgramAnswer, GUI_PROGRAM},
    };
    startSensor();
    ASSERT_TRUE(start());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        misbehave({});
        popups_.clear();
        press(GUI_ESTABLISH);
        ASSERT_EQ(state, 1) << allPopups(popups_.popups());
        ASSERT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
        misbehave({.noiseBytes = 40, .applyTo = c.kind});
        errorReset();
        press(c.button);
        EXPECT_TRUE(waitFor(idleLook, 5.0));
        const auto popups = popups_.popups();
        ASSERT_EQ(popups.size(), 1u) << allPopups(popups);
        // The report says what failed: not an empty record, nor the texts
        // of an earlier failure.
        const std::string description = errorGetDescription();
        EXPECT_FALSE(description.empty()) << allPopups(popups);
        EXPECT_NE(popups[0].text.find(description), std::string::npos) << allPopups(popups);
    }
    // Opening the port again throws away whatever noise was left.
    misbehave({});
    popups_.clear();
    press(GUI_ESTABLISH);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
    EXPECT_EQ(dimmed(GUI_PROGRAM), 0);
}

TEST_F(Faults, AnswerTricklingSlowerThanTheByteTimeOutIsATimeOut) {
    ASSERT_NO_FATAL_FAILURE(startEstablished());
    misbehave({.trickle = 2500ms, .applyTo = qbsim::StatusAnswer});
    press(GUI_READ);
    expectOneReportAndIdle("Error reading sensor status");
    EXPECT_EQ(errorGetFunction(), "ComRdByte()");
    EXPECT_EQ(errorGetStatus(), kRs232Timeout);
}

// The keep-alive answer is two bytes: at 1.5 s a byte the exchange takes 3 s,
// longer than one time-out, yet every byte comes within its own.
TEST_F(Faults, KeepAliveAnswerTricklingInsideTheByteTimeOutKeepsTheCommunication) {
    ASSERT_NO_FATAL_FAILURE(startEstablished());
    const int answered = sim_->counters().keepAlivesAnswered;
    misbehave({.trickle = 1500ms, .applyTo = qbsim::KeepAliveAnswer});
    EXPECT_TRUE(waitFor([&] { return sim_->counters().keepAlivesAnswered >= answered + 2; }, 12.0));
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
    // A read between the slow ticks still finds the line clean.
    misbehave({});
    press(GUI_READ);
    EXPECT_EQ(state, 1);
    EXPECT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
    EXPECT_EQ(dimmed(GUI_PROGRAM), 0);
}

TEST_F(Faults, LateKeepAliveAnswer) {
    struct Case {
        std::chrono::milliseconds delay;
        bool staysEstablished;
    };
    startSensor();
    ASSERT_TRUE(start());
    for (const Case c : {Case{1500ms, true}, Case{2500ms, false}}) {
        SCOPED_TRACE(c.delay.count());
        misbehave({});
        popups_.clear();
        press(GUI_ESTABLISH);
        ASSERT_EQ(state, 1) << allPopups(popups_.popups());
        const int answered = sim_->counters().keepAlivesAnswered;
        misbehave({.keepAliveDelay = c.delay, .applyTo = qbsim::KeepAliveAnswer});
        if (c.staysEstablished) {
            EXPECT_TRUE(
                waitFor([&] { return sim_->counters().keepAlivesAnswered >= answered + 2; }, 10.0));
            EXPECT_EQ(state, 1);
            EXPECT_EQ(dimmed(GUI_READ), 0);
            terminateCommunication(0);
        } else {
            // The first byte misses its time-out: the tick ends the
            // communication quietly (the debug window has the details).
            EXPECT_TRUE(waitFor([] { return state == 0; }, 8.0));
            EXPECT_TRUE(waitFor(idleLook, 2.0));
        }
        EXPECT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
    }
}

// --- The data folder --------------------------------------------------------

// Takes from this thread the capabilities that let root write anywhere, so
// that a read-only folder refuses root as it refuses everybody else. Without
// those capabilities (an ordinary user) it does nothing.
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        constexpr std::uint32_t kOverride =
            (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
        reduced[0].effective &= ~kOverride;
        dropped_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileOverride() {
        if (dropped_) {
            syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
};

// The data folder made read-only (for root too, see above).
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        override_ = std::make_unique<WithoutFileOverride>();
    }
    ~ReadOnlyFolder() {
        override_.reset();
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
    fs::path folder_;
    std::unique_ptr<WithoutFileOverride> override_;
};

// No file may grow past 0 bytes, as on a full disk (root is no exception).
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

enum class Dialog { Language, Port };
enum class Refusal { ReadOnlyFolder, FullDisk };

struct WriteCase {
    const char* name;
    Dialog dialog;
    Refusal refusal;
};

class SetupFileRefused : public Faults, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SetupFileRefused, DialogReportsItAndTheFileStaysAsItWas) {
    const WriteCase& c = GetParam();
    startSensor();
    ASSERT_TRUE(start());
    popups_.clear();
    const fs::path folder = data_.dataFolder();
    const auto before = snapshot(folder);
    {
        std::unique_ptr<ReadOnlyFolder> readOnly;
        std::unique_ptr<FullDisk> full;
        if (c.refusal == Refusal::ReadOnlyFolder) {
            readOnly = std::make_unique<ReadOnlyFolder>(folder);
            // The folder must really refuse this process, root or not.
            ASSERT_FALSE(std::ofstream(folder / "probe").is_open());
        } else {
            full = std::make_unique<FullDisk>();
        }
        const int bar = GetPanelMenuBar(panelHandle);
        if (c.dialog == Dialog::Language) {
            PushUserEvent(panelLanguage, LANGDLG_SPANISH);
            ASSERT_EQ(CommitMenuItem(bar, menuIdentifiers().language), 0);
        } else {
            PushUserEvent(panelComport, COMPORT_CLOSE);
            ASSERT_EQ(CommitMenuItem(bar, menuIdentifiers().setup), 0);
        }
        pumpEvents(0.05);
    }
    const auto popups = popups_.popups();
    ASSERT_EQ(popups.size(), 1u) << allPopups(popups);
    EXPECT_NE(popups[0].text.find("Can not write to DI Zavuverovera ini file"), std::string::npos)
        << popups[0].text;
    EXPECT_EQ(snapshot(folder), before); // no half-written file, no temporary left behind
    EXPECT_EQ(readFile(folder / "rv52_cfg.ini"), kSetup);
    EXPECT_TRUE(idleLook());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SetupFileRefused,
    ::testing::Values(WriteCase{"LanguageReadOnlyFolder", Dialog::Language,
                                Refusal::ReadOnlyFolder},
                      WriteCase{"LanguageFullDisk", Dialog::Language, Refusal::FullDisk},
                      WriteCase{"PortReadOnlyFolder", Dialog::Port, Refusal::ReadOnlyFolder},
                      WriteCase{"PortFullDisk", Dialog::Port, Refusal::FullDisk}),
    [](const auto& info) { return std::string(info.param.name); });

struct DefaultsCase {
    const char* name;
    std::string content;
    const char* missingSection;
};

std::string garbage(std::size_t size) {
    std::string bytes;
    std::uint32_t x = 2463534242u;
    for (std::size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes += static_cast<char>(x & 0xFF);
    }
    return bytes;
}

class DefaultsDamaged : public Faults, public ::testing::WithParamInterface<DefaultsCase> {};

TEST_P(DefaultsDamaged, StartUpStopsWithTheReportAndLeavesTheFileAlone) {
    const DefaultsCase& c = GetParam();
    const fs::path defaults = data_.dataFolder() / "defaults.ini";
    writeFile(defaults, c.content);
    const auto before = snapshot(data_.dataFolder());
    EXPECT_FALSE(start());
    const auto popups = popups_.popups();
    ASSERT_EQ(popups.size(), 2u) << allPopups(popups);
    EXPECT_EQ(popups[0].text, "Error in function initDefaults()");
    EXPECT_NE(popups[1].text.find("Can not find section in default ini file"), std::string::npos)
        << popups[1].text;
    EXPECT_NE(popups[1].text.find(std::string("Missing section: ") + c.missingSection),
              std::string::npos)
        << popups[1].text;
    EXPECT_EQ(snapshot(data_.dataFolder()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DefaultsDamaged,
    ::testing::Values(DefaultsCase{"Garbage", garbage(8192), "DEPTH, 300M"},
                      DefaultsCase{"CutAfterTheFirstSection",
                                   "[DEPTH, 300M]\r\nChannel1 = \"16\"\r\nLedAtStart = "
                                   "\"YES\"\r\nLedControl = \"LED_STARTUP_ONLY\"\r\n\r\n[DEPTH, 6",
                                   "DEPTH, 600M"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- The defaults file and the temporaries beside it ------------------------

// The defaults file as the program writes it on a first start.
std::string wholeDefaults() {
    return readFile(fs::path(DIZ_SOURCE_DIR) / "data/demo/defaults.ini");
}

// The process id of a child that has ended (and been waited for).
pid_t endedProcess() {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// Creations, removals and renames in a folder, in the order they happened.
class FolderWatch {
public:
    explicit FolderWatch(const fs::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(fd_, folder.c_str(),
                                      IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO),
                  0);
    }
    ~FolderWatch() { ::close(fd_); }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // What happened since the last call, as "<what> <name>".
    std::vector<std::string> events() {
        std::vector<std::string> out;
        alignas(inotify_event) char buffer[65536];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                out.push_back(what(event->mask) + " " + event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return out;
    }

private:
    static std::string what(std::uint32_t mask) {
        if ((mask & IN_CREATE) != 0) {
            return "created";
        }
        if ((mask & IN_DELETE) != 0) {
            return "removed";
        }
        return (mask & IN_MOVED_FROM) != 0 ? "renamed away" : "renamed here";
    }
    int fd_;
};

enum class Defaults { Missing, Empty };
enum class StartedAs { CommandLine, Window };

struct DefaultsStart {
    const char* name;
    Defaults defaults;
    StartedAs startedAs;
};

void PrintTo(const DefaultsStart& c, std::ostream* os) {
    *os << c.name;
}

class DefaultsWrittenAnew : public Faults, public ::testing::WithParamInterface<DefaultsStart> {};

// An empty defaults file (a crash during its first writing once left one) is
// written anew as a missing one is, with the same boxes in the window.
TEST_P(DefaultsWrittenAnew, StartWorksAndTheFileIsWhole) {
    const DefaultsStart& c = GetParam();
    const fs::path folder = data_.dataFolder();
    if (c.defaults == Defaults::Empty) {
        writeFile(folder / "defaults.ini", "");
    }
    if (c.startedAs == StartedAs::CommandLine) {
        const CliRun run = runCli({"ports"});
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.err, "");
    } else {
        startSensor();
        ASSERT_TRUE(start()) << allPopups(popups_.popups());
        const auto popups = popups_.popups();
        ASSERT_EQ(popups.size(), 33u) << allPopups(popups);
        for (const auto& popup : popups) {
            EXPECT_EQ(popup.title, "Debug, writeDefaultsFile()");
        }
        EXPECT_EQ(popups[0].text, "Section name: DEPTH, 300M\nIndex: 0\n");
        EXPECT_EQ(popups[32].text, "Section name: HEIGHT, STD AND TEMPERATURE, STD\nIndex: 32\n");
        EXPECT_TRUE(idleLook());
    }
    EXPECT_EQ(readFile(folder / "defaults.ini"), wholeDefaults());
    const std::vector<std::string> files = {"defaults.ini", "rv52_cfg.ini"};
    const std::vector<std::string> filesAndPorts = {"defaults.ini", "ports", "rv52_cfg.ini"};
    EXPECT_EQ(folderEntries(folder), sim_ ? filesAndPorts : files);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DefaultsWrittenAnew,
    ::testing::Values(DefaultsStart{"MissingCommandLine", Defaults::Missing,
                                    StartedAs::CommandLine},
                      DefaultsStart{"EmptyCommandLine", Defaults::Empty, StartedAs::CommandLine},
                      DefaultsStart{"MissingWindow", Defaults::Missing, StartedAs::Window},
                      DefaultsStart{"EmptyWindow", Defaults::Empty, StartedAs::Window}),
    [](const auto& info) { return std::string(info.param.name); });

// The defaults file comes into the folder only by renaming the writer's
// temporary file to it: there is no moment at which it is there but empty.
TEST_F(Faults, DefaultsFileAppearsOnlyWhole) {
    for (const Defaults defaults : {Defaults::Missing, Defaults::Empty}) {
        SCOPED_TRACE(defaults == Defaults::Missing ? "missing" : "empty");
        const fs::path file = data_.dataFolder() / "defaults.ini";
        fs::remove(file);
        if (defaults == Defaults::Empty) {
            writeFile(file, "");
        }
        FolderWatch watch(data_.dataFolder());
        const pid_t cli = startCli({"ports"});
        ASSERT_EQ(waitCli(cli), 0);
        const std::string temp = "ini$$" + std::to_string(cli) + ".0.TMP";
        EXPECT_EQ(watch.events(),
                  (std::vector<std::string>{"created " + temp, "renamed away " + temp,
                                            "renamed here defaults.ini"}));
        EXPECT_EQ(readFile(file), wholeDefaults());
    }
}

class LeftoversAtStart : public Faults, public ::testing::WithParamInterface<StartedAs> {};

// Temporaries of writers that have ended go at start; those of a process that
// still runs (this one) stay, and so do old ones that do not name their
// writer until they are an hour old.
TEST_P(LeftoversAtStart, EndedWritersTemporariesAreRemoved) {
    const fs::path folder = data_.dataFolder();
    writeFile(folder / "defaults.ini", wholeDefaults());
    const std::string ended = std::to_string(endedProcess());
    const std::string alive = std::to_string(::getpid());
    for (const std::string& name :
         std::vector<std::string>{"ini$$" + ended + ".0.TMP", "ini$$" + ended + ".1.TMP",
                                  ".rv52_cfg.ini." + ended + ".0.tmp", "ini$$" + alive + ".0.TMP",
                                  "ini$$3.TMP", "ini$$4.TMP"}) {
        writeFile(folder / name, "[DEPTH, 300M]\r\n");
    }
    fs::last_write_time(folder / "ini$$3.TMP",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));
    if (GetParam() == StartedAs::CommandLine) {
        const CliRun run = runCli({"ports"});
        EXPECT_EQ(run.code, 0) << run.err;
    } else {
        startSensor();
        ASSERT_TRUE(start()) << allPopups(popups_.popups());
        EXPECT_TRUE(popups_.popups().empty()) << allPopups(popups_.popups());
    }
    std::vector<std::string> kept = {"defaults.ini", "ini$$" + alive + ".0.TMP", "ini$$4.TMP",
                                     "rv52_cfg.ini"};
    if (sim_) {
        kept.push_back("ports");
    }
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(folderEntries(folder), kept);
    EXPECT_EQ(readFile(folder / "defaults.ini"), wholeDefaults());
}

INSTANTIATE_TEST_SUITE_P(Faults, LeftoversAtStart,
                         ::testing::Values(StartedAs::CommandLine, StartedAs::Window),
                         [](const auto& info) {
                             return info.param == StartedAs::CommandLine ? "CommandLine" : "Window";
                         });

// Earlier versions counted their temporaries up to 999 and then could not
// write at all; leftovers of any number stand in nobody's way.
TEST_F(Faults, ThousandLeftoversDoNotStopTheDefaultsFileBeingWritten) {
    const fs::path folder = data_.dataFolder();
    for (int i = 0; i <= 1000; ++i) {
        writeFile(folder / ("ini$$" + std::to_string(i) + ".TMP"), "");
    }
    const CliRun run = runCli({"ports"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readFile(folder / "defaults.ini"), wholeDefaults());
    EXPECT_EQ(folderEntries(folder).size(), 1003u);
}

// qb-sensor killed at random moments of start-ups that write the defaults
// file: the file is missing or whole after every kill, never empty or cut, and
// the next start leaves no temporary behind.
TEST_F(Faults, KilledStartUpsLeaveTheDefaultsFileMissingOrWhole) {
    const fs::path folder = data_.dataFolder();
    const fs::path file = folder / "defaults.ini";
    const std::string whole = wholeDefaults();
    // How long a start-up that writes the file takes here: the kills are
    // spread over it.
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_EQ(runCli({"ports"}).code, 0);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - begin);
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long> moment(0, span.count());
    int keptWhole = 0;
    int leftTemporaries = 0;
    for (int kill = 0; kill < 300; ++kill) {
        fs::remove(file);
        const pid_t cli = startCli({"ports"});
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(cli, SIGKILL);
        waitCli(cli);
        if (fs::exists(file)) {
            ASSERT_EQ(readFile(file), whole) << "after kill " << kill;
            ++keptWhole;
        }
        const auto names = folderEntries(folder);
        leftTemporaries += std::count_if(names.begin(), names.end(), [](const std::string& n) {
            return n.starts_with("ini$$");
        });
    }
    const CliRun run = runCli({"ports"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(readFile(file), whole);
    EXPECT_EQ(folderEntries(folder), (std::vector<std::string>{"defaults.ini", "rv52_cfg.ini"}));
    RecordProperty("killsAfterTheRename", keptWhole);
    RecordProperty("killsLeavingATemporary", leftTemporaries);
}

} // namespace
