// Windows placed as on a desktop: a panel opened beside another one, a
// position checked against the screens, a status line under a panel, the
// folder a save dialog starts in, and the help window's buttons.
#pragma once

#include <string>
#include <string_view>

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};
// Where a window of width x height goes beside `anchor` (both frames) on
// `screen`: to its right, else to its left, else just below its top-left
// corner; never over the screen's top-left edge.
ScreenRect besideRect(const ScreenRect& anchor, int width, int height, const ScreenRect& screen);

// Places `panel` beside `beside` (to its right, or to its left when the right
// does not fit the screen), the first time it is shown only: afterwards the
// window stays where the user put it. 0, or a negative code.
int PlacePanelBeside(int panel, int beside);
// True when a window of this size at this position would show the start of
// its title bar on some screen, so that the user can take it.
bool IsOnAnyScreen(int left, int top, int width, int height);

// The position of a panel's window by its inside (the frame the window
// manager adds left out), so that a position read and later set again puts
// the window in the same place whatever the frame is. 0, or a negative code.
int GetPanelPlace(int panel, int& left, int& top);
int SetPanelPlace(int panel, int left, int top);

// A line of text under the panel's own controls (created at the first call).
int SetPanelStatusLine(int panel, std::string_view text);
std::string GetPanelStatusLine(int panel);

// The user's documents folder when it exists, else the home folder.
std::string DocumentsFolder();

// The help window opens beside `panel`; its buttons carry these texts.
void SetHelpWindowPlacement(int panel);
void SetHelpWindowTexts(std::string_view back, std::string_view forward, std::string_view contents);
// Presses the help window's Back, Forward or Contents button (tests, as the
// user would). 0, or negative when the button is disabled or absent.
enum class HelpButton { Back, Forward, Contents };
int PressHelpWindowButton(HelpButton button);
// The help window's position, and whether it is visible (tests).
int GetHelpWindowPosition(int& left, int& top);
