// The link layer: field splitting and generation recognition as tables, then
// whole exchanges with the simulated sensor over a pseudo-terminal.
#include "link/comlink.h"

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "protocol/sentences.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"
#include "settings/setup.h"

#include "ptycable.h"
#include "qbsim.h"
#include "sensorlink.h"
#include "simsentence.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kPort = 1;

// ---------------------------------------------------------------------------
// comDecode, numberOfCommas, findRS232Version.

std::string fieldsOf(int count, char fill) {
    std::string s = "$RV52";
    for (int i = 1; i < count; ++i) {
        s += ',';
        s += fill;
    }
    return s + "*00\r\n";
}

struct DecodeCase {
    const char* name;
    std::string text;
    int result;
    std::vector<std::string> fields; // checked on success
    const char* description = "";    // checked on failure
};

TEST(ComDecode, SplitsSentencesIntoFields) {
    const std::string field39(39, 'F');
    // 24 fields of 9 characters behind the talker word: 246 characters up to the '*'.
    std::string longest = "$RV52";
    for (int i = 0; i < 24; ++i) {
        longest += ",AAAAAAAAA";
    }
    longest += '*';
    const std::vector<DecodeCase> cases{
        {"talker and two fields", "$RV52,A,B*7C\r\n", 0, {"RV52", "A", "B"}},
        {"status request", "$RV52,*", 0, {"RV52"}},
        {"nothing between $ and *", "$*", 0, {}},
        {"an empty field takes the next comma and text", "$RV52,,A*", 0, {"RV52", ",A"}},
        {"bytes before the $ are skipped", "~@$RV52,X*33\r\n", 0, {"RV52", "X"}},
        {"checksum and line end are ignored", "$A,B*,C,D\r\n", 0, {"A", "B"}},
        {"no $", "RV52,A,B*7C\r\n", 3, {}, "No '$' in sentence"},
        {"empty text", "", 3, {}, "No '$' in sentence"},
        {"$ as the last character", "RV52$", 3, {}, "No '$' in sentence"},
        {"no *", "$RV52,A,B\r\n", 4, {}, "No '*' in sentence"},
        {"ends after a comma", "$RV52,", 4, {}, "No '*' in sentence"},
        {"40 fields", fieldsOf(40, 'x'), 0, {}},
        {"41 fields", fieldsOf(41, 'x'), 1, {}, "Too many fields in sentence"},
        {"field of 39 characters", "$RV52," + field39 + "*", 0, {"RV52", field39}},
        {"field of 40 characters", "$RV52," + field39 + "G*", 1, {}, "Field too long in sentence"},
        {"255 characters", longest + "00\r\n12345", 0, {}},
        {"256 characters", longest + "00\r\n123456", 1, {}, "Sentence too long"},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        errorReset();
        std::vector<std::string> fields{"stale"};
        int count = -1;
        ASSERT_EQ(comDecode(c.text, fields, count), c.result);
        if (c.result == 0) {
            if (c.fields.empty() && count > 1) {
                EXPECT_EQ(count, c.name == std::string("40 fields") ? 40 : 25);
                continue;
            }
            EXPECT_EQ(count, static_cast<int>(c.fields.size()));
            EXPECT_EQ(std::vector<std::string>(fields.begin(), fields.begin() + count), c.fields);
        } else {
            const ErrorSnapshot e = errorSnapshot();
            EXPECT_EQ(e.function, "comDecode()");
            EXPECT_EQ(e.description, c.description);
            EXPECT_EQ(e.group, ERROR_GROUP_SERIAL);
            EXPECT_NE(e.type, 1); // not a library failure
        }
    }
}

TEST(ComDecode, RecognisesTheGenerationByItsCommas) {
    struct Case {
        std::string text;
        int commas;
        int generation;
    };
    const std::vector<Case> cases{
        {"$RV52,03,2.10,C,01*5E\r\n", 4, 1},
        {"$RV52,U,03021,1.10,02,01,B,1800,3.28,20.0,21.0,03,,0*", 13, 2},
        {"$RV52,7,S1,02,28,D1,16,28,04711,1.02,1,2,B,2600,3.31,20,21,,,0*", 19, 3},
        {"$RV52,03,2.10,C,01,X*", 5, 0},
        {"$RV52,*", 1, 0},
        {"", 0, 0},
        {"$RV52,03,2.10*,,", 4, 1}, // commas after the '*' count too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(numberOfCommas(c.text), c.commas);
        EXPECT_EQ(findRS232Version(c.text), c.generation);
    }
}

