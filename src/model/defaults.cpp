/*
 * Keeps a module-wide table of default settings for each supported measurement pair. initDefaults
 * loads the pair keys of the built-in list into the table, then readDefaultsFile writes
 * defaults.ini from the built-in values when the file is missing or empty, and reads every row's
 * settings back from it by section name. The getters answer by row index: getDefaultsIndex finds a
 * pair in either order, and the channel and option getters turn the stored words into numbers and
 * option bits. setDefaultsItems chains these getters to apply a pair's defaults to a sensor
 * record. initDefaults must run first; until then the row count is 0, so every index is rejected.
 */
#include "model/defaults.h"

#include "reporting/errorrecord.h"
#include "settings/atomicfile.h"
#include "settings/datafolder.h"
#include "settings/inifile.h"
#include "settings/setup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Only the first sensorDefaultsCount rows are in use: 33 after initDefaults, out of a capacity of
// kDefaultsCapacity (36). Every getter reads from this table.
SensorDefaultTable sensorDefaults{};
int sensorDefaultsCount = 0;

constexpr std::string_view kNotAvailable = "N/A";

// The built-in settings of one measurement pair, as a new defaults file
// receives them. Every pair also gets "LedAtStart" = "YES" and
// "LedControl" = "LED_STARTUP_ONLY".
struct BuiltInDefault {
    char type1;
    std::uint8_t variant1;
    char type2;
    std::uint8_t variant2;
    std::string_view channel1;
    std::string_view channel2;
    std::string_view pingControl;
    std::string_view updateRate;
    std::string_view code;
    std::string_view number;
    std::string_view powerSave;
};

constexpr std::string_view NA = kNotAvailable;
constexpr std::string_view PING_ALWAYS = "PING_ALWAYS";
constexpr std::string_view PING_DEPTH = "PING_DEPTH_LARGER_2M";

// The order of this list fixes the row order, and therefore the indexes that getDefaultsIndex
// returns and the order in which sections are written. Lookups take the first matching pair.
constexpr std::array<BuiltInDefault, 33> kBuiltInDefaults{{
    {DEPTH, 1, NONE, 1, "16", NA, PING_DEPTH, "FAST", NA, NA, NA},
    {DEPTH, 2, NONE, 1, "12", NA, PING_DEPTH, "FAST", NA, NA, NA},
    {DEPTH, 3, NONE, 1, "10", NA, PING_DEPTH, "FAST", NA, NA, NA},
    {TEMPERATURE, 1, NONE, 1, "8", NA, PING_ALWAYS, "NORMAL", NA, NA, NA},
    {CATCH, 1, NONE, 1, "4", NA, PING_ALWAYS, "NORMAL", NA, NA, NA},
    {CATCH_KD318, 1, NONE, 1, "1", NA, PING_ALWAYS, "NORMAL", NA, NA, NA},
    {BOTTOM_CONTACT, 1, NONE, 1, "6", NA, PING_ALWAYS, "NORMAL", NA, NA, NA},
    {SPREAD, 1, NONE, 1, "2", NA, PING_ALWAYS, "NORMAL", "1", NA, NA},
    {SPREAD, 2, NONE, 1, "2", NA, PING_ALWAYS, "NORMAL", "1", NA, NA},
    {SPREAD, 1, SPREAD, 1, "2", "7", PING_ALWAYS, "NORMAL", "1", NA, NA},
    {GEOMETRY, 1, GEOMETRY, 1, "1", "3", PING_ALWAYS, "NORMAL", "1", NA, NA},
    {GEOMETRY, 2, GEOMETRY, 2, "1", "3", PING_ALWAYS, "NORMAL", "1", NA, NA},
    {GEOMETRY, 3, NONE, 1, "1", NA, PING_ALWAYS, "NORMAL", "1", NA, NA},
    {REMOTE, 1, NONE, 1, NA, NA, NA, NA, NA, "1", "YES"},
    {REMOTE, 2, NONE, 1, NA, NA, NA, NA, NA, "1", "YES"},
    {HEIGHT, 1, NONE, 1, "14", NA, PING_ALWAYS, "NORMAL", NA, NA, NA},
    {HEIGHT_SE, 1, NONE, 1, "14", NA, PING_ALWAYS, "NORMAL", "1", NA, NA},
    {SPREAD, 1, DEPTH, 1, "2", "16", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 1, DEPTH, 2, "2", "12", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 1, DEPTH, 3, "2", "10", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 1, TEMPERATURE, 1, "2", "8", PING_ALWAYS, "NORMAL", "1", NA, NA},
    {SPREAD, 2, DEPTH, 1, "2", "16", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 2, DEPTH, 2, "2", "12", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 2, DEPTH, 3, "2", "10", PING_DEPTH, "NORMAL", "1", NA, NA},
    {SPREAD, 2, TEMPERATURE, 1, "2", "8", PING_ALWAYS, "NORMAL", "1", NA, NA},
    {DEPTH, 1, REMOTE, 1, "11", NA, PING_DEPTH, "NORMAL", NA, "1", "YES"},
    {DEPTH, 2, REMOTE, 1, "15", NA, PING_DEPTH, "NORMAL", NA, "1", "YES"},
    {DEPTH, 3, REMOTE, 1, "13", NA, PING_DEPTH, "NORMAL", NA, "1", "YES"},
    {TEMPERATURE, 1, REMOTE, 1, "8", NA, PING_ALWAYS, "NORMAL", NA, "1", "YES"},
    {HEIGHT, 1, DEPTH, 1, "14", "3", PING_DEPTH, "FAST", "1", NA, NA},
    {HEIGHT, 1, DEPTH, 2, "14", "9", PING_DEPTH, "FAST", "1", NA, NA},
    {HEIGHT, 1, DEPTH, 3, "14", "1", PING_DEPTH, "NORMAL", "1", NA, NA},
    {HEIGHT, 1, TEMPERATURE, 1, "14", "8", PING_ALWAYS, "NORMAL", "1", NA, NA},
}};

