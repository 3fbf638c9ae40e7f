// The language store: the three translations, built once at start-up, and
// their application to the tables whose texts the user sees.
#include "i18n/languages.h"

#include "i18n/translations.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace {

// Bounds isLanguage and sizes the translations array, so every LANGUAGE_ number used as an index
// must be below it.
constexpr int kLanguageCount = 3;
// Written into the caller's label by getLanguageLabelPair whenever a lookup fails.
constexpr std::string_view kLanguageError = "Language error";

// Holds the single file-local language state. It stores the chosen language, one prebuilt
// Translation per language, and pointers to the caller's tables that setLanguage writes into. The
// tables are not owned and must outlive their use; any that is null is skipped.
struct LanguageStore {
    // Stays English until initLanguages picks a valid language.
    int current = LANGUAGE_ENGLISH;
    // Indexed by language number, then reset and rebuilt by makeLanguageItemList.
    std::array<Translation, kLanguageCount> translations{};
    // Read while translations are built, so it must be set before makeLanguageItemList runs, as
    // initLanguages does.
    SensorTypeTable* sensorTypes = nullptr;
    GuiItemTable* guiItems = nullptr;
    StringTable* strings = nullptr;
};

LanguageStore languages;

// For example, 3 or -1 gives false.
bool isLanguage(int language) {
    return language >= 0 && language < kLanguageCount;
}

// Performs no range check, and a negative index would become a huge one.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// The rows of the sensor type table in use (none before the table is given).
int typeRowsInUse() {
    // With no table, every loop over rows is skipped.
    if (languages.sensorTypes == nullptr) {
        return 0;
    }
    const SensorTypeTable& table = *languages.sensorTypes;
    int rows = 0;
    // Counting stops at the first kUnusedTypeRow or at capacity. For rows A, B, unused, C it gives
    // 2, and C is never seen.
    while (rows < kSensorTypeRows && table[at(rows)].type != kUnusedTypeRow) {
        ++rows;
    }
    return rows;
}

// The row of a type and variant; -1 when the table has none.
int typeRowOf(const TypeKey& key) {
    // The first row with both type and variant equal wins, so a later duplicate is never found.
    for (int row = 0; row < typeRowsInUse(); ++row) {
        const SensorType& type = (*languages.sensorTypes)[at(row)];
        if (type.type == key.type && type.variant == key.variant) {
            return row;
        }
    }
    return -1;
}

// Copies each listed item's label from the source entry at the same item number.
void copyLabels(const LanguageSource& source, Translation& translation,
                std::initializer_list<int> items) {
    for (int item : items) {
        setText(translation.items[at(item)].label, source.labels[at(item)]);
    }
}

// One entry per row of the sensor type table, labelled with this language's
// name of the row or, where it has none, the row's own (built-in) name.
void buildMeasureRing(const LanguageSource& source, Translation& translation, int item) {
    ItemTranslation& ring = translation.items[at(item)];
    setText(ring.label, source.labels[at(item)]);
    // Rows beyond kRingEntries get no entry.
    const int rows = std::min(typeRowsInUse(), kRingEntries);
    // Because count is set to row + 1 inside the loop, it always equals the number of entries
    // filled, and it is 0 when there are no rows.
    ring.count = 0;
    for (int row = 0; row < rows; ++row) {
        const SensorType& type = (*languages.sensorTypes)[at(row)];
        // The type-name loop in buildTranslation runs first, which is why these names are already
        // present here.
        std::string_view name = textOf(translation.typeNames[at(row)]);
        if (name.empty()) {
            name = textOf(type.name);
        }
        RingEntry& entry = ring.entries[at(row)];
        setText(entry.label, name);
        setText(entry.code, typeRowCode(type));
        // Each entry gets value 0 and its own code, so lookups on these rings must go by code.
        // With an empty code, a lookup matches the first entry.
        entry.value = 0;
        ring.count = row + 1;
    }
}

