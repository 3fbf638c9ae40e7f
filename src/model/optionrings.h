// The option byte as the form's rings show it: update rate, channel shown at
// start-up, LED and ping control, listening mode, and the remote code, which
// two-channel pairs and geometry sensors show as a pair of channels and a
// KD318 catch sensor uses for its channel number.
#pragma once

#include "model/sensorrecord.h"

#include <cstdint>

struct OptionRings {
    std::uint8_t updateRate = 0;
    std::uint8_t showChannel = 0;
    std::uint8_t ledControl = 0;
    std::uint8_t pingControl = 0;
    std::uint8_t listeningMode = 0;
    std::uint8_t remote = 0;
    std::uint8_t vimbo = 0;
    std::uint8_t number = 0;
};

// The ring values that show the record's option byte.
OptionRings optionRingsOf(const SensorRecord& record);
// Writes the rings back into the record: the option byte of the record and
// of both measurements, and a KD318 sensor's channel from its number ring.
void applyOptionRings(const OptionRings& rings, SensorRecord& record);
