/*
 * Tests the defaults model, which keeps a table of 33 built-in rows of settings, one per
 * measurement pair, and mirrors them in defaults.ini in the data folder. On a first start, or when
 * that file is empty, initDefaults writes one section per row, sorted by name, and returns one
 * notice per row; on later starts it only reads the file, so words edited there change the
 * channels and option bytes the getters report. A missing section or unknown names come back as
 * return value 1 with an error record, not as a box. showingNotices turns notices into boxes that
 * the PopupRecorder catches, which lets the tests count them. The lookup and apply functions are
 * checked against a file made by a first start.
 */
#include "model/defaults.h"

#include "reporting/errorrecord.h"
#include "reporting/popups.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// One table row: the two measurement types and variants in row order, the channels the getters
// give, and the option byte.
struct ExpectedRow {
    char type1;
    int variant1;
    char type2;
    int variant2;
    int channel1;
    int channel2;
    int option;
};

// The built-in rows in table order with the channels and option byte their
// settings give.
const std::vector<ExpectedRow> kExpectedRows = {
    {'D', 1, 'N', 1, 16, 0, 0x3C}, {'D', 2, 'N', 1, 12, 0, 0x3C}, {'D', 3, 'N', 1, 10, 0, 0x3C},
    {'T', 1, 'N', 1, 8, 0, 0x28},  {'C', 1, 'N', 1, 4, 0, 0x28},  {'W', 1, 'N', 1, 1, 0, 0x28},
    {'B', 1, 'N', 1, 6, 0, 0x28},  {'S', 1, 'N', 1, 2, 0, 0x28},  {'S', 2, 'N', 1, 2, 0, 0x28},
    {'S', 1, 'S', 1, 2, 7, 0x28},  {'X', 1, 'X', 1, 1, 3, 0x28},  {'X', 2, 'X', 2, 1, 3, 0x28},
    {'X', 3, 'N', 1, 1, 0, 0x28},  {'R', 1, 'N', 1, 0, 0, 0x08},  {'R', 2, 'N', 1, 0, 0, 0x08},
    {'H', 1, 'N', 1, 14, 0, 0x28}, {'E', 1, 'N', 1, 14, 0, 0x28}, {'S', 1, 'D', 1, 2, 16, 0x2C},
    {'S', 1, 'D', 2, 2, 12, 0x2C}, {'S', 1, 'D', 3, 2, 10, 0x2C}, {'S', 1, 'T', 1, 2, 8, 0x28},
    {'S', 2, 'D', 1, 2, 16, 0x2C}, {'S', 2, 'D', 2, 2, 12, 0x2C}, {'S', 2, 'D', 3, 2, 10, 0x2C},
    {'S', 2, 'T', 1, 2, 8, 0x28},  {'D', 1, 'R', 1, 11, 0, 0x2C}, {'D', 2, 'R', 1, 15, 0, 0x2C},
    {'D', 3, 'R', 1, 13, 0, 0x2C}, {'T', 1, 'R', 1, 8, 0, 0x28},  {'H', 1, 'D', 1, 14, 3, 0x3C},
    {'H', 1, 'D', 2, 14, 9, 0x3C}, {'H', 1, 'D', 3, 14, 1, 0x2C}, {'H', 1, 'T', 1, 14, 8, 0x28},
};

// Sections of a new file, written by hand from the table of built-in settings.
const std::vector<std::string> kExpectedSections = {
    "[BOTTOM CONTACT, STD]\r\n"
    "Channel1 = \"6\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_ALWAYS\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",

    "[DEPTH, 300M]\r\n"
    "Channel1 = \"16\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_DEPTH_LARGER_2M\"\r\n"
    "UpdateRate = \"FAST\"\r\n",

    "[REMOTE, STD]\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "Number = \"1\"\r\n"
    "PowerSave = \"YES\"\r\n",

    "[SPREAD, STD AND SPREAD, STD]\r\n"
    "Channel1 = \"2\"\r\n"
    "Channel2 = \"7\"\r\n"
    "Code = \"1\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_ALWAYS\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",

    "[DEPTH, 600M AND REMOTE, STD]\r\n"
    "Channel1 = \"15\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "Number = \"1\"\r\n"
    "PingControl = \"PING_DEPTH_LARGER_2M\"\r\n"
    "PowerSave = \"YES\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",

    "[HEIGHT, STD AND DEPTH, 1000M]\r\n"
    "Channel1 = \"14\"\r\n"
    "Channel2 = \"1\"\r\n"
    "Code = \"1\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_DEPTH_LARGER_2M\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",

    "[HEIGHT S.E., STD]\r\n"
    "Channel1 = \"14\"\r\n"
    "Code = \"1\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_ALWAYS\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",

    "[GEOMETRY, DF]\r\n"
    "Channel1 = \"1\"\r\n"
    "Code = \"1\"\r\n"
    "LedAtStart = \"YES\"\r\n"
    "LedControl = \"LED_STARTUP_ONLY\"\r\n"
    "PingControl = \"PING_ALWAYS\"\r\n"
    "UpdateRate = \"NORMAL\"\r\n",
};

