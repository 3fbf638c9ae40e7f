#include "ui/panels.h"

int panelHandle = 0;
int panelDebug = 0;
int panelComport = 0;
int panelLanguage = 0;
int panelAbout = 0;
