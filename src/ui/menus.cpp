#include "ui/menus.h"

#include "i18n/languages.h"
#include "items/guiitem.h"
#include "link/portlist.h"
#include "model/profiles.h"
#include "reporting/popups.h"
#include "settings/setup.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/help.h"
#include "ui/panels.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"
#include "ui/profile.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <string>

namespace {

MenuIdentifiers menus;

// The mnemonic letter of each menu and menu line in English, Norwegian and
// Spanish, chosen so that no two share a letter within the menu bar or within
// one menu.
struct Mnemonic {
    int item;
    std::array<char, 3> letter;
};
constexpr std::array<Mnemonic, 8> kMnemonics{{
    {GUI_MENU_FILE_ITEM, {'F', 'F', 'A'}}, // File / Fil / Archivo
    {GUI_MENU_SETUP_ITEM,
     {'C', 'O', 'C'}}, // Com. port setup / Oppsett av COM-port / Configurar puerto COM
    {GUI_MENU_LANGUAGE_ITEM, {'L', 'S', 'I'}}, // Language / Språk / Idioma
    {GUI_MENU_DEBUG_ITEM,
     {'D', 'F', 'V'}}, // Debug window / Feilsøkingsvindu / Ventana de depuración
    {GUI_MENU_QUIT_ITEM, {'Q', 'A', 'S'}},      // Quit / Avslutt / Salir
    {GUI_MENU_HELP_ITEM, {'H', 'H', 'U'}},      // Help / Hjelp / Ayuda
    {GUI_MENU_HELP_HELP_ITEM, {'H', 'H', 'A'}}, // Help / Hjelp / Ayuda
    {GUI_MENU_ABOUT_ITEM, {'A', 'O', 'D'}},     // About / Om programmet / Acerca de
}};

// Stores a positive identifier; false on a platform failure (kept in `failure`).
bool keep(int& identifier, int result, int& failure) {
    if (result < 0) {
        failure = result;
        return false;
    }
    identifier = result;
    return true;
}

int buildFileMenu(int bar, int profile, int& failure) {
    auto name = [](int item, const char* text) { return menuNameWithMnemonic(item, text); };
    return keep(menus.file, NewMenu(bar, name(GUI_MENU_FILE_ITEM, "File"), -1), failure) &&
           keep(menus.setup,
                NewMenuItem(bar, menus.file, name(GUI_MENU_SETUP_ITEM, "Com. port setup"), -1, 0,
                            menuSetup, nullptr),
                failure) &&
           keep(menus.language,
                NewMenuItem(bar, menus.file, name(GUI_MENU_LANGUAGE_ITEM, "Language"), -1, 0,
                            menuSetLanguage, nullptr),
                failure) &&
           keep(menus.debug,
                NewMenuItem(bar, menus.file, name(GUI_MENU_DEBUG_ITEM, "Debug window"), -1, 0,
                            menuShowDebugWindow, nullptr),
                failure) &&
           SetMenuBarAttribute(
               bar, menus.debug, MenuAttr::Dimmed,
               profile == PROFILE_DISTRIBUTOR || profile == PROFILE_FACTORY ? 0 : 1) >= 0 &&
           keep(menus.fileSeparator, InsertSeparator(bar, menus.file, -1), failure) &&
           keep(menus.quit,
                NewMenuItem(bar, menus.file, name(GUI_MENU_QUIT_ITEM, "Quit"), -1,
                            VAL_MENUKEY_MODIFIER | 'Q', menuQuit, nullptr),
                failure);
}

int buildHelpMenu(int bar, int& failure) {
    return keep(menus.help, NewMenu(bar, menuNameWithMnemonic(GUI_MENU_HELP_ITEM, "Help"), -1),
                failure) &&
           keep(menus.helpLine,
                NewMenuItem(bar, menus.help, menuNameWithMnemonic(GUI_MENU_HELP_HELP_ITEM, "Help"),
                            -1, 0, menuHelp, nullptr),
                failure) &&
           keep(menus.helpSeparator, InsertSeparator(bar, menus.help, -1), failure) &&
           keep(menus.about,
                NewMenuItem(bar, menus.help, menuNameWithMnemonic(GUI_MENU_ABOUT_ITEM, "About"), -1,
                            0, menuAbout, nullptr),
                failure);
}

// Dims the main window and its menu bar while a dialog is open.
void dimMainWindow(int dimmed) {
    SetPanelAttribute(panelHandle, PanelAttr::Dimmed, dimmed);
    const int bar = GetPanelMenuBar(panelHandle);
    if (bar > 0) {
        SetMenuBarAttribute(bar, 0, MenuAttr::Dimmed, dimmed);
    }
}

// Waits for the commit of the dialog's closing control or for Escape (other
// commits, such as choosing in a ring, go on waiting); returns which of the
// two ended the wait.
int waitForCommit(int panel, int control) {
    for (;;) {
        int p = 0;
        int c = 0;
        if (GetUserEvent(1, p, c) != EVENT_COMMIT) {
            return control;
        }
        if (p == panel && (c == control || c == CTRL_ESCAPE)) {
            return c;
        }
    }
}

// Lists the ports that lead to a device, and the saved port among them even
// when it leads to none (marked as not found), with `selected` chosen.
void fillPortRing(int selected) {
    ClearListCtrl(panelComport, COMPORT_PORT_RING);
    int type = VAL_NO_TYPE;
    GetCtrlAttribute(panelComport, COMPORT_PORT_RING, CtrlAttr::DataType, type);
    if (type != VAL_INTEGER) {
        return;
    }
    bool listed = false;
    for (const PortInfo& port : listSerialPorts()) {
        if (!listed && port.number > selected) {
            InsertListItem(panelComport, COMPORT_PORT_RING, -1, missingPortLabel(selected),
                           selected);
            listed = true;
        }
        listed = listed || port.number == selected;
        InsertListItem(panelComport, COMPORT_PORT_RING, -1, portEntryLabel(port), port.number);
    }
    if (!listed) {
        InsertListItem(panelComport, COMPORT_PORT_RING, -1, missingPortLabel(selected), selected);
    }
    SetCtrlVal(panelComport, COMPORT_PORT_RING, selected);
}

// The port dialog's Refresh button: the list probed again, the choice kept.
int refreshPorts(int, int, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        int port = setupGetPort();
        GetCtrlVal(panelComport, COMPORT_PORT_RING, port);
        fillPortRing(port);
    }
    return 0;
}

