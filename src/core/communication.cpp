/*
 * Opens the serial port, wakes the sensor and keeps the link alive with an asynchronous timer,
 * then closes the port and returns the window to its idle look. Establishing opens the port, wakes
 * the sensor, sets the timer to one-second ticks and arranges the controls for a connection. It
 * then sets state to 1 and runs a read. Each tick counts itself. Unless a command has marked the
 * sensor busy, the tick toggles the LED and, under the port lock, sends "#" and reads the echo and
 * two answer bytes. Any failure terminates the communication. Drawing asked for by a tick off the
 * GUI thread is posted to that thread.
 */
#include "core/communication.h"

#include "core/appstate.h"
#include "core/readsensor.h"
#include "i18n/strings.h"
#include "link/comlink.h"
#include "link/rs232.h"
#include "link/uart.h"
#include "reporting/textformat.h"
#include "settings/setup.h"
#include "ui/debug.h"
#include "ui/errortypes.h"
#include "ui/gui.h"
#include "ui/guiitems.h"
#include "ui/help.h"
#include "ui/messagebox.h"
#include "ui/platform/userint.h"
#include "ui/portstatus.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The timer is created with this half-second interval. Establishing changes the interval to
// kKeepAliveInterval before enabling it.
constexpr double kKeepAliveCreationInterval = 0.5;
constexpr double kKeepAliveInterval = 1.0;
constexpr double kMessageSeconds = 2.0;
// Five polls of 0.1 s each, so outputDrained gives up after about half a second.
constexpr int kOutQueuePolls = 5;
constexpr double kOutQueuePollSeconds = 0.1;

// Holds only positive handles, or 0 when there is no timer; creation stores 0 when it fails.
std::atomic<int> keepAliveTimer{0};
// Incremented on every tick, busy or not. It is reset only when the second answer byte is read
// without error.
std::atomic<int> keepAliveCount{0};
std::atomic<int> sensorBusy{0};
// Recursive because the same thread can take a PortLock twice. A tick holds one while
// keepAliveExchange calls terminateCommunication, which takes another around uartClose.
std::recursive_mutex portMutex;

int currentPort() {
    // Stays 1 whenever setupGetPort does not write a port.
    int port = 1;
    setupGetPort(port);
    return port;
}

// Fetches string item `id` and formats "%s #%d" with the port number.
int portMessage(int id, int port, std::string& text) {
    std::string item;
    const int result = getStringItemText(id, item);
    if (result != 0) {
        return result;
    }
    // An item text T and port 3 give "T #3".
    text = formatText("%s #%d", item.c_str(), port);
    return 0;
}

void keepAliveTimerEnable(bool enable) {
    // Reads the handle once. With no timer (0), enabling and disabling do nothing.
    const int timer = keepAliveTimer;
    if (timer > 0) {
        SetAsyncTimerAttribute(timer, TimerAttr::Enabled, enable ? 1.0 : 0.0);
    }
}

// The window belongs to the GUI thread: a tick that fails hands the idle
// look and its report over instead of drawing them itself.
void onGuiThread(std::function<void()> work) {
    if (IsUserInterfaceThread()) {
        work();
    } else {
        PostDeferredCall(std::move(work));
    }
}

int reportKeepAliveError(int status) {
    // Fills a serial-group error from the status and shows it on the GUI thread. It returns 1, the
    // tick's failure result.
    errorFill({ERROR_GROUP_SERIAL, 1, status, 0, "ComWrt()", "RS232 library error", ""});
    onGuiThread([]() { errorShow(); });
    return 1;
}

std::string lastErrorText() {
    return GetRS232ErrorString(ReturnRS232Err());
}

// The LED blinks with the ticks of an established communication. The toggle
// is done on the GUI thread, after the idle look of a termination that came
// first: it then finds no communication and leaves the LED dark.
int toggleLed() {
    onGuiThread([]() {
        if (state != 1) {
            return;
        }
        int led = 0;
        GetCtrlVal(panelHandle, MAIN_LED, led);
        SetCtrlVal(panelHandle, MAIN_LED, led == 1 ? 0 : 1);
    });
    return 0;
}

