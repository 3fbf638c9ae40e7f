// The form's values for a record on a screen, and the record to program from
// them: bits the screen offers no choice for are kept, rings that share bits
// with a ring offering choices show nothing, and a KD318 channel outside its
// four numbers stays as it is.
#include "model/formvalues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace {

constexpr int kGeneration2 = 1;
constexpr int kGeneration3 = 2;
constexpr int kGeneration4 = 3;

// Every ring offers choices and every ring is shown, but those `empty` names.
ScreenOffers offering(std::initializer_list<int> empty = {}) {
    ScreenOffers offers;
    offers.choices.fill(true);
    offers.visible.fill(true);
    for (int number : empty) {
        offers.choices[static_cast<std::size_t>(number)] = false;
    }
    return offers;
}

SensorRecord record(int generation, Measurement first, Measurement second, std::uint8_t option) {
    SensorRecord r;
    r.rs232Version = generation;
    r.measurement = {first, second};
    r.optionByte = option;
    r.measurement[0].option = r.measurement[1].option = option;
    return r;
}

struct Case {
    const char* name;
    SensorRecord read;
    ScreenOffers offers;
    std::function<void(FormValues&)> change;
    std::uint8_t option;   // the option byte to program
    std::uint8_t channel1; // measurement #1's channel to program
};

TEST(FormValues, RecordToProgramFromTheReadAndTheChanges) {
    const Measurement spread{SPREAD, 1, 2, 0};
    const Measurement depth{DEPTH, 1, 16, 0};
    const Measurement none{NONE, 1, 0, 0};
    const auto nothing = [](FormValues&) {};
    const Case cases[] = {
        // The listening ring this screen leaves empty shows nothing while the
        // update ring offers choices, so the update ring alone sets bits 4-5.
        {"update slow, listening empty", record(kGeneration4, spread, depth, 0x28),
         offering({GUI_LISTENING_MODE}), [](FormValues& v) { v.updateRate = 0x10; }, 0x18, 2},
        {"nothing changed, listening empty", record(kGeneration4, spread, depth, 0x28),
         offering({GUI_LISTENING_MODE}), nothing, 0x28, 2},
        // Neither ring offers choices: the shown one keeps the sensor's bits.
        {"no speed choices", record(kGeneration4, spread, depth, 0x28),
         offering({GUI_UPDATE_RATE, GUI_LISTENING_MODE}), nothing, 0x28, 2},
        {"no LED choices", record(kGeneration4, spread, depth, 0x2B),
         offering({GUI_LED_CONTROL, GUI_LISTENING_MODE}),
         [](FormValues& v) { v.updateRate = 0x00; }, 0x0B, 2},
        // Generation 2 has no room for bits 6-7: none are kept.
        {"generation 2 drops bits 6-7", record(kGeneration2, depth, none, 0xC3),
         offering({GUI_REMOTE, GUI_VIMBO, GUI_NUMBER}), nothing, 0x03, 16},
        // A generation-3 spread pair shows its remote code as "1 and 3".
        {"generation 3 pair", record(kGeneration3, spread, Measurement{SPREAD, 1, 3, 0}, 0x81),
         offering(), nothing, 0x81, 2},
        {"generation 3 pair to 2 and 4",
         record(kGeneration3, spread, Measurement{SPREAD, 1, 3, 0}, 0x81), offering(),
         [](FormValues& v) { v.remote = 0x41; }, 0xC1, 2},
        // A KD318 channel outside its numbers stays until a number is chosen.
        {"KD318 channel 7 kept",
         record(kGeneration4, Measurement{CATCH_KD318, 1, 7, 0}, none, 0xC0), offering(), nothing,
         0xC0, 7},
        {"KD318 number 2", record(kGeneration4, Measurement{CATCH_KD318, 1, 7, 0}, none, 0xC0),
         offering(), [](FormValues& v) { v.number = 0x40; }, 0xC0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormValues values = formValuesOf(c.read, c.offers);
        c.change(values);
        const SensorRecord out = recordToProgram(c.read, values);
        EXPECT_EQ(out.optionByte, c.option);
        EXPECT_EQ(out.measurement[0].option, c.option);
        EXPECT_EQ(out.measurement[1].option, c.option);
        EXPECT_EQ(out.measurement[0].channel, c.channel1);
        EXPECT_EQ(out.rs232Version, c.read.rs232Version);
    }
}

TEST(FormValues, Kd318ChannelOutsideItsNumbersIsNamedInTheNumberRing) {
    const SensorRecord read =
        record(kGeneration4, Measurement{CATCH_KD318, 1, 7, 0}, Measurement{NONE, 1, 0, 0}, 0xC0);
    const FormValues values = formValuesOf(read, offering());
    EXPECT_EQ(values.number, kKd318OtherChannel);
    EXPECT_EQ(values.numberText, "7");
    EXPECT_EQ(values.channel1, 7);
    EXPECT_EQ(values.measure1, "W1");
    EXPECT_EQ(values.sensorCount, 1);
}

TEST(FormValues, MeasurementsPutInOrder) {
    SensorRecord r =
        record(kGeneration4, Measurement{NONE, 1, 0, 0}, Measurement{DEPTH, 2, 9, 0}, 0);
    putMeasurementsInOrder(r);
    EXPECT_EQ(r.measurement[0].type, DEPTH);
    EXPECT_EQ(r.measurement[0].variant, 2);
    EXPECT_EQ(r.measurement[0].channel, 9);
    EXPECT_EQ(r.measurement[1].type, NONE);
    r = record(kGeneration4, Measurement{REMOTE, 1, 5, 0}, Measurement{DEPTH, 1, 16, 0}, 0);
    putMeasurementsInOrder(r);
    EXPECT_EQ(r.measurement[0].type, DEPTH);
    EXPECT_EQ(r.measurement[0].channel, 16);
    EXPECT_EQ(r.measurement[1].type, REMOTE);
    EXPECT_EQ(r.measurement[1].channel, 0);
}

} // namespace