// Section names are built from these words. Changing a word renames the section, so an existing
// file no longer has it and readDefaultsFile stops with a missing-section error.
struct TypeWords {
    char type;
    std::string_view typeWord;
    std::array<std::string_view, 3> variantWords; // variants 1 to 3; empty = none
};

// ANGLE and VELOCITY have words but no built-in row, so they never get a section.
constexpr std::array<TypeWords, 13> kTypeWords{{
    {DEPTH, "DEPTH", {"300M", "600M", "1000M"}},
    {TEMPERATURE, "TEMPERATURE", {"STD", "", ""}},
    {CATCH, "CATCH RV52", {"STD", "", ""}},
    {BOTTOM_CONTACT, "BOTTOM CONTACT", {"STD", "", ""}},
    {CATCH_KD318, "CATCH KD318", {"STD", "", ""}},
    {SPREAD, "SPREAD", {"STD", "EXT", ""}},
    {GEOMETRY, "GEOMETRY", {"STD", "EXT", "DF"}},
    {REMOTE, "REMOTE", {"STD", "VIMBO", ""}},
    {HEIGHT, "HEIGHT", {"STD", "", ""}},
    {HEIGHT_SE, "HEIGHT S.E.", {"STD", "", ""}},
    {ANGLE, "ANGLE", {"CURRENT", "", ""}},
    {VELOCITY, "VELOCITY", {"CURRENT", "", ""}},
    {NONE, "NONE", {"STD", "", ""}},
}};

struct OptionWord {
    std::string_view word;
    int bits;
};

// Each key's word maps to bits that getDefaultOptionByte ORs into one option byte. LED control
// uses the low two bits, LedAtStart uses 0x08 and ping control uses 0x04.
constexpr std::array<OptionWord, 4> kLedControlWords{{{"LED_STARTUP_ONLY", 0x00},
                                                      {"LED_ALL_PING", 0x01},
                                                      {"LED_DEPTH_LESS_2M", 0x02},
                                                      {"LED_ALWAYS", 0x03}}};
constexpr std::array<OptionWord, 2> kLedAtStartWords{{{"YES", 0x08}, {"NO", 0x00}}};
constexpr std::array<OptionWord, 2> kPingControlWords{
    {{"PING_ALWAYS", 0x00}, {"PING_DEPTH_LARGER_2M", 0x04}}};
