// Profiles: User (0), Distributor (1), Factory (2). Each says which GUI
// items are operable; making a profile current writes the modes into the
// GUI item table, and the next refresh applies them.
#pragma once

#include "items/guiitem.h"

#include <array>
#include <cstdint>

inline constexpr int PROFILE_USER = 0;
inline constexpr int PROFILE_DISTRIBUTOR = 1;
inline constexpr int PROFILE_FACTORY = 2;
inline constexpr std::int32_t PROFILE_KEEP_MODE = 0xDEAD;

struct Profiles {
    std::int32_t current = 0;
    GuiItemTable* items = nullptr;
    std::array<std::array<std::int32_t, kGuiItemCount>, 3> modes{};
};

void initProfiles(int profile, GuiItemTable* guiItems);
void makeProfileItemList(GuiItemTable* guiItems);
void setProfile(int profile);
int getCurrentProfile();
// 1 when the item can be changed in the profile, 0 when it is shown only,
// PROFILE_KEEP_MODE when the profile leaves the item's own mode.
std::int32_t profileItemMode(int profile, int item);
