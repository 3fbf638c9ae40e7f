// The main window's menu bar, rebuilt when the profile changes, and the
// dialogs it opens: serial port, language, debug window, help, About.
#pragma once

#include <string>
#include <string_view>

// Menu identifiers, filled by buildMENU with what the platform returns.
extern int GUI_MENU_FILE;
extern int GUI_MENU_FILE_MENU_SETUP;
extern int GUI_MENU_FILE_MENU_LANGUAGE;
extern int GUI_MENU_FILE_MENU_DEBUG;
extern int GUI_MENU_FILE_SEPARATOR_2;
extern int GUI_MENU_FILE_MENU_QUIT;
extern int GUI_MENU_HELP;
extern int GUI_MENU_HELP_MENU_HELP;
extern int GUI_MENU_HELP_SEPARATOR;
extern int GUI_MENU_HELP_MENU_ABOUT;

inline constexpr const char* kProgramVersion = "4.32";

// The name of menu or menu line `item` (GUI item 28 to 37) as the menu bar
// shows it: with the mnemonic of the current language marked ("&File",
// "Ay&uda"), so that Alt and the letter open it. Other items: the name as it is.
std::string menuNameWithMnemonic(int item, std::string_view name);

// Builds a new menu bar on panel; its handle, or the first negative result.
int buildMENU(int panel, int profile);

void menuSetup(int menuBar, int menuItem, void* data, int panel);
void menuSetLanguage(int menuBar, int menuItem, void* data, int panel);
void menuShowDebugWindow(int menuBar, int menuItem, void* data, int panel);
void menuQuit(int menuBar, int menuItem, void* data, int panel);
void menuHelp(int menuBar, int menuItem, void* data, int panel);
void menuAbout(int menuBar, int menuItem, void* data, int panel);
