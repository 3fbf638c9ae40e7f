// Establishing, keeping alive and terminating the communication with the
// sensor, and the lock that keeps commands and keep-alive ticks apart.
#pragma once

// Callbacks of the main window.
int cmdEstablish(int panel, int control, int event, void* data, int eventData1, int eventData2);
int cmdDisconnect(int panel, int control, int event, void* data, int eventData1, int eventData2);
int cmdQuit(int panel, int control, int event, void* data, int eventData1, int eventData2);
// The keep-alive tick (event 15); also run directly by the read and program
// commands to make up for a tick that fell due while they were busy.
int timerCallback(int panel, int control, int event, void* data, int eventData1, int eventData2);

int terminateCommunication(int showMessage);
// Wakes the sensor on `port` with the hour-glass cursor and a progress box on
// parentPanel, the window painted while it waits; 0, or the link's result.
int comWakeupWithMessage(int port, int parentPanel);
// The window's look without communication: only Establish Communication and
// Quit (and the two dialog controls) can be used. GUI thread only.
void showIdleLook();

// The keep-alive timer: created disabled at start-up, stopped at shutdown.
int createKeepAliveTimer();
void discardKeepAliveTimer();
int keepAliveTimerHandle();
int getKeepAliveCount();

// Marks a command's use of the serial link. While a command holds the
// link, keep-alive ticks only count; the command makes up for them after.
void setSensorBusy(int busy);
int getSensorBusy();

// One lock around every exchange with the port, taken by commands and
// ticks alike. On the GUI thread the wait keeps the window painted.
class PortLock {
public:
    PortLock();
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;
};