const char* modeLine(int profile) {
    switch (profile) {
    case PROFILE_USER:
        return "Program mode: User";
    case PROFILE_DISTRIBUTOR:
        return "Program mode: Distributor";
    case PROFILE_FACTORY:
        return "Program mode: Factory";
    default:
        return "Program mode: N/A";
    }
}

int languageOfButton(int control) {
    switch (control) {
    case LANGDLG_SPANISH:
        return LANGUAGE_SPANISH;
    case LANGDLG_ENGLISH:
        return LANGUAGE_ENGLISH;
    case LANGDLG_NORWEGIAN:
        return LANGUAGE_NORWEGIAN;
    default:
        return -1;
    }
}

} // namespace

std::string menuNameWithMnemonic(int item, std::string_view name) {
    std::string shown;
    for (char c : name) { // an "&" of the name itself is shown as one
        shown += c == '&' ? "&&" : std::string(1, c);
    }
    const int language = getCurrentLanguage();
    for (const Mnemonic& m : kMnemonics) {
        if (m.item != item || language < 0 || language >= static_cast<int>(m.letter.size())) {
            continue;
        }
        const char letter = m.letter[static_cast<std::size_t>(language)];
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (std::toupper(static_cast<unsigned char>(shown[i])) == letter) {
                shown.insert(i, 1, '&');
                break;
            }
        }
    }
    return shown;
}

int buildMENU(int panel, int profile) {
    const int old = GetPanelMenuBar(panel);
    if (old > 0) {
        DiscardMenuBar(old);
    }
    const int bar = NewMenuBar(panel);
    if (bar < 0) {
        return bar;
    }
    int failure = 0;
    if (!buildFileMenu(bar, profile, failure) || !buildHelpMenu(bar, failure)) {
        return failure;
    }
    return bar;
}

void menuSetup(int, int, void*, int) {
    dimMainWindow(1);
    int port = 1;
    setupGetPort(port);
    fillPortRing(port);
    InstallCtrlCallback(panelComport, COMPORT_REFRESH, refreshPorts);
    // The dialog has no cancel button; Escape leaves the port as it was.
    SetPanelCancelControl(panelComport, CTRL_ESCAPE);
    InstallPopup(panelComport);
    const int closedBy = waitForCommit(panelComport, COMPORT_CLOSE);
    GetCtrlVal(panelComport, COMPORT_PORT_RING, port);
    RemovePopup(panelComport);
    dimMainWindow(0);
    if (closedBy != COMPORT_CLOSE) {
        return;
    }
    setupSetPort(port);
    if (setupWriteFile(kSetupFileName) != 0) {
        SetCtrlVal(panelComport, COMPORT_PORT_RING, setupGetPort());
        errorShow();
    }
}

void menuSetLanguage(int, int, void*, int) {
    dimMainWindow(1);
    InstallPopup(panelLanguage);
    int panel = 0;
    int control = 0;
    GetUserEvent(1, panel, control);
    int written = 0;
    const int language = panel == panelLanguage ? languageOfButton(control) : -1;
    if (language >= 0) {
        setupSetLanguage(language);
        written = setupWriteFile(kSetupFileName);
    }
    if (written != 0) {
        errorShow();
    } else {
        int current = 0;
        setupGetLanguage(current);
        setLanguage(current);
        if (setHelpFilename(getCurrentProfile(), current) != 0) {
            errorShow();
        }
    }
    RemovePopup(panelLanguage);
    dimMainWindow(0);
    refreshGui();
}

void menuShowDebugWindow(int, int, void*, int) {
    PlacePanelBeside(panelDebug, panelHandle);
    DisplayPanel(panelDebug);
}

void menuQuit(int, int, void*, int) {
    QuitUserInterface(0);
}

void menuHelp(int, int, void*, int) {
    SetupRecord setup;
    if (showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, setup, n); }) != 0) {
        MessagePopup("Error", "Error in function setupReadFile()");
        errorShow();
        return;
    }
    if (setHelpFilename(setup.profile, setup.language) != 0) {
        errorShow();
        return;
    }
    std::string file;
    getHelpFilename(file);
    ShowHtmlHelp(file, HH_DISPLAY_TOC, "");
}

void menuAbout(int, int, void*, int) {
    dimMainWindow(1);
    SetCtrlVal(panelAbout, ABOUT_NAME, "DI Zavuverovera");
    SetCtrlVal(panelAbout, ABOUT_MODE, modeLine(getCurrentProfile()));
    SetCtrlVal(panelAbout, ABOUT_VERSION, std::string("Ver. ") + kProgramVersion);
    SetCtrlVal(panelAbout, ABOUT_NOTICE, getWindowText(WINDOW_MAKER_NOTICE));
    InstallPopup(panelAbout);
    waitForCommit(panelAbout, ABOUT_CLOSE);
    RemovePopup(panelAbout);
    dimMainWindow(0);
}

const MenuIdentifiers& menuIdentifiers() {
    return menus;
}

void setMenuIdentifiers(const MenuIdentifiers& identifiers) {
    menus = identifiers;
}
