// The debug window (its log, its text box, closing and saving it) and the
// hexadecimal conversion of option fields.
#include "ui/debug.h"

#include "testenv.h"
#include "ui/platform/userint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Control identifiers of the debug panel loaded from "Zovazuvadido Debug.ui".
constexpr int kDebugTextBox = 2;
constexpr int kDebugClose = 3;

struct HexCase {
    const char* text;
    int value;
};

class String2HexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(String2HexTest, ConvertsWithoutAnyMessage) {
    PopupRecorder recorder;
    EXPECT_EQ(String2Hex(GetParam().text), GetParam().value) << '"' << GetParam().text << '"';
    EXPECT_TRUE(recorder.popups().empty());
}

// With "ff" each digit counts 47, which is 'f' (102) less 55, the offset that takes 'A' (65) to
// 10; the empty text gives 0 and no popup.
INSTANTIATE_TEST_SUITE_P(Debug, String2HexTest,
                         ::testing::Values(HexCase{"FF", 255},
                                           // Lower-case letters are not hexadecimal digits here.
                                           HexCase{"ff", 47 * 16 + 47}, HexCase{"01F0", 0x1F0},
                                           HexCase{"FFFF", 0xFFFF}, HexCase{"7", 7},
                                           HexCase{"", 0}));

// Five characters are more than the four a 0xFFFF value needs: String2Hex shows one "Error" popup
// and returns 0.
TEST(String2Hex, MoreThanFourCharactersShowsTheErrorAndGivesZero) {
    PopupRecorder recorder;
    EXPECT_EQ(String2Hex("12345"), 0);
    const auto popups = recorder.popups();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].title, "Error");
    EXPECT_EQ(popups[0].text,
              "Function: String2Hex()\n\rCan not convert HEX value\n\r\n\rContact Tervik as");
}

// getline drops each line feed and a final line feed adds no empty element, so a text of n
// terminated lines gives n entries.
std::vector<std::string> linesOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

class DebugWindowTest : public ::testing::Test {
protected:
    // The resource folder must be set before LoadPanel looks for the .ui file; binding the panel
    // makes printDebug write into it.
    void SetUp() override {
        SetResourceDirOverride(DIZ_BINARY_DIR);
        RegisterCallback("cmdCloseDebugWindow", cmdCloseDebugWindow);
        debugClearLog();
        panel = LoadPanel(0, "Zovazuvadido Debug.ui", 1);
        ASSERT_GE(panel, 1);
        debugSetPanel(panel);
    }
    void TearDown() override {
        // The panel is unbound before it is discarded so no later print writes into a gone panel,
        // and the log is cleared because it is shared across tests.
        debugSetPanel(0);
        debugClearLog();
        if (panel > 0) {
            DiscardPanel(panel);
        }
        SetResourceDirOverride({});
        pumpEvents(0);
    }

    std::string windowText() const {
        std::string text;
        GetCtrlVal(panel, kDebugTextBox, text);
        return text;
    }

    int panel = 0;
};

TEST_F(DebugWindowTest, PrintAppendsTextAndLineFeedToLogAndWindow) {
    printDebug("Antall sensortyper/varianter definert: 40");
    printDebug("$RV52,*2B");
    const std::string expected = "Antall sensortyper/varianter definert: 40\n$RV52,*2B\n";
    EXPECT_EQ(debugLogText(), expected);
    EXPECT_EQ(windowText(), expected);
}

// Lines printed while unbound reach only the log; binding does not replay them into the window.
TEST_F(DebugWindowTest, LogIsKeptWhileNoWindowIsBound) {
    debugSetPanel(0);
    printDebug("before the window");
    debugSetPanel(panel);
    printDebug("after");
    EXPECT_EQ(debugLogText(), "before the window\nafter\n");
    EXPECT_EQ(windowText(), "after\n");
}

TEST_F(DebugWindowTest, PrintFromAnotherThreadReachesTheWindow) {
    std::thread tick([]() { printDebug("keep-alive #"); });
    tick.join();
    EXPECT_EQ(debugLogText(), "keep-alive #\n");
    // The window is written on the GUI thread: let the queued write run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The log is written at once on the printing thread, but the window only after its queued
    // write runs, so the loop serves events for up to 5 seconds.
    while (windowText().empty() && std::chrono::steady_clock::now() < deadline) {
        pumpEvents(0.005);
    }
    EXPECT_EQ(windowText(), "keep-alive #\n");
}