void buildValueRing(const RingKey& key, const std::array<std::string_view, kMaxRingLabels>& labels,
                    const LanguageSource& source, Translation& translation) {
    ItemTranslation& ring = translation.items[at(key.item)];
    setText(ring.label, source.labels[at(key.item)]);
    // key.count is not capped here, so it must fit both the label array and the ring's entries.
    ring.count = key.count;
    for (int i = 0; i < key.count; ++i) {
        RingEntry& entry = ring.entries[at(i)];
        setText(entry.label, labels[at(i)]);
        // Each entry gets an empty code, so getLanguageLabelPair matches these rings by value; a
        // lookup with a non-empty code never matches them.
        setText(entry.code, "");
        entry.value = key.values[at(i)];
    }
}

// Builds one translation; 1 when the sensor type table lacks a type the
// languages name (the translation then stops there).
int buildTranslation(const LanguageSource& source, Translation& translation) {
    // Every slot is copied, including empty ones, which applyStrings later skips.
    for (int id = 0; id < kStringTableCapacity; ++id) {
        setText(translation.strings[at(id)], source.strings[at(id)]);
    }

    // Without a sensor table the loop does not run, type names stay empty, and the measure rings
    // below end with zero entries.
    for (int k = 0; languages.sensorTypes != nullptr && k < kTranslatedTypeCount; ++k) {
        const int row = typeRowOf(kTranslatedTypes[at(k)]);
        if (row < 0) {
            // Strings are already filled at this point, but no labels or rings are built for this
            // language.
            return 1;
        }
        setText(translation.typeNames[at(row)], source.typeNames[at(k)]);
    }

    copyLabels(source, translation,
               {GUI_ESTABLISH, GUI_READ, GUI_PROGRAM, GUI_TERMINATE, GUI_DEFAULTS, GUI_QUIT});

    // Must come after the type names above, because buildMeasureRing reads them.
    for (int item : {GUI_MEASURE_1, GUI_MEASURE_2}) {
        buildMeasureRing(source, translation, item);
    }

    copyLabels(source, translation, {GUI_CHANNEL_1, GUI_CHANNEL_2});
    for (int k = 0; k < kTranslatedRingCount; ++k) {
        buildValueRing(kTranslatedRings[at(k)], source.ringLabels[at(k)], source, translation);
    }

    copyLabels(source, translation,
               {GUI_SERIAL_NUMBER, GUI_SENSOR_TEMPERATURE, GUI_SOFTWARE_VERSION, GUI_FPGA_FUNCTION,
                GUI_FPGA_VERSION, GUI_BATTERY_VOLTAGE, GUI_BATTERY_TEMPERATURE, GUI_BATTERY_TYPE,
                GUI_BATTERY_CAPACITY});
    // Menus, menu lines and the titles and texts of the dialogs.
    for (int item = GUI_MENU_FILE_ITEM; item <= GUI_ABOUT_TITLE; ++item) {
        // The bound is inclusive and depends on every item from the file menu to the About title
        // being numbered consecutively.
        setText(translation.items[at(item)].label, source.labels[at(item)]);
    }
    return 0;
}

int initEnglishLanguage() {
    // Each language builds into its own slot, so a failure leaves the other slots untouched.
    return buildTranslation(englishSource(), languages.translations[LANGUAGE_ENGLISH]);
}

int initNorwegianLanguage() {
    return buildTranslation(norwegianSource(), languages.translations[LANGUAGE_NORWEGIAN]);
}

int initSpanishLanguage() {
    return buildTranslation(spanishSource(), languages.translations[LANGUAGE_SPANISH]);
}

// Walks all kSensorTypeRows, not just the rows in use; a row with no translated name keeps the
// name it has.
void applyTypeNames(const Translation& translation) {
    if (languages.sensorTypes == nullptr) {
        return;
    }
    for (int row = 0; row < kSensorTypeRows; ++row) {
        const std::string_view name = textOf(translation.typeNames[at(row)]);
        if (!name.empty()) {
            setText((*languages.sensorTypes)[at(row)].name, name);
        }
    }
}

void applyItemTexts(const Translation& translation) {
    if (languages.guiItems == nullptr) {
        return;
    }
    for (int number = 0; number < kGuiItemCount; ++number) {
        GuiItem& item = (*languages.guiItems)[at(number)];
        const std::string_view label = textOf(translation.items[at(number)].label);
        if (!label.empty()) {
            setText(item.label, label);
        }
        // Only rings have entries. Their labels are looked up through getLanguageLabelPair, which
        // reads languages.current, so the language must be switched before this runs.
        if (item.kind != GuiItemKind::Ring) {
            continue;
        }
        // A negative or oversized ringCount is clamped so the loop stays inside the ring array.
        const int entries = std::clamp(item.ringCount, 0, kRingEntries);
        for (int i = 0; i < entries; ++i) {
            RingEntry& entry = item.ring[at(i)];
            std::string translated;
            // On failure, the "Language error" text written into translated is discarded and the
            // entry keeps its old label.
            if (getLanguageLabelPair(number, textOf(entry.code), entry.value, translated) == 0 &&
                !translated.empty()) {
                setText(entry.label, translated);
            }
        }
    }
}

