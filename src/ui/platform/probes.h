// What the windows show, measured on the real widgets: for tests that check
// that the window is readable, drawn and answers the mouse as a user expects.
#pragma once

#include <string>
#include <vector>

// One text a panel shows, with the room it has in its widget and the room it
// needs in the widget's own font (pixels).
struct ShownText {
    int control = 0;  // 0: the panel's window title
    std::string part; // "label", "caption", "value", "entry" (of a ring's list), "title"
    std::string text;
    int needWidth = 0;
    int haveWidth = 0;
    int needHeight = 0;
    int haveHeight = 0;
    double pointSize = 0;
};

// Every text of the panel's visible controls: labels, button captions, the
// values shown and every entry a ring can show, and the window title (its
// room: the window's width less what a title bar keeps for its icon and
// buttons).
std::vector<ShownText> PanelShownTexts(int panel);

// Opens the ring's list as the user does, with its current entry
// highlighted, and reads the colours (0xRRGGBB) that row is drawn with: its
// background and, of the pixels that differ from it, the commonest (the
// text). The list is closed again. 0, or a negative code.
int RingHighlightColors(int panel, int control, int& text, int& background);

// Presses and releases a mouse button on the control's label (or, when
// `onLabel` is false, on the control itself) as the user does.
int ClickControl(int panel, int control, bool onLabel, bool rightButton);

// Of the pixels the screen shows of a control (as last drawn there, not drawn
// anew), how many are within `tolerance` per channel of `rgb`. The label
// counts as part of the control when `withLabel` is set. 0, or a negative code.
int CountShownPixels(int panel, int control, bool withLabel, int rgb, int tolerance, int& count);

// How a control looks, drawn anew as it is now: the commonest colour
// (0xRRGGBB) of the control, which is its field's background, and whether it
// takes the keyboard focus. 0, or a negative code.
int ControlLook(int panel, int control, int& background, bool& takesFocus);
