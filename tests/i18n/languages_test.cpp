/*
 * Tests the languages module by building a start-up GUI item table, loading the built-in string
 * and sensor type tables, and handing all three to initLanguages. Each test then calls setLanguage
 * and checks the labels, ring labels, type names and strings it rewrites in place, and the label
 * lookups by item, code and value. The fixture must fill strings and types before initLanguages,
 * and TearDown detaches the tables again. Later tests look past the applied tables to the raw
 * LanguageSource of each language and the built Translation records. They check that every
 * language covers the same parts, that every text fits its field and that every text is
 * well-formed UTF-8.
 */
#include "i18n/languages.h"

#include "i18n/strings.h"
#include "i18n/translations.h"
#include "model/sensortypes.h"
#include "ui/errortypes.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Converts an int index to std::size_t so the tests can index std::array and the tables with the
// int item, row and entry numbers the module's API uses; callers only pass non-negative values.
std::size_t at(int index) {
    return static_cast<std::size_t>(index);
}

// Turns item into a value ring filled from entries in order. ringCount is reset to 0 and then used
// as the next free slot, so a second call replaces the entries instead of appending. Values are
// narrowed to uint8_t, so 0xC0 stays 192. Entries beyond the last one given keep whatever they
// held.
void setRing(GuiItem& item, std::initializer_list<std::pair<std::string_view, int>> entries) {
    item.kind = GuiItemKind::Ring;
    item.ringCount = 0;
    for (const auto& [label, value] : entries) {
        RingEntry& entry = item.ring[at(item.ringCount++)];
        setText(entry.label, label);
        entry.value = static_cast<std::uint8_t>(value);
    }
}

// Code-ring counterpart of setRing: each entry gets a label and a code text, and its value is left
// as it was, which in builtInItems is the zero of the value-initialised table.
void setCodeRing(GuiItem& item,
                 std::initializer_list<std::pair<std::string_view, std::string_view>> entries) {
    item.kind = GuiItemKind::Ring;
    item.ringCount = 0;
    for (const auto& [label, code] : entries) {
        RingEntry& entry = item.ring[at(item.ringCount++)];
        setText(entry.label, label);
        setText(entry.code, code);
    }
}

// A GUI item table as the program builds it at start-up: kinds, built-in
// labels and built-in ring entries of items 0 to 43; 32, 33 and 44 to 49 unused.
GuiItemTable builtInItems() {
    // Value-initialised so that items 44 to 49, which the loop below never touches, start with
    // empty labels and a ring count of 0; SwitchingBackToEnglishRestoresEveryEnglishText expects
    // exactly that for them.
    GuiItemTable items{};
    // Row n describes item n, so the 44 rows must stay in GUI item order; the two None rows keep
    // items 32 and 33 without a built-in label.
    constexpr std::array<std::pair<GuiItemKind, std::string_view>, 44> rows{{
        {GuiItemKind::Numeric, "Serial Number"},
        {GuiItemKind::String, "Software Version"},
        {GuiItemKind::Numeric, "Sensor Temperature"},
        {GuiItemKind::Ring, "Sensor"},
        {GuiItemKind::Ring, "Measure 1"},
        {GuiItemKind::Ring, "Measure 2"},
        {GuiItemKind::Numeric, "Channel"},
        {GuiItemKind::Numeric, "Channel"},
        {GuiItemKind::Ring, "Data Update Rate"},
        {GuiItemKind::Ring, "Show Channel At Startup"},
        {GuiItemKind::Ring, "LED Control"},
        {GuiItemKind::Ring, "Ping Control"},
        {GuiItemKind::Ring, "Remote"},
        {GuiItemKind::Ring, "Vimbo"},
        {GuiItemKind::Ring, "Remote"},
        {GuiItemKind::Ring, "Listening Mode"},
        {GuiItemKind::Numeric, "Battery Capacity"},
        {GuiItemKind::Numeric, "Battery Voltage"},
        {GuiItemKind::Numeric, "Battery Temperature"},
        {GuiItemKind::String, "Battery Type"},
        {GuiItemKind::String, "FPGA Function"},
        {GuiItemKind::String, "FPGA Version"},
        {GuiItemKind::Button, "Establish Communication"},
        {GuiItemKind::Button, "Read Sensor"},
        {GuiItemKind::Button, "Program Sensor"},
        {GuiItemKind::Button, "Terminate Communication"},
        {GuiItemKind::Button, "Default Sensor Setting"},
        {GuiItemKind::Button, "Quit"},
        {GuiItemKind::Menu, "File"},
        {GuiItemKind::MenuLine, "Com.port setup"},
        {GuiItemKind::MenuLine, "Language"},
        {GuiItemKind::MenuLine, "Debug window"},
        {GuiItemKind::None, ""},
        {GuiItemKind::None, ""},
        {GuiItemKind::MenuLine, "Quit"},
        {GuiItemKind::Menu, "Help"},
        {GuiItemKind::MenuLine, "Help"},
        {GuiItemKind::MenuLine, "About"},
        {GuiItemKind::PanelTitle, "Com.port setup"},
        {GuiItemKind::Label, "Bit Rate : 4800bps"},
        {GuiItemKind::Ring, "Port number:"},
        {GuiItemKind::PanelTitle, "Select language"},
        {GuiItemKind::Button, "Cancel"},
        {GuiItemKind::PanelTitle, "About"},
    }};
    // Copies kind and built-in label for items 0 to 43 only; the bound matches the size of rows.
    for (int number = 0; number < 44; ++number) {
        items[at(number)].kind = rows[at(number)].first;
        setText(items[at(number)].label, rows[at(number)].second);
    }
    // Only items 3, 4, 5 and 8 to 15 get built-in ring entries; every other item keeps ringCount
    // 0, which the restore test checks after three language switches.
    setRing(items[3], {{"Single", 1}});
    // The Measure rings start with a single "None" entry carrying code N1; AppliedRingLabels
    // expects this entry 0 to read "Ingen" once Norwegian is applied.
    setCodeRing(items[4], {{"None", "N1"}});
    setCodeRing(items[5], {{"None", "N1"}});
    setRing(items[8], {{"Fast", 0x30}, {"Normal", 0x20}, {"Slow", 0x10}});
    setRing(items[9], {{"Enable", 0x08}, {"Disable", 0x00}});
    setRing(items[10],
            {{"Startup Only", 0}, {"Only when Pinging", 1}, {"Depth < 2m", 2}, {"Always", 3}});
    setRing(items[11], {{"Always", 0x00}, {"Depth > 2m", 0x04}});
    setRing(items[12], {{"1", 0x00}, {"2", 0x40}});
    setRing(items[13], {{"1", 0x00}, {"2", 0x40}});
    setRing(items[14], {{"1", 0x00}, {"2", 0x40}, {"3", 0x80}, {"4", 0xC0}});
    // "DUAL" is upper case here while the English translation says "Dual", so the restore test can
    // only pass if applying English rewrites built-in ring labels too.
    setRing(items[15], {{"Single", 0x00}, {"DUAL", 0x30}});
    return items;
}