// Waits until the byte has left the output queue; false after the polls.
bool outputDrained(int port, int bytesWritten) {
    int length = GetOutQLen(port);
    printDebug(
        formatText("GetOutQLen(0):\nBytes = %d\nError: %s\n", length, lastErrorText().c_str()));
    // A queue that is already empty, or a negative length, counts as drained without any polling.
    if (length <= 0) {
        return true;
    }
    int polls = 0;
    while (polls < kOutQueuePolls) {
        Delay(kOutQueuePollSeconds);
        ++polls;
        length = GetOutQLen(port);
        printDebug(formatText("GetOutQLen(%d):\nBytes = %d\nError: %s\n", polls, length,
                              lastErrorText().c_str()));
        if (length == 0) {
            break;
        }
    }
    // The loop leaves early only when a poll reads 0. Reaching the poll limit means the byte is
    // still queued.
    if (polls < kOutQueuePolls) {
        return true;
    }
    printDebug(formatText("ComWrtByte(#):\nbytesWritten = %d\nError: Timout wiating for "
                          "sending.\ndelayCounter: %d\n",
                          bytesWritten, polls));
    return false;
}

// The exchange of one tick: "#" out, two bytes back. Returns 0 or 1.
int keepAliveExchange() {
    const int port = currentPort();
    const int written = ComWrtByte(port, '#');
    printDebug(formatText("ComWrtByte:\nbytesWritten = %d\nError: %s\n", written,
                          lastErrorText().c_str()));
    if (const int err = ReturnRS232Err(); err != 0) {
        printDebug(formatText("ComWrtByte(2):\nbytesWritten = %d\nError: %s\n", written,
                              lastErrorText().c_str()));
        // Termination comes before the report, so the idle look is drawn or queued ahead of the
        // error display.
        terminateCommunication(0);
        return reportKeepAliveError(err);
    }
    if (!outputDrained(port, written)) {
        terminateCommunication(0);
        return 1;
    }
    // The cable echoes the "#" ahead of the sensor's two bytes. Left unread,
    // it would be taken for the answer and one answer byte would stay in the
    // input queue, in front of the next command's echo and answer.
    ComRdByte(port);
    if (ReturnRS232Err() != 0) {
        printDebug(formatText("ComRdByte(echo):\nError: %s\n", lastErrorText().c_str()));
        terminateCommunication(0);
        return 1;
    }
    const int first = ComRdByte(port);
    const int firstError = ReturnRS232Err();
    printDebug(formatText("ComRdByte(#):\nValue = %d\nError: %s\n", first,
                          GetRS232ErrorString(firstError).c_str()));
    // A read error or a negative value ends the communication without a report.
    if (firstError != 0 || first < 0) {
        terminateCommunication(0);
        return 1;
    }
    // After the test above, only a value of 0 reaches here. It ends the communication, suspends
    // timer callbacks and reports the error status read at this point.
    if (first < 1) {
        terminateCommunication(0);
        SuspendTimerCallbacks();
        return reportKeepAliveError(ReturnRS232Err());
    }
    const int second = ComRdByte(port);
    const int secondError = ReturnRS232Err();
    printDebug(formatText("ComRdByte(1):\nValue = %d\nError:\n%s\n",
                          static_cast<signed char>(second),
                          GetRS232ErrorString(secondError).c_str()));
    // The second byte's value is never checked; only its read status decides. Success resets
    // keepAliveCount.
    if (secondError == 0) {
        keepAliveCount = 0;
        return 0;
    }
    printDebug(formatText("ComRdByte(2):\nValue = %d\nError:\n%s\n",
                          static_cast<signed char>(second),
                          GetRS232ErrorString(secondError).c_str()));
    terminateCommunication(0);
    return reportKeepAliveError(secondError);
}

