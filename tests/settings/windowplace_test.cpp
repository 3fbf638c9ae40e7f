// The main window's position file in a temporary data folder.
#include "settings/windowplace.h"

#include "testenv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(WindowPlaceTest, WrittenPositionIsReadBackFromTheDataFolder) {
    TempDataFolder data;
    fs::create_directories(data.dataFolder());
    EXPECT_EQ(windowPlacePath(), data.dataFolder() / "window.ini");
    ASSERT_TRUE(writeWindowPlace({-120, 45}));
    EXPECT_EQ(readFile(data.dataFolder() / "window.ini"), "[main window]\nleft=-120\ntop=45\n");
    const auto place = readWindowPlace();
    ASSERT_TRUE(place.has_value());
    EXPECT_EQ(place->left, -120);
    EXPECT_EQ(place->top, 45);
    // Rewritten through a temporary file: nothing else is left beside it.
    ASSERT_TRUE(writeWindowPlace({300, 200}));
    EXPECT_EQ(folderEntries(data.dataFolder()), std::vector<std::string>{"window.ini"});
    EXPECT_EQ(readWindowPlace()->left, 300);
}

TEST(WindowPlaceTest, MissingOrDamagedFileMeansNoPosition) {
    TempDataFolder data;
    fs::create_directories(data.dataFolder());
    EXPECT_FALSE(readWindowPlace().has_value());
    const char* damaged[] = {
        "",
        "garbage",
        "[main window]\nleft=10\n",
        "[main window]\nleft=10\ntop=\n",
        "[main window]\nleft=10\ntop=2x\n",
        "[main window]\nleft=ten\ntop=20\n",
        "[window]\nleft=10\ntop=20\n",
        "[main window]\ntop=20\nleft=10\n",
        "[main window]\nleft=10\ntop=20\nextra=1\n",
        "[main window]\nleft=99999999999\ntop=20\n",
        "[main window]\nleft=100000\ntop=20\n",
        "\x01\xff\xfe\n\n\n",
    };
    for (const char* text : damaged) {
        writeFile(data.dataFolder() / "window.ini", text);
        EXPECT_FALSE(readWindowPlace().has_value()) << '"' << text << '"';
    }
    writeFile(data.dataFolder() / "window.ini", "[main window]\nleft=10\ntop=20\n");
    EXPECT_TRUE(readWindowPlace().has_value());
}

} // namespace