void applyStrings(const Translation& translation) {
    if (languages.strings == nullptr) {
        return;
    }
    for (int position = 0; position < kStringTableCapacity; ++position) {
        const std::string_view text = textOf(translation.strings[at(position)]);
        if (!text.empty()) {
            setText(languages.strings->items[at(position)].text, text);
        }
    }
}

} // namespace

int initLanguages(int language, GuiItemTable* guiItems, StringTable* strings,
                  SensorTypeTable* sensorTypes) {
    // An invalid number falls back to English. Nothing is applied to the tables here; that happens
    // only in setLanguage.
    languages.current = isLanguage(language) ? language : LANGUAGE_ENGLISH;
    languages.guiItems = guiItems;
    languages.strings = strings;
    languages.sensorTypes = sensorTypes;
    // Returns 0 on success, or 1 when the sensor table lacks a translated type.
    return makeLanguageItemList(guiItems);
}

// The translations do not depend on the item table; it is passed for the
// caller's symmetry with initLanguages.
int makeLanguageItemList(GuiItemTable* /*guiItems*/) {
    for (Translation& translation : languages.translations) {
        // Clears every slot first, so a rebuild leaves nothing from an earlier one.
        translation = Translation{};
    }
    // Languages are built in this order, and the first failure stops the rest, which then stay
    // empty.
    for (int (*build)() : {initEnglishLanguage, initNorwegianLanguage, initSpanishLanguage}) {
        if (const int result = build(); result != 0) {
            return result;
        }
    }
    return 0;
}

void setLanguage(int language) {
    // An unknown language number (a damaged setup file) changes nothing.
    if (!isLanguage(language)) {
        return;
    }
    // Set before the apply steps because applyItemTexts finds ring labels through the current
    // language.
    languages.current = language;
    const Translation& translation = languages.translations[at(language)];
    applyTypeNames(translation);
    applyItemTexts(translation);
    applyStrings(translation);
}

int getCurrentLanguage() {
    return languages.current;
}

// Searches the current language's entries for this item. With an empty code it matches on value,
// otherwise on code, and the first match wins and returns 0. For example, an item outside
// 0..kGuiItemCount-1 or an unmatched value returns 1 and sets label to kLanguageError.
int getLanguageLabelPair(int item, std::string_view code, std::uint8_t value, std::string& label) {
    if (item >= 0 && item < kGuiItemCount) {
        const ItemTranslation& translated =
            languages.translations[at(languages.current)].items[at(item)];
        const int count = std::clamp(translated.count, 0, kRingEntries);
        for (int i = 0; i < count; ++i) {
            const RingEntry& entry = translated.entries[at(i)];
            const bool match = code.empty() ? entry.value == value : textOf(entry.code) == code;
            if (match) {
                label.assign(textOf(entry.label));
                return 0;
            }
        }
    }
    label.assign(kLanguageError);
    return 1;
}

std::string_view getWindowText(int id) {
    if (id < 0 || id >= kWindowTextCount) {
        return {};
    }
    // Reads the source tables directly rather than the built translations, so it works even before
    // initLanguages.
    const LanguageSource& source = languages.current == LANGUAGE_NORWEGIAN ? norwegianSource()
                                   : languages.current == LANGUAGE_SPANISH ? spanishSource()
                                                                           : englishSource();
    const std::string_view text = source.windowTexts[at(id)];
    // The returned view refers to static text and stays valid indefinitely.
    return text.empty() ? englishSource().windowTexts[at(id)] : text;
}

const Translation& languageTranslation(int language) {
    // An invalid number gives the English translation, which is empty until makeLanguageItemList
    // has run.
    return languages.translations[at(isLanguage(language) ? language : LANGUAGE_ENGLISH)];
}
