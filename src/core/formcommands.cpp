/*
 * Handles the main window's form: sensor type, number of measurements, channels, profile,
 * language, defaults and saving the debug log. Most callbacks act on EVENT_COMMIT and otherwise
 * show the control's help on a right click; cmdSetProfile and cmdSetLanguage ignore other events.
 * An edited record starts from QBSENSOR, the last read, with the form's values laid over it by
 * getGuiSensorData. For type and defaults changes, the configuration for that record is then
 * fetched and the form redrawn from it. A failure to fetch the configuration ends the
 * communication.
 */
#include "core/formcommands.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/readsensor.h"
#include "i18n/languages.h"
#include "i18n/strings.h"
#include "model/configrules.h"
#include "model/defaults.h"
#include "model/formvalues.h"
#include "model/profiles.h"
#include "reporting/popups.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/menus.h"
#include "ui/platform/desktop.h"
#include "ui/profile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

int helpOnRightClick(int panel, int control, int event) {
    // Acts on right clicks only; if the help cannot be shown, the pending error is shown instead.
    // The result is always 0.
    if (event == EVENT_RIGHT_CLICK && showHelp(panel, control) != 0) {
        errorShow();
    }
    return 0;
}

// Gives controls whose only action is help the full callback signature.
int helpOnly(int panel, int control, int event, void*, int, int) {
    return helpOnRightClick(panel, control, event);
}

// Shows `text` under the title "WARNING" (both string items).
int warn(int textId) {
    std::string title;
    std::string text;
    // Stops at the first string item that cannot be fetched and returns its result, with no popup.
    // After the popup it returns 0.
    int result = getStringItemText(STR_WARNING, title);
    if (result == 0) {
        result = getStringItemText(textId, text);
    }
    if (result == 0) {
        MessagePopup(title, text);
    }
    return result;
}

int showConfigurationOf(SensorRecord& record) {
    auto config = std::make_unique<SensorTypeConfig>();
    // Notices raised while finding the type's configuration are shown through showingNotices. A
    // nonzero result ends the communication and shows the error, leaving the form unchanged.
    const int result =
        showingNotices([&](Notices& n) { return getSensorTypeConfig(record, *config, n); });
    if (result != 0) {
        terminateCommunication(0);
        errorShow();
        return result;
    }
    // The configuration is applied before the record's data.
    setGuiConfiguration(*config);
    setGuiSensorData(record);
    return 0;
}

// The user chose another type: its channels follow the new screen, as a
// channel the sensor reported for the old type says nothing about the new.
void fitChannelsToScreen() {
    GuiItemTable* items = nullptr;
    getGuiItems(items);
    // Each channel byte is clamped into the item's minimum..maximum. With a range of 1..10, a
    // stored 12 becomes 10 and 0 becomes 1.
    for (int number : {GUI_CHANNEL_1, GUI_CHANNEL_2}) {
        GuiItem& channel = (*items)[static_cast<std::size_t>(number)];
        channel.byteValue = static_cast<std::uint8_t>(
            std::clamp<int>(channel.byteValue, channel.minimum, channel.maximum));
    }
}

int sensorTypeChanged(int panel, int control, int event, void* data, int eventData1,
                      int eventData2) {
    SensorRecord record = QBSENSOR; // what only the sensor knows, then the form
    getGuiSensorData(record);
    // rs232Version is always taken from the last read, whatever the form data left in it.
    record.rs232Version = QBSENSOR.rs232Version;
    // Warnings appear only outside the factory profile. The KD318 warning follows the general one
    // when either measurement is CATCH_KD318. Failing to fetch a warning's text aborts the change
    // with that result.
    if (getCurrentProfile() != PROFILE_FACTORY) {
        if (const int result = warn(STR_SENSOR_TYPE_WARNING); result != 0) {
            return result;
        }
        if (record.measurement[0].type == CATCH_KD318 ||
            record.measurement[1].type == CATCH_KD318) {
            if (const int result = warn(STR_KD318_WARNING); result != 0) {
                return result;
            }
        }
    }
    // With both types NONE, the error names both type bytes and is shown, then cmdRead runs and
    // the result is 2.
    if (record.measurement[0].type == NONE && record.measurement[1].type == NONE) {
        char action[64];
        std::snprintf(action, sizeof action, "Type1: %c, Type2: %c", record.measurement[0].type,
                      record.measurement[1].type);
        errorFill({ERROR_GROUP_SENSOR_TYPES, 2, 0, 0, "cmdSensortype()",
                   "Did not find configuration", action});
        errorShow();
        cmdRead(panel, control, event, data, eventData1, eventData2);
        return 2;
    }
    putMeasurementsInOrder(record);
    if (const int result = showConfigurationOf(record); result != 0) {
        return result;
    }
    // Clamping comes after the configuration is shown, so the channel limits used are those of the
    // new screen.
    fitChannelsToScreen();
    refreshGui();
    return 0;
}

