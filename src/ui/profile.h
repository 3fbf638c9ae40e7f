// The window's profile: the one it works in, and the modes of its GUI items
// that the profile sets.
#pragma once

#include "items/guiitem.h"
#include "model/profiles.h"

// Makes `profile` (User for a number that is none) the current one; the item
// table is where later profile changes write their modes. Touches no item.
void initProfiles(int profile, GuiItemTable* guiItems);
// Makes a profile current and writes its modes into the item table; the next
// refresh applies them. A number that is no profile changes nothing.
void setProfile(int profile);
int getCurrentProfile();