int showHelpOrError(int panel, int control) {
    if (showHelp(panel, control) != 0) {
        errorShow();
    }
    return 0;
}

void establish(int panel, int control, int event, void* data, int eventData1, int eventData2) {
    const int port = currentPort();
    {
        const PortLock lock;
        // The open happens under the lock. An invalid port maps to user error type 8 and a port in
        // use to type 7; any other status keeps the error as it was filled.
        if (uartOpen(port, kLinkBaudRate) != 0) {
            const int status = errorGetStatus();
            if (status == kRs232InvalidPort) {
                errorSetUserType(8);
            } else if (status == kRs232PortInUse) {
                errorSetUserType(7);
            }
            terminateCommunication(0);
            errorShow();
            return;
        }
    }
    std::string text;
    // If the open message cannot be fetched or shown, the function returns with state still 0 and
    // the timer not enabled.
    if (portMessage(STR_OPEN_COM_PORT, port, text) != 0) {
        return;
    }
    if (showDelay(panelHandle, text, kMessageSeconds) != 0) {
        return;
    }
    printDebug(text);
    {
        const PortLock lock;
        if (comWakeupWithMessage(port, panelHandle) != 0) {
            terminateCommunication(0);
            errorShow();
            return;
        }
    }
    const int timer = keepAliveTimer;
    // The interval is set before enabling, so ticks after establishing come every second rather
    // than at the creation interval.
    if (timer > 0) {
        SetAsyncTimerAttribute(timer, TimerAttr::Interval, kKeepAliveInterval);
    }
    keepAliveTimerEnable(true);
    ResumeTimerCallbacks();
    GuiItemsSetDim(GUI_ESTABLISH, 1);
    GuiItemsSetDim(GUI_READ, 0);
    GuiItemsSetDim(GUI_PROGRAM, 1);
    GuiItemsSetDim(GUI_DEFAULTS, 1);
    GuiItemsSetDim(GUI_TERMINATE, 0);
    GuiItemsSetDim(GUI_SENSOR, 0);
    refreshGui();
    // state becomes 1 only after the controls are set. Ticks test it under the lock and do no
    // exchange until then.
    state = 1;
    statusShowConnected(port);
    // Establishing ends with a read, so the form shows the sensor straight away.
    cmdRead(panel, control, event, data, eventData1, eventData2);
}

} // namespace

void showIdleLook() {
    // The LED is the window's sign of a connection: dark without one.
    SetCtrlVal(panelHandle, MAIN_LED, 0);
    // Every item is dimmed first, then only the four controls that stay usable are undimmed.
    GuiItemsAllSetDim(1);
    GuiItemsSetDim(GUI_ESTABLISH, 0);
    GuiItemsSetDim(GUI_QUIT, 0);
    GuiItemsSetDim(GUI_COMPORT_RING, 0);
    GuiItemsSetDim(GUI_LANGUAGE_CANCEL, 0);
    refreshGui();
    statusShowNotConnected();
}