void measurementsChanged(int panel, int control) {
    unsigned char value = 0;
    GetCtrlVal(panel, control, value);
    GuiItemTable* items = nullptr;
    getGuiItems(items);
    // A value of 1 undims the first measurement's controls and dims the second's; 2 undims all
    // four. The count is also stored in the GUI_SENSOR item's byte. Any other value only
    // refreshes.
    if (value == 1) {
        GuiItemsSetDim(GUI_MEASURE_1, 0);
        GuiItemsSetDim(GUI_CHANNEL_1, 0);
        GuiItemsSetDim(GUI_MEASURE_2, 1);
        GuiItemsSetDim(GUI_CHANNEL_2, 1);
        (*items)[GUI_SENSOR].byteValue = 1;
    } else if (value == 2) {
        for (int item : {GUI_MEASURE_1, GUI_MEASURE_2, GUI_CHANNEL_1, GUI_CHANNEL_2}) {
            GuiItemsSetDim(item, 0);
        }
        (*items)[GUI_SENSOR].byteValue = 2;
    }
    refreshGui();
}

int applyDefaults() {
    SensorRecord record = QBSENSOR;
    getGuiSensorData(record);
    record.rs232Version = QBSENSOR.rs232Version;
    SensorRecord defaults;
    // Defaults are derived from the current form record. On success they are shown, Read, Program,
    // Defaults and Terminate are undimmed, and Establish stays dimmed.
    if (const int result =
            showingNotices([&](Notices& n) { return setDefaultsItems(record, defaults, n); });
        result != 0) {
        return result;
    }
    if (const int result = showConfigurationOf(defaults); result != 0) {
        return result;
    }
    GuiItemsSetDim(GUI_ESTABLISH, 1);
    for (int item : {GUI_READ, GUI_PROGRAM, GUI_DEFAULTS, GUI_TERMINATE}) {
        GuiItemsSetDim(item, 0);
    }
    refreshGui();
    return 0;
}

void channelsChanged() {
    SensorRecord record = QBSENSOR;
    getGuiSensorData(record);
    // Equal channels only bring a warning; the choice stays on the form.
    if (record.measurement[0].channel == record.measurement[1].channel) {
        warn(STR_SAME_CHANNELS_WARNING);
    }
}

} // namespace

int cmdSensortype(int panel, int control, int event, void* data, int eventData1, int eventData2) {
    if (event == EVENT_COMMIT) {
        // Commit changes the type; every other event goes to the right-click help check.
        return sensorTypeChanged(panel, control, event, data, eventData1, eventData2);
    }
    return helpOnRightClick(panel, control, event);
}

int cmdMeasurements(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        measurementsChanged(panel, control);
        return 0;
    }
    return helpOnRightClick(panel, control, event);
}

int btnSetDefaults(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        return applyDefaults();
    }
    return helpOnRightClick(panel, control, event);
}

int chansel(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        channelsChanged();
        return 0;
    }
    return helpOnRightClick(panel, control, event);
}

int cmdSetProfile(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) {
        return 0;
    }
    int profile = 0;
    GetCtrlVal(panel, control, profile);
    // The profile is stored first, then the help file is chosen for it and the current language. A
    // failure there is shown but does not stop the new menu bar from being built for the profile.
    setProfile(profile);
    if (setHelpFilename(profile, getCurrentLanguage()) != 0) {
        errorShow();
    }
    const int menuBar = buildMENU(panelHandle, profile);
    GuiItemsSetMenuBar(menuBar);
    refreshGui();
    return 0;
}

int cmdSetLanguage(int panel, int control, int event, void*, int, int) {
    if (event != EVENT_COMMIT) {
        return 0;
    }
    int language = 0;
    GetCtrlVal(panel, control, language);
    // The language is stored and the window refreshed before the help file is chosen for the
    // current profile.
    setLanguage(language);
    refreshGui();
    if (setHelpFilename(getCurrentProfile(), language) != 0) {
        errorShow();
    }
    return 0;
}

int mainPanel(int, int, int, void*, int, int) {
    // Accepts every panel event and does nothing.
    return 0;
}

int cmdSaveDebugLog(int, int, int event, void*, int, int) {
    if (event != EVENT_COMMIT) {
        return 0;
    }
    std::string path;
    // Any result other than 1, such as a cancelled dialog, ends quietly.
    if (FileSavePopup(DocumentsFolder(), "debug-log.txt", getWindowText(WINDOW_DEBUG_FILTERS),
                      "Save debug log", path) != 1) {
        return 0;
    }
    if (debugSaveLog(path) != 0) {
        MessagePopup("Error", "The debug log could not be written to:\n" + path);
        return 0;
    }
    std::string saved(getWindowText(WINDOW_DEBUG_SAVED));
    if (const auto at = saved.find("{path}"); at != std::string::npos) {
        // Only the first "{path}" is replaced; 6 is its length.
        saved.replace(at, 6, path);
    }
    MessagePopup(getWindowText(WINDOW_DEBUG_TITLE), saved);
    return 0;
}

std::vector<std::pair<std::string_view, CtrlCallback>> formHelpCallbacks() {
    std::vector<std::pair<std::string_view, CtrlCallback>> callbacks;
    // Each listed control name is paired with helpOnly, in list order, so these controls only ever
    // show help.
    for (std::string_view name :
         {"numSerialNumber", "led", "pingcontrol", "spreadchan", "power", "rate", "ledchanstart",
          "LedControl", "ringSpreadChannel", "ringRemote", "numSensorTemperature",
          "stringSoftwareVersion", "stringFpgaFunction", "stringFpgaVersion", "numBatteryVoltage",
          "numBatteryTemperature", "stringBatteryType", "numBatteryCapacity", "numSerialPort"}) {
        callbacks.emplace_back(name, helpOnly);
    }
    return callbacks;
}