TEST(ComCreateProgramString, PicksTheBuilderOfTheGeneration) {
    SensorRecord r;
    r.measurement = {Measurement{HEIGHT, 1, 5, 0}, Measurement{DEPTH, 2, 6, 0}};
    r.optionByte = 0x40;
    std::string out;
    r.rs232Version = 2;
    EXPECT_EQ(comCreateProgramString(r, PROFILE_USER, out), 0);
    EXPECT_EQ(out, "$RV52,05,K,40,06*");
    r.rs232Version = 3;
    EXPECT_EQ(comCreateProgramString(r, PROFILE_USER, out), 0);
    EXPECT_EQ(out, "$RV52,H1,05,40,D2,06,40,00*");

    // Generation 2 cannot carry two measurements: nothing is built.
    PopupRecorder popups;
    r.rs232Version = 1;
    EXPECT_EQ(comCreateProgramString(r, PROFILE_USER, out), 2);
    EXPECT_EQ(out, "");
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, 848);
    EXPECT_EQ(type, 2);

    for (int generation : {0, 4}) {
        errorSetType(848, 2, 0, 0); // a stale programming error must not stand
        r.rs232Version = generation;
        out = "stale";
        EXPECT_EQ(comCreateProgramString(r, PROFILE_USER, out), 1);
        EXPECT_EQ(out, "");
        errorGetType(group, type, status);
        EXPECT_NE(group, 848);
        EXPECT_EQ(errorGetFunction(), "comCreateProgramString()");
        EXPECT_EQ(errorGetDescription(), "Unknown RS232 protocol");
    }
}

// ---------------------------------------------------------------------------
// Exchanges with the simulated sensor.

class LinkWithSensor : public SensorOnLink {
protected:
    // The program command's exchange: build, send, then read the answer back.
    int program(const SensorRecord& record, SensorRecord& readBack, std::string* sentOut) {
        std::string sentence;
        if (const int r = comCreateProgramString(record, profile, sentence); r != 0) {
            return r;
        }
        const std::string built = sentence;
        if (const int r = comSend(kPort, sentence); r != 0) {
            return r;
        }
        if (sentOut != nullptr) {
            *sentOut = sentence; // what came back from the cable
        }
        EXPECT_EQ(sentence.substr(0, built.size()), built);
        std::string answer;
        if (const int r = comReceive(kPort, answer); r != 0) {
            return r;
        }
        std::vector<std::string> fields;
        int count = 0;
        if (const int r = comDecode(answer, fields, count); r != 0) {
            return r;
        }
        readBack.rs232Version = record.rs232Version;
        return comDecodeSensorMessage(kPort, readBack, answer);
    }

    // What the sensor logged, as it arrived.
    std::vector<std::string> received() const { return sim->sentences(); }
};

TEST_F(LinkWithSensor, ReadsAGeneration2Sensor) {
    qbsim::SensorState s = qbsim::defaultState(2);
    s.code = 'F';
    s.m[0].channel = 7;
    s.m[0].option = 0x05;
    start(s);
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    EXPECT_EQ(received(), std::vector<std::string>{qbsim::frameSentence("RV52,")});
    EXPECT_EQ(r.rs232Version, 1);
    EXPECT_EQ(r.measurement[0].type, CATCH);
    EXPECT_EQ(r.measurement[0].channel, 7);
    EXPECT_EQ(r.optionByte, 0x35);
    EXPECT_EQ(r.measurement[0].option, 0x35);
    EXPECT_EQ(r.measurement[1].option, 0x05);
    EXPECT_EQ(r.measurement[1].type, NONE);
    EXPECT_EQ(textOf(r.swVersion), s.swVersion);
    EXPECT_EQ(r.serialNumber, 1);
}