// The update-rate bits 0x10 to 0x30 and the power-save bit 0x30 fall in the same bits, and so do
// the code bits and the number bits.
constexpr std::array<OptionWord, 3> kUpdateRateWords{
    {{"FAST", 0x30}, {"NORMAL", 0x20}, {"SLOW", 0x10}}};
constexpr std::array<OptionWord, 2> kCodeWords{{{"1", 0x00}, {"2", 0x40}}};
constexpr std::array<OptionWord, 4> kNumberWords{
    {{"1", 0x00}, {"2", 0x40}, {"3", 0x80}, {"4", 0xC0}}};
constexpr std::array<OptionWord, 2> kPowerSaveWords{{{"YES", 0x00}, {"NO", 0x30}}};

// Words are compared exactly; an unknown word (and "N/A") adds nothing.
template <std::size_t N>
int optionBits(const std::array<OptionWord, N>& words, std::string_view word) {
    // Returns the bits of the first matching word.
    for (const auto& entry : words) {
        if (entry.word == word) {
            return entry.bits;
        }
    }
    return 0;
}

// The keys of a section in the order they are written, with the row field
// each one is kept in.
template <typename Visit> void forEachSetting(SensorDefault& row, Visit visit) {
    // The size passed to visit is the field's capacity. Reading uses it as the buffer size and
    // writing uses it as the bound of strnlen.
    visit("Channel1", row.channel1.data(), row.channel1.size());
    visit("Channel2", row.channel2.data(), row.channel2.size());
    visit("LedAtStart", row.ledAtStart.data(), row.ledAtStart.size());
    visit("LedControl", row.ledControl.data(), row.ledControl.size());
    visit("PingControl", row.pingControl.data(), row.pingControl.size());
    visit("UpdateRate", row.updateRate.data(), row.updateRate.size());
    visit("Code", row.code.data(), row.code.size());
    visit("Number", row.number.data(), row.number.size());
    visit("PowerSave", row.powerSave.data(), row.powerSave.size());
}

// Matches the pair only in its stored order, not swapped, and returns nullptr for a pair without a
// built-in row.
const BuiltInDefault* findBuiltIn(const SensorDefault& row) {
    for (const auto& entry : kBuiltInDefaults) {
        if (entry.type1 == row.type1 && entry.variant1 == row.variant1 &&
            entry.type2 == row.type2 && entry.variant2 == row.variant2) {
            return &entry;
        }
    }
    return nullptr;
}

// The row's words must already be set by setRowWords. For example, DEPTH 2 with NONE gives "DEPTH,
// 600M", and SPREAD 1 with DEPTH 1 gives "SPREAD, STD AND DEPTH, 300M".
std::string sectionName(const SensorDefault& row) {
    std::string name =
        std::string(textOf(row.typeName1)) + ", " + std::string(textOf(row.variantName1));
    if (row.type2 != NONE) {
        name += " AND " + std::string(textOf(row.typeName2)) + ", " +
                std::string(textOf(row.variantName2));
    }
    return name;
}

std::string pairText(char type1, int variant1, char type2, int variant2) {
    return "Type#1: " + std::string(1, type1) + std::to_string(variant1) +
           "\nType#2: " + std::string(1, type2) + std::to_string(variant2) + "\n";
}

std::string sensorPairText(char type1, int variant1, char type2, int variant2) {
    return "Sensor #1: " + std::string(1, type1) + std::to_string(variant1) +
           "\nSensor #2: " + std::string(1, type2) + std::to_string(variant2) + "\n";
}

// Sets the type and variant words of both measurements of a row.
int setRowWords(SensorDefault& row) {
    // Both lookups must succeed before anything is written, so on failure the row keeps its old
    // words and 1 is returned.
    std::string type1;
    std::string variant1;
    std::string type2;
    std::string variant2;
    if (getDefaultsTypeName(row.type1, row.variant1, type1, variant1) != 0 ||
        getDefaultsTypeName(row.type2, row.variant2, type2, variant2) != 0) {
        return 1;
    }
    setText(row.typeName1, type1);
    setText(row.variantName1, variant1);
    setText(row.typeName2, type2);
    setText(row.variantName2, variant2);
    return 0;
}

