// Seeded random changes through qb-sensor's change rules. A simulated sensor
// of a random generation, types, channels and option byte is read through the
// program's decoder; one named change goes through applySettings and the
// program's sentence builder, and the sentence is applied to the simulated
// sensor. What the change does not touch must go out as read and what it asks
// must read back, judged by the protocol's bits as written down here.
// Every failure names its seed and case; DIZ_SEED=<seed> runs the same cases.
#include "cli/changes.h"
#include "cli/session.h"
#include "link/comlink.h"
#include "model/configrules.h"
#include "model/profiles.h"
#include "model/verify.h"
#include "protocol/sentences.h"
#include "reporting/popups.h"

#include "qbsim.h"
#include "simsentence.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Used when DIZ_SEED is unset or empty. Each case seeds its own generator from this seed, its
// profile and its index, so a single case replays the same however many others run.
constexpr std::uint32_t kDefaultSeed = 52;
// Cases for each of the three profiles, so a full run tries 30000 changes.
constexpr int kCasesPerProfile = 10000;
// Of the sensors generated, at least this share must be readable and have a screen.
constexpr double kLeastShareRun = 0.6;

// Option byte bit groups.
constexpr std::uint8_t kLedBits = 0x03;
constexpr std::uint8_t kPingBit = 0x04;
constexpr std::uint8_t kShowBit = 0x08;
// The same two bits hold the update rate (0x10 slow, 0x20 normal, 0x30 fast) and the listening
// mode (0x30 dual), as the key table below programs them.
constexpr std::uint8_t kSpeedBits = 0x30;
// Remote, Vimbo and Number all program these top two bits. For Number, 0x00, 0x40, 0x80 and 0xC0
// stand for 1 to 4, and expectRing derives the number as (bits >> 6) + 1.
constexpr std::uint8_t kRemoteBits = 0xC0;
// All that a generation-2 sentence carries of the option byte; its update
// rate travels in the type code letter.
constexpr std::uint8_t kGeneration2OptionBits = 0x0F;
// A generation-3 twin spread sensor (and a symmetry sensor, which reports
// itself as one) always has bit 7 set.
constexpr std::uint8_t kGeneration3PairBit = 0x80;

// Indexed by the profile number, so the code relies on PROFILE_USER, PROFILE_DISTRIBUTOR and
// PROFILE_FACTORY being 0, 1 and 2 in that order.
constexpr std::array<std::string_view, 3> kProfileNames{"user", "distributor", "factory"};

// Decides how a value is made up and checked: Measure takes a type code from the screen, Channel a
// number, and Ring a named value from the key's table.
enum class Kind { Measure, Channel, Ring };

// A ring value by name: the value the ring holds and the option bits it
// programs ("1 and 3" is remote code 1 for both channels of a pair).
struct NamedValue {
    std::string_view name;
    // The value as the ring holds it, and the value hexName prints for the "0x41" form of the
    // name.
    std::uint8_t value = 0;
    // What lands in the option byte under the key's mask. It can differ from the value: "2-and-4"
    // has value 0x41 but programs only 0x40.
    std::uint8_t bits = 0;
};

// One change rule. The name goes to applySettings as given, item indexes the screen's items, and
// mask tells expectRing which option bits the change replaces. Under the user profile, a key with
// userMayChange false must leave the sensor as read. Only the first valueCount entries of values
// are used.
struct Key {
    std::string_view name;
    int item;
    Kind kind;
    std::uint8_t mask;
    bool userMayChange;
    int valueCount;
    std::array<NamedValue, 4> values;
};

// Measure and channel keys carry no named values; their values come from the screen's ring or
// range instead.
constexpr std::array<Key, 12> kKeys{{
    {"measure1", GUI_MEASURE_1, Kind::Measure, 0, false, 0, {}},
    {"measure2", GUI_MEASURE_2, Kind::Measure, 0, false, 0, {}},
    {"channel1", GUI_CHANNEL_1, Kind::Channel, 0, true, 0, {}},
    {"channel2", GUI_CHANNEL_2, Kind::Channel, 0, true, 0, {}},
    {"update",
     GUI_UPDATE_RATE,
     Kind::Ring,
     kSpeedBits,
     true,
     3,
     {{{"fast", 0x30, 0x30}, {"normal", 0x20, 0x20}, {"slow", 0x10, 0x10}}}},
    {"show-channel",
     GUI_SHOW_CHANNEL,
     Kind::Ring,
     kShowBit,
     false,
     2,
     {{{"enable", 0x08, 0x08}, {"disable", 0x00, 0x00}}}},
    {"led",
     GUI_LED_CONTROL,
     Kind::Ring,
     kLedBits,
     false,
     4,
     {{{"startup-only", 0, 0}, {"only-when-pinging", 1, 1}, {"depth-2m", 2, 2}, {"always", 3, 3}}}},
    {"ping",
     GUI_PING_CONTROL,
     Kind::Ring,
     kPingBit,
     false,
     2,
     {{{"always", 0x00, 0x00}, {"depth-2m", 0x04, 0x04}}}},
    {"remote",
     GUI_REMOTE,
     Kind::Ring,
     kRemoteBits,
     true,
     4,
     {{{"1", 0x00, 0x00}, {"2", 0x40, 0x40}, {"1-and-3", 0x01, 0x00}, {"2-and-4", 0x41, 0x40}}}},
    {"vimbo",
     GUI_VIMBO,
     Kind::Ring,
     kRemoteBits,
     true,
     4,
     {{{"1", 0x00, 0x00}, {"2", 0x40, 0x40}, {"1-and-3", 0x01, 0x00}, {"2-and-4", 0x41, 0x40}}}},
    {"number",
     GUI_NUMBER,
     Kind::Ring,
     kRemoteBits,
     true,
     4,
     {{{"1", 0x00, 0x00}, {"2", 0x40, 0x40}, {"3", 0x80, 0x80}, {"4", 0xC0, 0xC0}}}},
    {"listening",
     GUI_LISTENING_MODE,
     Kind::Ring,
     kSpeedBits,
     false,
     2,
     {{{"single", 0x00, 0x00}, {"dual", 0x30, 0x30}}}},
}};