namespace {

struct SharedCase {
    const char* name;
    SensorRecord read;
    int ring;
    std::uint8_t value;
    std::uint8_t option; // the option byte to program
};

// Rings that show the same bits: the one the user changed decides them; a
// ring the form does not program for the pair decides nothing.
TEST(FormValues, TheRingChangedDecidesBitsThatRingsShare) {
    const Measurement none{NONE, 1, 0, 0};
    const SharedCase cases[] = {
        {"Remote beside a Number ring",
         record(kGeneration4, Measurement{SPREAD, 1, 5, 0}, Measurement{REMOTE, 1, 0, 0}, 0xA8),
         GUI_REMOTE, 0x40, 0x68},
        {"Number beside a Remote ring",
         record(kGeneration4, Measurement{SPREAD, 1, 5, 0}, Measurement{REMOTE, 1, 0, 0}, 0xA8),
         GUI_NUMBER, 0xC0, 0xE8},
        {"Vimbo of a geometry pair with another type",
         record(kGeneration4, Measurement{GEOMETRY, 1, 4, 0}, Measurement{DEPTH, 1, 16, 0}, 0xC0),
         GUI_VIMBO, 0x40, 0xC0},
        {"listening beside the update rate",
         record(kGeneration4, Measurement{SPREAD, 1, 5, 0}, none, 0x28), GUI_LISTENING_MODE, 0x10,
         0x18},
    };
    for (const SharedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const FormValues shown = formValuesOf(c.read, offering());
        FormValues now = shown;
        *byteItem(now, c.ring) = c.value;
        const SensorRecord out = recordToProgram(c.read, withSharedBitsSettled(now, shown));
        EXPECT_EQ(out.optionByte, c.option);
    }
}

} // namespace