// Fills every row with the built-in settings of its pair.
void fillBuiltInDefaults(SensorDefaultTable& table, Notices& notices) {
    // A row without a built-in entry or without words gets two notices and is skipped with its
    // settings unchanged.
    for (int i = 0; i < sensorDefaultsCount; ++i) {
        SensorDefault& row = table[static_cast<std::size_t>(i)];
        const BuiltInDefault* builtIn = findBuiltIn(row);
        if (builtIn == nullptr || setRowWords(row) != 0) {
            notices.push_back(
                {"CRITICAL ERROR", "Create default ini file structure failure\r\n\r\n"});
            notices.push_back(
                {"INFO ERROR", sensorPairText(row.type1, row.variant1, row.type2, row.variant2)});
            continue;
        }
        setText(row.channel1, builtIn->channel1);
        setText(row.channel2, builtIn->channel2);
        // LedControl and LedAtStart are the same for every pair and are not part of the built-in
        // list.
        setText(row.ledControl, "LED_STARTUP_ONLY");
        setText(row.pingControl, builtIn->pingControl);
        setText(row.updateRate, builtIn->updateRate);
        setText(row.ledAtStart, "YES");
        setText(row.number, builtIn->number);
        setText(row.code, builtIn->code);
        setText(row.powerSave, builtIn->powerSave);
    }
}

// No index is valid before initDefaults has set the count.
bool rowIndexValid(int index) {
    return index >= 0 && index < sensorDefaultsCount;
}

const SensorDefault& row(int index) {
    return sensorDefaults[static_cast<std::size_t>(index)];
}

// The decimal value of a channel text as atoi reads it: leading blanks, an
// optional sign and the digits that follow; 0 when there are none.
int channelValue(std::string_view text) {
    // For example, "  -12x" gives -12, and "N/A" or an empty text gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0'); // at most four digits fit the field
    }
    return negative ? -value : value;
}

// A channel that a measurement cannot hold (negative or above 255) is
// applied as 0 rather than wrapped into some other channel.
std::uint8_t channelByte(int channel) {
    // For example, 16 gives 16, while 300 and -1 both give 0.
    return (channel >= 0 && channel <= 255) ? static_cast<std::uint8_t>(channel) : 0;
}

// A missing file is written from the built-in table, and so is an empty one:
// a crash while an earlier version wrote the file could leave it so.
bool mustBeWritten(const fs::path& file) {
    std::error_code ec;
    // symlink_status makes a dangling link count as present, not as missing.
    if (fs::symlink_status(file, ec).type() == fs::file_type::not_found) {
        return true;
    }
    // If the size cannot be read, file_size reports a nonzero error value, so such a file is not
    // rewritten.
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) == 0;
}

void noteMissing(std::string_view what, const SensorRecord& record, Notices& notices) {
    const std::string pair = pairText(record.measurement[0].type, record.measurement[0].variant,
                                      record.measurement[1].type, record.measurement[1].variant);
    notices.push_back(
        {"MESSAGE", "Could not find any " + std::string(what) + " for:\n" + pair + "\n"});
}

} // namespace

int initDefaults(Notices& notices) {
    // A leftover that cannot be removed stands in no later write's way.
    removeDataFolderLeftovers(setupDataFolder());
    const fs::path path = setupDataFolder() / kDefaultsFileName;
    // Resetting the count means that a repeated call rebuilds the rows instead of appending past
    // them.
    sensorDefaultsCount = 0;
    for (const auto& entry : kBuiltInDefaults) {
        SensorDefault& row = sensorDefaults[static_cast<std::size_t>(sensorDefaultsCount++)];
        // Only the pair keys come from the built-in list; all texts are cleared here and filled
        // from the file.
        row = SensorDefault{};
        row.type1 = entry.type1;
        row.variant1 = entry.variant1;
        row.type2 = entry.type2;
        row.variant2 = entry.variant2;
    }
    // Any nonzero result from the read collapses to 1.
    return readDefaultsFile(path.string(), sensorDefaults, notices) != 0 ? 1 : 0;
}

int getDefaultsListSize() {
    return sensorDefaultsCount;
}

