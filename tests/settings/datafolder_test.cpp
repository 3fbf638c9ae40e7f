// Temporary files that a writer killed in the middle of a write leaves in the
// data folder: those of writers that have ended are removed, those of writers
// that still run are kept.
#include "settings/datafolder.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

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

std::string pidText(pid_t pid) {
    return std::to_string(pid);
}

void setAge(const fs::path& file, std::chrono::minutes age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(folder());
        ended_ = pidText(endedProcess());
        alive_ = pidText(::getpid());
    }
    fs::path folder() const { return data.dataFolder(); }
    void put(const std::string& name) { writeFile(folder() / name, "left"); }

    TempDataFolder data;
    std::string ended_;
    std::string alive_;
};

TEST_F(LeftoversTest, TemporariesOfEndedWritersGoAndThoseOfLiveOnesStay) {
    const std::vector<std::string> ofEnded = {
        "ini$$" + ended_ + ".0.TMP", "ini$$" + ended_ + ".999.TMP",
        ".rv52_cfg.ini." + ended_ + ".0.tmp", ".window.ini." + ended_ + ".4.tmp"};
    // Pid 1 is the system's first process, which runs as long as the system.
    std::vector<std::string> ofLive = {"ini$$" + alive_ + ".0.TMP",
                                       ".rv52_cfg.ini." + alive_ + ".1.tmp", "ini$$1.0.TMP"};
    for (const std::string& name : ofEnded) {
        put(name);
    }
    for (const std::string& name : ofLive) {
        put(name);
    }
    EXPECT_EQ(removeDataFolderLeftovers(folder()), 0);
    std::sort(ofLive.begin(), ofLive.end());
    EXPECT_EQ(folderEntries(folder()), ofLive);
}

TEST_F(LeftoversTest, OtherFilesAreLeftAlone) {
    const std::vector<std::string> others = {
        "defaults.ini",
        "rv52_cfg.ini",
        "window.ini",
        "notes.txt",
        "ini$$.TMP",
        "ini$$x.0.TMP",
        "ini$$" + ended_ + ".TMP.bak",
        "ini$$" + ended_ + ".0.tmp",
        "ini$$" + ended_ + ".0.1.TMP",
        ".." + ended_ + ".0.tmp",
        ".rv52_cfg.ini." + ended_ + ".tmp",
        ".rv52_cfg.ini." + ended_ + ".0.TMP",
        "rv52_cfg.ini." + ended_ + ".0.tmp",
    };
    for (const std::string& name : others) {
        put(name);
    }
    fs::create_directory(folder() / ("ini$$" + ended_ + ".1.TMP"));
    fs::create_directories(folder() / "ports");
    writeFile(folder() / "ports" / ("ini$$" + ended_ + ".0.TMP"), "left");
    EXPECT_EQ(removeDataFolderLeftovers(folder()), 0);
    std::vector<std::string> expected = others;
    expected.push_back("ini$$" + ended_ + ".1.TMP");
    expected.push_back("ports");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(folderEntries(folder()), expected);
    EXPECT_EQ(folderEntries(folder() / "ports"),
              std::vector<std::string>{"ini$$" + ended_ + ".0.TMP"});
}

// Earlier versions named their temporaries "ini$$<n>.TMP", without the
// writer; such a file is only left over once it is an hour old.
TEST_F(LeftoversTest, TemporariesWithoutTheWriterGoOnceAnHourOld) {
    for (const char* name : {"ini$$0.TMP", "ini$$41.TMP", "ini$$999.TMP", "ini$$7.TMP"}) {
        put(name);
    }
    setAge(folder() / "ini$$0.TMP", 61min);
    setAge(folder() / "ini$$41.TMP", 24h * 30);
    setAge(folder() / "ini$$999.TMP", 59min);
    EXPECT_EQ(removeDataFolderLeftovers(folder()), 0);
    EXPECT_EQ(folderEntries(folder()), (std::vector<std::string>{"ini$$7.TMP", "ini$$999.TMP"}));
}

// A process of another user is still running although this user may not
// signal it; its temporaries stay. (Run as root, this process is the other
// user's: the removal runs as an ordinary user.)
TEST_F(LeftoversTest, TemporariesOfAnotherUsersLiveProcessStay) {
    put("ini$$" + alive_ + ".0.TMP");
    put("ini$$" + ended_ + ".0.TMP");
    if (::geteuid() == 0) {
        ASSERT_EQ(chown(folder().c_str(), unprivilegedUid(), static_cast<gid_t>(-1)), 0);
    }
    const std::string result =
        asUnprivilegedUser([&]() { return std::to_string(removeDataFolderLeftovers(folder())); });
    EXPECT_EQ(result, "0");
    EXPECT_EQ(folderEntries(folder()), std::vector<std::string>{"ini$$" + alive_ + ".0.TMP"});
}

TEST_F(LeftoversTest, MissingFolderHasNothingToRemove) {
    EXPECT_EQ(removeDataFolderLeftovers(folder() / "not there"), 0);
}

} // namespace