// Other threads block on the mutex. The GUI thread polls it every millisecond instead, so the
// blocking call is never made on that thread.
PortLock::PortLock() {
    if (!IsUserInterfaceThread()) {
        portMutex.lock();
        return;
    }
    // A tick holding the port may be waiting for the GUI thread: keep
    // serving it (and painting) while waiting.
    while (!portMutex.try_lock()) {
        ProcessDrawEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

PortLock::~PortLock() {
    // Every constructor path returns holding the mutex, so one unlock always balances it.
    portMutex.unlock();
}

void setSensorBusy(int busy) {
    sensorBusy = busy;
}
int getSensorBusy() {
    return sensorBusy;
}
int getKeepAliveCount() {
    return keepAliveCount;
}
int keepAliveTimerHandle() {
    return keepAliveTimer;
}

int createKeepAliveTimer() {
    const int timer = NewAsyncTimer(kKeepAliveCreationInterval, -1, 0, timerCallback, nullptr);
    // A result below 1 is stored as 0, meaning no timer. The raw result is still returned to the
    // caller.
    keepAliveTimer = timer < 1 ? 0 : timer;
    return timer;
}

void discardKeepAliveTimer() {
    // exchange(0) clears the handle before the timer is disabled and discarded, so
    // keepAliveTimerEnable and establishing no longer see it.
    const int timer = keepAliveTimer.exchange(0);
    if (timer > 0) {
        SetAsyncTimerAttribute(timer, TimerAttr::Enabled, 0);
        DiscardAsyncTimer(timer);
    }
}

int comWakeupWithMessage(int port, int parentPanel) {
    SetMouseCursor(VAL_HOUR_GLASS_CURSOR);
    std::string text;
    if (const int r = getStringItemText(STR_WAKING_UP_SENSOR, text); r != 0) {
        SetMouseCursor(VAL_DEFAULT_CURSOR);
        return r;
    }
    const int box = showMessage(parentPanel, text);
    // The progress callback writes each percentage into the box, and waits go through Delay. The
    // box and the cursor are restored whatever comWakeup returns, and its result is passed
    // through.
    const int r = comWakeup(
        port, [box](int percent) { updateMessage(box, percent); },
        [](double seconds) { Delay(seconds); });
    removeMessage(box);
    SetMouseCursor(VAL_DEFAULT_CURSOR);
    return r;
}

int terminateCommunication(int showMessage) {
    // The timer is stopped and callbacks are suspended first, so no new tick starts during the
    // close.
    keepAliveTimerEnable(false);
    SuspendTimerCallbacks();
    // Only an established link is closed. If the close or the message fails, the function returns
    // with state still 1 and without the idle look. With showMessage 1, the close message is also
    // shown for two seconds.
    if (state == 1) {
        const int port = currentPort();
        int result = 0;
        {
            const PortLock lock;
            result = uartClose(port);
        }
        if (result != 0) {
            return result;
        }
        std::string text;
        result = portMessage(STR_CLOSE_COM_PORT, port, text);
        if (result != 0) {
            return result;
        }
        if (showMessage == 1) {
            showDelay(panelHandle, text, kMessageSeconds);
        }
        printDebug(text);
        state = 0;
    }
    // Posted even when there was no communication, so terminating always leaves the idle look.
    onGuiThread(showIdleLook);
    return 0;
}

int cmdEstablish(int panel, int control, int event, void* data, int eventData1, int eventData2) {
    // Commit establishes. A right click shows the control's help, or the error if the help fails.
    // Other events are ignored; the result is always 0. The next two callbacks follow the same
    // pattern.
    if (event == EVENT_COMMIT) {
        establish(panel, control, event, data, eventData1, eventData2);
    } else if (event == EVENT_RIGHT_CLICK) {
        showHelpOrError(panel, control);
    }
    return 0;
}

int cmdDisconnect(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        terminateCommunication(1);
    } else if (event == EVENT_RIGHT_CLICK) {
        showHelpOrError(panel, control);
    }
    return 0;
}

int cmdQuit(int panel, int control, int event, void*, int, int) {
    if (event == EVENT_COMMIT) {
        // The communication ends, with its message, before the UI loop is told to quit.
        terminateCommunication(1);
        QuitUserInterface(0);
    } else if (event == EVENT_RIGHT_CLICK) {
        showHelpOrError(panel, control);
    }
    return 0;
}

int timerCallback(int, int, int event, void*, int, int) {
    if (event != EVENT_TIMER_TICK) {
        return 0;
    }
    keepAliveCount += 1;
    // A tick that arrives while a command holds the link is only counted; the LED is not toggled.
    if (sensorBusy != 0) {
        return 0;
    }
    toggleLed();
    const PortLock lock;
    // A command may have taken the link between the test above and the lock;
    // the communication may also have ended meanwhile.
    if (sensorBusy != 0 || state != 1) {
        return 0;
    }
    return keepAliveExchange();
}
