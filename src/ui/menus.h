// The main window's menu bar, rebuilt when the profile changes, and the
// dialogs it opens: serial port, language, debug window, help, About.
#pragma once

#include <string>
#include <string_view>

// The identifiers of the menus and menu lines of the current menu bar, as
// the platform returned them to buildMENU (0 before the first bar).
struct MenuIdentifiers {
    int file = 0;
    int setup = 0;
    int language = 0;
    int debug = 0;
    int fileSeparator = 0;
    int quit = 0;
    int help = 0;
    int helpLine = 0;
    int helpSeparator = 0;
    int about = 0;
};
const MenuIdentifiers& menuIdentifiers();
// Replaces them, for a GUI item table laid out without building a bar.
void setMenuIdentifiers(const MenuIdentifiers& identifiers);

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
