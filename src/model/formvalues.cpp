#include "model/formvalues.h"

#include "model/generations.h"
#include <algorithm>
#include <initializer_list>

namespace {

// Values of the two-position remote rings for a two-channel pair.
constexpr std::uint8_t kRemotePair13 = 0x01; // "1 and 3"
constexpr std::uint8_t kRemotePair24 = 0x41; // "2 and 4"
// Remote bits that a generation-3 two-channel sensor always carries.
constexpr std::uint8_t kGeneration3PairBit = 0x80;

bool isKd318Number(std::uint8_t channel) {
    return channel >= 1 && channel <= 4;
}

// The measurement that is a KD318 catch sensor (the first if both are); -1
// when neither is.
int kd318Slot(const SensorRecord& r) {
    for (int slot : {0, 1}) {
        if (r.measurement[static_cast<std::size_t>(slot)].type == CATCH_KD318) {
            return slot;
        }
    }
    return -1;
}

std::uint8_t& channelOfSlot(FormValues& v, int slot) {
    return slot == 0 ? v.channel1 : v.channel2;
}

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

std::string measureCode(const Measurement& m) {
    std::string code;
    if (getSensorType(m.type, m.variant, code) != 0) {
        // Not a known type: keep its code all the same, so the form still
        // holds what the sensor reported; the ring cannot select it.
        // (A NUL type letter ends the code, as it would in a C string.)
        code = m.type == '\0' ? std::string() : std::string(1, m.type) + std::to_string(m.variant);
    }
    return code;
}

// A type code read back from a Measure ring; an empty ring (or a code without
// a variant digit) leaves the measurement as it was.
void readMeasureCode(const std::string& code, Measurement& m) {
    if (code.size() < 2 || code[1] < '0' || code[1] > '9') {
        return;
    }
    m.type = code[0];
    m.variant = static_cast<std::uint8_t>(code[1] - '0');
}

void setOptionRings(const SensorRecord& r, FormValues& v) {
    const std::uint8_t option = r.optionByte;
    v.updateRate = option & OPTION_SPEED_MASK;
    v.showChannel = option & OPTION_SHOW_MASK;
    v.ledControl = option & OPTION_LED_MASK;
    v.pingControl = option & OPTION_PING_MASK;
    v.listeningMode = option & OPTION_SPEED_MASK;

    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kRs232Generation3;
    const std::uint8_t remote = option & OPTION_REMOTE_MASK;
    v.remote = isTwoChannelPair(first, second) ? pairRemoteValue(remote, generation3) : remote;
    v.vimbo = isTwoChannelPair(first, second) || usesVimboRing(first, second)
                  ? pairRemoteValue(remote, generation3)
                  : remote;

    v.number = remote;
    v.numberText.clear();
    const int slot = kd318Slot(r);
    v.numberIsKd318Channel = slot >= 0;
    if (slot >= 0) {
        // A KD318 catch sensor keeps its channel in the number bits.
        const std::uint8_t channel = r.measurement[static_cast<std::size_t>(slot)].channel;
        if (isKd318Number(channel)) {
            v.number = static_cast<std::uint8_t>((channel - 1) << 6);
        } else {
            v.number = kKd318OtherChannel;
            v.numberText = std::to_string(channel);
        }
    }
}

// Of rings that show the same option bits, those the screen leaves empty
// show nothing when another ring of the group offers choices (the group's
// bits are read back from the rings ORed together). When none does, the
// first visible one keeps the bits the sensor holds, shown as a value the
// screen does not offer, so that they are programmed back unchanged.
void keepBitsOfGroup(FormValues& v, const ScreenOffers& offers, std::initializer_list<int> rings) {
    const auto offered = [&](int n) { return offers.choices[static_cast<std::size_t>(n)]; };
    int keeper = -1;
    if (std::none_of(rings.begin(), rings.end(), offered)) {
        const auto visible = std::find_if(rings.begin(), rings.end(), [&](int n) {
            return offers.visible[static_cast<std::size_t>(n)];
        });
        keeper = visible != rings.end() ? *visible : *rings.begin();
    }
    for (int number : rings) {
        if (!offered(number) && number != keeper) {
            *byteItem(v, number) = 0;
        }
    }
}

void keepBitsOfEmptyRings(const SensorRecord& r, const ScreenOffers& offers, FormValues& v) {
    keepBitsOfGroup(v, offers, {GUI_UPDATE_RATE, GUI_LISTENING_MODE});
    keepBitsOfGroup(v, offers, {GUI_SHOW_CHANNEL});
    keepBitsOfGroup(v, offers, {GUI_LED_CONTROL});
    keepBitsOfGroup(v, offers, {GUI_PING_CONTROL});
    const char first = r.measurement[0].type;
    const int remoteRing = usesVimboRing(first, r.measurement[1].type) ? GUI_VIMBO : GUI_REMOTE;
    if (r.rs232Version == kRs232Generation2) {
        // A generation-2 sentence has no room for bits 6-7: none are kept.
        for (int number : {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER}) {
            if (!offers.choices[static_cast<std::size_t>(number)]) {
                *byteItem(v, number) = 0;
            }
        }
    } else if (kd318Slot(r) >= 0) {
        keepBitsOfGroup(v, offers, {remoteRing});
    } else {
        keepBitsOfGroup(v, offers, {remoteRing, GUI_NUMBER});
    }
}

void readOptionBits(const FormValues& v, SensorRecord& r) {
    const char first = r.measurement[0].type;
    const char second = r.measurement[1].type;
    const bool generation3 = r.rs232Version == kRs232Generation3;

    std::uint8_t remote = 0;
    if (usesVimboRing(first, second)) {
        remote = v.vimbo & OPTION_REMOTE_MASK;
        if (generation3) {
            remote |= kGeneration3PairBit;
        }
    } else {
        remote = v.remote & OPTION_REMOTE_MASK;
        if (first == SPREAD && second == SPREAD && generation3) {
            remote |= kGeneration3PairBit;
        }
    }

    // The Number ring gives bits 6-7 only where it holds them: a KD318
    // channel never goes into the option byte, and option bits never become
    // a KD318 channel. A KD318 channel shown before another type was chosen
    // gives nothing; bits shown before a KD318 was chosen are kept.
    const std::uint8_t number = v.numberIsKd318Channel ? 0 : v.number & OPTION_REMOTE_MASK;
    if (const int slot = kd318Slot(r); slot >= 0) {
        const bool numbered = v.numberIsKd318Channel && v.number != kKd318OtherChannel;
        const std::uint8_t typed = slot == 0 ? v.channel1 : v.channel2;
        r.measurement[static_cast<std::size_t>(slot)].channel =
            numbered ? static_cast<std::uint8_t>(((v.number & OPTION_REMOTE_MASK) >> 6) + 1)
                     : typed;
    }

    const std::uint8_t option =
        (v.updateRate & OPTION_SPEED_MASK) | (v.ledControl & OPTION_LED_MASK) |
        (v.pingControl & OPTION_PING_MASK) | (v.showChannel & OPTION_SHOW_MASK) | remote | number |
        (v.listeningMode & OPTION_SPEED_MASK);
    r.optionByte = option;
    r.measurement[0].option = option;
    r.measurement[1].option = option;
}

// Whether the ring's value goes into the option byte for the measurements
// the values name: Remote and Vimbo each serve some type pairs, and a KD318's
// Number ring holds its channel.
bool givesOptionBits(const FormValues& v, int ring) {
    const char first = v.measure1.empty() ? NONE : v.measure1[0];
    const char second = v.measure2.empty() ? NONE : v.measure2[0];
    switch (ring) {
    case GUI_REMOTE:
        return !usesVimboRing(first, second);
    case GUI_VIMBO:
        return usesVimboRing(first, second);
    case GUI_NUMBER:
        return !v.numberIsKd318Channel;
    default:
        return true;
    }
}

} // namespace

