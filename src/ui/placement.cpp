#include "ui/placement.h"

#include "settings/windowplace.h"
#include "ui/platform/desktop.h"
#include "ui/platform/userint.h"

void restoreMainWindowPlace(int panel) {
    const auto place = readWindowPlace();
    if (!place) {
        return;
    }
    int width = 0;
    int height = 0;
    GetPanelAttribute(panel, PanelAttr::Width, width);
    GetPanelAttribute(panel, PanelAttr::Height, height);
    // A position on a screen that is gone (a second monitor unplugged)
    // would put the window out of reach.
    if (!IsOnAnyScreen(place->left, place->top, width, height)) {
        return;
    }
    SetPanelPlace(panel, place->left, place->top);
}

int saveMainWindowPlace(int panel) {
    int visible = 0;
    if (GetPanelAttribute(panel, PanelAttr::Visible, visible) != 0 || visible == 0) {
        return 0;
    }
    WindowPlace place;
    GetPanelPlace(panel, place.left, place.top);
    return writeWindowPlace(place) ? 0 : 1;
}
