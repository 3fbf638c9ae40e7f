// The values the form's editable fields hold for a sensor record on its
// configuration screen, and the record to program from them. The window and
// qb-sensor both go through these functions, so that the same change on the
// same screen programs the same record.
//
// The option byte is shown by several rings: update rate and listening mode
// (bits 4-5, read back ORed together), show channel, LED and ping control,
// and the remote code (bits 6-7), which two-channel pairs and geometry sensors
// show as a pair of channels and a KD318 catch sensor uses for its channel
// number. Bits that the screen offers no choice for are kept, so that they
// are programmed back as the sensor holds them.
#pragma once

#include "items/guiitem.h"
#include "model/sensorrecord.h"
#include "model/sensortypes.h"

#include <array>
#include <cstdint>
#include <string>

// The Number ring of a KD318 catch sensor whose channel is none of its four
// numbers: the channel stays as Channel #1 shows it until a number is chosen.
inline constexpr std::uint8_t kKd318OtherChannel = 0xFF;

// The rings a screen may hide; the others are always shown.
inline constexpr std::array<int, 4> kHideableRings = {GUI_REMOTE, GUI_VIMBO, GUI_NUMBER,
                                                      GUI_LISTENING_MODE};

// What the current screen offers, as far as the form's values depend on it.
struct ScreenOffers {
    std::array<bool, kGuiItemCount> choices{}; // the ring has entries
    std::array<bool, kGuiItemCount> visible{};
};

struct FormValues {
    std::string measure1; // type codes, "D2"
    std::string measure2;
    std::uint8_t sensorCount = 1; // the Sensor ring: one or two measurements
    std::uint8_t channel1 = 0;
    std::uint8_t channel2 = 0;
    std::uint8_t updateRate = 0;
    std::uint8_t showChannel = 0;
    std::uint8_t ledControl = 0;
    std::uint8_t pingControl = 0;
    std::uint8_t remote = 0;
    std::uint8_t vimbo = 0;
    std::uint8_t number = 0;
    std::string numberText; // names a Number value the ring does not offer
    // The Number ring holds a KD318 catch sensor's channel, not option bits 6-7.
    // Set by formValuesOf; a front end that keeps the values elsewhere carries
    // it over, so that the channel never lands in the option byte after the
    // user has chosen another type.
    bool numberIsKd318Channel = false;
    std::uint8_t listeningMode = 0;
};

// The offers of a configuration screen as the window shows it.
ScreenOffers offersOf(const SensorTypeConfig& screen);
// The values the form shows for `record` on a screen offering `offers`.
FormValues formValuesOf(const SensorRecord& record, const ScreenOffers& offers);
// The record to program: `read` (what only the sensor knows, and its
// generation) with the form's values written in. An empty measure code
// leaves its measurement as it was.
SensorRecord recordToProgram(const SensorRecord& read, const FormValues& values);
// Rings that show the same option bits (update rate and listening mode;
// remote, Vimbo and Number) are read back ORed together. The rings changed
// since the form showed `shown` decide those bits: the others give theirs
// up, so that the value asked for is the value programmed.
FormValues withSharedBitsSettled(const FormValues& now, const FormValues& shown);
// Whether two records program the sensor alike: the same measurements on
// the same channels and the same option byte.
bool programsAlike(const SensorRecord& a, const SensorRecord& b);
// The byte a ring or channel item holds; nullptr for other items.
std::uint8_t* byteItem(FormValues& values, int item);
const std::uint8_t* byteItem(const FormValues& values, int item);
// After another type is chosen: measurement #2 moves first when #1 is NONE,
// and Remote goes second.
void putMeasurementsInOrder(SensorRecord& record);
