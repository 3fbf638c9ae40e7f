#include "link/comlink.h"

#include "link/checksum.h"
#include "link/uart.h"
#include "model/generations.h"
#include "model/sensorinfo.h"
#include "protocol/codec.h"
#include "protocol/fields.h"
#include "protocol/sentences.h"
#include "reporting/debuglog.h"
#include "reporting/errorrecord.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr double kWakeupPause = 0.5;
// The function-list answer, line end included, fits a buffer of this many
// bytes with its NUL.
constexpr std::size_t kMaxFunctionListAnswer = kFunctionListBufferSize - 1;
// Talker word, two uninterpreted fields, the count; then the entries.
constexpr int kFunctionCountField = 3;
constexpr int kFirstFunctionField = 4;

// Kinds of link failure within the serial group: an answer that does not
// fit the link's buffers, and a sentence the link does not understand.
constexpr int kTypeTooLong = 2;
constexpr int kTypeNotUnderstood = 3;

int linkFailure(int type, int result, std::string_view function, std::string_view description,
                std::string_view action = {}) {
    return errorReport(result,
                       {ERROR_GROUP_SERIAL, type, result, 0, function, description, action});
}

// A count as the link reads it: the field's value, held within a million.
long countValue(std::string_view field) {
    constexpr long kCap = 1000000;
    return std::clamp<long>(decimalValue(field), -kCap, kCap);
}

// Fills the record's function list from the fields of a function-list
// answer: at most as many entries as the record holds and as the answer
// really carries.
int storeFunctionList(SensorRecord& record, const std::vector<std::string>& fields, int count) {
    if (count <= kFunctionCountField) {
        return linkFailure(kTypeNotUnderstood, 1, "comDecodeSensorMessage()",
                           "Function list incomplete",
                           "Fields: " + std::to_string(count) + ", at least 4 expected");
    }
    const long announced = countValue(fields[kFunctionCountField]);
    const long present = count - kFirstFunctionField;
    const long kept = std::clamp(std::min(announced, present), 0L, long(MAX_FUNCTIONS));
    if (kept != announced) {
        printDebug("Function list: " + std::to_string(announced) + " announced, " +
                   std::to_string(present) + " received, " + std::to_string(kept) + " kept");
    }
    record.functionCount = static_cast<std::uint8_t>(kept);
    for (std::size_t i = 0; i < static_cast<std::size_t>(kept); ++i) {
        const std::string& entry = fields[kFirstFunctionField + i];
        record.functionType[i] = entry.empty() ? '\0' : entry[0];
        record.functionVariant[i] = entry.size() < 2 ? '\0' : entry[1];
    }
    return 0;
}

int fetchFunctionList(int port, SensorRecord& record, std::string& answer) {
    answer = kFunctionListRequest;
    printDebug(answer);
    if (const int r = comSend(port, answer); r != 0) {
        return r;
    }
    std::string listAnswer;
    if (const int r = comReceive(port, listAnswer); r != 0) {
        return r;
    }
    printDebug("Received:");
    printDebug(listAnswer);
    if (listAnswer.size() > kMaxFunctionListAnswer) {
        return linkFailure(kTypeTooLong, 1, "comDecodeSensorMessage()",
                           "Function list answer too long",
                           "Length: " + std::to_string(listAnswer.size()) +
                               " characters, at most " + std::to_string(kMaxFunctionListAnswer));
    }
    std::vector<std::string> fields;
    int count = 0;
    if (const int r = comDecode(listAnswer, fields, count); r != 0) {
        return r;
    }
    return storeFunctionList(record, fields, count);
}

} // namespace

int comWakeup(int port, const WakeupProgress& progress, const WakeupPause& pause) {
    progress(25);
    std::string burst(kWakeupBurstLength, kWakeupByte);
    if (const int r = uartSend(port, burst, kWakeupBurstLength); r != 0) {
        return r;
    }
    // The sensor gets a moment of quiet before the first request.
    progress(50);
    pause(kWakeupPause);
    progress(75);
    pause(kWakeupPause);
    return 0;
}

int comExchange(int port, std::string& sentence, SensorRecord& record,
                const ExchangeObserver& observe, DecodeNotes* notes) {
    int result = comSend(port, sentence);
    observe(ExchangeStage::Send, result);
    if (result != 0) {
        return result;
    }
    printDebug("Sent:");
    printDebug(sentence);
    std::string answer;
    result = comReceive(port, answer);
    observe(ExchangeStage::Receive, result);
    if (result != 0) {
        return result;
    }
    printDebug("Received:");
    printDebug(answer);
    std::vector<std::string> fields;
    int count = 0;
    result = comDecode(answer, fields, count);
    observe(ExchangeStage::Split, result);
    if (result != 0) {
        return result;
    }
    for (int i = 0; i < count && i < static_cast<int>(fields.size()); ++i) {
        printDebug(fields[static_cast<std::size_t>(i)]);
    }
    result = comDecodeSensorMessage(port, record, answer, notes);
    observe(ExchangeStage::Decode, result);
    return result;
}