// Picks the raw LanguageSource for a language number; anything other than Norwegian or Spanish,
// English and unknown numbers alike, gets the English source.
const LanguageSource& sourceOf(int language) {
    switch (language) {
    case LANGUAGE_NORWEGIAN:
        return norwegianSource();
    case LANGUAGE_SPANISH:
        return spanishSource();
    default:
        return englishSource();
    }
}

// Walks s one encoded character at a time and returns false on the first malformed sequence. It
// checks the lead byte, that enough bytes remain, the continuation bytes, and the decoded value.
// For example "ø" is C3 B8: the lead gives more = 1 and cp = 0x03, then cp = (0x03 << 6) | 0x38 =
// 0xF8, which is at least the minimum of 0x80, so the two bytes are accepted.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        int more = 0;
        unsigned min = 0;
        unsigned cp = 0;
        // Bytes below 0x80 are single-byte characters and need no further checks.
        if (lead < 0x80) {
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, min = 0x80, cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, min = 0x800, cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, min = 0x10000, cp = lead & 0x07u;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more and must lie inside s. For "Geometr\xC3", i
        // = 7 and more = 1, so 8 >= 8 and the cut sequence is rejected.
        if (i + static_cast<std::size_t>(more) >= s.size()) {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            // Every continuation byte must have the form 10xxxxxx; its low six bits are shifted
            // into cp.
            if ((c & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (c & 0x3Fu);
        }
        // Rejects overlong forms, values past U+10FFFF and UTF-16 surrogates. C0 AF decodes to
        // 0x2F, below 0x80, so it is overlong. ED A0 80 decodes to (0x0D << 12) | (0x20 << 6) =
        // 0xD800, which is a surrogate.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Fixture owning the GUI item table the module rewrites; strings and types point at the module's
// own tables.
class LanguagesTest : public ::testing::Test {
protected:
    // The order matters: initLanguages receives the string and sensor type tables, so initStrings
    // and initSensorTypes must have filled both pointers first. errorReset clears error state left
    // over from an earlier test.
    void SetUp() override {
        errorReset();
        ASSERT_EQ(initStrings(strings), 0);
        ASSERT_EQ(initSensorTypes(types), 0);
        items = builtInItems();
        // initLanguages keeps the address of items, which is how later setLanguage calls rewrite
        // the fixture's own table, as label and ringLabel show.
        ASSERT_EQ(initLanguages(LANGUAGE_ENGLISH, &items, strings, types), 0);
        // Applies English explicitly so every test starts from the English texts, whatever
        // initLanguages applied.
        setLanguage(LANGUAGE_ENGLISH);
    }

    // Passing null tables makes the module let go of this fixture's items before the fixture is
    // destroyed.
    void TearDown() override { initLanguages(LANGUAGE_ENGLISH, nullptr, nullptr, nullptr); }

    // Looks up the label of a ring entry by item, code and value, checking the return code against
    // expectedResult. The label starts as "untouched", so a case can see whether the call wrote
    // it; the failing cases below expect it replaced by "Language error".
    static std::string pair(int item, std::string_view code, int value, int expectedResult = 0) {
        std::string label = "untouched";
        EXPECT_EQ(getLanguageLabelPair(item, code, static_cast<std::uint8_t>(value), label),
                  expectedResult)
            << "item " << item << " code '" << code << "' value " << value;
        return label;
    }

    // Reads a string table entry by identifier and fails the test when the read returns nonzero,
    // leaving the result empty.
    static std::string text(int id) {
        std::string out;
        EXPECT_EQ(getStringItemText(id, out), 0);
        return out;
    }

    std::string_view label(int number) const { return textOf(items[at(number)].label); }
    std::string_view ringLabel(int number, int entry) const {
        return textOf(items[at(number)].ring[at(entry)].label);
    }
    // Reads the sensor type table by row number, not by type letter and variant;
    // getSensorTypeListIndex is the mapping between the two.
    std::string_view typeName(int row) const { return textOf((*types)[at(row)].name); }

    StringTable* strings = nullptr;
    SensorTypeTable* types = nullptr;
    GuiItemTable items{};
};

// Norwegian names some type rows but not all; the ring lookup returns the row's name as it stands
// in the type table, so rows without a Norwegian name give the built-in English name.
TEST_F(LanguagesTest, NorwegianMeasureRingFallsBackToTheRowName) {
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(getCurrentLanguage(), LANGUAGE_NORWEGIAN);
    EXPECT_EQ(pair(GUI_MEASURE_1, "D1", 0), "Dybde 300m");
    EXPECT_EQ(pair(GUI_MEASURE_1, "V1", 0), "Current Speed");
    EXPECT_EQ(pair(GUI_MEASURE_2, "U1", 0), "Twin Spread");
    EXPECT_EQ(pair(GUI_MEASURE_2, "C1", 0), "Mengde");
    // String 7 has no text in any language source, so it keeps the built-in English text after
    // switching.
    EXPECT_EQ(text(STR_INFORMATION), "INFORMATION");
}

// The translated Measure rings have one entry per sensor type row, in row order, each carrying
// that row's code and value 0, so Measure entries can only be told apart by code.
TEST_F(LanguagesTest, MeasureRingsListEveryRowInTableOrder) {
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_NORWEGIAN, LANGUAGE_SPANISH}) {
        for (int item : {GUI_MEASURE_1, GUI_MEASURE_2}) {
            const ItemTranslation& ring = languageTranslation(language).items[at(item)];
            ASSERT_EQ(ring.count, getSensorTypeListSize());
            for (int row = 0; row < ring.count; ++row) {
                std::string code;
                ASSERT_EQ(getSensorTypeByIndex(row, code), 0);
                EXPECT_EQ(textOf(ring.entries[at(row)].code), code);
                EXPECT_EQ(ring.entries[at(row)].value, 0);
            }
        }
    }
}

// Lookups that find nothing return 1 and write "Language error" over the untouched label.
TEST_F(LanguagesTest, LookupByValueAndMissingLabels) {
    EXPECT_EQ(pair(GUI_UPDATE_RATE, "", 0x20), "Normal");
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(pair(GUI_UPDATE_RATE, "", 0x20), "Normal");
    // 0x40 is not among the Update values 0x30, 0x20 and 0x10, so the lookup fails.
    EXPECT_EQ(pair(GUI_UPDATE_RATE, "", 0x40, 1), "Language error");
    // L1 is not the code of any Measure entry in Norwegian.
    EXPECT_EQ(pair(GUI_MEASURE_1, "L1", 0, 1), "Language error");
    // The serial number item has no ring to search.
    EXPECT_EQ(pair(GUI_SERIAL_NUMBER, "", 0, 1), "Language error");
    // Item numbers outside 0 to kGuiItemCount - 1 fail the same way instead of indexing past the
    // tables.
    EXPECT_EQ(pair(-1, "", 0, 1), "Language error");
    EXPECT_EQ(pair(kGuiItemCount, "D1", 0, 1), "Language error");
}

// The code X3 in the Measure ring and the applied name of row 21 give the same Spanish text,
// because Measure ring labels are built from the type names.
TEST_F(LanguagesTest, SpanishGeometryDifferential) {
    setLanguage(LANGUAGE_SPANISH);
    EXPECT_EQ(pair(GUI_MEASURE_1, "X3", 0), "Geometría DF");
    EXPECT_EQ(typeName(21), "Geometría DF");
}

// Item GUI_VIMBO and type row 20 keep the name "Vimbo" in all three languages.
TEST_F(LanguagesTest, VimboKeepsItsNameInEveryLanguage) {
    for (int language : {LANGUAGE_NORWEGIAN, LANGUAGE_SPANISH, LANGUAGE_ENGLISH}) {
        setLanguage(language);
        EXPECT_EQ(label(GUI_VIMBO), "Vimbo") << language;
        EXPECT_EQ(typeName(20), "Vimbo") << language;
    }
}

struct LabelCase {
    int language;
    int item;
    std::string_view label;
};

// Each case sets its language first, so cases can mix languages in any order. The expected labels
// are the translated ones, not the built-in labels of builtInItems; for example, Update replaces
// "Data Update Rate", and Spanish keeps "Listening mode" as given.
TEST_F(LanguagesTest, AppliedLabels) {
    const LabelCase cases[] = {
        {LANGUAGE_ENGLISH, GUI_MEASURE_1, "Measure 1"},
        {LANGUAGE_ENGLISH, GUI_SENSOR_TEMPERATURE, "Sensor Temp.°C"},
        {LANGUAGE_ENGLISH, GUI_UPDATE_RATE, "Update"},
        {LANGUAGE_ENGLISH, GUI_SHOW_CHANNEL, "Show Channel"},
        {LANGUAGE_ENGLISH, GUI_NUMBER, "Number"},
        {LANGUAGE_ENGLISH, GUI_LISTENING_MODE, "Listening mode"},
        {LANGUAGE_ENGLISH, GUI_BATTERY_TEMPERATURE, "Battery Temp.°C"},
        {LANGUAGE_ENGLISH, GUI_ESTABLISH, "Establish Communication"},
        {LANGUAGE_ENGLISH, GUI_COMPORT_BITRATE, "Baud rate 4800 bps"},
        {LANGUAGE_ENGLISH, GUI_MENU_SETUP_ITEM, "Com. port setup"},
        {LANGUAGE_ENGLISH, GUI_COMPORT_TITLE, "Com.port setup"},
        {LANGUAGE_NORWEGIAN, GUI_MEASURE_1, "Måling 1"},
        {LANGUAGE_NORWEGIAN, GUI_UPDATE_RATE, "Oppdatering"},
        {LANGUAGE_NORWEGIAN, GUI_NUMBER, "Nummer"},
        {LANGUAGE_NORWEGIAN, GUI_LISTENING_MODE, "Lyttemodus"},
        {LANGUAGE_NORWEGIAN, GUI_ESTABLISH, "Etablér kommunikasjon med sensor"},
        {LANGUAGE_NORWEGIAN, GUI_COMPORT_BITRATE, "Baudrate 4800 bps"},
        {LANGUAGE_SPANISH, GUI_MEASURE_1, "Tipo de sensor 1"},
        {LANGUAGE_SPANISH, GUI_UPDATE_RATE, "Cadencia actualización datos"},
        {LANGUAGE_SPANISH, GUI_NUMBER, "Número"},
        {LANGUAGE_SPANISH, GUI_LISTENING_MODE, "Listening mode"},
        {LANGUAGE_SPANISH, GUI_ESTABLISH, "Establecer comunicación con el sensor"},
        {LANGUAGE_SPANISH, GUI_COMPORT_BITRATE, "Baudios 4800 bps"},
    };
    for (const LabelCase& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(label(c.item), c.label) << "language " << c.language << " item " << c.item;
    }
}

struct RingCase {
    int language;
    int item;
    int entry; // position in the built-in ring
    std::string_view label;
};

// entry is a position in the fixture's ring, so these checks show which built-in entries each
// translation relabels.
TEST_F(LanguagesTest, AppliedRingLabels) {
    const RingCase cases[] = {
        {LANGUAGE_ENGLISH, GUI_LED_CONTROL, 1, "Only When Pinging"},
        {LANGUAGE_ENGLISH, GUI_LISTENING_MODE, 1, "Dual"},
        {LANGUAGE_ENGLISH, GUI_UPDATE_RATE, 0, "Fast"},
        {LANGUAGE_NORWEGIAN, GUI_UPDATE_RATE, 0, "Hurtig"},
        {LANGUAGE_NORWEGIAN, GUI_UPDATE_RATE, 2, "Langsom"},
        {LANGUAGE_NORWEGIAN, GUI_LED_CONTROL, 0, "Bare ved oppstart"},
        {LANGUAGE_NORWEGIAN, GUI_LED_CONTROL, 1, "Bare når sensoren pinger"},
        {LANGUAGE_NORWEGIAN, GUI_LED_CONTROL, 2, "Dybde mindre enn 2m"},
        {LANGUAGE_NORWEGIAN, GUI_LED_CONTROL, 3, "Alltid"},
        {LANGUAGE_NORWEGIAN, GUI_MEASURE_1, 0, "Ingen"},
        {LANGUAGE_SPANISH, GUI_UPDATE_RATE, 0, "Rápida"},
        {LANGUAGE_SPANISH, GUI_UPDATE_RATE, 2, "Lenta"},
        {LANGUAGE_SPANISH, GUI_LED_CONTROL, 0, "Sólo al activar"},
        {LANGUAGE_SPANISH, GUI_LED_CONTROL, 1, "Sólo al transmitir"},
        {LANGUAGE_SPANISH, GUI_LED_CONTROL, 2, "Profundidad < 2m"},
        {LANGUAGE_SPANISH, GUI_LED_CONTROL, 3, "Siempre"},
    };
    for (const RingCase& c : cases) {
        setLanguage(c.language);
        EXPECT_EQ(ringLabel(c.item, c.entry), c.label)
            << "language " << c.language << " item " << c.item << " entry " << c.entry;
    }
}

// Remote and Vimbo are looked up with values 0x01 and 0x41, which their built-in rings do not
// have. The lookup still finds them, so the translated rings of these items hold more entries than
// the built-in ones.
TEST_F(LanguagesTest, TwoChannelRemoteLabels) {
    const std::pair<int, std::array<std::string_view, 4>> cases[] = {
        {LANGUAGE_ENGLISH, {"1", "2", "1 and 3", "2 and 4"}},
        {LANGUAGE_NORWEGIAN, {"1", "2", "1 og 3", "2 og 4"}},
        {LANGUAGE_SPANISH, {"1", "2", "1 y 3", "2 y 4"}},
    };
    for (const auto& [language, labels] : cases) {
        setLanguage(language);
        for (int item : {GUI_REMOTE, GUI_VIMBO}) {
            EXPECT_EQ(pair(item, "", 0x00), labels[0]);
            EXPECT_EQ(pair(item, "", 0x40), labels[1]);
            EXPECT_EQ(pair(item, "", 0x01), labels[2]);
            EXPECT_EQ(pair(item, "", 0x41), labels[3]);
        }
        // GUI_NUMBER maps 0xC0 to "4" in every language, the fourth value of its four-entry ring.
        EXPECT_EQ(pair(GUI_NUMBER, "", 0xC0), "4");
    }
}

TEST_F(LanguagesTest, AppliedTypeNamesAndStrings) {
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(typeName(4), "Mengde");
    EXPECT_EQ(typeName(7), "Spread");
    EXPECT_EQ(text(STR_COMMUNICATION_ERROR), "KOMMUNKASJON FEIL");
    EXPECT_EQ(text(STR_NO_HELP_FILE), "Fant ingen hjelp fil");
    std::string name;
    // getSensorName looks up by type letter and variant and returns the applied name, the same
    // text the D1 lookup gives in the Norwegian Measure ring.
    ASSERT_EQ(getSensorName('D', 1, name), 0);
    EXPECT_EQ(name, "Dybde 300m");

    setLanguage(LANGUAGE_SPANISH);
    EXPECT_EQ(typeName(4), "Captura");
    EXPECT_EQ(typeName(7), "Puertas");
    EXPECT_EQ(text(STR_COMMUNICATION_ERROR), "ERROR DE COMUNICACION");
    EXPECT_EQ(text(STR_NO_HELP_FILE), "No encontró el fichero de ayuda");

    setLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(typeName(4), "Catch");
    EXPECT_EQ(text(STR_COMMUNICATION_ERROR), "COMMUNICATION ERROR");
}

// Texts that only the translation words, as a native technician reads them,
// beside the given ones that stay exactly as they are.
TEST_F(LanguagesTest, NativeWordingBesideTheGivenTexts) {
    // This local LabelCase hides the namespace-scope one and holds C strings instead of views.
    struct LabelCase {
        int language;
        int item;
        const char* label;
    };
    const std::vector<LabelCase> labels = {
        {LANGUAGE_NORWEGIAN, GUI_SENSOR_TEMPERATURE, "Sensortemp. °C"},
        {LANGUAGE_NORWEGIAN, GUI_MENU_SETUP_ITEM, "Oppsett av COM-port"},
        {LANGUAGE_NORWEGIAN, GUI_COMPORT_TITLE, "Oppsett av COM-port"},
        {LANGUAGE_NORWEGIAN, GUI_ESTABLISH, "Etablér kommunikasjon med sensor"},
        {LANGUAGE_SPANISH, GUI_TERMINATE, "Finalizar comunicación"},
        {LANGUAGE_SPANISH, GUI_COMPORT_TITLE, "Configuración del puerto COM"},
        {LANGUAGE_SPANISH, GUI_BATTERY_VOLTAGE, "Tensión de batería"},
        {LANGUAGE_SPANISH, GUI_BATTERY_CAPACITY, "Capacidad de batería"},
        {LANGUAGE_SPANISH, GUI_LED_CONTROL, "Control de LED"},
        {LANGUAGE_SPANISH, GUI_UPDATE_RATE, "Cadencia actualización datos"},
        {LANGUAGE_SPANISH, GUI_LISTENING_MODE, "Listening mode"},
    };
    for (const LabelCase& c : labels) {
        setLanguage(c.language);
        EXPECT_EQ(label(c.item), c.label) << "language " << c.language << " item " << c.item;
    }
    struct StringCase {
        int language;
        int id;
        const char* text;
    };
    const std::vector<StringCase> strings = {
        {LANGUAGE_NORWEGIAN, STR_OPEN_COM_PORT, "Åpner COM-port"},
        {LANGUAGE_NORWEGIAN, STR_CLOSE_COM_PORT, "Lukker COM-port"},
        {LANGUAGE_NORWEGIAN, STR_ERROR_NOT_DEFINED, "Ukjent feil"},
        {LANGUAGE_NORWEGIAN, STR_SENSOR_SW_VERSION, "Sensorens programvareversjon"},
        {LANGUAGE_NORWEGIAN, STR_ELECTRONICS_TEMPERATURE, "Temperatur i sensorelektronikken"},
        {LANGUAGE_NORWEGIAN, STR_COMMUNICATION_ERROR, "KOMMUNKASJON FEIL"},
        {LANGUAGE_SPANISH, STR_CREATED_INI_FILE,
         "Se ha creado un nuevo archivo ini de DI Zavuverovera"},
        {LANGUAGE_SPANISH, STR_SENSOR_SW_VERSION, "Versión de software del sensor"},
        {LANGUAGE_SPANISH, STR_FILE_NAME, "Nombre de archivo"},
        {LANGUAGE_SPANISH, STR_NO_HELP_FILE, "No encontró el fichero de ayuda"},
    };
    for (const StringCase& c : strings) {
        setLanguage(c.language);
        EXPECT_EQ(text(c.id), c.text) << "language " << c.language << " string " << c.id;
    }
    // The Norwegian warning is long, so only one phrase of it is searched for instead of comparing
    // the whole text.
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_NE(text(STR_KD318_WARNING)
                  .find("RV52/QB-mengdesensor kan være forhåndsprogrammert "
                        "fra Tervik som KD318-mengdesensor"),
              std::string::npos);
}

// Window texts are read through getWindowText for the current language, not from a table the tests
// own.
TEST_F(LanguagesTest, WindowTextsFollowTheCurrentLanguage) {
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {LANGUAGE_ENGLISH, {"User", "Distributor", "Factory", "Save...", "Close"}},
        {LANGUAGE_NORWEGIAN, {"Bruker", "Forhandler", "Fabrikk", "Lagre...", "Lukk"}},
        {LANGUAGE_SPANISH, {"Usuario", "Distribuidor", "Fábrica", "Guardar...", "Cerrar"}},
    };
    for (const auto& [language, texts] : cases) {
        setLanguage(language);
        EXPECT_EQ(getWindowText(WINDOW_PROFILE_USER), texts[0]);
        EXPECT_EQ(getWindowText(WINDOW_PROFILE_DISTRIBUTOR), texts[1]);
        EXPECT_EQ(getWindowText(WINDOW_PROFILE_FACTORY), texts[2]);
        EXPECT_EQ(getWindowText(WINDOW_DEBUG_SAVE), texts[3]);
        EXPECT_EQ(getWindowText(WINDOW_DEBUG_CLOSE), texts[4]);
        // Every identifier from 0 to kWindowTextCount - 1 must have text in every language;
        // out-of-range identifiers, checked below, return an empty string instead of failing.
        for (int id = 0; id < kWindowTextCount; ++id) {
            EXPECT_FALSE(getWindowText(id).empty()) << "language " << language << " text " << id;
        }
    }
    EXPECT_TRUE(getWindowText(-1).empty());
    EXPECT_TRUE(getWindowText(kWindowTextCount).empty());
}

