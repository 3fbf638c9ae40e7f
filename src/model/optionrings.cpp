#include "model/optionrings.h"

namespace {

// Sentence generation 3 as rs232Version numbers it.
constexpr int kGeneration3 = 2;

// Values of the two-position remote rings for a two-channel pair.
constexpr std::uint8_t kRemotePair13 = 0x01; // "1 and 3"
constexpr std::uint8_t kRemotePair24 = 0x41; // "2 and 4"
// Remote bits that a generation-3 two-channel sensor always carries.
constexpr std::uint8_t kGeneration3PairBit = 0x80;

bool isTwoChannelPair(char first, char second) {
    return (first == SPREAD && second == SPREAD) || (first == GEOMETRY && second == GEOMETRY);
}

bool usesVimboRing(char first, char second) {
    return first == GEOMETRY && (second == GEOMETRY || second == NONE);
}

// A two-channel pair shows its remote code as a pair of channels; a
// generation-3 pair also reports the high bit, which the pair rings do not show.
std::uint8_t pairRemoteValue(std::uint8_t bits, bool generation3) {
    if (generation3) {
        bits &= static_cast<std::uint8_t>(~kGeneration3PairBit);
    }
    switch (bits) {
    case 0x00:
        return kRemotePair13;
    case 0x40:
        return kRemotePair24;
    default:
        return bits;
    }
}

} // namespace

OptionRings optionRingsOf(const SensorRecord& r) {
    const std::uint8_t option = r.optionByte;
    OptionRings rings;
    rings.updateRate = option & OPTION_SPEED_MASK;
    rings.showChannel = option & OPTION_SHOW_MASK;
    rings.ledControl = option & OPTION_LED_MASK;
    rings.pingControl = option & OPTION_PING_MASK;
    rings.listeningMode = option & OPTION_SPEED_MASK;

    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kGeneration3;
    const std::uint8_t remote = option & OPTION_REMOTE_MASK;
    rings.remote = isTwoChannelPair(first, second) ? pairRemoteValue(remote, generation3) : remote;
    rings.vimbo = isTwoChannelPair(first, second) || usesVimboRing(first, second)
                      ? pairRemoteValue(remote, generation3)
                      : remote;

    std::uint8_t number = remote;
    const std::uint8_t channel = r.measurement[0].channel;
    if (first == CATCH_KD318 && channel >= 1 && channel <= 4) {
        // A KD318 catch sensor keeps its channel in the number bits.
        number = static_cast<std::uint8_t>((channel - 1) << 6);
    }
    rings.number = number;
    return rings;
}

void applyOptionRings(const OptionRings& rings, SensorRecord& r) {
    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kGeneration3;

    std::uint8_t remote = 0;
    if (usesVimboRing(first, second)) {
        remote = rings.vimbo & OPTION_REMOTE_MASK;
        if (generation3) {
            remote |= kGeneration3PairBit;
        }
    } else {
        remote = rings.remote & OPTION_REMOTE_MASK;
        if (first == SPREAD && second == SPREAD && generation3) {
            remote |= kGeneration3PairBit;
        }
    }

    std::uint8_t number = rings.number & OPTION_REMOTE_MASK;
    if (first == CATCH_KD318) {
        r.measurement[0].channel = static_cast<std::uint8_t>((number >> 6) + 1);
        number = 0;
    }

    const std::uint8_t option =
        (rings.updateRate & OPTION_SPEED_MASK) | (rings.ledControl & OPTION_LED_MASK) |
        (rings.pingControl & OPTION_PING_MASK) | (rings.showChannel & OPTION_SHOW_MASK) | remote |
        number | (rings.listeningMode & OPTION_SPEED_MASK);
    r.optionByte = option;
    r.measurement[0].option = option;
    r.measurement[1].option = option;
}