int readDefaultsFile(std::string_view path, SensorDefaultTable& table, Notices& notices) {
    const fs::path file{std::string(path)};
    // After writing, the file is still read back from disk, so the table always holds what the
    // file says.
    if (mustBeWritten(file)) {
        fillBuiltInDefaults(table, notices);
        writeDefaultsFile(path, table, notices);
    }
    IniHandle ini = Ini_New(1);
    Ini_ReadFromFile(ini.get(), file.string());
    for (int i = 0; i < sensorDefaultsCount; ++i) {
        SensorDefault& entry = table[static_cast<std::size_t>(i)];
        // Reading stops at the first row that fails. Rows after it keep their cleared texts, and
        // rows before it are already filled.
        if (setRowWords(entry) != 0) {
            return 1;
        }
        const std::string section = sectionName(entry);
        // Only a return of exactly 1 counts as the section existing.
        if (Ini_SectionExists(ini.get(), section) != 1) {
            return errorReport(1, {ERROR_GROUP_STRINGS_DEFAULTS, 3, 1, 0, "readDefaultsFile()",
                                   "Can not find section in default ini file",
                                   "Missing section: " + section});
        }
        forEachSetting(entry, [&](std::string_view key, char* field, std::size_t size) {
            // A key that cannot be read is stored as "N/A". The channel and option getters turn
            // that into 0, and writing leaves the key out.
            if (Ini_GetStringIntoBuffer(ini.get(), section, key, field, size) != 1) {
                std::snprintf(field, size, "%s", kNotAvailable.data());
            }
        });
    }
    return 0;
}

void writeDefaultsFile(std::string_view path, SensorDefaultTable& table, Notices& notices) {
    const fs::path folder = setupDataFolder();
    // If the data folder cannot be created, the sections are still built and noticed, but nothing
    // is written.
    const bool folderMade = createFolders(folder) == 0;
    IniHandle ini = Ini_New(1);
    for (int i = 0; i < sensorDefaultsCount; ++i) {
        SensorDefault& entry = table[static_cast<std::size_t>(i)];
        const std::string section = sectionName(entry);
        forEachSetting(entry, [&](std::string_view key, char* field, std::size_t size) {
            const std::string_view value(field, strnlen(field, size));
            // Keys holding "N/A" are left out of the file, and a later read turns the missing key
            // back into "N/A".
            if (value != kNotAvailable) {
                Ini_PutString(ini.get(), section, key, value);
            }
        });
        notices.push_back({"Debug, writeDefaultsFile()",
                           "Section name: " + section + "\nIndex: " + std::to_string(i) + "\n"});
    }
    // A file that could not be written is reported by the reading that follows.
    const fs::path name = fs::path(std::string(path)).filename();
    if (folderMade) {
        Ini_WriteToFile(ini.get(), (folder / name).string());
    }
}

int getDefaultsIndex(char type1, int variant1, char type2, int variant2, int& index) {
    // The exact order is searched first. Only if no row matches is the swapped order tried; for
    // example, DEPTH 1 with SPREAD 1 finds the SPREAD 1 with DEPTH 1 row. When neither search
    // matches, index is left untouched and 1 is returned.
    for (int i = 0; i < sensorDefaultsCount; ++i) {
        const SensorDefault& r = row(i);
        if (r.type1 == type1 && r.variant1 == variant1 && r.type2 == type2 &&
            r.variant2 == variant2) {
            index = i;
            return 0;
        }
    }
    for (int i = 0; i < sensorDefaultsCount; ++i) {
        const SensorDefault& r = row(i);
        if (r.type2 == type1 && r.variant2 == variant1 && r.type1 == type2 &&
            r.variant1 == variant2) {
            index = i;
            return 0;
        }
    }
    return 1;
}

int getDefaultsTypeName(char type, int variant, std::string& typeName, std::string& variantName) {
    for (const auto& words : kTypeWords) {
        // A variant outside 1 to 3 skips every entry, so the call ends in the error report.
        if (words.type != type || variant < 1 || variant > 3) {
            continue;
        }
        const std::string_view variantWord =
            words.variantWords[static_cast<std::size_t>(variant - 1)];
        // A known type with no word for the variant (for example TEMPERATURE 2) stops the search
        // at once and reports an error. On any failure the output strings are left unchanged.
        if (variantWord.empty()) {
            break;
        }
        typeName = words.typeWord;
        variantName = variantWord;
        return 0;
    }
    return errorReport(1, {ERROR_GROUP_STRINGS_DEFAULTS, 2, 1, 0, "readDefaultsFile()",
                           "Can not find type and variant names", ""});
}