// A language only overwrites what its source translates; everything else keeps the text it had,
// including text set after initialisation.
TEST_F(LanguagesTest, TextsWithoutTranslationKeepWhatWasThere) {
    // Item 44 lies past GUI_ABOUT_TITLE, where every source has no label.
    setText(items[44].label, "Spare");
    // The Update ring gets a fourth entry, past the three entries the translation relabels.
    RingEntry& custom = items[GUI_UPDATE_RATE].ring[3];
    setText(custom.label, "Custom");
    custom.value = 0x40;
    items[GUI_UPDATE_RATE].ringCount = 4;
    // String 28 is empty in every source, so the text set here survives every switch.
    ASSERT_EQ(setStringItemText(STR_GEOMETRY_PROTOTYPE, "kept"), 0);

    for (int language : {LANGUAGE_NORWEGIAN, LANGUAGE_SPANISH, LANGUAGE_ENGLISH}) {
        setLanguage(language);
        EXPECT_EQ(label(44), "Spare");
        EXPECT_EQ(ringLabel(GUI_UPDATE_RATE, 3), "Custom");
        EXPECT_EQ(text(STR_GEOMETRY_PROTOTYPE), "kept");
        EXPECT_EQ(text(STR_INFORMATION), "INFORMATION");
        // Rows 11, 16 and 23 are among the rows no language names.
        EXPECT_EQ(typeName(11), "Current Speed");
        EXPECT_EQ(typeName(16), "Height/Depth 600m");
        EXPECT_EQ(typeName(23), "Undefined");
    }

    // Norwegian leaves the battery headings to whatever was applied before.
    ASSERT_EQ(setStringItemText(STR_BATTERY_VOLTAGE, "from before"), 0);
    // Norwegian leaves strings 31 to 36 empty, while English gives string 33 a text, so switching
    // back to English overwrites it.
    setLanguage(LANGUAGE_NORWEGIAN);
    EXPECT_EQ(text(STR_BATTERY_VOLTAGE), "from before");
    setLanguage(LANGUAGE_ENGLISH);
    EXPECT_EQ(text(STR_BATTERY_VOLTAGE), "Battery voltage");
}