// The file's sections, each with its lines but without the empty line after it.
std::vector<std::string> sectionsOf(const std::string& text) {
    // Splits at each blank line "\r\n\r\n": the block keeps the CR LF ending its last line and the
    // search goes on four characters later, so "[A]\r\nx\r\n\r\n[B]\r\n\r\n" yields "[A]\r\nx\r\n"
    // and "[B]\r\n". A trailing blank line adds no empty block, and text without a final blank
    // line still gives its rest as the last block.
    std::vector<std::string> blocks;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n\r\n", at);
        if (end == std::string::npos) {
            blocks.push_back(text.substr(at));
            break;
        }
        blocks.push_back(text.substr(at, end + 2 - at));
        at = end + 4;
    }
    return blocks;
}

// Text up to the first CR LF, or the whole block when it has none.
std::string firstLine(const std::string& block) {
    return block.substr(0, block.find("\r\n"));
}

// Drops the first and last characters of the header, so "[DEPTH, 300M]" gives "DEPTH, 300M".
std::string sectionName(const std::string& block) {
    const std::string header = firstLine(block);
    return header.substr(1, header.size() - 2);
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Replaces the one occurrence of `from` inside the section `header`.
std::string editSection(const std::string& text, const std::string& header, const std::string& from,
                        const std::string& to) {
    const std::size_t section = text.find(header + "\r\n");
    const std::size_t end = text.find("\r\n\r\n", section);
    // `from` is searched from the header on, and the match must fall before the section's closing
    // blank line, so an edit can't land in a later section.
    const std::size_t at = text.find(from, section);
    EXPECT_NE(section, std::string::npos);
    EXPECT_LT(at, end);
    std::string edited = text;
    edited.replace(at, from.size(), to);
    return edited;
}

std::string removeSection(const std::string& text, const std::string& header) {
    const std::size_t section = text.find(header + "\r\n");
    const std::size_t end = text.find("\r\n\r\n", section);
    EXPECT_NE(section, std::string::npos);
    std::string edited = text;
    // Erases from the header through the blank line that closes the section, so the sections
    // around it stay separated by one blank line.
    edited.erase(section, end + 4 - section);
    return edited;
}

// Fills every field with a value setDefaultsItems is not expected to produce, such as serial 4711,
// option byte 0xFF and channels 99 and 98, so tests can tell which fields it overwrote and which
// it kept.
SensorRecord recordWith(char type1, int variant1, char type2, int variant2) {
    SensorRecord record{};
    record.serialNumber = 4711;
    setText(record.swVersion, "V2.04");
    record.rs232Version = 3;
    record.optionByte = 0xFF;
    record.measurement[0] = {type1, static_cast<std::uint8_t>(variant1), 99, 0x55};
    record.measurement[1] = {type2, static_cast<std::uint8_t>(variant2), 98, 0xAA};
    record.batteryVoltage = 3.6;
    return record;
}

class DefaultsTest : public ::testing::Test {
protected:
    // Clears the error record so each test reads only the error its own calls leave.
    void SetUp() override { errorReset(); }

    fs::path defaultsFile() const { return data.dataFolder() / "defaults.ini"; }

    // Creates the file as a first start does and returns its text.
    std::string createFile() {
        // showingNotices turns the 33 notices of the first start into boxes; clearing the recorder
        // next leaves later checks to see only the boxes of the test's own calls.
        EXPECT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
        popups.clear();
        return readFile(defaultsFile());
    }

    // Checks the error record that initDefaults leaves when a section it looks for is not in the
    // file; `section` is the name without brackets.
    void expectMissingSection(const std::string& section) {
        int group = 0;
        int type = 0;
        int status = 0;
        errorGetType(group, type, status);
        EXPECT_EQ(group, 512);
        EXPECT_EQ(type, 3);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), "readDefaultsFile()");
        EXPECT_EQ(errorGetDescription(), "Can not find section in default ini file");
        EXPECT_EQ(errorGetAction(), "Missing section: " + section);
    }

    TempDataFolder data;
    PopupRecorder popups;
};