TEST_F(LinkWithSensor, ReadsAGeneration3Sensor) {
    start(qbsim::defaultState(3)); // twin spread on channels 2 and 3
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    EXPECT_EQ(r.rs232Version, 2);
    EXPECT_EQ(r.measurement[0].type, SPREAD);
    EXPECT_EQ(r.measurement[1].type, SPREAD);
    EXPECT_EQ(r.measurement[0].channel, 2);
    EXPECT_EQ(r.measurement[1].channel, 3);
    EXPECT_EQ(r.serialNumber, 3021);
    EXPECT_EQ(r.batteryType, 'B');
    EXPECT_DOUBLE_EQ(r.batteryVoltage, 3.28);
    // Generation 3 has no function list: nothing but the request was sent.
    EXPECT_EQ(received().size(), 1u);
}

TEST_F(LinkWithSensor, ReadsAGeneration4SensorWithItsFunctionList) {
    const qbsim::SensorState s = qbsim::defaultState(4);
    start(s);
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    EXPECT_EQ(received(), (std::vector<std::string>{qbsim::frameSentence("RV52,"),
                                                    qbsim::frameSentence("RV52,REQ,2")}));
    EXPECT_EQ(r.rs232Version, 3);
    EXPECT_EQ(r.measurement[0].type, SPREAD);
    EXPECT_EQ(r.measurement[0].channel, 2);
    EXPECT_EQ(r.measurement[1].type, DEPTH);
    EXPECT_EQ(r.measurement[1].channel, 16);
    EXPECT_EQ(r.optionByte, 0x28);
    EXPECT_EQ(r.serialNumber, 4711);
    EXPECT_EQ(r.fpgaVersion, 2);
    ASSERT_EQ(r.functionCount, 7);
    EXPECT_EQ(std::string(r.functionType.data(), 7), "SSDDDTR");
    EXPECT_EQ(std::string(r.functionVariant.data(), 7), "1212311");

    const std::string log = debugLogText();
    const std::string list = qbsim::frameSentence(qbsim::functionListBody(s));
    const auto request = log.find("$RV52,REQ,2*\n");
    const auto answer = log.find("Received:\n" + list + "\n");
    EXPECT_NE(request, std::string::npos);
    EXPECT_NE(answer, std::string::npos);
    EXPECT_LT(request, answer);
}

// The link writes the decoded information after the status answer and before
// it asks for the function list; generation 2 has no FPGA block.
TEST_F(LinkWithSensor, WritesTheInformationBlocksAfterDecoding) {
    start(qbsim::defaultState(4));
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    std::string log = debugLogText();
    std::size_t at = 0;
    for (const char* block : {"Sensor information:", "FPGA information:", "Type #1:", "Type #2:",
                              "Battery information:", "$RV52,REQ,2*\n"}) {
        const std::size_t next = log.find(block, at);
        ASSERT_NE(next, std::string::npos) << block;
        at = next;
    }
    uartClose(kPort);
    sim->stop();
    debugClearLog();

    start(qbsim::defaultState(2));
    ASSERT_EQ(read(r), 0);
    log = debugLogText();
    EXPECT_NE(log.find("Sensor information:"), std::string::npos);
    EXPECT_EQ(log.find("FPGA information:"), std::string::npos);
    EXPECT_NE(log.find("Battery information:"), std::string::npos);
}

TEST_F(LinkWithSensor, FunctionListIsLimitedToTheRecordsTenEntries) {
    qbsim::Misbehaviour m;
    m.oversizedFunctions = 12;
    start(qbsim::defaultState(4), true, m);
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    EXPECT_EQ(r.functionCount, 10);
    EXPECT_EQ(std::string(r.functionType.data(), 10), "SSDDDTRSSD");
    EXPECT_EQ(std::string(r.functionVariant.data(), 10), "1212311121");
    EXPECT_NE(debugLogText().find("Function list: 12 announced, 12 received, 10 kept"),
              std::string::npos);
}