TEST_F(LanguagesTest, UnknownLanguageChangesNothing) {
    setLanguage(LANGUAGE_NORWEGIAN);
    // Snapshot taken while Norwegian is applied, to compare after the rejected switches.
    const GuiItemTable before = items;
    // 3 and -1 are not language numbers; both calls must leave the current language and every
    // applied text as Norwegian left them.
    setLanguage(3);
    setLanguage(-1);
    EXPECT_EQ(getCurrentLanguage(), LANGUAGE_NORWEGIAN);
    EXPECT_EQ(label(GUI_MEASURE_1), "Måling 1");
    EXPECT_EQ(textOf(before[GUI_LED_CONTROL].ring[1].label), ringLabel(GUI_LED_CONTROL, 1));
    EXPECT_EQ(text(STR_ERROR), "FEIL");
}

// The string table's English texts, by identifier.
const std::array<std::string_view, 38> kEnglishStrings = {
    "Open com port",
    "Close com port",
    "Waking up sensor",
    "Reading sensor",
    "Programming sensor",
    "Description",
    "Action",
    "INFORMATION",
    "ERROR",
    "COMMUNICATION ERROR",
    "PROGRAMMING ERROR",
    "Error not defined",
    "Error reading sensor status",
    "Check special cable",
    "Check low voltage battery",
    "Check if water switch is active",
    "Error open serial port",
    "Check if port already is in use",
    "Error invalid port",
    "Check if port is available",
    "Channels can not be programmed with same numbers",
    "Invalid combination of sensor measurements",
    "WARNING",
    "Created new DI Zavuverovera ini file",
    "Channels are set to same number",
    "Did not find help file",
    "SENSOR TYPE\n\nSensortype is configured from Tervik and must not be changed without "
    "detailed knowledge of what type of sensorlid mounted.\nWrong settings might result in "
    "sensor malfunction or no function at all.\n\nContact Tervik for information.",
    "KD318 FUNCTIONALITY\n\nRV52/QB Catch sensor might be preprogrammed from Tervik as KD318 "
    "Catch sensor according to the label attached on the catch lid.\n\nWarning: For all QB "
    "Sensors applies:\n- Only sensors with software version >= 0.17 can be configured from "
    "normal QB Catch to KD318 functionality or vice versa.\n- There exists a dependency between "
    "sensor hardware and the possibility to configure for KD318 functionality.\n- Wrong "
    "settings could result in malfunction of the sensor.\n",
    "GEOMETRY PROTOTYPE SENSOR DETECTED\n\nThis sensor must be re-configured.\nPlease press "
    "button PROGRAM SENSOR.\n\n",
    "Sensor SW version",
    "Sensor electronics temperature",
    "Option byte",
    "Battery",
    "Battery voltage",
    "Battery temperature",
    "Battery type",
    "Reserve",
    "File name",
};

