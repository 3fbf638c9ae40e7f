// Help: the help file chosen by profile and language, and the help topic of
// each GUI item, opened on a right click.
#pragma once

#include "ui/guiitems.h"

#include <string>

int setHelpFilename(int profile, int language);
void getHelpFilename(std::string& destination);
void initHelp(GuiItemTable* guiItems);
int showHelp(int panel, int control);
