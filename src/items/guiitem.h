// The GUI items as data: their numbers (the common key of the GUI item
// table, the configuration screens, the translations and the help topics),
// the record of one item and the table of all of them. The user interface
// owns the table and pushes it to the window (ui/guiitems.h).
#pragma once

#include "reporting/fixedtext.h"

#include <array>
#include <cstdint>

inline constexpr int kRingEntries = 24;
inline constexpr int kGuiItemCount = 50;

struct RingEntry {
    FixedText<40> label{};
    FixedText<20> code{};
    std::uint8_t value = 0;
};

enum class GuiItemKind : std::int32_t {
    None = 0,
    Button = 1,
    Numeric = 2,
    String = 3,
    Ring = 4,
    Label = 5,
    Menu = 6,
    MenuLine = 7,
    PanelTitle = 8,
};

// Item numbers used throughout the program.
enum GuiItemNumber : int {
    GUI_SERIAL_NUMBER = 0,
    GUI_SOFTWARE_VERSION = 1,
    GUI_SENSOR_TEMPERATURE = 2,
    GUI_SENSOR = 3,
    GUI_MEASURE_1 = 4,
    GUI_MEASURE_2 = 5,
    GUI_CHANNEL_1 = 6,
    GUI_CHANNEL_2 = 7,
    GUI_UPDATE_RATE = 8,
    GUI_SHOW_CHANNEL = 9,
    GUI_LED_CONTROL = 10,
    GUI_PING_CONTROL = 11,
    GUI_REMOTE = 12,
    GUI_VIMBO = 13,
    GUI_NUMBER = 14,
    GUI_LISTENING_MODE = 15,
    GUI_BATTERY_CAPACITY = 16,
    GUI_BATTERY_VOLTAGE = 17,
    GUI_BATTERY_TEMPERATURE = 18,
    GUI_BATTERY_TYPE = 19,
    GUI_FPGA_FUNCTION = 20,
    GUI_FPGA_VERSION = 21,
    GUI_ESTABLISH = 22,
    GUI_READ = 23,
    GUI_PROGRAM = 24,
    GUI_TERMINATE = 25,
    GUI_DEFAULTS = 26,
    GUI_QUIT = 27,
    GUI_MENU_FILE_ITEM = 28,
    GUI_MENU_SETUP_ITEM = 29,
    GUI_MENU_LANGUAGE_ITEM = 30,
    GUI_MENU_DEBUG_ITEM = 31,
    GUI_MENU_QUIT_ITEM = 34,
    GUI_MENU_HELP_ITEM = 35,
    GUI_MENU_HELP_HELP_ITEM = 36,
    GUI_MENU_ABOUT_ITEM = 37,
    GUI_COMPORT_TITLE = 38,
    GUI_COMPORT_BITRATE = 39,
    GUI_COMPORT_RING = 40,
    GUI_LANGUAGE_TITLE = 41,
    GUI_LANGUAGE_CANCEL = 42,
    GUI_ABOUT_TITLE = 43,
};

struct GuiItem {
    GuiItemKind kind = GuiItemKind::None;
    std::int32_t panel = 0;
    std::int32_t control = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t frameColor = 0;
    FixedText<40> label{};
    std::int32_t labelLeft = 0;
    std::int32_t labelTop = 0;
    std::int32_t labelWidth = 0;
    std::int32_t labelHeight = 0;
    std::uint32_t labelBackColor = 0;
    std::int32_t visible = 0;
    std::int32_t dimmed = 0;
    std::int32_t mode = 0;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    FixedText<24> text{};
    double realValue = 0.0;
    std::int32_t intValue = 0;
    std::uint8_t byteValue = 0;
    std::int32_t ringCount = 0;
    std::array<RingEntry, kRingEntries> ring{};
};

using GuiItemTable = std::array<GuiItem, kGuiItemCount>;
