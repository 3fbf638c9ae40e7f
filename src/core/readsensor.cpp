#include "core/readsensor.h"

#include "core/appstate.h"
#include "core/communication.h"
#include "i18n/strings.h"
#include "link/comlink.h"
#include "model/configrules.h"
#include "protocol/sentences.h"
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

#include <memory>
#include <string>
#include <vector>

namespace {

// The progress box of a read; a silent read has none.
class Progress {
public:
    Progress(bool silent) : silent_(silent) {}
    ~Progress() { remove(); }
    int open(int textId) {
        if (silent_) {
            return 0;
        }
        std::string text;
        const int result = getStringItemText(textId, text);
        if (result != 0) {
            return result;
        }
        handle_ = showMessage(panelHandle, text);
        return 0;
    }
    void update(int value) {
        if (!silent_) {
            updateMessage(handle_, value);
        }
    }
    void remove() {
        if (!silent_ && handle_ != 0) {
            removeMessage(handle_);
        }
        handle_ = 0;
    }

private:
    bool silent_;
    int handle_ = 0;
};

int failRead(Progress& progress, int result) {
    progress.remove();
    terminateCommunication(0);
    errorShow();
    return result;
}

// The exchange: request, answer, split, decode into QBSENSOR.
int exchangeStatus(Progress& progress) {
    const PortLock lock;
    const int port = setupGetPort();
    std::string request(kStatusRequest);
    int result = comSend(port, request);
    progress.update(25);
    if (result != 0) {
        return failRead(progress, result);
    }
    printDebug("Sent:");
    printDebug(request);
    std::string answer;
    result = comReceive(port, answer);
    progress.update(50);
    if (result != 0) {
        errorSetUserType(6);
        return failRead(progress, result);
    }
    printDebug("Received:");
    printDebug(answer);
    std::vector<std::string> fields;
    int count = 0;
    result = comDecode(answer, fields, count);
    progress.update(75);
    if (result != 0) {
        return failRead(progress, result);
    }
    DecodeNotes notes;
    result = comDecodeSensorMessage(port, QBSENSOR, answer, &notes);
    showDecodeNotes(notes);
    progress.update(100);
    if (result != 0) {
        return failRead(progress, result);
    }
    return 0;
}

void setReadButtons(bool changed) {
    GuiItemsSetDim(GUI_ESTABLISH, 1);
    GuiItemsSetDim(GUI_READ, changed ? 1 : 0);
    GuiItemsSetDim(GUI_PROGRAM, 0);
    GuiItemsSetDim(GUI_DEFAULTS, 0);
    GuiItemsSetDim(GUI_TERMINATE, changed ? 1 : 0);
}

int readSensorSteps(int panel, int control, int eventData1, int eventData2) {
    Progress progress(control == kProgramButtonControl);
    if (const int result = progress.open(STR_READING_SENSOR); result != 0) {
        return result;
    }
    if (const int result = exchangeStatus(progress); result != 0) {
        return result;
    }
    auto config = std::make_unique<SensorTypeConfig>();
    const int configResult =
        showingNotices([&](Notices& n) { return getSensorTypeConfig(QBSENSOR, *config, n); });
    if (configResult != 0 && configResult != -1) {
        return failRead(progress, configResult);
    }
    setGuiConfiguration(*config);
    setGuiSensorData(QBSENSOR);
    statusShowSensor(QBSENSOR);
    setReadButtons(configResult == -1);
    refreshGui();
    progress.remove();
    finishSensorCommand("Read sensor", panel, control, eventData1, eventData2);
    return 0;
}

int readSensor(int panel, int control, int eventData1, int eventData2) {
    setSensorBusy(1);
    const int result = readSensorSteps(panel, control, eventData1, eventData2);
    if (result != 0) {
        setSensorBusy(0); // a failed read must not keep the keep-alive away for good
    }
    return result;
}

} // namespace

void finishSensorCommand(const char* commandName, int panel, int control, int eventData1,
                         int eventData2) {
    setSensorBusy(0);
    const int count = getKeepAliveCount();
    if (count >= 1) {
        printDebug(std::string(commandName) + ": keep alive count = " + std::to_string(count));
        timerCallback(panel, control, EVENT_TIMER_TICK, nullptr, eventData1, eventData2);
    }
}

int cmdRead(int panel, int control, int event, void*, int eventData1, int eventData2) {
    if (event == EVENT_COMMIT) {
        return readSensor(panel, control, eventData1, eventData2);
    }
    if (event == EVENT_RIGHT_CLICK && showHelp(panel, control) != 0) {
        errorShow();
    }
    return 0;
}
