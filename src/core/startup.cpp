#include "core/startup.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/formcommands.h"
#include "core/programsensor.h"
#include "core/readsensor.h"
#include "i18n/languages.h"
#include "i18n/strings.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "model/defaults.h"
#include "model/profiles.h"
#include "model/sensortypes.h"
#include "reporting/popups.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/menus.h"
#include "ui/placement.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"
#include "ui/profile.h"

#include <cstdio>
#include <string>

std::atomic<int> state{0};
SensorRecord QBSENSOR;

namespace {

constexpr int kPanelColor = 0xECE9D8;
constexpr const char* kProgramName = "DI Zavuverovera";

StringTable* strings = nullptr;
SensorTypeTable* sensorTypes = nullptr;
GuiItemTable* guiItems = nullptr;

void registerCallbacks() {
    RegisterCallback("cmdEstablish", cmdEstablish);
    RegisterCallback("cmdDisconnect", cmdDisconnect);
    RegisterCallback("cmdQuit", cmdQuit);
    RegisterCallback("cmdRead", cmdRead);
    RegisterCallback("cmdProgram", cmdProgram);
    RegisterCallback("cmdSensortype", cmdSensortype);
    RegisterCallback("cmdMeasurements", cmdMeasurements);
    RegisterCallback("btnSetDefaults", btnSetDefaults);
    RegisterCallback("chansel", chansel);
    RegisterCallback("cmdSetProfile", cmdSetProfile);
    RegisterCallback("cmdSetLanguage", cmdSetLanguage);
    RegisterCallback("mainPanel", mainPanel);
    RegisterCallback("cmdCloseDebugWindow", cmdCloseDebugWindow);
    RegisterCallback("cmdSaveDebugLog", cmdSaveDebugLog);
    for (const auto& [name, callback] : formHelpCallbacks()) {
        RegisterCallback(name, callback);
    }
}

// Shows "Error" / "Error in function <name>" and then the error report.
void reportStartFailure(const char* function) {
    MessagePopup("Error", std::string("Error in function ") + function);
    errorShow();
}

bool loadPanels() {
    panelHandle = LoadPanel(0, "DI Zavuverovera.ui", 1);
    if (panelHandle < 0) {
        return false;
    }
    panelDebug = LoadPanel(0, "Zovazuvadido Debug.ui", 1);
    if (panelDebug < 0) {
        return false;
    }
    panelComport = LoadPanel(panelHandle, "Comport Selection.ui", 1);
    if (panelComport < 0) {
        return false;
    }
    panelLanguage = LoadPanel(panelHandle, "Language Selection.ui", 1);
    if (panelLanguage < 0) {
        return false;
    }
    panelAbout = LoadPanel(panelHandle, "About.ui", 1);
    return panelAbout >= 0;
}

void preparePanels() {
    for (int p : {panelHandle, panelDebug, panelComport, panelLanguage, panelAbout}) {
        SetPanelAttribute(p, PanelAttr::BackColor, kPanelColor);
    }
    SetPanelAttribute(panelHandle, PanelAttr::Title, kProgramName);
    SetCtrlAttribute(panelHandle, MAIN_PICTURE, CtrlAttr::Top, 10);
    SetCtrlAttribute(panelHandle, MAIN_PICTURE, CtrlAttr::Left, 0);
    // As wide as the panel, which has grown to hold the longest translations.
    SetCtrlAttribute(panelHandle, MAIN_PICTURE, CtrlAttr::Width, 700);
    SetCtrlAttribute(panelHandle, MAIN_PICTURE, CtrlAttr::Height, 670);
    debugSetPanel(panelDebug);
}

void probeSetupPort() {
    int port = 1;
    setupGetPort(port);
    const int status = checkSetupComPort(port);
    if (status == 0) {
        return;
    }
    const char* format =
        status == kRs232PortInUse
            ? "Please close comport or choose another one by the menu File->Com.port "
              "setup\r\n\r\nComport: %d\r\nStatus: %d\r\nError: %s\r\n"
            : "Comport not available, choose another one by the menu File->Com.port "
              "setup\r\n\r\nComport: %d\r\nStatus: %d\r\nError: %s\r\n";
    const std::string error = GetRS232ErrorString(status);
    char text[1024];
    std::snprintf(text, sizeof text, format, port, status, error.c_str());
    std::string report(text);
    if (const std::string hint = portFailureHint(status, port); !hint.empty()) {
        report += "\r\n" + hint + "\r\n";
    }
    MessagePopup("ERROR", report);
}

// Initialises the tables in their fixed order (steps 8 to 18). Returns false
// when start-up must end; exitStatus then holds the status.
bool initTables(int& exitStatus) {
    if (initStrings(strings) != 0) {
        reportStartFailure("initStrings()");
        return false;
    }
    SetupRecord setup;
    if (showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, setup, n); }) != 0) {
        reportStartFailure("setupReadFile()");
        return false;
    }
    initSensorTypes(sensorTypes);
    printDebug("Antall sensortyper/varianter definert: " + std::to_string(getSensorTypeListSize()));
    if (showingNotices([](Notices& n) { return initDefaults(n); }) != 0) {
        reportStartFailure("initDefaults()");
        return false;
    }
    printDebug("Antall default typer definert: " + std::to_string(getDefaultsListSize()));

    const int menuBar = buildMENU(panelHandle, setup.profile);
    initGuiItems(panelHandle, menuBar, guiItems);
    initGui(guiItems);
    refreshGui();
    initProfiles(setup.profile, guiItems);
    setProfile(setup.profile);
    initLanguages(setup.language, guiItems, strings, sensorTypes);
    setLanguage(setup.language);
    refreshGui();
    SetCtrlVal(panelHandle, MAIN_PROFILE, setup.profile);
    SetCtrlVal(panelHandle, MAIN_LANGUAGE, setup.language);
    showIdleLook();
    if (setHelpFilename(setup.profile, setup.language) != 0) {
        errorShow();
    }
    initHelp(guiItems);
    exitStatus = 0;
    return true;
}

} // namespace