// The model shows nothing itself: what it has to say comes back as notices.
TEST_F(DefaultsTest, FirstStartNotesEachRowAndShowsNothingItself) {
    // Called without showingNotices: the row notices come back in `notices` and no box appears.
    Notices notices;
    ASSERT_EQ(initDefaults(notices), 0);
    EXPECT_TRUE(popups.popups().empty());
    // One notice per table row, 33 in all, in table order starting with row 0.
    ASSERT_EQ(notices.size(), 33u);
    EXPECT_EQ(notices[0].title, "Debug, writeDefaultsFile()");
    EXPECT_EQ(notices[0].text, "Section name: DEPTH, 300M\nIndex: 0\n");
}

TEST_F(DefaultsTest, FirstStartCreatesFileWithOneBoxPerRow) {
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(getDefaultsListSize(), 33);
    const auto shown = popups.popups();
    ASSERT_EQ(shown.size(), 33u);
    for (const auto& popup : shown) {
        EXPECT_EQ(popup.title, "Debug, writeDefaultsFile()");
    }
    // Boxes follow table order, row 0 being DEPTH, 300M, while the file is sorted by name and so
    // starts with BOTTOM CONTACT, STD.
    EXPECT_EQ(shown[0].text, "Section name: DEPTH, 300M\nIndex: 0\n");
    EXPECT_EQ(shown[26].text, "Section name: DEPTH, 600M AND REMOTE, STD\nIndex: 26\n");
    EXPECT_EQ(shown[32].text, "Section name: HEIGHT, STD AND TEMPERATURE, STD\nIndex: 32\n");

    const std::string text = readFile(defaultsFile());
    const std::vector<std::string> sections = sectionsOf(text);
    ASSERT_EQ(sections.size(), 33u);
    // The file ends in a blank line, settings without a value are left out rather than written as
    // "N/A", and no bare LF pair appears.
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    EXPECT_EQ(text.find("N/A"), std::string::npos);
    EXPECT_EQ(text.find("\n\n"), std::string::npos); // every line ends in CR LF

    // Each hand-written section must appear exactly once among the written ones, byte for byte.
    const std::set<std::string> written(sections.begin(), sections.end());
    for (const auto& expected : kExpectedSections) {
        EXPECT_EQ(written.count(expected), 1u) << expected;
    }
    // Strictly rising names, compared without case, mean the sections are sorted and none is
    // repeated.
    for (std::size_t i = 1; i < sections.size(); ++i) {
        EXPECT_LT(lowerCase(sectionName(sections[i - 1])), lowerCase(sectionName(sections[i])));
    }
    EXPECT_EQ(firstLine(sections.front()), "[BOTTOM CONTACT, STD]");
    EXPECT_EQ(firstLine(sections.back()), "[TEMPERATURE, STD AND REMOTE, STD]");
    // Nothing else, such as a temporary file, may be left in the data folder.
    EXPECT_EQ(folderEntries(data.dataFolder()), std::vector<std::string>{"defaults.ini"});
}

TEST_F(DefaultsTest, NextStartReadsFileWithoutBoxesOrRewriting) {
    const std::string text = createFile();
    // Same text and same write time show the second start never rewrote the file.
    const auto before = fs::last_write_time(defaultsFile());
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(readFile(defaultsFile()), text);
    EXPECT_EQ(fs::last_write_time(defaultsFile()), before);
}

