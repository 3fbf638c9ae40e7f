#include "core/programsensor.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "core/readsensor.h"
#include "i18n/strings.h"
#include "link/comlink.h"
#include "model/configrules.h"
#include "model/generations.h"
#include "model/profiles.h"
#include "model/programcheck.h"
#include "model/verify.h"
#include "protocol/typecodes.h"
#include "reporting/popups.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/messagebox.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"
#include "ui/profile.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class Progress {
public:
    explicit Progress(int handle) : handle_(handle) {}
    ~Progress() { remove(); }
    void update(int value) { updateMessage(handle_, value); }
    void remove() {
        if (handle_ != 0) {
            removeMessage(handle_);
        }
        handle_ = 0;
    }

private:
    int handle_;
};

// Re-reads the sensor silently so that the window shows what it holds.
void rereadSilently(int panel) {
    cmdRead(panel, kProgramButtonControl, EVENT_COMMIT, nullptr, 0, 0);
}

// Shows "PROGRAMMING ERROR" with string item `textId`; a failed lookup
// shows the error report instead.
int showProgrammingError(Progress& progress, int textId) {
    std::string title;
    std::string text;
    int result = getStringItemText(STR_PROGRAMMING_ERROR, title);
    if (result == 0) {
        result = getStringItemText(textId, text);
    }
    progress.remove();
    if (result != 0) {
        errorShow();
        return result;
    }
    MessagePopup(title, text);
    return 0;
}

bool isInvalidCombination() {
    int group = 0;
    int type = 0;
    int status = 0;
    errorGetType(group, type, status);
    return group == ERROR_GROUP_TYPE_CODES && type == 2;
}

// After a refusal: re-reads the sensor and reports an invalid combination
// as such, anything else (a failed re-read included) as the error report.
void rereadAndReport(int panel, Progress& progress) {
    rereadSilently(panel);
    if (isInvalidCombination()) {
        showProgrammingError(progress, STR_INVALID_COMBINATION);
    } else {
        progress.remove();
        errorShow();
    }
}

int failExchange(Progress& progress, int result) {
    progress.remove();
    terminateCommunication(0);
    errorShow();
    return result;
}

// Sends the sentence and decodes the answer into readBack.
int exchangeProgram(Progress& progress, std::string& sentence, SensorRecord& readBack) {
    const PortLock lock;
    const int port = setupGetPort();
    progress.update(50);
    int result = comSend(port, sentence);
    if (result != 0) {
        return failExchange(progress, result);
    }
    printDebug("Sent:");
    printDebug(sentence);
    progress.update(75);
    std::string answer;
    result = comReceive(port, answer);
    if (result != 0) {
        return failExchange(progress, result);
    }
    printDebug("Received:");
    printDebug(answer);
    std::vector<std::string> fields;
    int count = 0;
    result = comDecode(answer, fields, count);
    if (result != 0) {
        return failExchange(progress, result);
    }
    for (int i = 0; i < count && i < static_cast<int>(fields.size()); ++i) {
        printDebug(fields[static_cast<std::size_t>(i)]);
    }
    DecodeNotes notes;
    result = comDecodeSensorMessage(port, readBack, answer, &notes);
    showDecodeNotes(notes);
    if (result != 0) {
        return failExchange(progress, result);
    }
    return 0;
}

bool sameChannelRefused(const SensorRecord& r) {
    const Measurement& m1 = r.measurement[0];
    const Measurement& m2 = r.measurement[1];
    const bool exempt =
        m1.type == NONE || m1.type == REMOTE || m2.type == NONE || m2.type == REMOTE;
    return m1.channel == m2.channel && !exempt;
}

// What the model refuses to program into the sensor as read: the form's
// controls keep to the same rules, so this stops only a fault of theirs.
std::optional<ProgramRefusal> modelRefusal(const SensorRecord& toProgram) {
    SensorRecord screenOf = toProgram;
    auto screen = std::make_unique<SensorTypeConfig>();
    if (showingNotices([&](Notices& n) { return getSensorTypeConfig(screenOf, *screen, n); }) !=
        0) {
        return std::nullopt; // the sentence builder reports the combination
    }
    return refusalToProgram(QBSENSOR, toProgram, *screen, getCurrentProfile());
}

int programSteps(int panel, int control, int eventData1, int eventData2) {
    std::string text;
    if (const int result = getStringItemText(STR_PROGRAMMING_SENSOR, text); result != 0) {
        return result;
    }
    Progress progress(showMessage(panelHandle, text));
    SensorRecord toProgram = QBSENSOR;
    getGuiSensorData(toProgram);
    toProgram.rs232Version = QBSENSOR.rs232Version;
    progress.update(25);
    if (sameChannelRefused(toProgram)) {
        rereadSilently(panel);
        showProgrammingError(progress, STR_SAME_CHANNELS_REFUSED);
        return 1;
    }
    std::string sentence;
    if (const int result = comCreateProgramString(toProgram, getCurrentProfile(), sentence);
        result != 0) {
        // Generation 2 fails to build only for a combination it cannot carry.
        if (toProgram.rs232Version == kRs232Generation2) {
            reportPopup(kIllegalVer2Title, kIllegalVer2Message);
        }
        rereadAndReport(panel, progress);
        return result;
    }
    if (const auto refusal = modelRefusal(toProgram)) {
        printDebug("Not sent: " + refusal->reason);
        rereadSilently(panel);
        showProgrammingError(progress, STR_INVALID_COMBINATION);
        return 1;
    }
    SensorRecord readBack = QBSENSOR;
    if (const int result = exchangeProgram(progress, sentence, readBack); result != 0) {
        return result;
    }
    if (compareSensors(toProgram, readBack) != 0) {
        rereadAndReport(panel, progress);
        return 1;
    }
    auto config = std::make_unique<SensorTypeConfig>();
    if (const int result =
            showingNotices([&](Notices& n) { return getSensorTypeConfig(readBack, *config, n); });
        result != 0) {
        return failExchange(progress, result);
    }
    progress.update(100);
    setGuiConfiguration(*config);
    setGuiSensorData(readBack);
    statusShowSensor(readBack);
    GuiItemsSetDim(GUI_ESTABLISH, 1);
    GuiItemsSetDim(GUI_READ, 0);
    GuiItemsSetDim(GUI_PROGRAM, 0);
    GuiItemsSetDim(GUI_DEFAULTS, 0);
    GuiItemsSetDim(GUI_TERMINATE, 0);
    refreshGui();
    progress.remove();
    finishSensorCommand("Program sensor", panel, control, eventData1, eventData2);
    return 0;
}

} // namespace

int cmdProgram(int panel, int control, int event, void*, int eventData1, int eventData2) {
    if (event == EVENT_COMMIT) {
        setSensorBusy(1);
        const int result = programSteps(panel, control, eventData1, eventData2);
        if (result != 0) {
            setSensorBusy(0);
        }
        return result;
    }
    if (event == EVENT_RIGHT_CLICK && showHelp(panel, control) != 0) {
        errorShow();
    }
    return 0;
}
