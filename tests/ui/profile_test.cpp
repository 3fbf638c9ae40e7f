/*
 * Tests the profile module. initProfiles binds a GuiItemTable and records a starting profile.
 * setProfile writes each listed item's mode for the chosen profile, and getCurrentProfile reports
 * the active one. Every test starts with all items at KEPT, so any item a profile writes is
 * detectable.
 */
#include "ui/profile.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

constexpr int KEPT = 7; // a mode no profile writes: shows that an item was left alone

// Modes of the listed items: User, Distributor, Factory.
const std::map<int, std::array<int, 3>> kModes = {
    {0, {0, 0, 1}},  {3, {0, 0, 0}},  {4, {0, 1, 1}},  {5, {0, 1, 1}},  {6, {1, 1, 1}},
    {7, {1, 1, 1}},  {8, {1, 1, 1}},  {9, {0, 1, 1}},  {10, {0, 1, 1}}, {11, {0, 1, 1}},
    {12, {1, 1, 1}}, {13, {1, 1, 1}}, {15, {0, 1, 1}},
};

class ProfilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (GuiItem& item : items) {
            item.mode = KEPT;
        }
    }

    void expectModesOf(int profile) {
        for (int number = 0; number < kGuiItemCount; ++number) {
            const auto row = kModes.find(number);
            // The profile value is used directly as the column index, so the shown checks rely on
            // User, Distributor and Factory being 0, 1 and 2.
            const int expected = row == kModes.end() ? KEPT : row->second[profile];
            EXPECT_EQ(items[static_cast<std::size_t>(number)].mode, expected)
                << "item " << number << ", profile " << profile;
        }
    }

    GuiItemTable items{};
};

TEST_F(ProfilesTest, InitialisingTouchesNoItem) {
    // Initialising only records the profile; it writes no modes until setProfile runs.
    initProfiles(PROFILE_FACTORY, &items);
    EXPECT_EQ(getCurrentProfile(), PROFILE_FACTORY);
    for (const GuiItem& item : items) {
        EXPECT_EQ(item.mode, KEPT);
    }
}

TEST_F(ProfilesTest, EachProfileSetsItsModesAndLeavesTheOthers) {
    initProfiles(PROFILE_USER, &items);
    // User and Factory are revisited so later profiles must overwrite earlier modes: item 4 goes
    // 0, 1, 1, 0, 1.
    for (int profile :
         {PROFILE_USER, PROFILE_FACTORY, PROFILE_DISTRIBUTOR, PROFILE_USER, PROFILE_FACTORY}) {
        setProfile(profile);
        EXPECT_EQ(getCurrentProfile(), profile);
        expectModesOf(profile);
    }
}

TEST_F(ProfilesTest, SwitchingBackMakesTheSerialNumberDisplayOnlyAgain) {
    initProfiles(PROFILE_USER, &items);
    setProfile(PROFILE_FACTORY);
    EXPECT_EQ(items[GUI_SERIAL_NUMBER].mode, 1);
    setProfile(PROFILE_USER);
    EXPECT_EQ(items[GUI_SERIAL_NUMBER].mode, 0);
    EXPECT_EQ(items[GUI_NUMBER].mode, KEPT);
}

TEST_F(ProfilesTest, ProfileNumbersOutsideTheTableChangeNothing) {
    initProfiles(PROFILE_DISTRIBUTOR, &items);
    setProfile(PROFILE_DISTRIBUTOR);
    const GuiItemTable before = items;
    // 3 is one past the last column, so it is ignored like the negative and large values.
    for (int profile : {3, -1, 0xDEAD}) {
        setProfile(profile);
        EXPECT_EQ(getCurrentProfile(), PROFILE_DISTRIBUTOR);
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].mode, before[i].mode) << "item " << i;
        }
    }
    // An invalid starting profile falls back to User.
    initProfiles(9, &items);
    EXPECT_EQ(getCurrentProfile(), PROFILE_USER);
}

} // namespace
