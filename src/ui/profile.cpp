/*
 * Holds the current profile and the item table that profile changes write to. Until initProfiles
 * supplies a table, setProfile only records the profile.
 */
#include "ui/profile.h"

namespace {

struct WindowProfile {
    int current = PROFILE_USER;
    GuiItemTable* items = nullptr;
};

WindowProfile windowProfile;

} // namespace

void initProfiles(int profile, GuiItemTable* guiItems) {
    windowProfile.current = isProfile(profile) ? profile : PROFILE_USER;
    windowProfile.items = guiItems;
}

void setProfile(int profile) {
    if (!isProfile(profile)) {
        return;
    }
    windowProfile.current = profile;
    if (windowProfile.items == nullptr) {
        return;
    }
    for (int number = 0; number < kGuiItemCount; ++number) {
        // An item whose mode is PROFILE_KEEP_MODE keeps its current mode.
        if (const std::int32_t mode = profileItemMode(profile, number); mode != PROFILE_KEEP_MODE) {
            (*windowProfile.items)[static_cast<std::size_t>(number)].mode = mode;
        }
    }
}

int getCurrentProfile() {
    return windowProfile.current;
}
