// The demonstration's data folder starts from the files the program itself
// writes on a first start; they must not drift apart.
#include "model/defaults.h"
#include "reporting/popups.h"
#include "settings/setup.h"
#include "testenv.h"

#include <gtest/gtest.h>

namespace {

TEST(DemoFiles, DemoDefaultsAreWhatTheProgramWrites) {
    TempDataFolder data;
    PopupRecorder recorder;
    ASSERT_EQ(showingNotices([](Notices& n) { return initDefaults(n); }), 0);
    EXPECT_EQ(readFile(data.dataFolder() / "defaults.ini"),
              readFile(std::filesystem::path(DIZ_SOURCE_DIR) / "data/demo/defaults.ini"));
}

TEST(DemoFiles, DemoSetupIsTheDefaultSetup) {
    TempDataFolder data;
    PopupRecorder recorder;
    SetupRecord setup;
    ASSERT_EQ(showingNotices([&](Notices& n) { return setupReadFile(kSetupFileName, setup, n); }),
              0);
    EXPECT_EQ(readFile(data.dataFolder() / "rv52_cfg.ini"),
              readFile(std::filesystem::path(DIZ_SOURCE_DIR) / "data/demo/rv52_cfg.ini"));
}

} // namespace