// The English item labels, items 0 to 43 (44 to 49 have none).
const std::array<std::string_view, 44> kEnglishLabels = {
    "Serial Number",
    "Software Version",
    "Sensor Temp.°C",
    "Sensor",
    "Measure 1",
    "Measure 2",
    "Channel",
    "Channel",
    "Update",
    "Show Channel",
    "LED Control",
    "Ping Control",
    "Remote",
    "Vimbo",
    "Number",
    "Listening mode",
    "Battery Capacity",
    "Battery Voltage",
    "Battery Temp.°C",
    "Battery Type",
    "FPGA Function",
    "FPGA Version",
    "Establish Communication",
    "Read Sensor",
    "Program Sensor",
    "Terminate Communication",
    "Default Sensor Setting",
    "Quit",
    "File",
    "Com. port setup",
    "Language",
    "Debug window",
    "Background",
    "Test utilities",
    "Quit",
    "Help",
    "Help",
    "About",
    "Com.port setup",
    "Baud rate 4800 bps",
    "Port number:",
    "Select language",
    "Cancel",
    "About",
};

// The English names of the sensor type rows; the rows no language names
// (11, 12, 14 to 17, 23) keep their built-in names.
const std::array<std::string_view, 24> kEnglishTypeNames = {
    "Depth 300m",
    "Depth 600m",
    "Depth 1000m",
    "Temperature",
    "Catch",
    "Bottom Contact",
    "Catch KD318",
    "Spread",
    "Spread XT",
    "Remote",
    "Height",
    "Current Speed",
    "Current Angle",
    "None",
    "Spread/Depth",
    "Height/Depth 300m",
    "Height/Depth 600m",
    "Twin Spread",
    "Geometry",
    "Geometry XT",
    "Vimbo",
    "Geometry DF",
    "Height S.E.",
    "Undefined",
};

