/*
 * Maps a profile number and a GUI item to the mode that profile gives the item, by a linear search
 * of a fixed table of listed items. Unlisted items, and numbers outside the three profiles, get
 * PROFILE_KEEP_MODE.
 */
#include "model/profiles.h"

#include <array>

namespace {

struct ProfileModes {
    GuiItemNumber item;
    // Indexed directly by the profile number, so the order must stay PROFILE_USER,
    // PROFILE_DISTRIBUTOR, PROFILE_FACTORY (0, 1, 2).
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

} // namespace

bool isProfile(int profile) {
    return profile >= PROFILE_USER && profile <= PROFILE_FACTORY;
}

std::int32_t profileItemMode(int profile, int item) {
    // The range check must come first because the profile indexes modes directly; profile 3, for
    // example, gets PROFILE_KEEP_MODE without touching the table.
    if (isProfile(profile)) {
        for (const ProfileModes& row : kProfileModes) {
            if (row.item == item) {
                return row.modes[static_cast<std::size_t>(profile)];
            }
        }
    }
    return PROFILE_KEEP_MODE;
}
