// The user-interface platform layer: panels, controls, rings, menus, popups,
// waiting, timers, processes, files and help, with plain C++ types only.
//
// Panels are loaded from Designer files in "<resource folder>/panels/" and
// addressed by integer handles (>= 1); controls by the integer identifiers the
// panel files give them. Callbacks have the form
//     int callback(int panel, int control, int event, void* data, int eventData1, int eventData2)
// and are bound by the name the panel file gives (RegisterCallback).
//
// Only the GUI thread touches widgets. Any call made from another thread is
// handed to the GUI thread: setters are queued and return at once, getters wait
// for the GUI thread's answer.
//
// Tests answer modal popups through the popup seam (SetPopupResponder) and
// script the commits that GetUserEvent waits for (PushUserEvent).
#pragma once

#include "reporting/popups.h"
#include "settings/datafolder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Events passed to callbacks.
inline constexpr int EVENT_NONE = 0;
inline constexpr int EVENT_COMMIT = 1;
inline constexpr int EVENT_LEFT_CLICK = 3;
inline constexpr int EVENT_RIGHT_CLICK = 5;
inline constexpr int EVENT_TIMER_TICK = 15;
inline constexpr int EVENT_DISCARD = 16;

// Data types of numerics, strings and rings.
inline constexpr int VAL_INTEGER = 1;
inline constexpr int VAL_UNSIGNED_INTEGER = 2;
inline constexpr int VAL_UNSIGNED_CHAR = 3;
inline constexpr int VAL_DOUBLE = 4;
inline constexpr int VAL_STRING = 5;
inline constexpr int VAL_NO_TYPE = 0;

// Control modes.
inline constexpr int VAL_INDICATOR = 0;
inline constexpr int VAL_HOT = 1;

// Mouse cursors.
inline constexpr int VAL_DEFAULT_CURSOR = -1;
inline constexpr int VAL_HOUR_GLASS_CURSOR = 17;

// HTML help commands.
inline constexpr int HH_DISPLAY_TOPIC = 0;
inline constexpr int HH_DISPLAY_TOC = 1;

// Results of the user-interface library (negative = failure).
inline constexpr int UIE_NO_ERROR = 0;
inline constexpr int UIE_BAD_PANEL_HANDLE = -4;
inline constexpr int UIE_CONTROL_NOT_FOUND = -14;
inline constexpr int UIE_FILE_NOT_FOUND = -20;
inline constexpr int UIE_BAD_FILE_FORMAT = -22;
inline constexpr int UIE_NOT_INITIALISED = -1;
inline constexpr int UIE_BAD_ATTRIBUTE_VALUE = -29;
inline constexpr int UIE_BAD_MENU_BAR = -40;
inline constexpr int UIE_BAD_MENU_ITEM = -41;
inline constexpr int UIE_BAD_TIMER = -50;
inline constexpr int UIE_OUT_OF_RANGE = -55;
inline constexpr int UIE_NO_LIST_ITEMS = -56;
inline constexpr int UIE_CALLBACK_NOT_FOUND = -60;
inline constexpr int UIE_WRONG_THREAD = -70;
inline constexpr int UIE_SYSTEM = -99;

enum class CtrlAttr {
    LabelText, // text (for a button: its caption)
    Visible,   // int 0/1
    Dimmed,    // int 0/1
    CtrlMode,  // VAL_INDICATOR / VAL_HOT
    Left,
    Top,
    Width,
    Height,
    FrameColor, // 0xRRGGBB
    LabelLeft,
    LabelTop,
    LabelWidth,
    LabelHeight,
    LabelBgColor,
    DataType, // VAL_*; read only
    MinValue, // numerics
    MaxValue,
    TextBgColor, // background of the value field
    CtrlColor,   // e.g. the bar colour of a progress indicator, the "on" colour of an LED
    ToolTipText, // text shown when the pointer rests on the control
    // Read: 1 while the control shows a value outside what its screen offers
    // (a numeric beyond MinValue..MaxValue, a ring's marked entry). Set on a
    // ring: 1 marks its last entry as such a value.
    OutsideRange,
    // Text: the name assistive technology gives the control (a screen
    // reader's "Channel 2" where two labels read "Channel"); empty = its label.
    AccessibleName,
};

// IconSize (read only): the edge in pixels of the largest picture of the
// window's icon, 0 when it has none.
enum class PanelAttr { Title, Left, Top, Width, Height, BackColor, Visible, Dimmed, IconSize };

enum class MenuAttr { ItemName, Dimmed };

