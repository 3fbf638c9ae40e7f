// The windows from the keyboard and through the accessibility interfaces, on
// the real widgets: for tests that use the program as a technician without a
// mouse, or a screen reader, does.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Keys: an upper-case letter ('A'..'Z') or one of these, with modifiers.
inline constexpr int KEY_TAB = 0x100;
inline constexpr int KEY_BACKTAB = 0x101;
inline constexpr int KEY_RETURN = 0x102;
inline constexpr int KEY_ESCAPE = 0x103;
inline constexpr int KEY_SPACE = 0x104;
inline constexpr int KEY_DOWN = 0x105;
inline constexpr int KEY_F1 = 0x106;
inline constexpr int KEY_F4 = 0x107;
inline constexpr int KEY_MOD_SHIFT = 0x1;
inline constexpr int KEY_MOD_CTRL = 0x2;
inline constexpr int KEY_MOD_ALT = 0x4;

// Presses and releases a key as the user does: to the widget with the
// keyboard focus, or else to the active window (a panel, a dialog, a menu
// or list that is open). 0, or a negative code when nothing takes keys.
int PressKey(int key, int modifiers = 0);

// Types `text` into a control as the user does: the control takes the
// focus, its text is selected and the keys are typed over it, then Return.
// The control keeps to what it lets a user type (a spin box's range); a
// control that takes no text gives a negative code.
int TypeIntoCtrl(int panel, int control, std::string_view text);

// Gives the control the keyboard focus.
int SetActiveCtrl(int panel, int control);
// The control that holds the keyboard focus and its panel; both 0 when no
// control of a panel does. 0, or a negative code.
int GetActiveCtrl(int& panel, int& control);

// Makes the panel's window the active one and waits (a few seconds at most)
// until it is. 0, or a negative code when it did not become active.
int ActivatePanelWindow(int panel);
// Closes the panel's window as its title bar's close button does.
int ClosePanelWindow(int panel);
// True while a window with this title is shown.
bool WindowShown(std::string_view title);

// A window found shown by WatchForWindow.
struct ShownWindow {
    std::string title;
    int panel = 0;           // its panel, 0 for a window that is no panel
    bool messageBox = false; // a message box (MessagePopup)
    bool active = false;     // it became the active window before `action` ran
};

// Watches, from the event loop, for a window titled `title` to be shown;
// makes it the active window and runs `action` once. A window that is still
// shown `guardSeconds` after the watch began is closed (the watch is then
// "forced"). Returns a watch handle >= 1, or a negative code.
int WatchForWindow(std::string_view title, std::function<void(const ShownWindow&)> action,
                   double guardSeconds);
// 1 when the watch had to close its window, 0 when not, negative for a bad handle.
int WindowWatchForced(int watch);
// Ends the watch (its timers stop).
int EndWindowWatch(int watch);

// Of a ring: whether its list is open, and closing it.
bool RingListShown(int panel, int control);
int CloseRingList(int panel, int control);

// The menu open now (a menu of a menu bar): its title as shown, without the
// mnemonic marker. 0, or a negative code when no menu is open.
int GetOpenMenu(std::string& title);
int CloseOpenMenu();

// A line of a menu bar (a menu) or of a menu (an item); separators are no lines.
struct MenuLine {
    std::string text;     // as given, with its "&" marker
    std::string mnemonic; // the key sequence the marker makes, e.g. "Alt+F"; empty when none
    std::string shortcut; // e.g. "Ctrl+Q"; empty when none
};
// The lines of the panel's menu bar: first the bar's menus, then the lines of
// each menu in turn. Empty when the panel has no menu bar.
std::vector<std::vector<MenuLine>> PanelMenuLines(int panel);

// What assistive technology reads of a control.
struct AccessibleInfo {
    std::string name;
    std::string value;
    bool readOnly = false;
    bool disabled = false;
    bool hasValueInterface = false;
    bool hasEditableText = false;
    bool hasActions = false;
    std::vector<std::string> actions; // the actions it offers
};
int GetAccessibleInfo(int panel, int control, AccessibleInfo& info);

// Requests made through the control's accessibility interfaces, as assistive
// technology makes them; whether the control took them shows in its value.
// A negative code when the control lacks the interface.
enum class AccessibleAction { Press, ShowMenu };
std::string AccessibleActionName(AccessibleAction action);
int AccessibleSetValue(int panel, int control, double value);         // the value interface
int AccessibleSetText(int panel, int control, std::string_view text); // the Value text
enum class AccessibleEdit { Insert, Delete, Replace };
// Editable text: Insert puts `text` at `start`, Delete removes start..end,
// Replace puts `text` for start..end.
int AccessibleEditText(int panel, int control, AccessibleEdit edit, int start, int end,
                       std::string_view text);
int DoAccessibleAction(int panel, int control, AccessibleAction action);