// The English labels of the built-in ring entries, in the rings' order.
const std::map<int, std::vector<std::string_view>> kEnglishRingLabels = {
    {3, {"Single"}},
    {4, {"None"}},
    {5, {"None"}},
    {8, {"Fast", "Normal", "Slow"}},
    {9, {"Enable", "Disable"}},
    {10, {"Startup Only", "Only When Pinging", "Depth < 2m", "Always"}},
    {11, {"Always", "Depth > 2m"}},
    {12, {"1", "2"}},
    {13, {"1", "2"}},
    {14, {"1", "2", "3", "4"}},
    {15, {"Single", "Dual"}},
};

// After a round trip through the other languages, English must restore every type name, item
// label, ring label and string.
TEST_F(LanguagesTest, SwitchingBackToEnglishRestoresEveryEnglishText) {
    setLanguage(LANGUAGE_NORWEGIAN);
    setLanguage(LANGUAGE_SPANISH);
    setLanguage(LANGUAGE_ENGLISH);

    for (int row = 0; row < kSensorTypeRows; ++row) {
        EXPECT_EQ(typeName(row), kEnglishTypeNames[at(row)]) << "row " << row;
    }
    for (int number = 0; number < kGuiItemCount; ++number) {
        // Items past the English label list expect an empty label. Items 32 and 33 expect
        // "Background" and "Test utilities" from the English translation, although builtInItems
        // gave them no label.
        const std::string_view expected =
            number < static_cast<int>(kEnglishLabels.size()) ? kEnglishLabels[at(number)] : "";
        EXPECT_EQ(label(number), expected) << "item " << number;
        const GuiItem& item = items[at(number)];
        const auto ring = kEnglishRingLabels.find(number);
        // A language relabels existing ring entries but never changes a ring's count: items
        // without built-in entries stay at 0. Remote keeps its two built-in entries even though
        // its translation has four.
        if (ring == kEnglishRingLabels.end()) {
            EXPECT_EQ(item.ringCount, 0) << "item " << number;
            continue;
        }
        ASSERT_EQ(item.ringCount, static_cast<int>(ring->second.size())) << "item " << number;
        for (int e = 0; e < item.ringCount; ++e) {
            EXPECT_EQ(ringLabel(number, e), ring->second[at(e)])
                << "item " << number << " entry " << e;
        }
    }
    for (int id = 0; id < static_cast<int>(kEnglishStrings.size()); ++id) {
        EXPECT_EQ(text(id), kEnglishStrings[at(id)]) << "string " << id;
    }
}