ScreenOffers offersOf(const SensorTypeConfig& screen) {
    ScreenOffers offers;
    for (std::size_t n = 0; n < offers.choices.size(); ++n) {
        offers.choices[n] = screen.items[n].count > 0;
        offers.visible[n] = true;
    }
    for (int n : kHideableRings) {
        offers.visible[static_cast<std::size_t>(n)] =
            screen.items[static_cast<std::size_t>(n)].visible != 0;
    }
    return offers;
}

FormValues formValuesOf(const SensorRecord& r, const ScreenOffers& offers) {
    FormValues v;
    v.measure1 = measureCode(r.measurement[0]);
    v.measure2 = measureCode(r.measurement[1]);
    const bool single = r.measurement[0].type == NONE || r.measurement[1].type == NONE;
    v.sensorCount = single ? 1 : 2;
    // A KD318 channel that is one of its numbers lives in the Number ring;
    // any other channel is kept in its channel field, where it shows as
    // outside the range.
    v.channel1 = r.measurement[0].channel;
    v.channel2 = r.measurement[1].channel;
    if (const int slot = kd318Slot(r);
        slot >= 0 && isKd318Number(r.measurement[static_cast<std::size_t>(slot)].channel)) {
        channelOfSlot(v, slot) = 1;
    }
    setOptionRings(r, v);
    keepBitsOfEmptyRings(r, offers, v);
    return v;
}

