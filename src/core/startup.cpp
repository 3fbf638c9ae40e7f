#include "core/startup.h"

#include "ui/platform/userint.h"

int runProgram(int argc, char** argv) {
    if (InitUserInterface(argc, argv) != 0) {
        return -1;
    }
    const int panel = LoadPanel(0, "DI Zavuverovera.ui", 1);
    if (panel < 0) {
        return -1;
    }
    DisplayPanel(panel);
    RunUserInterface();
    DiscardPanel(panel);
    return 0;
}
