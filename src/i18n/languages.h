// The three built-in translations (0 English, 1 Norwegian, 2 Spanish) and
// their application to the sensor type names, the GUI item labels and ring
// labels, and the string table.
#pragma once

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "model/sensortypes.h"
#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int LANGUAGE_ENGLISH = 0;
inline constexpr int LANGUAGE_NORWEGIAN = 1;
inline constexpr int LANGUAGE_SPANISH = 2;

struct ItemTranslation {
    FixedText<40> label{};
    std::int32_t count = 0;
    std::array<RingEntry, kRingEntries> entries{};
};

struct Translation {
    std::array<FixedText<43>, kSensorTypeRows> typeNames{};
    std::array<ItemTranslation, kGuiItemCount> items{};
    std::array<FixedText<kStringTextSize>, kStringTableCapacity> strings{};
};

int initLanguages(int language, GuiItemTable* guiItems, StringTable* strings,
                  SensorTypeTable* sensorTypes);
int makeLanguageItemList(GuiItemTable* guiItems);
void setLanguage(int language);
int getCurrentLanguage();
int getLanguageLabelPair(int item, std::string_view code, std::uint8_t value, std::string& label);
// The built-in translation of a language (tests check capacities with it).
const Translation& languageTranslation(int language);
