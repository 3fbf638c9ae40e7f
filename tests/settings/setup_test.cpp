/*
 * Checks the setup file. Three values (port, language and profile) are held in module state
 * through setters and getters. setupWriteFile writes them as three lines: a language code, "COM"
 * plus the port, and a profile word. setupReadFile parses them back into both that state and a
 * SetupRecord. A missing file is created with the values {1, 0, 0} and raises one warning notice,
 * a file with fewer than three lines changes nothing, and a failure returns 1 and fills the error
 * record. The fixture resets the module values and the error record before each test, and calls
 * wrapped in showingNotices turn the collected notices into popups that PopupRecorder captures.
 */
#include "settings/setup.h"

#include "i18n/strings.h"
#include "reporting/errorrecord.h"
#include "reporting/popups.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Sets the module-wide values that setupWriteFile writes; nothing reaches the file until that
// call.
void setSetup(int port, int language, int profile) {
    setupSetPort(port);
    setupSetLanguage(language);
    setupSetProfile(profile);
}

struct Values {
    int port;
    int language;
    int profile;
    bool operator==(const Values&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Values& v) {
    return os << "{port " << v.port << ", language " << v.language << ", profile " << v.profile
              << "}";
}

// Reads the module state back through the out-parameter getters.
Values current() {
    Values v{};
    setupGetPort(v.port);
    setupGetLanguage(v.language);
    setupGetProfile(v.profile);
    return v;
}

// Turning both records and module state into Values lets one expectation cover either.
Values valuesOf(const SetupRecord& r) {
    return {r.comPort, r.language, r.profile};
}

class SetupFileTest : public ::testing::Test {
protected:
    // initStrings must succeed once for the suite before any test runs.
    static void SetUpTestSuite() {
        StringTable* table = nullptr;
        ASSERT_EQ(initStrings(table), 0);
    }

    // Module state outlives each test, so it is reset to the default record's values {1, 0, 0},
    // and the error record is cleared.
    void SetUp() override {
        setSetup(1, 0, 0);
        errorReset();
    }

    fs::path setupFile() const { return data.dataFolder() / "rv52_cfg.ini"; }

    TempDataFolder data;
    PopupRecorder popups;
};

TEST_F(SetupFileTest, DataFolderLiesBelowConfigHome) {
    EXPECT_EQ(setupDataFolder(), data.configHome() / "Tervik" / "DI Zavuverovera");
}

// With its own Notices list, the reader only records the warning, and nothing becomes a popup.
TEST_F(SetupFileTest, MissingFileIsNotedNotShownByTheReader) {
    SetupRecord out;
    Notices notices;
    EXPECT_EQ(setupReadFile(kSetupFileName, out, notices), 0);
    EXPECT_TRUE(popups.popups().empty());
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].title, "WARNING");
    EXPECT_EQ(notices[0].text, "Created new DI Zavuverovera ini file");
}

// The current values 9, 2, 2 are not what gets written: the new file gets the defaults, and both
// out and the module state are reset to them.
TEST_F(SetupFileTest, MissingFileIsCreatedWithDefaultsAndOneWarning) {
    setSetup(9, 2, 2);
    SetupRecord out{5, 1, 1};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(readFile(setupFile()), "UKB\nCOM1\nUSER\n");
    EXPECT_EQ(valuesOf(out), (Values{1, 0, 0}));
    EXPECT_EQ(current(), (Values{1, 0, 0}));
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].title, "WARNING");
    EXPECT_EQ(popups.popups()[0].text, "Created new DI Zavuverovera ini file");

    // The second read finds the file, so there is no warning and nothing else is created in the
    // folder.
    popups.clear();
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(folderEntries(data.dataFolder()), std::vector<std::string>{"rv52_cfg.ini"});
}

struct ReadCase {
    const char* name;
    std::string content;
    Values expected;
};

class SetupReadCases : public SetupFileTest, public ::testing::WithParamInterface<ReadCase> {};

