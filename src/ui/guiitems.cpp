/*
 * Keeps one static table of every GUI item the program drives, from form controls and buttons to
 * menu entries and dialog titles, and moves values between it and the panels. initGuiItems resets
 * the table and fills in each item's panel, control, layout, label and built-in ring entries.
 * refreshGuiItems then pushes every item to its control by kind, and getGuiItemsData reads
 * numeric, string and ring controls back into the items. RingSetList, the dim setters and
 * GuiItemsSetMenuBar change only the table, so their effect reaches the window at the next
 * refresh.
 */
#include "ui/guiitems.h"

#include "ui/menus.h"
#include "ui/panels.h"
#include "ui/platform/userint.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>

namespace {

// Item numbers index this array directly. Functions taking a number from outside check it with
// validItem, while the fill functions use fixed numbers.
GuiItemTable guiItems;

constexpr std::uint32_t kFrameColor = 0xC0C0C0;
constexpr std::uint32_t kLabelBackColor = 0xF4AD06;
constexpr std::uint32_t kDialogColor = 0xECE9D8;

struct Geometry {
    int left, top, width, height;
};
struct LabelBox {
    int left, top, width, height;
};
struct Entry {
    const char* label;
    const char* code;
    std::uint8_t value;
};

bool validItem(int number) {
    return number >= 0 && number < kGuiItemCount;
}

// Fills a ring's built-in entries and selects the first of them.
void setEntries(GuiItem& item, std::initializer_list<Entry> entries) {
    // ringCount counts the pairs written. The ring then starts on its first entry, both as byte
    // value and as text code, whichever the control's data type uses. Every call in fillRings
    // passes at least one entry, because ring[0] is read in any case.
    item.ringCount = 0;
    for (const Entry& e : entries) {
        RingSetPair(item.ring.data(), item.ringCount++, e.label, e.code, e.value);
    }
    item.byteValue = item.ring[0].value;
    item.text = {};
    setText(item.text, textOf(item.ring[0].code));
}

// A control of the main panel: numeric, string or ring with its label box.
void control(int number, GuiItemKind kind, int panel, int id, const char* label, Geometry g,
             LabelBox box, int mode) {
    // labelBackColor is not set here: initGuiItems colors items 0 to 21 before the fill. The
    // height is stored, but only RefreshButton pushes a height, so the 0 of the form controls
    // never reaches a panel.
    GuiItem& item = guiItems[number];
    item.kind = kind;
    item.panel = panel;
    item.control = id;
    item.left = g.left;
    item.top = g.top;
    item.width = g.width;
    item.height = g.height;
    item.frameColor = kFrameColor;
    setText(item.label, label);
    item.labelLeft = box.left;
    item.labelTop = box.top;
    item.labelWidth = box.width;
    item.labelHeight = box.height;
    item.visible = 1;
    item.mode = mode;
}

void button(int number, int panel, int id, const char* label, Geometry g, int dimmed) {
    GuiItem& item = guiItems[number];
    // Buttons keep no frame color or label box, because RefreshButton pushes only label, state,
    // place, width and height. dimmed gives the starting state.
    item.kind = GuiItemKind::Button;
    item.panel = panel;
    item.control = id;
    item.left = g.left;
    item.top = g.top;
    item.width = g.width;
    item.height = g.height;
    setText(item.label, label);
    item.visible = 1;
    item.dimmed = dimmed;
    item.mode = VAL_HOT;
}

void textItem(int number, GuiItemKind kind, int panel, int id, const char* label) {
    // Labels, menus and panel titles keep no position, because their refresh functions set only a
    // name, a title or a value.
    GuiItem& item = guiItems[number];
    item.kind = kind;
    item.panel = panel;
    item.control = id;
    setText(item.label, label);
    item.visible = 1;
    item.mode = VAL_HOT;
}

// Items 0 to 21 are the form on panel p, and id is each control's identifier on that panel. mode
// is 0 for the information fields and 1 for the editable rings and channels.
void fillFormItems(int p) {
    using K = GuiItemKind;
    control(0, K::Numeric, p, 9, "Serial Number", {200, 450, 78, 0}, {20, 452, 164, 18}, 0);
    // Five decimal digits, as the sensor and its sentences carry them.
    guiItems[0].minimum = 0;
    guiItems[0].maximum = 99999;
    guiItems[0].intValue = 1;
    control(1, K::String, p, 34, "Software Version", {200, 510, 78, 0}, {20, 512, 164, 18}, 0);
    control(2, K::Numeric, p, 8, "Sensor Temperature", {200, 480, 78, 0}, {20, 482, 164, 18}, 0);
    control(3, K::Ring, p, 20, "Sensor", {195, 200, 170, 0}, {20, 202, 160, 18}, 1);
    control(4, K::Ring, p, 21, "Measure 1", {195, 230, 170, 0}, {20, 232, 160, 18}, 1);
    control(5, K::Ring, p, 16, "Measure 2", {195, 260, 170, 0}, {20, 262, 160, 18}, 1);
    control(6, K::Numeric, p, 11, "Channel", {585, 230, 60, 0}, {390, 232, 189, 18}, 1);
    control(7, K::Numeric, p, 10, "Channel", {585, 260, 60, 0}, {390, 262, 189, 18}, 1);
    // Both channel numbers run from 1 to 30.
    for (int n : {6, 7}) {
        guiItems[n].minimum = 1;
        guiItems[n].maximum = 30;
    }
    control(8, K::Ring, p, 27, "Data Update Rate", {585, 200, 100, 0}, {390, 202, 189, 18}, 1);
    control(9, K::Ring, p, 28, "Show Channel At Startup", {195, 380, 185, 0}, {20, 382, 160, 18},
            1);
    control(10, K::Ring, p, 29, "LED Control", {195, 350, 185, 0}, {20, 352, 160, 18}, 1);
    control(11, K::Ring, p, 22, "Ping Control", {195, 320, 185, 0}, {20, 322, 160, 18}, 1);
    control(12, K::Ring, p, 25, "Remote", {585, 320, 100, 0}, {390, 322, 189, 18}, 1);
    control(13, K::Ring, p, 24, "Vimbo", {585, 320, 100, 0}, {390, 322, 189, 18}, 1);
    // Items 12 and 13 share one place and label box. Item 13 starts hidden, so only one of the two
    // shows until its visible field changes.
    guiItems[13].visible = 0;
    control(14, K::Ring, p, 23, "Remote", {585, 350, 100, 0}, {390, 352, 189, 18}, 1);
    control(15, K::Ring, p, 26, "Listening Mode", {585, 380, 100, 0}, {390, 382, 189, 18}, 1);
    control(16, K::Numeric, p, 4, "Battery Capacity", {585, 542, 78, 0}, {390, 542, 189, 18}, 0);
    control(17, K::Numeric, p, 5, "Battery Voltage", {585, 452, 78, 0}, {390, 452, 189, 18}, 0);
    control(18, K::Numeric, p, 7, "Battery Temperature", {585, 482, 78, 0}, {390, 482, 189, 18}, 0);
    control(19, K::String, p, 35, "Battery Type", {585, 512, 78, 0}, {390, 512, 189, 18}, 0);
    // Wide enough for the longest function name, "Spread/Rem.".
    control(20, K::String, p, 33, "FPGA Function", {200, 540, 100, 0}, {20, 542, 164, 18}, 0);
    control(21, K::String, p, 32, "FPGA Version", {200, 570, 78, 0}, {20, 572, 164, 18}, 0);
}

void fillRings() {
    // Starting entries until a configuration replaces them through setRingTypes. Items 4 and 5
    // carry the code "N1" with value 0, and the others carry empty codes with byte values; item
    // 14, for example, offers 0x00 to 0xC0 in steps of 0x40.
    setEntries(guiItems[3], {{"Single", "", 1}});
    setEntries(guiItems[4], {{"None", "N1", 0}});
    setEntries(guiItems[5], {{"None", "N1", 0}});
    setEntries(guiItems[8], {{"Fast", "", 0x30}, {"Normal", "", 0x20}, {"Slow", "", 0x10}});
    setEntries(guiItems[9], {{"Enable", "", 0x08}, {"Disable", "", 0x00}});
    setEntries(guiItems[10], {{"Startup Only", "", 0},
                              {"Only when Pinging", "", 1},
                              {"Depth < 2m", "", 2},
                              {"Always", "", 3}});
    setEntries(guiItems[11], {{"Always", "", 0x00}, {"Depth > 2m", "", 0x04}});
    setEntries(guiItems[12], {{"1", "", 0x00}, {"2", "", 0x40}});
    setEntries(guiItems[13], {{"1", "", 0x00}, {"2", "", 0x40}});
    setEntries(guiItems[14], {{"1", "", 0x00}, {"2", "", 0x40}, {"3", "", 0x80}, {"4", "", 0xC0}});
    setEntries(guiItems[15], {{"Single", "", 0x00}, {"DUAL", "", 0x30}});
}

void fillButtons(int p) {
    // Wide enough for the longest translation at the window's own font size.
    button(22, p, 6, "Establish Communication", {30, 30, 250, 26}, 0);
    // Items 23 to 26 start dimmed; only items 22 and 27 start usable.
    button(23, p, 14, "Read Sensor", {30, 70, 250, 26}, 1);
    button(24, p, 13, "Program Sensor", {30, 110, 250, 26}, 1);
    button(25, p, 12, "Terminate Communication", {420, 30, 250, 26}, 1);
    button(26, p, 17, "Default Sensor Setting", {420, 110, 250, 26}, 1);
    button(27, p, 3, "Quit", {590, 639, 80, 28}, 0);
}

// identifier points at the member of MenuIdentifiers that holds this item's identifier, so the
// value is read afresh each time the bar is rebound.
struct MenuItemBinding {
    int number;
    int MenuIdentifiers::*identifier;
};

// The menu items and which of the menu identifiers each stands for.
const std::array<MenuItemBinding, 8> kMenuItems{{{28, &MenuIdentifiers::file},
                                                 {29, &MenuIdentifiers::setup},
                                                 {30, &MenuIdentifiers::language},
                                                 {31, &MenuIdentifiers::debug},
                                                 {34, &MenuIdentifiers::quit},
                                                 {35, &MenuIdentifiers::help},
                                                 {36, &MenuIdentifiers::helpLine},
                                                 {37, &MenuIdentifiers::about}}};

void fillMenus(int bar) {
    using K = GuiItemKind;
    // The numbers and identifiers here match kMenuItems one for one, and GuiItemsSetMenuBar
    // rebinds only through that list, so an item added here needs an entry there as well. Items 32
    // and 33 stay as reset.
    const MenuIdentifiers& menus = menuIdentifiers();
    textItem(28, K::Menu, bar, menus.file, "File");
    textItem(29, K::MenuLine, bar, menus.setup, "Com.port setup");
    textItem(30, K::MenuLine, bar, menus.language, "Language");
    textItem(31, K::MenuLine, bar, menus.debug, "Debug window");
    textItem(34, K::MenuLine, bar, menus.quit, "Quit");
    textItem(35, K::Menu, bar, menus.help, "Help");
    textItem(36, K::MenuLine, bar, menus.helpLine, "Help");
    textItem(37, K::MenuLine, bar, menus.about, "About");
}

void fillDialogs() {
    using K = GuiItemKind;
    textItem(38, K::PanelTitle, panelComport, 1, "Com.port setup");
    textItem(39, K::Label, panelComport, 3, "Bit Rate : 4800bps");
    // The ring shows the device behind the port and the adapter's name.
    control(40, K::Ring, panelComport, COMPORT_PORT_RING, "Port number:", {150, 62, 440, 0},
            {20, 65, 125, 18}, 1);
    // The port ring sits on a dialog, so its frame and label box take kDialogColor, replacing the
    // frame color that control() set.
    guiItems[40].frameColor = kDialogColor;
    guiItems[40].labelBackColor = kDialogColor;
    guiItems[40].minimum = 1;
    guiItems[40].maximum = 128;
    guiItems[40].intValue = 1;
    textItem(41, K::PanelTitle, panelLanguage, 1, "Select language");
    button(42, panelLanguage, LANGDLG_CANCEL, "Cancel", {280, 160, 90, 23}, 0);
    textItem(43, K::PanelTitle, panelAbout, 1, "About");
}

// What every control item sets first: label, state, position and width.
void refreshLabelStateAndPlace(const GuiItem& item) {
    const int p = item.panel;
    const int c = item.control;
    SetCtrlAttribute(p, c, CtrlAttr::LabelText, textOf(item.label));
    SetCtrlAttribute(p, c, CtrlAttr::Visible, item.visible);
    SetCtrlAttribute(p, c, CtrlAttr::Dimmed, item.dimmed);
    SetCtrlAttribute(p, c, CtrlAttr::CtrlMode, item.mode);
    SetCtrlAttribute(p, c, CtrlAttr::Left, item.left);
    SetCtrlAttribute(p, c, CtrlAttr::Top, item.top);
    SetCtrlAttribute(p, c, CtrlAttr::Width, item.width);
}

bool isFormControl(const GuiItem& item) {
    return item.kind == GuiItemKind::Numeric || item.kind == GuiItemKind::String ||
           item.kind == GuiItemKind::Ring;
}

// The name assistive technology gives a control: its label, numbered where
// several controls of one panel carry the same label ("Channel 1", "Channel 2"
// in item order); empty (the label itself) where the label is the only one.
std::string accessibleNameOf(const GuiItem& item) {
    // Example: items 6 and 7 both read "Channel" on the main panel, so item 6 counts two with
    // ordinal 1 and gets "Channel 1", and item 7 gets "Channel 2". Items 12 and 14 likewise become
    // "Remote 1" and "Remote 2". Labels are compared as their current text, so a translation that
    // gives two controls one label numbers them too.
    int same = 0;
    int ordinal = 0;
    for (const GuiItem& other : guiItems) {
        if (isFormControl(other) && other.panel == item.panel &&
            textOf(other.label) == textOf(item.label)) {
            ++same;
            if (&other == &item) {
                ordinal = same;
            }
        }
    }
    // ordinal stays 0 only when the item is not itself a form control. That case, like a unique
    // label, gives the empty name.
    if (same < 2 || ordinal == 0) {
        return {};
    }
    return std::string(textOf(item.label)) + " " + std::to_string(ordinal);
}

// Common head of numerics, strings and rings: the above, frame and label box.
void refreshControlHead(const GuiItem& item) {
    const int p = item.panel;
    const int c = item.control;
    refreshLabelStateAndPlace(item);
    SetCtrlAttribute(p, c, CtrlAttr::AccessibleName, accessibleNameOf(item));
    SetCtrlAttribute(p, c, CtrlAttr::FrameColor, static_cast<int>(item.frameColor));
    SetCtrlAttribute(p, c, CtrlAttr::LabelLeft, item.labelLeft);
    SetCtrlAttribute(p, c, CtrlAttr::LabelTop, item.labelTop);
    SetCtrlAttribute(p, c, CtrlAttr::LabelHeight, item.labelHeight);
    SetCtrlAttribute(p, c, CtrlAttr::LabelWidth, item.labelWidth);
    SetCtrlAttribute(p, c, CtrlAttr::LabelBgColor, static_cast<int>(item.labelBackColor));
}

int dataTypeOf(const GuiItem& item) {
    // The control's own data type, not the item kind, decides which field is pushed or read.
    // VAL_NO_TYPE, the start value, falls to the default case of every switch that uses it.
    int type = VAL_NO_TYPE;
    GetCtrlAttribute(item.panel, item.control, CtrlAttr::DataType, type);
    return type;
}

void RefreshButton(const GuiItem& item) {
    refreshLabelStateAndPlace(item);
    SetCtrlAttribute(item.panel, item.control, CtrlAttr::Height, item.height);
}

void RefreshNumeric(const GuiItem& item) {
    refreshControlHead(item);
    const int p = item.panel;
    const int c = item.control;
    // Integer and byte controls get their limits before the value; a double control gets its value
    // only.
    switch (dataTypeOf(item)) {
    case VAL_INTEGER:
    case VAL_UNSIGNED_INTEGER:
        SetCtrlAttribute(p, c, CtrlAttr::MinValue, item.minimum);
        SetCtrlAttribute(p, c, CtrlAttr::MaxValue, item.maximum);
        SetCtrlVal(p, c, item.intValue);
        break;
    case VAL_DOUBLE:
        SetCtrlVal(p, c, item.realValue);
        break;
    case VAL_UNSIGNED_CHAR:
        SetCtrlAttribute(p, c, CtrlAttr::MinValue, item.minimum);
        SetCtrlAttribute(p, c, CtrlAttr::MaxValue, item.maximum);
        SetCtrlVal(p, c, item.byteValue);
        break;
    default:
        break;
    }
}

void RefreshString(const GuiItem& item) {
    refreshControlHead(item);
    SetCtrlVal(item.panel, item.control, textOf(item.text));
}

// Text rings match code against item.text, and byte rings match value against byteValue, among the
// first count entries only. For ring 9 (0x08, 0x00), a byteValue of 0x0C matches neither.
bool ringOffers(const GuiItem& item, int count, bool text) {
    for (int i = 0; i < count; ++i) {
        const RingEntry& e = item.ring[i];
        if (text ? textOf(e.code) == textOf(item.text) : e.value == item.byteValue) {
            return true;
        }
    }
    return false;
}

// A value the ring does not offer (bits the sensor holds that its screen
// has no choice for) is shown as an entry of its own, marked as outside what
// the screen offers: selecting the first entry instead would show, and
// program back, a setting the sensor lacks. An empty byte ring shows such a
// value too, unless it is no bits at all; its entry is named by the item's
// text when the form gives one, else by the value.
void RefreshRing(const GuiItem& item) {
    refreshControlHead(item);
    const int p = item.panel;
    const int c = item.control;
    // Emptied first, because the entries are inserted anew on each refresh.
    ClearListCtrl(p, c);
    const int count = std::clamp(item.ringCount, 0, kRingEntries);
    switch (dataTypeOf(item)) {
    case VAL_STRING:
        for (int i = 0; i < count; ++i) {
            InsertListItem(p, c, -1, textOf(item.ring[i].label), textOf(item.ring[i].code));
        }
        // A text ring adds an entry only when it has entries and a non-empty text that none of
        // them carries.
        if (count > 0 && !textOf(item.text).empty() && !ringOffers(item, count, true)) {
            InsertListItem(p, c, -1, textOf(item.text), textOf(item.text));
            SetCtrlAttribute(p, c, CtrlAttr::OutsideRange, 1);
        }
        SetCtrlVal(p, c, textOf(item.text));
        break;
    case VAL_UNSIGNED_CHAR:
        for (int i = 0; i < count; ++i) {
            InsertListItem(p, c, -1, textOf(item.ring[i].label), item.ring[i].value);
        }
        // Example: ring 9 with byteValue 0x0C gets a third entry carrying 0x0C, labeled "0x0C" or
        // the item's text when set. An empty ring with byteValue 0 gets nothing extra.
        if ((count > 0 || item.byteValue != 0) && !ringOffers(item, count, false)) {
            char label[8];
            std::snprintf(label, sizeof label, "0x%02X", item.byteValue);
            const std::string_view name = textOf(item.text);
            InsertListItem(p, c, -1, name.empty() ? std::string_view(label) : name, item.byteValue);
            SetCtrlAttribute(p, c, CtrlAttr::OutsideRange, 1);
        }
        SetCtrlVal(p, c, item.byteValue);
        break;
    default:
        break;
    }
}

void RefreshLabel(const GuiItem& item) {
    SetCtrlVal(item.panel, item.control, textOf(item.label));
}

void RefreshMenu(const GuiItem& item) {
    // The item's number comes from its place in the table, because menuNameWithMnemonic works by
    // item number.
    const int number = static_cast<int>(&item - guiItems.data());
    SetMenuBarAttribute(item.panel, item.control, MenuAttr::ItemName,
                        menuNameWithMnemonic(number, textOf(item.label)));
}

void RefreshPanelTitle(const GuiItem& item) {
    SetPanelAttribute(item.panel, PanelAttr::Title, textOf(item.label));
}

// Reads into the same field that RefreshNumeric pushes for each data type; any other type leaves
// the item as it was.
void GetNumeric(GuiItem& item) {
    switch (dataTypeOf(item)) {
    case VAL_INTEGER:
    case VAL_UNSIGNED_INTEGER:
        GetCtrlVal(item.panel, item.control, item.intValue);
        break;
    case VAL_DOUBLE:
        GetCtrlVal(item.panel, item.control, item.realValue);
        break;
    case VAL_UNSIGNED_CHAR:
        GetCtrlVal(item.panel, item.control, item.byteValue);
        break;
    default:
        break;
    }
}

void GetString(GuiItem& item) {
    std::string value;
    // On a failed read, the item keeps its previous text.
    if (GetCtrlVal(item.panel, item.control, value) == 0) {
        setText(item.text, value);
    }
}

void GetRing(GuiItem& item) {
    const int type = dataTypeOf(item);
    if (type != VAL_STRING && type != VAL_UNSIGNED_CHAR) {
        return;
    }
    // An empty ring or a failed read gives an empty text or a byte of 0, never the item's previous
    // value.
    int count = 0;
    GetNumListItems(item.panel, item.control, count);
    if (type == VAL_STRING) {
        std::string value;
        if (count == 0 || GetCtrlVal(item.panel, item.control, value) != 0) {
            value.clear();
        }
        setText(item.text, value);
    } else if (count == 0 || GetCtrlVal(item.panel, item.control, item.byteValue) != 0) {
        item.byteValue = 0;
    }
}

} // namespace