TEST_F(DefaultsTest, RowsGiveChannelsAndOptionBytes) {
    createFile();
    // The file already exists, so this start fills the table from it.
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }),
              0); // from the file this time
    ASSERT_EQ(getDefaultsListSize(), static_cast<int>(kExpectedRows.size()));
    for (int i = 0; i < getDefaultsListSize(); ++i) {
        const ExpectedRow& e = kExpectedRows[static_cast<std::size_t>(i)];
        SCOPED_TRACE("row " + std::to_string(i));
        char type1 = 0;
        char type2 = 0;
        int variant1 = 0;
        int variant2 = 0;
        ASSERT_EQ(getDefaultType(i, type1, variant1, type2, variant2), 0);
        EXPECT_EQ(type1, e.type1);
        EXPECT_EQ(variant1, e.variant1);
        EXPECT_EQ(type2, e.type2);
        EXPECT_EQ(variant2, e.variant2);
        int channel = -1;
        EXPECT_EQ(getDefaultChannel1(i, channel), 0);
        EXPECT_EQ(channel, e.channel1);
        EXPECT_EQ(getDefaultChannel2(i, channel), 0);
        EXPECT_EQ(channel, e.channel2);
        int option = -1;
        EXPECT_EQ(getDefaultOptionByte(i, option), 0);
        EXPECT_EQ(option, e.option);
    }
    // Row 13 (R1 with N1): settings it lacks hold "N/A" in the table, and getDefaultChannel1 gave
    // 0 for it above.
    const SensorDefault& remote = defaultsTable()[13];
    EXPECT_EQ(textOf(remote.channel1), "N/A");
    EXPECT_EQ(textOf(remote.pingControl), "N/A");
    EXPECT_EQ(textOf(remote.number), "1");
    EXPECT_EQ(textOf(remote.typeName1), "REMOTE");
    EXPECT_EQ(textOf(remote.variantName2), "STD");
}

// One edit: replace `from` by `to` in `section`, then expect option byte `option` in table row
// `row`.
struct EditCase {
    const char* name;
    std::string section;
    std::string from;
    std::string to;
    int row;
    int option;
};

class DefaultsEdits : public DefaultsTest, public ::testing::WithParamInterface<EditCase> {};

// The edited file is read at the next start without boxes and without being rewritten.
TEST_P(DefaultsEdits, EditedWordsTakeEffectAtNextStart) {
    const auto& edit = GetParam();
    const std::string edited = editSection(createFile(), edit.section, edit.from, edit.to);
    writeFile(defaultsFile(), edited);
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    int option = -1;
    EXPECT_EQ(getDefaultOptionByte(edit.row, option), 0);
    EXPECT_EQ(option, edit.option);
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(readFile(defaultsFile()), edited);
}

// Worked numbers: row 0 starts at 0x3C, so "FAST" gives 0x3C, "SLOW" 0x1C and the unknown "slow"
// 0x0C; row 3 goes from 0x28 to 0x2B with LED_ALWAYS and to 0x20 without LedAtStart; row 14 gains
// 0x30 with PowerSave "NO", and row 25 reaches 0x3C, which is 0x2C with those 0x30 bits set, the
// 0x20 bit already being there.
INSTANTIATE_TEST_SUITE_P(
    Words, DefaultsEdits,
    ::testing::Values(
        EditCase{"Slow", "[DEPTH, 300M]", "\"FAST\"", "\"SLOW\"", 0, 0x1C},
        EditCase{"LowerCaseAddsNothing", "[DEPTH, 300M]", "\"FAST\"", "\"slow\"", 0, 0x0C},
        EditCase{"LedAlways", "[TEMPERATURE, STD]", "\"LED_STARTUP_ONLY\"", "\"LED_ALWAYS\"", 3,
                 0x2B},
        EditCase{"LedAtStartNo", "[TEMPERATURE, STD]", "LedAtStart = \"YES\"",
                 "LedAtStart = \"NO\"", 3, 0x20},
        EditCase{"NumberFour", "[REMOTE, STD]", "Number = \"1\"", "Number = \"4\"", 13, 0xC8},
        EditCase{"PowerSaveNo", "[REMOTE, VIMBO]", "PowerSave = \"YES\"", "PowerSave = \"NO\"", 14,
                 0x38},
        EditCase{"CodeTwo", "[SPREAD, STD]", "Code = \"1\"", "Code = \"2\"", 7, 0x68},
        EditCase{"NotAvailableAddsNothing", "[HEIGHT, STD]", "\"NORMAL\"", "\"N/A\"", 15, 0x08},
        EditCase{"OverlappingBitsAddUp", "[DEPTH, 300M AND REMOTE, STD]", "PowerSave = \"YES\"",
                 "PowerSave = \"NO\"", 25, 0x3C}),
    [](const auto& info) { return std::string(info.param.name); });

