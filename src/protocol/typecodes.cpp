/*
 * Translates between the one-letter sensor codes of sentence generations 2 and 3 and the record's
 * two measurements. Decoding looks the code up in a table and writes type and variant into the
 * slots. Encoding checks which slots are filled, picks a code through the switches below and
 * writes that code over measurement #1's type letter. Every failure fills the error record under
 * ERROR_GROUP_TYPE_CODES and returns nonzero: 1 on the generation-2 paths, 2 on the generation-3
 * paths.
 */
#include "protocol/typecodes.h"

#include "model/generations.h"
#include "reporting/errorrecord.h"
#include "reporting/textformat.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace {

// One generation-2 code, the type and variant it decodes to, and its speed bits (0x10 slow, 0x20
// normal, 0x30 fast).
struct Ver2Code {
    char code;
    char type;
    std::uint8_t variant;
    std::uint8_t speedBits;
};

// Read only when decoding. Encoding goes through ver2Code instead, so a code added here is decoded
// but never produced until ver2Code gives it too.
constexpr std::array<Ver2Code, 11> kVer2Codes{{
    {V2_DEPTH_300M_FAST, DEPTH, 1, 0x30},
    {V2_DEPTH_600M_FAST, DEPTH, 2, 0x30},
    {V2_DEPTH_1000M_FAST, DEPTH, 3, 0x30},
    {V2_TEMPERATURE_FAST, TEMPERATURE, 1, 0x30},
    {V2_CATCH_FAST, CATCH, 1, 0x30},
    {V2_CATCH_NORMAL, CATCH, 1, 0x20},
    {V2_CATCH_SLOW, CATCH, 1, 0x10},
    {V2_BOTTOM_CONTACT_FAST, BOTTOM_CONTACT, 1, 0x30},
    {V2_BOTTOM_CONTACT_NORMAL, BOTTOM_CONTACT, 1, 0x20},
    {V2_BOTTOM_CONTACT_SLOW, BOTTOM_CONTACT, 1, 0x10},
    {V2_CATCH_KD318_NORMAL, CATCH_KD318, 1, 0x20},
}};

struct Ver3Code {
    char code;
    Measurement first;
    Measurement second;
};

// Only type and variant of these entries are ever read, because decoding copies just those two
// through setType.
constexpr Measurement m(char type, std::uint8_t variant) {
    return {type, variant, 0, 0};
}

// Ten codes decode to a single measurement and five to a pair. Encoding also sends a GEOMETRY pair
// as 'U', so that record decodes back as two spreads.
constexpr std::array<Ver3Code, 15> kVer3Codes{{
    {'B', m(BOTTOM_CONTACT, 1), m(NONE, 1)},
    {'C', m(CATCH, 1), m(NONE, 1)},
    {'D', m(DEPTH, 1), m(NONE, 1)},
    {'E', m(DEPTH, 2), m(NONE, 1)},
    {'X', m(DEPTH, 3), m(NONE, 1)},
    {'T', m(TEMPERATURE, 1), m(NONE, 1)},
    {'W', m(CATCH_KD318, 1), m(NONE, 1)},
    {'S', m(SPREAD, 1), m(NONE, 1)},
    {'R', m(REMOTE, 1), m(NONE, 1)},
    {'H', m(HEIGHT, 1), m(NONE, 1)},
    {'U', m(SPREAD, 1), m(SPREAD, 1)},
    {'M', m(SPREAD, 2), m(DEPTH, 2)},
    {'J', m(HEIGHT, 1), m(DEPTH, 1)},
    {'K', m(HEIGHT, 1), m(DEPTH, 2)},
    {'L', m(HEIGHT, 1), m(DEPTH, 3)},
}};

// Leaves the measurement's other fields, such as its option bits, as they were.
void setType(Measurement& measurement, char type, std::uint8_t variant) {
    measurement.type = type;
    measurement.variant = variant;
}

void clearMeasurements(SensorRecord& record) {
    setType(record.measurement[0], NONE, 1);
    setType(record.measurement[1], NONE, 1);
}