// Shortcut keys of menu items: VAL_MENUKEY_MODIFIER (Ctrl) plus an upper-case
// letter, e.g. VAL_MENUKEY_MODIFIER | 'Q'; 0 = none.
inline constexpr int VAL_MENUKEY_MODIFIER = 0x10000;

// The commit that Escape raises in a dialog whose cancel control is set to it:
// no control of the panel, so it only ends a GetUserEvent wait.
inline constexpr int CTRL_ESCAPE = -2;

using CtrlCallback = std::function<int(int panel, int control, int event, void* data,
                                       int eventData1, int eventData2)>;
using MenuCallback = std::function<void(int menuBar, int menuItem, void* data, int panel)>;

// --- Start, event loop ---------------------------------------------------
int InitUserInterface(int argc, char** argv); // 0 on success, -1 on failure
bool UserInterfaceReady();
int RunUserInterface();
int QuitUserInterface(int code);
// Waits until a button or ring of a popup panel is committed (or a scripted
// event is queued); returns EVENT_COMMIT and the panel and control.
int GetUserEvent(int wait, int& panel, int& control);
void ProcessSystemEvents(); // lets queued work and drawing happen once
// Runs f on the GUI thread later (at once is never: it is queued even when
// called there). Safe from any thread; returns 0, or negative without a UI.
int PostDeferredCall(std::function<void()> f);
// True on the thread that runs the user interface.
bool IsUserInterfaceThread();
void ProcessDrawEvents();

// --- Callback registry (binds the names in panel files) ------------------
void RegisterCallback(std::string_view name, CtrlCallback callback);
int InstallCtrlCallback(int panel, int control, CtrlCallback callback);

// --- Panels --------------------------------------------------------------
// Loads the panel of resource number `resource` (1) from panels/<file>.
// parent 0 makes a top-level panel. Returns a handle >= 1 or a negative code.
int LoadPanel(int parent, std::string_view file, int resource);
int DisplayPanel(int panel);
int HidePanel(int panel);
int DiscardPanel(int panel);
int InstallPopup(int panel); // shown modally until RemovePopup
int RemovePopup(int panel);  // 0 removes the most recent popup
// Waits (a second at most) until the window system shows the panel's window,
// and draws it at once: for a box that long work on this thread follows.
// Queued work may run meanwhile, as in ProcessSystemEvents.
int DrawPanelNow(int panel);
int SetPanelAttribute(int panel, PanelAttr attr, int value);
int SetPanelAttribute(int panel, PanelAttr attr, std::string_view value);
int GetPanelAttribute(int panel, PanelAttr attr, int& value);
int GetPanelAttribute(int panel, PanelAttr attr, std::string& value);
int SetActivePanel(int panel);
// The keyboard in a dialog (a panel loaded with a parent): Enter presses the
// focused button, or else commits the panel's close control; Escape commits
// its cancel control, which is the close control unless set here (a control
// of the panel, or CTRL_ESCAPE); closing a dialog's window does the same.
// In every panel Tab moves through the
// controls a user can change in reading order (top to bottom, left to right),
// and F1 raises EVENT_RIGHT_CLICK on the focused control: its help.
int SetPanelCancelControl(int panel, int control);
// Saves a picture of the panel's window as it is drawn now (PNG).
int SavePanelImage(int panel, std::string_view path);

// --- Controls ------------------------------------------------------------
int SetCtrlVal(int panel, int control, int value);
int SetCtrlVal(int panel, int control, unsigned char value);
int SetCtrlVal(int panel, int control, double value);
int SetCtrlVal(int panel, int control, std::string_view value); // text box: appends
int SetCtrlVal(int panel, int control, const char* value);
int GetCtrlVal(int panel, int control, int& value);
int GetCtrlVal(int panel, int control, unsigned char& value);
int GetCtrlVal(int panel, int control, double& value);
int GetCtrlVal(int panel, int control, std::string& value);
int ResetTextBox(int panel, int control, std::string_view text);
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, int value);
int SetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string_view value);
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, int& value);
int GetCtrlAttribute(int panel, int control, CtrlAttr attr, std::string& value);

// --- Rings ---------------------------------------------------------------
int ClearListCtrl(int panel, int control);
// index -1 appends. The value's type must match the ring's data type.
int InsertListItem(int panel, int control, int index, std::string_view label, int value);
int InsertListItem(int panel, int control, int index, std::string_view label, unsigned char value);
int InsertListItem(int panel, int control, int index, std::string_view label,
                   std::string_view value);
int GetNumListItems(int panel, int control, int& count);
int GetLabelFromIndex(int panel, int control, int index, std::string& label);
int GetCtrlIndex(int panel, int control, int& index);