// Generation-2 code letters: the measurement and the update rate they stand for.
struct Generation2Code {
    char code;
    std::string_view type;
    // The update rate in the same positions as kSpeedBits, so it can be compared with a ring's
    // bits directly.
    std::uint8_t speed;
};
// C1 and B1 each appear at three rates, so generation2CodeFor can find a letter for them at any
// rate. The other types appear at one rate only, and any other rate gives '?'.
constexpr std::array<Generation2Code, 11> kGeneration2Codes{{
    {'D', "D1", 0x30},
    {'E', "D2", 0x30},
    {'X', "D3", 0x30},
    {'T', "T1", 0x30},
    {'F', "C1", 0x30},
    {'C', "C1", 0x20},
    {'P', "C1", 0x10},
    {'L', "B1", 0x30},
    {'B', "B1", 0x20},
    {'K', "B1", 0x10},
    {'W', "W1", 0x20},
}};

// Generation-3 code letters: the two measurements they stand for.
struct Generation3Code {
    char code;
    std::string_view first;
    std::string_view second;
};
// Rows whose second type is N1 carry one measurement. The letters in kTwoChannelCodes carry two,
// each with its own channel.
constexpr std::array<Generation3Code, 15> kGeneration3Codes{{
    {'B', "B1", "N1"},
    {'C', "C1", "N1"},
    {'D', "D1", "N1"},
    {'E', "D2", "N1"},
    {'X', "D3", "N1"},
    {'T', "T1", "N1"},
    {'W', "W1", "N1"},
    {'S', "S1", "N1"},
    {'R', "R1", "N1"},
    {'H', "H1", "N1"},
    {'U', "S1", "S1"},
    {'M', "S2", "D2"},
    {'J', "H1", "D1"},
    {'K', "H1", "D2"},
    {'L', "H1", "D3"},
}};
// Drives both whether a generated generation-3 sensor gets a second channel and whether its
// programming sentence has the extra field.
constexpr std::string_view kTwoChannelCodes = "UMJKL";
// A 'U' sensor with this software version is reported by typesOf as X1+X1 instead of its table
// row.
constexpr std::string_view kSymmetryVersion = "SYM_1";

// The type codes a generation-4 sensor may report.
constexpr std::array<std::string_view, 18> kGeneration4Types{
    "D1", "D2", "D3", "T1", "C1", "B1", "W1", "S1", "S2",
    "R1", "H1", "X1", "X2", "X3", "R2", "E1", "V1", "P1",
};

// Software versions that make the screen rules tell hardware makes apart.
constexpr std::array<std::string_view, 4> kGeneration3HardwareVersions{"0.03", "0.05", "0.70",
                                                                       "SYM_1"};

// Meant to match no ring name. Run treats the acceptance of one of these by a ring key as a
// finding.
constexpr std::array<std::string_view, 5> kJunkNames{"sometimes", "fastest", "x9", "0x99", "-"};
constexpr std::array<std::string_view, 5> kJunkCodes{"Z9", "DD", "1D", "none", "D"};
constexpr std::array<std::string_view, 4> kJunkChannels{"x", "-1", "1.5", "1e1"};

// ---------------------------------------------------------------------------
// Random choices

int between(std::mt19937& rng, int low, int high) {
    // Both ends are inclusive, so between(rng, 1, 4) yields 1, 2, 3 or 4 with equal chance.
    return std::uniform_int_distribution<int>(low, high)(rng);
}

bool chance(std::mt19937& rng, int percent) {
    // Percent 0 never comes true and 100 always does, since the roll is 1 to 100.
    return between(rng, 1, 100) <= percent;
}

template <typename T, std::size_t N> const T& pick(std::mt19937& rng, const std::array<T, N>& a) {
    return a[static_cast<std::size_t>(between(rng, 0, static_cast<int>(N) - 1))];
}

int randomChannel(std::mt19937& rng) {
    // Mostly an ordinary channel from 1 to 30. One case in seven gives an edge value meant to
    // probe the screen's range checks.
    if (chance(rng, 85)) {
        return between(rng, 1, 30);
    }
    constexpr std::array<int, 5> kOdd{0, 31, 45, 99, 255};
    return pick(rng, kOdd);
}

std::uint8_t randomByte(std::mt19937& rng) {
    return static_cast<std::uint8_t>(between(rng, 0, 255));
}

void setOption(qbsim::SensorState& s, std::uint8_t option) {
    // Both measurements share one option byte. expectRing and checkUnofferedBits read only
    // m[0].option, so both copies must stay equal.
    s.m[0].option = option;
    s.m[1].option = option;
}

qbsim::Measure measureOf(std::string_view code, int channel, std::uint8_t option) {
    // Splits a two-character code, so "D2" becomes type 'D', variant 2. The code must have at
    // least two characters.
    return {code[0], code[1] - '0', channel, option};
}