// Status and state are always 0. The action names the offending letters, e.g. "Type: Q".
void recordError(int type, std::string_view function, std::string_view description,
                 const std::string& action) {
    errorFill({ERROR_GROUP_TYPE_CODES, type, 0, 0, function, description, action});
}

// Generation-2 code of measurement #1; nullopt when the type has none.
std::optional<char> ver2Code(const Measurement& measurement, std::uint8_t speed) {
    switch (measurement.type) {
    case DEPTH:
        switch (measurement.variant) {
        case 1:
            return V2_DEPTH_300M_FAST;
        case 2:
            return V2_DEPTH_600M_FAST;
        case 3:
            return V2_DEPTH_1000M_FAST;
        default:
            return std::nullopt;
        }
    case TEMPERATURE:
        return V2_TEMPERATURE_FAST;
    case CATCH:
        // Any speed other than 0x30 or 0x10, 0x00 included, gives the normal code. For example, a
        // catch with speed 0x10 gives 'P'.
        return speed == 0x30 ? V2_CATCH_FAST : speed == 0x10 ? V2_CATCH_SLOW : V2_CATCH_NORMAL;
    case BOTTOM_CONTACT:
        return speed == 0x30   ? V2_BOTTOM_CONTACT_FAST
               : speed == 0x10 ? V2_BOTTOM_CONTACT_SLOW
                               : V2_BOTTOM_CONTACT_NORMAL;
    case CATCH_KD318:
        return V2_CATCH_KD318_NORMAL;
    default:
        return std::nullopt;
    }
}

// A record that generation 2 cannot carry; the caller shows kIllegalVer2Message.
int rejectVer2(const SensorRecord& record) {
    recordError(
        2, "convertToVer2SensorType()", "Illegal sensor combination",
        formatText("Type1: %c, Type2: %c", record.measurement[0].type, record.measurement[1].type));
    return 1;
}

// Generation-3 code of a single measurement; nullopt when it has none.
std::optional<char> ver3SingleCode(const Measurement& measurement) {
    // Only depth (variants 1 to 3) and spread (variant 1) depend on the variant; every other known
    // type has one code whatever its variant.
    switch (measurement.type) {
    case DEPTH:
        switch (measurement.variant) {
        case 1:
            return 'D';
        case 2:
            return 'E';
        case 3:
            return 'X';
        default:
            return std::nullopt;
        }
    case SPREAD:
        return measurement.variant == 1 ? std::optional<char>('S') : std::nullopt;
    case TEMPERATURE:
        return 'T';
    case CATCH:
        return 'C';
    case BOTTOM_CONTACT:
        return 'B';
    case CATCH_KD318:
        return 'W';
    case REMOTE:
        return 'R';
    case HEIGHT:
        return 'H';
    default:
        return std::nullopt;
    }
}

// These are the types ver3SingleCode knows in some variant. When a lookup fails for one of them,
// the variant was the problem, so the caller keeps the record instead of clearing it.
bool hasVer3Type(char type) {
    switch (type) {
    case DEPTH:
    case SPREAD:
    case TEMPERATURE:
    case CATCH:
    case BOTTOM_CONTACT:
    case CATCH_KD318:
    case REMOTE:
    case HEIGHT:
        return true;
    default:
        return false;
    }
}

// Generation-3 code of a two-measurement sensor; nullopt when it has none.
std::optional<char> ver3PairCode(const Measurement& first, const Measurement& second) {
    // The depth variant picks the code: 1 gives 'J', 2 gives 'K', 3 gives 'L'. The variants of
    // spread and geometry pairs are not checked.
    if (first.type == HEIGHT && second.type == DEPTH) {
        switch (second.variant) {
        case 1:
            return 'J';
        case 2:
            return 'K';
        case 3:
            return 'L';
        default:
            return std::nullopt;
        }
    }
    if ((first.type == SPREAD && second.type == SPREAD) ||
        (first.type == GEOMETRY && second.type == GEOMETRY)) {
        return 'U';
    }
    return std::nullopt;
}

// A height-and-depth pair is the only refused pair that the caller leaves in place. Every other
// refused pair is cleared.
bool isKnownVer3Pair(const Measurement& first, const Measurement& second) {
    return first.type == HEIGHT && second.type == DEPTH;
}