// The table's channel field keeps four characters, so "123456" is read as "1234" and the getter
// parses that to 1234.
TEST_F(DefaultsTest, SixDigitChannelIsReadAsFourDigits) {
    writeFile(defaultsFile(), editSection(createFile(), "[DEPTH, 600M]", "Channel1 = \"12\"",
                                          "Channel1 = \"123456\""));
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(textOf(defaultsTable()[1].channel1), "1234");
    int channel = 0;
    EXPECT_EQ(getDefaultChannel1(1, channel), 0);
    EXPECT_EQ(channel, 1234);
}

// The ping field keeps 24 characters, so the 29-character word loses "_MORE".
TEST_F(DefaultsTest, LongWordsAreCutToTheirFields) {
    writeFile(defaultsFile(), editSection(createFile(), "[DEPTH, 300M]", "\"PING_DEPTH_LARGER_2M\"",
                                          "\"PING_DEPTH_LARGER_2M_AND_MORE\""));
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(textOf(defaultsTable()[0].pingControl), "PING_DEPTH_LARGER_2M_AND");
}

// A key absent from its section reads as "N/A", which the channel getter turns into 0 with
// success.
TEST_F(DefaultsTest, MissingKeyReadsAsNotAvailable) {
    writeFile(defaultsFile(),
              editSection(createFile(), "[TEMPERATURE, STD]", "Channel1 = \"8\"\r\n", ""));
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(textOf(defaultsTable()[3].channel1), "N/A");
    int channel = -1;
    EXPECT_EQ(getDefaultChannel1(3, channel), 0);
    EXPECT_EQ(channel, 0);
}

// One missing section makes initDefaults return 1 with an error record naming it, shows no box and
// leaves the file as edited rather than writing it again.
TEST_F(DefaultsTest, MissingSectionStopsTheStart) {
    const std::string edited = removeSection(createFile(), "[HEIGHT, STD]");
    writeFile(defaultsFile(), edited);
    EXPECT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 1);
    expectMissingSection("HEIGHT, STD");
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(readFile(defaultsFile()), edited);
}

TEST_F(DefaultsTest, GarbageFileIsReportedAndKept) {
    // The s suffix keeps the embedded zero bytes, which a plain C string would end on.
    std::string junk = "\x7f"
                       "ELF\0\0\x01\xff\xfe[\0]\r= = \"\n"s;
    // Appends 5000 bytes spread over 0 to 255, e.g. 13 for i = 0 and 252 for i = 1.
    for (int i = 0; i < 5000; ++i) {
        junk += static_cast<char>((i * 7919 + 13) % 256);
    }
    writeFile(defaultsFile(), junk);
    EXPECT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 1);
    // The first section looked for, DEPTH, 300M, is reported missing, and the junk stays in the
    // file untouched.
    expectMissingSection("DEPTH, 300M");
    EXPECT_TRUE(popups.popups().empty());
    EXPECT_EQ(readFile(defaultsFile()), junk);
}

// A crash while the file was being made could leave it empty: it is made
// again, as a missing one is, with the same notices.
TEST_F(DefaultsTest, EmptyFileIsWrittenAsAMissingOneIs) {
    // An empty file counts as missing: all 33 rows are written again, with one box each.
    writeFile(defaultsFile(), "");
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(getDefaultsListSize(), 33);
    EXPECT_EQ(popups.popups().size(), 33u);
    EXPECT_EQ(sectionsOf(readFile(defaultsFile())).size(), 33u);
}

TEST_F(DefaultsTest, UnwritableDataFolderStopsTheStart) {
    // With a plain file at the data folder's path, the 33 write boxes still appear, but the read
    // that follows finds no DEPTH, 300M section and the start fails.
    writeFile(data.dataFolder(), "not a folder");
    EXPECT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 1);
    expectMissingSection("DEPTH, 300M");
    EXPECT_EQ(popups.popups().size(), 33u);
}

