// The source texts of the built-in translations and the fixed keys they hang
// on (type codes, ring values). Only the languages module and its tests use
// this header; the rest of the program sees the built Translation records.
#pragma once

#include "i18n/languages.h"
#include "i18n/strings.h"
#include "items/guiitem.h"

#include <array>
#include <cstdint>
#include <string_view>

struct TypeKey {
    char type;
    int variant;
};

// The sensor types every language names, in the order the names are stored.
inline constexpr int kTranslatedTypeCount = 17;
inline constexpr std::array<TypeKey, kTranslatedTypeCount> kTranslatedTypes = {{
    {'D', 1},
    {'D', 2},
    {'D', 3},
    {'T', 1},
    {'C', 1},
    {'B', 1},
    {'W', 1},
    {'S', 1},
    {'S', 2},
    {'R', 1},
    {'H', 1},
    {'X', 1},
    {'X', 2},
    {'X', 3},
    {'R', 2},
    {'E', 1},
    {'N', 1},
}};

// The byte-valued rings whose entries every language labels: the item and the
// values of its entries, in the order the translations are built.
inline constexpr int kMaxRingLabels = 4;
struct RingKey {
    int item;
    int count;
    std::array<std::uint8_t, kMaxRingLabels> values;
};

inline constexpr int kTranslatedRingCount = 9;
inline constexpr std::array<RingKey, kTranslatedRingCount> kTranslatedRings = {{
    {GUI_SENSOR, 2, {1, 2}},
    {GUI_UPDATE_RATE, 3, {0x30, 0x20, 0x10}},
    {GUI_LED_CONTROL, 4, {0, 1, 2, 3}},
    {GUI_PING_CONTROL, 2, {0x00, 0x04}},
    {GUI_SHOW_CHANNEL, 2, {0x08, 0x00}},
    {GUI_REMOTE, 4, {0x00, 0x40, 0x01, 0x41}},
    {GUI_VIMBO, 4, {0x00, 0x40, 0x01, 0x41}},
    {GUI_NUMBER, 4, {0x00, 0x40, 0x80, 0xC0}},
    {GUI_LISTENING_MODE, 2, {0x00, 0x30}},
}};

// One language as written: every text empty where the language has none.
struct LanguageSource {
    // Names of kTranslatedTypes, in that order.
    std::array<std::string_view, kTranslatedTypeCount> typeNames;
    // Labels by GUI item number.
    std::array<std::string_view, kGuiItemCount> labels;
    // Entry labels of kTranslatedRings, in that order, one per value.
    std::array<std::array<std::string_view, kMaxRingLabels>, kTranslatedRingCount> ringLabels;
    // Texts by string item identifier.
    std::array<std::string_view, kStringTableCapacity> strings;
    // Window texts by WindowTextId.
    std::array<std::string_view, kWindowTextCount> windowTexts;
};

const LanguageSource& englishSource();
const LanguageSource& norwegianSource();
const LanguageSource& spanishSource();