std::string codeOf(const qbsim::Measure& m) {
    // The inverse of measureOf: type 'D' with variant 2 gives "D2".
    return std::string(1, m.type) + std::to_string(m.variant);
}

qbsim::SensorState generation2Sensor(std::mt19937& rng) {
    // Only the code letter, version, first channel and option are random; all else stays as
    // defaultState gives it.
    qbsim::SensorState s = qbsim::defaultState(2);
    s.code = pick(rng, kGeneration2Codes).code;
    s.swVersion = chance(rng, 20) ? "2.04" : "2.10";
    // A 'W' sensor mostly gets a channel from 1 to 4; otherwise any random channel.
    s.m[0].channel = s.code == 'W' && chance(rng, 80) ? between(rng, 1, 4) : randomChannel(rng);
    // Kept to the low four bits, since a generation-2 sentence carries no more of the option byte.
    setOption(s, static_cast<std::uint8_t>(randomByte(rng) & kGeneration2OptionBits));
    return s;
}

qbsim::SensorState generation3Sensor(std::mt19937& rng) {
    qbsim::SensorState s = qbsim::defaultState(3);
    s.code = pick(rng, kGeneration3Codes).code;
    // Seven in ten get "1.10"; the rest get one of the versions the screen rules treat apart.
    s.swVersion = chance(rng, 70) ? "1.10" : std::string(pick(rng, kGeneration3HardwareVersions));
    s.m[0].channel = s.code == 'W' && chance(rng, 80) ? between(rng, 1, 4) : randomChannel(rng);
    // Only a two-channel letter gets a second channel; the rest keep 0.
    s.m[1].channel =
        kTwoChannelCodes.find(s.code) != std::string_view::npos ? randomChannel(rng) : 0;
    std::uint8_t option = randomByte(rng);
    if (s.code == 'U') {
        // Follows the protocol rule above: a 'U' sensor always reports the pair bit.
        option |= kGeneration3PairBit;
    }
    setOption(s, option);
    return s;
}

// The function list: the sensor's own measurements and a few others.
std::vector<std::string> randomFunctions(std::mt19937& rng, const qbsim::SensorState& s) {
    std::vector<std::string> list;
    const auto add = [&list](const std::string& code) {
        // N1 stands for no measurement and never enters the list. A repeated code is added once.
        if (code != "N1" && std::find(list.begin(), list.end(), code) == list.end()) {
            list.push_back(code);
        }
    };
    add(codeOf(s.m[0]));
    add(codeOf(s.m[1]));
    for (int extra = between(rng, 0, 5); extra > 0; --extra) {
        add(std::string(pick(rng, kGeneration4Types)));
    }
    // Shuffled so the sensor's own measurements are not always first in the list.
    std::shuffle(list.begin(), list.end(), rng);
    // Empty only when both measurements are N1 and no extra code was added; D1 then fills the
    // list.
    if (list.empty()) {
        list.emplace_back("D1");
    }
    return list;
}

qbsim::SensorState generation4Sensor(std::mt19937& rng) {
    qbsim::SensorState s = qbsim::defaultState(4);
    const std::uint8_t option = randomByte(rng);
    // The first slot is rarely empty (5%); the second slot is empty in 40% of sensors.
    const std::string_view first = chance(rng, 5) ? "N1" : pick(rng, kGeneration4Types);
    const std::string_view second = chance(rng, 40) ? "N1" : pick(rng, kGeneration4Types);
    const int channel1 = first == "W1" && chance(rng, 80) ? between(rng, 1, 4) : randomChannel(rng);
    s.m[0] = measureOf(first, channel1, option);
    s.m[1] = measureOf(second, randomChannel(rng), option);
    s.functions = randomFunctions(rng, s);
    return s;
}

qbsim::SensorState randomSensor(std::mt19937& rng) {
    // A roll of 3 or 4 gives generation 4, so half the sensors are generation 4 and a quarter each
    // are generations 2 and 3.
    switch (between(rng, 1, 4)) {
    case 1:
        return generation2Sensor(rng);
    case 2:
        return generation3Sensor(rng);
    default:
        return generation4Sensor(rng);
    }
}

// ---------------------------------------------------------------------------
// The sensor as the program reads it

std::optional<SensorRecord> readByProgram(const qbsim::SensorState& s) {
    // The program decodes the same framed status sentence the simulated sensor would send.
    const std::string answer = qbsim::frameSentence(qbsim::statusBody(s));
    SensorRecord record;
    // For example, a generation-4 sensor reads as rs232Version 3.
    record.rs232Version = s.generation - 1;
    int result = 0;
    switch (s.generation) {
    case 2:
        result = decodeVer2Sentence(answer, record);
        break;
    case 3:
        result = decodeVer3Sentence(answer, record);
        break;
    default:
        result = decodeVer4Sentence(answer, record);
        // The function list follows on request, one code per field.
        record.functionCount =
            static_cast<std::uint8_t>(std::min<std::size_t>(s.functions.size(), MAX_FUNCTIONS));
        for (std::size_t i = 0; i < record.functionCount; ++i) {
            record.functionType[i] = s.functions[i][0];
            record.functionVariant[i] = s.functions[i][1];
        }
        break;
    }
    // A nonzero decoder result counts as unreadable, and run then skips the case.
    if (result != 0) {
        return std::nullopt;
    }
    return record;
}