// Names come from the built-in words for each type and variant, and no file is made in this test.
TEST_F(DefaultsTest, TypeWords) {
    std::string type;
    std::string variant;
    EXPECT_EQ(getDefaultsTypeName('D', 3, type, variant), 0);
    EXPECT_EQ(type, "DEPTH");
    EXPECT_EQ(variant, "1000M");
    EXPECT_EQ(getDefaultsTypeName('E', 1, type, variant), 0);
    EXPECT_EQ(type, "HEIGHT S.E.");
    EXPECT_EQ(getDefaultsTypeName('P', 1, type, variant), 0);
    EXPECT_EQ(type, "ANGLE");
    EXPECT_EQ(variant, "CURRENT");
    EXPECT_EQ(getDefaultsTypeName('R', 2, type, variant), 0);
    EXPECT_EQ(variant, "VIMBO");

    // Pairs without names, including variant 0 and N with 2; each returns 1 and records an error
    // with no action text.
    for (const auto& [t, v] : std::vector<std::pair<char, int>>{
             {'D', 4}, {'D', 0}, {'T', 2}, {'Q', 1}, {'N', 2}, {'U', 1}}) {
        // Reset each pass so the checked record comes from this call alone.
        errorReset();
        EXPECT_EQ(getDefaultsTypeName(t, v, type, variant), 1) << t << v;
        int group = 0;
        int kind = 0;
        int status = 0;
        errorGetType(group, kind, status);
        EXPECT_EQ(group, 512);
        EXPECT_EQ(kind, 2);
        EXPECT_EQ(status, 1);
        EXPECT_EQ(errorGetFunction(), "readDefaultsFile()");
        EXPECT_EQ(errorGetDescription(), "Can not find type and variant names");
        EXPECT_EQ(errorGetAction(), "");
    }
}