int initGuiItems(int mainPanel, int menuBar, GuiItemTable*& table) {
    // Every item is reset first, so a repeated call starts clean. Items 0 to 21 get the label
    // color before the fills, which leave it alone. Always returns 0.
    for (GuiItem& item : guiItems) {
        item = GuiItem{};
    }
    for (int n = 0; n <= 21; ++n) {
        guiItems[n].labelBackColor = kLabelBackColor;
    }
    fillFormItems(mainPanel);
    fillRings();
    fillButtons(mainPanel);
    fillMenus(menuBar);
    fillDialogs();
    table = &guiItems;
    return 0;
}

void getGuiItems(GuiItemTable*& table) {
    table = &guiItems;
}

int getGuiItemHandle(int control, int& panel) {
    // The first item in table order with this control id wins, whatever its panel. Control 3, for
    // example, gives the main panel through item 27 (Quit), never panelComport through item 39.
    for (const GuiItem& item : guiItems) {
        if (item.control == control) {
            panel = item.panel;
            return 0;
        }
    }
    // Gives -1 when no item has the id, while getGuiItemHandleEnum gives 1 for a bad number.
    return -1;
}

int getGuiItemHandleEnum(int number, int& panel) {
    if (!validItem(number)) {
        return 1;
    }
    panel = guiItems[number].panel;
    return 0;
}