// The module state is set to 9, 2, 2 and out to 7, 7, 7 first, so every expected value is shown to
// come from the file.
TEST_P(SetupReadCases, ReadsValuesAndLeavesFileAsItWas) {
    writeFile(setupFile(), GetParam().content);
    setSetup(9, 2, 2);
    SetupRecord out{7, 7, 7};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(current(), GetParam().expected);
    EXPECT_EQ(valuesOf(out), GetParam().expected);
    EXPECT_EQ(readFile(setupFile()), GetParam().content);
    EXPECT_TRUE(popups.popups().empty());
}

// NOR and ESP map to language 1 and 2, and DISTRIBUTOR and FACTORY to profile 1 and 2; anything
// else, lower case or a trailing CR included, gives 0. The port is the decimal number after the
// first three characters, whatever they are. No characters there gives 1, while a non-digit or
// sign gives 0. Text after the digits is ignored, and a value above 2147483647 gives 0. NUL bytes
// stay in the line, so "NOR\0" does not match, and the port digits stop at the NUL. In
// LongFirstLine, line one is 79 'N', line two is the other 21 'N' (port 0), and line three is
// "COM3", which matches no profile.
INSTANTIATE_TEST_SUITE_P(
    Files, SetupReadCases,
    ::testing::Values(ReadCase{"English", "UKB\nCOM1\nUSER\n", {1, 0, 0}},
                      ReadCase{"Norwegian", "NOR\nCOM12\nDISTRIBUTOR\n", {12, 1, 1}},
                      ReadCase{"Spanish", "ESP\nCOM3\nFACTORY\n", {3, 2, 2}},
                      ReadCase{"LowerCaseWords", "nor\nCOM2\nfactory\n", {2, 0, 0}},
                      ReadCase{"CrLfEndings", "NOR\r\nCOM5\r\nFACTORY\r\n", {5, 0, 0}},
                      ReadCase{"LastLineWithoutFeed", "NOR\nCOM7\nFACTORY", {7, 1, 0}},
                      ReadCase{"PortWithoutNumber", "ESP\nCOM\nUSER\n", {1, 2, 0}},
                      ReadCase{"PortShortLine", "ESP\nCO\nUSER\n", {1, 2, 0}},
                      ReadCase{"PortNotDigit", "ESP\nCOMx\nUSER\n", {0, 2, 0}},
                      ReadCase{"PortSign", "ESP\nCOM-4\nUSER\n", {0, 2, 0}},
                      ReadCase{"PortLettersNotChecked", "ESP\nXYZ42\nUSER\n", {42, 2, 0}},
                      ReadCase{"PortTrailingText", "ESP\nCOM4 (USB)\nUSER\n", {4, 2, 0}},
                      ReadCase{"PortLargest", "ESP\nCOM2147483647\nUSER\n", {2147483647, 2, 0}},
                      ReadCase{"PortTooLarge", "ESP\nCOM2147483648\nUSER\n", {0, 2, 0}},
                      ReadCase{"PortHuge", "ESP\nCOM99999999999\nUSER\n", {0, 2, 0}},
                      ReadCase{"NulBytes", "NOR\0\nCOM6\0 9\nFAC\0TORY\n"s, {6, 0, 0}},
                      ReadCase{"ExtraLinesIgnored", "NOR\nCOM2\nFACTORY\nmore\nlines\n", {2, 1, 2}},
                      // A line keeps at most 79 characters; the rest is read as the next line.
                      ReadCase{
                          "LongFirstLine", std::string(100, 'N') + "\nCOM3\nFACTORY\n", {0, 0, 0}},
                      ReadCase{"BinaryJunk",
                               "\x7f"
                               "ELF\x02\x01\x01\0\0\0\n\xff\xfe\x00\x80\nCOM\x01\n"s,
                               {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ShortCase {
    const char* name;
    std::string content;
};

class SetupShortFiles : public SetupFileTest, public ::testing::WithParamInterface<ShortCase> {};

// With fewer than three lines, neither the module state nor out changes, the file is not
// rewritten, and no popup appears.
TEST_P(SetupShortFiles, LeaveRecordsUnchanged) {
    writeFile(setupFile(), GetParam().content);
    setSetup(9, 2, 1);
    SetupRecord out{4, 1, 2};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(current(), (Values{9, 2, 1}));
    EXPECT_EQ(valuesOf(out), (Values{4, 1, 2}));
    EXPECT_EQ(readFile(setupFile()), GetParam().content);
    EXPECT_TRUE(popups.popups().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, SetupShortFiles,
                         ::testing::Values(ShortCase{"Empty", ""}, ShortCase{"OneLine", "NOR\n"},
                                           ShortCase{"TwoLines", "NOR\nCOM5\n"},
                                           ShortCase{"TwoLinesCrLf", "NOR\r\nCOM5\r\n"},
                                           ShortCase{"NulsOnly", "\0\0\0"s}),
                         [](const auto& info) { return std::string(info.param.name); });

// A default-constructed record holds port 1, language 0 and profile 0, the same values a created
// file gets.
TEST_F(SetupFileTest, DefinedDefaultsWhenFileIsShort) {
    // The record the program starts with, before any file was read.
    const SetupRecord fresh;
    EXPECT_EQ(valuesOf(fresh), (Values{1, 0, 0}));
}

TEST_F(SetupFileTest, EndlessFileIsReadOnlyAsFarAsThreeLines) {
    fs::create_directories(data.dataFolder());
    // /dev/zero never ends. The read must stop after three lines of NUL bytes, giving all zeros,
    // and must not replace the link.
    fs::create_symlink("/dev/zero", setupFile());
    SetupRecord out{};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(valuesOf(out), (Values{0, 0, 0}));
    EXPECT_TRUE(fs::is_symlink(setupFile()));
}

TEST_F(SetupFileTest, HugeFileIsNotRewritten) {
    // Three valid lines followed by 4 MiB of line feeds: the values are read and the file is left
    // exactly as it was.
    const std::string content = "ESP\nCOM4\nFACTORY\n" + std::string(4 << 20, '\n');
    writeFile(setupFile(), content);
    SetupRecord out{};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(valuesOf(out), (Values{4, 2, 2}));
    EXPECT_EQ(readFile(setupFile()), content);
}

struct WriteCase {
    Values values;
    std::string expected;
};

class SetupWriteCases : public SetupFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(SetupWriteCases, WritesThreeLines) {
    // The 300-character first line and the extra lines must all be gone after the write, with no
    // temporary left.
    writeFile(setupFile(), std::string(300, 'x') + "\nold\ncontent\n");
    const Values v = GetParam().values;
    setSetup(v.port, v.language, v.profile);
    EXPECT_EQ(setupWriteFile(kSetupFileName), 0);
    EXPECT_EQ(readFile(setupFile()), GetParam().expected);
    EXPECT_EQ(folderEntries(data.dataFolder()), std::vector<std::string>{"rv52_cfg.ini"});
}

// Unknown language or profile numbers (5, 7 and -1 here) are written as UKB and USER, while the
// port is written as it is, sign included.
INSTANTIATE_TEST_SUITE_P(Records, SetupWriteCases,
                         ::testing::Values(WriteCase{{1, 0, 0}, "UKB\nCOM1\nUSER\n"},
                                           WriteCase{{12, 1, 1}, "NOR\nCOM12\nDISTRIBUTOR\n"},
                                           WriteCase{{3, 2, 2}, "ESP\nCOM3\nFACTORY\n"},
                                           WriteCase{{7, 5, 7}, "UKB\nCOM7\nUSER\n"},
                                           WriteCase{{-1, -1, -1}, "UKB\nCOM-1\nUSER\n"},
                                           WriteCase{{0, 0, 0}, "UKB\nCOM0\nUSER\n"}));

TEST_F(SetupFileTest, WrittenValuesReadBack) {
    setSetup(50, 2, 1);
    ASSERT_EQ(setupWriteFile(kSetupFileName), 0);
    setSetup(1, 0, 0);
    SetupRecord out{};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(valuesOf(out), (Values{50, 2, 1}));
}

// Only the file name is used: the file lands in the data folder, and no subfolder is made.
TEST_F(SetupFileTest, WriteDropsDirectoryPartOfName) {
    setSetup(2, 1, 0);
    EXPECT_EQ(setupWriteFile("elsewhere/sub/rv52_cfg.ini"), 0);
    EXPECT_EQ(readFile(setupFile()), "NOR\nCOM2\nUSER\n");
    EXPECT_FALSE(fs::exists(data.dataFolder() / "elsewhere"));
}

// The error record expected after any failed setup write, whose action text is empty.
void expectWriteError() {
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 1536);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(errorGetFunction(), "setupWriteFile()");
    EXPECT_EQ(errorGetDescription(), "Can not write to DI Zavuverovera ini file");
    EXPECT_EQ(errorGetAction(), "");
}

// A regular file sits at the data folder's path, so the missing setup file cannot be created. The
// read returns 1 with the write error, shows no warning, leaves out at {1, 0, 0} and does not
// touch that file.
TEST_F(SetupFileTest, DataFolderThatIsAFileCannotBeWritten) {
    writeFile(data.dataFolder(), "not a folder");
    SetupRecord out{};
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 1);
    expectWriteError();
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(valuesOf(out), (Values{1, 0, 0}));
    EXPECT_EQ(readFile(data.dataFolder()), "not a folder");

    // Cleared first so that the check shows the direct write records the error itself.
    errorReset();
    EXPECT_EQ(setupWriteFile(kSetupFileName), 1);
    expectWriteError();
}

// Root is not held back by a folder's mode, so the write runs as an
// ordinary user who owns the read-only folder.
TEST_F(SetupFileTest, ReadOnlyFolderCannotBeWritten) {
    fs::create_directories(data.dataFolder());
    // The ordinary user must own the folder so that only its mode, 0500 without write permission,
    // stands in the way.
    ASSERT_EQ(chown(data.dataFolder().c_str(), unprivilegedUid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(data.dataFolder().c_str(), 0500), 0);
    const std::string result = asUnprivilegedUser([]() {
        const int written = setupWriteFile(kSetupFileName);
        int group = 0;
        int type = 0;
        int status = 0;
        errorGetType(group, type, status);
        // The call's result and its error record are read inside the ordinary user's run and
        // returned as one string to be checked outside it.
        return std::to_string(written) + " " + std::to_string(group) + "/" + std::to_string(type) +
               "/" + std::to_string(status) + " " + errorGetFunction() + " " +
               errorGetDescription() + " [" + errorGetAction() + "]";
    });
    chmod(data.dataFolder().c_str(), 0700);
    EXPECT_EQ(result, "1 1536/1/1 setupWriteFile() Can not write to DI Zavuverovera ini file []");
    // Neither the file nor any temporary was made.
    EXPECT_FALSE(fs::exists(setupFile()));
    EXPECT_TRUE(folderEntries(data.dataFolder()).empty());
}

TEST_F(SetupFileTest, FolderInPlaceOfFileIsLeftAlone) {
    fs::create_directories(setupFile());
    setSetup(3, 1, 1);
    SetupRecord out{6, 0, 0};
    // A folder at the file's path is neither read as a file nor replaced: the read returns 0 and
    // out keeps 6, 0, 0.
    EXPECT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, out, n); }), 0);
    EXPECT_EQ(valuesOf(out), (Values{6, 0, 0}));
    // Writing over that folder fails with 1 and the usual error record.
    EXPECT_EQ(setupWriteFile(kSetupFileName), 1);
    expectWriteError();
    EXPECT_TRUE(fs::is_directory(setupFile()));
    EXPECT_EQ(folderEntries(data.dataFolder()), std::vector<std::string>{"rv52_cfg.ini"});
}

TEST_F(SetupFileTest, SettersDoNotWriteTheFile) {
    setSetup(4, 1, 2);
    EXPECT_FALSE(fs::exists(setupFile()));
    // setupGetPort also has a form that returns the port instead of filling an out-parameter.
    EXPECT_EQ(setupGetPort(), 4);
    EXPECT_EQ(current(), (Values{4, 1, 2}));
}

} // namespace
