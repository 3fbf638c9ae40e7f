#include "ui/menus.h"

#include "i18n/languages.h"
#include "link/portlist.h"
#include "model/profiles.h"
#include "settings/setup.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/help.h"
#include "ui/panels.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

#include <filesystem>
#include <string>

int GUI_MENU_FILE = 0;
int GUI_MENU_FILE_MENU_SETUP = 0;
int GUI_MENU_FILE_MENU_LANGUAGE = 0;
int GUI_MENU_FILE_MENU_DEBUG = 0;
int GUI_MENU_FILE_SEPARATOR_2 = 0;
int GUI_MENU_FILE_MENU_QUIT = 0;
int GUI_MENU_HELP = 0;
int GUI_MENU_HELP_MENU_HELP = 0;
int GUI_MENU_HELP_SEPARATOR = 0;
int GUI_MENU_HELP_MENU_ABOUT = 0;

namespace {

// Stores a positive identifier; false on a platform failure (kept in `failure`).
bool keep(int& global, int result, int& failure) {
    if (result < 0) {
        failure = result;
        return false;
    }
    global = result;
    return true;
}

int buildFileMenu(int bar, int profile, int& failure) {
    return keep(GUI_MENU_FILE, NewMenu(bar, "File", -1), failure) &&
           keep(GUI_MENU_FILE_MENU_SETUP,
                NewMenuItem(bar, GUI_MENU_FILE, "Com. port setup", -1, 0, menuSetup, nullptr),
                failure) &&
           keep(GUI_MENU_FILE_MENU_LANGUAGE,
                NewMenuItem(bar, GUI_MENU_FILE, "Language", -1, 0, menuSetLanguage, nullptr),
                failure) &&
           keep(
               GUI_MENU_FILE_MENU_DEBUG,
               NewMenuItem(bar, GUI_MENU_FILE, "Debug window", -1, 0, menuShowDebugWindow, nullptr),
               failure) &&
           SetMenuBarAttribute(
               bar, GUI_MENU_FILE_MENU_DEBUG, MenuAttr::Dimmed,
               profile == PROFILE_DISTRIBUTOR || profile == PROFILE_FACTORY ? 0 : 1) >= 0 &&
           keep(GUI_MENU_FILE_SEPARATOR_2, InsertSeparator(bar, GUI_MENU_FILE, -1), failure) &&
           keep(GUI_MENU_FILE_MENU_QUIT,
                NewMenuItem(bar, GUI_MENU_FILE, "Quit", -1, 0, menuQuit, nullptr), failure);
}

int buildHelpMenu(int bar, int& failure) {
    return keep(GUI_MENU_HELP, NewMenu(bar, "Help", -1), failure) &&
           keep(GUI_MENU_HELP_MENU_HELP,
                NewMenuItem(bar, GUI_MENU_HELP, "Help", -1, 0, menuHelp, nullptr), failure) &&
           keep(GUI_MENU_HELP_SEPARATOR, InsertSeparator(bar, GUI_MENU_HELP, -1), failure) &&
           keep(GUI_MENU_HELP_MENU_ABOUT,
                NewMenuItem(bar, GUI_MENU_HELP, "About", -1, 0, menuAbout, nullptr), failure);
}

// Dims the main window and its menu bar while a dialog is open.
void dimMainWindow(int dimmed) {
    SetPanelAttribute(panelHandle, PanelAttr::Dimmed, dimmed);
    const int bar = GetPanelMenuBar(panelHandle);
    if (bar > 0) {
        SetMenuBarAttribute(bar, 0, MenuAttr::Dimmed, dimmed);
    }
}

// Waits for the commit of the dialog's closing control (other commits, such
// as choosing in a ring, go on waiting).
void waitForCommit(int panel, int control) {
    for (;;) {
        int p = 0;
        int c = 0;
        if (GetUserEvent(1, p, c) != EVENT_COMMIT || (p == panel && c == control)) {
            return;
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
    InstallPopup(panelComport);
    waitForCommit(panelComport, COMPORT_CLOSE);
    GetCtrlVal(panelComport, COMPORT_PORT_RING, port);
    RemovePopup(panelComport);
    dimMainWindow(0);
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
    if (setupReadFile(kSetupFileName, setup) != 0) {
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
