#include "model/profiles.h"

namespace {

struct ProfileModes {
    GuiItemNumber item;
    std::array<std::int32_t, 3> modes; // User, Distributor, Factory
};

constexpr std::int32_t DISPLAY = 0;  // display only
constexpr std::int32_t OPERABLE = 1; // the user can change it

// Items not listed keep the mode the GUI item table gave them.
constexpr std::array<ProfileModes, 13> kProfileModes{{
    {GUI_SERIAL_NUMBER, {DISPLAY, DISPLAY, OPERABLE}},
    {GUI_SENSOR, {DISPLAY, DISPLAY, DISPLAY}},
    {GUI_MEASURE_1, {DISPLAY, OPERABLE, OPERABLE}},
    {GUI_MEASURE_2, {DISPLAY, OPERABLE, OPERABLE}},
    {GUI_CHANNEL_1, {OPERABLE, OPERABLE, OPERABLE}},
    {GUI_CHANNEL_2, {OPERABLE, OPERABLE, OPERABLE}},
    {GUI_UPDATE_RATE, {OPERABLE, OPERABLE, OPERABLE}},
    {GUI_SHOW_CHANNEL, {DISPLAY, OPERABLE, OPERABLE}},
    {GUI_LED_CONTROL, {DISPLAY, OPERABLE, OPERABLE}},
    {GUI_PING_CONTROL, {DISPLAY, OPERABLE, OPERABLE}},
    {GUI_REMOTE, {OPERABLE, OPERABLE, OPERABLE}},
    {GUI_VIMBO, {OPERABLE, OPERABLE, OPERABLE}},
    {GUI_LISTENING_MODE, {DISPLAY, OPERABLE, OPERABLE}},
}};

Profiles profiles;

bool isProfile(int profile) {
    return profile >= PROFILE_USER && profile <= PROFILE_FACTORY;
}

} // namespace

void initProfiles(int profile, GuiItemTable* guiItems) {
    profiles.current = isProfile(profile) ? profile : PROFILE_USER;
    profiles.items = guiItems;
    makeProfileItemList(guiItems);
}

void makeProfileItemList(GuiItemTable* /*guiItems*/) {
    for (auto& modes : profiles.modes) {
        modes.fill(PROFILE_KEEP_MODE);
    }
    for (const ProfileModes& row : kProfileModes) {
        for (std::size_t profile = 0; profile < row.modes.size(); ++profile) {
            profiles.modes[profile][static_cast<std::size_t>(row.item)] = row.modes[profile];
        }
    }
}

void setProfile(int profile) {
    // Only 0 to 2 exist; anything else would index past the mode table.
    if (!isProfile(profile)) {
        return;
    }
    profiles.current = profile;
    if (profiles.items == nullptr) {
        return;
    }
    const auto& modes = profiles.modes[static_cast<std::size_t>(profile)];
    for (std::size_t number = 0; number < modes.size(); ++number) {
        if (modes[number] != PROFILE_KEEP_MODE) {
            (*profiles.items)[number].mode = modes[number];
        }
    }
}

int getCurrentProfile() {
    return profiles.current;
}

std::int32_t profileItemMode(int profile, int item) {
    if (isProfile(profile)) {
        for (const ProfileModes& row : kProfileModes) {
            if (row.item == item) {
                return row.modes[static_cast<std::size_t>(profile)];
            }
        }
    }
    return PROFILE_KEEP_MODE;
}