int rejectVer3(const SensorRecord& record) {
    recordError(
        2, "decodeToVer3SensorType()", "Could not decode sensor type V3",
        formatText("Type1: %c, Type2: %c", record.measurement[0].type, record.measurement[1].type));
    return 2;
}

} // namespace

// A matching code writes measurement #1 and clears #2. Its speed bits are ORed into both the
// measurement's option and the record's option byte. For example, 'P' gives CATCH variant 1 and
// sets 0x10 in both.
int convertFromVer2SensorType(char code, SensorRecord& record) {
    for (const Ver2Code& row : kVer2Codes) {
        if (row.code == code) {
            setType(record.measurement[0], row.type, row.variant);
            record.measurement[0].option |= row.speedBits;
            record.optionByte |= row.speedBits;
            setType(record.measurement[1], NONE, 1);
            return 0;
        }
    }
    clearMeasurements(record);
    recordError(1, "decodeVer2SensorType()", "Could not decode sensor type V2",
                formatText("Type: %c", code));
    return 1;
}

int convertToVer2SensorType(SensorRecord& record) {
    Measurement& first = record.measurement[0];
    // Generation 2 carries exactly one measurement, in slot 1. An empty slot 1 or a filled slot 2
    // is refused, and the record is left untouched.
    if (first.type == NONE || record.measurement[1].type != NONE) {
        return rejectVer2(record);
    }
    // For any other generation, the check above is the whole job: nothing is rewritten and 0 is
    // returned.
    if (record.rs232Version != kRs232Generation2) {
        return 0;
    }
    // A letter without a generation-2 code would reach the sensor as another
    // type's code (GEOMETRY 'X' reads as a 1000 m depth sensor), so it is refused.
    const std::optional<char> code = ver2Code(first, record.optionByte & OPTION_SPEED_MASK);
    if (!code) {
        return rejectVer2(record);
    }
    // From here on, measurement #1's type field holds the generation-2 code, e.g. DEPTH variant 3
    // becomes 'X'.
    first.type = *code;
    // Keeps only the low nibble, which drops the speed bits that the code letter now carries.
    record.optionByte &= 0x0F;
    setType(record.measurement[1], NONE, 1);
    return 0;
}

int convertFromVer3SensorType(char code, SensorRecord& record) {
    for (const Ver3Code& row : kVer3Codes) {
        if (row.code == code) {
            setType(record.measurement[0], row.first.type, row.first.variant);
            setType(record.measurement[1], row.second.type, row.second.variant);
            return 0;
        }
    }
    clearMeasurements(record);
    recordError(2, "decodeFromVer3SensorType()", "Could not decode sensor type V3",
                formatText("Type: %c", code));
    return 2;
}

int convertToVer3SensorType(SensorRecord& record) {
    Measurement& first = record.measurement[0];
    Measurement& second = record.measurement[1];
    if (first.type == NONE && second.type != NONE) {
        // One code carries one channel, measurement #1's: a lone measurement
        // in slot 2 would go out on the empty slot's channel, so it is refused.
        return rejectVer3(record);
    }
    // This branch is reached with slot 1 filled and slot 2 empty, or with both empty. A record
    // with both slots empty finds no code, is cleared and is refused.
    if (first.type == NONE || second.type == NONE) {
        const Measurement& single = first;
        const std::optional<char> code = ver3SingleCode(single);
        if (!code) {
            // A known type with an unsupported variant (DEPTH 4, SPREAD 2) is refused but left as
            // it was. An unknown type, or NONE, is cleared first.
            if (!hasVer3Type(single.type)) {
                clearMeasurements(record);
            }
            return rejectVer3(record);
        }
        // The code stands for the whole sensor: measurement #2 must not stay
        // behind, or a lone spread in slot 2 would be sent as a twin spread.
        first.type = *code;
        setType(second, NONE, 1);
        return 0;
    }
    // With both slots filled, success changes only slot 1's type to the code, and slot 2 keeps its
    // measurement.
    const std::optional<char> code = ver3PairCode(first, second);
    if (!code) {
        if (!isKnownVer3Pair(first, second)) {
            clearMeasurements(record);
        }
        return rejectVer3(record);
    }
    first.type = *code;
    return 0;
}