void refreshGuiItems() {
    for (const GuiItem& item : guiItems) {
        switch (item.kind) {
        case GuiItemKind::Button:
            RefreshButton(item);
            break;
        case GuiItemKind::Numeric:
            RefreshNumeric(item);
            break;
        case GuiItemKind::String:
            RefreshString(item);
            break;
        case GuiItemKind::Ring:
            RefreshRing(item);
            break;
        case GuiItemKind::Label:
            RefreshLabel(item);
            break;
        case GuiItemKind::Menu:
        case GuiItemKind::MenuLine:
            RefreshMenu(item);
            break;
        case GuiItemKind::PanelTitle:
            RefreshPanelTitle(item);
            break;
        default:
            break;
        }
    }
}

void getGuiItemsData() {
    for (GuiItem& item : guiItems) {
        switch (item.kind) {
        case GuiItemKind::Numeric:
            GetNumeric(item);
            break;
        case GuiItemKind::String:
            GetString(item);
            break;
        case GuiItemKind::Ring:
            GetRing(item);
            break;
        default:
            break;
        }
    }
}

void RingSetPair(RingEntry* list, int index, std::string_view label, std::string_view code,
                 std::uint8_t value) {
    // A null list or an index outside 0..kRingEntries-1 is ignored, with no error returned.
    if (list == nullptr || index < 0 || index >= kRingEntries) {
        return;
    }
    setText(list[index].label, label);
    setText(list[index].code, code);
    list[index].value = value;
}

int RingSetList(int number, int count, const RingEntry* list) {
    if (!validItem(number)) {
        return 1;
    }
    // count is clamped as in setRingTypes, and n entries are copied from list into the item's
    // ring, so ringCount matches what was copied.
    const int n = std::clamp(count, 0, kRingEntries);
    GuiItem& item = guiItems[number];
    item.ringCount = n;
    std::copy_n(list, n, item.ring.begin());
    return 0;
}

int GuiItemsAllSetDim(int flag) {
    for (GuiItem& item : guiItems) {
        // Applies to every item, menus and titles included. Only buttons and form controls push
        // the dimmed state when refreshed.
        item.dimmed = flag;
    }
    return 0;
}

void GuiItemsSetMenuBar(int menuBar) {
    // Rebinds the eight menu items of kMenuItems to menuBar, with the identifiers that
    // menuIdentifiers() gives now; labels and kinds stay as they were.
    for (const MenuItemBinding& m : kMenuItems) {
        guiItems[m.number].panel = menuBar;
        guiItems[m.number].control = menuIdentifiers().*m.identifier;
    }
}

int GuiItemsSetDim(int number, int flag) {
    if (!validItem(number)) {
        return 1;
    }
    guiItems[number].dimmed = flag;
    return 0;
}