// The built-in string table is English, and the English translation carries
// the same texts for every item it translates (all but 7 and 28).
TEST_F(LanguagesTest, EnglishStringsAreTheBuiltInTexts) {
    // Calling initStrings again reloads the built-in table, dropping the English texts SetUp
    // applied, so the texts read below are the built-in ones.
    ASSERT_EQ(initStrings(strings), 0);
    ASSERT_EQ(getStringsListSize(), static_cast<int>(kEnglishStrings.size()));
    const LanguageSource& english = englishSource();
    for (int id = 0; id < static_cast<int>(kEnglishStrings.size()); ++id) {
        EXPECT_EQ(text(id), kEnglishStrings[at(id)]) << "built-in string " << id;
        const std::string_view translated = english.strings[at(id)];
        // The English source leaves strings 7 and 28 empty, so those two keep the built-in text
        // when English is applied.
        EXPECT_EQ(translated, id == 7 || id == 28 ? "" : kEnglishStrings[at(id)])
            << "English string " << id;
    }
}

// Checks which slots of each raw source are empty, so a text added to or dropped from one language
// shows up as a failure.
TEST_F(LanguagesTest, EveryLanguageCoversTheSameParts) {
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_NORWEGIAN, LANGUAGE_SPANISH}) {
        const LanguageSource& source = sourceOf(language);
        for (std::string_view name : source.typeNames) {
            EXPECT_FALSE(name.empty()) << language;
        }
        for (int number = 0; number < kGuiItemCount; ++number) {
            // Every language labels exactly the items up to and including GUI_ABOUT_TITLE and
            // leaves the rest empty.
            EXPECT_EQ(source.labels[at(number)].empty(), number > GUI_ABOUT_TITLE)
                << "language " << language << " item " << number;
        }
        for (int k = 0; k < kTranslatedRingCount; ++k) {
            for (int e = 0; e < kMaxRingLabels; ++e) {
                // Each translated ring has labels for its first count entries only, as its RingKey
                // says.
                EXPECT_EQ(source.ringLabels[at(k)][at(e)].empty(),
                          e >= kTranslatedRings[at(k)].count)
                    << "language " << language << " ring " << kTranslatedRings[at(k)].item;
            }
        }
        for (int id = 0; id < kStringTableCapacity; ++id) {
            // No language has strings 7, 28 or 38 upward. Norwegian and Spanish also leave 31 to
            // 36 empty, which is why the battery headings keep their earlier text.
            const bool none = id == 7 || id == 28 || id >= 38 ||
                              (language != LANGUAGE_ENGLISH && id >= 31 && id <= 36);
            EXPECT_EQ(source.strings[at(id)].empty(), none)
                << "language " << language << " string " << id;
        }
    }
}

