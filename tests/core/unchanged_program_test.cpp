// Program Sensor pressed with nothing changed: for sensor statuses of every
// generation, in every profile, the program started against the simulated
// sensor reads the status, programs it back, and the sentence it sends must
// equal the one built here from the status alone, with the verification
// passing. Edge statuses first, then seeded random ones.
#include "core/appstate.h"
#include "core/communication.h"
#include "core/programsensor.h"
#include "core/startup.h"
#include "link/comlink.h"
#include "model/configrules.h"
#include "model/profiles.h"
#include "protocol/sentences.h"
#include "reporting/popups.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/platform/userint.h"
#include "ui/profile.h"

#include "mainwindow.h"
#include "qbsim.h"
#include "simsentence.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string format(const char* pattern, auto... args) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, pattern, args...);
    return buffer;
}

// --- what a status should be programmed back as -----------------------------

struct Expectation {
    enum Kind { Sentence, Refused, ReadFails } kind = Sentence;
    std::string sentence; // "$...*" without checksum
};

struct Gen2Row {
    char code, type, variant;
    std::uint8_t speed;
};
constexpr Gen2Row kGen2[] = {{'D', 'D', 1, 0x30}, {'E', 'D', 2, 0x30}, {'X', 'D', 3, 0x30},
                             {'T', 'T', 1, 0x30}, {'F', 'C', 1, 0x30}, {'C', 'C', 1, 0x20},
                             {'P', 'C', 1, 0x10}, {'L', 'B', 1, 0x30}, {'B', 'B', 1, 0x20},
                             {'K', 'B', 1, 0x10}, {'W', 'W', 1, 0x20}};