TEST_F(LinkWithSensor, FunctionListLongerThanItsBufferIsRefused) {
    qbsim::Misbehaviour m;
    m.oversizedFunctions = 40; // about 140 characters
    start(qbsim::defaultState(4), true, m);
    SensorRecord r;
    EXPECT_EQ(read(r), 1);
    EXPECT_EQ(errorGetDescription(), "Function list answer too long");
    EXPECT_EQ(errorGetFunction(), "comDecodeSensorMessage()");
    // The status itself was decoded before the list was asked for.
    EXPECT_EQ(r.measurement[0].type, SPREAD);
}

TEST_F(LinkWithSensor, FunctionListLongerThanTheLineBufferIsRefusedByTheSerialLayer) {
    qbsim::Misbehaviour m;
    m.oversizedFunctions = 200; // over 600 characters
    start(qbsim::defaultState(4), true, m);
    SensorRecord r;
    EXPECT_EQ(read(r), 1);
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    EXPECT_EQ(group, ERROR_GROUP_SERIAL);
    EXPECT_NE(type, 1);
}

TEST_F(LinkWithSensor, FunctionListKeepsOnlyTheEntriesItCarries) {
    // A sensor of our own on the cable, with scripted function-list answers.
    struct Case {
        const char* name;
        const char* body;
        int result;
        int count;
        std::string types;
        std::string variants;
    };
    const std::vector<Case> cases{
        {"announces more than it carries", "RV52,ANS,2,5,D1,T1", 0, 2, "DT", "11"},
        {"announces fewer than it carries", "RV52,ANS,2,1,D1,T1", 0, 1, "D", "1"},
        {"negative count", "RV52,ANS,2,-3,D1", 0, 0, "", ""},
        {"entry without a variant", "RV52,ANS,2,2,D,T2", 0, 2, "DT", std::string{'\0', '2'}},
        {"no count field", "RV52,ANS,2", 1, 0, "", ""},
    };
    ptycable::PtyCable cable(data.dataFolder(), kPort);
    ASSERT_EQ(uartOpen(kPort, kLinkBaudRate), 0);
    const std::string request = qbsim::frameSentence("RV52,REQ,2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ptycable::EchoingSensor sensor(cable, request.size(), qbsim::frameSentence(c.body));
        std::string status = qbsim::frameSentence(qbsim::statusBody(qbsim::defaultState(4)));
        SensorRecord r;
        EXPECT_EQ(comDecodeSensorMessage(kPort, r, status), c.result);
        EXPECT_EQ(sensor.heard(), request);
        if (c.result == 0) {
            EXPECT_EQ(r.functionCount, c.count);
            EXPECT_EQ(std::string(r.functionType.data(), r.functionCount), c.types);
            EXPECT_EQ(std::string(r.functionVariant.data(), r.functionCount), c.variants);
        } else {
            EXPECT_EQ(errorGetDescription(), "Function list incomplete");
        }
    }
}

TEST_F(LinkWithSensor, ProgramsAGeneration2Sensor) {
    start(qbsim::defaultState(2));
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    r.measurement[0].channel = 5;
    r.optionByte = 0x31; // fast catch, LED bits 01
    SensorRecord back;
    std::string echo;
    ASSERT_EQ(program(r, back, &echo), 0);
    const std::string expected = qbsim::frameSentence("RV52,05,F,01");
    EXPECT_EQ(received().back(), expected);
    EXPECT_EQ(echo, expected);
    EXPECT_EQ(sim->state().code, 'F');
    EXPECT_EQ(back.measurement[0].type, CATCH);
    EXPECT_EQ(back.measurement[0].channel, 5);
    EXPECT_EQ(back.optionByte, 0x31);
}

TEST_F(LinkWithSensor, ProgramsAGeneration3SensorByProfile) {
    start(qbsim::defaultState(3));
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    r.measurement[0].channel = 4;
    r.measurement[1].channel = 6;
    r.optionByte = 0x41;
    r.serialNumber = 123;
    SensorRecord back;
    ASSERT_EQ(program(r, back, nullptr), 0);
    EXPECT_EQ(received().back(), qbsim::frameSentence("RV52,04,U,41,06"));
    EXPECT_EQ(sim->state().serialNumber, 3021);
    EXPECT_EQ(back.measurement[1].channel, 6);
    EXPECT_EQ(back.optionByte, 0x41);

    profile = PROFILE_FACTORY;
    ASSERT_EQ(program(r, back, nullptr), 0);
    EXPECT_EQ(received().back(), qbsim::frameSentence("RV52,04,U,41,06,00123"));
    EXPECT_EQ(back.serialNumber, 123);
}