int getDefaultType(int index, char& type1, int& variant1, char& type2, int& variant2) {
    if (!rowIndexValid(index)) {
        return 1;
    }
    const SensorDefault& r = row(index);
    type1 = r.type1;
    variant1 = r.variant1;
    type2 = r.type2;
    variant2 = r.variant2;
    return 0;
}

int getDefaultChannel1(int index, int& channel) {
    // An invalid index gives channel 0 and returns 1.
    channel = rowIndexValid(index) ? channelValue(textOf(row(index).channel1)) : 0;
    return rowIndexValid(index) ? 0 : 1;
}

int getDefaultChannel2(int index, int& channel) {
    channel = rowIndexValid(index) ? channelValue(textOf(row(index).channel2)) : 0;
    return rowIndexValid(index) ? 0 : 1;
}

int getDefaultOptionByte(int index, int& option) {
    if (!rowIndexValid(index)) {
        option = 0;
        return 1;
    }
    const SensorDefault& r = row(index);
    // For example, the DEPTH 1 row: startup-only 0, LedAtStart YES 0x08, PING_DEPTH_LARGER_2M
    // 0x04, FAST 0x30, and code, number and power save N/A 0, which together make 0x3C.
    option = optionBits(kLedControlWords, textOf(r.ledControl)) |
             optionBits(kLedAtStartWords, textOf(r.ledAtStart)) |
             optionBits(kPingControlWords, textOf(r.pingControl)) |
             optionBits(kUpdateRateWords, textOf(r.updateRate)) |
             optionBits(kCodeWords, textOf(r.code)) | optionBits(kNumberWords, textOf(r.number)) |
             optionBits(kPowerSaveWords, textOf(r.powerSave));
    return 0;
}

int setDefaultsItems(SensorRecord record, SensorRecord& result, Notices& notices) {
    const auto& m1 = record.measurement[0];
    const auto& m2 = record.measurement[1];
    int index = 0;
    // result is written only at the end, so every failure leaves it as it was.
    if (getDefaultsIndex(m1.type, m1.variant, m2.type, m2.variant, index) != 0) {
        notices.push_back({"MESSAGE", "Could not find any default values for:\n" +
                                          pairText(m1.type, m1.variant, m2.type, m2.variant)});
        return 1;
    }
    SensorRecord applied = record;
    auto& a1 = applied.measurement[0];
    auto& a2 = applied.measurement[1];
    int variant1 = 0;
    int variant2 = 0;
    // Types and variants are taken from the row. A pair found in swapped order therefore comes
    // back in the row's order, while the record's other fields stay where they were.
    if (getDefaultType(index, a1.type, variant1, a2.type, variant2) != 0) {
        return 1;
    }
    // The table's variants (1 to 3) fit the byte unchanged.
    a1.variant = static_cast<std::uint8_t>(variant1);
    a2.variant = static_cast<std::uint8_t>(variant2);
    int channel1 = 0;
    int channel2 = 0;
    int option = 0;
    if (getDefaultChannel1(index, channel1) != 0) {
        noteMissing("channel#1", record, notices);
        return 1;
    }
    if (getDefaultChannel2(index, channel2) != 0) {
        noteMissing("channel#2", record, notices);
        return 1;
    }
    if (getDefaultOptionByte(index, option) != 0) {
        noteMissing("option byte", record, notices);
        return 1;
    }
    a1.channel = channelByte(channel1);
    a2.channel = channelByte(channel2);
    // The same option byte goes to the record and to both measurements.
    applied.optionByte = static_cast<std::uint8_t>(option);
    a1.option = static_cast<std::uint8_t>(option);
    a2.option = static_cast<std::uint8_t>(option);
    result = applied;
    return 0;
}

// Returns the whole array, including the unused rows past getDefaultsListSize().
const SensorDefaultTable& defaultsTable() {
    return sensorDefaults;
}
