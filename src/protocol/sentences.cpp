#include "protocol/sentences.h"

#include "model/profiles.h"
#include "protocol/fields.h"
#include "protocol/typecodes.h"
#include "reporting/errorrecord.h"
#include "reporting/textformat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// A field keeps at most 19 characters and a reserve text at most 9, as the
// record holds them; anything longer is cut, and reading goes on after the
// whole field so that the fields behind it stay in place.
constexpr std::size_t kMaxFieldText = 19;
constexpr std::size_t kMaxReserveText = 9;
constexpr std::string_view kNoValue = "No value";

// Walks through a status answer field by field. The talker word is skipped;
// a field runs up to the next ',' and always takes at least one character,
// so an empty field takes the comma behind it and the next field's text.
// The '*' ends the sentence: every field after it reads as empty.
class FieldReader {
public:
    explicit FieldReader(std::string_view answer) : text_(answer) {
        const std::size_t comma = text_.find(',');
        pos_ = comma == std::string_view::npos ? text_.size() : comma + 1;
    }

    std::string_view next() {
        if (atEnd()) {
            return {};
        }
        const std::size_t start = pos_++;
        while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '*') {
            ++pos_;
        }
        const std::string_view field = text_.substr(start, pos_ - start);
        skipComma();
        return field.substr(0, kMaxFieldText);
    }

    // A reserve field may be empty; it then reads as "No value".
    std::string_view nextReserve() {
        if (atEnd() || text_[pos_] == ',') {
            skipComma();
            return kNoValue;
        }
        return next().substr(0, kMaxReserveText);
    }

private:
    bool atEnd() const { return pos_ >= text_.size() || text_[pos_] == '*'; }
    void skipComma() {
        if (pos_ < text_.size() && text_[pos_] == ',') {
            ++pos_;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

char charAt(std::string_view field, std::size_t index) {
    return index < field.size() ? field[index] : '\0';
}

// A digit character as the sensor sends it; a missing one counts as 0.
std::uint8_t digitAt(std::string_view field, std::size_t index) {
    return index < field.size() ? static_cast<std::uint8_t>(field[index] - '0') : 0;
}

std::uint8_t byteValue(std::string_view field) {
    return static_cast<std::uint8_t>(decimalValue(field));
}

// The leading decimal floating-point part of a field, whatever the locale;
// nothing convertible (or no finite number) gives 0.0.
double measuredValue(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && isBlank(field[i])) {
        ++i;
    }
    if (i < field.size() && field[i] == '+') {
        ++i;
        if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
            return 0.0;
        }
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data() + i, field.data() + field.size(), value);
    if (error != std::errc() || !std::isfinite(value)) {
        return 0.0;
    }
    return value;
}

// Two-digit option fields: digits are read as the sensor's firmware writes
// them, anything below 'A' counted from '0' and the rest from 'A'.
int hexDigit(char c) {
    const int v = static_cast<signed char>(c);
    return v < 'A' ? v - '0' : v - 'A' + 10;
}

std::uint8_t optionPairValue(std::string_view field) {
    if (field.empty()) {
        return 0;
    }
    if (field.size() == 1) {
        return static_cast<std::uint8_t>(hexDigit(field[0]));
    }
    return static_cast<std::uint8_t>(hexDigit(field[0]) * 16 + hexDigit(field[1]));
}

// Generation-4 option fields hold one to four digits; a longer one counts as
// 0, and the notes say so.
std::uint8_t optionHexValue(std::string_view field, DecodeNotes* notes) {
    const std::optional<int> value = hexValue(field);
    if (!value && notes != nullptr) {
        notes->optionNotHex = true;
    }
    return static_cast<std::uint8_t>(value.value_or(0));
}

void setTypeField(Measurement& measurement, std::string_view field) {
    measurement.type = charAt(field, 0);
    measurement.variant = digitAt(field, 1);
}