std::unique_ptr<SensorTypeConfig> screenOf(const SensorRecord& record) {
    // The screen builder takes the record by reference. Passing a copy keeps the caller's record
    // exactly as decoded.
    SensorRecord copy = record;
    auto screen = std::make_unique<SensorTypeConfig>();
    // A nonzero result from getSensorTypeConfig means the sensor has no screen.
    if (showingNotices([&](Notices& n) { return getSensorTypeConfig(copy, *screen, n); }) != 0) {
        return nullptr;
    }
    return screen;
}

// Used after a refusal, to check that applySettings left the record it was handed as it was.
bool sameRecord(const SensorRecord& a, const SensorRecord& b) {
    for (std::size_t i = 0; i < a.measurement.size(); ++i) {
        const Measurement& x = a.measurement[i];
        const Measurement& y = b.measurement[i];
        if (x.type != y.type || x.variant != y.variant || x.channel != y.channel ||
            x.option != y.option) {
            return false;
        }
    }
    return a.serialNumber == b.serialNumber && a.rs232Version == b.rs232Version &&
           a.optionByte == b.optionByte && textOf(a.swVersion) == textOf(b.swVersion) &&
           a.functionCount == b.functionCount && a.functionType == b.functionType &&
           a.functionVariant == b.functionVariant;
}

// ---------------------------------------------------------------------------
// The change

struct Change {
    // Points into the static kKeys, so the pointer stays valid for the whole run.
    const Key* key = nullptr;
    std::string value;
};

std::string hexName(std::uint8_t value) {
    std::array<char, 8> text{};
    // Prints two uppercase hex digits, for example 65 as "0x41"; eight characters hold that and
    // the terminator.
    std::snprintf(text.data(), text.size(), "0x%02X", value);
    return text.data();
}

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// 75% take a code from the screen's own ring (one in ten of those lowercased), 15% take any
// generation-4 type or N1, and 10% take junk. With an empty ring, rolls up to 75 fall to the
// second branch.
std::string measureValue(std::mt19937& rng, const ConfigItem& ring) {
    const int roll = between(rng, 1, 100);
    if (roll <= 75 && ring.count > 0) {
        const RingEntry& entry =
            ring.entries[static_cast<std::size_t>(between(rng, 0, ring.count - 1))];
        const std::string code(textOf(entry.code));
        return chance(rng, 10) ? lowerCase(code) : code;
    }
    if (roll <= 90) {
        return chance(rng, 20) ? std::string("N1") : std::string(pick(rng, kGeneration4Types));
    }
    return std::string(pick(rng, kJunkCodes));
}

// 75% give a channel within the screen's range, 10% give one 1 to 5 past the maximum, and 5% give
// one below the minimum. When the minimum is 0, rolls 86 to 90 fall to the next branch instead.
// After that come 99 or 256, then junk for rolls above 95.
std::string channelValue(std::mt19937& rng, const ConfigItem& channel) {
    const int roll = between(rng, 1, 100);
    if (roll <= 75) {
        return std::to_string(between(rng, channel.minimum, channel.maximum));
    }
    if (roll <= 85) {
        return std::to_string(channel.maximum + between(rng, 1, 5));
    }
    if (roll <= 90 && channel.minimum > 0) {
        return std::to_string(channel.minimum - 1);
    }
    if (roll <= 95) {
        return chance(rng, 50) ? "99" : "256";
    }
    return std::string(pick(rng, kJunkChannels));
}

// 75% take a value the screen's ring holds, named by the program's valueName or as hex. 15% take a
// name from this test's table, which the screen may not offer, and the rest take junk.
std::string ringValue(std::mt19937& rng, const Key& key, const ConfigItem& ring) {
    const int roll = between(rng, 1, 100);
    if (roll <= 75 && ring.count > 0) {
        const std::uint8_t value =
            ring.entries[static_cast<std::size_t>(between(rng, 0, ring.count - 1))].value;
        if (chance(rng, 15)) {
            return hexName(value);
        }
        const std::string name = valueName(key.item, value);
        return chance(rng, 10) ? upperCase(name) : name;
    }
    if (roll <= 90) {
        return std::string(
            key.values[static_cast<std::size_t>(between(rng, 0, key.valueCount - 1))].name);
    }
    return std::string(pick(rng, kJunkNames));
}

// The key is chosen evenly from all twelve. Its item then selects the screen entry that shapes the
// value.
Change randomChange(std::mt19937& rng, const SensorTypeConfig& screen) {
    Change change;
    change.key = &pick(rng, kKeys);
    const ConfigItem& item = screen.items[static_cast<std::size_t>(change.key->item)];
    switch (change.key->kind) {
    case Kind::Measure:
        change.value = measureValue(rng, item);
        break;
    case Kind::Channel:
        change.value = channelValue(rng, item);
        break;
    case Kind::Ring:
        change.value = ringValue(rng, *change.key, item);
        break;
    }
    return change;
}

// The ring value a name (or a "0x41"-style value) stands for.
std::optional<NamedValue> namedValue(const Key& key, std::string_view value) {
    for (int i = 0; i < key.valueCount; ++i) {
        const NamedValue& named = key.values[static_cast<std::size_t>(i)];
        if (lowerCase(std::string(value)) == named.name ||
            upperCase(std::string(value)) == upperCase(hexName(named.value))) {
            return named;
        }
    }
    return std::nullopt;
}

