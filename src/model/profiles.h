// Profiles: User (0), Distributor (1), Factory (2). Each says which GUI
// items are operable; the window applies the modes to its item table
// (ui/profile.h), qb-sensor asks them of the table below.
#pragma once

#include "items/guiitem.h"

#include <cstdint>

inline constexpr int PROFILE_USER = 0;
inline constexpr int PROFILE_DISTRIBUTOR = 1;
inline constexpr int PROFILE_FACTORY = 2;
inline constexpr std::int32_t PROFILE_KEEP_MODE = 0xDEAD;

bool isProfile(int profile);
// 1 when the item can be changed in the profile, 0 when it is shown only,
// PROFILE_KEEP_MODE when the profile leaves the item's own mode (and for a
// number that is no profile).
std::int32_t profileItemMode(int profile, int item);