// --- Menus ---------------------------------------------------------------
int NewMenuBar(int panel); // handle >= 1
int NewMenu(int menuBar, std::string_view name, int before);
// A name may carry its mnemonic as "&File" (Alt+F); "&&" shows one "&".
// ItemName reads back the name as shown, without the marker.
int NewMenuItem(int menuBar, int menu, std::string_view name, int before, int shortcut,
                MenuCallback callback, void* data);
int InsertSeparator(int menuBar, int menu, int before);
int DiscardMenuBar(int menuBar);
int GetPanelMenuBar(int panel);
int SetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, int value);
int SetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, std::string_view value);
int GetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, int& value);
int GetMenuBarAttribute(int menuBar, int menuOrItem, MenuAttr attr, std::string& value);
int SetMenuCallback(int menuBar, int menu, MenuCallback callback, void* data);
// Commits a menu item as the user would (tests, keyboard shortcuts).
int CommitMenuItem(int menuBar, int menuItem);

// --- Popups --------------------------------------------------------------
int MessagePopup(std::string_view title, std::string_view message);
// Returns 0 when cancelled, 1 when an existing file was chosen (path set).
int FileSelectPopup(std::string_view defaultDirectory, std::string_view defaultPattern,
                    std::string_view typeList, std::string_view title, std::string& path);
// Returns 0 when cancelled, 1 when a file to write was chosen (path set).
int FileSavePopup(std::string_view defaultDirectory, std::string_view defaultName,
                  std::string_view typeList, std::string_view title, std::string& path);
int DisplayImageFile(int panel, int control, std::string_view path);

// The popup seam (reporting/popups.h): with a responder installed,
// MessagePopup and FileSelectPopup do not show dialogs: each popup is
// recorded and answered.
// Answer of the next FileSelectPopup or FileSavePopup under a responder.
void SetFileSelectAnswer(std::string path);
// Queues a commit that GetUserEvent returns instead of waiting for the user.
void PushUserEvent(int panel, int control);
// Commits a control as the user would: runs its callback with EVENT_COMMIT
// (or the given event) on the GUI thread, and ends a GetUserEvent wait.
int CommitControl(int panel, int control, int event = EVENT_COMMIT);
// Enters a value into a numeric as the user does (tests): the control's own
// checks apply to it, and a change raises its commit.
int EnterCtrlVal(int panel, int control, int value);

// --- Waiting -------------------------------------------------------------
int SetMouseCursor(int cursor);
// Waits, keeping the window painted; user input is not taken meanwhile.
void Delay(double seconds);

// --- Timers --------------------------------------------------------------
// The callback runs on a thread of its own with EVENT_TIMER_TICK, as
// callback(0, timerId, EVENT_TIMER_TICK, data, 0, 0); ticks never overlap.
int NewAsyncTimer(double interval, int count, int initialState, CtrlCallback callback, void* data);
int DiscardAsyncTimer(int timer); // stops and joins the timer's thread
enum class TimerAttr { Interval, Enabled };
int SetAsyncTimerAttribute(int timer, TimerAttr attr, double value);
int GetAsyncTimerAttribute(int timer, TimerAttr attr, double& value);
int SuspendTimerCallbacks();
int ResumeTimerCallbacks();

// --- Processes -----------------------------------------------------------
// isDuplicate becomes 1 when another instance runs (it is asked to come to
// the front when activateOther is 1). Result 0, or negative on failure.
int CheckForDuplicateAppInstance(int activateOther, int& isDuplicate);
int LaunchExecutableEx(std::string_view path, int windowState, int& handle);
int ExecutableHasTerminated(int handle); // 1 ended, 0 running, negative bad handle
int RetireExecutableHandle(int handle);

// --- Files ---------------------------------------------------------------
int MakeDir(const std::filesystem::path& path); // 0, or negative (-9 exists)
int SplitPath(std::string_view path, std::string& drive, std::string& directory,
              std::string& fileName);
// The program's resource folder (panels/, languages/): the program's own folder
// when it holds panels/, else the installed share folder.
int GetDir(std::string& directory);
void SetResourceDirOverride(std::filesystem::path directory); // tests
// The data folders: settings/datafolder.h.

// --- Errors --------------------------------------------------------------
std::string GetUILErrorString(int code);

// --- Help ----------------------------------------------------------------
// Opens a compiled HTML help file in the program's help window, at a topic
// (HH_DISPLAY_TOPIC) or at its table of contents (HH_DISPLAY_TOC).
int ShowHtmlHelp(std::string_view helpFile, int command, std::string_view topic);
// What the help window shows now (tests): its title, the page's path and
// the page's text.
std::string HelpWindowTitle();
std::string HelpWindowPage();
std::string HelpWindowText();