TEST_F(LinkWithSensor, ProgramsAGeneration4Sensor) {
    start(qbsim::defaultState(4));
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    r.measurement[0].channel = 7;
    r.measurement[1] = {DEPTH, 2, 8, 0x00};
    r.optionByte = 0x2A;
    r.serialNumber = 555;
    profile = PROFILE_FACTORY;
    SensorRecord back;
    ASSERT_EQ(program(r, back, nullptr), 0);
    const auto sentences = received();
    ASSERT_GE(sentences.size(), 4u);
    EXPECT_EQ(sentences[2], qbsim::frameSentence("RV52,S1,07,2A,D2,08,2A,00,00555"));
    // The answer to programming is a status: the function list follows.
    EXPECT_EQ(sentences[3], qbsim::frameSentence("RV52,REQ,2"));
    EXPECT_EQ(back.measurement[1].type, DEPTH);
    EXPECT_EQ(back.measurement[1].variant, 2);
    EXPECT_EQ(back.measurement[1].option, 0x2A);
    EXPECT_EQ(back.serialNumber, 555);
    EXPECT_EQ(back.functionCount, 7);
}

TEST_F(LinkWithSensor, IllegalGeneration2CombinationSendsNothing) {
    start(qbsim::defaultState(2));
    SensorRecord r;
    ASSERT_EQ(read(r), 0);
    r.measurement[1] = {DEPTH, 1, 4, 0};
    SensorRecord back;
    EXPECT_EQ(program(r, back, nullptr), 2);
    EXPECT_EQ(received().size(), 1u);
    EXPECT_EQ(sim->counters().programmed, 0);
    EXPECT_EQ(errorGetFunction(), "programVer2Sentence()");
}

TEST_F(LinkWithSensor, SilentSensorTimesOut) {
    qbsim::Misbehaviour m;
    m.silent = true;
    start(qbsim::defaultState(3), true, m);
    SensorRecord r;
    EXPECT_EQ(read(r), 1);
    const ErrorSnapshot e = errorSnapshot();
    EXPECT_EQ(e.group, ERROR_GROUP_SERIAL);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.status, kRs232Timeout);
    EXPECT_EQ(e.function, "ComRdByte()");
}

TEST_F(LinkWithSensor, MissingEchoFailsTheSend) {
    // A silent sensor: an answer would otherwise stand in for the echo.
    qbsim::Misbehaviour m;
    m.noEcho = true;
    m.silent = true;
    start(qbsim::defaultState(3), true, m);
    std::string request(kStatusRequest);
    EXPECT_EQ(comSend(kPort, request), 1);
    EXPECT_EQ(errorGetFunction(), "ComRd()");
    EXPECT_EQ(errorGetDescription(), "RS232 library error");
}