// Every text must reach its record whole: none may be cut by a capacity, and
// all must be well-formed UTF-8. Type names become Measure ring labels as well,
// so they must also fit a ring label.
TEST_F(LanguagesTest, EveryTranslatedTextFitsItsField) {
    // Byte limits the test holds each kind of text to. A type name must fit both its own limit and
    // the label limit, because it also becomes a Measure ring label.
    constexpr std::size_t kLabelMax = 39;
    constexpr std::size_t kTypeNameMax = 41;
    constexpr std::size_t kStringMax = 599;
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_NORWEGIAN, LANGUAGE_SPANISH}) {
        const LanguageSource& source = sourceOf(language);
        const Translation& built = languageTranslation(language);
        SCOPED_TRACE("language " + std::to_string(language));

        // Each translated type is found by its type and variant to get its row. The built record
        // must carry the source text both as that row's type name and as the row's entry in the
        // Measure 1 ring.
        for (int k = 0; k < kTranslatedTypeCount; ++k) {
            const std::string_view name = source.typeNames[at(k)];
            EXPECT_LE(name.size(), kTypeNameMax);
            EXPECT_LE(name.size(), kLabelMax) << name;
            EXPECT_TRUE(isValidUtf8(name)) << name;
            int row = -1;
            ASSERT_EQ(getSensorTypeListIndex(kTranslatedTypes[at(k)].type,
                                             kTranslatedTypes[at(k)].variant, row),
                      0);
            EXPECT_EQ(textOf(built.typeNames[at(row)]), name);
            EXPECT_EQ(textOf(built.items[GUI_MEASURE_1].entries[at(row)].label), name);
        }
        for (int number = 0; number < kGuiItemCount; ++number) {
            const std::string_view text = source.labels[at(number)];
            EXPECT_LE(text.size(), kLabelMax) << text;
            EXPECT_TRUE(isValidUtf8(text)) << text;
            // The built label must equal the source text byte for byte; if a text were cut to fit,
            // the sizes would differ and this check would fail.
            EXPECT_EQ(textOf(built.items[at(number)].label), text) << "item " << number;
        }
        for (int k = 0; k < kTranslatedRingCount; ++k) {
            const RingKey& key = kTranslatedRings[at(k)];
            const ItemTranslation& ring = built.items[at(key.item)];
            // The built ring must have exactly the number of entries the key lists, each with the
            // key's value at the same position.
            ASSERT_EQ(ring.count, key.count) << "item " << key.item;
            for (int e = 0; e < key.count; ++e) {
                const std::string_view text = source.ringLabels[at(k)][at(e)];
                EXPECT_LE(text.size(), kLabelMax) << text;
                EXPECT_TRUE(isValidUtf8(text)) << text;
                EXPECT_EQ(textOf(ring.entries[at(e)].label), text);
                EXPECT_EQ(ring.entries[at(e)].value, key.values[at(e)]);
                // Translated rings other than the Measure ones carry no codes; their entries are
                // matched by value.
                EXPECT_EQ(textOf(ring.entries[at(e)].code), "");
            }
        }
        // Strings are checked over the whole table capacity, so the empty slots must also be built
        // as empty texts.
        for (int id = 0; id < kStringTableCapacity; ++id) {
            const std::string_view text = source.strings[at(id)];
            EXPECT_LE(text.size(), kStringMax) << "string " << id;
            EXPECT_TRUE(isValidUtf8(text)) << "string " << id;
            EXPECT_EQ(textOf(built.strings[at(id)]), text) << "string " << id;
        }
    }
}

// Checks the validator itself. A lone Windows-1252 byte, a cut sequence, an overlong form and a
// surrogate must each be rejected, while mixed accented text passes.
TEST(Utf8Check, RejectsMalformedText) {
    EXPECT_TRUE(isValidUtf8("Geometría ø °C"));
    EXPECT_FALSE(isValidUtf8("\xE5"));         // Windows-1252 "å"
    EXPECT_FALSE(isValidUtf8("Geometr\xC3"));  // cut sequence
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80")); // surrogate
}

} // namespace