bool isTwoChannelPair(const SensorRecord& record) {
    const char first = record.measurement[0].type;
    const char second = record.measurement[1].type;
    return (first == SPREAD && second == SPREAD) || (first == HEIGHT && second == DEPTH) ||
           (first == GEOMETRY && second == GEOMETRY);
}

bool isTwoChannelCode(char code) {
    return code == TWIN_SPREAD_MK1 || code == SPREAD_DEPTH_MK1 || code == HEIGHT_DEPTH_300M_MK1 ||
           code == HEIGHT_DEPTH_600M_MK1 || code == HEIGHT_DEPTH_1000M_MK1;
}

// A type code that generation 4 carries as two characters: an upper-case
// type letter and one variant digit.
bool isWireTypeCode(const Measurement& measurement) {
    return measurement.type >= 'A' && measurement.type <= 'Z' && measurement.variant <= 9;
}

// "%c%d" of a measurement, with a letter that cannot be shown given in hex.
std::string typeCodeText(const Measurement& measurement) {
    const auto letter = static_cast<unsigned char>(measurement.type);
    return letter > ' ' && letter < 0x7F ? formatText("%c%d", measurement.type, measurement.variant)
                                         : formatText("\\x%02X%d", letter, measurement.variant);
}

} // namespace

int decodeVer2Sentence(std::string_view answer, SensorRecord& record, DecodeNotes*) {
    FieldReader fields(answer);
    record.measurement[0].channel = byteValue(fields.next());
    setText(record.swVersion, fields.next());
    const char code = charAt(fields.next(), 0);
    const std::uint8_t option = optionPairValue(fields.next());
    record.optionByte = option;
    record.measurement[0].option = option;
    record.measurement[1].option = option;

    record.serialNumber = 1;
    record.batteryType = 'A';
    record.batteryCapacity = 500.0;
    record.batteryVoltage = 0.0;
    record.batteryTemperature = 0.0;
    record.electronicsTemperature = 0.0;
    setText(record.reserve1, "");
    setText(record.reserve2, "");
    // Also ORs the code's speed bits into the option byte of measurement #1.
    // An unknown code is recorded and leaves both measurements NONE/1.
    convertFromVer2SensorType(code, record);
    return 0;
}

int decodeVer3Sentence(std::string_view answer, SensorRecord& record, DecodeNotes*) {
    FieldReader fields(answer);
    convertFromVer3SensorType(charAt(fields.next(), 0), record);
    record.serialNumber = decimalValue(fields.next());
    setText(record.swVersion, fields.next());
    // A symmetry sensor reports itself as a twin spread sensor.
    if (record.measurement[0].type == SPREAD && record.measurement[1].type == SPREAD &&
        textOf(record.swVersion) == "SYM_1") {
        record.measurement[0] = {GEOMETRY, 1, record.measurement[0].channel,
                                 record.measurement[0].option};
        record.measurement[1] = {GEOMETRY, 1, record.measurement[1].channel,
                                 record.measurement[1].option};
    }
    record.measurement[0].channel = byteValue(fields.next());
    const std::uint8_t option = optionPairValue(fields.next());
    record.optionByte = option;
    record.measurement[0].option = option;
    record.measurement[1].option = option;
    record.batteryType = charAt(fields.next(), 0);
    record.batteryCapacity = measuredValue(fields.next());
    record.batteryVoltage = measuredValue(fields.next());
    record.batteryTemperature = measuredValue(fields.next());
    record.electronicsTemperature = measuredValue(fields.next());
    setText(record.reserve1, fields.nextReserve());
    // Two-channel sensors carry the channel of measurement #2 here.
    if (isTwoChannelPair(record)) {
        record.measurement[1].channel = byteValue(textOf(record.reserve1));
    }
    setText(record.reserve2, fields.nextReserve());
    return 0;
}