const Gen2Row* gen2Row(char code) {
    for (const Gen2Row& row : kGen2) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// The generation-2 code of a type at a speed, as the sensor's table has it.
char gen2Code(char type, int variant, std::uint8_t speed) {
    if (type == 'C' || type == 'B') {
        const char* codes = type == 'C' ? "CPCF" : "BKBL"; // speed 0, 1, 2, 3
        return codes[speed >> 4];
    }
    for (const Gen2Row& row : kGen2) {
        if (row.type == type && row.variant == variant) {
            return row.code;
        }
    }
    return '?';
}

Expectation expectGen2(const qbsim::SensorState& s) {
    const Gen2Row* row = gen2Row(s.code);
    if (row == nullptr) {
        return {Expectation::Refused, {}};
    }
    const std::uint8_t option = s.m[0].option | row->speed;
    // The code carries the speed; the option field the low four bits.
    return {Expectation::Sentence,
            format("$RV52,%02d,%c,%02X*", s.m[0].channel,
                   gen2Code(row->type, row->variant, option & 0x30), option & 0x0F)};
}

bool isTwoChannelGen3(char code) {
    return std::string_view("UJKL").find(code) != std::string_view::npos;
}

Expectation expectGen3(const qbsim::SensorState& s, int profile) {
    if (s.code == 'M') {
        return {Expectation::ReadFails, {}}; // spread XT has no screen in generation 3
    }
    if (std::string_view("BCDEXTWSRHUJKL").find(s.code) == std::string_view::npos) {
        return {Expectation::Refused, {}};
    }
    const bool pair = isTwoChannelGen3(s.code);
    if (pair && s.m[0].channel == s.m[1].channel) {
        return {Expectation::Refused, {}};
    }
    std::uint8_t option = s.m[0].option;
    if (s.code == 'U') {
        option |= 0x80; // a generation-3 twin always carries it
    }
    std::string sentence = format("$RV52,%02d,%c,%02X", s.m[0].channel, s.code, option);
    if (pair) {
        sentence += format(",%02d", s.m[1].channel);
    }
    if (profile == 2) {
        sentence += format(",%05d", s.serialNumber);
    }
    return {Expectation::Sentence, sentence + "*"};
}

bool definedInGen4(const qbsim::Measure& m) {
    static const std::vector<std::string> codes = {"D1", "D2", "D3", "T1", "C1", "B1",
                                                   "W1", "S1", "S2", "R1", "R2", "H1",
                                                   "X1", "X2", "X3", "E1", "N1"};
    const std::string code = format("%c%d", m.type, m.variant);
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

Expectation expectGen4(const qbsim::SensorState& s, int profile) {
    const qbsim::Measure& a = s.m[0];
    const qbsim::Measure& b = s.m[1];
    if (!definedInGen4(a) || !definedInGen4(b)) {
        return {Expectation::ReadFails, {}};
    }
    const bool exempt = a.type == 'N' || a.type == 'R' || b.type == 'N' || b.type == 'R';
    if (a.channel == b.channel && !exempt) {
        return {Expectation::Refused, {}};
    }
    // One option byte, measurement #1's, goes out for both.
    std::string sentence = format("$RV52,%c%d,%02d,%02X,%c%d,%02d,%02X,00", a.type, a.variant,
                                  a.channel, a.option, b.type, b.variant, b.channel, a.option);
    if (profile == 2) {
        sentence += format(",%05d", s.serialNumber);
    }
    return {Expectation::Sentence, sentence + "*"};
}

Expectation expect(const qbsim::SensorState& s, int profile) {
    switch (s.generation) {
    case 2:
        return expectGen2(s);
    case 3:
        return expectGen3(s, profile);
    default:
        return expectGen4(s, profile);
    }
}

// What the sensor holds after the Program: what it held, but a generation-3
// twin takes the bit it always carries, and measurement #2 takes
// measurement #1's option byte, the one the window shows (generations 2 and
// 3 report no other; generation 4 is sent the one byte for both).
qbsim::SensorState keptAsRead(qbsim::SensorState s) {
    if (s.generation == 3 && s.code == 'U') {
        s.m[0].option |= 0x80;
    }
    s.m[1].option = s.m[0].option;
    return s;
}

// --- statuses ---------------------------------------------------------------

std::string describe(const qbsim::SensorState& s) {
    std::ostringstream out;
    out << "generation " << s.generation << " code " << s.code << " m1 " << s.m[0].type
        << s.m[0].variant << " ch " << s.m[0].channel << " opt " << format("0x%02X", s.m[0].option)
        << " m2 " << s.m[1].type << s.m[1].variant << " ch " << s.m[1].channel << " opt "
        << format("0x%02X", s.m[1].option) << " serial " << s.serialNumber << " sw " << s.swVersion;
    return out.str();
}

class StatusMaker {
public:
    explicit StatusMaker(std::uint32_t seed) : random_(seed) {}

    qbsim::SensorState random(int generation) {
        qbsim::SensorState s = qbsim::defaultState(generation);
        s.m[0].channel = pick(0, 99);
        s.m[1].channel = pick(0, 99);
        s.m[0].option = static_cast<std::uint8_t>(pick(0, 255));
        if (generation == 2) {
            // The sentence carries the low four bits; the code, the speed.
            s.m[0].option &= 0x0F;
        }
        s.m[1].option = generation == 4 ? static_cast<std::uint8_t>(pick(0, 255)) : s.m[0].option;
        s.serialNumber = pick(0, 99999);
        if (generation == 2) {
            s.code = oneOf("DEXTFCPLBKWZ");
            s.swVersion = pick(0, 3) == 0 ? "2.04" : "2.10";
        } else if (generation == 3) {
            s.code = oneOf("BCDEXTWSRHUJKLQ");
            const char* versions[] = {"1.10", "0.03", "0.05", "0.7", "SYM_1"};
            s.swVersion = versions[pick(0, 4)];
            if (s.swVersion == "SYM_1" && s.code != 'U') {
                s.swVersion = "1.10"; // rewritten to a geometry pair: a case of its own
            }
        } else {
            const char* codes[] = {"D1", "D2", "D3", "T1", "C1", "B1", "W1", "S1", "S2",
                                   "R1", "R2", "H1", "X1", "X2", "X3", "E1", "N1"};
            for (qbsim::Measure& m : s.m) {
                const char* code = codes[pick(0, 16)];
                m.type = code[0];
                m.variant = code[1] - '0';
            }
        }
        return s;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution(low, high)(random_); }
    char oneOf(std::string_view letters) {
        return letters[static_cast<std::size_t>(pick(0, int(letters.size()) - 1))];
    }
    std::mt19937 random_;
};

qbsim::SensorState with(int generation, auto change) {
    qbsim::SensorState s = qbsim::defaultState(generation);
    change(s);
    return s;
}

// The edges: serials and channels at their ends, option bytes 00 and FF,
// the cases measured on the window, each kind of sensor of each generation.
std::vector<qbsim::SensorState> edgeStatuses() {
    std::vector<qbsim::SensorState> out;
    for (int serial : {0, 1, 65535, 65536, 70000, 99999}) {
        out.push_back(with(4, [serial](auto& s) { s.serialNumber = serial; }));
        out.push_back(with(3, [serial](auto& s) { s.serialNumber = serial; }));
    }
    for (int channel : {0, 1, 30, 31, 45, 99}) {
        for (std::uint8_t option : {0x00, 0xFF}) {
            out.push_back(with(4, [=](auto& s) {
                s.m[0].channel = channel;
                s.m[0].option = option;
            }));
            out.push_back(with(4, [=](auto& s) { s.m[1] = {'N', 1, channel, option}; }));
            out.push_back(with(3, [=](auto& s) {
                s.m[0].channel = channel;
                s.m[1].channel = 99 - channel;
                s.m[0].option = option;
            }));
            out.push_back(with(2, [=](auto& s) {
                s.m[0].channel = channel;
                s.m[0].option = option & 0x0F;
            }));
        }
    }
    // A remote on channel 5 with option 0x28 and a depth measurement on 16.
    out.push_back(with(4, [](auto& s) { s.m[0] = {'R', 1, 5, 0x28}; }));
    out.push_back(with(4, [](auto& s) { s.m[1] = {'R', 2, 45, 0x28}; }));
    // KD318 catch sensors: channels on and off their four numbers.
    for (int channel : {0, 3, 7, 64}) {
        out.push_back(with(4, [=](auto& s) { s.m[0] = {'W', 1, channel, 0xC0}; }));
        out.push_back(with(3, [=](auto& s) {
            s.code = 'W';
            s.m[0].channel = channel;
            s.m[0].option = 0xC0;
        }));
        out.push_back(with(2, [=](auto& s) {
            s.code = 'W';
            s.m[0].channel = channel;
            s.m[0].option = 0x05;
        }));
    }
    for (char code : std::string_view("DEXTFCPLBKWZ")) {
        out.push_back(with(2, [=](auto& s) { s.code = code; }));
    }
    for (char code : std::string_view("BCDEXTWSRHUJKLQ")) {
        out.push_back(with(3, [=](auto& s) {
            s.code = code;
            s.m[1].channel = 7;
        }));
    }
    // Special hardware: V204, the MK1 generations, a symmetry pair.
    out.push_back(with(2, [](auto& s) {
        s.code = 'D';
        s.swVersion = "2.04";
    }));
    for (const char* sw : {"0.03", "0.05"}) {
        out.push_back(with(3, [=](auto& s) {
            s.code = 'K';
            s.swVersion = sw;
            s.m[1].channel = 9;
        }));
    }
    out.push_back(with(3, [](auto& s) { s.swVersion = "0.7"; }));
    out.push_back(with(3, [](auto& s) {
        s.code = 'R';
        s.swVersion = "0.7";
    }));
    out.push_back(with(3, [](auto& s) { s.swVersion = "SYM_1"; }));
    out.push_back(with(4, [](auto& s) {
        s.m[0] = {'X', 1, 4, 0xC0};
        s.m[1] = {'N', 1, 0, 0x11};
    }));
    out.push_back(with(4, [](auto& s) { s.m[0] = {'S', 1, 16, 0x80}; })); // equal channels
    out.push_back(with(4, [](auto& s) { s.m[1] = {'S', 1, 9, 0x80}; }));
    return out;
}

// Statuses whose types the program cannot show: the read ends communication.
std::vector<qbsim::SensorState> unreadableStatuses() {
    return {with(4,
                 [](auto& s) {
                     s.m[1] = {'J', 1, 3, 0};
                 }),
            with(4,
                 [](auto& s) {
                     s.m[0] = {'Z', 5, 3, 0};
                 }),
            with(3, [](auto& s) { s.code = 'M'; })};
}

// --- the window -------------------------------------------------------------

class UnchangedProgram : public ::testing::Test, protected ProgramWithSensor {
protected:
    // The popups cleared: the first start writes the defaults file and says so.
    void SetUp() override { startProgramWith({.clearRecords = false}); }

    void TearDown() override { stopProgram(); }

    void setProfile(int profile) {
        ASSERT_EQ(SetCtrlVal(panelHandle, kProfileRing, profile), 0);
        CommitControl(panelHandle, kProfileRing);
    }

    // Reads the status and presses Program; "" when all went as expected,
    // else what went wrong.
    std::string check(const qbsim::SensorState& status, int profile) {
        const Expectation e = expect(status, profile);
        sim_->setState(status);
        popups_.clear();
        sim_->clearLog();
        CommitControl(panelHandle, state == 1 ? kRead : kEstablish);
        if (e.kind == Expectation::ReadFails) {
            return state == 0 ? "" : "the read did not fail";
        }
        if (state != 1 || !popups_.popups().empty()) {
            return "the read failed: " + firstPopup();
        }
        sim_->clearLog();
        CommitControl(panelHandle, kProgram);
        const std::vector<std::string> sent = sim_->sentences();
        if (e.kind == Expectation::Refused) {
            const auto popups = popups_.popups();
            // Reported (the box says what the re-read found), nothing sent.
            const bool onlyRequests = std::all_of(sent.begin(), sent.end(), [](const auto& line) {
                return line == kStatusRequestLine || line == kFunctionRequestLine;
            });
            const bool refused = !popups.empty() && onlyRequests && state == 1;
            return refused ? "" : "not refused: " + firstPopup() + " " + join(sent);
        }
        std::vector<std::string> wanted{onWire(e.sentence)};
        if (status.generation == 4) {
            wanted.emplace_back(kFunctionRequestLine);
        }
        if (sent != wanted) {
            return "sent " + join(sent) + " instead of " + join(wanted) + " " + firstPopup();
        }
        if (!popups_.popups().empty()) {
            return "verification: " + firstPopup() + " " + errorGetAction();
        }
        return "";
    }

    // The same Program without the serial line, for many statuses a second:
    // the status sentence the simulated sensor makes goes through the
    // program's decoder, the form on the window and the program's builder;
    // the status the sensor answers after taking the sentence is decoded
    // again and compared as the verification compares it.
    std::string checkDirect(const qbsim::SensorState& status, int profile) {
        const Expectation e = expect(status, profile);
        // A full debug window makes every line slow to add.
        debugClearLog();
        ResetTextBox(panelDebug, DEBUG_TEXTBOX, "");
        SensorRecord read;
        const bool readable = decodeStatus(status, read) == 0;
        auto config = std::make_unique<SensorTypeConfig>();
        const int configResult =
            readable
                ? showingNotices([&](Notices& n) { return getSensorTypeConfig(read, *config, n); })
                : 1;
        if (e.kind == Expectation::ReadFails) {
            return configResult != 0 && configResult != -1 ? "" : "the read did not fail";
        }
        if (configResult != 0 && configResult != -1) {
            return "the read failed: " + errorGetDescription() + " " + errorGetAction();
        }
        setGuiConfiguration(*config);
        setGuiSensorData(read);
        refreshGui();
        SensorRecord toProgram = read;
        getGuiSensorData(toProgram);
        toProgram.rs232Version = read.rs232Version;
        std::string sentence;
        const bool refused = sameChannelsRefused(toProgram) ||
                             comCreateProgramString(toProgram, getCurrentProfile(), sentence) != 0;
        if (e.kind == Expectation::Refused) {
            return refused ? "" : "not refused: " + sentence;
        }
        if (refused) {
            return "refused: " + errorGetDescription() + " " + errorGetAction();
        }
        if (sentence != e.sentence) {
            return "built " + sentence + " instead of " + e.sentence;
        }
        qbsim::SensorState programmed = status;
        if (!qbsim::applyProgramming(programmed, sentence.substr(1, sentence.size() - 2))) {
            return "the sensor does not take " + sentence;
        }
        SensorRecord readBack = read;
        if (decodeStatus(programmed, readBack) != 0) {
            return "the answer does not decode";
        }
        if (compareSensors(toProgram, readBack) != 0) {
            return "verification: " + errorGetAction();
        }
        return programmed == keptAsRead(status) ? ""
                                                : "the sensor now holds " + describe(programmed);
    }

    // What a read makes of the status: the generation found from the comma
    // count, the program's decoder, and in generation 4 the function list.
    static int decodeStatus(const qbsim::SensorState& status, SensorRecord& record) {
        const std::string answer = qbsim::frameSentence(qbsim::statusBody(status));
        record.rs232Version = findRS232Version(answer);
        switch (record.rs232Version) {
        case 1:
            return decodeVer2Sentence(answer, record);
        case 2:
            return decodeVer3Sentence(answer, record);
        case 3:
            if (const int result = decodeVer4Sentence(answer, record); result != 0) {
                return result;
            }
            return storeFunctions(qbsim::frameSentence(qbsim::functionListBody(status)), record);
        default:
            return 1;
        }
    }

    // "RV52,ANS,2,<count>,<entry>,...": split by the program's splitter.
    static int storeFunctions(const std::string& answer, SensorRecord& record) {
        std::vector<std::string> fields;
        int count = 0;
        if (const int result = comDecode(answer, fields, count); result != 0) {
            return result;
        }
        const int entries = std::min({count - 4, std::atoi(fields.at(3).c_str()), MAX_FUNCTIONS});
        record.functionCount = static_cast<std::uint8_t>(std::max(entries, 0));
        for (std::size_t i = 0; i < record.functionCount; ++i) {
            const std::string& entry = fields.at(4 + i);
            record.functionType[i] = entry.empty() ? '\0' : entry[0];
            record.functionVariant[i] = entry.size() < 2 ? '\0' : entry[1];
        }
        return 0;
    }

    // Program refuses two measurements on one channel unless one is none or a remote.
    static bool sameChannelsRefused(const SensorRecord& r) {
        const Measurement& a = r.measurement[0];
        const Measurement& b = r.measurement[1];
        const bool exempt =
            a.type == NONE || a.type == REMOTE || b.type == NONE || b.type == REMOTE;
        return a.channel == b.channel && !exempt;
    }

    // Reads the sensor, then leaves the form holding its measurement in the
    // second place, on channel 7, with the first place empty (no choice of the
    // rings leads there: a type change puts a lone measurement first).
    void showLoneSecondMeasurement(const qbsim::SensorState& status) {
        sim_->setState(status);
        CommitControl(panelHandle, kEstablish);
        SensorRecord lone = QBSENSOR;
        lone.measurement[1] = lone.measurement[0];
        lone.measurement[1].channel = 7;
        lone.measurement[0].type = NONE;
        setGuiSensorData(lone);
        refreshGui();
    }

    std::string firstPopup() const {
        std::string out;
        for (const auto& popup : popups_.popups()) {
            out += "[" + popup.title + " / " + popup.text + "] ";
        }
        return out;
    }
    static std::string join(const std::vector<std::string>& lines) {
        std::string out;
        for (const std::string& line : lines) {
            out += line.substr(0, line.find('\r')) + " ";
        }
        return out;
    }
};

std::uint32_t seedOfRun() {
    if (const char* text = std::getenv("DIZ_PROPERTY_SEED")) {
        return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
    }
    return static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST_F(UnchangedProgram, SendsWhatWasReadAndVerifies) {
    const std::uint32_t seed = seedOfRun();
    RecordProperty("seed", std::to_string(seed));
    StatusMaker maker(seed);
    // Each status costs a read and a program through the window (about 0.1 s):
    // DIZ_PROPERTY_COUNT raises the number for a long run.
    const char* count = std::getenv("DIZ_PROPERTY_COUNT");
    const int kRandomPerProfileAndGeneration = count != nullptr ? std::atoi(count) : 10;
    for (int profile : {0, 1, 2}) {
        setProfile(profile);
        std::vector<qbsim::SensorState> statuses = edgeStatuses();
        for (int generation : {2, 3, 4}) {
            for (int i = 0; i < kRandomPerProfileAndGeneration; ++i) {
                statuses.push_back(maker.random(generation));
            }
        }
        for (const qbsim::SensorState& status : statuses) {
            const std::string fault = check(status, profile);
            ASSERT_EQ(fault, "") << "seed " << seed << " (DIZ_PROPERTY_SEED), profile " << profile
                                 << ", " << describe(status);
        }
    }
}

// Thousands of statuses through the decoder, the form and the builder, in a
// few seconds; DIZ_PROPERTY_FAST_COUNT sets the random statuses per profile
// and generation.
TEST_F(UnchangedProgram, FormAndBuilderKeepEveryStatus) {
    const std::uint32_t seed = seedOfRun();
    RecordProperty("seed", std::to_string(seed));
    StatusMaker maker(seed);
    const char* count = std::getenv("DIZ_PROPERTY_FAST_COUNT");
    const int kRandomPerProfileAndGeneration = count != nullptr ? std::atoi(count) : 300;
    int checked = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int profile : {0, 1, 2}) {
        setProfile(profile);
        std::vector<qbsim::SensorState> statuses = edgeStatuses();
        const std::vector<qbsim::SensorState> unreadable = unreadableStatuses();
        statuses.insert(statuses.end(), unreadable.begin(), unreadable.end());
        for (int generation : {2, 3, 4}) {
            for (int i = 0; i < kRandomPerProfileAndGeneration; ++i) {
                statuses.push_back(maker.random(generation));
            }
        }
        for (const qbsim::SensorState& status : statuses) {
            const std::string fault = checkDirect(status, profile);
            ASSERT_EQ(fault, "") << "seed " << seed << " (DIZ_PROPERTY_SEED), profile " << profile
                                 << ", " << describe(status);
            ++checked;
        }
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%d statuses through the form in %.2f s (seed %u)\n", checked, took.count(), seed);
}

TEST_F(UnchangedProgram, StatusesTheWindowCannotShowEndTheCommunication) {
    for (const qbsim::SensorState& status : unreadableStatuses()) {
        SCOPED_TRACE(describe(status));
        EXPECT_EQ(check(status, 0), "");
        EXPECT_EQ(sim_->counters().programmed, 0);
    }
}

// --- measured cases ---------------------------------------------------------

// A status read through the window and programmed back unchanged: the exact
// sentence on the wire, nothing reported, the sensor as it was, and (where
// given) the value the window shows.
struct FixedRow {
    const char* name;
    int generation;
    int profile;
    void (*change)(qbsim::SensorState&);
    const char* sentence; // without checksum
    int shownControl;     // 0: none checked
    int shownValue;
};

const FixedRow kFixedRows[] = {
    {"Serial70000Factory", 4, 2, [](auto& s) { s.serialNumber = 70000; },
     "$RV52,S1,02,28,D1,16,28,00,70000*", kSerialNumber, 70000},
    {"Serial70000User", 4, 0, [](auto& s) { s.serialNumber = 70000; },
     "$RV52,S1,02,28,D1,16,28,00*", kSerialNumber, 70000},
    {"Serial0Factory", 4, 2, [](auto& s) { s.serialNumber = 0; },
     "$RV52,S1,02,28,D1,16,28,00,00000*", kSerialNumber, 0},
    {"Serial99999Factory", 4, 2, [](auto& s) { s.serialNumber = 99999; },
     "$RV52,S1,02,28,D1,16,28,00,99999*", kSerialNumber, 99999},
    {"Serial70000Generation3Factory", 3, 2,
     [](auto& s) {
         s.serialNumber = 70000;
         s.m[0].option = s.m[1].option = 0x81;
     },
     "$RV52,02,U,81,03,70000*", kSerialNumber, 70000},
    {"RemoteOnChannel5Option28", 4, 0,
     [](auto& s) {
         s.m[0] = {'R', 1, 5, 0x28};
     },
     "$RV52,R1,05,28,D1,16,28,00*", 0, 0},
    {"Channel45", 4, 0, [](auto& s) { s.m[0].channel = 45; }, "$RV52,S1,45,28,D1,16,28,00*",
     kChannel1, 45},
    {"Channel45Generation3", 3, 1,
     [](auto& s) {
         s.m[0].channel = 45;
         s.m[0].option = s.m[1].option = 0x81;
     },
     "$RV52,45,U,81,03*", kChannel1, 45},
    {"Channel45Generation2", 2, 0, [](auto& s) { s.m[0].channel = 45; }, "$RV52,45,C,01*",
     kChannel1, 45},
};

void PrintTo(const FixedRow& row, std::ostream* out) {
    *out << row.name;
}

class MeasuredCase : public UnchangedProgram, public ::testing::WithParamInterface<FixedRow> {};

TEST_P(MeasuredCase, ProgrammedBackUnchanged) {
    const FixedRow& row = GetParam();
    qbsim::SensorState status = qbsim::defaultState(row.generation);
    row.change(status);
    setProfile(row.profile);
    sim_->setState(status);
    CommitControl(panelHandle, kEstablish);
    ASSERT_EQ(state, 1) << firstPopup();
    if (row.shownControl != 0) {
        int shown = -1;
        ASSERT_EQ(GetCtrlVal(panelHandle, row.shownControl, shown), 0);
        EXPECT_EQ(shown, row.shownValue);
    }
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);
    std::vector<std::string> wanted{onWire(row.sentence)};
    if (row.generation == 4) {
        wanted.emplace_back(kFunctionRequestLine);
    }
    EXPECT_EQ(sim_->sentences(), wanted);
    EXPECT_EQ(firstPopup(), "");
    EXPECT_EQ(sim_->counters().programmed, 1);
    EXPECT_EQ(sim_->state(), status) << describe(sim_->state());
}

INSTANTIATE_TEST_SUITE_P(UnchangedProgram, MeasuredCase, ::testing::ValuesIn(kFixedRows),
                         [](const auto& info) { return std::string(info.param.name); });

const qbsim::SensorState kTemperatureSensor3 = with(3, [](auto& s) {
    s.code = 'T';
    s.m[0] = {'T', 1, 4, 0x21};
});

// Generation 3 carries one channel, measurement #1's: a lone temperature
// measurement in the second place, with the first place empty on channel 4,
// is refused rather than sent on channel 4.
TEST_F(UnchangedProgram, LoneSecondMeasurementInGeneration3IsRefused) {
    const qbsim::SensorState status = kTemperatureSensor3;
    showLoneSecondMeasurement(status);
    ASSERT_EQ(state, 1) << firstPopup();
    sim_->clearLog();
    CommitControl(panelHandle, kProgram);

    EXPECT_EQ(sim_->sentences(), std::vector<std::string>{std::string(kStatusRequestLine)});
    ASSERT_EQ(popups_.popups().size(), 1u) << firstPopup();
    EXPECT_EQ(popups_.popups()[0].title, "PROGRAMMING ERROR");
    EXPECT_EQ(popups_.popups()[0].text, "Invalid combination of sensor measurements");
    EXPECT_EQ(sim_->counters().programmed, 0);
    EXPECT_EQ(sim_->state(), status);
    EXPECT_EQ(state, 1);
}

// A refused Program whose re-read finds the sensor silent: the read reports
// the failure, then Program reports it again, and both boxes are the same.
TEST_F(UnchangedProgram, RefusalThenFailedRereadShowsTheSameBoxTwice) {
    const qbsim::SensorState status = kTemperatureSensor3;
    showLoneSecondMeasurement(status);
    ASSERT_EQ(state, 1) << firstPopup();
    qbsim::Misbehaviour mute;
    mute.silent = true;
    mute.applyTo = qbsim::StatusAnswer;
    sim_->setMisbehaviour(mute);
    CommitControl(panelHandle, kProgram);

    const auto popups = popups_.popups();
    ASSERT_EQ(popups.size(), 2u) << firstPopup();
    for (const auto& popup : popups) {
        EXPECT_EQ(popup.title, "COMMUNICATION ERROR");
        EXPECT_EQ(popup.text,
                  "Description:\n\rError reading sensor status\n\r\n\rAction:\n\rCheck "
                  "special cable\n\rCheck low voltage battery\n\rCheck if water switch is "
                  "active\n\r\n\rNo answer on COM1 (" +
                      sim_->slavePath() + "): check the cable and that the sensor is awake.\n\r");
    }
    EXPECT_EQ(sim_->counters().programmed, 0);
    EXPECT_EQ(sim_->state(), status);
}

} // namespace