// A pair not found as given is looked up with its two halves swapped, so D2 with S1 finds row 18
// like S1 with D2.
TEST_F(DefaultsTest, IndexSearchTriesSwappedPair) {
    createFile();
    int index = -1;
    EXPECT_EQ(getDefaultsIndex('S', 1, 'D', 2, index), 0);
    EXPECT_EQ(index, 18);
    EXPECT_EQ(getDefaultsIndex('D', 2, 'S', 1, index), 0);
    EXPECT_EQ(index, 18);
    EXPECT_EQ(getDefaultsIndex('S', 1, 'S', 1, index), 0);
    EXPECT_EQ(index, 9);
    index = -1;
    // Only the row D1 with N1 exists, so N1 with D1 finds row 0.
    EXPECT_EQ(getDefaultsIndex('N', 1, 'D', 1, index), 0); // swapped D1 + N1
    EXPECT_EQ(index, 0);
    index = -1;
    // No row holds S2 with S2 in either order: the call returns 1, leaves `index` as it was and
    // shows no box.
    EXPECT_EQ(getDefaultsIndex('S', 2, 'S', 2, index), 1);
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(DefaultsTest, GettersRefuseIndexOutsideTable) {
    createFile();
    // 33 is one past the last row, the table holding rows 0 to 32.
    for (const int index : {-1, 33, 35, 1000}) {
        int channel = 7;
        EXPECT_EQ(getDefaultChannel1(index, channel), 1);
        // On a refused index the channel getters zero their output.
        EXPECT_EQ(channel, 0);
        channel = 7;
        EXPECT_EQ(getDefaultChannel2(index, channel), 1);
        EXPECT_EQ(channel, 0);
        int option = 7;
        EXPECT_EQ(getDefaultOptionByte(index, option), 1);
        char type = 'x';
        int variant = 0;
        // The same variables serve as both outputs; a refusal leaves them unchanged, so 'x'
        // survives.
        EXPECT_EQ(getDefaultType(index, type, variant, type, variant), 1);
        EXPECT_EQ(type, 'x');
    }
}

// Fields that must end up equal to those of `in` after setDefaultsItems; the voltage is compared
// exactly.
void expectUnchangedApartFromDefaults(const SensorRecord& in, const SensorRecord& out) {
    EXPECT_EQ(out.serialNumber, in.serialNumber);
    EXPECT_EQ(textOf(out.swVersion), textOf(in.swVersion));
    EXPECT_EQ(out.rs232Version, in.rs232Version);
    EXPECT_EQ(out.batteryVoltage, in.batteryVoltage);
}

TEST_F(DefaultsTest, ApplyDirectPair) {
    createFile();
    const SensorRecord in = recordWith('D', 1, 'N', 1);
    // `out` starts with a pair and channels no row has, so every checked field must have been
    // written.
    SensorRecord out = recordWith('Q', 9, 'Q', 9);
    ASSERT_EQ(showingNotices([&](Notices& n) { return setDefaultsItems(in, out, n); }), 0);
    EXPECT_EQ(out.measurement[0].type, 'D');
    EXPECT_EQ(out.measurement[0].variant, 1);
    EXPECT_EQ(out.measurement[1].type, 'N');
    EXPECT_EQ(out.measurement[1].variant, 1);
    EXPECT_EQ(out.measurement[0].channel, 16);
    EXPECT_EQ(out.measurement[1].channel, 0);
    // The row's option byte goes to the record and to both measurements.
    EXPECT_EQ(out.optionByte, 0x3C);
    EXPECT_EQ(out.measurement[0].option, 0x3C);
    EXPECT_EQ(out.measurement[1].option, 0x3C);
    expectUnchangedApartFromDefaults(in, out);
    EXPECT_TRUE(popups.popups().empty());
}

TEST_F(DefaultsTest, ApplySwappedPairTakesRowOrder) {
    createFile();
    const SensorRecord in = recordWith('R', 1, 'D', 2);
    SensorRecord out{};
    ASSERT_EQ(showingNotices([&](Notices& n) { return setDefaultsItems(in, out, n); }), 0);
    // The record takes the order of row 26, D2 before R1, not the order given in `in`.
    EXPECT_EQ(out.measurement[0].type, 'D');
    EXPECT_EQ(out.measurement[0].variant, 2);
    EXPECT_EQ(out.measurement[1].type, 'R');
    EXPECT_EQ(out.measurement[1].variant, 1);
    // Channel 15 and option 0x2C are row 26's.
    EXPECT_EQ(out.measurement[0].channel, 15);
    EXPECT_EQ(out.measurement[1].channel, 0);
    EXPECT_EQ(out.optionByte, 0x2C);
    EXPECT_EQ(out.measurement[0].option, 0x2C);
    EXPECT_EQ(out.measurement[1].option, 0x2C);
    expectUnchangedApartFromDefaults(in, out);
}

TEST_F(DefaultsTest, ApplyPairWithoutRowShowsMessageAndKeepsOutput) {
    createFile();
    const SensorRecord in = recordWith('S', 2, 'S', 2);
    const SensorRecord before = recordWith('Q', 9, 'E', 8);
    SensorRecord out = before;
    // No row matches in either order, so the call returns 1 and shows one MESSAGE box naming both
    // codes, leaving every field of `out` as it was.
    EXPECT_EQ(showingNotices([&](Notices& n) { return setDefaultsItems(in, out, n); }), 1);
    ASSERT_EQ(popups.popups().size(), 1u);
    EXPECT_EQ(popups.popups()[0].title, "MESSAGE");
    EXPECT_EQ(popups.popups()[0].text,
              "Could not find any default values for:\nType#1: S2\nType#2: S2\n");
    EXPECT_EQ(out.measurement[0].type, 'Q');
    EXPECT_EQ(out.measurement[0].variant, 9);
    EXPECT_EQ(out.measurement[0].channel, 99);
    EXPECT_EQ(out.measurement[1].type, 'E');
    EXPECT_EQ(out.measurement[1].channel, 98);
    EXPECT_EQ(out.optionByte, 0xFF);
}

TEST_F(DefaultsTest, ChannelOutsideByteRangeIsAppliedAsZero) {
    // Channel1 is edited to 300, above 255, and is applied as 0.
    writeFile(defaultsFile(), editSection(createFile(), "[DEPTH, 300M]", "Channel1 = \"16\"",
                                          "Channel1 = \"300\""));
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    SensorRecord out{};
    ASSERT_EQ(showingNotices(
                  [&](Notices& n) { return setDefaultsItems(recordWith('D', 1, 'N', 1), out, n); }),
              0);
    EXPECT_EQ(out.measurement[0].channel, 0);
}

} // namespace