int startProgram(int argc, char** argv, int& exitStatus) {
    state = 0;
    exitStatus = -1;
    if (InitUserInterface(argc, argv) != 0) {
        return 1;
    }
    int duplicate = 0;
    if (CheckForDuplicateAppInstance(1, duplicate) < 0) {
        return 1;
    }
    if (duplicate != 0) {
        MessagePopup("Warning", "DI Zavuverovera is already started");
        exitStatus = 0;
        return 1;
    }
    registerCallbacks();
    if (!loadPanels()) {
        return 1;
    }
    preparePanels();
    exitStatus = 0;
    if (!initTables(exitStatus)) {
        return 1;
    }
    if (createKeepAliveTimer() < 1) {
        MessagePopup("Async Timer", "Async timer could not be created");
        exitStatus = -1;
        return 1;
    }
    restoreMainWindowPlace(panelHandle);
    SetHelpWindowPlacement(panelHandle);
    DisplayPanel(panelHandle);
    probeSetupPort();
    return 0;
}

void shutdownProgram() {
    discardKeepAliveTimer();
    debugSetPanel(0);
    if (panelHandle > 0) {
        saveMainWindowPlace(panelHandle);
    }
    for (int* p : {&panelAbout, &panelLanguage, &panelComport, &panelDebug, &panelHandle}) {
        if (*p > 0) {
            DiscardPanel(*p);
        }
        *p = 0;
    }
}

int runProgram(int argc, char** argv) {
    int exitStatus = 0;
    if (startProgram(argc, argv, exitStatus) == 0) {
        RunUserInterface();
    }
    // The keep-alive is stopped before the window goes, also when the loop
    // was ended from the File menu while communication was established.
    shutdownProgram();
    return exitStatus;
}