std::optional<int> channelNumber(std::string_view value) {
    // Only plain digits, at most three, pass, so stoi cannot overflow. "256" gives 256, while
    // "-1", "1.5", "1e1" and "x" give nothing.
    if (value.empty() || value.size() > 3 ||
        value.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    return std::stoi(std::string(value));
}

// ---------------------------------------------------------------------------
// What the sensor must report afterwards, from the protocol's rules

std::optional<Generation2Code> generation2Code(char code) {
    for (const Generation2Code& row : kGeneration2Codes) {
        if (row.code == code) {
            return row;
        }
    }
    return std::nullopt;
}

// '?' when generation 2 has no letter for the measurement at this rate.
char generation2CodeFor(std::string_view type, std::uint8_t speed) {
    // For example, C1 at 0x10 gives 'P', and D1 at 0x20 gives '?'.
    for (const Generation2Code& row : kGeneration2Codes) {
        if (row.type == type && row.speed == speed) {
            return row.code;
        }
    }
    return '?';
}

using TypePair = std::pair<std::string, std::string>;

// The types the protocol rules here give. Generation 2 reads them from the letter, with N1 second.
// Generation 3 reads them from its table, or X1+X1 for a 'U' sensor with SYM_1. Generation 4 takes
// the two measurements as they are. An unknown letter gives "?".
TypePair typesOf(const qbsim::SensorState& s) {
    if (s.generation == 2) {
        const auto row = generation2Code(s.code);
        return {row ? std::string(row->type) : std::string("?"), "N1"};
    }
    if (s.generation == 3) {
        if (s.code == 'U' && s.swVersion == kSymmetryVersion) {
            return {"X1", "X1"};
        }
        for (const Generation3Code& row : kGeneration3Codes) {
            if (row.code == s.code) {
                return {std::string(row.first), std::string(row.second)};
            }
        }
        return {"?", "?"};
    }
    return {codeOf(s.m[0]), codeOf(s.m[1])};
}

bool isKd318First(const qbsim::SensorState& s) {
    // Generation 4 looks at the first measurement's type; generations 2 and 3 look at the code
    // letter.
    return s.generation == 4 ? s.m[0].type == 'W' : s.code == 'W';
}

bool isGeneration3Pair(const qbsim::SensorState& s) {
    return s.generation == 3 && s.code == 'U';
}

bool mayChange(const Key& key, int profile) {
    // Only the user profile is held back by userMayChange.
    return profile != PROFILE_USER || key.userMayChange;
}

std::uint8_t withBits(std::uint8_t option, std::uint8_t mask, std::uint8_t bits) {
    // For example, option 0xB5 with mask 0xC0 and bits 0x40 gives 0x75.
    return static_cast<std::uint8_t>((option & ~mask) | (bits & mask));
}

void expectRing(qbsim::SensorState& s, const Key& key, const NamedValue& asked) {
    // For example, bits 0x80 give Number 3.
    const int number = (asked.bits >> 6) + 1;
    // On generation 2, the rate travels in the letter, not the option byte. A C1 sensor asked for
    // 0x10 becomes 'P', and one with no letter at that rate becomes '?'.
    if (s.generation == 2 && key.item == GUI_UPDATE_RATE) {
        s.code = generation2CodeFor(typesOf(s).first, asked.bits);
        return;
    }
    if (key.item == GUI_NUMBER && isKd318First(s)) {
        s.m[0].channel = number;
        return;
    }
    // A KD318's Number ring is its channel, in whichever slot the KD318 is.
    if (key.item == GUI_NUMBER && s.generation == 4 && s.m[1].type == 'W') {
        s.m[1].channel = number;
        return;
    }
    // Every other ring replaces its masked bits in both copies of the option byte. For a
    // generation-3 'U' sensor, the pair bit survives a remote change: 0xC3 asked for remote "1"
    // becomes 0x03, then 0x83.
    std::uint8_t option = withBits(s.m[0].option, key.mask, asked.bits);
    if (key.mask == kRemoteBits && isGeneration3Pair(s)) {
        option |= kGeneration3PairBit;
    }
    setOption(s, option);
}

// The sensor after a change that is not of a measurement type.
qbsim::SensorState expectedState(const qbsim::SensorState& read, const Change& change,
                                 int profile) {
    qbsim::SensorState s = read;
    // A key this profile may not change must leave the sensor exactly as read.
    if (!mayChange(*change.key, profile)) {
        return s;
    }
    if (change.key->kind == Kind::Channel) {
        // channelNumber and namedValue both give a value here, because run stops before checkSent
        // when acceptedValueIsMeaningful finds either empty. A channel accepted outside the range
        // is still expected as asked.
        s.m[change.key->item == GUI_CHANNEL_1 ? 0 : 1].channel = *channelNumber(change.value);
    } else if (change.key->kind == Kind::Ring) {
        expectRing(s, *change.key, *namedValue(*change.key, change.value));
    }
    return s;
}

// After another type is chosen, a lone measurement goes first and a remote
// (or a Vimbo) second, each as it is.
TypePair inOrder(TypePair types) {
    // For example, N1+D1 becomes D1+N1.
    if (types.first == "N1" && types.second != "N1") {
        types = {types.second, "N1"};
    }
    // For example, R1+D2 becomes D2+R1; R1+N1 stays as it is.
    if (types.first[0] == 'R' && types.second != "N1") {
        std::swap(types.first, types.second);
    }
    return types;
}

// Asking for the type the sensor has changes nothing, its order included.
TypePair expectedTypes(const qbsim::SensorState& read, const Change& change) {
    // The key picks the slot. The value is uppercased, so "d2" asked of a D2 slot changes nothing.
    TypePair types = typesOf(read);
    std::string& slot = change.key->item == GUI_MEASURE_1 ? types.first : types.second;
    if (slot == upperCase(change.value)) {
        return types;
    }
    slot = upperCase(change.value);
    return inOrder(types);
}

// ---------------------------------------------------------------------------
// Findings

struct Finding {
    std::string kind; // what went wrong, in general
    std::string text; // this case, replayable
};

// Counts for one profile. Generated equals skipped + refused + notSent + the three sent counts,
// plus the cases run stopped because an accepted value was meaningless.
struct Tally {
    int generated = 0;
    int skipped = 0;
    int refused = 0;
    int notSent = 0;           // accepted, but refused by the channel rule or the sentence builder
    // Indexed by generation minus 2.
    std::array<int, 3> sent{}; // by generation 2, 3, 4

    void add(const Tally& t) {
        generated += t.generated;
        skipped += t.skipped;
        refused += t.refused;
        notSent += t.notSent;
        for (std::size_t g = 0; g < sent.size(); ++g) {
            sent[g] += t.sent[g];
        }
    }
};

std::string trimmedFrame(const qbsim::SensorState& s) {
    std::string line = qbsim::frameSentence(qbsim::statusBody(s));
    // Line ends are stripped so the frame fits within one finding line.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    return line;
}

std::string sensorText(const qbsim::SensorState& s) {
    // For example, "<frame> (generation 4, functions D1 W1)".
    std::string text = trimmedFrame(s) + " (generation " + std::to_string(s.generation);
    if (s.generation == 4) {
        text += ", functions";
        for (const std::string& f : s.functions) {
            text += " " + f;
        }
    }
    return text + ")";
}

std::string typesText(const TypePair& types) {
    return types.first + "+" + types.second;
}

std::string differences(const qbsim::SensorState& got, const qbsim::SensorState& want) {
    std::string text;
    // Only fields that differ are noted, each opened by "; ".
    const auto note = [&text](const std::string& what, const std::string& g, const std::string& w) {
        if (g != w) {
            text += "; " + what + " " + g + " (expected " + w + ")";
        }
    };
    note("code", std::string(1, got.code), std::string(1, want.code));
    for (std::size_t i = 0; i < got.m.size(); ++i) {
        const std::string slot = "measurement " + std::to_string(i + 1) + " ";
        note(slot + "type", codeOf(got.m[i]), codeOf(want.m[i]));
        note(slot + "channel", std::to_string(got.m[i].channel), std::to_string(want.m[i].channel));
        note(slot + "option", hexName(got.m[i].option), hexName(want.m[i].option));
    }
    note("serial", std::to_string(got.serialNumber), std::to_string(want.serialNumber));
    return text;
}

// ---------------------------------------------------------------------------
// One case

std::vector<std::string> fieldsOf(std::string_view body) {
    // Splits at every comma and keeps empty fields, so "a,,b" gives "a", "" and "b", and an empty
    // body gives one empty field. For the last field, comma is npos, so the substring runs to the
    // end.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = body.find(',', start);
        fields.emplace_back(body.substr(start, comma - start));
        if (comma == std::string_view::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

// Fields of a programming sentence, the talker word included.
std::size_t expectedFieldCount(const qbsim::SensorState& read, const std::string& code,
                               int profile) {
    // Generation 2 always has 4 fields. Generation 3 has 4, plus one for a two-channel letter,
    // plus one in factory. Generation 4 has 8, plus one in factory. For example, a generation-3
    // 'U' factory sentence has 6.
    const bool factory = profile == PROFILE_FACTORY;
    switch (read.generation) {
    case 2:
        return 4;
    case 3: {
        // The code is the third field, and only a single letter from kTwoChannelCodes counts as
        // two-channel.
        const bool twoChannel =
            code.size() == 1 && kTwoChannelCodes.find(code[0]) != std::string_view::npos;
        return 4 + (twoChannel ? 1 : 0) + (factory ? 1 : 0);
    }
    default:
        return 8 + (factory ? 1 : 0);
    }
}

class CaseRun {
public:
    // Holds references to the shared tally and findings, which must outlive the run.
    CaseRun(std::uint32_t seed, int profile, int index, Tally& tally,
            std::vector<Finding>& findings)
        : seed_(seed), profile_(profile), index_(index), tally_(tally), findings_(findings) {}

    void run() {
        // Seeding from seed, profile and index makes case N of a profile the same in any run with
        // that seed.
        std::seed_seq sequence{seed_, static_cast<std::uint32_t>(profile_),
                               static_cast<std::uint32_t>(index_)};
        std::mt19937 rng(sequence);
        read_ = randomSensor(rng);
        ++tally_.generated;
        const std::optional<SensorRecord> record = readByProgram(read_);
        const std::unique_ptr<SensorTypeConfig> screen = record ? screenOf(*record) : nullptr;
        // An unreadable sensor, or one without a screen, is only counted; no change is tried.
        if (!screen) {
            ++tally_.skipped;
            return;
        }
        change_ = randomChange(rng, *screen);
        SensorRecord toProgram = *record;
        // One name=value pair is applied. A Failure that tests true is a refusal, and the record
        // passed in must then be unchanged.
        if (const Failure f = applySettings(
                toProgram, {{std::string(change_.key->name), change_.value}}, profile_)) {
            ++tally_.refused;
            if (!sameRecord(toProgram, *record)) {
                find(key() + ": refused, but the record passed in was changed", "");
            }
            return;
        }
        // A meaningless accepted value is already a finding. The case stops there and enters no
        // count beyond generated.
        if (!acceptedValueIsMeaningful(*screen)) {
            return;
        }
        // Refused by the channel rule or by the sentence builder; counted as not sent and not
        // checked further.
        if (channelsRefused(toProgram) ||
            comCreateProgramString(toProgram, profile_, sentence_) != 0) {
            ++tally_.notSent;
            return;
        }
        ++tally_.sent[static_cast<std::size_t>(read_.generation - 2)];
        checkSent();
    }

private:
    std::string key() const { return std::string(change_.key->name); }
    std::string generation() const { return "gen " + std::to_string(read_.generation); }
    // The kind of a finding: generation and key, and a KD318 that is not first.
    std::string subject() const {
        // Generation-4 sensors with a 'W' measurement only in the second slot get findings of
        // their own kind.
        const bool kd318Second =
            read_.generation == 4 && read_.m[1].type == 'W' && read_.m[0].type != 'W';
        return generation() + " " + key() + (kd318Second ? " (KD318 second)" : "");
    }

    void find(const std::string& kind, const std::string& detail) {
        // The text opens with DIZ_SEED, profile and case, so one finding is enough to replay the
        // case.
        std::string text = "DIZ_SEED=" + std::to_string(seed_) + " profile " +
                           std::string(kProfileNames[static_cast<std::size_t>(profile_)]) +
                           " case " + std::to_string(index_) + ": sensor " + sensorText(read_) +
                           ", change " + key() + "=" + change_.value;
        // The sentence is shown only once it has been built.
        if (!sentence_.empty()) {
            text += ", sent " + sentence_;
        }
        findings_.push_back({kind, text + detail});
    }

    // A junk name or a channel outside the screen's range was accepted.
    bool acceptedValueIsMeaningful(const SensorTypeConfig& screen) {
        const Key& k = *change_.key;
        if (k.kind == Kind::Ring && !namedValue(k, change_.value)) {
            find(key() + ": a value that no ring has was accepted", "");
            return false;
        }
        if (k.kind != Kind::Channel) {
            return true;
        }
        const std::optional<int> channel = channelNumber(change_.value);
        if (!channel) {
            find(key() + ": a value that is no channel was accepted", "");
            return false;
        }
        const ConfigItem& item = screen.items[static_cast<std::size_t>(k.item)];
        const int asRead = read_.m[k.item == GUI_CHANNEL_1 ? 0 : 1].channel;
        // Out of range is a finding unless the value equals the channel already read. The case
        // still goes on, and the asked channel is what must read back.
        if ((*channel < item.minimum || *channel > item.maximum) && *channel != asRead) {
            find(key() + ": a channel outside " + std::to_string(item.minimum) + " to " +
                     std::to_string(item.maximum) + " was accepted",
                 "");
        }
        return true;
    }

    void checkSent() {
        const std::size_t star = sentence_.find('*');
        // The body lies between the first character and '*'. For example, "$ABC,1*hh" gives
        // "ABC,1". Without a '*', the body is empty.
        const std::string body =
            sentence_.size() > 1 && star != std::string::npos ? sentence_.substr(1, star - 1) : "";
        qbsim::SensorState applied = read_;
        // The simulated sensor returns false for a sentence it does not take.
        if (!qbsim::applyProgramming(applied, body)) {
            find(generation() + " " + key() + ": the sensor does not take the sentence", "");
            return;
        }
        checkShape(body);
        // A new type re-screens the sensor, so the whole state cannot be predicted; only the
        // types, the serial and the unoffered bits are checked.
        if (change_.key->kind == Kind::Measure && mayChange(*change_.key, profile_)) {
            checkMeasureChange(applied);
            return;
        }
        const qbsim::SensorState expected = expectedState(read_, change_, profile_);
        // Anything else must match the predicted state exactly, every field the change did not
        // touch included.
        if (!(applied == expected)) {
            find(subject() + ": untouched or asked fields differ",
                 "; the sensor now reports " + trimmedFrame(applied) +
                     differences(applied, expected));
        }
    }

    // Field count, and the serial number in the factory sentence only.
    void checkShape(const std::string& body) {
        const std::vector<std::string> fields = fieldsOf(body);
        // The code is the third field, or empty when there are fewer fields.
        const std::string code = fields.size() > 2 ? fields[2] : "";
        const std::size_t count = expectedFieldCount(read_, code, profile_);
        if (fields.size() != count) {
            find(generation() + " " + key() + ": the sentence has the wrong number of fields",
                 "; " + std::to_string(fields.size()) + " fields, expected " +
                     std::to_string(count));
            return;
        }
        // Outside generation 2, the factory sentence must end with the serial number padded to
        // five digits; for example, 42 becomes "00042".
        if (profile_ == PROFILE_FACTORY && read_.generation != 2) {
            std::array<char, 16> serial{};
            std::snprintf(serial.data(), serial.size(), "%05d", read_.serialNumber);
            if (fields.back() != serial.data()) {
                find(generation() + ": the factory sentence does not carry the serial number",
                     "; expected " + std::string(serial.data()));
            }
        }
    }

    // A new type re-screens the sensor: only the types and the option bits
    // that the new screen offers no choice for are looked at.
    void checkMeasureChange(const qbsim::SensorState& applied) {
        const TypePair want = expectedTypes(read_, change_);
        const TypePair got = typesOf(applied);
        if (got != want) {
            find(subject() + ": the sensor reports other types than asked",
                 "; the sensor now reports " + trimmedFrame(applied) + ", types " + typesText(got) +
                     " (expected " + typesText(want) + ")");
        }
        if (applied.serialNumber != read_.serialNumber) {
            find(generation() + " " + key() + ": the serial number changed",
                 "; the sensor now reports " + trimmedFrame(applied));
        }
        checkUnofferedBits(applied);
    }

    void checkUnofferedBits(const qbsim::SensorState& applied) {
        // The programmed sensor is read back through the program's own decoder and screen builder,
        // as on a real read.
        const std::optional<SensorRecord> record = readByProgram(applied);
        const std::unique_ptr<SensorTypeConfig> screen = record ? screenOf(*record) : nullptr;
        if (!screen) {
            find(generation() + " " + key() + ": the programmed sensor has no screen",
                 "; the sensor now reports " + trimmedFrame(applied));
            return;
        }
        const auto offered = [&screen](int item) {
            // A ring counts as offered when it has at least one entry.
            return screen->items[static_cast<std::size_t>(item)].count > 0;
        };
        struct Group {
            std::string_view name;
            std::uint8_t mask;
            bool offered;
        };
        // When a 'W' measurement is first, the Number ring sets the channel, so it does not count
        // as offering the remote bits.
        const bool numberIsChannel = isKd318First(applied);
        const std::array<Group, 5> groups{{
            {"LED control", kLedBits, offered(GUI_LED_CONTROL)},
            {"ping control", kPingBit, offered(GUI_PING_CONTROL)},
            {"show channel", kShowBit, offered(GUI_SHOW_CHANNEL)},
            {"update rate", kSpeedBits,
             offered(GUI_UPDATE_RATE) || offered(GUI_LISTENING_MODE) || read_.generation == 2},
            {"remote code", kRemoteBits,
             offered(GUI_REMOTE) || offered(GUI_VIMBO) ||
                 (offered(GUI_NUMBER) && !numberIsChannel) || read_.generation == 2},
        }};
        for (const Group& group : groups) {
            if (group.offered) {
                continue;
            }
            // The bits must stay as read. For a generation-3 'U' sensor, the pair bit is also
            // expected.
            std::uint8_t want = read_.m[0].option & group.mask;
            if (group.mask == kRemoteBits && isGeneration3Pair(applied)) {
                want |= kGeneration3PairBit;
            }
            const std::uint8_t got = applied.m[0].option & group.mask;
            if (got != want) {
                find(subject() + ": " + std::string(group.name) +
                         " bits not offered by the new screen changed",
                     "; the sensor now reports " + trimmedFrame(applied) + ", bits " +
                         hexName(got) + " (expected " + hexName(want) + ")");
            }
        }
    }

    std::uint32_t seed_;
    int profile_;
    int index_;
    Tally& tally_;
    std::vector<Finding>& findings_;
    qbsim::SensorState read_;
    Change change_;
    std::string sentence_;
};

std::uint32_t seedOfRun() {
    // Set DIZ_SEED to a finding's seed to replay its cases.
    const char* text = std::getenv("DIZ_SEED");
    if (text == nullptr || *text == '\0') {
        return kDefaultSeed;
    }
    // Base-10 text; text that does not start with digits gives seed 0.
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
}

void printTally(std::string_view what, const Tally& t) {
    std::cout << "  " << what << ": " << t.generated << " sensors, " << t.skipped
              << " skipped (not readable or no screen), " << t.refused << " changes refused, "
              << t.notSent << " accepted but not sent, sent to generation 2/3/4: " << t.sent[0]
              << "/" << t.sent[1] << "/" << t.sent[2] << "\n";
}

TEST(ChangeProperty, UntouchedFieldsGoOutAsReadAndChangesReadBackAsAsked) {
    TempDataFolder data;
    PopupRecorder popups;
    const std::uint32_t seed = seedOfRun();
    std::cout << "DIZ_SEED=" << seed << '\n';
    Tally total;
    std::vector<Finding> findings;
    for (const int profile : {PROFILE_USER, PROFILE_DISTRIBUTOR, PROFILE_FACTORY}) {
        // initSensorTables may change the profile through its reference; the test requires that it
        // stays the one asked.
        int resolved = profile;
        const Failure f = initSensorTables(resolved);
        ASSERT_FALSE(f) << f.text;
        ASSERT_EQ(resolved, profile);
        Tally tally;
        for (int index = 0; index < kCasesPerProfile; ++index) {
            // Each case gets a fresh CaseRun; only the tally and the findings carry over.
            CaseRun(seed, profile, index, tally, findings).run();
        }
        printTally(kProfileNames[static_cast<std::size_t>(profile)], tally);
        total.add(tally);
    }
    printTally("all", total);
    // At least 60% of generated sensors must be readable and have a screen; of 30000, at most
    // 12000 may be skipped.
    EXPECT_GE(total.generated - total.skipped, kLeastShareRun * total.generated)
        << "too many generated sensors were skipped (DIZ_SEED=" << seed << ")";

    // One failure per kind of fault, with its first case and how often it came.
    std::map<std::string, std::pair<int, std::string>> kinds;
    // Grouped by kind. The map sorts by kind, so failures are listed in kind order.
    for (const Finding& finding : findings) {
        auto& [count, first] = kinds[finding.kind];
        // The count starts at zero, so only the first finding of each kind keeps its text.
        if (count++ == 0) {
            first = finding.text;
        }
    }
    for (const auto& [kind, seen] : kinds) {
        // One failure for each kind, with its count and its first replayable case.
        ADD_FAILURE() << kind << " (" << seen.first << " cases), first: " << seen.second;
    }
}

} // namespace