TEST_F(LinkWithSensor, FaultyAnswersFailTheReceive) {
    struct Case {
        const char* name;
        qbsim::Misbehaviour misbehaviour;
        int result;
        const char* debugLine; // written to the debug window on failure
    };
    qbsim::Misbehaviour highBit;
    highBit.highBitByte = true;
    qbsim::Misbehaviour zero;
    zero.zeroByte = true;
    qbsim::Misbehaviour checksum;
    checksum.badChecksum = true;
    qbsim::Misbehaviour twoStray;
    twoStray.noiseBytes = 2;
    const std::vector<Case> cases{
        {"high-bit byte", highBit, 5, "Error\n"},
        {"zero byte", zero, 5, "Error\n"},
        {"bad checksum", checksum, 2, "previous\n"},
        {"two stray bytes before the $", twoStray, 2, "previous\n"},
    };
    start(qbsim::defaultState(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim->setMisbehaviour(c.misbehaviour);
        debugClearLog();
        std::string request(kStatusRequest);
        ASSERT_EQ(comSend(kPort, request), 0);
        std::string answer = "previous";
        EXPECT_EQ(comReceive(kPort, answer), c.result);
        EXPECT_EQ(debugLogText(), c.debugLine);
        if (c.result == 5) {
            EXPECT_EQ(answer, "Error");
            const ErrorSnapshot e = errorSnapshot();
            EXPECT_EQ(e.type, 5);
            EXPECT_EQ(e.status, -1);
            EXPECT_EQ(e.function, "ComRdByte()");
            EXPECT_EQ(e.description, "Unknown system error");
        } else {
            EXPECT_EQ(answer, "previous");
        }
        if (c.result == 5) {
            // The rest of the line, behind the refused byte, has no '$'.
            EXPECT_EQ(uartReceive(kPort, answer), 3);
        }
    }
}

TEST_F(LinkWithSensor, OneStrayByteBeforeTheAnswerIsTolerated) {
    qbsim::Misbehaviour m;
    m.noiseBytes = 1;
    start(qbsim::defaultState(3), true, m);
    SensorRecord r;
    std::string answer;
    ASSERT_EQ(read(r, &answer), 0);
    EXPECT_EQ(answer.front(), '~');
    EXPECT_EQ(r.measurement[0].type, SPREAD);
    EXPECT_EQ(r.serialNumber, 3021);
}

TEST_F(LinkWithSensor, LineFeedInsideAnAnswerBreaksItsFraming) {
    // "$RV52,03,AB" ends at the line feed (no '*'); the rest has no '$'.
    qbsim::SensorState s = qbsim::defaultState(2);
    s.swVersion = "AB\nCD";
    start(s);
    std::string request(kStatusRequest);
    ASSERT_EQ(comSend(kPort, request), 0);
    std::string answer;
    EXPECT_EQ(comReceive(kPort, answer), 4);
    EXPECT_EQ(comReceive(kPort, answer), 3);
}

TEST_F(LinkWithSensor, WrongCommaCountIsAnUnknownProtocol) {
    qbsim::Misbehaviour m;
    m.wrongCommaCount = true;
    start(qbsim::defaultState(3), true, m);
    SensorRecord r;
    r.serialNumber = 42;
    EXPECT_EQ(read(r), 1);
    EXPECT_EQ(r.rs232Version, 0);
    EXPECT_EQ(r.serialNumber, 42);
    EXPECT_EQ(errorGetFunction(), "comDecodeSensorMessage()");
    EXPECT_EQ(errorGetDescription(), "Unknown RS232 protocol");
}

TEST_F(LinkWithSensor, OversizedStatusFields) {
    struct Case {
        const char* name;
        std::string swVersion;
        std::string reserve1;
        int result;
        const char* description;
        const char* storedVersion;
        const char* storedReserve;
    };
    const std::vector<Case> cases{
        {"long version and reserve are cut", "ABCDEFGHIJKLMNOPQRSTUVWXY", "RESERVE-ONE", 0, "",
         "ABCDEFGHIJKLMNOPQRS", "RESERVE-O"},
        {"field of 40 characters", std::string(40, 'V'), "", 1, "Field too long in sentence", "",
         ""},
        {"sentence over 255 characters", std::string(30, 'V'), std::string(230, 'R'), 1,
         "Sentence too long", "", ""},
        {"more than 40 fields", "1.0", "a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a,a", 1,
         "Too many fields in sentence", "", ""},
    };
    start(qbsim::defaultState(4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbsim::SensorState s = qbsim::defaultState(4);
        s.swVersion = c.swVersion;
        s.reserve1 = c.reserve1;
        sim->setState(s);
        SensorRecord r;
        EXPECT_EQ(read(r), c.result);
        if (c.result == 0) {
            EXPECT_EQ(textOf(r.swVersion), c.storedVersion);
            EXPECT_EQ(textOf(r.reserve1), c.storedReserve);
            EXPECT_EQ(r.serialNumber, 4711);
        } else {
            EXPECT_EQ(errorGetFunction(), "comDecode()");
            EXPECT_EQ(errorGetDescription(), c.description);
        }
    }
}

} // namespace