int decodeVer4Sentence(std::string_view answer, SensorRecord& record, DecodeNotes* notes) {
    FieldReader fields(answer);
    // The function list itself follows on request; its count never exceeds
    // what the record can hold.
    record.functionCount =
        static_cast<std::uint8_t>(std::clamp(decimalValue(fields.next()), 0, MAX_FUNCTIONS));
    for (Measurement& measurement : record.measurement) {
        setTypeField(measurement, fields.next());
        measurement.channel = byteValue(fields.next());
        measurement.option = optionHexValue(fields.next(), notes);
    }
    record.serialNumber = decimalValue(fields.next());
    setText(record.swVersion, fields.next());
    record.fpgaFunction = digitAt(fields.next(), 0);
    record.fpgaVersion = digitAt(fields.next(), 0);
    record.batteryType = charAt(fields.next(), 0);
    record.batteryCapacity = measuredValue(fields.next());
    record.batteryVoltage = measuredValue(fields.next());
    record.batteryTemperature = measuredValue(fields.next());
    record.electronicsTemperature = measuredValue(fields.next());
    setText(record.reserve1, fields.nextReserve());
    setText(record.reserve2, fields.nextReserve());
    record.optionByte = record.measurement[0].option;
    return 0;
}

int programVer2Sentence(SensorRecord record, int /*profile*/, std::string& output) {
    output.clear();
    if (convertToVer2SensorType(record) != 0) {
        // The record stays as it was: sending its letters would program
        // another sensor type, so nothing is sent.
        return errorReport(2, {ERROR_GROUP_TYPE_CODES, 2, 0, 0, "programVer2Sentence()",
                               "Could not decode sensor type V2",
                               formatText("Type1: %c, Type2: %c", record.measurement[0].type,
                                          record.measurement[1].type)});
    }
    output = formatText("$RV52,%02d,%c,%02X*", record.measurement[0].channel,
                        record.measurement[0].type, record.optionByte);
    return 0;
}

int programVer3Sentence(SensorRecord record, int profile, std::string& output) {
    output.clear();
    if (const int r = convertToVer3SensorType(record); r != 0) {
        return r;
    }
    const Measurement& first = record.measurement[0];
    const Measurement& second = record.measurement[1];
    const char code = first.type;
    if (isTwoChannelCode(code)) {
        output = profile == PROFILE_FACTORY
                     ? formatText("$RV52,%02d,%c,%02X,%02d,%05d*", first.channel, code,
                                  record.optionByte, second.channel, record.serialNumber)
                     : formatText("$RV52,%02d,%c,%02X,%02d*", first.channel, code,
                                  record.optionByte, second.channel);
    } else {
        output = profile == PROFILE_FACTORY
                     ? formatText("$RV52,%02d,%c,%02X,%05d*", first.channel, code,
                                  record.optionByte, record.serialNumber)
                     : formatText("$RV52,%02d,%c,%02X*", first.channel, code, record.optionByte);
    }
    return 0;
}

int programVer4Sentence(SensorRecord record, int profile, std::string& output) {
    output.clear();
    const Measurement& first = record.measurement[0];
    const Measurement& second = record.measurement[1];
    if (!isWireTypeCode(first) || !isWireTypeCode(second)) {
        // A letter such as ',' or '*', or a variant of two digits, would
        // shift or cut the sensor's fields: nothing is sent.
        return errorReport(2,
                           {ERROR_GROUP_TYPE_CODES, 2, 0, 0, "programVer4Sentence()",
                            "Could not encode sensor type V4",
                            "Type1: " + typeCodeText(first) + ", Type2: " + typeCodeText(second)});
    }
    // Both measurements go out with the one option byte of the record.
    constexpr int reserved = 0;
    if (profile == PROFILE_FACTORY) {
        output =
            formatText("$RV52,%c%d,%02d,%02X,%c%d,%02d,%02X,%02X,%05d*", first.type, first.variant,
                       first.channel, record.optionByte, second.type, second.variant,
                       second.channel, record.optionByte, reserved, record.serialNumber);
    } else {
        output = formatText("$RV52,%c%d,%02d,%02X,%c%d,%02d,%02X,%02X*", first.type, first.variant,
                            first.channel, record.optionByte, second.type, second.variant,
                            second.channel, record.optionByte, reserved);
    }
    return 0;
}