SensorRecord recordToProgram(const SensorRecord& read, const FormValues& v) {
    SensorRecord r = read;
    readMeasureCode(v.measure1, r.measurement[0]);
    readMeasureCode(v.measure2, r.measurement[1]);
    // readOptionBits gives a KD318 its channel.
    r.measurement[0].channel = v.channel1;
    r.measurement[1].channel = v.channel2;
    readOptionBits(v, r);
    return r;
}

FormValues withSharedBitsSettled(const FormValues& now, const FormValues& shown) {
    struct SharedBits {
        std::uint8_t mask;
        std::initializer_list<int> rings;
    };
    const std::array<SharedBits, 2> groups{{
        {OPTION_SPEED_MASK, {GUI_UPDATE_RATE, GUI_LISTENING_MODE}},
        {OPTION_REMOTE_MASK, {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER}},
    }};
    FormValues settled = now;
    for (const SharedBits& group : groups) {
        const auto changed = [&](int ring) {
            return givesOptionBits(now, ring) && *byteItem(now, ring) != *byteItem(shown, ring);
        };
        if (std::none_of(group.rings.begin(), group.rings.end(), changed)) {
            continue;
        }
        for (int ring : group.rings) {
            if (givesOptionBits(now, ring) && !changed(ring)) {
                *byteItem(settled, ring) &= static_cast<std::uint8_t>(~group.mask);
            }
        }
    }
    return settled;
}

bool programsAlike(const SensorRecord& a, const SensorRecord& b) {
    for (std::size_t i = 0; i < a.measurement.size(); ++i) {
        const Measurement& x = a.measurement[i];
        const Measurement& y = b.measurement[i];
        if (x.type != y.type || x.variant != y.variant || x.channel != y.channel ||
            x.option != y.option) {
            return false;
        }
    }
    return a.optionByte == b.optionByte;
}

std::uint8_t* byteItem(FormValues& v, int item) {
    return const_cast<std::uint8_t*>(byteItem(static_cast<const FormValues&>(v), item));
}

const std::uint8_t* byteItem(const FormValues& v, int item) {
    switch (item) {
    case GUI_SENSOR:
        return &v.sensorCount;
    case GUI_CHANNEL_1:
        return &v.channel1;
    case GUI_CHANNEL_2:
        return &v.channel2;
    case GUI_UPDATE_RATE:
        return &v.updateRate;
    case GUI_SHOW_CHANNEL:
        return &v.showChannel;
    case GUI_LED_CONTROL:
        return &v.ledControl;
    case GUI_PING_CONTROL:
        return &v.pingControl;
    case GUI_REMOTE:
        return &v.remote;
    case GUI_VIMBO:
        return &v.vimbo;
    case GUI_NUMBER:
        return &v.number;
    case GUI_LISTENING_MODE:
        return &v.listeningMode;
    default:
        return nullptr;
    }
}

void putMeasurementsInOrder(SensorRecord& r) {
    Measurement& m1 = r.measurement[0];
    Measurement& m2 = r.measurement[1];
    if (m1.type == NONE && m2.type != NONE) {
        m1.type = m2.type;
        m1.variant = m2.variant;
        m1.channel = m2.channel;
        m2.type = NONE;
        m2.variant = 1;
        m2.channel = 0;
    }
    if (m1.type == REMOTE && m2.type != NONE) {
        // The remote keeps its variant: a Vimbo (R2) stays a Vimbo.
        const std::uint8_t remoteVariant = m1.variant;
        m1.type = m2.type;
        m1.variant = m2.variant;
        m1.channel = m2.channel;
        m2.type = REMOTE;
        m2.variant = remoteVariant;
        m2.channel = 0;
    }
}
