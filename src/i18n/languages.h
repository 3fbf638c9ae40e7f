// The three built-in translations (0 English, 1 Norwegian, 2 Spanish) and
// their application to the sensor type names, the GUI item labels and ring
// labels, and the string table.
#pragma once

#include "i18n/strings.h"
#include "items/guiitem.h"
#include "items/sensortype.h"
#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int LANGUAGE_ENGLISH = 0;
inline constexpr int LANGUAGE_NORWEGIAN = 1;
inline constexpr int LANGUAGE_SPANISH = 2;

// Texts of the windows that neither a GUI item nor a string item carries:
// the profile ring, tooltips, dialog buttons, the debug window's own title and
// buttons and the maker's line of the About box.
enum WindowTextId : int {
    WINDOW_PROFILE_USER = 0,
    WINDOW_PROFILE_DISTRIBUTOR = 1,
    WINDOW_PROFILE_FACTORY = 2,
    WINDOW_PROFILE_TIP = 3,
    WINDOW_LANGUAGE_TIP = 4,
    WINDOW_KEEP_ALIVE_TIP = 5,
    WINDOW_OK = 6,
    WINDOW_DEBUG_TITLE = 7,
    WINDOW_DEBUG_SAVE = 8,
    WINDOW_DEBUG_CLOSE = 9,
    WINDOW_MAKER_NOTICE = 10,
    // The connection's status line; {port} is "COM<n> (<device>)".
    WINDOW_NOT_CONNECTED = 11,
    WINDOW_CONNECTED = 12,
    WINDOW_CONNECTED_SENSOR = 13, // also {serial} and {generation}
    // The port dialog: states of a port and its refresh button.
    WINDOW_PORT_MISSING = 14,
    WINDOW_PORT_IN_USE = 15,
    WINDOW_PORT_NO_PERMISSION = 16,
    WINDOW_PORT_REFRESH = 17,
    // The line an error box adds for the commonest port failures ({port}).
    WINDOW_HINT_NO_ANSWER = 18,
    WINDOW_HINT_DEVICE_GONE = 19,
    WINDOW_HINT_NO_SUCH_PORT = 20,
    WINDOW_HINT_PERMISSION = 21,
    // The debug window's clear button, its save dialog's filters ("Name
    // (patterns)" separated by ";;") and the note where it saved ({path}).
    WINDOW_DEBUG_CLEAR = 22,
    WINDOW_DEBUG_FILTERS = 23,
    WINDOW_DEBUG_SAVED = 24,
    // The help window's buttons.
    WINDOW_HELP_BACK = 25,
    WINDOW_HELP_FORWARD = 26,
    WINDOW_HELP_CONTENTS = 27,
    // The status line for a sensor whose answer carries no serial number.
    WINDOW_CONNECTED_GENERATION = 28,
};
inline constexpr int kWindowTextCount = 29;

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
// A window text in the current language.
std::string_view getWindowText(int id);
// The built-in translation of a language (tests check capacities with it).
const Translation& languageTranslation(int language);