int comSend(int port, std::string& sentence) {
    switch (checksumAdd(sentence)) {
    case CHECKSUM_OK:
        break;
    case CHECKSUM_NO_DOLLAR:
        return linkFailure(kTypeNotUnderstood, CHECKSUM_NO_DOLLAR, "comSend()",
                           "No '$' at the start of the sentence", sentence);
    default:
        return linkFailure(kTypeNotUnderstood, CHECKSUM_NO_STAR, "comSend()",
                           "No '*' in the sentence", sentence);
    }
    return uartSend(port, sentence, static_cast<int>(sentence.size()));
}

int comReceive(int port, std::string& answer) {
    const int r = uartReceive(port, answer);
    if (r != 0) {
        printDebug(answer);
    }
    // The serial layer leaves the error record alone for a framing or
    // checksum failure; say here what was wrong with the answer, so that the
    // report never shows an empty or stale record.
    switch (r) {
    case CHECKSUM_MISMATCH:
        return linkFailure(kTypeNotUnderstood, r, "comReceive()", "Checksum error in answer");
    case CHECKSUM_NO_DOLLAR:
        return linkFailure(kTypeNotUnderstood, r, "comReceive()", "No '$' in answer");
    case CHECKSUM_NO_STAR:
        return linkFailure(kTypeNotUnderstood, r, "comReceive()", "No '*' in answer");
    default:
        return r;
    }
}

int comDecode(std::string_view text, std::vector<std::string>& fields, int& count) {
    count = 0;
    fields.clear();
    const std::size_t n = text.size();
    if (n > static_cast<std::size_t>(kMaxSentenceLength)) {
        return linkFailure(kTypeTooLong, 1, "comDecode()", "Sentence too long",
                           "Length: " + std::to_string(n) + " characters, at most " +
                               std::to_string(kMaxSentenceLength));
    }
    const auto noDollar = [] {
        return linkFailure(kTypeNotUnderstood, CHECKSUM_NO_DOLLAR, "comDecode()",
                           "No '$' in sentence");
    };
    const auto noStar = [] {
        return linkFailure(kTypeNotUnderstood, CHECKSUM_NO_STAR, "comDecode()",
                           "No '*' in sentence");
    };
    std::size_t pos = 0;
    for (;;) {
        if (pos >= n) {
            return noDollar();
        }
        const char c = text[pos++];
        if (pos >= n) {
            return noDollar();
        }
        if (c == '$') {
            break;
        }
    }
    while (text[pos] != '*') {
        // A field takes at least one character, even a ',' of an empty field.
        std::string field;
        do {
            field += text[pos++];
            if (pos >= n) {
                return noStar();
            }
            if (field.size() > static_cast<std::size_t>(kMaxFieldLength)) {
                return linkFailure(kTypeTooLong, 1, "comDecode()", "Field too long in sentence",
                                   "Field " + std::to_string(count) + ": more than " +
                                       std::to_string(kMaxFieldLength) + " characters");
            }
        } while (text[pos] != ',' && text[pos] != '*');
        if (text[pos] == ',') {
            ++pos;
        }
        if (count == kMaxFields) {
            return linkFailure(kTypeTooLong, 1, "comDecode()", "Too many fields in sentence",
                               "More than " + std::to_string(kMaxFields) + " fields");
        }
        fields.push_back(std::move(field));
        ++count;
        if (pos >= n) {
            return noStar();
        }
    }
    return 0;
}

int numberOfCommas(std::string_view text) {
    return static_cast<int>(std::ranges::count(text, ','));
}

int findRS232Version(std::string_view text) {
    const auto generation = generationByCommas(numberOfCommas(text));
    return generation ? generation->rs232Version : 0;
}

int comDecodeSensorMessage(int port, SensorRecord& record, std::string& answer,
                           DecodeNotes* notes) {
    record.rs232Version = findRS232Version(answer);
    const GenerationCodec* codec = codecFor(record.rs232Version);
    if (codec == nullptr) {
        return linkFailure(kTypeNotUnderstood, 1, "comDecodeSensorMessage()",
                           "Unknown RS232 protocol",
                           "Commas in answer: " + std::to_string(numberOfCommas(answer)));
    }
    int r = codec->decode(answer, record, notes);
    if (r == 0) {
        r = showSensorInformation(record, record.rs232Version != kRs232Generation2);
    }
    if (r != 0 || !codec->asksFunctionList) {
        return r;
    }
    return fetchFunctionList(port, record, answer);
}

int comCreateProgramString(SensorRecord record, int profile, std::string& output) {
    const GenerationCodec* codec = codecFor(record.rs232Version);
    if (codec == nullptr) {
        output.clear();
        return linkFailure(kTypeNotUnderstood, 1, "comCreateProgramString()",
                           "Unknown RS232 protocol",
                           "Sentence generation: " + std::to_string(record.rs232Version));
    }
    return codec->build(record, profile, output);
}
