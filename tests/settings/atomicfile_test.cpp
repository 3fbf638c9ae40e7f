// Both files the program rewrites, the setup file and the defaults file (INI
// store), go through one writer: a rewritten file keeps its mode and owner,
// and a symbolic link in place of the file is followed, not replaced.
#include "settings/inifile.h"
#include "settings/setup.h"

#include "i18n/strings.h"
#include "reporting/errorrecord.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Writer {
    const char* name;
    const char* fileName;
    const char* expected; // the file's text after the write
    int (*write)(const fs::path& path);
    int refused; // what the write returns when it cannot be done
};

int writeSetup(const fs::path& path) {
    setupSetPort(7);
    setupSetLanguage(1);
    setupSetProfile(2);
    // The setup file always lies in the data folder: only its name is passed.
    EXPECT_EQ(path.parent_path(), setupDataFolder());
    return setupWriteFile(path.filename().string());
}

int writeIni(const fs::path& path) {
    IniHandle store = Ini_New(1);
    Ini_PutString(store.get(), "DEPTH, 300M", "Channel1", "16");
    return Ini_WriteToFile(store.get(), path.string());
}

const Writer kWriters[] = {
    {"SetupFile", "rv52_cfg.ini", "NOR\nCOM7\nFACTORY\n", writeSetup, 1},
    {"IniStore", "defaults.ini", "[DEPTH, 300M]\r\nChannel1 = \"16\"\r\n\r\n", writeIni, -95},
};

void PrintTo(const Writer& writer, std::ostream* os) {
    *os << writer.name;
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct stat statOf(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

class AtomicWrite : public ::testing::TestWithParam<Writer> {
protected:
    static void SetUpTestSuite() {
        StringTable* table = nullptr;
        ASSERT_EQ(initStrings(table), 0);
    }
    void SetUp() override {
        errorReset();
        fs::create_directories(folder());
    }
    fs::path folder() const { return data.dataFolder(); }
    fs::path target() const { return folder() / GetParam().fileName; }

    TempDataFolder data;
};

TEST_P(AtomicWrite, RewrittenFileKeepsItsMode) {
    for (const mode_t mode : {0600, 0640, 0604, 0664}) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << mode);
        writeFile(target(), "old");
        ASSERT_EQ(::chmod(target().c_str(), mode), 0);
        ASSERT_EQ(GetParam().write(target()), 0);
        EXPECT_EQ(readFile(target()), GetParam().expected);
        EXPECT_EQ(statOf(target()).st_mode & 07777, mode);
        EXPECT_EQ(entries(folder()), std::vector<std::string>{GetParam().fileName});
    }
}

// Root may give the new file the old file's owner and group; an ordinary user
// keeps their own, which the file already has.
TEST_P(AtomicWrite, RewrittenFileKeepsItsOwner) {
    writeFile(target(), "old");
    const uid_t owner = unprivilegedUid();
    const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
    ASSERT_EQ(::chown(target().c_str(), owner, group), 0);
    ASSERT_EQ(GetParam().write(target()), 0);
    EXPECT_EQ(readFile(target()), GetParam().expected);
    EXPECT_EQ(statOf(target()).st_uid, owner);
    EXPECT_EQ(statOf(target()).st_gid, group);
}

TEST_P(AtomicWrite, LinkInPlaceOfTheFileIsFollowed) {
    const fs::path elsewhere = data.configHome() / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile(elsewhere / "kept.ini", "old");
    ASSERT_EQ(::chmod((elsewhere / "kept.ini").c_str(), 0600), 0);
    const fs::path link = fs::path("..") / ".." / "elsewhere" / "kept.ini";
    fs::create_symlink(link, target());

    ASSERT_EQ(GetParam().write(target()), 0);
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_EQ(fs::read_symlink(target()), link);
    EXPECT_EQ(readFile(elsewhere / "kept.ini"), GetParam().expected);
    EXPECT_EQ(statOf(elsewhere / "kept.ini").st_mode & 07777, 0600u);
    EXPECT_EQ(entries(folder()), std::vector<std::string>{GetParam().fileName});
    EXPECT_EQ(entries(elsewhere), std::vector<std::string>{"kept.ini"});
}

TEST_P(AtomicWrite, LinkToAFileNotYetThereCreatesItThere) {
    const fs::path elsewhere = data.configHome() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(elsewhere / "new.ini", target());

    ASSERT_EQ(GetParam().write(target()), 0);
    EXPECT_TRUE(fs::is_symlink(target()));
    EXPECT_EQ(readFile(elsewhere / "new.ini"), GetParam().expected);
    EXPECT_EQ(entries(elsewhere), std::vector<std::string>{"new.ini"});
}

// A folder its user may write in but not read cannot be synced, so a rename
// in it could be lost: the write is refused before anything changes. Root
// reads any folder, so the write runs as an ordinary user.
TEST_P(AtomicWrite, FolderThatCannotBeSyncedRefusesTheWrite) {
    writeFile(target(), "old");
    const unsigned user = unprivilegedUid();
    ASSERT_EQ(::chown(target().c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chown(folder().c_str(), user, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(::chmod(folder().c_str(), 0300), 0);
    const std::string result =
        asUnprivilegedUser([&]() { return std::to_string(GetParam().write(target())); });
    ASSERT_EQ(::chmod(folder().c_str(), 0700), 0);
    EXPECT_EQ(result, std::to_string(GetParam().refused));
    EXPECT_EQ(readFile(target()), "old");
    EXPECT_EQ(entries(folder()), std::vector<std::string>{GetParam().fileName});
}

INSTANTIATE_TEST_SUITE_P(BothFiles, AtomicWrite, ::testing::ValuesIn(kWriters),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