TEST_F(DebugWindowTest, CloseButtonHidesTheWindow) {
    DisplayPanel(panel);
    int visible = 0;
    GetPanelAttribute(panel, PanelAttr::Visible, visible);
    ASSERT_EQ(visible, 1);

    // Only a commit closes it.
    EXPECT_EQ(CommitControl(panel, kDebugClose, EVENT_LEFT_CLICK), 0);
    pumpEvents(0);
    GetPanelAttribute(panel, PanelAttr::Visible, visible);
    EXPECT_EQ(visible, 1);

    // A commit with no event given closes the panel, while the left-click commit above left it
    // visible.
    EXPECT_EQ(CommitControl(panel, kDebugClose), 0);
    pumpEvents(0);
    GetPanelAttribute(panel, PanelAttr::Visible, visible);
    EXPECT_EQ(visible, 0);

    // Hidden, the window keeps taking the log.
    printDebug("while hidden");
    EXPECT_EQ(windowText(), "while hidden\n");
}

// Three prints give four lines: the embedded line feed splits the second message, each part gets
// its own stamp, and the empty message gives a stamped empty line. Each stamp is the date, the
// time to the millisecond, then two spaces.
TEST_F(DebugWindowTest, SavedLogStampsEveryLine) {
    printDebug("first");
    printDebug("two\nlines");
    printDebug("");
    TempDir dir;
    const auto path = dir.path() / "debug.log";
    ASSERT_EQ(debugSaveLog(path.string()), 0);

    const std::vector<std::string> lines = linesOf(readFile(path));
    const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}  (.*))");
    const std::vector<std::string> texts{"first", "two", "lines", ""};
    ASSERT_EQ(lines.size(), texts.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
        EXPECT_EQ(m[1].str(), texts[i]);
    }
    EXPECT_EQ(readFile(path).back(), '\n');
}

// The window keeps the last 5,000 lines; the saved log holds the whole run.
TEST_F(DebugWindowTest, SavedLogHoldsTheWholeRunBeyondTheWindowsLines) {
    constexpr int kLines = 5000 + 1234;
    for (int i = 0; i < kLines; ++i) {
        printDebug("line " + std::to_string(i));
    }
    const std::string shown = debugLogText();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), '\n'), 5000);
    EXPECT_EQ(shown.rfind("line 1234\n", 0), 0u);

    TempDir dir;
    const auto path = dir.path() / "debug.log";
    ASSERT_EQ(debugSaveLog(path.string()), 0);
    const std::vector<std::string> lines = linesOf(readFile(path));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    // The indices straddle the window's cut at 1234 and cover both ends of the file.
    for (int i : {0, 1, 1233, 1234, kLines - 1}) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.substr(line.find("  ") + 2), "line " + std::to_string(i));
    }

    // Logging goes on after a save, and a clear starts a new run.
    printDebug("after the save");
    ASSERT_EQ(debugSaveLog(path.string()), 0);
    const std::string again = readFile(path);
    // The second save writes the whole run again, now 6,235 lines, rather than appending to the
    // file.
    EXPECT_EQ(std::count(again.begin(), again.end(), '\n'), kLines + 1);
    debugClearLog();
    printDebug("new run");
    ASSERT_EQ(debugSaveLog(path.string()), 0);
    const std::string saved = readFile(path);
    EXPECT_EQ(saved.substr(saved.find("  ") + 2), "new run\n");
}

TEST_F(DebugWindowTest, SaveToAnUnwritablePlaceFails) {
    printDebug("first");
    TempDir dir;
    // A regular file where the folder should be: no user can write below it.
    writeFile(dir.path() / "file", "x");
    // debugSaveLog returns 1 both when a path component is a file and when the folder is missing,
    // so it does not create folders.
    EXPECT_EQ(debugSaveLog((dir.path() / "file" / "debug.log").string()), 1);
    EXPECT_EQ(debugSaveLog((dir.path() / "missing" / "debug.log").string()), 1);
}

} // namespace
